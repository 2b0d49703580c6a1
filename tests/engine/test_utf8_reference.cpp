#include "case_text.h"
#include "engine/char_table.h"
#include "engine/content_conversion.h"
#include "engine/kernels/block_tables.h"
#include "engine/kernels/kernel_table.h"
#include "engine/text_encoding.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <iterator>
#include <utility>
#include <vector>

using namespace lettrova;
using namespace lettrova::testing;

namespace {

const QByteArray kCrLf("\r\n");

using Range = std::pair<char32_t, char32_t>; // first and last code point

// Two-byte letters whose mappings keep their length: the text the byte converters take fastest.
const std::vector<Range> kCommon = {
    {0x00C0, 0x00DE}, {0x00E0, 0x00FE}, {0x0391, 0x03A9}, {0x03B1, 0x03C9}, {0x0400, 0x045F}};
// Everything else that must come out right: separators, ASCII, two-byte letters that map to
// one or three bytes or stay ('ı', 'ſ', 'ɐ', 'ȿ', 'ß', 'İ', 'ÿ'), three-byte ones that map
// to fewer bytes ('K' Kelvin, 'Ω' Ohm), title case, CJK, a byte-order mark, four-byte letters.
const std::vector<Range> kOther = {
    {0x0000, 0x0000},   {0x0009, 0x000D},  {0x0020, 0x0020}, {0x0021, 0x007E}, {0x0100, 0x024F},
    {0x0250, 0x02AF},   {0x0370, 0x03FF},  {0x0400, 0x052F}, {0x0531, 0x0587}, {0x1E00, 0x1FFF},
    {0x2126, 0x2126},   {0x212A, 0x212B},  {0x2C00, 0x2C7F}, {0x4E00, 0x4E20}, {0xFEFF, 0xFEFF},
    {0x10400, 0x1044F}, {0x1F600, 0x1F60F}};

// Two-byte letters whose mapping has another length in UTF-8, or none of their own: 'ı' and
// 'ſ' upper-case to ASCII, 'ȿ', 'ɀ', 'ɐ', 'ɑ', 'ɒ', 'ɥ', 'ɫ', 'ʂ' to three bytes; 'ß' and
// 'İ' stay; 'ÿ' upper-cases to 'Ÿ' far away.
const std::vector<Range> kLengthChanging = {
    {0x0131, 0x0131}, {0x017F, 0x017F}, {0x023F, 0x0240}, {0x0250, 0x0252}, {0x0265, 0x0265},
    {0x026B, 0x026B}, {0x0282, 0x0282}, {0x00DF, 0x00DF}, {0x0130, 0x0130}, {0x00FF, 0x00FF}};

char32_t Pick(QRandomGenerator &random, const std::vector<Range> &ranges) {
    const Range &range = ranges.at(random.bounded(int(ranges.size())));
    return range.first + random.bounded(range.second - range.first + 1);
}

// Words of common letters or ASCII letters between spaces and line ends; one character in
// `rareOdds` comes from the other ranges.
QString RandomText(QRandomGenerator &random, qsizetype length, int rareOdds) {
    QString text;
    while (text.size() < length) {
        const bool ascii = random.bounded(3) == 0;
        for (int letters = 1 + random.bounded(9); letters > 0; --letters) {
            char32_t code;
            if (random.bounded(rareOdds) == 0) {
                code = Pick(random, random.bounded(2) ? kOther : kLengthChanging);
            } else if (ascii) {
                code = random.bounded(2) ? U'a' + random.bounded(26) : U'A' + random.bounded(26);
            } else {
                code = Pick(random, kCommon);
            }
            text.append(QStringView(QChar::fromUcs4(code)));
        }
        text.append(random.bounded(8) == 0 ? u'\n' : u' ');
    }
    return text;
}

// CJK and kana with ASCII letters, without the fullwidth letters (which have case): whole blocks
// of it take the fast paths.
const std::vector<Range> kCaselessCjk = {
    {0x4E00, 0x9FFF}, {0x3040, 0x30FF}, {0x3000, 0x303F}, {U'a', U'z'}, {U'A', U'Z'}};

// The shapes of text people bring, as pools of characters; a text changes shape now and then.
struct Shape {
    const char *name;
    std::vector<Range> letters;
};
const std::vector<Shape> kShapes = {
    {"English prose", {{U'a', U'z'}, {U'a', U'z'}, {U'A', U'Z'}, {U',', U'.'}, {U'!', U'\''}}},
    {"curly quotes, dashes, ellipses",
     {{U'a', U'z'}, {U'A', U'Z'}, {0x2013, 0x2014}, {0x2018, 0x201D}, {0x2022, 0x2026}}},
    {"German and French", {{U'a', U'z'}, {0x00C0, 0x00FF}, {0x0152, 0x0153}}},
    {"Russian", {{0x0400, 0x045F}, {U'.', U'.'}}},
    {"Chinese and Japanese mixed with Latin",
     {{0x4E00, 0x9FFF}, {0x3040, 0x30FF}, {0x3000, 0x303F}, {0xFF01, 0xFF5E}, {U'A', U'z'}}},
    {"Chinese and Japanese without fullwidth letters", kCaselessCjk},
    {"anything else", {kOther.begin(), kOther.end()}},
};

// Stretches of 1 to 3000 characters, each of one shape, words between separators.
QString ShapeChangingText(QRandomGenerator &random, qsizetype length) {
    QString text;
    while (text.size() < length) {
        const Shape &shape = kShapes.at(random.bounded(int(kShapes.size())));
        const qsizetype stretchEnd = text.size() + 1 + random.bounded(3000);
        while (text.size() < stretchEnd) {
            for (int letters = 1 + random.bounded(9); letters > 0; --letters) {
                text.append(QStringView(QChar::fromUcs4(Pick(random, shape.letters))));
            }
            const char16_t separators[] = {u' ', u' ', u' ', u'\n', u'\t', u'\r', 0};
            text.append(QChar(separators[random.bounded(int(std::size(separators)))]));
        }
    }
    return text;
}

QByteArray Utf16File(const QString &text, bool bigEndian) {
    QByteArray file(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    for (const QChar unit : text) {
        const char low = char(unit.unicode() & 0xFF);
        const char high = char(unit.unicode() >> 8);
        file.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return file;
}
QByteArray Utf16LeFile(const QString &text) {
    return Utf16File(text, false);
}

// Inserts up to three lone surrogates where they pair with nothing, and says what a reader
// makes of the text: each of them a U+FFFD.
QString WithLoneSurrogates(QRandomGenerator &random, QString &text) {
    QString read = text;
    for (int lone = random.bounded(4); lone > 0; --lone) {
        const qsizetype at = random.bounded(text.size() + 1);
        if ((at > 0 && text.at(at - 1).isHighSurrogate()) ||
            (at < text.size() && text.at(at).isLowSurrogate())) {
            continue; // inside a pair, or it would pair
        }
        text.insert(at, QChar(char16_t(random.bounded(2) ? 0xD800 : 0xDC00)));
        read.insert(at, QChar(0xFFFD));
    }
    return read;
}

const std::pair<KernelTier, const char *> kTiers[] = {
    {KernelTier::Avx512, "AVX-512"}, {KernelTier::Avx2, "AVX2"}, {KernelTier::Scalar, "scalar"}};

QString FirstDifference(const QByteArray &output, const QByteArray &expected) {
    qsizetype at = 0;
    while (at < output.size() && at < expected.size() && output.at(at) == expected.at(at)) {
        ++at;
    }
    return QStringLiteral("first difference at byte %1: %2 instead of %3")
        .arg(at)
        .arg(QString::fromLatin1(output.mid(qMax<qsizetype>(0, at - 8), 16).toHex()))
        .arg(QString::fromLatin1(expected.mid(qMax<qsizetype>(0, at - 8), 16).toHex()));
}

// Converts the text as a UTF-8 file in every mode and says where the first mode whose output
// differs from the reference's goes wrong; empty when every mode is right.
QString DifferenceInAnyMode(const QString &text, qsizetype piece = kReadPiece) {
    const QByteArray input = text.toUtf8();
    for (const CaseMode mode :
         {CaseMode::Upper, CaseMode::Lower, CaseMode::Proper, CaseMode::Sentence}) {
        const QByteArray expected = CaseText(text, mode).toUtf8() + kCrLf;
        const QByteArray output = ConvertFileBytes(input, mode, piece);
        if (output != expected) {
            return QStringLiteral("mode %1, piece %2, %3")
                .arg(int(mode))
                .arg(piece)
                .arg(FirstDifference(output, expected));
        }
    }
    return {};
}

// Bytes that make a text invalid UTF-8 wherever they stand (the last one a CJK character
// without its third byte).
const QList<QByteArray> kInvalid = {
    "\x80",         "\xBF",         "\xC0\xAF",     "\xC1\x81",
    "\xC3",         "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
    "\xF5\x80\x80", "\xFF",         "\xCE\xCE",     "\xE4\xB8"};

} // namespace

// The byte converters against the plain per-character reference, over long random texts
// whose characters vary in length and mapping, read in pieces of many sizes.
class TestUtf8Reference : public QObject {
    Q_OBJECT

private slots:
    // The vector kernels let a three-byte character pass unchanged by its range's bit in the
    // block tables: set for every range without case (else that text goes the slow way) and
    // for no other (else a letter would keep its case).
    void blockTablesKnowEveryCaselessRange() {
        const kernels::BlockTables &tables = kernels::SharedBlockTables();
        for (unsigned lead = 0; lead < 16; ++lead) {
            for (unsigned second = 0; second < 64; ++second) {
                const char32_t first = char32_t(lead << 12 | second << 6);
                const bool passes = (tables.caselessRows[second] & tables.rowOfLead[lead]) != 0;
                QVERIFY2(passes == IsCaselessRange(first),
                         qPrintable(
                             QStringLiteral("U+%1").arg(quint32(first), 4, 16, QLatin1Char('0'))));
            }
        }
    }

    void matchesTextFunctions_data() {
        QTest::addColumn<int>("rareOdds");
        QTest::addColumn<KernelTier>("blocks");
        // Where the processor lacks an instruction set, its rows take the next narrower path.
        for (const auto &[blocks, path] : kTiers) {
            QTest::addRow("common letters, now and then another; %s", path) << 2000 << blocks;
            QTest::addRow("other characters often; %s", path) << 12 << blocks;
            QTest::addRow("other characters only; %s", path) << 1 << blocks;
        }
    }
    void matchesTextFunctions() {
        QFETCH(int, rareOdds);
        QFETCH(KernelTier, blocks);
        LimitKernelTier(blocks);
        const auto restore = qScopeGuard([] { LimitKernelTier(KernelTier::Avx512); });
        QRandomGenerator random(77 + rareOdds);
        for (int round = 0; round < 12; ++round) {
            const QString text = RandomText(random, 1 + random.bounded(40000), rareOdds);
            const QByteArray input = text.toUtf8();
            const qsizetype pieces[] = {kReadPiece, 1 + random.bounded(7),
                                        1000 + random.bounded(70000)};
            for (const CaseMode mode :
                 {CaseMode::Upper, CaseMode::Lower, CaseMode::Proper, CaseMode::Sentence}) {
                const QByteArray expected = CaseText(text, mode).toUtf8() + kCrLf;
                for (const qsizetype piece : pieces) {
                    const QByteArray output = ConvertFileBytes(input, mode, piece);
                    if (output != expected) {
                        qsizetype at = 0;
                        while (at < output.size() && output.at(at) == expected.at(at)) {
                            ++at;
                        }
                        QFAIL(qPrintable(QStringLiteral("mode %1, piece %2: first difference "
                                                        "at byte %3 of %4")
                                             .arg(int(mode))
                                             .arg(piece)
                                             .arg(at)
                                             .arg(input.size())));
                    }
                }
            }
        }
    }

    // Every tier of kernels on every shape of text, with the shape changing inside one file:
    // as UTF-8 and as UTF-16 of either byte order (with lone surrogates now and then, and an odd
    // last byte), read in pieces of many sizes.
    void shapesOnEveryTier_data() {
        QTest::addColumn<KernelTier>("tier");
        for (const auto &[tier, name] : kTiers) {
            QTest::newRow(name) << tier;
        }
    }
    void shapesOnEveryTier() {
        QFETCH(KernelTier, tier);
        LimitKernelTier(tier);
        const auto restore = qScopeGuard([] { LimitKernelTier(KernelTier::Avx512); });
        QRandomGenerator random(5);
        for (int round = 0; round < 6; ++round) {
            const QString text = ShapeChangingText(random, 1 + random.bounded(40000));
            const QByteArray utf8 = text.toUtf8();
            QString text16 = text;
            QString read16 = WithLoneSurrogates(random, text16);
            const bool oddByte = random.bounded(2) != 0; // read as one more character
            if (oddByte) {
                read16 += u'a';
            }
            const qsizetype pieces[] = {kReadPiece, 1 + random.bounded(7), 64 + random.bounded(64),
                                        1000 + random.bounded(70000)};
            for (const CaseMode mode :
                 {CaseMode::Upper, CaseMode::Lower, CaseMode::Proper, CaseMode::Sentence}) {
                const QByteArray expected = CaseText(text, mode).toUtf8() + kCrLf;
                for (const qsizetype piece : pieces) {
                    const QByteArray output = ConvertFileBytes(utf8, mode, piece);
                    if (output != expected) {
                        QFAIL(qPrintable(QStringLiteral("UTF-8, mode %1, piece %2, %3")
                                             .arg(int(mode))
                                             .arg(piece)
                                             .arg(FirstDifference(output, expected))));
                    }
                }
                // The byte-order mark stays as a character without case.
                const QByteArray expected16 =
                    CaseText(QChar(0xFEFF) + read16, mode).toUtf8() + kCrLf;
                for (const bool bigEndian : {false, true}) {
                    const QByteArray utf16 = Utf16File(text16, bigEndian) + (oddByte ? "a" : "");
                    for (const qsizetype piece : pieces) {
                        const QByteArray output16 = ConvertFileBytes(utf16, mode, piece);
                        if (output16 != expected16) {
                            QFAIL(qPrintable(QStringLiteral("UTF-16%1, mode %2, piece %3, %4")
                                                 .arg(bigEndian ? "BE" : "LE")
                                                 .arg(int(mode))
                                                 .arg(piece)
                                                 .arg(FirstDifference(output16, expected16))));
                        }
                    }
                }
            }
        }
    }

    // The UTF-16 decoder gives the same UTF-8 whatever the pieces it is fed, on every tier,
    // with surrogate pairs and lone surrogates anywhere.
    void utf16InPieces_data() { shapesOnEveryTier_data(); }
    void utf16InPieces() {
        QFETCH(KernelTier, tier);
        LimitKernelTier(tier);
        const auto restore = qScopeGuard([] { LimitKernelTier(KernelTier::Avx512); });
        QRandomGenerator random(11);
        for (int round = 0; round < 20; ++round) {
            QString text = ShapeChangingText(random, 1 + random.bounded(20000));
            for (int lone = random.bounded(4); lone > 0; --lone) {
                text.insert(random.bounded(text.size() + 1),
                            QChar(char16_t(random.bounded(2) ? 0xD800 : 0xDC00)));
            }
            QByteArray file = Utf16LeFile(text).mid(2);
            if (random.bounded(2)) {
                file.append('A'); // an odd last byte
            }
            QByteArray whole;
            Utf16LeDecoder wholeDecoder(whole);
            wholeDecoder.feed(file.constData(), file.size());
            wholeDecoder.finish();
            QVERIFY(IsStrictUtf8(whole.constData(), whole.size()));
            QByteArray pieces;
            Utf16LeDecoder piecesDecoder(pieces);
            for (qsizetype at = 0; at < file.size();) {
                const qsizetype piece = qMin(file.size() - at, 1 + random.bounded(100));
                piecesDecoder.feed(file.constData() + at, piece);
                at += piece;
            }
            piecesDecoder.finish();
            QCOMPARE(pieces, whole);
            if (file.size() % 2 == 0 && !text.contains(QChar(0xD800)) &&
                !text.contains(QChar(0xDC00))) {
                QCOMPARE(whole, text.toUtf8());
            }
        }
    }

    // A character that a block's end cuts, at every place around the ends of the first blocks
    // of every width, followed soon by one that the fast paths leave to the decoder ('ÿ' in
    // upper case, or a four-byte letter): the walk stops after the block that cut it and must
    // go back to the character's start, in the case its word gives it.
    void characterCutByBlockEnd_data() {
        QTest::addColumn<KernelTier>("tier");
        QTest::addColumn<QString>("filler");
        QTest::addColumn<QString>("cut");
        const QString fillers[] = {QStringLiteral("ab C"), QStringLiteral("жЖ ы"),
                                   QStringLiteral("x\u2014y ")};
        const QString cuts[] = {QStringLiteral("é"), QStringLiteral(" Щ"), QStringLiteral("…"),
                                QStringLiteral(" \u3042")};
        for (const auto &[tier, name] : kTiers) {
            for (const QString &filler : fillers) {
                for (const QString &cut : cuts) {
                    QTest::addRow("%s, %s then %s", name, qPrintable(filler), qPrintable(cut))
                        << tier << filler << cut;
                }
            }
        }
    }
    void characterCutByBlockEnd() {
        QFETCH(KernelTier, tier);
        QFETCH(QString, filler);
        QFETCH(QString, cut);
        LimitKernelTier(tier);
        const auto restore = qScopeGuard([] { LimitKernelTier(KernelTier::Avx512); });
        const QString slow[] = {QStringLiteral("ÿ"), QString::fromUcs4(U"\U00010428")};
        for (int length = 0; length < 200; ++length) {
            QString text;
            while (text.toUtf8().size() < length) {
                text += filler.at(text.size() % filler.size());
            }
            text += cut + QStringLiteral("дя ") + slow[length % 2] + filler.repeated(40);
            const QString difference = DifferenceInAnyMode(text);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("%1 bytes before: %2").arg(length).arg(difference)));
        }
    }

