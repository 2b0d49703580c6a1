#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

namespace lettrova::cli {

// What one item of a run reads and writes, as paths.
struct ItemPaths {
    std::vector<QByteArray> reads;
    std::vector<QByteArray> writes;
};

// Works out, item after item in list order, the earlier items each must wait for so that
// running the items side by side gives what running them one after the other gives: a path is
// read only after the last earlier item that writes it has finished, and written only after
// every earlier item that reads or writes it has. Paths are compared by the file they name
// (folders and symbolic links resolved).
class RunOrder {
public:
    RunOrder();
    ~RunOrder();
    RunOrder(const RunOrder &) = delete;
    RunOrder &operator=(const RunOrder &) = delete;

    // The next item's paths; returns the earlier items it waits for.
    std::vector<int> add(const ItemPaths &item);

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_count = 0;
};

// Runs work(0) to work(count - 1) on up to `workers` threads, starting them in list order, each
// once the items that pathsOf(item) makes it wait for (see RunOrder) have finished. The caller's
// thread works out that order while the workers convert, so it costs no time of its own. With
// one worker, or when no thread can be started, everything runs on the caller's thread in order.
void RunScheduled(int count, int workers, const std::function<ItemPaths(int)> &pathsOf,
                  const std::function<void(int)> &work);

} // namespace lettrova::cli
