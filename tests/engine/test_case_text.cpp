/*
 * Checks the four case modes against a table of rows, each giving an input and its expected upper,
 * lower, proper and sentence results. modes() compares CaseText on the QString, then converts the
 * same text as UTF-8 bytes with ConvertFileBytes, fed in pieces of 1 byte, 3 bytes and kReadPiece
 * bytes. longFullMappingsStay checks UpperOf and LowerOf one code point at a time.
 * basicPlaneMapsIntoItself walks every code point below 0x10000 through Qt's QChar mapping.
 */
#include "case_text.h"
#include "engine/case_mapping.h"
#include "engine/case_modes.h"
#include "engine/content_conversion.h"

#include <QTest>

using namespace lettrova;
using namespace lettrova::testing;

// The four modes on text: the plain reference on QStrings and the file conversion both give
// each row's results, and the one-to-one mapping they share.
class TestCaseText : public QObject {
    Q_OBJECT

private slots:
    void modes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("proper");
        QTest::addColumn<QString>("sentence");
        auto row = [](const char *name, const char16_t *text, const char16_t *upper,
                      const char16_t *lower, const char16_t *proper, const char16_t *sentence) {
            // QStringView keeps a leading U+FEFF, which QString::fromUtf16 would drop.
            QTest::newRow(name) << QStringView(text).toString() << QStringView(upper).toString()
                                << QStringView(lower).toString() << QStringView(proper).toString()
                                << QStringView(sentence).toString();
        };
        // Sentence mode raises only the first letter of the whole text, so a full stop does not
        // raise the "w" after it, while proper mode raises every word start.
        row("full stop starts no sentence", u"HELLO. WORLD", u"HELLO. WORLD", u"hello. world",
            u"Hello. World", u"Hello. world");
        row("mixed word", u"McDONALD", u"MCDONALD", u"mcdonald", u"Mcdonald", u"Mcdonald");
        row("accented capital", u"ÉCOLE", u"ÉCOLE", u"école", u"École", u"École");
        row("hyphen joins", u"jean-luc", u"JEAN-LUC", u"jean-luc", u"Jean-luc", u"Jean-luc");
        // A word start is raised only when it is a letter itself: "(note)" keeps its n, while
        // "here", after a space, gets H in proper mode.
        row("bracket gets no capital", u"(note) here", u"(NOTE) HERE", u"(note) here",
            u"(note) Here", u"(note) here");
        row("tab and NUL separate", u"a\tb\u0000c", u"A\tB\u0000C", u"a\tb\u0000c", u"A\tB\u0000C",
            u"A\tb\u0000c");
        // Newline, vertical tab, form feed, carriage return and space each start a word in proper
        // mode.
        row("every separator", u"a\nb\u000Bc\u000Cd\re  f", u"A\nB\u000BC\u000CD\rE  F",
            u"a\nb\u000Bc\u000Cd\re  f", u"A\nB\u000BC\u000CD\rE  F", u"A\nb\u000Bc\u000Cd\re  f");
        // U+00A0 does not start a word, so the b after it stays lower in proper mode.
        row("no-break space is no separator", u"a\u00A0b", u"A\u00A0B", u"a\u00A0b", u"A\u00A0b",
            u"A\u00A0b");
        row("leading space", u" hELLO", u" HELLO", u" hello", u" Hello", u" hello");
        row("leading quote", u"\"Quote\" Him", u"\"QUOTE\" HIM", u"\"quote\" him", u"\"quote\" Him",
            u"\"quote\" him");
        // The byte-order mark takes the first place, so "hello" is raised in neither proper nor
        // sentence mode, while "World" after the space is.
        row("byte-order mark first", u"\uFEFFhello world", u"\uFEFFHELLO WORLD",
            u"\uFEFFhello world", u"\uFEFFhello World", u"\uFEFFhello world");
        row("digits and punctuation", u"0123 !?,.;:-_'\"()[]{} 789", u"0123 !?,.;:-_'\"()[]{} 789",
            u"0123 !?,.;:-_'\"()[]{} 789", u"0123 !?,.;:-_'\"()[]{} 789",
            u"0123 !?,.;:-_'\"()[]{} 789");
        // The row named "empty file" holds the words "empty file", not an empty text.
        row("empty file", u"empty file", u"EMPTY FILE", u"empty file", u"Empty File",
            u"Empty file");
        row("empty text", u"", u"", u"", u"", u"");
        row("one character", u"x", u"X", u"x", u"X", u"X");
        // Each of these has a full case mapping longer than one character (ß uppercases to "SS"),
        // and every mode leaves them unchanged.
        row("long mappings stay", u"ß İ ŉ ᾳ ﬁ", u"ß İ ŉ ᾳ ﬁ", u"ß İ ŉ ᾳ ﬁ", u"ß İ ŉ ᾳ ﬁ",
            u"ß İ ŉ ᾳ ﬁ");
        // Σ lowers to σ, never to final ς, wherever it stands in the word.
        row("greek and cyrillic", u"ΟΔΟΣ Москва", u"ΟΔΟΣ МОСКВА", u"οδοσ москва", u"Οδοσ Москва",
            u"Οδοσ москва");
        // Proper and sentence modes give the uppercase digraph Ǆ, not the titlecase ǅ.
        row("titlecase digraph", u"ǅa ǆ", u"ǄA Ǆ", u"ǆa ǆ", u"Ǆa Ǆ", u"Ǆa ǆ");
        // Deseret letters are surrogate pairs, mapped as one code point; in the file check, pieces
        // of 1 and 3 bytes cut their 4-byte UTF-8 form.
        row("supplementary plane", u"𐐨𐐀 x", u"𐐀𐐀 X", u"𐐨𐐨 x", u"𐐀𐐨 X", u"𐐀𐐨 x");
        // These mappings change the UTF-8 length: ſ (2 bytes) becomes S (1), the Kelvin sign (3
        // bytes) lowers to k (1), and ɐ (2 bytes) uppercases to Ɐ (3).
        row("case change of length", u"\u017F \u212A \u0250", u"S \u212A \u2C6F",
            u"\u017F k \u0250", u"S \u212A \u2C6F", u"S k \u0250");
        // Lone surrogates have no case and pass through (a QString may hold them).
        auto withSurrogates = [](char first, char second) {
            // Gives a letter, a lone high surrogate, a letter, then a lone low surrogate; the
            // letter between them keeps the two from forming a pair.
            return QString(QChar(first)) + QChar(char16_t(0xD800)) + QChar(second) +
                   QChar(char16_t(0xDC00));
        };
        // In proper mode the second letter follows a surrogate, not a separator, so it stays
        // lower.
        QTest::newRow("lone surrogates stay")
            << withSurrogates('a', 'b') << withSurrogates('A', 'B') << withSurrogates('a', 'b')
            << withSurrogates('A', 'b') << withSurrogates('A', 'b');
    }
    void modes() {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QFETCH(QString, proper);
        QFETCH(QString, sentence);
        QCOMPARE(CaseText(text, CaseMode::Upper), upper);
        QCOMPARE(CaseText(text, CaseMode::Lower), lower);
        QCOMPARE(CaseText(text, CaseMode::Proper), proper);
        QCOMPARE(CaseText(text, CaseMode::Sentence), sentence);

        // A UTF-8 file of the same text converts the same, whatever pieces it is read in.
        if (text.isEmpty() || QTest::currentDataTag() == QLatin1String("lone surrogates stay")) {
            // Both rows are checked only as QStrings.
            return;
        }
        const std::pair<CaseMode, QString> expected[] = {{CaseMode::Upper, upper},
                                                         {CaseMode::Lower, lower},
                                                         {CaseMode::Proper, proper},
                                                         {CaseMode::Sentence, sentence}};
        for (const auto &[mode, result] : expected) {
            for (const qsizetype piece : {qsizetype(1), qsizetype(3), kReadPiece}) {
                // Each converted file ends with CR LF after the text.
                QCOMPARE(ConvertFileBytes(text.toUtf8(), mode, piece), result.toUtf8() + "\r\n");
            }
        }
    }

    // The table of letters with long full mappings covers what it must: a sample of them stays,
    // while their neighbours with one-character mappings change.
    void longFullMappingsStay_data() {
        QTest::addColumn<uint>("code");
        QTest::addColumn<uint>("upper");
        QTest::addColumn<uint>("lower");
        QTest::newRow("sharp s") << 0xDFu << 0xDFu << 0xDFu;
        QTest::newRow("n with apostrophe") << 0x149u << 0x149u << 0x149u;
        QTest::newRow("j with caron") << 0x1F0u << 0x1F0u << 0x1F0u;
        QTest::newRow("iota with dialytika and tonos") << 0x390u << 0x390u << 0x390u;
        QTest::newRow("armenian ech yiwn") << 0x587u << 0x587u << 0x587u;
        QTest::newRow("h with line below") << 0x1E96u << 0x1E96u << 0x1E96u;
        QTest::newRow("alpha with ypogegrammeni") << 0x1FB3u << 0x1FB3u << 0x1FB3u;
        // ᾼ lowers to the single character ᾳ, while its uppercase stays as it is.
        QTest::newRow("capital alpha with prosgegrammeni") << 0x1FBCu << 0x1FBCu << 0x1FB3u;
        QTest::newRow("psili with ypogegrammeni") << 0x1F80u << 0x1F80u << 0x1F80u;
        QTest::newRow("ligature ff") << 0xFB00u << 0xFB00u << 0xFB00u;
        QTest::newRow("armenian ligature men now") << 0xFB13u << 0xFB13u << 0xFB13u;
        // İ's full lowercase is i plus a combining dot, so it stays in both directions.
        QTest::newRow("capital I with dot") << 0x130u << 0x130u << 0x130u;
        // Below, the neighbours with one-character mappings do change, and final sigma uppercases
        // to Σ.
        QTest::newRow("alpha with varia changes") << 0x1F70u << 0x1FBAu << 0x1F70u;
        QTest::newRow("y with diaeresis changes") << 0xFFu << 0x178u << 0xFFu;
        QTest::newRow("capital Y with diaeresis changes") << 0x178u << 0x178u << 0xFFu;
        QTest::newRow("final sigma") << 0x3C2u << 0x3A3u << 0x3C2u;
    }
    void longFullMappingsStay() {
        QFETCH(uint, code);
        QFETCH(uint, upper);
        QFETCH(uint, lower);
        QCOMPARE(uint(UpperOf(code)), upper);
        QCOMPARE(uint(LowerOf(code)), lower);
    }

    // The byte converters keep one 16-bit table for the Basic Multilingual Plane, which holds
    // only while no mapping there leaves the plane.
    void basicPlaneMapsIntoItself() {
        // The loop covers the surrogate values too, and on failure the message gives the code
        // point in hexadecimal.
        for (char32_t code = 0; code < 0x10000; ++code) {
            QVERIFY2(QChar::toUpper(code) < 0x10000 && QChar::toLower(code) < 0x10000,
                     qPrintable(QString::number(code, 16)));
        }
    }
};

QTEST_GUILESS_MAIN(TestCaseText)
#include "test_case_text.moc"
