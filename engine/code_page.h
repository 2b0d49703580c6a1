#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace lettrova {

// The language whose rules upper and lower case follow: Turkish (and Azeri) pair i with İ
// and ı with I; every other language keeps the locale-independent rules.
enum class CasingLanguage { Neutral, Turkish };

// One-to-one case mapping of a code point under a casing language (see UpperOf, LowerOf).
char32_t UpperIn(CasingLanguage language, char32_t code);
char32_t LowerIn(CasingLanguage language, char32_t code);

// A legacy code page as glibc's iconv defines it, with the case tables of one casing
// language. Every table comes from iconv: a byte or pair of bytes is decoded, mapped, and
// the result kept only when the code page has it; bytes the code page does not define stay.
//
// Code pages this engine can keep are ASCII-compatible (every byte below 80 is that ASCII
// character) and made of characters of one byte or of a lead byte and a trail byte; longer
// characters that start with a lead byte (as in GB18030 or EUC-JP) are read by iconv as
// whole characters while converting.
class CodePage {
public:
    CodePage(const CodePage &) = delete;
    CodePage &operator=(const CodePage &) = delete;

    // The code page of that iconv name (any spelling iconv knows, such as "windows-1251",
    // "KOI8-R", "shift_jis"), or nullptr when iconv does not know it or the engine cannot
    // keep it (see above). Tables are built once per name and language and then shared.
    static std::shared_ptr<const CodePage> Find(const QByteArray &name, CasingLanguage language);

    // A byte's part in the code page's characters.
    enum ByteKind : std::uint8_t { Single, Undefined, Lead };

    // What a character of two bytes becomes (indexed by lead << 8 | trail): kPairKeep, or
    // the new bytes (lead << 8 | trail, or one byte in the low 8 bits) with their length
    // at kPairLengthShift; kPairLonger when the two bytes start a longer character.
    static constexpr std::uint32_t kPairKeep = 0;
    static constexpr unsigned kPairLengthShift = 16;
    static constexpr std::uint32_t kPairLonger = 1u << 20;

    const QByteArray &name() const { return m_name; } // as iconv took it
    CasingLanguage language() const { return m_language; }
    bool hasLeadBytes() const { return m_hasLeadBytes; }
    ByteKind kind(std::uint8_t byte) const { return m_kind[byte]; }
    // True when the byte follows a lead byte in some character.
    bool isTrail(std::uint8_t byte) const { return m_trail[byte]; }
    // The code point of a character of one byte, or -1 (Undefined, Lead).
    std::int32_t codeOf(std::uint8_t byte) const { return m_code[byte]; }
    // Bytes that are characters by themselves, mapped; every other byte maps to itself.
    const std::uint8_t *upperBytes() const { return m_upper; }
    const std::uint8_t *lowerBytes() const { return m_lower; }
    // The whole tables, for walks that look up every byte.
    const ByteKind *kinds() const { return m_kind; }
    const bool *trails() const { return m_trail; }
    // True for a lead byte that starts some character which changes (or is longer than two
    // bytes): the characters of any other lead byte stay as they are.
    const bool *changingLeads() const { return m_changingLead; }
    // True for a byte that trails some character of two bytes which changes (or is longer than
    // two bytes) in upper case, or in lower case: any other pair stays as it is.
    const bool *changingTrailsUpper() const { return m_changingTrailUpper; }
    const bool *changingTrailsLower() const { return m_changingTrailLower; }
    const std::uint32_t *pairUpperTable() const { return m_pairUpper.data(); }
    const std::uint32_t *pairLowerTable() const { return m_pairLower.data(); }
    std::uint32_t pairUpper(std::uint8_t lead, std::uint8_t trail) const {
        return m_pairUpper[lead << 8 | trail];
    }
    std::uint32_t pairLower(std::uint8_t lead, std::uint8_t trail) const {
        return m_pairLower[lead << 8 | trail];
    }

private:
    CodePage() = default;
    static std::shared_ptr<const CodePage> Build(const QByteArray &name, CasingLanguage language);

    QByteArray m_name;
    CasingLanguage m_language = CasingLanguage::Neutral;
    bool m_hasLeadBytes = false;
    ByteKind m_kind[256] = {};
    bool m_trail[256] = {};
    bool m_changingLead[256] = {};
    bool m_changingTrailUpper[256] = {};
    bool m_changingTrailLower[256] = {};
    std::int32_t m_code[256] = {};
    std::uint8_t m_upper[256] = {};
    std::uint8_t m_lower[256] = {};
    std::vector<std::uint32_t> m_pairUpper; // empty without lead bytes
    std::vector<std::uint32_t> m_pairLower;
};

// Reads and writes single characters of a code page through iconv, for the characters that
// the tables do not cover. One per thread: iconv's descriptors keep state.
class CharCodec {
public:
    explicit CharCodec(const QByteArray &codePageName);
    ~CharCodec();
    CharCodec(const CharCodec &) = delete;
    CharCodec &operator=(const CharCodec &) = delete;

    struct Decoded {
        enum Status { Char, Invalid, Cut } status; // Cut: the end cuts the character
        int length;                                // bytes read, for Char
        char32_t code;                             // for Char
    };
    // The first character of `size` bytes (size > 0).
    Decoded decode(const std::uint8_t *data, qsizetype size);
    // The code point's bytes in the code page, or nothing when it has none.
    QByteArray encode(char32_t code);

private:
    void *m_decoder;
    void *m_encoder;
};

} // namespace lettrova