    // Every pair of ASCII bytes (control bytes too) between two-byte letters, where the
    // character table takes the two bytes as one entry and proper case gives the second the
    // case the first leaves it: in every mode, read in pieces that cut the pairs anywhere.
    void everyAsciiPair_data() { shapesOnEveryTier_data(); }
    void everyAsciiPair() {
        QFETCH(KernelTier, tier);
        LimitKernelTier(tier);
        const auto restore = qScopeGuard([] { LimitKernelTier(KernelTier::Avx512); });
        QString text = QStringLiteral("é");
        for (char16_t first = 0; first < 0x80; ++first) {
            for (char16_t second = 0; second < 0x80; ++second) {
                text += QChar(first);
                text += QChar(second);
                text += QChar(u'ж');
            }
        }
        for (const qsizetype piece : {kReadPiece, qsizetype(3), qsizetype(1001)}) {
            const QString difference = DifferenceInAnyMode(text, piece);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }

    // Every two-byte character at a word's start, after an ASCII letter, after a two-byte
    // letter and after itself, at shifting offsets in the blocks: each tier keeps its own
    // table of what the two-byte characters become (proper case on AVX2 a table of its own).
    void everyTwoByteCharacter_data() { shapesOnEveryTier_data(); }
    void everyTwoByteCharacter() {
        QFETCH(KernelTier, tier);
        LimitKernelTier(tier);
        const auto restore = qScopeGuard([] { LimitKernelTier(KernelTier::Avx512); });
        QString text;
        for (char16_t code = 0x80; code < 0x800; ++code) {
            const QChar letter(code);
            text += QStringLiteral(" ") + letter + u'a' + letter + u'ж' + letter + letter;
            text += QString(code % 7, u'x') + (code % 3 == 0 ? u'\n' : u' ') + u'Ö' + letter;
        }
        const QString difference = DifferenceInAnyMode(text);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A CJK character cut after its second byte, before an ASCII letter, far into CJK text that
    // the fast paths take whole: the walks that copy a third byte unseen must still check it.
    void thirdByteMissingFallsBack_data() { shapesOnEveryTier_data(); }
    void thirdByteMissingFallsBack() {
        QFETCH(KernelTier, tier);
        LimitKernelTier(tier);
        const auto restore = qScopeGuard([] { LimitKernelTier(KernelTier::Avx512); });
        QRandomGenerator random(23);
        for (int round = 0; round < 12; ++round) {
            QString text;
            while (text.size() < 3000 + random.bounded(6000)) {
                for (int letters = 1 + random.bounded(9); letters > 0; --letters) {
                    text.append(QStringView(QChar::fromUcs4(Pick(random, kCaselessCjk))));
                }
                text.append(u' ');
            }
            QByteArray input = text.toUtf8();
            qsizetype at = input.size() / 4 + random.bounded(input.size() / 2);
            while (input.at(at) < 'A' || input.at(at) > 'z') {
                ++at; // an ASCII byte, so that nothing else in the text gives the cut away
            }
            input.insert(at, "\xE4\xB8");
            FileContent whole = ContentOfFileBytes(input);
            QCOMPARE(whole.encoding, TextEncoding::Windows1252);
            for (const CaseMode mode :
                 {CaseMode::Upper, CaseMode::Lower, CaseMode::Proper, CaseMode::Sentence}) {
                QByteArray expected;
                ConvertContent(whole, mode, [&](const char *data, qsizetype size) {
                    expected.append(data, size);
                });
                QCOMPARE(ConvertFileBytes(input, mode), expected + kCrLf);
            }
        }
    }

    // One invalid sequence anywhere, even far into text that converted as UTF-8 so far, makes
    // the whole file Windows-1252, exactly as when the file is taken whole, on every tier.
    void invalidAnywhereFallsBack_data() {
        QTest::addColumn<KernelTier>("tier");
        QTest::addColumn<int>("rareOdds");
        for (const auto &[tier, name] : kTiers) {
            QTest::addRow("%s, common letters", name) << tier << 2000;
            QTest::addRow("%s, mixed characters", name) << tier << 12;
        }
    }
    void invalidAnywhereFallsBack() {
        QFETCH(KernelTier, tier);
        QFETCH(int, rareOdds);
        LimitKernelTier(tier);
        const auto restore = qScopeGuard([] { LimitKernelTier(KernelTier::Avx512); });
        QRandomGenerator random(91 + rareOdds);
        for (int round = 0; round < 20; ++round) {
            QByteArray input = RandomText(random, 1 + random.bounded(20000), rareOdds).toUtf8();
            const QByteArray &invalid = kInvalid.at(random.bounded(int(kInvalid.size())));
            // At the end, or between two characters.
            qsizetype at = random.bounded(2) ? input.size() : random.bounded(input.size());
            while (at < input.size() && (static_cast<unsigned char>(input.at(at)) & 0xC0) == 0x80) {
                ++at;
            }
            input.insert(at, invalid);
            QVERIFY(!IsStrictUtf8(input.constData(), input.size()));
            for (const CaseMode mode :
                 {CaseMode::Upper, CaseMode::Lower, CaseMode::Proper, CaseMode::Sentence}) {
                FileContent whole = ContentOfFileBytes(input);
                QCOMPARE(whole.encoding, TextEncoding::Windows1252);
                QByteArray expected;
                ConvertContent(whole, mode, [&](const char *data, qsizetype size) {
                    expected.append(data, size);
                });
                expected += kCrLf;
                QCOMPARE(ConvertFileBytes(input, mode), expected);
                QCOMPARE(ConvertFileBytes(input, mode, 1 + random.bounded(70000)), expected);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestUtf8Reference)
#include "test_utf8_reference.moc"
