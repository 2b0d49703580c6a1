#include "engine/atomic_writer.h"

#include "app/failure.h"
#include "folders/native_names.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lettrova {
namespace {

QByteArray FolderOf(const QByteArray &path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return QByteArrayLiteral(".");
    }
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Follows a chain of symbolic links to the name that finally gets written, and gives its
// status when it exists; a dangling link gives the name it points at, which is then created.
QByteArray ResolveLinks(QByteArray path, struct stat &status, bool &exists) {
    for (int hops = 0; hops < 40; ++hops) {
        if (lstat(path.constData(), &status) != 0) {
            if (errno != ENOENT) {
                throw Failure(SystemErrorText(errno));
            }
            exists = false;
            return path;
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            return path;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(path.constData(), target, sizeof target);
        if (length < 0) {
            throw Failure(SystemErrorText(errno));
        }
        if (length == sizeof target) {
            throw Failure(SystemErrorText(ENAMETOOLONG));
        }
        QByteArray next(target, length);
        path = next.startsWith('/') ? next : FolderOf(path) + '/' + next;
    }
    throw Failure(SystemErrorText(ELOOP));
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool IsPermissionError(int errnoValue) {
    return errnoValue == EACCES || errnoValue == EPERM || errnoValue == EROFS;
}

} // namespace

AtomicWriter::AtomicWriter(const QString &path) {
    m_target = ResolveLinks(native::PathBytes(path), m_old, m_replacing);
    m_folder = FolderOf(m_target);
    if (m_replacing && S_ISDIR(m_old.st_mode)) {
        throw Failure(SystemErrorText(EISDIR));
    }
    if (m_replacing && !S_ISREG(m_old.st_mode)) {
        throw Failure(QStringLiteral("Not a regular file"));
    }
    if (m_replacing && m_old.st_nlink > 1) {
        m_inPlace = true; // every name sees the new content; rewritten at commit()
        return;
    }
    const int error = openTemp();
    if (error != 0) {
        // A folder we may not write while the file itself is writable: rewrite the file.
        if (m_replacing && IsPermissionError(error) && access(m_target.constData(), W_OK) == 0) {
            m_inPlace = true;
            return;
        }
        throw Failure(SystemErrorText(error));
    }
    keepOldMetadata();
}

AtomicWriter::~AtomicWriter() {
    discard();
}

int AtomicWriter::openTemp() {
    m_fd = open(m_folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
        m_unnamed = true;
        return 0;
    }
    // Filesystems and kernels without O_TMPFILE answer with one of these; they get a named
    // temporary file instead.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return errno;
    }
    QByteArray name = m_folder + "/.lettrova-XXXXXX";
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        return errno;
    }
    m_tempName = name;
    // mkostemp creates 0600; a new output gets the usual permissions.
    if (!m_replacing && fchmod(m_fd, 0666 & ~CurrentUmask()) != 0) {
        const int error = errno;
        discard();
        return error;
    }
    return 0;
}

void AtomicWriter::keepOldMetadata() {
    if (!m_replacing) {
        return;
    }
    // Owner and group only where we may; the permission bits always (after fchown, which may
    // clear set-id bits).
    if (fchown(m_fd, m_old.st_uid, m_old.st_gid) != 0) {
        errno = 0;
    }
    if (fchmod(m_fd, m_old.st_mode & 07777) != 0) {
        fail(errno);
    }
}

void AtomicWriter::write(const char *data, qint64 size) {
    if (m_inPlace) {
        m_inPlaceContent.append(data, size);
        return;
    }
    // Small pieces gather in a buffer, so a small file takes one write().
    if (size <= kBufferSize - m_buffered) {
        if (!m_buffer) {
            m_buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
        }
        std::memcpy(m_buffer.get() + m_buffered, data, static_cast<size_t>(size));
        m_buffered += size;
        return;
    }
    flushBuffer();
    if (size < kBufferSize) {
        write(data, size);
        return;
    }
    writeAll(data, size);
}

void AtomicWriter::flushBuffer() {
    const qint64 buffered = m_buffered;
    m_buffered = 0;
    writeAll(m_buffer.get(), buffered);
}

void AtomicWriter::writeAll(const char *data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        if (written == 0) {
            fail(ENOSPC);
        }
        data += written;
        size -= written;
    }
}

void AtomicWriter::rewind(qint64 size) {
    Q_ASSERT(!m_inPlace);
    flushBuffer();
    if (ftruncate(m_fd, size) != 0 || lseek(m_fd, size, SEEK_SET) < 0) {
        fail(errno);
    }
}

bool AtomicWriter::linkUnnamedTempAs(const QByteArray &name) {
    const QByteArray fdPath = "/proc/self/fd/" + QByteArray::number(m_fd);
    int result =
        linkat(AT_FDCWD, fdPath.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
    if (result != 0 && errno == ENOENT) { // no /proc: needs the right to link by descriptor
        result = linkat(m_fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH);
    }
    if (result != 0 && errno != EEXIST) {
        fail(errno);
    }
    return result == 0;
}

QByteArray AtomicWriter::linkUnnamedTemp() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = m_folder + "/.lettrova-" +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                                ".tmp";
        if (linkUnnamedTempAs(name)) {
            return name;
        }
    }
    fail(EEXIST);
}

void AtomicWriter::commit() {
    if (m_inPlace) {
        commitInPlace();
        return;
    }
    flushBuffer();
    // An existing file's new content reaches the disk before it replaces the old one; a brand
    // new output risks nothing and is not synced.
    if (m_replacing && fdatasync(m_fd) != 0) {
        fail(errno);
    }
    // A brand-new output is linked straight to its name, complete; anything else goes to a
    // temporary name first and is renamed over the old file.
    bool linkedAsTarget = false;
    if (m_unnamed) {
        m_unnamed = false;
        if (!m_replacing && linkUnnamedTempAs(m_target)) {
            linkedAsTarget = true;
        } else {
            m_tempName = linkUnnamedTemp();
        }
    }
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) {
        fail(errno);
    }
    if (!linkedAsTarget && rename(m_tempName.constData(), m_target.constData()) != 0) {
        fail(errno);
    }
    m_tempName.clear();
}

// Rewrites the target over its old bytes. The room for the new content is reserved first, so a
// full disk or a size limit fails before anything changes; the old text is cut to the new length
// only after every new byte is in place.
void AtomicWriter::commitInPlace() {
    m_fd = open(m_target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        fail(errno);
    }
    const qint64 size = m_inPlaceContent.size();
    if (size > 0 && fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP) {
        fail(errno);
    }
    const char *data = m_inPlaceContent.constData();
    for (qint64 done = 0; done < size;) {
        const ssize_t written = pwrite(m_fd, data + done, static_cast<size_t>(size - done), done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            fail(written < 0 ? errno : ENOSPC);
        }
        done += written;
    }
    if (ftruncate(m_fd, size) != 0 || fdatasync(m_fd) != 0) {
        fail(errno);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) {
        fail(errno);
    }
}

void AtomicWriter::fail(int errnoValue) {
    discard();
    throw Failure(SystemErrorText(errnoValue));
}

void AtomicWriter::discard() noexcept {
    const int savedErrno = errno;
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_tempName.isEmpty()) {
        unlink(m_tempName.constData());
        m_tempName.clear();
    }
    errno = savedErrno;
}

} // namespace lettrova
