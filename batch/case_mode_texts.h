#pragma once

#include "engine/case_modes.h"

#include <QString>
#include <QStringList>

#include <iterator>
#include <optional>

namespace lettrova {

// The case-mode box's texts, in the order it lists them (the order of CaseMode).
inline const QString kUpperCaseModeText = QStringLiteral("Change case in file(s) to UPPER CASE");
inline const QString kLowerCaseModeText = QStringLiteral("Change case in file(s) to lower case");
inline const QString kProperCaseModeText = QStringLiteral("Change case in file(s) to Proper Case");
inline const QString kSentenceCaseModeText =
    QStringLiteral("Change case in file(s) to Sentence case");

inline QStringList CaseModeEntries() {
    return {kUpperCaseModeText, kLowerCaseModeText, kProperCaseModeText, kSentenceCaseModeText};
}

// The mode of the box's entry at `index`; nothing when no entry is chosen (index -1).
inline std::optional<CaseMode> CaseModeAt(int index) {
    constexpr CaseMode kModes[] = {CaseMode::Upper, CaseMode::Lower, CaseMode::Proper,
                                   CaseMode::Sentence};
    if (index < 0 || index >= static_cast<int>(std::size(kModes))) {
        return std::nullopt;
    }
    return kModes[index];
}

} // namespace lettrova
