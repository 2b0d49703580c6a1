#pragma once

#include <QByteArray>

namespace lettrova {

// The encoding a converted text is written in: UTF-8 for UTF-16 and UTF-8 inputs,
// Windows-1252 (one byte per character) for everything else.
enum class TextEncoding { Utf8, Windows1252 };

// The byte order of a UTF-16 input, or None for any other.
enum class Utf16Order { None, LittleEndian, BigEndian };

// The whole content of one file, already in its output encoding, so a conversion never needs
// the text as 16-bit characters. `utf16` tells a UTF-16 input (its text is held as UTF-8), so
// that an output that keeps the input's format can be written in it again.
struct FileContent {
    QByteArray bytes;
    TextEncoding encoding = TextEncoding::Utf8;
    Utf16Order utf16 = Utf16Order::None;
};

// The content that a file of length zero gives.
inline constexpr char kEmptyFileText[] = "empty file";

// True when the bytes are valid UTF-8 without overlong forms, surrogates or codes above
// U+10FFFF. NUL bytes are valid.
bool IsStrictUtf8(const char *data, qsizetype size);

// How far bytes are strict UTF-8: `validSize` bytes of whole characters, then the end, a
// character cut by the end (which more bytes may complete), or an invalid byte.
struct Utf8Check {
    enum Status { Valid, Cut, Invalid } status;
    qsizetype validSize;
};
Utf8Check CheckUtf8(const char *data, qsizetype size);

// The length of the strict UTF-8 character at `p` (p < end): 1 to 4; 0 when the end cuts it;
// -1 when it is invalid.
int Utf8SequenceLength(const unsigned char *p, const unsigned char *end);

// Appends UTF-8 to `out` for little-endian UTF-16 fed in pieces of any length: pairs combine,
// a lone surrogate becomes U+FFFD, and an odd last byte becomes one character of that code.
class Utf16LeDecoder {
public:
    explicit Utf16LeDecoder(QByteArray &out) : m_out(out) {}
    void feed(const char *data, qsizetype size);
    void finish();

private:
    void appendCode(char32_t code);

    QByteArray &m_out;
    int m_heldByte = -1;          // the first byte of a pair split between two pieces
    char16_t m_highSurrogate = 0; // waiting for its low surrogate
};

// Most UTF-8 bytes that `size` bytes of UTF-16 can give, with room for the odd last byte.
qsizetype Utf8SizeBoundForUtf16(qsizetype size);

// True when a file whose first byte is this is taken as little-endian UTF-16.
constexpr bool StartsUtf16(unsigned char firstByte) {
    return firstByte == 0xFF || firstByte == 0xFE;
}

// The content of a file whose bytes are these, by the reader's rules (empty, UTF-16, UTF-8,
// Windows-1252).
FileContent ContentOfFileBytes(QByteArray bytes);

} // namespace lettrova
