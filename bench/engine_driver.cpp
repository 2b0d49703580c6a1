// A stand-in for the command line while measuring the engine alone:
// lettrova-engine-driver -m upper|lower|proper|sentence -o DIR -q FILE...
#include "app/failure.h"
#include "engine/case_modes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

// Flags are read one by one: "-m" and "-o" consume the following argument, "-q" is accepted and
// ignored, and every other argument is taken as an input file.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    lettrova::CaseMode mode = lettrova::CaseMode::Upper;
    QString outputFolder;
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("-m") && i + 1 < args.size()) {
            const QString name = args[++i];
            // Any mode name other than lower, proper or sentence falls back to Upper, so "-m
            // title" converts to upper case.
            mode = name == QLatin1String("lower")      ? lettrova::CaseMode::Lower
                   : name == QLatin1String("proper")   ? lettrova::CaseMode::Proper
                   : name == QLatin1String("sentence") ? lettrova::CaseMode::Sentence
                                                       : lettrova::CaseMode::Upper;
        } else if (arg == QLatin1String("-o") && i + 1 < args.size()) {
            outputFolder = args[++i];
        } else if (arg != QLatin1String("-q")) {
            files << arg;
        }
    }
    int status = 0;
    for (const QString &file : files) {
        try {
            // The output keeps the input's file name inside the output folder, e.g. "-o out" with
            // "in/a.txt" writes "out/a.txt".
            lettrova::ConvertFile(mode, file, outputFolder + '/' + QFileInfo(file).fileName());
        } catch (const lettrova::Failure &failure) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(failure.description()));
            status = 1;
        }
    }
    return status;
}
