#include "engine/kept_copy.h"

#include "app/failure.h"
#include "engine/native_names.h"
#include "engine/platform_files.h"
#include "engine/temporary_names.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace lettrova {
namespace {

constexpr char kSpareFolder[] = "/var/tmp";

QByteArray BesidePath(const QByteArray &target) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray name = target.mid(slash + 1);
    if (name.size() + 14 > NAME_MAX) {
        return {}; // no room for the name beside it: the spare folder takes it
    }
    return target.left(slash + 1) + '.' + name + ".lettrova-old";
}

QByteArray SparePath(const struct stat &status) {
    return QByteArray(kSpareFolder) + "/lettrova-" + QByteArray::number(geteuid()) + '-' +
           QByteArray::number(quint64(status.st_dev)) + '-' +
           QByteArray::number(quint64(status.st_ino)) + ".old";
}

bool Exists(const QByteArray &path) {
    struct stat status;
    return !path.isEmpty() && lstat(path.constData(), &status) == 0;
}

void SyncFolder(const QByteArray &folder) {
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Copies `size` bytes from the start of `from` to the start of `to`; 0 or errno.
int CopyBytes(int from, int to, qint64 size) {
    qint64 in = 0;
    qint64 out = 0;
    while (in < size) {
        const ssize_t done = platform::CopyFileRange(from, in, to, out, size - in);
        if (done > 0) {
            continue;
        }
        if (done == 0) {
            return EIO; // the file got shorter under us
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return errno;
        }
        // Across filesystems on older kernels, or where the call is missing: read and write.
        char buffer[64 * 1024];
        while (in < size) {
            const ssize_t got =
                pread(from, buffer, size_t(qMin<qint64>(sizeof buffer, size - in)), in);
            if (got <= 0) {
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                return got < 0 ? errno : EIO;
            }
            for (ssize_t put = 0; put < got;) {
                const ssize_t written = pwrite(to, buffer + put, size_t(got - put), out);
                if (written <= 0) {
                    if (written < 0 && errno == EINTR) {
                        continue;
                    }
                    return written < 0 ? errno : ENOSPC;
                }
                put += written;
                out += written;
            }
            in += got;
        }
    }
    return 0;
}

bool IsPermissionError(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// A file for the copy in `folder`: unnamed where the filesystem has such files, otherwise a
// named temporary file whose name goes to `named` (a kill leaves that name, which the next run
// into the folder removes). -1 with errno set when neither can be made.
int OpenCopyFile(const QByteArray &folder, QByteArray &named) {
    named.clear();
    const int fd = platform::OpenUnnamedFile(folder, O_RDWR, 0600);
    if (fd >= 0 || !platform::IsNoUnnamedFiles(errno)) {
        return fd;
    }
    RemoveDeadTemporaries(folder);
    named = TemporaryNameIn(folder);
    return open(named.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
}

} // namespace

void KeptCopy::reportLeftover(const QByteArray &target, const struct stat &status) {
    for (const QByteArray &path : {BesidePath(target), SparePath(status)}) {
        if (Exists(path)) {
            throw Failure(QStringLiteral("An interrupted rewrite kept the old content in %1; "
                                         "restore or remove it first")
                              .arg(QString::fromLocal8Bit(path)));
        }
    }
}

KeptCopy::KeptCopy(const QByteArray &target, const struct stat &status, int fd)
    : m_size(status.st_size) {
    m_path = BesidePath(target);
    m_folder = native::FolderBytes(target);
    int copy = -1;
    QByteArray named; // empty for an unnamed file
    if (!m_path.isEmpty()) {
        copy = OpenCopyFile(m_folder, named);
    }
    if (copy < 0 && (m_path.isEmpty() || IsPermissionError(errno))) {
        m_path = SparePath(status); // a folder we may not write
        m_folder = kSpareFolder;
        copy = OpenCopyFile(m_folder, named);
    }
    if (copy < 0) {
        throw Failure(SystemErrorText(errno));
    }
    int error = CopyBytes(fd, copy, m_size);
    if (error == 0 && fdatasync(copy) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = named.isEmpty() ? platform::LinkUnnamedAs(copy, m_path)
                                : (link(named.constData(), m_path.constData()) == 0 ? 0 : errno);
    }
    if (!named.isEmpty()) {
        unlink(named.constData());
    }
    if (error != 0) {
        close(copy);
        throw Failure(SystemErrorText(error));
    }
    SyncFolder(m_folder); // the copy's name is on disk before the file changes
    m_fd = copy;
}

KeptCopy::~KeptCopy() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool KeptCopy::restoreInto(int fd) const {
    return CopyBytes(m_fd, fd, m_size) == 0 && ftruncate(fd, m_size) == 0 && fdatasync(fd) == 0;
}

void KeptCopy::remove() {
    if (unlink(m_path.constData()) == 0) {
        SyncFolder(m_folder); // no stale copy reappears after a power cut
    }
}

} // namespace lettrova
