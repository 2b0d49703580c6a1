/*
 * Tests how a file's bytes become the converted output bytes. The engine reads the input as UTF-16
 * when it starts with a byte-order mark, as strict UTF-8 when every sequence is valid, and
 * otherwise as Windows-1252, under each of the four case modes. The encodings rows run on every
 * kernel tier and with several read-piece sizes. Other slots check that all 256 bytes survive the
 * fallback, that the UTF-16 decoder ignores where its input is split, and that random inputs give
 * the same output for any piece size. Expected outputs leave off the CR LF that each conversion
 * here ends with.
 */
#include "engine/case_modes.h"
#include "engine/content_conversion.h"
#include "engine/kernels/kernel_table.h"
#include "engine/text_encoding.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

using namespace lettrova;

namespace {

// Added to each expected output, since every conversion in these tests ends with CR LF, even for
// an empty file.
const QByteArray kCrLf("\r\n");

// Lets rows spell bytes above 0x7F and embedded zeros without string escapes; callers pass values
// from 0 to 255.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values) {
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

// What the Windows-1252 fallback must make of every byte: only letters whose other case is
// also in the code page change.
char ExpectedUpper1252(unsigned char byte) {
    // In Windows-1252, 0xE0 to 0xFE except 0xF7 (the division sign) are lower-case letters whose
    // capitals sit 0x20 below; for example, 0xE9 becomes 0xC9.
    if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7)) {
        return static_cast<char>(byte - 0x20);
    }
    switch (byte) {
    case 0x9A:
        return static_cast<char>(0x8A); // š
    case 0x9C:
        return static_cast<char>(0x8C); // œ
    case 0x9E:
        return static_cast<char>(0x8E); // ž
    case 0xFF:
        return static_cast<char>(0x9F); // ÿ
    default:
        return static_cast<char>(byte); // ß, µ and the rest stay
    }
}

} // namespace

// The bytes a file conversion writes for a file's bytes: the reader's encoding rules and the
// writer's output encoding.
class TestContentBytes : public QObject {
    Q_OBJECT

private slots:
    // The mode is stored as an int so the column needs no registered enum type.
    void encodings_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("output"); // without the final CR LF
        const int upper = int(CaseMode::Upper), lower = int(CaseMode::Lower),
                  proper = int(CaseMode::Proper), sentence = int(CaseMode::Sentence);

        // An empty input is converted as the words "empty file", cased by the mode.
        QTest::newRow("empty file, upper") << QByteArray() << upper << QByteArray("EMPTY FILE");
        QTest::newRow("empty file, lower") << QByteArray() << lower << QByteArray("empty file");
        QTest::newRow("empty file, proper") << QByteArray() << proper << QByteArray("Empty File");
        QTest::newRow("empty file, sentence")
            << QByteArray() << sentence << QByteArray("Empty file");

