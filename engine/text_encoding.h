#pragma once

#include <QByteArray>

namespace lettrova {

// The encoding a converted text is written in: UTF-8 for UTF-16 and UTF-8 inputs, the legacy
// code page in use (see ActiveTextLanguage) for everything else. Windows1252 is the legacy
// code page's older name.
enum class TextEncoding { Utf8, Legacy, Windows1252 = Legacy };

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

// Writes one code point as UTF-8 at `out` and returns the position after it.
char *EncodeUtf8(char32_t code, char *out);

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

// Appends UTF-8 to `out` for big-endian UTF-16 fed in pieces of any length, by the same rules
// as Utf16LeDecoder (an odd last byte becomes one character of that code).
class Utf16BeDecoder {
public:
    explicit Utf16BeDecoder(QByteArray &out) : m_decoder(out) {}
    void feed(const char *data, qsizetype size);
    void finish();

private:
    Utf16LeDecoder m_decoder;
    int m_heldByte = -1;
};

// The UTF-16 byte order that a file's first bytes announce: FF FE little-endian, FE FF
// big-endian; any other start (a lone FF or FE too) is no UTF-16.
inline Utf16Order Utf16OrderOf(const char *data, qsizetype size) {
    if (size < 2) {
        return Utf16Order::None;
    }
    const auto first = static_cast<unsigned char>(data[0]);
    const auto second = static_cast<unsigned char>(data[1]);
    if (first == 0xFF && second == 0xFE) {
        return Utf16Order::LittleEndian;
    }
    return first == 0xFE && second == 0xFF ? Utf16Order::BigEndian : Utf16Order::None;
}
inline bool StartsUtf16(const char *data, qsizetype size) {
    return Utf16OrderOf(data, size) != Utf16Order::None;
}

// The content of a file whose bytes are these, by the reader's rules (empty, UTF-16, UTF-8,
// the legacy code page).
FileContent ContentOfFileBytes(QByteArray bytes);

} // namespace lettrova
