#include "cli/skipped_items.h"

#include "app/failure.h"
#include "cli/console_output.h"
#include "cli/path_glob.h"
#include "cli/raw_paths.h"
#include "folders/file_tests.h"
#include "folders/wildcard.h"

#include <cerrno>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lettrova::cli {
namespace {

// The scan enters no folder whose path, with its final "/", has this many characters or more.
constexpr qsizetype kLongestPath = 260;

using FileId = std::pair<dev_t, ino_t>;

class SkipWalk {
public:
    SkipWalk(const ListRules &rules, const QSet<QByteArray> &found)
        : m_pattern(rules.folderPattern), m_rules(rules), m_found(found) {}

    int warnings = 0;

    void walk(const QByteArray &folder, const QByteArray &relative, std::set<FileId> &above) {
        DIR *directory = ::opendir(folder.constData());
        if (directory == nullptr) {
            warn(folder, SystemErrorText(errno));
            return;
        }
        struct stat own {};
        if (::fstat(::dirfd(directory), &own) == 0) {
            above.insert({own.st_dev, own.st_ino});
        }
        while (const dirent *entry = ::readdir(directory)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..") {
                continue;
            }
            visit(folder.endsWith('/') ? folder + name : folder + '/' + name, relative + name, name,
                  above);
        }
        ::closedir(directory);
        above.erase({own.st_dev, own.st_ino});
    }

private:
    void visit(const QByteArray &path, const QByteArray &relative, const QByteArray &name,
               std::set<FileId> &above) {
        const bool isUtf8 = IsUtf8Name(name);
        const QString text = QString::fromUtf8(name);
        struct stat status {};
        if (::stat(path.constData(), &status) != 0) {
            if (kept(relative, text)) {
                warn(path, SystemErrorText(errno) + QStringLiteral(", skipped"));
            }
            return;
        }
        if (S_ISDIR(status.st_mode)) {
            QString why;
            if (!isUtf8) {
                why = QStringLiteral("folder name is not UTF-8, skipped");
            } else if (HasBadCharacters(text) || text.contains(QLatin1Char('?'))) {
                why = QStringLiteral("folder name holds a control character or \"?\", skipped");
            } else if (QString::fromUtf8(path).size() + 1 >= kLongestPath) {
                why = QStringLiteral("folder path too long, skipped");
            } else if (above.count({status.st_dev, status.st_ino}) != 0) {
                why = QStringLiteral("link back to a folder above it, skipped");
            }
            if (!why.isEmpty()) {
                warn(path, why);
                return;
            }
            walk(path, relative + '/', above);
            return;
        }
        if (!kept(relative, text) || m_found.contains(relative)) {
            return;
        }
        if (!S_ISREG(status.st_mode)) {
            warn(path, QStringLiteral("not a regular file, skipped"));
        } else if (!isUtf8) {
            warn(path, QStringLiteral("name is not UTF-8, skipped"));
        } else if (HasBadCharacters(text)) {
            warn(path, QStringLiteral("name holds a control character, skipped"));
        } else if (text.startsWith(QLatin1Char('~'))) {
            warn(path, QStringLiteral("name starts with \"~\", skipped"));
        } else if (text.startsWith(QLatin1Char('.'))) {
            warn(path, QStringLiteral("hidden file, skipped"));
        } else {
            warn(path, QStringLiteral("left out by the folder scan"));
        }
    }

    // Whether the extension and the globs would keep this entry.
    bool kept(const QByteArray &relative, const QString &name) const {
        return m_pattern.matches(name) &&
               PathSelected(m_rules.includes, m_rules.excludes, ArgumentText(relative));
    }

    void warn(const QByteArray &path, const QString &description) {
        ++warnings;
        WriteErrorLine(path, description);
    }

    WildcardPattern m_pattern;
    const ListRules &m_rules;
    const QSet<QByteArray> &m_found;
};

} // namespace

int ReportSkippedItems(const QByteArray &folder, const ListRules &rules,
                       const QSet<QByteArray> &found) {
    SkipWalk walk(rules, found);
    std::set<FileId> above;
    QByteArray root = folder;
    while (root.size() > 1 && root.endsWith('/')) {
        root.chop(1);
    }
    walk.walk(root, QByteArray(), above);
    return walk.warnings;
}

} // namespace lettrova::cli
