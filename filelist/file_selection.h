#pragma once

#include <QString>
#include <QStringList>

namespace lettrova {

// The longest answer the "Add File(s)" dialog takes; a longer selection is refused as a whole.
inline constexpr qsizetype kLongestFileSelection = 30000;

inline const QString kAddFilesTitle =
    QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
inline const QString kAddFilesFilter = QStringLiteral("All Files (*.*)");
inline const QString kTooManyFilesMessage =
    QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the "
                   "\"Add All\" button.");
inline const QString kBadNameSuffix =
    QStringLiteral("\r\rwas not added because it has bad characters in the filename.");

// The open-file dialog's answer in its folder-and-names form: "" for none; one path as it is;
// several as their folder (the root as "/", others without a trailing "/"), then each name, all
// separated by NUL characters. When the paths lie in several folders, the folder is the deepest
// one that holds them all and each name is the path below it.
QString FileSelectionForm(const QStringList &paths);

} // namespace lettrova