        // UTF-16: pairs taken little-endian, written as UTF-8.
        QTest::newRow("utf-16 with mark keeps it")
            << Bytes({0xFF, 0xFE, 'a', 0, 0xE9, 0, 'b', 0}) << upper
            << Bytes({0xEF, 0xBB, 0xBF, 'A', 0xC3, 0x89, 'B'});
        QTest::newRow("utf-16 mark is no capital")
            << Bytes({0xFF, 0xFE, 'a', 0, ' ', 0, 'b', 0}) << sentence
            << Bytes({0xEF, 0xBB, 0xBF, 'a', ' ', 'b'});
        // FE FF starts big-endian UTF-16; a lone FF or FE first byte is legacy text.
        QTest::newRow("big-endian with mark")
            << Bytes({0xFE, 0xFF, 0, 'a', 0, 0xE9, 0xD8, 0x01, 0xDC, 0x28}) << upper
            << Bytes({0xEF, 0xBB, 0xBF, 'A', 0xC3, 0x89, 0xF0, 0x90, 0x90, 0x80});
        // The odd trailing 0xE9 is read as one more character, U+00E9, whose capital U+00C9 is
        // written as C3 89.
        QTest::newRow("big-endian odd last byte") << Bytes({0xFE, 0xFF, 0, 'a', 0xE9}) << upper
                                                  << Bytes({0xEF, 0xBB, 0xBF, 'A', 0xC3, 0x89});
        // DC00 is a low surrogate with no high surrogate before it, so it becomes U+FFFD (EF BF
        // BD).
        QTest::newRow("big-endian lone surrogate")
            << Bytes({0xFE, 0xFF, 0xDC, 0x00, 0, 'b'}) << upper
            << Bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBF, 0xBD, 'B'});
        // Without a full mark the bytes are Windows-1252: 0xFF (ÿ) capitalizes to 0x9F and 0xFE
        // (þ) to 0xDE.
        QTest::newRow("FF without FE is legacy text")
            << Bytes({0xFF, 'a', 0xFE}) << upper << Bytes({0x9F, 'A', 0xDE});
        QTest::newRow("FE without FF is legacy text")
            << Bytes({0xFE, 0xFE}) << upper << Bytes({0xDE, 0xDE});
        QTest::newRow("FF alone") << Bytes({0xFF}) << upper << Bytes({0x9F});
        QTest::newRow("FE FF reversed is no mark")
            << Bytes({0xFF, 0xFF, 'a'}) << lower << Bytes({0xFF, 0xFF, 'a'});
        // D801 DC28 combines to U+10428, whose capital U+10400 is written in four bytes as F0 90
        // 90 80.
        QTest::newRow("surrogate pair combines")
            << Bytes({0xFF, 0xFE, 0x01, 0xD8, 0x28, 0xDC}) << upper
            << Bytes({0xEF, 0xBB, 0xBF, 0xF0, 0x90, 0x90, 0x80});
        // D83D is followed by 0x0061, which is no low surrogate, so it gives U+FFFD and 'a' is
        // read on its own.
        QTest::newRow("lone high surrogate") << Bytes({0xFF, 0xFE, 0x3D, 0xD8, 'a', 0}) << upper
                                             << Bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBF, 0xBD, 'A'});
        QTest::newRow("lone low surrogate") << Bytes({0xFF, 0xFE, 0x00, 0xDE}) << upper
                                            << Bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBF, 0xBD});
        QTest::newRow("high surrogate at the end")
            << Bytes({0xFF, 0xFE, 'a', 0, 0x3D, 0xD8}) << upper
            << Bytes({0xEF, 0xBB, 0xBF, 'A', 0xEF, 0xBF, 0xBD});
        QTest::newRow("odd last byte is one more character")
            << Bytes({0xFF, 0xFE, 'a', 0, 0xE9}) << upper
            << Bytes({0xEF, 0xBB, 0xBF, 'A', 0xC3, 0x89});
        // A single FE is too short to be a mark; lower case leaves þ as it is.
        QTest::newRow("lone first byte") << Bytes({0xFE}) << lower << Bytes({0xFE});

        // Valid UTF-8 stays UTF-8; its length in bytes may change.
        QTest::newRow("utf-8 mark stays") << Bytes({0xEF, 0xBB, 0xBF, 'A', 'b', ' ', 'c'}) << proper
                                          << Bytes({0xEF, 0xBB, 0xBF, 'a', 'b', ' ', 'C'});
        // Proper mode treats NUL as a word break, so both letters are capitalized.
        QTest::newRow("utf-8 NUL separates")
            << QByteArray("a\0b", 3) << proper << QByteArray("A\0B", 3);
        // U+212A (three bytes) lowers to the one-byte 'k'.
        QTest::newRow("utf-8 shrinks")
            << QByteArray("\xE2\x84\xAA x") << lower << QByteArray("k x");
        // U+0250 (two bytes) uppers to U+2C6F (three bytes).
        QTest::newRow("utf-8 grows")
            << QByteArray("\xC9\x90") << upper << QByteArray("\xE2\xB1\xAF");
        QTest::newRow("utf-8 four bytes")
            << QByteArray("\xF0\x90\x90\xA8") << upper << QByteArray("\xF0\x90\x90\x80");
        // ß stays, since its capital form needs two characters.
        QTest::newRow("utf-8 sharp s stays") << QByteArray("stra\xC3\x9F"
                                                           "e")
                                             << upper
                                             << QByteArray("STRA\xC3\x9F"
                                                           "E");

        // Anything else is Windows-1252, one byte per character.
        QTest::newRow("latin-1 letter") << QByteArray("caf\xE9") << upper << QByteArray("CAF\xC9");
        // C0 AF is an overlong form and is rejected, so each byte is one 1252 character: 0xC0 (À)
        // lowers to 0xE0, and 0xAF has no case.
        QTest::newRow("overlong form") << QByteArray("\xC0\xAF") << lower << QByteArray("\xE0\xAF");
        // ED A0 80 encodes the surrogate D800, which strict UTF-8 rejects; 0xED (í) uppers to
        // 0xCD.
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80") << upper << QByteArray("\xCD\xA0\x80");
        QTest::newRow("above U+10FFFF")
            << QByteArray("\xF4\x90\x80\x80") << upper << QByteArray("\xD4\x90\x80\x80");
        QTest::newRow("cut sequence at the end")
            << QByteArray("a\xC3") << upper << QByteArray("A\xC3");
        QTest::newRow("stray continuation byte")
            << QByteArray("\xB5\xDF x") << upper << QByteArray("\xB5\xDF X");
        // A single invalid byte makes the whole file 1252, so the valid pair C3 A9 is read as two
        // 1252 characters with no lower-case form, and stays.
        QTest::newRow("valid then invalid: whole file is 1252")
            << QByteArray("\xC3\xA9 \xE9") << upper << QByteArray("\xC3\xA9 \xC9");
        QTest::newRow("1252 letters with other case in 1252, lower")
            << QByteArray("x\x8A\x8C\x8E\x9F\xC0") << lower << QByteArray("x\x9A\x9C\x9E\xFF\xE0");
        // In proper mode each word keeps only its first letter upper case.
        QTest::newRow("1252 proper")
            << QByteArray("\xC9\xC9 \xE9\xE9") << proper << QByteArray("\xC9\xE9 \xC9\xE9");
    }
    // QCOMPARE returns on failure, so the scope guard is what restores the Avx512 limit for the
    // next test.
    void encodings() {
        QFETCH(QByteArray, input);
        QFETCH(int, mode);
        QFETCH(QByteArray, output);
        // On every tier: each has its own way with UTF-16.
        const auto restore = qScopeGuard([] { LimitKernelTier(KernelTier::Avx512); });
        for (const KernelTier tier : {KernelTier::Avx512, KernelTier::Avx2, KernelTier::Scalar}) {
            LimitKernelTier(tier);
            // One-byte pieces split every UTF-16 pair and every UTF-8 sequence across reads.
            for (const qsizetype piece : {qsizetype(1), qsizetype(2), kReadPiece}) {
                QCOMPARE(ConvertFileBytes(input, CaseMode(mode), piece), output + kCrLf);
            }
        }
    }

    // Every byte survives the fallback: upper case changes exactly the letters it may, and a
    // second pass, which changes no letter, gives the same bytes again.
    void everyWindows1252ByteSurvives_data() {
        // The start byte changes where each value sits. Neither start is FF FE or FE FF, so the
        // bytes are never taken as UTF-16.
        QTest::addColumn<int>("first");
        QTest::newRow("starting with NUL") << 0;
        QTest::newRow("starting with a letter") << int('q');
    }
    void everyWindows1252ByteSurvives() {
        QFETCH(int, first);
        QByteArray all;
        QByteArray upper;
        for (int i = 0; i < 256; ++i) {
            // (first + i) % 256 visits each byte once; starting at 'q' (113), the run wraps from
            // 255 to 0.
            const auto byte = static_cast<unsigned char>((first + i) % 256);
            all.append(static_cast<char>(byte));
            upper.append(ExpectedUpper1252(byte));
        }
        // This is a precondition: a valid UTF-8 input would take the UTF-8 path instead of the
        // fallback.
        QVERIFY(!IsStrictUtf8(all.constData(), all.size()));
        QCOMPARE(ConvertFileBytes(all, CaseMode::Upper), upper + kCrLf);
        // The upper-cased bytes hold no letter that upper case still changes, so converting them
        // again must return them unchanged.
        QCOMPARE(ConvertFileBytes(upper, CaseMode::Upper), upper + kCrLf);
    }

    // The UTF-16 decoder gives the same text wherever the file is cut into pieces.
    void utf16PiecesAnywhere() {
        // The file holds a mark, 'a', a pair D801 DC28, a lone D83D before U+00E9, a lone DE00,
        // the pair again, and one odd last byte 0x7F.
        const QByteArray file = Bytes({0xFF, 0xFE, 'a', 0, 0x01, 0xD8, 0x28, 0xDC, 0x3D, 0xD8, 0xE9,
                                       0, 0x00, 0xDE, 0x01, 0xD8, 0x28, 0xDC, 0x7F});
        QByteArray whole;
        // This reference decodes the whole file in a single feed; the decoder appends its UTF-8 to
        // the array given to its constructor.
        Utf16LeDecoder all(whole);
        all.feed(file.constData(), file.size());
        all.finish();
        // With cut1 <= cut2, every split into three pieces is tried, empty pieces included, so the
        // mark and each pair are split at every byte.
        for (qsizetype cut1 = 0; cut1 <= file.size(); ++cut1) {
            for (qsizetype cut2 = cut1; cut2 <= file.size(); ++cut2) {
                QByteArray pieces;
                Utf16LeDecoder decoder(pieces);
                decoder.feed(file.constData(), cut1);
                decoder.feed(file.constData() + cut1, cut2 - cut1);
                decoder.feed(file.constData() + cut2, file.size() - cut2);
                decoder.finish();
                QCOMPARE(pieces, whole);
            }
        }
        // The decoder changes no case: U+10428 stays F0 90 90 A8, and each lone surrogate gives EF
        // BF BD.
        QCOMPARE(whole, QByteArray("\xEF\xBB\xBF"
                                   "a\xF0\x90\x90\xA8\xEF\xBF\xBD\xC3\xA9"
                                   "\xEF\xBF\xBD\xF0\x90\x90\xA8\x7F"));
    }

    // Random bytes in every mode: nothing crashes, pieces of any size give the same output,
    // and UTF-8 output holds as many characters as the text had.
    void randomBytes_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("any bytes") << 0;
        QTest::newRow("mostly ascii") << 1;
        QTest::newRow("utf-8 text") << 2;
        QTest::newRow("utf-16") << 3;
        QTest::newRow("ascii text with a few utf-8 letters") << 4;
    }
    void randomBytes() {
        QFETCH(int, kind);
        // A fixed seed per kind makes every run draw the same inputs.
        QRandomGenerator random(1234 + kind);
        // The alphabet mixes letters whose case mapping changes their UTF-8 length (U+0250,
        // U+212A), a title-case letter, a character beyond U+FFFF, the mark U+FEFF and NUL.
        const QList<uint> alphabet =
            QStringLiteral("aZ é ÉßİΣσжЖ\t\n𐐨ǅ\u0250\u212A.\uFEFF\u0000").toUcs4();
        for (int round = 0; round < 300; ++round) {
            QByteArray input;
            QString text;
            const int length = random.bounded(200);
            for (int i = 0; i < length; ++i) {
                switch (kind) {
                // Kind 4 builds its text after this loop, so nothing is drawn here.
                case 4:
                    break;
                case 0:
                    input.append(static_cast<char>(random.bounded(256)));
                    break;
                case 1:
                    input.append(static_cast<char>(random.bounded(20) == 0 ? random.bounded(256)
                                                                           : random.bounded(128)));
                    break;
                default: {
                    const char32_t code = alphabet.at(random.bounded(alphabet.size()));
                    text.append(QStringView(QChar::fromUcs4(code)));
                }
                }
            }
            if (kind == 4) {
                for (int i = 0; i < length; ++i) {
                    // About one character in 40 comes from the alphabet; the rest come from plain
                    // ASCII.
                    if (random.bounded(40) == 0) {
                        text.append(QChar::fromUcs4(alphabet.at(random.bounded(alphabet.size()))));
                    } else {
                        text.append(QStringView(u"aBc Z\tz").at(random.bounded(7)));
                    }
                }
            }
            if (kind == 2 || kind == 4) {
                input = text.toUtf8();
            }
            if (kind == 3) {
                // Code units are copied in host byte order, so they are little-endian after FF FE
                // only on little-endian hosts.
                input = QByteArray("\xFF\xFE") +
                        QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            }
            for (const CaseMode mode :
                 {CaseMode::Upper, CaseMode::Lower, CaseMode::Proper, CaseMode::Sentence}) {
                const QByteArray output = ConvertFileBytes(input, mode);
                QVERIFY(output.endsWith(kCrLf));
                // A random piece size from 1 to 7 must reproduce the output of the default size.
                QCOMPARE(ConvertFileBytes(input, mode, 1 + random.bounded(7)), output);
                // The empty-file text does not come from the input, so the size checks below do
                // not apply.
                if (input.isEmpty()) {
                    continue;
                }
                if (StartsUtf16(input.constData(), input.size())) {
                    QVERIFY(IsStrictUtf8(output.constData(), output.size()));
                } else if (IsStrictUtf8(input.constData(), input.size())) {
                    QVERIFY(IsStrictUtf8(output.constData(), output.size()));
                    // UTF-8 input keeps one character per character, plus two for CR LF.
                    QCOMPARE(QString::fromUtf8(output).toUcs4().size(),
                             QString::fromUtf8(input).toUcs4().size() + 2);
                } else {
                    // The 1252 fallback writes one byte per input byte, plus CR LF.
                    QCOMPARE(output.size(), input.size() + 2);
                }
            }
        }
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestContentBytes)
#include "test_content_bytes.moc"
