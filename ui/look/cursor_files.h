#pragma once

#include <QCursor>
#include <QString>

namespace lettrova {

// Reads a cursor (.cur) or icon (.ico) file into a cursor, with the hot spot the file gives;
// `fallback` when the file is missing or unreadable.
QCursor LoadCursorFile(const QString &path, Qt::CursorShape fallback = Qt::ArrowCursor);

} // namespace lettrova
