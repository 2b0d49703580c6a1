#include "folders/tree_files.h"

#include "app/failure.h"
#include "app/pending_events.h"
#include "engine/file_system.h"
#include "folders/file_tests.h"
#include "folders/folder_files.h"
#include "folders/listed_folders.h"
#include "folders/path_tools.h"
#include "folders/subfolder_scan.h"

namespace lettrova {
namespace {

// The scan keeps each folder's file names while it lists the folder for sub-folders, and the
// names come from there (TakeFolderFiles), so each folder is read once. Those names passed
// IsOpenableFile's test during the scan, but the scan lets events run and a large tree takes
// time: each file is tested again just before it joins, so one that vanished meanwhile is
// skipped instead of failing the run later.
//
// Only a name beginning with "." can be hidden, so only such a file's attributes are read.
bool IsHiddenArchiveOnly(const QString &path, const QString &name) {
    return name.startsWith(QLatin1Char('.')) &&
           FileAttributes(path) == attribute::kHidden + attribute::kArchive;
}

// Without a doubled separator a path is already clean, and most paths have none. A name holds no
// "/", so a folder's file paths need cleaning exactly when "folder/" holds a doubled one.
bool NeedsCleaning(const QString &folderWithSeparator) {
    return folderWithSeparator.contains(QLatin1String("//"));
}

} // namespace

void AppendTreeFiles(const QString &folder, const QString &pattern, ErrorReporter &reporter,
                     const std::function<void(const QString &)> &append) {
    // The root "/" enters as "//"; NormalizeBackslashes makes the added paths single again.
    ListedFolders folders{ListedFolder(folder + QLatin1Char('/'))};
    GetSubDirectoriesWithFiles(folders, true, reporter);
    for (ListedFolder &entry : folders) {
        if (ProgramEndRequested()) {
            return;
        }
        QStringList names;
        try {
            names = TakeFolderFiles(entry, pattern);
        } catch (const Failure &) {
            continue; // the folder went away after the scan
        }
        const bool needsCleaning = NeedsCleaning(entry.path);
        for (const QString &name : std::as_const(names)) {
            if (name.startsWith(QLatin1Char('~'))) {
                continue;
            }
            const QString path = entry.path + name; // the folder path ends in "/"
            try {
                if (!IsOpenableFile(path) || IsHiddenArchiveOnly(path, name)) {
                    continue;
                }
            } catch (const Failure &) {
                continue; // its attributes could not be read
            }
            append(needsCleaning ? NormalizeBackslashes(path) : path);
        }
    }
}

void AppendTreeFiles(const QString &folder, const QString &pattern, ErrorReporter &reporter,
                     GuardedProcedure &steps, const std::function<void(const QString &)> &append) {
    ListedFolders folders;
    steps.run(116, [&] { folders.append(ListedFolder(folder + QLatin1Char('/'))); });
    steps.run(118, [&] { GetSubDirectoriesWithFiles(folders, true, reporter); });
    for (ListedFolder &entry : folders) { // step 120: every folder found, in order
        if (ProgramEndRequested()) {
            return;
        }
        QString directory;
        steps.run(122, [&] { directory = entry.path.chopped(1); });
        // Fresh for every folder: a failed listing must not replay the previous folder's names.
        QStringList names;
        steps.run(124, [&] { names = TakeFolderFiles(entry, pattern); });
        const bool needsCleaning = NeedsCleaning(directory + QLatin1Char('/'));
        for (const QString &name : std::as_const(names)) { // step 126: every name listed
            if (steps.test(128, [&] { return name.startsWith(QLatin1Char('~')); })) {
                continue;
            }
            QString path;
            steps.run(130, [&] { path = directory + QLatin1Char('/') + name; });
            if (steps.test(134, [&] {
                    return IsOpenableFile(path) && !IsHiddenArchiveOnly(path, name);
                })) {
                append(needsCleaning ? NormalizeBackslashes(path) : path);
            }
        }
    }
}

} // namespace lettrova
