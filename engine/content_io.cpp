#include "engine/content_io.h"

#include "app/failure.h"
#include "engine/atomic_writer.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace lettrova {
namespace {

// UTF-16 is decoded piece by piece, so the raw file and its UTF-8 never both sit in memory.
constexpr qsizetype kUtf16Piece = 1024 * 1024;

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { close(m_fd); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Reads up to `size` bytes; fewer only at the end of the file.
qsizetype ReadFully(int fd, char *data, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = read(fd, data + done, static_cast<size_t>(size - done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Failure(SystemErrorText(errno));
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

FileContent ReadUtf16(int fd, qsizetype size) {
    FileContent content;
    content.bytes.reserve(Utf8SizeBoundForUtf16(size));
    Utf16LeDecoder decoder(content.bytes);
    QByteArray piece(qMin(size, kUtf16Piece), Qt::Uninitialized);
    for (qsizetype left = size; left > 0;) {
        const qsizetype got = ReadFully(fd, piece.data(), qMin(left, piece.size()));
        if (got == 0) {
            break;
        }
        decoder.feed(piece.constData(), got);
        left -= got;
    }
    decoder.finish();
    return content;
}

FileContent ReadOpenFile(int fd, qsizetype size) {
    unsigned char first = 0;
    const ssize_t got = pread(fd, &first, 1, 0);
    if (got < 0) {
        throw Failure(SystemErrorText(errno));
    }
    if (got == 0) { // cut to nothing since its size was taken
        return ContentOfFileBytes(QByteArray());
    }
    if (StartsUtf16(first)) {
        return ReadUtf16(fd, size);
    }
    QByteArray bytes(size, Qt::Uninitialized);
    bytes.resize(ReadFully(fd, bytes.data(), size));
    return ContentOfFileBytes(std::move(bytes));
}

} // namespace

bool FileExists(const QString &path) {
    struct stat status;
    return stat(QFile::encodeName(path).constData(), &status) == 0;
}

FileContent ReadFileContent(const QString &path) {
    const int fd = open(QFile::encodeName(path).constData(),
                        O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw Failure(SystemErrorText(errno));
    }
    Descriptor file(fd);
    struct stat status;
    if (fstat(fd, &status) != 0) {
        throw Failure(SystemErrorText(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        throw Failure(SystemErrorText(EISDIR));
    }
    if (!S_ISREG(status.st_mode)) {
        throw Failure(QStringLiteral("Not a regular file"));
    }
    try {
        return ReadOpenFile(fd, static_cast<qsizetype>(status.st_size));
    } catch (const std::bad_alloc &) {
        throw Failure(SystemErrorText(ENOMEM));
    }
}

void WriteFileContent(const QString &path, const FileContent &content) {
    AtomicWriter writer(path);
    writer.write(content.bytes.constData(), content.bytes.size());
    writer.write("\r\n", 2);
    writer.commit();
}

} // namespace lettrova
