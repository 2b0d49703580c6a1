#pragma once

#include "engine/case_modes.h"
#include "engine/code_page.h"
#include "engine/code_page_blocks.h"
#include "engine/content_conversion.h"

#include <QByteArray>

#include <memory>

namespace lettrova {

// How text of a code page with lead bytes is walked: blocks of 64 bytes wherever they fit (a
// character at a time elsewhere), or only a character at a time, which tests compare them with.
enum class LegacyWalk { Blocks, Characters };

// Converts legacy text of a code page, handed over in pieces of any length, and passes the
// result on to a room (or a sink) in order. Single-byte code pages convert through a byte table
// straight into the room (in vector registers where the processor has them); code pages with
// lead bytes walk blocks
// of 64 bytes and a character at a time, changing whole characters only: a trail byte never
// changes on its own, a character cut by a piece's end waits for the next piece, and bytes the
// code page does not define stay as they are. `mode` walks as the case modes do; for sentence
// case pass Lower with `upperFirst`.
class LegacyConverter {
public:
    LegacyConverter(const CodePage &page, CaseMode mode, bool upperFirst, OutputRoom &room,
                    LegacyWalk walk = LegacyWalk::Blocks);
    LegacyConverter(const CodePage &page, CaseMode mode, bool upperFirst, const ByteSink &sink,
                    LegacyWalk walk = LegacyWalk::Blocks);
    ~LegacyConverter();
    LegacyConverter(const LegacyConverter &) = delete;
    LegacyConverter &operator=(const LegacyConverter &) = delete;

    // Converts whole characters of the bytes.
    void convert(const char *data, qsizetype size);
    // Writes what the end cut as it is, and flushes the room.
    void finish();
    bool upperNext() const { return m_upperNext; }

private:
    void setUp(LegacyWalk walk);
    void convertSingleBytes(const std::uint8_t *in, std::uint8_t *out, qsizetype size);
    qsizetype walk(const std::uint8_t *data, qsizetype size, bool atEnd);
    void put(const char *data, qsizetype size);
    void flush();

    const CodePage &m_page;
    CaseMode m_mode;
    bool m_upperNext;
    std::unique_ptr<SinkRoom> m_sinkRoom; // the room of a converter given a sink
    OutputRoom &m_room;
    code_page_blocks::BlocksWalk m_blocksWalk = nullptr; // null: a character at a time
    code_page_blocks::BlockTables m_blockTables{};
    std::unique_ptr<CharCodec> m_codec; // for characters longer than two bytes
    std::unique_ptr<char[]> m_buffer;   // converted characters of a code page with lead bytes
    qsizetype m_buffered = 0;
    std::uint8_t m_held[32] = {}; // the start of a character cut by the last piece's end
    qsizetype m_heldSize = 0;
};

// Converts valid UTF-8 a code point at a time under a casing language (the fast paths know
// only the locale-independent rules), from `upperNext` on; hands the result to `sink`.
void ConvertUtf8InLanguage(const char *data, qsizetype size, CaseMode mode, bool upperNext,
                           CasingLanguage language, const ByteSink &sink);

} // namespace lettrova
