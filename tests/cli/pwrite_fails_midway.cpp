// Preloaded into lettrova-cli by a test: the first pwrite() writes half of its bytes, every later
// one fails with EIO, as a failing disk would in the middle of a rewrite in place.
#include <dlfcn.h>

#include <cerrno>
#include <sys/types.h>

namespace {
bool g_failed = false;
}

extern "C" ssize_t pwrite64(int fd, const void *data, size_t size, off_t offset) {
    if (g_failed) {
        errno = EIO;
        return -1;
    }
    g_failed = true;
    using Pwrite = ssize_t (*)(int, const void *, size_t, off_t);
    static const auto real = reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, "pwrite64"));
    return real(fd, data, size > 1 ? size / 2 : size, offset);
}

extern "C" ssize_t pwrite(int fd, const void *data, size_t size, off_t offset) {
    return pwrite64(fd, data, size, offset);
}
