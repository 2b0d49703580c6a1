#pragma once

#include "engine/case_modes.h"

#include <QByteArray>
#include <QString>

namespace lettrova::cli {

// The engine's keep-format output (the input's own encoding, nothing appended), in one place.
void ConvertFileKeepingFormat(CaseMode mode, const QString &inputPath, const QString &outputPath);
QByteArray ConvertBytesKeepingFormat(const QByteArray &fileBytes, CaseMode mode);

// The filter: standard input converted to standard output by the rules of a file, in pieces.
void FilterStream(CaseMode mode, bool keepFormat, int inputFd, int outputFd);

} // namespace lettrova::cli
