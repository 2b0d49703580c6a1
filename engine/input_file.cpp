#include "engine/input_file.h"

#include "app/failure.h"
#include "engine/descriptor_io.h"
#include "engine/mapped_file.h"
#include "engine/native_names.h"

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

// Below this, the kernel's usual read-ahead covers the file.
constexpr qint64 kSequentialFrom = 1024 * 1024;

} // namespace

InputFile::InputFile(const QString &path) {
    // Non-blocking, so that opening a FIFO returns at once; it is refused just below.
    m_fd = open(native::PathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0) {
        throw Failure(SystemErrorText(errno));
    }
    struct stat status;
    if (fstat(m_fd, &status) != 0) {
        const int error = errno;
        close(m_fd);
        throw Failure(SystemErrorText(error));
    }
    if (!S_ISREG(status.st_mode)) {
        close(m_fd);
        throw Failure(S_ISDIR(status.st_mode) ? SystemErrorText(EISDIR)
                                              : QStringLiteral("Not a regular file"));
    }
    m_size = status.st_size;
    // Large files are read once from start to end: the kernel may read ahead further.
    if (m_size > kSequentialFrom) {
        posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
}

InputFile::~InputFile() {
    m_mapped.reset(); // before its descriptor closes
    close(m_fd);
}

bool InputFile::mapForReading() {
    auto mapped = std::make_unique<MappedFile>(m_fd, m_size);
    if (mapped->valid()) {
        m_mapped = std::move(mapped);
    }
    return m_mapped != nullptr;
}

qsizetype InputFile::read(char *data, qsizetype size) {
    return ReadFull(m_fd, data, size);
}

void InputFile::seek(qint64 position) {
    if (lseek(m_fd, position, SEEK_SET) < 0) {
        throw Failure(SystemErrorText(errno));
    }
}

bool InputFile::isSingleByteOrUtf8() {
    // A file whose reported length is 0 (such as those under /proc) is an empty file by the
    // reader's rule, whatever it holds: it never goes the way that reads as it converts.
    if (m_size <= 0) {
        return false;
    }
    char first[2] = {};
    const ssize_t got = pread(m_fd, first, sizeof first, 0);
    if (got < 0) {
        throw Failure(SystemErrorText(errno));
    }
    return got > 0 && !StartsUtf16(first, got);
}

Utf16Order InputFile::utf16Order() {
    if (m_size <= 0) {
        return Utf16Order::None;
    }
    char first[2] = {};
    const ssize_t got = pread(m_fd, first, sizeof first, 0);
    if (got < 0) {
        throw Failure(SystemErrorText(errno));
    }
    return Utf16OrderOf(first, got);
}

FileContent InputFile::readWhole() {
    try {
        if (m_size <= 0) {
            return ContentOfFileBytes(QByteArray());
        }
        QByteArray piece(qMin<qint64>(m_size, kUtf16Piece), Qt::Uninitialized);
        const qsizetype firstGot = read(piece.data(), piece.size());
        const Utf16Order order = Utf16OrderOf(piece.constData(), firstGot);
        if (order == Utf16Order::None) {
            QByteArray bytes = std::move(piece);
            bytes.resize(m_size);
            bytes.resize(firstGot + read(bytes.data() + firstGot, m_size - firstGot));
            return ContentOfFileBytes(std::move(bytes));
        }
        FileContent content;
        content.utf16 = order;
        content.bytes.reserve(Utf8SizeBoundForUtf16(m_size));
        auto decodeRest = [&](auto &decoder) {
            decoder.feed(piece.constData(), firstGot);
            for (qint64 left = m_size - firstGot; left > 0;) {
                const qsizetype got = read(piece.data(), qMin<qint64>(left, piece.size()));
                if (got == 0) {
                    break;
                }
                decoder.feed(piece.constData(), got);
                left -= got;
            }
            decoder.finish();
        };
        if (order == Utf16Order::LittleEndian) {
            Utf16LeDecoder decoder(content.bytes);
            decodeRest(decoder);
        } else {
            Utf16BeDecoder decoder(content.bytes);
            decodeRest(decoder);
        }
        return content;
    } catch (const std::bad_alloc &) {
        throw Failure(SystemErrorText(ENOMEM));
    }
}

} // namespace lettrova
