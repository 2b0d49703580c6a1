#include "engine/extended_attributes.h"

#include <cstring>
#include <string_view>
#include <sys/xattr.h>
#include <vector>

namespace lettrova {
namespace {

bool IsCopied(std::string_view name) {
    return name.starts_with("user.") || name == "system.posix_acl_access";
}

// The attribute list, read again while it keeps changing size under us.
std::vector<char> NamesOf(const char *path) {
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

void CopyExtendedAttributes(const char *fromPath, int toFd) {
    const std::vector<char> names = NamesOf(fromPath);
    std::vector<char> value;
    for (size_t at = 0; at < names.size();) {
        const char *name = names.data() + at;
        at += std::strlen(name) + 1;
        if (!IsCopied(name)) {
            continue;
        }
        const ssize_t size = lgetxattr(fromPath, name, nullptr, 0);
        if (size < 0) {
            continue;
        }
        value.resize(static_cast<size_t>(size));
        const ssize_t got = lgetxattr(fromPath, name, value.data(), value.size());
        if (got >= 0) {
            fsetxattr(toFd, name, value.data(), static_cast<size_t>(got), 0);
        }
    }
}

} // namespace lettrova
