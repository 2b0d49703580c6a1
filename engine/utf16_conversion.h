#pragma once

#include "engine/byte_source.h"
#include "engine/case_modes.h"
#include "engine/output_room.h"
#include "engine/text_encoding.h"

namespace lettrova {

// Reads a UTF-16 source of the given byte order (starting with its byte-order mark, not empty)
// piece by piece and converts each piece in one pass into UTF-8 in `room`: each unit of the
// BMP is mapped by the case tables and written as UTF-8 at once; surrogates, an odd last byte
// and the first character of sentence case take the per-character way, by the rules of the
// UTF-16 decoders. Fills the room but leaves flushing it to the caller.
void ConvertUtf16InOnePass(ByteSource &source, Utf16Order order, CaseMode mode, OutputRoom &room,
                           qsizetype pieceSize, bool readAhead);

} // namespace lettrova
