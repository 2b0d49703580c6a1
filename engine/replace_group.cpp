#include "engine/replace_group.h"

#include "app/failure.h"
#include "engine/native_names.h"
#include "engine/platform_files.h"
#include "engine/temporary_names.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lettrova {
namespace {

// Bounds of one group: open files (each output holds one), bytes waiting for the disk, and how
// long a finished output may wait for its rename.
constexpr size_t kMostFiles = 1024;
constexpr qint64 kMostBytes = 64 * 1024 * 1024;
constexpr std::chrono::milliseconds kLongestWait{1000};

std::atomic<ReplaceGroup *> g_current{nullptr};

// Names the output's temporary file (at the last instant, so a kill leaves at most this one)
// and renames it over the old file; 0 or errno. With a `release`, the old file is held open
// across the rename and handed to it, which frees the file later and elsewhere.
int Rename(FinishedOutput &output, DeferredRelease *release) {
    if (output.tempName.isEmpty()) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = TemporaryNameIn(native::FolderBytes(output.target));
            const int error = platform::LinkUnnamedAs(output.fd, name);
            if (error == 0) {
                output.tempName = name;
                break;
            }
            if (error != EEXIST) {
                return error;
            }
        }
        if (output.tempName.isEmpty()) {
            return EEXIST;
        }
    }
    const int old = release ? open(output.target.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    const int error =
        rename(output.tempName.constData(), output.target.constData()) == 0 ? 0 : errno;
    if (old >= 0) {
        release->add(old);
    }
    return error;
}

// Files a process may keep open for a group: an eighth of its limit, within the usual bound. Two
// groups may be open at once, and the old files of two more wait for their release: half the
// limit at most, the rest for the run's inputs. The soft limit is first raised towards the hard
// one where it is lower than the groups need (1024 is a common default): fewer, larger groups
// mean fewer flushes.
size_t MostFilesForLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 1;
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 8 * kMostFiles) {
        const rlimit raised{qMin<rlim_t>(limit.rlim_max, 8 * kMostFiles), limit.rlim_max};
        if (raised.rlim_cur > limit.rlim_cur && setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    if (limit.rlim_cur == RLIM_INFINITY) {
        return kMostFiles;
    }
    return qBound<size_t>(1, size_t(limit.rlim_cur / 8), kMostFiles);
}

} // namespace

ReplaceGroup::ReplaceGroup(FailureSink onFailure)
    : m_onFailure(std::move(onFailure)), m_maxFiles(MostFilesForLimit()),
      m_release(2 * m_maxFiles) {
    m_previous = g_current.exchange(this);
}

ReplaceGroup::~ReplaceGroup() {
    g_current.store(m_previous);
    finish();
    if (m_threaded) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
}

ReplaceGroup *ReplaceGroup::current() {
    return g_current.load();
}

void ReplaceGroup::add(FinishedOutput output) {
    {
        std::unique_lock lock(m_mutex);
        if (m_filling.empty()) {
            m_oldest = std::chrono::steady_clock::now();
        }
        m_bytes += output.size;
        m_fillingFiles.emplace(output.device, output.inode);
        m_filling.push_back(std::move(output));
        if (m_filling.size() >= m_maxFiles || m_bytes >= kMostBytes ||
            std::chrono::steady_clock::now() - m_oldest >= kLongestWait) {
            sendOff(lock);
        }
    }
    deliverFailures();
}

void ReplaceGroup::finishIfDue() {
    {
        std::unique_lock lock(m_mutex);
        if (!m_filling.empty() && std::chrono::steady_clock::now() - m_oldest >= kLongestWait) {
            sendOff(lock);
        }
    }
    deliverFailures();
}

void ReplaceGroup::finish() {
    {
        std::unique_lock lock(m_mutex);
        if (!m_filling.empty()) {
            // The caller waits for this group anyway: no thread is started for it alone.
            sendOff(lock, !m_threaded);
        }
        waitIdle(lock);
    }
    deliverFailures();
}

bool ReplaceGroup::holds(dev_t device, ino_t inode) const {
    const std::pair key(device, inode);
    return m_fillingFiles.count(key) != 0 || m_inFlightFiles.count(key) != 0;
}

bool ReplaceGroup::settleBefore(dev_t device, ino_t inode) {
    bool held = false;
    {
        std::lock_guard lock(m_mutex);
        held = holds(device, inode);
    }
    if (held) {
        finish();
    }
    return held;
}

bool ReplaceGroup::settleBefore(const QString &path) {
    {
        std::lock_guard lock(m_mutex);
        if (m_filling.empty() && !m_busy) {
            return false;
        }
    }
    struct stat status;
    return stat(native::PathBytes(path).constData(), &status) == 0 &&
           settleBefore(status.st_dev, status.st_ino);
}

