#include "app/application_title.h"

namespace lettrova {
namespace {
constexpr qsizetype kLongestTitle = 40;
QString g_applicationTitle; // the window's thread is the only one that touches it
} // namespace

QString ShortenTitle(const QString &title) {
    QString result = title;
    while (result.size() > kLongestTitle) {
        const qsizetype blank = result.lastIndexOf(QLatin1Char(' '));
        if (blank < 0) {
            break;
        }
        result.truncate(blank);
    }
    return result;
}

QString ApplicationTitle() {
    return g_applicationTitle;
}

void SetApplicationTitle(const QString &title) {
    g_applicationTitle = title;
}

} // namespace lettrova
