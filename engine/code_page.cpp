#include "engine/code_page.h"

#include "engine/case_mapping.h"

#include <QtEndian>

#include <cerrno>
#include <iconv.h>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace lettrova {
namespace {

constexpr char32_t kDottedCapitalI = 0x0130;
constexpr char32_t kDotlessSmallI = 0x0131;

iconv_t Open(const char *to, const char *from) {
    return iconv_open(to, from);
}

iconv_t Descriptor(void *handle) {
    return static_cast<iconv_t>(handle);
}

} // namespace

char32_t UpperIn(CasingLanguage language, char32_t code) {
    if (language == CasingLanguage::Turkish && code == 'i') {
        return kDottedCapitalI;
    }
    return UpperOf(code); // ı already maps to I
}

char32_t LowerIn(CasingLanguage language, char32_t code) {
    if (language == CasingLanguage::Turkish) {
        if (code == 'I') {
            return kDotlessSmallI;
        }
        if (code == kDottedCapitalI) {
            return 'i';
        }
    }
    return LowerOf(code);
}

CharCodec::CharCodec(const QByteArray &codePageName)
    : m_decoder(Open("UTF-32LE", codePageName.constData())),
      m_encoder(Open(codePageName.constData(), "UTF-32LE")) {}

CharCodec::~CharCodec() {
    if (Descriptor(m_decoder) != iconv_t(-1)) {
        iconv_close(Descriptor(m_decoder));
    }
    if (Descriptor(m_encoder) != iconv_t(-1)) {
        iconv_close(Descriptor(m_encoder));
    }
}

CharCodec::Decoded CharCodec::decode(const std::uint8_t *data, qsizetype size) {
    const iconv_t cd = Descriptor(m_decoder);
    if (cd == iconv_t(-1)) {
        return {Decoded::Invalid, 0, 0};
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Room for one code point only: iconv stops after the first character.
    char decoded[8];
    char *in = const_cast<char *>(reinterpret_cast<const char *>(data));
    size_t inLeft = static_cast<size_t>(qMin<qsizetype>(size, 16));
    const size_t inSize = inLeft;
    char *out = decoded;
    size_t outLeft = 4;
    const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    const int error = result == size_t(-1) ? errno : 0;
    if (error == 0 || error == EINVAL) {
        // A code page that holds back a base letter for a combining mark gives it up here.
        outLeft += 4;
        iconv(cd, nullptr, nullptr, &out, &outLeft);
    }
    const auto produced = static_cast<int>(out - decoded);
    const auto consumed = static_cast<int>(inSize - inLeft);
    if (produced == 4 && consumed > 0) {
        return {Decoded::Char, consumed, qFromLittleEndian<quint32>(decoded)};
    }
    if (produced == 0 && error == EINVAL) {
        return {Decoded::Cut, 0, 0};
    }
    return {Decoded::Invalid, 0, 0};
}

QByteArray CharCodec::encode(char32_t code) {
    const iconv_t cd = Descriptor(m_encoder);
    if (cd == iconv_t(-1)) {
        return {};
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char input[4];
    qToLittleEndian<quint32>(code, input);
    char *in = input;
    size_t inLeft = sizeof input;
    char encoded[16];
    char *out = encoded;
    size_t outLeft = sizeof encoded;
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1) ||
        iconv(cd, nullptr, nullptr, &out, &outLeft) == size_t(-1)) {
        return {};
    }
    return QByteArray(encoded, out - encoded);
}

std::shared_ptr<const CodePage> CodePage::Find(const QByteArray &name, CasingLanguage language) {
    static std::mutex mutex;
    static std::map<std::pair<QByteArray, CasingLanguage>, std::shared_ptr<const CodePage>> found;
    const std::lock_guard lock(mutex);
    const auto key = std::make_pair(name.toUpper(), language);
    const auto at = found.find(key);
    if (at != found.end()) {
        return at->second;
    }
    auto page = Build(name, language);
    found.emplace(key, page);
    return page;
}

