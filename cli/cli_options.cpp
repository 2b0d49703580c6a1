#include "cli/cli_options.h"

#include "cli/raw_paths.h"
#include "engine/locale_defaults.h"

#include <QCommandLineParser>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace lettrova::cli {
namespace {

const std::array<std::pair<QString, CaseMode>, 4> kModeNames{{
    {QStringLiteral("upper"), CaseMode::Upper},
    {QStringLiteral("lower"), CaseMode::Lower},
    {QStringLiteral("proper"), CaseMode::Proper},
    {QStringLiteral("sentence"), CaseMode::Sentence},
}};

const QString kExamples = QStringLiteral(
    "\nExamples:\n"
    "  lettrova-cli -m lower -o out notes.txt docs/\n"
    "      lower-case notes.txt and every file under docs/ into out/\n"
    "  lettrova-cli -i -b .orig -e txt docs/\n"
    "      upper-case every .txt file under docs/ where it is, keeping each old content as "
    "NAME.orig\n"
    "  lettrova-cli -t -o out --include '**/*.md' --exclude 'drafts/**' docs/\n"
    "      keep the folder tree under out/, Markdown only, drafts left out\n"
    "  lettrova-cli -k -m proper - < in.txt > out.txt\n"
    "      a filter from standard input to standard output that keeps the text's format\n"
    "  lettrova-cli -n --diff -k -i docs/\n"
    "      show what an in-place run would change, as a unified diff; nothing is written\n"
    "  find . -name '*.txt' -print0 | lettrova-cli -i -0 --files-from -\n"
    "      convert the files that find lists, NUL-separated\n");

// The options, in the order the help lists them; the parser is asked for each by its long name.
QList<QCommandLineOption> Options() {
    return {
        QCommandLineOption(
            {QStringLiteral("m"), QStringLiteral("mode")},
            QStringLiteral("Case mode: upper, lower, proper or sentence (default upper)."),
            QStringLiteral("MODE"), QStringLiteral("upper")),
        QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                           QStringLiteral("Output folder (this or -i is required)."),
                           QStringLiteral("DIR")),
        QCommandLineOption(
            {QStringLiteral("e"), QStringLiteral("ext")},
            QStringLiteral("For folder arguments: only files with this extension, such as txt "
                           "(default *: every file)."),
            QStringLiteral("EXT")),
        QCommandLineOption(
            {QStringLiteral("n"), QStringLiteral("dry-run")},
            QStringLiteral("Convert nothing; print INPUT<TAB>OUTPUT per file in run order.")),
        QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")},
                           QStringLiteral("Show no progress.")),
        QCommandLineOption(
            {QStringLiteral("i"), QStringLiteral("in-place")},
            QStringLiteral(
                "Convert every file where it is (folder arguments too, keeping the tree).")),
        QCommandLineOption(
            {QStringLiteral("b"), QStringLiteral("backup")},
            QStringLiteral(
                "With -i: keep the old content as NAME+SUFFIX, with its mode and times."),
            QStringLiteral("SUFFIX")),
        QCommandLineOption(
            {QStringLiteral("t"), QStringLiteral("keep-tree")},
            QStringLiteral(
                "With -o: a file found under a folder argument goes to the same relative "
                "path under DIR.")),
        QCommandLineOption(
            {QStringLiteral("k"), QStringLiteral("keep-format")},
            QStringLiteral("Keep the input's encoding and append nothing, so a second run changes "
                           "nothing.")),
        QCommandLineOption(
            {QStringLiteral("diff")},
            QStringLiteral("With -n: print a unified diff of what each file would become.")),
        QCommandLineOption(
            {QStringLiteral("0"), QStringLiteral("null")},
            QStringLiteral("End each record of the dry-run list and of --files-from with NUL.")),
        QCommandLineOption(
            {QStringLiteral("files-from")},
            QStringLiteral("Read the paths from FILE (- for standard input), one per line."),
            QStringLiteral("FILE")),
        QCommandLineOption(
            {QStringLiteral("include")},
            QStringLiteral("For folder arguments: only files whose path below the folder matches "
                           "GLOB (* within a folder, ** across folders). Repeatable."),
            QStringLiteral("GLOB")),
        QCommandLineOption(
            {QStringLiteral("exclude")},
            QStringLiteral("For folder arguments: leave out files whose path below the folder "
                           "matches GLOB; wins over --include. Repeatable."),
            QStringLiteral("GLOB")),
        QCommandLineOption(
            {QStringLiteral("binary")},
            QStringLiteral("Convert binary files too (NUL in the first 8000 bytes, not UTF-16); by "
                           "default they are skipped.")),
        QCommandLineOption(
            {QStringLiteral("j"), QStringLiteral("jobs")},
            QStringLiteral(
                "Convert with N workers (default: the number of processors); the results "
                "are those of one worker."),
            QStringLiteral("N")),
        QCommandLineOption({QStringLiteral("preserve-times")},
                           QStringLiteral("The output keeps the input's modification time.")),
        QCommandLineOption(
            {QStringLiteral("encoding")},
            QStringLiteral(
                "Read text that is neither UTF-16 nor UTF-8 in this code page, and write it "
                "back in it: any name iconv knows, such as windows-1251, koi8-r, "
                "iso-8859-2, shift_jis or gb18030 (default: the code page Windows uses "
                "for the locale's language, from LC_ALL, else LC_CTYPE, else LANG; "
                "windows-1252 for Western languages, C and POSIX)."),
            QStringLiteral("NAME")),
        QCommandLineOption(
            {QStringLiteral("locale")},
            QStringLiteral("Take the default code page and the casing language from this locale "
                           "instead of the environment's; tr_TR or az_AZ pair i with \u0130 and "
                           "\u0131 with I, every other locale keeps the same rules everywhere."),
            QStringLiteral("NAME")),
    };
}

} // namespace

