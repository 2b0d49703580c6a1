#include "engine/case_modes.h"
#include "engine/code_page.h"
#include "engine/code_page_conversion.h"
#include "engine/content_conversion.h"
#include "engine/kernels/kernel_table.h"
#include "engine/locale_defaults.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <iconv.h>

using namespace lettrova;

namespace {

const QByteArray kCrLf("\r\n");

// The text in a code page by glibc's iconv itself, or "<iconv failed>".
QByteArray Encode(const QString &text, const char *codePage) {
    const iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == iconv_t(-1)) {
        return "<iconv failed>";
    }
    QByteArray input = text.toUtf8();
    QByteArray output(input.size() * 4 + 16, '\0');
    char *in = input.data();
    size_t inLeft = input.size();
    char *out = output.data();
    size_t outLeft = output.size();
    const bool done = iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1) &&
                      iconv(cd, nullptr, nullptr, &out, &outLeft) != size_t(-1);
    iconv_close(cd);
    return done ? output.left(out - output.data()) : QByteArray("<iconv failed>");
}

// A byte's character by iconv alone, or -1 when the code page does not define it.
int DecodeByte(unsigned char byte, const char *codePage) {
    const iconv_t cd = iconv_open("UTF-32LE", codePage);
    char in[1] = {static_cast<char>(byte)};
    char *inAt = in;
    size_t inLeft = 1;
    char out[8];
    char *outAt = out;
    size_t outLeft = sizeof out;
    const bool ok = iconv(cd, &inAt, &inLeft, &outAt, &outLeft) != size_t(-1) &&
                    iconv(cd, nullptr, nullptr, &outAt, &outLeft) != size_t(-1);
    iconv_close(cd);
    if (!ok || outAt - out != 4) {
        return -1;
    }
    return static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8 |
           static_cast<unsigned char>(out[2]) << 16;
}

const char *const kSingleByteCodePages[] = {
    "CP1250",     "CP1251",     "CP1252",      "CP1253",      "CP1254",      "CP1255",
    "CP1256",     "CP1257",     "CP1258",      "CP874",       "KOI8-R",      "KOI8-U",
    "CP866",      "CP437",      "CP850",       "ISO-8859-1",  "ISO-8859-2",  "ISO-8859-5",
    "ISO-8859-7", "ISO-8859-9", "ISO-8859-13", "ISO-8859-15", "ISO-8859-16", "MACINTOSH"};

// Random text of a code page with lead bytes: ASCII letters and separators, pairs of any lead
// (mostly leads of pairs that change) with any byte that may trail, lone lead bytes and other
// bytes above 7F, in runs long enough to fill blocks with pairs.
QByteArray RandomLeadText(const CodePage &page, QRandomGenerator &random, qsizetype size) {
    QByteArray leads, changingLeads, trails;
    for (int byte = 0x80; byte < 256; ++byte) {
        if (page.kind(std::uint8_t(byte)) == CodePage::Lead) {
            leads.append(char(byte));
            if (page.changingLeads()[byte]) {
                changingLeads.append(char(byte));
            }
        }
    }
    for (int byte = 0; byte < 256; ++byte) {
        if (page.isTrail(std::uint8_t(byte))) {
            trails.append(char(byte));
        }
    }
    auto pick = [&](const QByteArray &from) { return from[random.bounded(int(from.size()))]; };
    const QByteArray ascii("aAzZiIqQ 09.,\t\n\r");
    QByteArray text;
    while (text.size() < size) {
        const int kind = random.bounded(10);
        const int run = 1 + random.bounded(40);
        for (int i = 0; i < run; ++i) {
            if (kind < 3) {
                text.append(pick(ascii));
            } else if (kind < 8) {
                text.append(pick(kind < 6 && !changingLeads.isEmpty() ? changingLeads : leads));
                text.append(pick(trails));
            } else if (kind == 8) {
                text.append(pick(leads)); // alone, or with whatever follows
            } else {
                text.append(char(0x80 + random.bounded(0x80)));
            }
        }
    }
    return text;
}

