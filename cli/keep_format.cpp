#include "cli/keep_format.h"

#include "engine/content_conversion.h"
#include "engine/stream_conversion.h"

namespace lettrova::cli {

void ConvertFileKeepingFormat(CaseMode mode, const QString &inputPath, const QString &outputPath) {
    ConvertFile(mode, inputPath, outputPath, TextOptions{true});
}

QByteArray ConvertBytesKeepingFormat(const QByteArray &fileBytes, CaseMode mode) {
    return ConvertFileBytes(fileBytes, mode, kReadPiece, TextOptions{true});
}

void FilterStream(CaseMode mode, bool keepFormat, int inputFd, int outputFd) {
    ConvertStream(mode, inputFd, outputFd, TextOptions{keepFormat});
}

} // namespace lettrova::cli
