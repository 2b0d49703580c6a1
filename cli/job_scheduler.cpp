#include "cli/job_scheduler.h"

#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <sys/stat.h>

namespace lettrova::cli {
namespace {

// Names the file a path stands for: the folder part resolved (cached, as many paths share
// their folder), and a last part that is a symbolic link followed. Plain strings and the
// standard hash keep this cheap next to the conversion of a small file.
class PathIdentity {
public:
    std::string of(const QByteArray &path) {
        struct stat status {};
        if (::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode)) {
            if (char *real = ::realpath(path.constData(), nullptr)) {
                std::string resolved(real);
                std::free(real);
                return resolved;
            }
        }
        const qsizetype slash = path.lastIndexOf('/');
        std::string identity =
            slash < 0 ? folderOf(".") : folderOf(slash == 0 ? "/" : path.left(slash).toStdString());
        identity += '/';
        identity.append(path.constData() + slash + 1, static_cast<size_t>(path.size() - slash - 1));
        return identity;
    }

private:
    const std::string &folderOf(const std::string &folder) {
        const auto known = m_folders.find(folder);
        if (known != m_folders.end()) {
            return known->second;
        }
        std::string resolved;
        if (char *real = ::realpath(folder.c_str(), nullptr)) {
            resolved = real;
            std::free(real);
        } else {
            // A folder still to be created: its own parent resolved, its name as it stands.
            std::string trimmed = folder;
            if (trimmed.size() > 1 && trimmed.back() == '/') {
                trimmed.pop_back();
            }
            const size_t slash = trimmed.rfind('/');
            resolved = slash == std::string::npos || slash == 0
                           ? trimmed
                           : folderOf(trimmed.substr(0, slash)) + trimmed.substr(slash);
        }
        return m_folders.emplace(folder, std::move(resolved)).first->second;
    }

    std::unordered_map<std::string, std::string> m_folders;
};

} // namespace

struct RunOrder::State {
    PathIdentity identity;
    std::unordered_map<std::string, int> lastWriter;
    std::unordered_map<std::string, std::vector<int>> readersSince; // since the last write
    std::vector<std::string> reads;
    std::vector<std::string> writes;
};

RunOrder::RunOrder() : m_state(std::make_unique<State>()) {}
RunOrder::~RunOrder() = default;

std::vector<int> RunOrder::add(const ItemPaths &item) {
    State &state = *m_state;
    const int index = m_count++;
    std::vector<int> mine;
    state.reads.clear();
    state.writes.clear();
    for (const QByteArray &path : item.reads) {
        state.reads.push_back(state.identity.of(path));
        if (const auto writer = state.lastWriter.find(state.reads.back());
            writer != state.lastWriter.end()) {
            mine.push_back(writer->second);
        }
    }
    for (const QByteArray &path : item.writes) {
        state.writes.push_back(state.identity.of(path));
        if (const auto writer = state.lastWriter.find(state.writes.back());
            writer != state.lastWriter.end()) {
            mine.push_back(writer->second);
        }
        if (const auto readers = state.readersSince.find(state.writes.back());
            readers != state.readersSince.end()) {
            for (int reader : readers->second) {
                if (reader != index) {
                    mine.push_back(reader);
                }
            }
        }
    }
    for (std::string &path : state.reads) {
        state.readersSince[std::move(path)].push_back(index);
    }
    for (std::string &path : state.writes) {
        state.readersSince.erase(path);
        state.lastWriter[std::move(path)] = index;
    }
    return mine;
}

void RunScheduled(int count, int workers, const std::function<ItemPaths(int)> &pathsOf,
                  const std::function<void(int)> &work) {
    if (workers <= 1 || count <= 1) {
        for (int index = 0; index < count; ++index) {
            work(index);
        }
        return;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<int>> dependencies(static_cast<size_t>(count));
    std::vector<char> done(static_cast<size_t>(count), 0);
    int known = 0; // items whose dependencies are worked out
    int next = 0;
    // The earliest unfinished item has only finished items before it to wait for, so some
    // worker can always go on.
    const auto loop = [&] {
        std::unique_lock lock(mutex);
        while (next < count) {
            const int index = next++;
            changed.wait(lock, [&] {
                if (index >= known) {
                    return false;
                }
                for (int before : dependencies[static_cast<size_t>(index)]) {
                    if (!done[static_cast<size_t>(before)]) {
                        return false;
                    }
                }
                return true;
            });
            lock.unlock();
            work(index);
            lock.lock();
            done[static_cast<size_t>(index)] = 1;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < qMin(workers, count); ++i) {
        try {
            threads.emplace_back(loop);
        } catch (const std::system_error &) {
            break; // the threads already started do the work
        }
    }
    // Handed over in batches, so the workers are woken a few hundred times, not once per item.
    RunOrder order;
    constexpr int kBatch = 64;
    std::vector<std::vector<int>> batch;
    for (int index = 0; index < count;) {
        batch.clear();
        const int end = qMin(count, index + kBatch);
        for (int item = index; item < end; ++item) {
            batch.push_back(order.add(pathsOf(item)));
        }
        {
            const std::lock_guard lock(mutex);
            for (int item = index; item < end; ++item) {
                dependencies[static_cast<size_t>(item)] =
                    std::move(batch[static_cast<size_t>(item - index)]);
            }
            known = end;
        }
        changed.notify_all();
        index = end;
    }
    if (threads.empty()) {
        loop(); // no thread could be started: the caller works alone
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
}

} // namespace lettrova::cli
