#pragma once

#include <QByteArray>

#include <sys/stat.h>

namespace lettrova {

// The old content of a file that is about to be rewritten in place, kept in a file of its own
// and on disk before the first old byte changes. It sits beside the file as
// ".<name>.lettrova-old" where that folder may be written, and otherwise in /var/tmp (kept
// across reboots) as "lettrova-<uid>-<device>-<inode>.old". A kill or a power cut in the middle
// of the rewrite therefore never loses the old text: the next run over the file finds the copy,
// reports it and leaves the file alone until the user has looked at it.
class KeptCopy {
public:
    // Throws Failure naming the copy that an interrupted rewrite left for this file.
    static void reportLeftover(const QByteArray &target, const struct stat &status);

    // Copies the first `status.st_size` bytes of the open file `fd`. Throws Failure, keeping
    // nothing, when the copy cannot be made whole (a full disk, a size limit).
    KeptCopy(const QByteArray &target, const struct stat &status, int fd);
    ~KeptCopy();
    KeptCopy(const KeptCopy &) = delete;
    KeptCopy &operator=(const KeptCopy &) = delete;

    const QByteArray &path() const { return m_path; }
    // Writes the old content back over the file `fd` and cuts it to its old length; true once
    // that is on disk.
    bool restoreInto(int fd) const;
    // The copy is no longer needed.
    void remove();

private:
    QByteArray m_path;
    QByteArray m_folder;
    qint64 m_size = 0;
    int m_fd = -1;
};

} // namespace lettrova
