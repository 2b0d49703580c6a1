#include "cli/job_scheduler.h"

#include <QHash>

#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/stat.h>

namespace lettrova::cli {
namespace {

// Names the file a path stands for: the folder part resolved (cached, as many paths share
// their folder), and a last part that is a symbolic link followed.
class PathIdentity {
public:
    QByteArray of(const QByteArray &path) {
        struct stat status {};
        if (::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode)) {
            if (char *real = ::realpath(path.constData(), nullptr)) {
                QByteArray resolved(real);
                std::free(real);
                return resolved;
            }
        }
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash < 0
                                      ? QByteArrayLiteral(".")
                                      : (slash == 0 ? QByteArrayLiteral("/") : path.left(slash));
        return folderOf(folder) + '/' + path.mid(slash + 1);
    }

private:
    QByteArray folderOf(const QByteArray &folder) {
        const auto known = m_folders.constFind(folder);
        if (known != m_folders.cend()) {
            return *known;
        }
        QByteArray resolved;
        if (char *real = ::realpath(folder.constData(), nullptr)) {
            resolved = real;
            std::free(real);
        } else {
            // A folder still to be created: its own parent resolved, its name as it stands.
            const QByteArray trimmed = folder.endsWith('/') ? folder.chopped(1) : folder;
            const qsizetype slash = trimmed.lastIndexOf('/');
            resolved = slash <= 0 ? trimmed : folderOf(trimmed.left(slash)) + trimmed.mid(slash);
        }
        m_folders.insert(folder, resolved);
        return resolved;
    }

    QHash<QByteArray, QByteArray> m_folders;
};

} // namespace

std::vector<std::vector<int>> OrderDependencies(const std::vector<ItemPaths> &items) {
    PathIdentity identity;
    QHash<QByteArray, int> lastWriter;
    QHash<QByteArray, std::vector<int>> readersSince; // readers since the last write
    std::vector<std::vector<int>> dependencies(items.size());
    for (int index = 0; index < static_cast<int>(items.size()); ++index) {
        std::vector<int> &mine = dependencies[static_cast<size_t>(index)];
        std::vector<QByteArray> reads;
        for (const QByteArray &path : items[static_cast<size_t>(index)].reads) {
            reads.push_back(identity.of(path));
            if (const auto writer = lastWriter.constFind(reads.back());
                writer != lastWriter.cend()) {
                mine.push_back(*writer);
            }
        }
        std::vector<QByteArray> writes;
        for (const QByteArray &path : items[static_cast<size_t>(index)].writes) {
            writes.push_back(identity.of(path));
            if (const auto writer = lastWriter.constFind(writes.back());
                writer != lastWriter.cend()) {
                mine.push_back(*writer);
            }
            for (int reader : readersSince.value(writes.back())) {
                if (reader != index) {
                    mine.push_back(reader);
                }
            }
        }
        for (const QByteArray &path : reads) {
            readersSince[path].push_back(index);
        }
        for (const QByteArray &path : writes) {
            lastWriter.insert(path, index);
            readersSince.remove(path);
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
