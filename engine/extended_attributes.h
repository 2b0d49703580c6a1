#pragma once

namespace lettrova {

// Copies the access list (system.posix_acl_access) and the user.* extended attributes of the
// file at `fromPath` onto the open file `toFd`, as `cp --preserve=all` does. Call it after the
// permission bits are set: the access list then has the last word on them. A filesystem that
// has no such attributes, or refuses them, is no failure.
void CopyExtendedAttributes(const char *fromPath, int toFd);

} // namespace lettrova