bool ParseCliOptions(const QByteArrayList &rawArguments, CliOptions &options, QString &error) {
    QStringList arguments;
    for (const QByteArray &raw : rawArguments) {
        arguments << ArgumentText(raw);
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Changes the letter case of the whole content of files and writes each "
                       "result to a file of the same name in the output folder, or in place "
                       "with -i."));
    parser.addOptions(Options());
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("Files to convert; a folder adds the files of "
                                                "its whole tree; - alone filters standard input "
                                                "to standard output."),
                                 QStringLiteral("PATH..."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();

    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    // --help-all is advertised by the help text; it prints the same help, Qt's own options
    // included.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        const QString help = parser.helpText() + kExamples;
        std::fputs(help.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        std::exit(0);
    }
    if (parser.isSet(versionOption)) {
        parser.showVersion();
    }

    const QString modeName = parser.value(QStringLiteral("mode"));
    bool modeKnown = false;
    for (const auto &[name, mode] : kModeNames) {
        if (name == modeName) {
            options.mode = mode;
            modeKnown = true;
        }
    }
    if (!modeKnown) {
        error = QStringLiteral("Unknown mode '%1': use upper, lower, proper or sentence.")
                    .arg(modeName);
        return false;
    }

    options.encoding = parser.value(QStringLiteral("encoding"));
    options.locale = parser.value(QStringLiteral("locale"));
    if ((parser.isSet(QStringLiteral("encoding")) && options.encoding.isEmpty()) ||
        !SetTextLanguage(options.encoding.toUtf8(), options.locale.toUtf8())) {
        error = QStringLiteral("Unknown encoding '%1': use an ASCII-compatible code page that "
                               "iconv -l lists, such as windows-1251.")
                    .arg(options.encoding);
        return false;
    }

    for (const QString &path : parser.positionalArguments()) {
        options.paths << ArgumentBytes(path);
    }
    options.filter = options.paths.size() == 1 && options.paths.constFirst() == "-";
    options.inPlace = parser.isSet(QStringLiteral("in-place"));
    options.keepTree = parser.isSet(QStringLiteral("keep-tree"));
    options.keepFormat = parser.isSet(QStringLiteral("keep-format"));
    options.diff = parser.isSet(QStringLiteral("diff"));
    options.dryRun = parser.isSet(QStringLiteral("dry-run")) || options.diff;
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    options.nullSeparated = parser.isSet(QStringLiteral("null"));
    options.convertBinary = parser.isSet(QStringLiteral("binary"));
    options.preserveTimes = parser.isSet(QStringLiteral("preserve-times"));
    options.includes = parser.values(QStringLiteral("include"));
    options.excludes = parser.values(QStringLiteral("exclude"));
    options.hasFilesFrom = parser.isSet(QStringLiteral("files-from"));
    options.filesFrom = ArgumentBytes(parser.value(QStringLiteral("files-from")));

    if (parser.isSet(QStringLiteral("backup"))) {
        options.backupSuffix = ArgumentBytes(parser.value(QStringLiteral("backup")));
        if (!options.inPlace) {
            error = QStringLiteral("-b/--backup needs -i.");
            return false;
        }
        if (options.backupSuffix.isEmpty() || options.backupSuffix.contains('/')) {
            error = QStringLiteral("Backup suffix must be non-empty and hold no \"/\".");
            return false;
        }
    }
    if (parser.isSet(QStringLiteral("jobs"))) {
        bool isNumber = false;
        options.jobs = parser.value(QStringLiteral("jobs")).toInt(&isNumber);
        if (!isNumber || options.jobs < 1) {
            error = QStringLiteral("Bad number of jobs '%1': use a whole number from 1.")
                        .arg(parser.value(QStringLiteral("jobs")));
            return false;
        }
    }
    if (options.filter) {
        if (parser.isSet(QStringLiteral("output")) || options.inPlace || options.hasFilesFrom ||
            options.dryRun || options.keepTree) {
            error = QStringLiteral("- reads standard input and writes standard output: it takes "
                                   "no -o, -i, -t, -n, --diff or --files-from.");
            return false;
        }
        return true;
    }
    if (options.paths.contains("-")) {
        error = QStringLiteral("- must be the only path.");
        return false;
    }
    if (options.inPlace && parser.isSet(QStringLiteral("output"))) {
        error = QStringLiteral("-i and -o exclude each other: use one of them.");
        return false;
    }
    if (!options.inPlace && !parser.isSet(QStringLiteral("output"))) {
        error = QStringLiteral("Missing output folder: use -o DIR, or -i.");
        return false;
    }
    options.outputFolder = parser.value(QStringLiteral("output"));
    // The folder prompt's rule: the answer follows "*." exactly as typed; an empty answer there
    // adds nothing, so here it is a mistake.
    const QString extension = parser.isSet(QStringLiteral("ext"))
                                  ? parser.value(QStringLiteral("ext"))
                                  : QStringLiteral("*");
    if (extension.isEmpty()) {
        error = QStringLiteral("Empty extension: use -e EXT, or * for every file.");
        return false;
    }
    options.folderPattern = QStringLiteral("*.") + extension;
    return true;
}

} // namespace lettrova::cli
