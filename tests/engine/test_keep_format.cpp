#include "engine/case_modes.h"
#include "engine/content_conversion.h"
#include "engine/stream_conversion.h"
#include "engine_test_tools.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace lettrova;
using namespace engine_test;

namespace {

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values) {
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

const TextOptions kKeep{.keepFormat = true};

// Converts `input` fed through a pipe (so it cannot be read twice) into a file.
QByteArray ConvertThroughPipe(const QByteArray &input, CaseMode mode, const TextOptions &options,
                              const QString &outputPath) {
    int ends[2];
    if (pipe(ends) != 0) {
        return "<no pipe>";
    }
    std::thread feeder([&] {
        for (qsizetype at = 0; at < input.size();) {
            const ssize_t done = write(ends[1], input.constData() + at, input.size() - at);
            if (done <= 0) {
                break;
            }
            at += done;
        }
        close(ends[1]);
    });
    const int out = open(QFile::encodeName(outputPath).constData(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    try {
        ConvertStream(mode, ends[0], out, options);
    } catch (...) {
        feeder.join();
        close(ends[0]);
        close(out);
        throw;
    }
    feeder.join();
    close(ends[0]);
    close(out);
    return ReadFile(outputPath);
}

} // namespace

// Outputs that keep the input's format, from bytes, files and streams.
class TestKeepFormat : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void keepsFormat_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("output"); // nothing appended
        const int upper = int(CaseMode::Upper), lower = int(CaseMode::Lower),
                  proper = int(CaseMode::Proper), sentence = int(CaseMode::Sentence);

        QTest::newRow("empty file") << QByteArray() << upper << QByteArray("EMPTY FILE");
        QTest::newRow("ascii, no CR LF added")
            << QByteArray("ab\r\n") << upper << QByteArray("AB\r\n");
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF\xC3\x89T\xC3\x89") << sentence
                                         << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9");
        QTest::newRow("utf-8 grows")
            << QByteArray("\xC9\x90") << upper << QByteArray("\xE2\xB1\xAF");
        QTest::newRow("utf-16le with mark")
            << Bytes({0xFF, 0xFE, 'a', 0, 0xC9, 0, ' ', 0, 'b', 0}) << proper
            << Bytes({0xFF, 0xFE, 'a', 0, 0xE9, 0, ' ', 0, 'B', 0});
        QTest::newRow("utf-16le surrogate pair")
            << Bytes({0xFF, 0xFE, 0x01, 0xD8, 0x28, 0xDC}) << upper
            << Bytes({0xFF, 0xFE, 0x01, 0xD8, 0x00, 0xDC});
        QTest::newRow("utf-16le lone surrogate is repaired")
            << Bytes({0xFF, 0xFE, 0x3D, 0xD8, 'a', 0}) << upper
            << Bytes({0xFF, 0xFE, 0xFD, 0xFF, 'A', 0});
        QTest::newRow("utf-16le odd last byte is one more character")
            << Bytes({0xFF, 0xFE, 'a', 0, 0xE9}) << upper << Bytes({0xFF, 0xFE, 'A', 0, 0xC9, 0});
        QTest::newRow("utf-16be with mark stays big-endian")
            << Bytes({0xFE, 0xFF, 0, 'a', 0, 0xE9, 0xD8, 0x01, 0xDC, 0x28}) << upper
            << Bytes({0xFE, 0xFF, 0, 'A', 0, 0xC9, 0xD8, 0x01, 0xDC, 0x00});
        QTest::newRow("utf-16be odd last byte")
            << Bytes({0xFE, 0xFF, 0, 'a', 0xE9}) << upper << Bytes({0xFE, 0xFF, 0, 'A', 0, 0xC9});
        QTest::newRow("legacy text stays in its code page")
            << QByteArray("caf\xE9 \x9C") << upper << QByteArray("CAF\xC9 \x8C");
        QTest::newRow("legacy after long ascii")
            << QByteArray(5000, 'a') + "\xE9" << lower << QByteArray(5000, 'a') + "\xE9";
        QTest::newRow("legacy after long ascii, upper")
            << QByteArray(70000, 'a') + "\xE9\xC3\xA9" << upper
            << QByteArray(70000, 'A') + "\xC9\xC3\xA9";
    }
    void keepsFormat() {
        QFETCH(QByteArray, input);
        QFETCH(int, mode);
        QFETCH(QByteArray, output);
        const auto caseMode = CaseMode(mode);
        for (const qsizetype piece : {qsizetype(1), qsizetype(3), kReadPiece}) {
            QCOMPARE(ConvertFileBytes(input, caseMode, piece, kKeep), output);
        }
        // A second run over its own output changes nothing.
        QCOMPARE(ConvertFileBytes(output, caseMode, kReadPiece, kKeep), output);

        QVERIFY(WriteBytes(path("in.txt"), input));
        ConvertFile(caseMode, path("in.txt"), path("out.txt"), kKeep);
        QCOMPARE(ReadFile(path("out.txt")), output);
        ConvertFile(caseMode, path("out.txt"), path("out.txt"), kKeep);
        QCOMPARE(ReadFile(path("out.txt")), output);

        QCOMPARE(ConvertThroughPipe(input, caseMode, kKeep, path("stream.txt")), output);
        // Without the option, a stream gives what a file gives.
        QCOMPARE(ConvertThroughPipe(input, caseMode, {}, path("stream.txt")),
                 ConvertFileBytes(input, caseMode));
    }

    // A stream larger than the pieces it is read in, whose last byte decides its encoding.
    void longStreamDecidedAtItsEnd() {
        QByteArray input;
        for (int i = 0; i < 40000; ++i) {
            input += "w\xC3\xB6rd ";
        }
        const QByteArray utf8 = input;
        QCOMPARE(ConvertThroughPipe(utf8, CaseMode::Upper, kKeep, path("s.txt")),
                 ConvertFileBytes(utf8, CaseMode::Upper, kReadPiece, kKeep));
        input += "\xE9";
        const QByteArray legacy = ConvertThroughPipe(input, CaseMode::Proper, {}, path("s.txt"));
        QCOMPARE(legacy, ConvertFileBytes(input, CaseMode::Proper));
        QVERIFY(legacy.startsWith("W\xE3\xB6rd W\xE3\xB6rd ")); // read as Windows-1252
    }
};

QTEST_GUILESS_MAIN(TestKeepFormat)
#include "test_keep_format.moc"
