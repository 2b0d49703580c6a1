#pragma once

#include <QString>

#include <cstdio>

namespace lettrova::cli {

inline const QString kProgramName = QStringLiteral("lettrova-cli");

// Writes the text as the system's file-name bytes, so paths come out as they were given.
void Write(std::FILE *stream, const QString &text);

// "lettrova-cli: " + text + line end, on standard error.
void WriteError(const QString &text);

// The text with every control character shown as "?", so a file name cannot steer the terminal.
QString TerminalSafe(const QString &text);

} // namespace lettrova::cli
