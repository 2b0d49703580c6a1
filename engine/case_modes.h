#pragma once

#include <QString>

namespace lettrova {

// The four case modes, in the order the case-mode box lists them.
enum class CaseMode { Upper, Lower, Proper, Sentence };

// Text transformations; each character becomes at most one character.
QString UpperCase(const QString &text);
QString LowerCase(const QString &text);
QString ProperCase(const QString &text);   // first character of every word upper, all else lower
QString SentenceCase(const QString &text); // first character of the text upper, all else lower

} // namespace lettrova
