#include "engine/atomic_writer.h"

#include "app/failure.h"
#include "engine/kept_copy.h"
#include "engine/native_names.h"
#include "engine/platform_files.h"
#include "engine/replace_group.h"
#include "engine/temporary_names.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace lettrova {
namespace {

// The kernel's rule for links in shared folders (protected_symlinks), which a link resolved by
// hand escapes: in a sticky folder that everyone may write, a link is followed only when its
// owner is the folder's owner or the user running this process. Otherwise another user could
// plant a link that makes this run replace a file of its own choosing.
void CheckLinkMayBeFollowed(const QByteArray &link, const struct stat &linkStatus) {
    struct stat folder;
    if (stat(native::FolderBytes(link).constData(), &folder) != 0) {
        throw Failure(SystemErrorText(errno));
    }
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (shared && linkStatus.st_uid != folder.st_uid && linkStatus.st_uid != geteuid()) {
        throw Failure(SystemErrorText(EACCES));
    }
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
        CheckLinkMayBeFollowed(path, status);
        char target[PATH_MAX];
        const ssize_t length = readlink(path.constData(), target, sizeof target);
        if (length < 0) {
            throw Failure(SystemErrorText(errno));
        }
        if (length == sizeof target) {
            throw Failure(SystemErrorText(ENAMETOOLONG));
        }
        QByteArray next(target, length);
        path = next.startsWith('/') ? next : native::FolderBytes(path) + '/' + next;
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

// Whether this process may write the file, as opening it for output would decide (root may).
int WriteAccess(const QByteArray &path) {
    return faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Fails with EFBIG when the process's file-size limit is below `size`: SIGXFSZ is ignored, so
// the write itself would fail only after changing the bytes below the limit.
int CheckSizeLimit(qint64 size) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(size) > limit.rlim_cur) {
        return EFBIG;
    }
    return 0;
}

} // namespace

AtomicWriter::AtomicWriter(const QString &path, bool mayWait)
    : m_outputPath(path), m_mayWait(mayWait) {
    const QByteArray name = native::PathBytes(path);
    m_target = ResolveLinks(name, m_old, m_replacing);
    ReplaceGroup *group = ReplaceGroup::current();
    // A new content of this very file still waiting in the group goes in place first.
    if (group != nullptr && m_replacing && group->settleBefore(m_old.st_dev, m_old.st_ino)) {
        m_target = ResolveLinks(name, m_old, m_replacing);
    }
    m_folder = native::FolderBytes(m_target);
    RemoveDeadTemporaries(m_folder);
    if (!m_replacing) {
        openTempOrFail();
        return;
    }
    if (S_ISDIR(m_old.st_mode)) {
        throw Failure(SystemErrorText(EISDIR));
    }
    if (!S_ISREG(m_old.st_mode)) {
        throw Failure(QStringLiteral("Not a regular file"));
    }
    KeptCopy::reportLeftover(m_target, m_old);
    // A file this process may not write is not replaced, as the shell's ">" would not.
    if (const int error = WriteAccess(m_target); error != 0) {
        throw Failure(SystemErrorText(error));
    }
    if (m_old.st_nlink > 1) {
        m_inPlace = true; // every name sees the new content; rewritten at commit()
        return;
    }
    const int error = openTemp();
    if (error != 0) {
        // A folder we may not write while the file itself is writable: rewrite the file.
        if (IsPermissionError(error)) {
            m_inPlace = true;
            return;
        }
        throw Failure(SystemErrorText(error));
    }
    keepOldMetadata();
}

void AtomicWriter::openTempOrFail() {
    if (const int error = openTemp(); error != 0) {
        throw Failure(SystemErrorText(error));
    }
}

AtomicWriter::~AtomicWriter() {
    discard();
}

int AtomicWriter::openTemp() {
    m_fd = platform::OpenUnnamedFile(m_folder, O_WRONLY, 0666);
    if (m_fd >= 0) {
        m_unnamed = true;
        return 0;
    }
    // Where unnamed files are missing, a named temporary file stands in.
    if (!platform::IsNoUnnamedFiles(errno)) {
        return errno;
    }
    QByteArray name = TemporaryNameIn(m_folder);
    m_fd = open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        return errno;
    }
    m_tempName = name;
    // Created 0600; a new output gets the usual permissions.
    if (!m_replacing && fchmod(m_fd, 0666 & ~CurrentUmask()) != 0) {
        const int error = errno;
        discard();
        return error;
    }
    return 0;
}

void AtomicWriter::keepOldMetadata() {
    // Owner and group where we may: a member of the file's group who is not its owner keeps
    // at least the group, so that the team keeps its access and no other group gains it.
    if (fchown(m_fd, m_old.st_uid, m_old.st_gid) != 0) {
        if (fchown(m_fd, uid_t(-1), m_old.st_gid) != 0) {
            errno = 0;
        }
    }
    // The permission bits always (after fchown, which may clear set-id bits), then the access
    // list, which has the last word on them, and the user's extended attributes.
    if (fchmod(m_fd, m_old.st_mode & 07777) != 0) {
        fail(errno);
    }
    platform::CopyExtendedAttributes(m_target.constData(), m_fd);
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
        m_written += written;
    }
    m_length = qMax(m_length, m_written);
}

