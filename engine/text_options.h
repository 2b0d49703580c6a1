#pragma once

namespace lettrova {

// How a conversion writes its output, beyond the reader's fixed rules.
//
// By default the output is the converted text in the output encoding (UTF-8 for UTF-8 and
// UTF-16 inputs, the legacy code page for legacy text) followed by CR LF; this is what the
// window writes.
//
// With `keepFormat`, the output keeps the input's own format and nothing is appended:
// - UTF-16 stays UTF-16 in the same byte order, with its byte-order mark (kept as U+FEFF);
// - UTF-8 stays UTF-8 (a UTF-8 byte-order mark stays too);
// - legacy text stays in its code page, byte for byte where no letter changed;
// - a file of length zero gives the text "empty file" in UTF-8, as always.
// Converting such an output again with the same mode gives the same bytes. The only
// repairs the reader makes on the way are kept: in UTF-16 a lone surrogate becomes U+FFFD and
// an odd last byte becomes one more character of that code, so the first run may differ
// from the input there and the second changes nothing.
struct TextOptions {
    bool keepFormat = false;
};

} // namespace lettrova
