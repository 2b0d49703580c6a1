#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The writers' Linux-only system calls, each with the POSIX fallback that other systems get.
// Setting LETTROVA_PORTABLE_CALLS=1 (read once) makes Linux take the fallbacks too, so that the
// tests run through them.
namespace lettrova::platform {

// True where the Linux calls below are used: on Linux, unless the fallbacks are asked for.
bool LinuxCallsInUse();

// A new file in `folder` without a name (O_TMPFILE), opened with `flags` (O_WRONLY or O_RDWR),
// gone once closed unless linked: its descriptor, or -1 with errno set. Where unnamed files are
// missing (the filesystem, the kernel, the fallbacks), errno is one that IsNoUnnamedFiles()
// accepts, and the caller makes a named temporary file instead.
int OpenUnnamedFile(const QByteArray &folder, int flags, mode_t mode);
bool IsNoUnnamedFiles(int error);

// Links the open unnamed file `fd` under `name`: 0, or errno (EEXIST when the name is taken).
int LinkUnnamedAs(int fd, const QByteArray &name);

// Reserves the disk room for the first `size` bytes of `fd` (of `oldSize` bytes) before they
// are written: 0, EOPNOTSUPP where the filesystem cannot reserve (the caller checks the free
// space instead), or errno. Linux keeps the file's length; the fallback (posix_fallocate) may
// lengthen the file with zero bytes, which the rewrite then cuts, and on a failure cuts the
// file back to `oldSize`.
int ReserveRoom(int fd, qint64 size, qint64 oldSize);

// Copies up to `size` bytes from `from` at `fromOffset` to `to` at `toOffset` inside the kernel
// (copy_file_range), moving both offsets: the bytes copied, 0 at the end of `from`, or -1 with
// errno set; ENOSYS where there is no such call, and the caller reads and writes instead.
ssize_t CopyFileRange(int from, qint64 &fromOffset, int to, qint64 &toOffset, qint64 size);

// Starts writing the file's changed pages out without waiting (sync_file_range): 0 or errno.
// The fallback does nothing: the caller's own flush writes them.
int StartWriteOut(int fd);
// Returns once the file's changed pages are written out (sync_file_range, which neither
// commits the file's metadata nor empties the disk's cache): 0 or errno. The fallback is
// fdatasync, which does more.
int WaitForWriteOut(int fd);

// Whether the open file `fd` lies on a local disk filesystem (ext2/3/4, XFS, Btrfs, F2FS),
// where freeing a replaced file's blocks may wait for the disk, and holding the old file open
// across its rename costs nothing more. On a network filesystem it would not pay: a client that
// still holds a file renames it aside first. False where the answer is not to be had.
bool IsLocalDiskFilesystem(int fd);

// Whether freeing a replaced file's blocks on the filesystem of `fd` waits for the disk: a local
// disk filesystem (above) mounted with synchronous discard, which trims every freed extent in
// the call that frees it. (Mounted without, the disk is trimmed later, or by a journal's
// commit thread, and the freeing costs next to nothing.) False where the answer is not to be
// had.
bool FreeingWaitsForDisk(int fd);
// Whether /proc/self/mountinfo text names the filesystem on `device` as mounted with
// synchronous discard ("discard", or "discard=sync"), among the mount's options or its
// superblock's.
bool MountedWithSynchronousDiscard(const QByteArray &mountinfo, dev_t device);

// This boot's id as hex digits (Linux's boot_id), or "" where there is none to be had.
QByteArray BootId();

// Copies the access list (system.posix_acl_access) and the user.* extended attributes of the
// file at `fromPath` onto the open file `toFd`, as `cp --preserve=all` does. Call it after the
// permission bits are set: the access list then has the last word on them. A filesystem that
// has no such attributes, or refuses them, is no failure; the fallback copies none.
void CopyExtendedAttributes(const char *fromPath, int toFd);

// The path /proc/self/fd/N of a handle (O_PATH) to what `bytes` names, held open until the
// program ends, so that a name a QString cannot hold reaches the file as plain ASCII: 0, the
// errno of the failed open, or ENOTSUP where no such handles are used. `folder`: it must be one.
int HoldHandle(const QByteArray &bytes, bool folder, QString &path);

} // namespace lettrova::platform
