#pragma once

#include "engine/text_options.h"

#include <QString>

namespace lettrova {

// The four case modes, in the order the case-mode box lists them.
enum class CaseMode { Upper, Lower, Proper, Sentence };

// Each reads `inputPath` whole, converts the whole text and writes it to `outputPath` followed
// by CR LF. Throws Failure when reading or writing fails; nothing is written after a failed read.
void ConvertToUpper(const QString &inputPath, const QString &outputPath);
void ConvertToLower(const QString &inputPath, const QString &outputPath);
void ConvertToProper(const QString &inputPath, const QString &outputPath);
void ConvertToSentence(const QString &inputPath, const QString &outputPath);
// The same for any mode; `options` may keep the input's format (see TextOptions).
void ConvertFile(CaseMode mode, const QString &inputPath, const QString &outputPath,
                 const TextOptions &options = {});

// Text transformations; each character becomes at most one character.
QString UpperCase(const QString &text);
QString LowerCase(const QString &text);
QString ProperCase(const QString &text);   // first character of every word upper, all else lower
QString SentenceCase(const QString &text); // first character of the text upper, all else lower

} // namespace lettrova
