#include "app/failure.h"
#include "app/pending_events.h"
#include "filelist/path_tools.h"
#include "folders/folder_scan.h"
#include "folders/listed_folders.h"

namespace lettrova {
namespace {

// The scan keeps each folder's file names while it lists the folder for sub-folders, and the
// names come from there (FolderFilesOf), so each folder is read once. Those names passed
// IsOpenableFile's test during the scan; testing them again here would only add a second path
// walk per file.
//
// Only a name beginning with "." can be hidden, so only such a file's attributes are read.
bool IsHiddenArchiveOnly(const QString &path, const QString &name) {
    return name.startsWith(QLatin1Char('.')) &&
           FileAttributes(path) == attribute::kHidden + attribute::kArchive;
}

// Without a doubled separator the path is already clean, and most paths have none.
QString CleanPath(const QString &path) {
    return path.contains(QLatin1String("//")) ? NormalizeBackslashes(path) : path;
}

} // namespace

void AppendTreeFiles(const QString &folder, const QString &pattern, ErrorReporter &reporter,
                     const std::function<void(const QString &)> &append) {
    // The root "/" enters as "//"; NormalizeBackslashes makes the added paths single again.
    ListedFolders folders{ListedFolder(folder + QLatin1Char('/'))};
    GetSubDirectoriesWithFiles(folders, true, reporter);
    for (const ListedFolder &entry : std::as_const(folders)) {
        if (ProgramEndRequested()) {
            return;
        }
        const QString directory = entry.path.chopped(1);
        QStringList names;
        try {
            names = FolderFilesOf(entry, pattern);
        } catch (const Failure &) {
            continue; // the folder went away after the scan
        }
        for (const QString &name : std::as_const(names)) {
            if (name.startsWith(QLatin1Char('~'))) {
                continue;
            }
            const QString path = directory + QLatin1Char('/') + name;
            try {
                if (IsHiddenArchiveOnly(path, name)) {
                    continue;
                }
            } catch (const Failure &) {
                continue; // its attributes could not be read
            }
            append(CleanPath(path));
        }
    }
}

void AppendTreeFiles(const QString &folder, const QString &pattern, ErrorReporter &reporter,
                     GuardedProcedure &steps, const std::function<void(const QString &)> &append) {
    ListedFolders folders;
    steps.run(116, [&] { folders.append(ListedFolder(folder + QLatin1Char('/'))); });
    steps.run(118, [&] { GetSubDirectoriesWithFiles(folders, true, reporter); });
    for (const ListedFolder &entry : std::as_const(folders)) { // [120]
        if (ProgramEndRequested()) {
            return;
        }
        QString directory;
        steps.run(122, [&] { directory = entry.path.chopped(1); });
        // Fresh for every folder: a failed listing must not replay the previous folder's names.
        QStringList names;
        steps.run(124, [&] { names = FolderFilesOf(entry, pattern); });
        for (const QString &name : std::as_const(names)) { // [126]
            if (steps.test(128, [&] { return name.startsWith(QLatin1Char('~')); })) {
                continue;
            }
            QString path;
            steps.run(130, [&] { path = directory + QLatin1Char('/') + name; });
            if (steps.test(134, [&] { return !IsHiddenArchiveOnly(path, name); })) {
                append(CleanPath(path));
            }
        } // [136]
    }
}

} // namespace lettrova
