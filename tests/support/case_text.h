#pragma once

#include "engine/case_walk.h"

#include <QString>

namespace lettrova::testing {

// A case mode applied to a QString one code point at a time, with the mapping and word rules of
// the file conversion: the plain reference the byte converters are checked against. Each
// character becomes at most one character; a lone surrogate has no case and stays.
inline QString CaseText(const QString &text, CaseMode mode) {
    return WithMode(mode, [&](auto modeConstant) {
        using Walk = CaseWalk<decltype(modeConstant)::value>;
        QString result;
        result.reserve(text.size());
        bool upperNext = Walk::kUpperFirst;
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t code = text.at(i).unicode();
            if (QChar::isHighSurrogate(code) && i + 1 < text.size() &&
                text.at(i + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(char16_t(code), text.at(++i).unicode());
            }
            result.append(QChar::fromUcs4(upperNext ? UpperOf(code) : LowerOf(code)));
            upperNext = Walk::upperAfter(code);
        }
        return result;
    });
}

} // namespace lettrova::testing
