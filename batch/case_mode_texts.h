#pragma once

#include "engine/case_modes.h"

#include <QString>
#include <QStringList>

namespace lettrova {

// The case-mode box's texts, in the order it lists them. The run picks a mode by the key each
// text holds ("upper case", "lower case", "proper case", "sentence case"), so the window and the
// command line must show exactly these.
inline const QString kUpperCaseModeText = QStringLiteral("Change case in file(s) to UPPER CASE");
inline const QString kLowerCaseModeText = QStringLiteral("Change case in file(s) to lower case");
inline const QString kProperCaseModeText = QStringLiteral("Change case in file(s) to Proper Case");
inline const QString kSentenceCaseModeText =
    QStringLiteral("Change case in file(s) to Sentence case");

inline QString CaseModeText(CaseMode mode) {
    switch (mode) {
    case CaseMode::Upper:
        return kUpperCaseModeText;
    case CaseMode::Lower:
        return kLowerCaseModeText;
    case CaseMode::Proper:
        return kProperCaseModeText;
    case CaseMode::Sentence:
        return kSentenceCaseModeText;
    }
    return kUpperCaseModeText;
}

inline QStringList CaseModeEntries() {
    return {kUpperCaseModeText, kLowerCaseModeText, kProperCaseModeText, kSentenceCaseModeText};
}

} // namespace lettrova
