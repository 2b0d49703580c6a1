#pragma once

#include <QString>
#include <QStringList>

namespace lettrova {

// The case-mode box's entries, in the order it lists them. The run picks the mode by looking
// for "upper case", "lower case", "proper case" or "sentence case" in the lower-cased text.
inline const QString kUpperCaseEntry = QStringLiteral("Change case in file(s) to UPPER CASE");
inline const QString kLowerCaseEntry = QStringLiteral("Change case in file(s) to lower case");
inline const QString kProperCaseEntry = QStringLiteral("Change case in file(s) to Proper Case");
inline const QString kSentenceCaseEntry = QStringLiteral("Change case in file(s) to Sentence case");

inline QStringList CaseModeEntries() {
    return {kUpperCaseEntry, kLowerCaseEntry, kProperCaseEntry, kSentenceCaseEntry};
}

} // namespace lettrova
