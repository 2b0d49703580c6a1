#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace lettrova::cli {

inline const QString kProgramName = QStringLiteral("lettrova-cli");

// Writes the text as the system's file-name bytes, so paths come out as they were given.
void Write(std::FILE *stream, const QString &text);

// "lettrova-cli: " + text + line end, on standard error, control characters shown as "?".
void WriteError(const QString &text);

// "lettrova-cli: PATH: DESCRIPTION" on standard error in one write, so lines from several
// workers never mix; the path's bytes as given, control characters in both shown as "?".
void WriteErrorLine(const QByteArray &path, const QString &description);

// The text with every control character shown as "?", so a file name cannot steer the terminal.
QString TerminalSafe(const QString &text);

} // namespace lettrova::cli
