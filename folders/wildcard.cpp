#include "folders/wildcard.h"

#include <QVarLengthArray>

namespace lettrova {
namespace {

// Letter case is ignored by comparing the simple upper-case form of each code point, as file
// systems that ignore case do. One code point always stays one, so "?" keeps its meaning.
char32_t CaseForm(char32_t code) {
    if (code < 0x80) {
        return code >= U'a' && code <= U'z' ? code - (U'a' - U'A') : code;
    }
    return QChar::toUpper(code);
}

// Calls `take` with the case form of each code point; a lone surrogate stays one unit.
template <typename Take> void ForEachCodePoint(const QString &text, Take &&take) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            take(CaseForm(QChar::surrogateToUcs4(unit, text[i + 1])));
            ++i;
        } else {
            take(CaseForm(unit.unicode()));
        }
    }
}

} // namespace

WildcardPattern::WildcardPattern(const QString &pattern)
    : m_matchesEverything(pattern == QLatin1String("*.*")) {
    ForEachCodePoint(pattern, [this](char32_t code) { m_pattern.push_back(code); });
}

bool WildcardPattern::matches(const QString &name) const {
    if (m_matchesEverything) {
        return true;
    }
    QVarLengthArray<char32_t, 256> text;
    ForEachCodePoint(name, [&text](char32_t code) { text.append(code); });

    // Greedy walk with one remembered "*": on a mismatch the last "*" takes one more character
    // and the walk resumes after it. Earlier stars never need revisiting, so the cost is at most
    // pattern length times name length, never exponential.
    const std::size_t patternSize = m_pattern.size();
    const std::size_t textSize = static_cast<std::size_t>(text.size());
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::u32string::npos;
    std::size_t starText = 0;
    while (t < textSize) {
        if (p < patternSize && m_pattern[p] == U'*') {
            star = p++;
            starText = t;
        } else if (p < patternSize && (m_pattern[p] == U'?' || m_pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star != std::u32string::npos) {
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < patternSize && m_pattern[p] == U'*') {
        ++p;
    }
    return p == patternSize;
}

bool WildcardMatches(const QString &pattern, const QString &name) {
    return WildcardPattern(pattern).matches(name);
}

} // namespace lettrova
