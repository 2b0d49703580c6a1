#include "folders/file_tests.h"

#include "app/failure.h"
#include "engine/native_names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lettrova {
namespace {

// The last name of a path, trailing separators ignored ("/a/.b/" gives ".b", "/" gives "").
QStringView LastName(const QString &path) {
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == QLatin1Char('/')) {
        --end;
    }
    const qsizetype start = end == 0 ? 0 : path.lastIndexOf(QLatin1Char('/'), end - 1) + 1;
    return QStringView(path).mid(start, end - start);
}

// Without its trailing separators, so that a link named "x/" is seen as the link, not its
// target. The root stays "/".
QByteArray LinkPathBytes(const QString &path) {
    QByteArray bytes = native::PathBytes(path);
    while (bytes.size() > 1 && bytes.endsWith('/')) {
        bytes.chop(1);
    }
    return bytes;
}

// Root may write everything, so "the user cannot write it" alone would never mark a file
// read-only when we run as root. A file with no write bit for anyone is read-only for every
// user; otherwise it is read-only when this user may not write it (permissions, read-only mount).
bool IsReadOnly(const QByteArray &bytes, const struct stat &status) {
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    return ::faccessat(AT_FDCWD, bytes.constData(), W_OK, AT_EACCESS) != 0;
}

} // namespace

namespace native {
namespace {

int ReadAttributeBits(const QString &path, int &attributes, bool withReadOnly) {
    const QByteArray bytes = LinkPathBytes(path);
    struct stat own {};
    if (bytes.isEmpty()) {
        return ENOENT;
    }
    if (::lstat(bytes.constData(), &own) != 0) {
        return errno;
    }
    int value = 0;
    struct stat target = own;
    if (S_ISLNK(own.st_mode)) {
        value |= attribute::kReparsePoint;
        // A dangling link keeps only its own attributes.
        if (::stat(bytes.constData(), &target) != 0) {
            target = own;
        }
    }
    if (S_ISDIR(target.st_mode)) {
        value |= attribute::kDirectory;
    } else if (S_ISREG(target.st_mode)) {
        value |= attribute::kArchive;
    }
    if (LastName(path).startsWith(QLatin1Char('.'))) {
        value |= attribute::kHidden;
    }
    if (withReadOnly && !S_ISLNK(target.st_mode) && IsReadOnly(bytes, target)) {
        value |= attribute::kReadOnly;
    }
    attributes = value;
    return 0;
}

} // namespace

int ReadAttributes(const QString &path, int &attributes) {
    return ReadAttributeBits(path, attributes, true);
}

int ReadAttributesBesideReadOnly(const QString &path, int &attributes) {
    return ReadAttributeBits(path, attributes, false);
}

} // namespace native

int FileAttributes(const QString &path) {
    int value = 0;
    if (const int error = native::ReadAttributes(path, value); error != 0) {
        throw Failure(SystemErrorText(error));
    }
    return value;
}

bool HasBadCharacters(const QString &name) {
    for (const QChar character : name) {
        const char16_t code = character.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?' || code == 0xFFFD) {
            return true;
        }
    }
    return false;
}

} // namespace lettrova
