#pragma once

#include <QByteArray>
#include <QString>

namespace lettrova::cli {

// Program arguments are bytes. Text that is not UTF-8 is carried through QString with every
// byte of an invalid sequence as the lone surrogate U+DC00 + byte, which valid UTF-8 never
// holds, so the bytes come back exactly.
QString ArgumentText(const QByteArray &bytes);
QByteArray ArgumentBytes(const QString &text);

// True when the bytes are strict UTF-8, so QString and the engine's file names hold them.
bool IsUtf8Name(const QByteArray &bytes);

// A path the engine can open for `bytes`: the bytes themselves when they are UTF-8, otherwise
// /proc/self/fd/N of a handle held open until the program ends (the engine follows that link to
// the file's own name), or, where there are no such handles, the bytes carried as text (see
// native::PathText). Throws Failure when the path does not exist.
QString EngineInputPath(const QByteArray &bytes);

// Where the engine writes an output named `bytes`, and the name it must be moved to afterwards
// when that differs: a new output whose name is not UTF-8 is written under a UTF-8 name beside
// it first, except where there are no handles (the writer then takes the bytes as text).
struct EngineOutput {
    QString path;
    QByteArray renameTo; // empty: nothing to move
};
EngineOutput EngineOutputPath(const QByteArray &bytes);

// Moves a finished output from its UTF-8 stand-in name to its real one. Throws Failure.
void FinishOutput(const EngineOutput &output);

// The bytes with every control character shown as "?", so a name cannot steer the terminal.
QByteArray TerminalSafeBytes(const QByteArray &bytes);

} // namespace lettrova::cli
