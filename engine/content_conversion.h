#pragma once

#include "engine/case_modes.h"
#include "engine/text_encoding.h"

#include <QByteArray>

#include <functional>

namespace lettrova {

// Receives converted bytes in pieces, in order.
using ByteSink = std::function<void(const char *data, qsizetype size)>;

// Converts the case of the whole content and hands the result to `sink`, without the final
// CR LF. Windows-1252 text is converted in place; UTF-8 text (whose length in bytes may change)
// streams through a small buffer, so no second copy of a large file is ever built.
void ConvertContent(FileContent &content, CaseMode mode, const ByteSink &sink);

// Exactly what converting a file of these bytes writes: the converted text in its output
// encoding followed by CR LF.
QByteArray ConvertFileBytes(const QByteArray &fileBytes, CaseMode mode);

} // namespace lettrova
