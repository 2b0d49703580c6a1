/*
 * Each function here puts one step of file writing behind a single choice made once per process by
 * LinuxCallsInUse(): the Linux system call where it is in use, otherwise a POSIX fallback or an
 * error number that tells the caller to take its own slower path. Results come back as 0 or an
 * errno value, or as -1 with errno set where the wrapped call works that way, so callers can tell
 * "not available here" (EOPNOTSUPP, ENOSYS, ENOTSUP) from a real failure. The remaining functions
 * read /proc for mount options and the boot id, and copy extended attributes.
 */
#include "engine/platform_files.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#endif

namespace lettrova::platform {
namespace {

#if defined(__linux__)
// A plain constant lets LinuxCallsInUse() test the platform in ordinary code; the other functions
// still need #if, since their Linux calls do not compile elsewhere.
constexpr bool kLinux = true;
#else
constexpr bool kLinux = false;
#endif

} // namespace

bool LinuxCallsInUse() {
    // A function-local static is set up once, even with several threads, so the variable is read
    // only on the first call and later changes to it are ignored; only exactly "1" asks for the
    // fallbacks.
    static const bool inUse = [] {
        const char *forced = std::getenv("LETTROVA_PORTABLE_CALLS");
        return kLinux && !(forced != nullptr && std::strcmp(forced, "1") == 0);
    }();
    return inUse;
}

int OpenUnnamedFile([[maybe_unused]] const QByteArray &folder, [[maybe_unused]] int flags,
                    [[maybe_unused]] mode_t mode) {
#if defined(__linux__)
    if (LinuxCallsInUse()) {
        // O_TMPFILE opens the folder itself as the place of the new file; O_CLOEXEC keeps the
        // descriptor out of programs this process executes.
        return open(folder.constData(), O_TMPFILE | flags | O_CLOEXEC, mode);
    }
#endif
    // EOPNOTSUPP is one of the errors IsNoUnnamedFiles() accepts, so the caller falls back to a
    // named temporary file.
    errno = EOPNOTSUPP;
    return -1;
}

// Filesystems and kernels without O_TMPFILE answer with one of these.
bool IsNoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int LinkUnnamedAs([[maybe_unused]] int fd, [[maybe_unused]] const QByteArray &name) {
#if defined(__linux__)
    // By descriptor where the kernel allows it (a right of its own, or a file this process
    // opened), which spares the walk through /proc; by /proc's name for it otherwise.
    if (linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    // Any other error, such as EEXIST for a taken name, is final; only ENOENT and EPERM go on to
    // the /proc path.
    if (errno != ENOENT && errno != EPERM) {
        return errno;
    }
    // For fd 7 this is "/proc/self/fd/7", a symbolic link to the open file; AT_SYMLINK_FOLLOW
    // makes linkat link the file it points to, not the link.
    const QByteArray fdPath = "/proc/self/fd/" + QByteArray::number(fd);
    if (linkat(AT_FDCWD, fdPath.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    return errno;
#else
    return EOPNOTSUPP; // no unnamed file is ever opened
#endif
}

int ReserveRoom(int fd, qint64 size, qint64 oldSize) {
#if defined(__linux__)
    if (LinuxCallsInUse()) {
        // FALLOC_FL_KEEP_SIZE reserves blocks from offset 0 up to `size` without changing the
        // file's length.
        return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0 ? 0 : errno;
    }
#endif
    // posix_fallocate returns its error number instead of setting errno.
    const int error = posix_fallocate(fd, 0, off_t(size));
    if (error == 0) {
        return 0;
    }
    // A failure may leave part of the room taken and the file longer: it gets its length back.
    if (ftruncate(fd, off_t(oldSize)) != 0) {
        // When the cut fails too, its errno is returned in place of the reservation's error.
        return errno;
    }
    // Some systems answer EINVAL where the filesystem cannot reserve.
    return error == EINVAL ? EOPNOTSUPP : error;
}

ssize_t CopyFileRange([[maybe_unused]] int from, [[maybe_unused]] qint64 &fromOffset,
                      [[maybe_unused]] int to, [[maybe_unused]] qint64 &toOffset,
                      [[maybe_unused]] qint64 size) {
#if defined(__linux__)
    if (LinuxCallsInUse()) {
        loff_t in = fromOffset;
        loff_t out = toOffset;
        // The kernel moves the local copies; writing them back gives the caller both new offsets.
        const ssize_t done = copy_file_range(from, &in, to, &out, size_t(size), 0);
        fromOffset = in;
        toOffset = out;
        return done;
    }
#endif
    errno = ENOSYS;
    return -1;
}

int StartWriteOut([[maybe_unused]] int fd) {
#if defined(__linux__)
    if (LinuxCallsInUse()) {
        // Offset 0 with length 0 covers the whole file; SYNC_FILE_RANGE_WRITE only starts writing
        // changed pages and does not wait.
        return sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 ? 0 : errno;
    }
#endif
    return 0;
}

int WaitForWriteOut(int fd) {
#if defined(__linux__)
    if (LinuxCallsInUse()) {
        // WAIT_BEFORE waits for writes already started (as by StartWriteOut), WRITE starts the
        // rest, WAIT_AFTER waits for those too.
        const unsigned flags =
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
        return sync_file_range(fd, 0, 0, flags) == 0 ? 0 : errno;
    }
#endif
    return fdatasync(fd) == 0 ? 0 : errno;
}

bool IsLocalDiskFilesystem([[maybe_unused]] int fd) {
#if defined(__linux__)
    struct statfs status {};
    if (fstatfs(fd, &status) != 0) {
        return false;
    }
    // f_type's integer type differs between platforms, so it is compared as unsigned long.
    switch (static_cast<unsigned long>(status.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
#else
    return false;
#endif
}

bool MountedWithSynchronousDiscard(const QByteArray &mountinfo, dev_t device) {
    // The third field of a mountinfo line is the device as major:minor, for example "8:1".
    const QByteArray number =
        QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    for (const QByteArray &line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Field 5 holds the mount's options; after the "-" field come the filesystem type, the
        // source and, at separator + 3, the superblock's options. The checks keep both indexes
        // inside the line, and empty lines, with one field, are skipped.
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 6 || fields.at(2) != number || separator < 0 ||
            separator + 3 >= fields.size()) {
            continue;
        }
        for (const QByteArray &options : {fields.at(5), fields.at(separator + 3)}) {
            for (const QByteArray &option : options.split(',')) {
                // Only these two spellings count, so "discard=async" reads as a mount whose
                // freeing does not wait.
                if (option == "discard" || option == "discard=sync") {
                    return true;
                }
            }
        }
    }
    return false;
}

bool FreeingWaitsForDisk(int fd) {
    struct stat status {};
    // The filesystem type is checked first, so stat and the mountinfo read happen only on the four
    // local filesystems.
    if (!IsLocalDiskFilesystem(fd) || fstat(fd, &status) != 0) {
        return false;
    }
    QFile mountinfo(QStringLiteral("/proc/self/mountinfo"));
    return mountinfo.open(QIODevice::ReadOnly) &&
           MountedWithSynchronousDiscard(mountinfo.readAll(), status.st_dev);
}

QByteArray BootId() {
    if (!LinuxCallsInUse()) {
        return {};
    }
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // readLine keeps the newline, which trimmed() drops; removing the dashes leaves only the hex
    // digits.
    return file.readLine().trimmed().replace('-', "");
}

#if defined(__linux__)
namespace {

bool IsCopied(std::string_view name) {
    // Every other name, such as security.* or the default access list, is skipped.
    return name.starts_with("user.") || name == "system.posix_acl_access";
}

// The attribute list, read again while it keeps changing size under us.
std::vector<char> AttributeNamesOf(const char *path) {
    // The list may grow between the size query and the read, failing the second call; after three
    // such tries the list is taken as empty, as it is when there are no attributes or the query
    // fails.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = llistxattr(path, nullptr, 0);
        if (size <= 0) {
            return {};
        }
        std::vector<char> names(static_cast<size_t>(size));
        const ssize_t got = llistxattr(path, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<size_t>(got));
            return names;
        }
    }
    return {};
}

} // namespace
#endif

void CopyExtendedAttributes([[maybe_unused]] const char *fromPath, [[maybe_unused]] int toFd) {
#if defined(__linux__)
    if (!LinuxCallsInUse()) {
        return;
    }
    const std::vector<char> names = AttributeNamesOf(fromPath);
    std::vector<char> value;
    // The list holds the names back to back, each ending in a NUL byte; `at` steps past a name and
    // its terminator.
    for (size_t at = 0; at < names.size();) {
        const char *name = names.data() + at;
        at += std::strlen(name) + 1;
        if (!IsCopied(name)) {
            continue;
        }
        // An attribute removed since the listing is skipped; `value` is reused from one attribute
        // to the next.
        const ssize_t size = lgetxattr(fromPath, name, nullptr, 0);
        if (size < 0) {
            continue;
        }
        value.resize(static_cast<size_t>(size));
        const ssize_t got = lgetxattr(fromPath, name, value.data(), value.size());
        if (got >= 0) {
            // The result is ignored, so a refused attribute does not stop the others; flags 0
            // create the attribute or replace it.
            fsetxattr(toFd, name, value.data(), static_cast<size_t>(got), 0);
        }
    }
#endif
}

int HoldHandle([[maybe_unused]] const QByteArray &bytes, [[maybe_unused]] bool folder,
               [[maybe_unused]] QString &path) {
#if defined(__linux__)
    if (LinuxCallsInUse()) {
        // O_PATH gives a handle that cannot read or write; it is never closed here.
        const int fd = open(bytes.constData(), O_PATH | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
        if (fd < 0) {
            return errno;
        }
        path = QStringLiteral("/proc/self/fd/%1").arg(fd);
        return 0;
    }
#endif
    return ENOTSUP;
}

} // namespace lettrova::platform
