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

std::vector<std::vector<int>> OrderDependencies(const std::vector<ItemPaths> &items) {
    PathIdentity identity;
    std::unordered_map<std::string, int> lastWriter;
    std::unordered_map<std::string, std::vector<int>> readersSince; // since the last write
    std::vector<std::vector<int>> dependencies(items.size());
    std::vector<std::string> reads;
    std::vector<std::string> writes;
    for (int index = 0; index < static_cast<int>(items.size()); ++index) {
        std::vector<int> &mine = dependencies[static_cast<size_t>(index)];
        reads.clear();
        writes.clear();
        for (const QByteArray &path : items[static_cast<size_t>(index)].reads) {
            reads.push_back(identity.of(path));
            if (const auto writer = lastWriter.find(reads.back()); writer != lastWriter.end()) {
                mine.push_back(writer->second);
            }
        }
        for (const QByteArray &path : items[static_cast<size_t>(index)].writes) {
            writes.push_back(identity.of(path));
            if (const auto writer = lastWriter.find(writes.back()); writer != lastWriter.end()) {
                mine.push_back(writer->second);
            }
            if (const auto readers = readersSince.find(writes.back());
                readers != readersSince.end()) {
                for (int reader : readers->second) {
                    if (reader != index) {
                        mine.push_back(reader);
                    }
                }
            }
        }
        for (std::string &path : reads) {
            readersSince[std::move(path)].push_back(index);
        }
        for (std::string &path : writes) {
            readersSince.erase(path);
            lastWriter[std::move(path)] = index;
        }
    }
    return dependencies;
}

void RunScheduled(int count, int workers, const std::vector<std::vector<int>> &dependencies,
                  const std::function<void(int)> &work) {
    if (workers <= 1 || count <= 1) {
        for (int index = 0; index < count; ++index) {
            work(index);
        }
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<char> done(static_cast<size_t>(count), 0);
    int next = 0;
    // The earliest unfinished item has only finished items before it to wait for, so some
    // worker can always go on.
    const auto loop = [&] {
        std::unique_lock lock(mutex);
        while (next < count) {
            const int index = next++;
            finished.wait(lock, [&] {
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
            finished.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < qMin(workers, count); ++i) {
        try {
            threads.emplace_back(loop);
        } catch (const std::system_error &) {
            break; // the threads already started and the caller's do the work
        }
    }
    loop();
    for (std::thread &thread : threads) {
        thread.join();
    }
}

} // namespace lettrova::cli
