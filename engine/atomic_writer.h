#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <memory>

namespace lettrova {

// Writes one output file so that it is either its old content or the complete new one: the
// bytes go to a temporary file in the target's folder, which replaces the target only when
// every byte was written. A symbolic link as path is written through to its final target. A
// target with several hard links, or in a folder we may not write, is rewritten in place so
// every name sees the new content. Every failure throws Failure and leaves no temporary file.
class AtomicWriter {
public:
    explicit AtomicWriter(const QString &path);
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
    void commitInPlace();
    int openTemp(); // 0, or the errno of the failure
    void flushBuffer();
    void writeAll(const char *data, qint64 size);
    bool linkUnnamedTempAs(const QByteArray &name); // false when the name is taken
    void keepOldMetadata();
    QByteArray linkUnnamedTemp();
    [[noreturn]] void fail(int errnoValue);
    void discard() noexcept;

    QByteArray m_target; // after following symbolic links
    QByteArray m_folder;
    QByteArray m_tempName; // the temporary file's name once it has one
    struct stat m_old {};
    bool m_replacing = false; // the target exists
    bool m_inPlace = false;
    bool m_unnamed = false; // an O_TMPFILE without a name yet
    int m_fd = -1;
    static constexpr qint64 kBufferSize = 64 * 1024;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_buffered = 0;
    QByteArray m_inPlaceContent; // the whole new content of an in-place target
};

} // namespace lettrova
