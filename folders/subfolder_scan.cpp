#include "folders/subfolder_scan.h"

#include "app/failure.h"
#include "app/pending_events.h"
#include "engine/directory_reader.h"
#include "engine/file_system.h"
#include "engine/native_names.h"
#include "folders/file_tests.h"
#include "folders/folder_files.h"
#include "folders/listed_folders.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unordered_set>

namespace lettrova {
namespace {

// Folders whose path has this many characters or more are not descended into, and sub-folder
// names this long are skipped; this also bounds the walk.
constexpr qsizetype kLongestPath = 260;

constexpr std::chrono::milliseconds kPauseInterval{10};

struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId &) const = default;
};

struct FolderIdHash {
    size_t operator()(const FolderId &id) const noexcept {
        return std::hash<ino_t>()(id.inode) ^ (std::hash<dev_t>()(id.device) << 1);
    }
};

FolderId IdOf(const struct stat &status) {
    return {status.st_dev, status.st_ino};
}

// The folders from a folder up to the top of the walk, shared by all sub-folders of a folder.
struct Ancestry {
    FolderId id;
    std::shared_ptr<const Ancestry> above;
};
using AncestryPtr = std::shared_ptr<const Ancestry>;

bool InChain(const Ancestry *chain, FolderId id) {
    for (; chain != nullptr; chain = chain->above.get()) {
        if (chain->id == id) {
            return true;
        }
    }
    return false;
}

struct FolderEntry {
    ListedFolder folder; // the path ends in "/"
    AncestryPtr above;   // the folders above this one (a starting entry: its real ancestors)
};
using FolderEntries = QList<FolderEntry>;

int StatPath(const QString &path, struct stat &status) {
    return ::stat(native::PathBytes(path).constData(), &status) == 0 ? 0 : errno;
}

// A hidden system folder, or a link to one, is not entered.
bool IsUnenterable(int attributes) {
    constexpr int kHiddenSystemFolder =
        attribute::kHidden + attribute::kSystem + attribute::kDirectory; // 22
    return attributes == kHiddenSystemFolder ||
           attributes == kHiddenSystemFolder + attribute::kReparsePoint; // 1046
}

// Whether the folder's attribute value is one that is not entered: 0 and the answer in
// `unenterable`, or errno of a failed read. Neither such value has the read-only bit, so that bit
// (an access check of its own) is read only when the other bits make one of them.
int ReadUnenterable(const QString &path, bool &unenterable) {
    int attributes = 0;
    if (const int error = native::ReadAttributesBesideReadOnly(path, attributes); error != 0) {
        return error;
    }
    unenterable = false;
    if (IsUnenterable(attributes)) {
        if (const int error = native::ReadAttributes(path, attributes); error != 0) {
            return error;
        }
        unenterable = IsUnenterable(attributes);
    }
    return 0;
}

// Permission denied (70) and path not found (76) remove the folder; other failures do not.
bool RemovesFolder(int error) {
    return error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR;
}

// The real folders above a starting folder, so that a link back to any of them is seen too.
AncestryPtr RealAncestors(const QString &folder) {
    if (folder.size() >= kLongestPath) {
        return nullptr; // never descended into
    }
    std::vector<FolderId> upwards;
    QString path = folder;
    FolderId previous;
    struct stat status {};
    if (StatPath(path, status) != 0) {
        return nullptr;
    }
    previous = IdOf(status);
    for (;;) {
        path.append(QLatin1String("../"));
        if (StatPath(path, status) != 0 || IdOf(status) == previous) {
            break; // unreadable, or the root, whose parent is itself
        }
        previous = IdOf(status);
        upwards.push_back(previous);
    }
    AncestryPtr chain;
    for (auto id = upwards.rbegin(); id != upwards.rend(); ++id) {
        chain = std::make_shared<const Ancestry>(Ancestry{*id, chain});
    }
    return chain;
}

class SubFolderScan {
public:
    // With `keepFiles`, each folder listed in full also keeps the names of its files.
    SubFolderScan(ErrorReporter &reporter, bool keepFiles)
        : m_reporter(reporter), m_keepFiles(keepFiles) {
        struct stat status {};
        m_hasRoot = ::stat("/", &status) == 0;
        m_root = IdOf(status);
    }