// The converter over `input` cut into the pieces that `cuts` gives (each piece's length).
QByteArray ConvertLegacy(const CodePage &page, CaseMode mode, const QByteArray &input,
                         const QList<qsizetype> &cuts, LegacyWalk walk) {
    QByteArray output;
    const ByteSink sink = [&output](const char *data, qsizetype size) {
        output.append(data, size);
    };
    LegacyConverter converter(page, mode, mode != CaseMode::Lower, sink, walk);
    qsizetype at = 0;
    for (const qsizetype cut : cuts) {
        QByteArray piece = input.mid(at, cut);
        converter.convert(piece.data(), piece.size());
        at += piece.size();
    }
    QByteArray rest = input.mid(at);
    converter.convert(rest.data(), rest.size());
    converter.finish();
    return output;
}

} // namespace

// Legacy text in the code page of the locale or of --encoding: which code page a locale
// picks, conversions of every language against iconv's own encoding of the expected text,
// every byte of every single-byte code page, and Turkish casing.
class TestCodePages : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(SetTextLanguage(QByteArray(), "C.UTF-8")); }

    void localePicksCodePage_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<bool>("turkish");
        QTest::newRow("C") << QByteArray("C") << 1252 << false;
        QTest::newRow("POSIX") << QByteArray("POSIX") << 1252 << false;
        QTest::newRow("none") << QByteArray() << 1252 << false;
        QTest::newRow("unknown") << QByteArray("xx_YY") << 1252 << false;
        QTest::newRow("German") << QByteArray("de_DE.UTF-8") << 1252 << false;
        QTest::newRow("Polish") << QByteArray("pl_PL.UTF-8") << 1250 << false;
        QTest::newRow("Romanian") << QByteArray("ro_RO") << 1250 << false;
        QTest::newRow("Russian") << QByteArray("ru_RU.UTF-8") << 1251 << false;
        QTest::newRow("Serbian Latin modifier") << QByteArray("sr_RS@latin") << 1251 << false;
        QTest::newRow("Kazakh") << QByteArray("kk_KZ.UTF-8") << 1251 << false;
        QTest::newRow("Greek") << QByteArray("el_GR.UTF-8") << 1253 << false;
        QTest::newRow("Turkish") << QByteArray("tr_TR.UTF-8") << 1254 << true;
        QTest::newRow("Azeri") << QByteArray("az_AZ") << 1254 << true;
        QTest::newRow("Hebrew") << QByteArray("he_IL.UTF-8") << 1255 << false;
        QTest::newRow("Persian") << QByteArray("fa_IR") << 1256 << false;
        QTest::newRow("Urdu") << QByteArray("ur_PK") << 1256 << false;
        QTest::newRow("Latvian") << QByteArray("lv_LV") << 1257 << false;
        QTest::newRow("Vietnamese") << QByteArray("vi_VN") << 1258 << false;
        QTest::newRow("Thai") << QByteArray("th_TH.UTF-8") << 874 << false;
        QTest::newRow("Japanese") << QByteArray("ja_JP.UTF-8") << 932 << false;
        QTest::newRow("Chinese, China") << QByteArray("zh_CN.UTF-8") << 936 << false;
        QTest::newRow("Chinese, Singapore") << QByteArray("zh_SG") << 936 << false;
        QTest::newRow("Korean") << QByteArray("ko_KR.EUC-KR") << 949 << false;
        QTest::newRow("Chinese, Taiwan") << QByteArray("zh_TW.UTF-8") << 950 << false;
        QTest::newRow("Chinese, Hong Kong") << QByteArray("zh_HK") << 950 << false;
    }
    void localePicksCodePage() {
        QFETCH(QByteArray, locale);
        QFETCH(int, codePage);
        QFETCH(bool, turkish);
        QCOMPARE(AnsiCodePageOf(locale), codePage);
        QCOMPARE(CasingLanguageOf(locale) == CasingLanguage::Turkish, turkish);
        QVERIFY(SetTextLanguage(QByteArray(), locale)); // iconv has every one of them
        QCOMPARE(ActiveTextLanguage().codePage->name(), "CP" + QByteArray::number(codePage));
    }

    void environmentOrder() {
        const QByteArray all = qgetenv("LC_ALL"), ctype = qgetenv("LC_CTYPE"),
                         lang = qgetenv("LANG");
        qputenv("LANG", "ru_RU.UTF-8");
        qputenv("LC_CTYPE", "el_GR.UTF-8");
        qputenv("LC_ALL", "");
        QCOMPARE(LocaleFromEnvironment(), "el_GR.UTF-8");
        qputenv("LC_ALL", "tr_TR");
        QCOMPARE(LocaleFromEnvironment(), "tr_TR");
        qputenv("LC_ALL", "");
        qputenv("LC_CTYPE", "");
        QCOMPARE(LocaleFromEnvironment(), "ru_RU.UTF-8");
        qputenv("LC_ALL", all);
        qputenv("LC_CTYPE", ctype);
        qputenv("LANG", lang);
    }

    void unknownEncodings_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("no such name") << QByteArray("no-such-code-page");
        QTest::newRow("UTF-16 is no code page of bytes") << QByteArray("UTF-16");
        QTest::newRow("EBCDIC has no ASCII") << QByteArray("CP037");
        QTest::newRow("shift sequences") << QByteArray("ISO-2022-JP");
    }
    void unknownEncodings() {
        QFETCH(QByteArray, name);
        QVERIFY(SetTextLanguage("KOI8-R", "C"));
        QVERIFY(!SetTextLanguage(name, "C"));
        QCOMPARE(ActiveTextLanguage().codePage->name(), "KOI8-R"); // unchanged
    }

    // (locale or --encoding, text, mode, expected text): the input and the expected output
    // are iconv's encodings of the two texts in that code page.
    void languages_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("encoding"); // empty: the locale's
        QTest::addColumn<QByteArray>("codePage"); // what iconv encodes with
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        const int upper = int(CaseMode::Upper), lower = int(CaseMode::Lower),
                  proper = int(CaseMode::Proper), sentence = int(CaseMode::Sentence);
        auto row = [](const char *name, const char *locale, const char *encoding,
                      const char *codePage, const char *text, int mode, const char *expected) {
            QTest::newRow(name) << QByteArray(locale) << QByteArray(encoding)
                                << QByteArray(codePage) << QString::fromUtf8(text) << mode
                                << QString::fromUtf8(expected);
        };
        row("French 1252", "fr_FR.UTF-8", "", "CP1252", "œuvre à l'été ÿ", upper,
            "ŒUVRE À L'ÉTÉ Ÿ");
        row("German sharp s stays", "de_DE", "", "CP1252", "straße µ", upper, "STRAßE µ");
        row("Polish 1250", "pl_PL.UTF-8", "", "CP1250", "zażółć gęślą jaźń", upper,
            "ZAŻÓŁĆ GĘŚLĄ JAŹŃ");
        row("Czech 1250 proper", "cs_CZ", "", "CP1250", "ŘÍJEN ČEŠTINA", proper, "Říjen Čeština");
        row("Russian 1251", "ru_RU.UTF-8", "", "CP1251", "я ёж, юла", upper, "Я ЁЖ, ЮЛА");
        // я and ю are FF and FE: no byte-order mark unless the two stand together.
        row("Russian 1251 starting with я", "ru_RU.UTF-8", "", "CP1251", "яблоко", upper, "ЯБЛОКО");
        row("Russian 1251 starting with ю", "ru_RU", "", "CP1251", "юла я", upper, "ЮЛА Я");
        row("Russian 1251 lower", "ru_RU", "", "CP1251", "ЮЯ Ё", lower, "юя ё");
        row("Ukrainian 1251", "uk_UA", "", "CP1251", "ґанок їжак", upper, "ҐАНОК ЇЖАК");
        row("Russian KOI8-R", "C", "koi8-r", "KOI8-R", "Привет ёж", upper, "ПРИВЕТ ЁЖ");
        row("Russian KOI8-R lower", "C", "KOI8-R", "KOI8-R", "ПРИВЕТ", lower, "привет");
        row("Greek 1253", "el_GR.UTF-8", "", "CP1253", "έλα όχι ύψος", upper, "ΈΛΑ ΌΧΙ ΎΨΟΣ");
        row("Greek final sigma", "el_GR", "", "CP1253", "ΟΔΟΣ", lower, "οδοσ");
        row("Turkish 1254", "tr_TR.UTF-8", "", "CP1254", "ılık istanbul", upper, "ILIK İSTANBUL");
        row("Turkish 1254 lower", "tr_TR", "", "CP1254", "ILIK İZMİR", lower, "ılık izmir");
        row("Hebrew 1255 has no case", "he_IL", "", "CP1255", "שלום abc", upper, "שלום ABC");
        // É is not in 1256, so é stays.
        row("Arabic 1256", "ar_EG", "", "CP1256", "مرحبا é", upper, "مرحبا é");
        row("Lithuanian 1257", "lt_LT", "", "CP1257", "ąčęėįšųūž", upper, "ĄČĘĖĮŠŲŪŽ");
        row("Vietnamese 1258", "vi_VN", "", "CP1258", "đường ơ ư", upper, "ĐƯỜNG Ơ Ư");
        row("Thai 874", "th_TH", "", "CP874", "ไทย abc", sentence, "ไทย abc");
        row("ISO 8859-2 by name", "C", "iso-8859-2", "ISO-8859-2", "łódź", upper, "ŁÓDŹ");
        row("Japanese 932", "ja_JP.UTF-8", "", "CP932", "テスト ａｂｃ αβ жи", upper,
            "テスト ＡＢＣ ΑΒ ЖИ");
        row("Japanese 932 lower", "ja_JP", "", "CP932", "ＡＢＣ ΩΣ ЖИ ABC", lower,
            "ａｂｃ ωσ жи abc");
        row("Shift_JIS by name", "C", "shift_jis", "SHIFT_JIS", "カナ ｱｲ ｘ", upper, "カナ ｱｲ Ｘ");
        row("Chinese 936", "zh_CN.UTF-8", "", "CP936", "中文 ａｂ αω", upper, "中文 ＡＢ ΑΩ");
        row("Chinese GB18030 by name", "C", "gb18030", "GB18030", "中文 ａｂ ǎ €", upper,
            "中文 ＡＢ Ǎ €");
        row("Korean 949", "ko_KR", "", "CP949", "한국어 ａｂ αω", upper, "한국어 ＡＢ ΑΩ");
        row("Chinese 950", "zh_TW.UTF-8", "", "CP950", "中文 ａｂ αω", upper, "中文 ＡＢ ΑΩ");
        row("Chinese 950 proper", "zh_HK", "", "CP950", "ＡＢ ＣＤ", proper, "Ａｂ Ｃｄ");
    }
    void languages() {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, codePage);
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QVERIFY(SetTextLanguage(encoding, locale));
        const QByteArray input = Encode(text, codePage.constData());
        const QByteArray output = Encode(expected, codePage.constData());
        QVERIFY(!input.startsWith("<iconv"));
        QVERIFY(!output.startsWith("<iconv"));
        // The inputs are no UTF-8, or the reader would take them as UTF-8.
        QVERIFY(!IsStrictUtf8(input.constData(), input.size()));
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), kReadPiece}) {
            QCOMPARE(ConvertFileBytes(input, CaseMode(mode), piece), output + kCrLf);
        }
        // Keeping the format, a second run changes nothing more.
        const TextOptions keep{.keepFormat = true};
        QCOMPARE(ConvertFileBytes(output, CaseMode(mode), kReadPiece, keep), output);
    }

    // A long text of characters of one and two bytes in every order, in pieces that cut
    // characters anywhere, against each character mapped alone.
    void twoByteTextMapsEachCharacter_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("upper") << int(CaseMode::Upper);
        QTest::newRow("lower") << int(CaseMode::Lower);
        QTest::newRow("proper") << int(CaseMode::Proper);
    }
    void twoByteTextMapsEachCharacter() {
        QFETCH(int, mode);
        QVERIFY(SetTextLanguage("CP932", "C"));
        const QStringList words =
            QString::fromUtf8("テスト 日本語 ひらがな ＡＢＣ ｄｅｆ ｱｲｳ Tokyo "
                              "αβγ ΩΣ жизнь ЁЖ x Ｘｙ 東京")
                .split(u' ');
        QString text;
        QString expected;
        std::uint32_t seed = 99;
        bool upperNext = mode != int(CaseMode::Lower);
        for (int i = 0; i < 2000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            static constexpr char16_t kSeparators[] = u" \n\t";
            const QString word = words[int(seed >> 8) % words.size()] +
                                 kSeparators[seed >> 28 & 1 ? 0 : 1 + (seed >> 27 & 1)];
            for (const QChar c : word) {
                text.append(c);
                QChar mapped = upperNext ? c.toUpper() : c.toLower();
                expected.append(Encode(QString(mapped), "CP932").startsWith("<iconv") ? c : mapped);
                upperNext =
                    mode == int(CaseMode::Upper) || (mode == int(CaseMode::Proper) && c.isSpace());
            }
        }
        const QByteArray input = Encode(text, "CP932");
        const QByteArray output = Encode(expected, "CP932");
        QVERIFY(!input.startsWith("<iconv"));
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(45), kReadPiece}) {
            QCOMPARE(ConvertFileBytes(input, CaseMode(mode), piece), output + kCrLf);
        }
    }

    // In code pages of two bytes, only whole characters change: a trail byte that reads as an
    // ASCII letter stays, and bytes the code page does not define stay as they are.
    void trailBytesStay_data() {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("output");
        // テ is 83 65 in Shift_JIS: 65 reads as "e".
        QTest::newRow("trail byte e") << QByteArray("CP932")
                                      << QByteArray("\x83"
                                                    "e"
                                                    "x")
                                      << int(CaseMode::Upper)
                                      << QByteArray("\x83"
                                                    "eX");
        QTest::newRow("undefined pair keeps its trail") << QByteArray("CP932")
                                                        << QByteArray("\x85"
                                                                      "a"
                                                                      "b")
                                                        << int(CaseMode::Upper)
                                                        << QByteArray("\x85"
                                                                      "aB");
        QTest::newRow("lead byte at the end") << QByteArray("CP932") << QByteArray("ab\x83")
                                              << int(CaseMode::Upper) << QByteArray("AB\x83");
        QTest::newRow("lead byte before a line end")
            << QByteArray("CP936") << QByteArray("a\x81\nb") << int(CaseMode::Upper)
            << QByteArray("A\x81\nB");
        QTest::newRow("undefined bytes of 1252 stay")
            << QByteArray("CP1252") << QByteArray("\x81\x8D\x8F\x90\x9D x") << int(CaseMode::Upper)
            << QByteArray("\x81\x8D\x8F\x90\x9D X");
        QTest::newRow("gb18030 four bytes stay whole") << QByteArray("GB18030")
                                                       << QByteArray("\x81\x30\x81\x30"
                                                                     "a")
                                                       << int(CaseMode::Upper)
                                                       << QByteArray("\x81\x30\x81\x30"
                                                                     "A");
    }
    void trailBytesStay() {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, input);
        QFETCH(int, mode);
        QFETCH(QByteArray, output);
        QVERIFY(SetTextLanguage(encoding, "C"));
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), kReadPiece}) {
            QCOMPARE(ConvertFileBytes(input, CaseMode(mode), piece), output + kCrLf);
        }
    }

    // The block walk against the walk a character at a time, on random text in random pieces
    // (cut anywhere, in the middle of characters too), in every mode and on every tier.
    void blockWalkMatchesCharacterWalk_data() {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<int>("language");
        for (const char *encoding :
             {"CP932", "CP936", "CP949", "CP950", "GB18030", "EUC-JP", "BIG5-HKSCS"}) {
            QTest::newRow(encoding) << QByteArray(encoding) << int(CasingLanguage::Neutral);
        }
        QTest::newRow("CP932, Turkish") << QByteArray("CP932") << int(CasingLanguage::Turkish);
    }
    void blockWalkMatchesCharacterWalk() {
        QFETCH(QByteArray, encoding);
        QFETCH(int, language);
        const auto page = CodePage::Find(encoding, CasingLanguage(language));
        QVERIFY(page && page->hasLeadBytes());
        QRandomGenerator random(42);
        const auto restore = qScopeGuard([] { LimitKernelTier(KernelTier::Avx512); });
        for (int round = 0; round < 3; ++round) {
            const QByteArray input = RandomLeadText(*page, random, 24 * 1024);
            QList<qsizetype> cuts;
            for (qsizetype at = 0; at < input.size(); at += cuts.back()) {
                cuts.append(1 + random.bounded(round == 0 ? 8 : 700));
            }
            for (const CaseMode mode :
                 {CaseMode::Upper, CaseMode::Lower, CaseMode::Proper, CaseMode::Sentence}) {
                const QByteArray expected =
                    ConvertLegacy(*page, mode, input, {}, LegacyWalk::Characters);
                for (const KernelTier tier :
                     {KernelTier::Avx512, KernelTier::Avx2, KernelTier::Scalar}) {
                    LimitKernelTier(tier);
                    QCOMPARE(ConvertLegacy(*page, mode, input, cuts, LegacyWalk::Blocks), expected);
                    QCOMPARE(ConvertLegacy(*page, mode, input, {}, LegacyWalk::Blocks), expected);
                }
            }
        }
    }

    // Every byte of every single-byte code page in every mode, against a reference made from
    // the code page's own mapping (iconv's) and Qt's case mapping: a byte changes only into
    // the byte of its mapped character, when the code page has one. Turkish casing has its
    // own tables, so 1254 runs under both languages.
    void everyByteOfSingleByteCodePages_data() {
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<bool>("turkish");
        for (const char *name : kSingleByteCodePages) {
            QTest::newRow(name) << QByteArray(name) << false;
        }
        QTest::newRow("CP1254, Turkish") << QByteArray("CP1254") << true;
    }
    void everyByteOfSingleByteCodePages() {
        QFETCH(QByteArray, codePage);
        QFETCH(bool, turkish);
        QVERIFY(SetTextLanguage(codePage, turkish ? "tr_TR" : "C"));
        int code[256];
        for (int byte = 0; byte < 256; ++byte) {
            code[byte] = DecodeByte(static_cast<unsigned char>(byte), codePage.constData());
        }
        auto byteOf = [&](int mapped, int byte) {
            for (int other = 0; other < 256; ++other) {
                if (code[other] == mapped) {
                    return other;
                }
            }
            return byte;
        };
        auto convert = [&](int byte, bool upper) {
            if (code[byte] < 0) {
                return byte;
            }
            const auto c = char32_t(code[byte]);
            // İ has a lower case of two characters (i and a dot), so it stays.
            char32_t mapped = upper ? QChar::toUpper(c) : (c == 0x130 ? c : QChar::toLower(c));
            if (turkish && (c == 'i' || c == 'I' || c == 0x130)) {
                mapped = upper ? (c == 'i' ? 0x130 : c) : (c == 'I' ? 0x131 : 'i');
            }
            return mapped == c ? byte : byteOf(int(mapped), byte);
        };
        // Two orders: from NUL on, and from a letter on (which proper and sentence case take
        // as their first character); and a longer text of any bytes, one in four a separator,
        // so that word starts fall on every place of a vector block and of a piece.
        QList<QByteArray> inputs;
        for (const int start : {0, 0xC1}) {
            QByteArray input;
            for (int i = 0; i < 256; ++i) {
                input.append(static_cast<char>((start + i) % 256));
            }
            inputs.append(input);
        }
        QByteArray mixed;
        std::uint32_t seed = 12345;
        for (int i = 0; i < 3000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t draw = seed >> 8;
            mixed.append(draw % 4 == 0 ? " \t\n\0"[draw / 4 % 4] : static_cast<char>(draw / 16));
        }
        inputs.append(mixed);
        for (const QByteArray &input : inputs) {
            for (const CaseMode mode :
                 {CaseMode::Upper, CaseMode::Lower, CaseMode::Proper, CaseMode::Sentence}) {
                QByteArray expected;
                bool upperNext = mode != CaseMode::Lower;
                for (const char c : input) {
                    const auto byte = static_cast<unsigned char>(c);
                    expected.append(static_cast<char>(convert(byte, upperNext)));
                    upperNext = mode == CaseMode::Upper ||
                                (mode == CaseMode::Proper &&
                                 (byte == 0 || (byte >= 9 && byte <= 13) || byte == 32));
                }
                // Every byte table path the processor has: vectors of 64 or 32 bytes, or none.
                for (const KernelTier widest :
                     {KernelTier::Avx512, KernelTier::Avx2, KernelTier::Scalar}) {
                    LimitKernelTier(widest);
                    for (const qsizetype piece : {kReadPiece, qsizetype(7), qsizetype(45)}) {
                        QCOMPARE(ConvertFileBytes(input, mode, piece), expected + kCrLf);
                    }
                }
                LimitKernelTier(KernelTier::Avx512);
            }
        }
    }

    // Turkish casing in UTF-8, UTF-16 and 1254, and the same text under another locale.
    void turkishCasing_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("form"); // UTF-8, UTF-16LE, CP1254
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        const QString upperTr = QString::fromUtf8("İSTANBUL ILIK İZMİR");
        const QString upperEn = QString::fromUtf8("ISTANBUL ILIK İZMIR");
        const QString lowerTr = QString::fromUtf8("istanbul ılık izmir");
        // Elsewhere İ stays in lower case: its lower case is two characters.
        const QString lowerEn = QString::fromUtf8("istanbul ilik İzmir");
        for (const char *form : {"UTF-8", "UTF-16LE", "CP1254"}) {
            const QByteArray f(form);
            QTest::newRow(qPrintable(f + " upper, tr"))
                << QByteArray("tr_TR.UTF-8") << f << int(CaseMode::Upper) << upperTr;
            QTest::newRow(qPrintable(f + " upper, en"))
                << QByteArray("en_US.UTF-8") << f << int(CaseMode::Upper) << upperEn;
            QTest::newRow(qPrintable(f + " lower, az"))
                << QByteArray("az_AZ") << f << int(CaseMode::Lower) << lowerTr;
            QTest::newRow(qPrintable(f + " lower, en"))
                << QByteArray("en_US.UTF-8") << f << int(CaseMode::Lower) << lowerEn;
        }
    }
    void turkishCasing() {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, form);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        const QString text = QString::fromUtf8("istanbul ILIK İzmir");
        // The 1254 text read under a non-Turkish locale needs its code page named.
        QVERIFY(SetTextLanguage(form == "CP1254" ? form : QByteArray(), locale));
        QByteArray input, output;
        if (form == "UTF-16LE") {
            input = "\xFF\xFE" + Encode(text, "UTF-16LE");
            output = "\xEF\xBB\xBF" + expected.toUtf8();
        } else {
            input = Encode(text, form.constData());
            output = Encode(expected, form.constData());
        }
        QCOMPARE(ConvertFileBytes(input, CaseMode(mode)), output + kCrLf);
        QCOMPARE(ConvertFileBytes(input, CaseMode(mode), 3), output + kCrLf);
    }
};

QTEST_GUILESS_MAIN(TestCodePages)
#include "test_code_pages.moc"