std::shared_ptr<const CodePage> CodePage::Build(const QByteArray &name, CasingLanguage language) {
    if (name.isEmpty()) {
        return nullptr;
    }
    CharCodec codec(name);
    std::shared_ptr<CodePage> page(new CodePage);
    page->m_name = name;
    page->m_language = language;
    // Where each code point lies in the code page: one byte, or two; the first found wins.
    std::unordered_map<char32_t, std::uint32_t> bytesOf; // as the pair tables give them
    for (int byte = 0; byte < 256; ++byte) {
        const auto value = static_cast<std::uint8_t>(byte);
        const CharCodec::Decoded decoded = codec.decode(&value, 1);
        page->m_code[byte] = -1;
        if (decoded.status == CharCodec::Decoded::Char) {
            page->m_kind[byte] = Single;
            page->m_code[byte] = static_cast<std::int32_t>(decoded.code);
            bytesOf.emplace(decoded.code, std::uint32_t(byte) | 1u << kPairLengthShift);
        } else if (decoded.status == CharCodec::Decoded::Cut) {
            page->m_kind[byte] = Lead;
            page->m_hasLeadBytes = true;
        } else {
            page->m_kind[byte] = Undefined;
        }
        // The engine takes bytes below 80 as ASCII: each is a character of its own, letters
        // and the separators of proper case are themselves, and any other has no case (as
        // the yen sign of Shift_JIS at 5C).
        if (byte < 0x80) {
            const std::int32_t code = page->m_code[byte];
            const bool letter = (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
            const bool keeps = letter || IsWordSeparator(char32_t(byte))
                                   ? code == byte
                                   : code >= 0 && UpperOf(char32_t(code)) == char32_t(code) &&
                                         LowerOf(char32_t(code)) == char32_t(code);
            if (!keeps) {
                return nullptr;
            }
        }
    }
    std::vector<std::int32_t> pairCode; // code point of each pair, -1 none, -2 longer
    if (page->m_hasLeadBytes) {
        pairCode.assign(0x10000, -1);
        for (int lead = 0x80; lead < 256; ++lead) {
            if (page->m_kind[lead] != Lead) {
                continue;
            }
            for (int trail = 0; trail < 256; ++trail) {
                const std::uint8_t pair[2] = {std::uint8_t(lead), std::uint8_t(trail)};
                const CharCodec::Decoded decoded = codec.decode(pair, 2);
                const int index = lead << 8 | trail;
                if (decoded.status == CharCodec::Decoded::Char && decoded.length == 2) {
                    pairCode[index] = static_cast<std::int32_t>(decoded.code);
                    bytesOf.emplace(decoded.code, std::uint32_t(index) | 2u << kPairLengthShift);
                } else if (decoded.status == CharCodec::Decoded::Cut) {
                    pairCode[index] = -2;
                } else {
                    continue;
                }
                page->m_trail[trail] = true;
            }
        }
    }
    // The bytes of a character's other case: -1 when it has none in the code page, kPairLonger
    // when they are longer than two (iconv writes them while converting).
    auto mapped = [&](char32_t code, bool upper) -> std::int64_t {
        const char32_t result = upper ? UpperIn(language, code) : LowerIn(language, code);
        if (result == code) {
            return -1;
        }
        const auto at = bytesOf.find(result);
        if (at != bytesOf.end()) {
            return std::int64_t(at->second);
        }
        return page->m_hasLeadBytes && codec.encode(result).size() > 2 ? kPairLonger : -1;
    };
    for (int byte = 0; byte < 256; ++byte) {
        page->m_upper[byte] = page->m_lower[byte] = static_cast<std::uint8_t>(byte);
        if (page->m_kind[byte] != Single) {
            continue;
        }
        // A character of one byte changes only into another of one byte.
        for (const bool upper : {true, false}) {
            const std::int64_t bytes = mapped(char32_t(page->m_code[byte]), upper);
            if (bytes >= 0 && (bytes >> kPairLengthShift) == 1) {
                (upper ? page->m_upper : page->m_lower)[byte] = static_cast<std::uint8_t>(bytes);
            }
        }
    }
    if (page->m_hasLeadBytes) {
        page->m_pairUpper.assign(0x10000, kPairKeep);
        page->m_pairLower.assign(0x10000, kPairKeep);
        for (int index = 0; index < 0x10000; ++index) {
            if (pairCode[index] == -2) {
                page->m_pairUpper[index] = page->m_pairLower[index] = kPairLonger;
            } else if (pairCode[index] >= 0) {
                const std::int64_t upper = mapped(char32_t(pairCode[index]), true);
                const std::int64_t lower = mapped(char32_t(pairCode[index]), false);
                page->m_pairUpper[index] = upper >= 0 ? std::uint32_t(upper) : kPairKeep;
                page->m_pairLower[index] = lower >= 0 ? std::uint32_t(lower) : kPairKeep;
            }
            if (page->m_pairUpper[index] != kPairKeep) {
                page->m_changingLead[index >> 8] = true;
                page->m_changingTrailUpper[index & 0xFF] = true;
            }
            if (page->m_pairLower[index] != kPairKeep) {
                page->m_changingLead[index >> 8] = true;
                page->m_changingTrailLower[index & 0xFF] = true;
            }
        }
    }
    return page;
}

} // namespace lettrova
