#include "engine/replace_group.h"

#include "app/failure.h"
#include "engine/temporary_names.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lettrova {
namespace {

// Bounds of one group: open files (each output holds one), bytes waiting for the disk, and how
// long a finished output may wait for its rename.
constexpr size_t kMostFiles = 256;
constexpr qint64 kMostBytes = 64 * 1024 * 1024;
constexpr std::chrono::milliseconds kLongestWait{1000};

std::atomic<ReplaceGroup *> g_current{nullptr};

QByteArray FolderOf(const QByteArray &path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
}

// Names the output's temporary file (at the last instant, so a kill leaves at most this one)
// and renames it over the old file; 0 or errno.
int Rename(FinishedOutput &output) {
    if (output.tempName.isEmpty()) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = TemporaryNameIn(FolderOf(output.target));
            const int error = LinkUnnamedAs(output.fd, name);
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
    return rename(output.tempName.constData(), output.target.constData()) == 0 ? 0 : errno;
}

// Files a process may keep open for a group: a quarter of its limit, within the usual bound.
size_t MostFilesForLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kMostFiles;
    }
    return qBound<size_t>(1, size_t(limit.rlim_cur / 4), kMostFiles);
}

} // namespace

ReplaceGroup::ReplaceGroup(FailureSink onFailure)
    : m_onFailure(std::move(onFailure)), m_maxFiles(MostFilesForLimit()) {
    m_previous = g_current.exchange(this);
}

ReplaceGroup::~ReplaceGroup() {
    g_current.store(m_previous);
    finish();
}

ReplaceGroup *ReplaceGroup::current() {
    return g_current.load();
}

void ReplaceGroup::add(FinishedOutput output) {
    bool full = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_outputs.empty()) {
            m_oldest = std::chrono::steady_clock::now();
        }
        m_bytes += output.size;
        m_outputs.push_back(std::move(output));
        full = m_outputs.size() >= m_maxFiles || m_bytes >= kMostBytes;
    }
    if (full) {
        finish();
    } else {
        finishIfDue();
    }
}

void ReplaceGroup::finishIfDue() {
    bool due = false;
    {
        std::lock_guard lock(m_mutex);
        due = !m_outputs.empty() && std::chrono::steady_clock::now() - m_oldest >= kLongestWait;
    }
    if (due) {
        finish();
    }
}

bool ReplaceGroup::holds(dev_t device, ino_t inode) {
    std::lock_guard lock(m_mutex);
    for (const FinishedOutput &output : m_outputs) {
        if (output.device == device && output.inode == inode) {
            return true;
        }
    }
    return false;
}

void ReplaceGroup::settleBefore(dev_t device, ino_t inode) {
    if (holds(device, inode)) {
        finish();
    }
}

void ReplaceGroup::settleBefore(const QString &path) {
    {
        std::lock_guard lock(m_mutex);
        if (m_outputs.empty()) {
            return;
        }
    }
    struct stat status;
    if (stat(QFile::encodeName(path).constData(), &status) == 0) {
        settleBefore(status.st_dev, status.st_ino);
    }
}

void ReplaceGroup::finish() {
    std::vector<std::pair<QString, QString>> failures;
    {
        std::lock_guard lock(m_mutex);
        if (m_outputs.empty()) {
            return;
        }
        std::vector<int> errors(m_outputs.size(), 0);
        // Wait for each file's own write-out (started when it was finished)...
        for (size_t i = 0; i < m_outputs.size(); ++i) {
            if (sync_file_range(m_outputs[i].fd, 0, 0,
                                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                    SYNC_FILE_RANGE_WAIT_AFTER) != 0 &&
                errno != ENOSYS && errno != ESPIPE) {
                errors[i] = errno;
            }
        }
        // ...then one full flush per filesystem, through a fresh unnamed file in the first
        // output's folder: it was created after every block map of the group, so its journal
        // commit carries them all, and the disk's write cache is emptied once for the group.
        // Where no such file can be made, each output is flushed on its own.
        std::set<dev_t> flushed;
        for (size_t i = 0; i < m_outputs.size(); ++i) {
            const dev_t device = m_outputs[i].device;
            if (errors[i] != 0 || flushed.count(device) != 0) {
                continue;
            }
            flushed.insert(device);
            const int marker =
                open(FolderOf(m_outputs[i].target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                     0600);
            const int error = marker >= 0 && fsync(marker) != 0 ? errno : 0;
            if (marker >= 0) {
                close(marker);
            }
            for (size_t j = i; j < m_outputs.size(); ++j) {
                if (m_outputs[j].device != device || errors[j] != 0) {
                    continue;
                }
                if (marker < 0 && fsync(m_outputs[j].fd) != 0) {
                    errors[j] = errno;
                } else if (error != 0) {
                    errors[j] = error; // a failed flush fails every file it was for
                }
            }
        }
        // Only now does any replaced file change.
        for (size_t i = 0; i < m_outputs.size(); ++i) {
            FinishedOutput &output = m_outputs[i];
            if (errors[i] == 0) {
                errors[i] = Rename(output);
            }
            if (errors[i] != 0) {
                if (!output.tempName.isEmpty()) {
                    unlink(output.tempName.constData());
                }
                failures.emplace_back(output.outputPath, SystemErrorText(errors[i]));
            }
            close(output.fd);
        }
        m_outputs.clear();
        m_bytes = 0;
    }
    for (const auto &[outputPath, description] : failures) {
        if (m_onFailure) {
            m_onFailure(outputPath, description);
        }
    }
}

} // namespace lettrova
