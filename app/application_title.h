#pragma once

#include <QString>

namespace lettrova {

// The product title as message boxes show it: while longer than 40 characters, the title is cut
// just before its last blank. A title without a blank stays whole, however long.
QString ShortenTitle(const QString &title);

// The caption of every box that has none of its own. Set once at start-up.
QString ApplicationTitle();
void SetApplicationTitle(const QString &title);

} // namespace lettrova
