#include "engine/utf16_conversion.h"

#include "engine/case_mapping.h"
#include "engine/case_walk.h"
#include "engine/kernels/kernel_table.h"
#include "engine/kernels/tier_tables.h"
#include "engine/piece_reader.h"

#include <QChar>

#include <cstdint>
#include <memory>
#include <utility>

namespace lettrova {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// How many units the kernel takes between two checks for room, and the room that asks for:
// three bytes a unit and the kernel's scrap, or a surrogate pair after a replaced surrogate.
constexpr qsizetype kStretch = 16 * 1024;
constexpr qsizetype kStretchRoom = 3 * kStretch + 16;
constexpr qsizetype kRoomAsked = SinkRoom::kSize / 2;
static_assert(kStretchRoom <= kRoomAsked);

// UTF-16 fed in pieces of any length, case-converted into the room's UTF-8.
template <CaseMode Walk> class OnePass {
public:
    OnePass(OutputRoom &room, bool upperFirst)
        : m_room(room), m_kernel(Kernels().utf16Case[WalkIndex(Walk)]),
          m_unitKernel(kernels::ScalarTable().utf16Case[WalkIndex(Walk)]), m_upperNext(upperFirst) {
    }

    // A piece of either byte order. The kernels read little-endian units: a big-endian piece
    // is turned around a stretch at a time into a buffer of this converter's own (the piece
    // itself may be a file's read-only pages).
    void feed(const char *data, qsizetype size, bool bigEndian) {
        const auto *p = reinterpret_cast<const std::uint8_t *>(data);
        const auto *end = p + size;
        if (p == end) {
            return;
        }
        if (m_heldByte >= 0) {
            // A unit split between two pieces.
            const unsigned held = unsigned(m_heldByte);
            m_heldByte = -1;
            roomFor(kStretchRoom);
            takeUnit(char16_t(bigEndian ? held << 8 | *p : held | unsigned(*p) << 8));
            ++p;
        }
        if ((end - p) % 2 != 0) {
            m_heldByte = *--end;
        }
        while (p < end) {
            const qsizetype units = qMin<qsizetype>((end - p) / 2, kStretch);
            if (bigEndian) {
                if (!m_turned) {
                    m_turned = std::make_unique_for_overwrite<std::uint8_t[]>(2 * kStretch);
                }
                for (qsizetype i = 0; i < 2 * units; i += 2) {
                    m_turned[i] = p[i + 1];
                    m_turned[i + 1] = p[i];
                }
                convertUnits(m_turned.get(), units);
            } else {
                convertUnits(p, units);
            }
            p += 2 * units;
        }
    }

    // Converts what the last piece left (a high surrogate alone, an odd last byte) and fills
    // the room with all the output.
    void finish() {
        roomFor(kStretchRoom);
        if (m_highSurrogate != 0) {
            m_highSurrogate = 0;
            takeCode(kReplacementCharacter);
        }
        if (m_heldByte >= 0) {
            takeCode(char32_t(m_heldByte));
            m_heldByte = -1;
        }
        m_room.filled(m_out - m_start);
        m_start = m_out = m_end = nullptr;
    }

private:
    // At most kStretch little-endian units.
    void convertUnits(const std::uint8_t *p, qsizetype units) {
        while (units > 0) {
            roomFor(kStretchRoom);
            qsizetype done = 0;
            if (m_highSurrogate == 0) {
                done = m_kernel(p, units, m_out, m_upperNext);
                // A vector kernel stops at the block that holds a surrogate, and before the
                // last units: the scalar one takes those units up to the surrogate.
                done += m_unitKernel(p + 2 * done, units - done, m_out, m_upperNext);
            }
            p += 2 * done;
            units -= done;
            if (units > 0) {
                takeUnit(char16_t(p[0] | p[1] << 8));
                p += 2;
                --units;
            }
        }
    }

    void roomFor(qsizetype size) {
        if (m_end - m_out < size) {
            m_room.filled(m_out - m_start);
            qsizetype available = 0;
            m_out = m_start = m_room.room(kRoomAsked, available);
            m_end = m_out + available;
        }
    }

    // Pairs surrogates as the UTF-16 decoders do: a lone one becomes U+FFFD.
    void takeUnit(char16_t unit) {
        if (m_highSurrogate != 0) {
            const char16_t high = std::exchange(m_highSurrogate, 0);
            if (QChar::isLowSurrogate(unit)) {
                takeCode(QChar::surrogateToUcs4(high, unit));
                return;
            }
            takeCode(kReplacementCharacter);
        }
        if (QChar::isHighSurrogate(unit)) {
            m_highSurrogate = unit;
        } else {
            takeCode(QChar::isLowSurrogate(unit) ? kReplacementCharacter : char32_t(unit));
        }
    }

    void takeCode(char32_t code) {
        const char32_t mapped = m_upperNext ? UpperOf(code) : LowerOf(code);
        m_upperNext = CaseWalk<Walk>::upperAfter(code);
        m_out = EncodeUtf8(mapped, m_out);
    }

    OutputRoom &m_room;
    const Utf16CaseKernel m_kernel;
    const Utf16CaseKernel m_unitKernel; // a unit at a time
    char *m_start = nullptr;            // the room being filled
    char *m_out = nullptr;
    char *m_end = nullptr;
    bool m_upperNext;
    int m_heldByte = -1;          // the first byte of a unit split between two pieces
    std::unique_ptr<std::uint8_t[]> m_turned; // a stretch of big-endian units, turned around
    char16_t m_highSurrogate = 0; // waiting for its low surrogate
};

template <CaseMode Walk>
void ConvertPieces(PieceReader &pieces, bool bigEndian, bool upperFirst, OutputRoom &room) {
    OnePass<Walk> pass(room, upperFirst);
    bool any = false;
    for (;;) {
        const char *data = nullptr;
        const qsizetype got = pieces.next(data);
        if (got == 0) {
            break;
        }
        any = true;
        pass.feed(data, got, bigEndian);
    }
    if (!any) {
        // The file was emptied after it was opened.
        char text[2 * sizeof kEmptyFileText];
        qsizetype size = 0;
        for (const char *at = kEmptyFileText; *at != '\0'; ++at) {
            text[size++] = *at;
            text[size++] = '\0';
        }
        pass.feed(text, size, false);
    }
    pass.finish();
}

} // namespace

void ConvertUtf16InOnePass(ByteSource &source, Utf16Order order, CaseMode mode, OutputRoom &room,
                           qsizetype pieceSize, bool readAhead) {
    pieceSize = qMax<qsizetype>(2, qMin<qint64>(pieceSize, source.size()));
    PieceReader pieces(source, pieceSize, readAhead);
    const bool bigEndian = order == Utf16Order::BigEndian;
    WithMode(mode, [&](auto walk) {
        constexpr CaseMode kMode = decltype(walk)::value;
        ConvertPieces<WalkOf<kMode>::kMode>(pieces, bigEndian, CaseWalk<kMode>::kUpperFirst, room);
    });
}

} // namespace lettrova
