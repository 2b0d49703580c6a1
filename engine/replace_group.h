#pragma once

#include "engine/deferred_release.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace lettrova {

// A finished output that replaces an existing file: its new content sits in an open temporary
// file, unnamed until the rename where the filesystem allows.
struct FinishedOutput {
    int fd = -1;
    QByteArray tempName; // empty for an unnamed temporary file
    QByteArray target;   // the name it replaces
    QString outputPath;  // as the caller named it, for failures
    dev_t device = 0;    // the replaced file
    ino_t inode = 0;
    qint64 size = 0;
};

// Makes replaced outputs durable in groups, as git's core.fsyncMethod=batch does: the group starts
// every output's write-out (sync_file_range), waits for those writes, makes one full flush per
// filesystem (the journal commit covers every file of the group), and only then renames the
// outputs into place. So after a power cut each replaced file holds its old content or its new
// one, at the price of one flush per group instead of one per file. A full group is put in place
// by a thread of its own while the caller converts the next files; at most one group is in flight.
// The group is bounded in files, bytes and time; a killed run loses only unnamed temporary files.
//
// While one exists it is the process's current group, and AtomicWriter hands it its replaced
// outputs. Failures reach `onFailure` on the caller's thread, from add(), finishIfDue(),
// settleBefore() or finish(). Thread-safe.
class ReplaceGroup {
public:
    // `onFailure` hears of each output whose flush or rename failed; its old file is unchanged.
    using FailureSink = std::function<void(const QString &outputPath, const QString &description)>;
    explicit ReplaceGroup(FailureSink onFailure);
    ~ReplaceGroup(); // finishes the group
    ReplaceGroup(const ReplaceGroup &) = delete;
    ReplaceGroup &operator=(const ReplaceGroup &) = delete;

    static ReplaceGroup *current();

    void add(FinishedOutput output);
    // Puts every output given so far in place, and returns when that is done.
    void finish();
    // Sends the group off when its oldest output has waited long enough.
    void finishIfDue();
    // Finishes first when a new content for the file `path` names (or for that file) still
    // waits: whoever reads or writes it next sees the new content. True when it finished.
    bool settleBefore(const QString &path);
    bool settleBefore(dev_t device, ino_t inode);

private:
    struct Failed {
        QString outputPath;
        QString description;
    };
    using Outputs = std::vector<FinishedOutput>;
    std::vector<Failed> putInPlace(Outputs &outputs);

    // The filling group goes to be put in place: by the group's thread, or by this one.
    void sendOff(std::unique_lock<std::mutex> &lock, bool onThisThread = false);
    void waitIdle(std::unique_lock<std::mutex> &lock);
    bool holds(dev_t device, ino_t inode) const; // with the lock held
    void deliverFailures();
    void run();

    FailureSink m_onFailure;
    ReplaceGroup *m_previous = nullptr;
    size_t m_maxFiles = 256;
    DeferredRelease m_release; // the replaced files, freed off the renaming thread
    mutable std::mutex m_mutex; // guards what follows
    std::condition_variable m_changed;
    Outputs m_filling;
    qint64 m_bytes = 0;
    std::chrono::steady_clock::time_point m_oldest;
    Outputs m_inFlight;
    std::set<std::pair<dev_t, ino_t>> m_fillingFiles; // the files m_filling replaces
    std::set<std::pair<dev_t, ino_t>> m_inFlightFiles;
    bool m_busy = false; // a group is in flight
    bool m_stop = false;
    std::vector<Failed> m_failures;
    std::thread m_thread;
    bool m_threaded = false; // the thread runs
    bool m_noThread = false; // no thread could be started
};

} // namespace lettrova
