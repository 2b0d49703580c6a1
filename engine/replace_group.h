#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace lettrova {

// A finished output that replaces an existing file: its new content sits in an open temporary
// file (unnamed until the rename, where the filesystem allows), and write-out has begun.
struct FinishedOutput {
    int fd = -1;
    QByteArray tempName; // empty for an unnamed temporary file
    QByteArray target;   // the name it replaces
    QString outputPath;  // as the caller named it, for failures
    dev_t device = 0;    // the replaced file
    ino_t inode = 0;
    qint64 size = 0;
};

// Makes replaced outputs durable in groups, as git's core.fsyncMethod=batch does: each output's
// write-out is started when it is finished, and the group ends with a wait for those writes, one
// full flush per filesystem (the journal commit covers every file of the group), and then the
// renames. Only then does any replaced file show its new content, so after a power cut each holds
// its old content or its new one, at the price of one flush per group instead of one per file.
// The group is bounded in files, bytes and time; a killed run loses only unnamed temporary files.
//
// While one exists it is the process's current group, and AtomicWriter hands it its replaced
// outputs. Thread-safe.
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
    // Puts every output of the group in place now.
    void finish();
    // Finishes the group when its oldest output has waited long enough.
    void finishIfDue();
    // Finishes the group first when it holds a new content for the file `path` names (or, with
    // a status, for that file): whoever reads or writes it next sees the new content.
    void settleBefore(const QString &path);
    void settleBefore(dev_t device, ino_t inode);

private:
    bool holds(dev_t device, ino_t inode);

    FailureSink m_onFailure;
    ReplaceGroup *m_previous = nullptr;
    std::mutex m_mutex; // guards what follows
    std::vector<FinishedOutput> m_outputs;
    qint64 m_bytes = 0;
    std::chrono::steady_clock::time_point m_oldest;
    size_t m_maxFiles = 256;
};

} // namespace lettrova
