#pragma once

#include <QByteArray>

#include <functional>
#include <vector>

namespace lettrova::cli {

// What one item of a run reads and writes, as paths.
struct ItemPaths {
    std::vector<QByteArray> reads;
    std::vector<QByteArray> writes;
};

// For each item, the earlier items it must wait for so that running the items side by side
// gives what running them one after the other gives: a path is read only after the last
// earlier item that writes it has finished, and written only after every earlier item that
// reads or writes it has. Paths are compared by the file they name (folders and symbolic links
// resolved).
std::vector<std::vector<int>> OrderDependencies(const std::vector<ItemPaths> &items);

// Runs work(0) to work(count - 1) on up to `workers` threads (the caller's among them),
// starting them in list order, each once the items it depends on have finished. With one
// worker, or when no thread can be started, everything runs on the caller's thread in order.
void RunScheduled(int count, int workers, const std::vector<std::vector<int>> &dependencies,
                  const std::function<void(int)> &work);

} // namespace lettrova::cli
