// Preloaded into lettrova-cli by a test: the process kills itself at the moment it would
// rename one of its temporary files into place, the last instant before an output changes.
#include <dlfcn.h>

#include <csignal>
#include <cstring>

extern "C" int rename(const char *from, const char *to) {
    const char *slash = std::strrchr(from, '/');
    const char *name = slash != nullptr ? slash + 1 : from;
    if (std::strncmp(name, ".lettrova-", 10) == 0) {
        std::raise(SIGKILL);
    }
    using Rename = int (*)(const char *, const char *);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}
