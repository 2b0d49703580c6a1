#pragma once

#include "engine/case_modes.h"
#include "engine/text_options.h"

namespace lettrova {

// Converts the bytes of one stream (standard input, a pipe, a file) into another (standard
// output) by the same rules as a file: the same reader (no bytes: the text "empty file";
// UTF-16 by its byte-order mark; strict UTF-8; else the legacy code page), the same output
// encoding, CR LF at the end unless `options` keep the input's format (see TextOptions).
//
// Whether a text is UTF-8 is known only at its end, and a stream cannot be read twice: the
// input is copied as it is read into an unnamed temporary file in the temporary folder, and
// converted from there piece by piece, so streams larger than memory work. The output starts
// once the input has ended. Throws Failure with the system's description when reading,
// spooling or writing fails (output written before a failure stays written).
void ConvertStream(CaseMode mode, int inputFd, int outputFd, const TextOptions &options = {});

} // namespace lettrova
