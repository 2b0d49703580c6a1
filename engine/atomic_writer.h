#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <memory>

namespace lettrova {

// Writes one output file so that it is either its old content or the complete new one: the
// bytes go to an unnamed temporary file in the target's folder, which replaces the target only
// when every byte was written (and, for an existing file, is on disk: within a ReplaceGroup, in
// the group's one flush). A symbolic link as path is written through to its final target, except
// a link another user planted in a shared sticky folder. An existing file this process may not
// write is not replaced. A target with several hard links, or in a folder we may not write, is
// rewritten in place so every name sees the new content, with its old content kept in a copy
// until the new one is on disk (see KeptCopy). Owner, group, permission bits, the access list
// and user.* extended attributes are kept. Every failure throws Failure and leaves no temporary
// file.
class AtomicWriter {
public:
    // `mayWait`: a replaced output may wait for the current ReplaceGroup's flush and rename;
    // otherwise it is in place when commit() returns.
    explicit AtomicWriter(const QString &path, bool mayWait = true);
    ~AtomicWriter();
    AtomicWriter(const AtomicWriter &) = delete;
    AtomicWriter &operator=(const AtomicWriter &) = delete;

    // True when the target is rewritten in place. The new content is then held until commit(),
    // which reserves the room for it before the first old byte changes.
    bool writesInPlace() const { return m_inPlace; }

    void write(const char *data, qint64 size);
    // Cuts what was written back to `size` bytes (a temporary file only).
    void rewind(qint64 size);
    // Puts the new content in place. Nothing may be written afterwards.
    void commit();

private:
    void commitReplacing();
    void commitInPlace();
    int reserveInPlace(qint64 size, const struct stat &now); // 0, or errno
    int writeInPlace();                                      // 0, or errno
    int openTemp();                                          // 0, or the errno of the failure
    void openTempOrFail();
    void flushBuffer();
    void writeAll(const char *data, qint64 size);
    void keepOldMetadata();
    QByteArray linkUnnamedTemp();
    void closeOrFail();
    void renameOrFail();
    [[noreturn]] void fail(int errnoValue);
    void discard() noexcept;

    QString m_outputPath; // as the caller named it
    QByteArray m_target;  // after following symbolic links
    QByteArray m_folder;
    QByteArray m_tempName; // the temporary file's name once it has one
    struct stat m_old {};
    bool m_replacing = false; // the target exists
    bool m_inPlace = false;
    bool m_mayWait = true;
    bool m_unnamed = false; // an O_TMPFILE without a name yet
    int m_fd = -1;
    static constexpr qint64 kBufferSize = 64 * 1024;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_buffered = 0;
    qint64 m_written = 0;        // bytes of output in the temporary file
    qint64 m_length = 0;         // the temporary file's length: more after a rewind
    QByteArray m_inPlaceContent; // the whole new content of an in-place target
};

} // namespace lettrova
