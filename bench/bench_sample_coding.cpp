// Codes standard input with the sample list coding, for bench/sample_coding.sh.
// Usage: bench_sample_coding encode|decode < input > output
#include "app/build_config.h"
#include "samples/sample_list.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[]) {
    // A real application object, so the coding's event runs cost what they cost in the window.
    QCoreApplication app(argc, argv);
    const QString mode = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode != QLatin1String("encode") && mode != QLatin1String("decode")) {
        std::fputs("usage: bench_sample_coding encode|decode < input > output\n", stderr);
        return 2;
    }
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly)) {
        return 1;
    }
    const QByteArray input = in.readAll();
    const QString key = QString::fromUtf8(lettrova::build::kSampleKey);
    const QByteArray output =
        mode == QLatin1String("encode")
            ? lettrova::EncodeSampleList(QString::fromUtf8(input), key).toLatin1()
            : lettrova::DecodeSampleList(QString::fromLatin1(input), key).toUtf8();
    return out.write(output) == output.size() ? 0 : 1;
}
