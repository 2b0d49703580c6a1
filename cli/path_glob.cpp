#include "cli/path_glob.h"

#include <vector>

namespace lettrova::cli {
namespace {

// Matches glob[g..] against path[p..]; `memo` holds the answers already known (0 unknown,
// 1 no, 2 yes), which bounds the work by the product of the two lengths.
bool MatchFrom(const QString &glob, qsizetype g, const QString &path, qsizetype p,
               std::vector<char> &memo) {
    const qsizetype width = path.size() + 1;
    char &known = memo[static_cast<size_t>(g * width + p)];
    if (known != 0) {
        return known == 2;
    }
    bool result = false;
    if (g == glob.size()) {
        result = p == path.size();
    } else if (glob.at(g) == QLatin1Char('*')) {
        const bool across = g + 1 < glob.size() && glob.at(g + 1) == QLatin1Char('*');
        const qsizetype next = g + (across ? 2 : 1);
        if (across && next < glob.size() && glob.at(next) == QLatin1Char('/') &&
            MatchFrom(glob, next + 1, path, p, memo)) {
            result = true; // "**/" standing for no folder
        }
        for (qsizetype end = p; !result && end <= path.size(); ++end) {
            if (MatchFrom(glob, next, path, end, memo)) {
                result = true;
            } else if (end < path.size() && !across && path.at(end) == QLatin1Char('/')) {
                break;
            }
        }
    } else if (p < path.size()) {
        const QChar want = glob.at(g);
        const bool one =
            want == QLatin1Char('?') ? path.at(p) != QLatin1Char('/') : path.at(p) == want;
        result = one && MatchFrom(glob, g + 1, path, p + 1, memo);
    }
    known = result ? 2 : 1;
    return result;
}

} // namespace

bool PathGlobMatches(const QString &glob, const QString &path) {
    std::vector<char> memo(static_cast<size_t>((glob.size() + 1) * (path.size() + 1)), 0);
    return MatchFrom(glob, 0, path, 0, memo);
}

bool PathSelected(const QStringList &includes, const QStringList &excludes, const QString &path) {
    for (const QString &glob : excludes) {
        if (PathGlobMatches(glob, path)) {
            return false;
        }
    }
    if (includes.isEmpty()) {
        return true;
    }
    for (const QString &glob : includes) {
        if (PathGlobMatches(glob, path)) {
            return true;
        }
    }
    return false;
}

} // namespace lettrova::cli
