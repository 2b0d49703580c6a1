#pragma once

#include "engine/byte_source.h"
#include "engine/case_modes.h"
#include "engine/output_room.h"
#include "engine/text_encoding.h"
#include "engine/text_options.h"

#include <QByteArray>

#include <functional>

namespace lettrova {


// Reads `inputPath`, converts the whole text in `mode` and writes it to `outputPath` followed by
// CR LF, or as `options` say (see TextOptions). Throws Failure when reading or writing fails;
// nothing is written after a failed read.
void ConvertFile(CaseMode mode, const QString &inputPath, const QString &outputPath,
                 const TextOptions &options = {});

// Cuts what a sink received back to its first `size` bytes; later bytes follow from there.
using SinkRewind = std::function<void(qint64 size)>;

// Converts the case of the whole content and hands the result to `sink`, without the final
// CR LF. Windows-1252 text is converted in place; UTF-8 text (whose length in bytes may change)
// streams through a small buffer, so no second copy of a large file is ever built.
void ConvertContent(FileContent &content, CaseMode mode, const ByteSink &sink);

// How much a conversion reads at a time while the text is ASCII.
inline constexpr qsizetype kReadPiece = 256 * 1024;

// Converts a source that is neither empty nor UTF-16 while reading it, piece by piece, so
// neither the file nor its converted text is ever held whole. May read the source twice and
// rewind the sink once (when a text that began as UTF-8 turns out not to be). With
// `readAhead`, a thread of its own reads the next pieces while one converts.
void ConvertWhileReading(ByteSource &source, CaseMode mode, const ByteSink &sink,
                         const SinkRewind &rewind, qsizetype pieceSize = kReadPiece,
                         bool readAhead = false);
// The same, converting straight into the room's buffers; every byte is filled and flushed
// before it returns, and before `rewind` is called.
void ConvertWhileReading(ByteSource &source, CaseMode mode, OutputRoom &room,
                         const SinkRewind &rewind, qsizetype pieceSize, bool readAhead);

// True when UTF-16 may be converted while it is read (not under a casing language of its own,
// whose text is converted whole).
bool CanConvertUtf16WhileReading();

// Converts a UTF-16 source of the given byte order (starting with its byte-order mark, not
// empty) while reading it, each piece decoded to UTF-8 and converted while it is in the cache.
// The output is UTF-8, or UTF-16 in the same byte order where `options` keep the format.
void ConvertUtf16WhileReading(ByteSource &source, Utf16Order order, CaseMode mode,
                              const ByteSink &sink, qsizetype pieceSize = kReadPiece,
                              bool readAhead = false, const TextOptions &options = {});
void ConvertUtf16WhileReading(ByteSource &source, Utf16Order order, CaseMode mode,
                              OutputRoom &room, qsizetype pieceSize, bool readAhead,
                              const TextOptions &options);

// Exactly what converting a file of these bytes writes, by the same code as a file: the
// converted text in its output encoding followed by CR LF, or as `options` say (see
// TextOptions). `pieceSize` lets tests move the boundaries between the pieces read.
QByteArray ConvertFileBytes(const QByteArray &fileBytes, CaseMode mode,
                            qsizetype pieceSize = kReadPiece, const TextOptions &options = {});

} // namespace lettrova
