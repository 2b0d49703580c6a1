#pragma once

#include "engine/content_conversion.h"
#include "engine/text_encoding.h"

namespace lettrova {

// Turns valid UTF-8 handed over in pieces of any length back into UTF-16 in the given byte
// order, for an output that keeps a UTF-16 input's format. A character cut by the end of a
// piece waits for the next one.
class Utf16Encoder {
public:
    Utf16Encoder(Utf16Order order, const ByteSink &sink)
        : m_bigEndian(order == Utf16Order::BigEndian), m_sink(sink) {}

    // A sink that feeds this encoder; valid while the encoder lives.
    ByteSink input() {
        return [this](const char *data, qsizetype size) { feed(data, size); };
    }
    void feed(const char *data, qsizetype size);

private:
    void putUnit(char16_t unit, char *&out) const;

    bool m_bigEndian;
    const ByteSink &m_sink;
    unsigned char m_held[4] = {}; // the start of a character cut by the last piece's end
    int m_heldSize = 0;
};

} // namespace lettrova
