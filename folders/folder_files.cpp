#include "app/failure.h"
#include "folders/directory_reader.h"
#include "folders/folder_scan.h"
#include "folders/native_names.h"
#include "folders/wildcard.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace lettrova {

QStringList GetFolderFiles(const QString &folder, const QString &pattern) {
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/'))) {
        base.append(QLatin1Char('/'));
    }
    native::DirectoryReader reader(native::PathBytes(base));
    if (!reader.isOpen()) {
        throw Failure(SystemErrorText(errno));
    }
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
        // The same test as IsOpenableFile(base + name), resolved against the open folder.
        struct stat status {};
        if (::fstatat(reader.descriptor(), entry->d_name, &status, 0) == 0 &&
            S_ISREG(status.st_mode)) {
            names.append(*name);
        }
    }
    if (error != 0) {
        throw Failure(SystemErrorText(error));
    }
    return names;
}

} // namespace lettrova