void ReplaceGroup::sendOff(std::unique_lock<std::mutex> &lock, bool onThisThread) {
    waitIdle(lock); // one group in flight at a time
    Outputs outputs = std::move(m_filling);
    m_filling.clear();
    std::set<std::pair<dev_t, ino_t>> files = std::move(m_fillingFiles);
    m_fillingFiles.clear();
    m_bytes = 0;
    // The thread starts with the first group that goes ahead without the caller, so a run that
    // replaces nothing, or little, never starts it.
    if (!onThisThread && !m_threaded && !m_noThread) {
        try {
            m_thread = std::thread([this] { run(); });
            m_threaded = true;
        } catch (const std::system_error &) {
            m_noThread = true; // a process limit: groups are put in place on the caller's own
        }
    }
    if (!m_threaded || onThisThread) {
        std::vector<Failed> failures = putInPlace(outputs);
        m_failures.insert(m_failures.end(), failures.begin(), failures.end());
        return;
    }
    m_inFlightFiles = std::move(files);
    m_inFlight = std::move(outputs);
    m_busy = true;
    m_changed.notify_all();
}

void ReplaceGroup::waitIdle(std::unique_lock<std::mutex> &lock) {
    m_changed.wait(lock, [this] { return !m_busy; });
}

void ReplaceGroup::deliverFailures() {
    std::vector<Failed> failures;
    {
        std::lock_guard lock(m_mutex);
        failures.swap(m_failures);
    }
    if (m_onFailure) {
        for (const Failed &failed : failures) {
            m_onFailure(failed.outputPath, failed.description);
        }
    }
}

void ReplaceGroup::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_busy || m_stop; });
        if (!m_busy) {
            return; // stopped, nothing in flight
        }
        Outputs outputs = std::move(m_inFlight);
        m_inFlight.clear();
        lock.unlock();
        std::vector<Failed> failures = putInPlace(outputs);
        lock.lock();
        m_failures.insert(m_failures.end(), failures.begin(), failures.end());
        m_inFlightFiles.clear();
        m_busy = false;
        m_changed.notify_all();
    }
}

std::vector<ReplaceGroup::Failed> ReplaceGroup::putInPlace(Outputs &outputs) {
    std::vector<Failed> failures;
    std::vector<int> errors(outputs.size(), 0);
    // Start every file's write-out, then wait for each...
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < outputs.size(); ++i) {
            if (errors[i] != 0) {
                continue;
            }
            const int error = pass == 0 ? platform::StartWriteOut(outputs[i].fd)
                                        : platform::WaitForWriteOut(outputs[i].fd);
            if (error != 0 && error != ENOSYS && error != ESPIPE) {
                errors[i] = error;
            }
        }
    }
    // ...then one full flush per filesystem, through a fresh unnamed file in the first output's
    // folder: it was created after every block map of the group, so its journal commit carries
    // them all, and the disk's write cache is emptied once for the group. Where no such file can
    // be made, each output is flushed on its own.
    std::set<dev_t> flushed;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const dev_t device = outputs[i].device;
        if (errors[i] != 0 || flushed.count(device) != 0) {
            continue;
        }
        flushed.insert(device);
        const int marker =
            platform::OpenUnnamedFile(native::FolderBytes(outputs[i].target), O_WRONLY, 0600);
        const int error = marker >= 0 && fsync(marker) != 0 ? errno : 0;
        if (marker >= 0) {
            close(marker);
        }
        for (size_t j = i; j < outputs.size(); ++j) {
            if (outputs[j].device != device || errors[j] != 0) {
                continue;
            }
            if (marker < 0 && fsync(outputs[j].fd) != 0) {
                errors[j] = errno;
            } else if (error != 0) {
                errors[j] = error; // a failed flush fails every file it was for
            }
        }
    }
    // Only now does any replaced file change.
    std::map<dev_t, bool> freeingWaits; // by device: hand the old files to m_release
    for (size_t i = 0; i < outputs.size(); ++i) {
        FinishedOutput &output = outputs[i];
        if (errors[i] == 0) {
            const auto [disk, isNew] = freeingWaits.try_emplace(output.device, false);
            if (isNew) {
                disk->second = platform::FreeingWaitsForDisk(output.fd);
            }
            errors[i] = Rename(output, disk->second ? &m_release : nullptr);
        }
        if (errors[i] != 0) {
            if (!output.tempName.isEmpty()) {
                unlink(output.tempName.constData());
            }
            failures.push_back({output.outputPath, SystemErrorText(errors[i])});
        }
        close(output.fd);
    }
    return failures;
}

} // namespace lettrova
