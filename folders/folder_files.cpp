#include "folders/folder_files.h"

#include "app/failure.h"
#include "engine/directory_reader.h"
#include "engine/file_system.h"
#include "engine/native_names.h"
#include "folders/listed_folders.h"
#include "folders/wildcard.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lettrova {

namespace {

// IsOpenableFile(folder + name) for an entry of an open folder. The directory's own entry type
// answers for ordinary files; links and entries of unknown type are followed.
bool IsOpenableEntry(const native::DirectoryReader &reader, const dirent &entry, bool searchable) {
    switch (entry.d_type) {
    case DT_REG:
        return searchable;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat status {};
        return ::fstatat(reader.descriptor(), entry.d_name, &status, 0) == 0 &&
               S_ISREG(status.st_mode);
    }
    default:
        return false; // folders, FIFOs, devices, sockets
    }
}

} // namespace

namespace native {

bool IsSearchable(const DirectoryReader &reader) {
    return ::faccessat(reader.descriptor(), ".", X_OK, AT_EACCESS) == 0;
}

} // namespace native

QStringList GetFolderFiles(const QString &folder, const QString &pattern) {
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/'))) {
        base.append(QLatin1Char('/'));
    }
    native::DirectoryReader reader(native::PathBytes(base));
    if (!reader.isOpen()) {
        throw Failure(SystemErrorText(errno));
    }
    // The status of an entry can be read when the folder may be searched; the directory's own
    // entry type then already says "regular file", and a path walk per file would only repeat it.
    const bool searchable = native::IsSearchable(reader);
    const WildcardPattern wildcard(pattern);
    QStringList names;
    int error = 0;
    while (const dirent *entry = reader.next(error)) {
        if (entry->d_type == DT_DIR || native::IsDotOrDotDot(entry->d_name)) {
            continue;
        }
        const std::optional<QString> name = native::DecodeEntryName(entry->d_name);
        if (!name || !wildcard.matches(*name)) {
            continue;
        }
        if (IsOpenableEntry(reader, *entry, searchable)) {
            names.append(*name);
        }
    }
    if (error != 0) {
        throw Failure(SystemErrorText(error));
    }
    return names;
}

QStringList TakeFolderFiles(ListedFolder &folder, const QString &pattern) {
    if (!folder.listed) {
        return GetFolderFiles(folder.path, pattern);
    }
    QStringList names = std::exchange(folder.files, {});
    if (pattern == QLatin1String("*.*")) {
        return names; // every name matches
    }
    const WildcardPattern wildcard(pattern);
    names.removeIf([&wildcard](const QString &name) { return !wildcard.matches(name); });
    return names;
}

} // namespace lettrova