// A rewind only moves back; what is left beyond the end is cut at commit. Truncating the file
// to nothing here would make ext4 write the whole output out when it is closed (its guard for
// files rewritten after a truncation), which cost a large output its write-out in close().
void AtomicWriter::rewind(qint64 size) {
    Q_ASSERT(!m_inPlace);
    flushBuffer();
    if (lseek(m_fd, size, SEEK_SET) < 0) {
        fail(errno);
    }
    m_written = size;
}

void AtomicWriter::commit() {
    if (m_inPlace) {
        commitInPlace();
        return;
    }
    flushBuffer();
    if (m_length > m_written && ftruncate(m_fd, m_written) != 0) {
        fail(errno); // the end of a text written before a rewind
    }
    if (m_replacing) {
        commitReplacing();
        return;
    }
    // A brand-new output risks nothing: it is not synced, and is linked straight to its name,
    // complete; where that name has appeared meanwhile, it is renamed over it.
    if (m_unnamed) {
        m_unnamed = false;
        const int error = platform::LinkUnnamedAs(m_fd, m_target);
        if (error == 0) {
            closeOrFail();
            return;
        }
        if (error != EEXIST) {
            fail(error);
        }
        m_tempName = linkUnnamedTemp();
    }
    closeOrFail();
    renameOrFail();
}

// An existing file's new content reaches the disk before it replaces the old one: within a
// group, in the group's flush before its renames; alone, here.
void AtomicWriter::commitReplacing() {
    if (ReplaceGroup *group = m_mayWait ? ReplaceGroup::current() : nullptr) {
        FinishedOutput output;
        output.fd = m_fd;
        output.tempName = m_tempName;
        output.target = m_target;
        output.outputPath = m_outputPath;
        output.device = m_old.st_dev;
        output.inode = m_old.st_ino;
        output.size = m_written;
        m_fd = -1; // the group owns the file and its name now
        m_tempName.clear();
        m_unnamed = false;
        group->add(std::move(output));
        return;
    }
    if (fdatasync(m_fd) != 0) {
        fail(errno);
    }
    if (m_unnamed) {
        m_unnamed = false;
        m_tempName = linkUnnamedTemp();
    }
    closeOrFail();
    renameOrFail();
}

QByteArray AtomicWriter::linkUnnamedTemp() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = TemporaryNameIn(m_folder);
        const int error = platform::LinkUnnamedAs(m_fd, name);
        if (error == 0) {
            return name;
        }
        if (error != EEXIST) {
            fail(error);
        }
    }
    fail(EEXIST);
}

void AtomicWriter::closeOrFail() {
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) {
        fail(errno);
    }
}

void AtomicWriter::renameOrFail() {
    if (rename(m_tempName.constData(), m_target.constData()) != 0) {
        fail(errno);
    }
    m_tempName.clear();
}

// Rewrites the target over its old bytes, for a file with several names or in a folder we may
// not write. The old content is first kept in a copy on disk (see KeptCopy), and the size limit
// and the room for the new content are checked, so a full disk or a limit fails before anything
// changes. A failure after that puts the old content back from the copy; a kill leaves the old
// content in the copy, which the next run over the file reports.
void AtomicWriter::commitInPlace() {
    m_fd = open(m_target.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        fail(errno);
    }
    struct stat now;
    if (fstat(m_fd, &now) != 0) {
        fail(errno);
    }
    const qint64 size = m_inPlaceContent.size();
    if (const int error = CheckSizeLimit(qMax<qint64>(size, now.st_size)); error != 0) {
        fail(error);
    }
    std::optional<KeptCopy> copy;
    try {
        copy.emplace(m_target, now, m_fd);
    } catch (const Failure &) {
        discard();
        throw;
    }
    if (const int error = reserveInPlace(size, now); error != 0) {
        copy->remove();
        fail(error);
    }
    if (const int error = writeInPlace(); error != 0) {
        if (!copy->restoreInto(m_fd)) {
            discard();
            throw Failure(QStringLiteral("%1; the old content is kept in %2")
                              .arg(SystemErrorText(error), QString::fromLocal8Bit(copy->path())));
        }
        copy->remove();
        fail(error);
    }
    copy->remove();
    closeOrFail();
}

// Room for the new content before the first old byte changes: reserved where the filesystem can,
// otherwise checked against its free space (NFSv3 and many FUSE filesystems cannot reserve).
int AtomicWriter::reserveInPlace(qint64 size, const struct stat &now) {
    if (size == 0) {
        return 0;
    }
    if (const int error = platform::ReserveRoom(m_fd, size, now.st_size); error != EOPNOTSUPP) {
        return error;
    }
    struct statvfs disk;
    if (fstatvfs(m_fd, &disk) != 0) {
        return 0; // nothing to check against: the write itself will tell
    }
    const qint64 needed = size - qint64(now.st_blocks) * 512;
    const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    return needed > 0 && free < needed ? ENOSPC : 0;
}

// The new content over the old, cut to its length and on disk; 0 or errno.
int AtomicWriter::writeInPlace() {
    const char *data = m_inPlaceContent.constData();
    const qint64 size = m_inPlaceContent.size();
    for (qint64 done = 0; done < size;) {
        const ssize_t written = pwrite(m_fd, data + done, static_cast<size_t>(size - done), done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 ? errno : ENOSPC;
        }
        done += written;
    }
    if (ftruncate(m_fd, size) != 0 || fdatasync(m_fd) != 0) {
        return errno;
    }
    return 0;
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