    // Returns how many entries it appended to `folders`. `found` marks the levels below the
    // starting folders.
    qsizetype run(FolderEntries &folders, bool recurse, bool found = false);

private:
    void firstPass(FolderEntries &folders, FolderEntries &found, bool foundLevel);
    int listSubFolders(const FolderEntry &entry, const AncestryPtr &self, FolderEntries &found,
                       QStringList &files);
    qsizetype secondPass(const FolderEntries &found, qsizetype ownCount, FolderEntries &folders);
    qsizetype applyListingRule(FolderEntries &folders, qsizetype current, const QString &path,
                               int error);
    bool isRoot(const QString &path) const {
        struct stat status {};
        return m_hasRoot && StatPath(path, status) == 0 && IdOf(status) == m_root;
    }
    // Pending events run at every pause the walk offers, but at most every few milliseconds: a
    // pause per sub-folder would otherwise cost a poll of the event loop thousands of times a
    // second while the window gains nothing. A request to end is seen at every pause.
    bool letEventsRun() {
        if (m_stopped || ProgramEndRequested()) {
            m_stopped = true;
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (m_neverPaused || now - m_lastPause >= kPauseInterval) {
            m_neverPaused = false;
            m_lastPause = now;
            m_stopped = !LetPendingEventsRun(); // false: the window is closing
        }
        return !m_stopped;
    }
    void report(const QString &description, int step) {
        m_reporter.reportFailure(location::kFolderScan, description, step);
    }

    ErrorReporter &m_reporter;
    bool m_keepFiles;
    bool m_hasRoot = false;
    FolderId m_root;
    bool m_stopped = false;
    // The real folders the walk has entered below the starting ones: links that fan out (each
    // folder holding two links to the next) would otherwise make the walk exponential.
    std::unordered_set<FolderId, FolderIdHash> m_entered;
    bool m_neverPaused = true;
    std::chrono::steady_clock::time_point m_lastPause;
};

// One level of the walk: the sub-folders of `folders` go to a new list, the deeper levels are
// appended to that list by the same procedure, and the new list's survivors join `folders`.
qsizetype SubFolderScan::run(FolderEntries &folders, bool recurse, bool foundLevel) {
    FolderEntries found;
    firstPass(folders, found, foundLevel);
    qsizetype deeper = 0;
    if (!m_stopped && recurse && !found.isEmpty()) {
        deeper = run(found, true, true);
    }
    return m_stopped ? 0 : secondPass(found, found.size() - deeper, folders);
}

void SubFolderScan::firstPass(FolderEntries &folders, FolderEntries &found, bool foundLevel) {
    // Until an entry has passed the attribute test, failures are reported; after that, for the
    // rest of this pass, they are handled by the listing rule.
    bool listingRuleInForce = false;
    for (qsizetype i = 0; i < folders.size() && !m_stopped; ++i) {
        const FolderEntry entry = folders[i]; // a copy: the listing rule may remove it
        const QString &path = entry.folder.path;
        // Steps 108 and 112: one status read both tests for a folder and gives its identity;
        // step 110: a path of kLongestPath characters or more is not descended into.
        struct stat status {};
        if (StatPath(path, status) != 0 || !S_ISDIR(status.st_mode) ||
            path.size() >= kLongestPath) {
            continue;
        }
        // Each real folder is entered once per walk: a later path to it is dropped.
        if (foundLevel && !m_entered.insert(IdOf(status)).second) {
            folders.removeAt(i--);
            continue;
        }
        const auto self = std::make_shared<const Ancestry>(Ancestry{IdOf(status), entry.above});
        if (!letEventsRun()) { // step 114: the program is ending
            return;
        }
        bool unenterable = false; // step 116: the attribute test
        if (const int error = ReadUnenterable(path, unenterable); error != 0) {
            if (listingRuleInForce) {
                i = applyListingRule(folders, i, path, error);
                continue;
            }
            report(SystemErrorText(error), 116); // a failed test counts as passed
        } else if (unenterable && !isRoot(path)) {
            continue;
        }
        listingRuleInForce = true;
        QStringList files;
        // Step 118 lists the folder; a failed listing takes the listing rule of step 138.
        if (const int error = listSubFolders(entry, self, found, files); error != 0) {
            i = applyListingRule(folders, i, path, error);
        } else if (m_keepFiles && !m_stopped) { // a listing cut short keeps nothing
            folders[i].folder.listed = true;
            folders[i].folder.files = std::move(files);
        }
    }
}

// Appends the entry's sub-folders to `found` in listing order and, when files are kept, the
// names of its files to `files`: the status each entry's type test reads also answers whether
// it is a file GetFolderFiles keeps. Returns errno of a failed listing, or 0.
int SubFolderScan::listSubFolders(const FolderEntry &entry, const AncestryPtr &self,
                                  FolderEntries &found, QStringList &files) {
    const QString &path = entry.folder.path;
    native::DirectoryReader reader(native::PathBytes(path));
    if (!reader.isOpen()) {
        return errno;
    }
    int searchable = -1; // read at the first regular file: 1 or 0
    const auto keepFile = [&](const dirent &item, bool openable) {
        if (m_keepFiles && openable) {
            if (std::optional<QString> name = native::DecodeEntryName(item.d_name)) {
                files.append(std::move(*name));
            }
        }
    };
    int error = 0;
    while (const dirent *item = reader.next(error)) {
        if (native::IsDotOrDotDot(item->d_name)) {
            continue; // "." and ".." are never entered
        }
        bool isLink = item->d_type == DT_LNK;
        struct stat target {};
        if (item->d_type == DT_REG) {
            if (m_keepFiles && searchable < 0) {
                searchable = native::IsSearchable(reader) ? 1 : 0;
            }
            keepFile(*item, searchable == 1);
            continue;
        }
        if (item->d_type == DT_UNKNOWN) {
            if (::fstatat(reader.descriptor(), item->d_name, &target, AT_SYMLINK_NOFOLLOW) != 0) {
                continue; // nor could GetFolderFiles read its status
            }
            isLink = S_ISLNK(target.st_mode);
            if (!isLink && !S_ISDIR(target.st_mode)) {
                keepFile(*item, S_ISREG(target.st_mode));
                continue;
            }
        } else if (item->d_type != DT_DIR && !isLink) {
            continue; // FIFOs, devices, sockets: only their type was read
        }
        if (isLink) {
            if (::fstatat(reader.descriptor(), item->d_name, &target, 0) != 0) {
                continue; // a dangling link
            }
            if (!S_ISDIR(target.st_mode)) {
                keepFile(*item, S_ISREG(target.st_mode));
                continue; // a link to something other than a folder
            }
        }
        if (!letEventsRun()) { // step 120: the program is ending
            return 0;
        }
        // Steps 122 to 128: a name that cannot round-trip, is too long or holds a character
        // the scan refuses is skipped.
        const std::optional<QString> name = native::DecodeEntryName(item->d_name);
        if (!name || name->size() >= kLongestPath || HasBadCharacters(*name) ||
            name->contains(QLatin1Char('?'))) {
            continue;
        }
        // A link back to this folder or one above it would repeat the walk without end.
        if (isLink && InChain(self.get(), IdOf(target))) {
            continue;
        }
        // Steps 132 and 134: the sub-folder joins the new list.
        found.append({ListedFolder(path + *name + QLatin1Char('/')), self});
    }
    return error;
}

// The new list's entries that are still folders join `folders`. Entries beyond `ownCount` came
// from the deeper levels, whose own second pass has just made these tests; they join as they are,
// which keeps the walk linear in the number of folders however deep the tree.
qsizetype SubFolderScan::secondPass(const FolderEntries &found, qsizetype ownCount,
                                    FolderEntries &folders) {
    const qsizetype before = folders.size();
    for (qsizetype i = 0; i < found.size(); ++i) { // step 152: each entry of the new list
        const FolderEntry &entry = found[i];
        if (i >= ownCount) {
            folders.append(entry);
            continue;
        }
        const QString &path = entry.folder.path;
        if (!IsFolder(path)) { // step 154: gone or no longer a folder
            continue;
        }
        if (!letEventsRun()) { // step 156: the program is ending
            return folders.size() - before;
        }
        bool unenterable = false; // step 158: the attribute test again
        if (const int error = ReadUnenterable(path, unenterable); error != 0) {
            report(SystemErrorText(error), 158); // a failed test counts as passed
        } else if (unenterable && !isRoot(path)) {
            continue;
        }
        folders.append(entry); // step 160: it joins the folders to walk
    }
    return folders.size() - before;
}

// The listing rule: permission denied or path not found removes the first entry equal to the
// failed one from `folders`; other failures are dropped. Returns the index the loop continues
// from.
qsizetype SubFolderScan::applyListingRule(FolderEntries &folders, qsizetype current,
                                          const QString &path, int error) {
    if (!RemovesFolder(error)) {
        return current;
    }
    for (qsizetype i = 0; i < folders.size(); ++i) { // [140] to [148]
        if (folders[i].folder.path == path) {
            folders.removeAt(i);
            return i <= current ? current - 1 : current;
        }
    }
    return current;
}

} // namespace

void GetSubDirectories2016(QStringList &folders, bool recurse, ErrorReporter &reporter) {
    FolderEntries entries;
    entries.reserve(folders.size());
    for (const QString &folder : folders) {
        entries.append({ListedFolder(folder), RealAncestors(folder)});
    }
    SubFolderScan(reporter, false).run(entries, recurse);
    folders.clear();
    folders.reserve(entries.size());
    for (const FolderEntry &entry : entries) {
        folders.append(entry.folder.path);
    }
}

void GetSubDirectoriesWithFiles(ListedFolders &folders, bool recurse, ErrorReporter &reporter) {
    FolderEntries entries;
    entries.reserve(folders.size());
    for (const ListedFolder &folder : folders) {
        entries.append({ListedFolder(folder.path), RealAncestors(folder.path)});
    }
    SubFolderScan(reporter, true).run(entries, recurse);
    folders.clear();
    folders.reserve(entries.size());
    for (FolderEntry &entry : entries) {
        folders.append(std::move(entry.folder));
    }
}

} // namespace lettrova
