#pragma once

#include "engine/text_encoding.h"

#include <QString>

namespace lettrova {

// Reads the whole file: "empty file" for a file of length zero; UTF-16 (first byte FF or FE)
// comes back as UTF-8; valid UTF-8 as it is; anything else as Windows-1252 bytes. Throws
// Failure with the system's description when the file is missing or unreadable, and a clear
// one for anything but a regular file (opened without blocking, so a FIFO never hangs).
FileContent ReadFileContent(const QString &path);

// Writes the content followed by CR LF, atomically (see AtomicWriter). Throws Failure.
void WriteFileContent(const QString &path, const FileContent &content);

} // namespace lettrova
