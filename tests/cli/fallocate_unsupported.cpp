// Preloaded into lettrova-cli by a test: fallocate() answers as on NFSv3 and many FUSE
// filesystems, which cannot reserve room for a file.
#include <cerrno>
#include <fcntl.h>

extern "C" int fallocate(int, int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}

extern "C" int fallocate64(int, int, off_t, off_t) {
    errno = EOPNOTSUPP;
    return -1;
}
