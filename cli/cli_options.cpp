#include "cli/cli_options.h"

#include "engine/locale_defaults.h"

#include <QCommandLineParser>

#include <array>
#include <utility>

namespace lettrova::cli {
namespace {

const std::array<std::pair<QString, CaseMode>, 4> kModeNames{{
    {QStringLiteral("upper"), CaseMode::Upper},
    {QStringLiteral("lower"), CaseMode::Lower},
    {QStringLiteral("proper"), CaseMode::Proper},
    {QStringLiteral("sentence"), CaseMode::Sentence},
}};

} // namespace

bool ParseCliOptions(const QStringList &arguments, CliOptions &options, QString &error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Changes the letter case of the whole content of files and writes each "
                       "result to a file of the same name in the output folder."));
    const QCommandLineOption modeOption(
        {QStringLiteral("m"), QStringLiteral("mode")},
        QStringLiteral("Case mode: upper, lower, proper or sentence (default upper)."),
        QStringLiteral("MODE"), QStringLiteral("upper"));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Output folder (required)."),
                                          QStringLiteral("DIR"));
    const QCommandLineOption extOption(
        {QStringLiteral("e"), QStringLiteral("ext")},
        QStringLiteral("For folder arguments: only files with this extension, such as txt "
                       "(default *: every file)."),
        QStringLiteral("EXT"));
    const QCommandLineOption dryRunOption(
        {QStringLiteral("n"), QStringLiteral("dry-run")},
        QStringLiteral("Convert nothing; print INPUT<TAB>OUTPUT per file in run order."));
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Show no progress."));
    const QCommandLineOption encodingOption(
        QStringLiteral("encoding"),
        QStringLiteral("Read text that is neither UTF-16 nor UTF-8 in this code page, and write it "
                       "back in it: any name iconv knows, such as windows-1251, koi8-r, "
                       "iso-8859-2, shift_jis or gb18030 (default: the code page Windows uses "
                       "for the locale's language, from LC_ALL, else LC_CTYPE, else LANG; "
                       "windows-1252 for Western languages, C and POSIX)."),
        QStringLiteral("NAME"));
    const QCommandLineOption localeOption(
        QStringLiteral("locale"),
        QStringLiteral("Take the default code page and the casing language from this locale "
                       "instead of the environment's; tr_TR or az_AZ pair i with \u0130 and "
                       "\u0131 with I, every other locale keeps the same rules everywhere."),
        QStringLiteral("NAME"));
    parser.addOptions({modeOption, outputOption, extOption, dryRunOption, quietOption});
    parser.addOptions({encodingOption, localeOption});
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("Files to convert; a folder adds the files of "
                                                "its whole tree."),
                                 QStringLiteral("PATH..."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();

    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    if (parser.isSet(helpOption)) {
        parser.showHelp(0);
    }
    if (parser.isSet(versionOption)) {
        parser.showVersion();
    }

    const QString modeName = parser.value(modeOption);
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
    if (!parser.isSet(outputOption)) {
        error = QStringLiteral("Missing output folder: use -o DIR.");
        return false;
    }
    options.outputFolder = parser.value(outputOption);
    // The folder prompt's rule: the answer follows "*." exactly as typed; an empty answer there
    // adds nothing, so here it is a mistake.
    const QString extension =
        parser.isSet(extOption) ? parser.value(extOption) : QStringLiteral("*");
    if (extension.isEmpty()) {
        error = QStringLiteral("Empty extension: use -e EXT, or * for every file.");
        return false;
    }
    options.folderPattern = QStringLiteral("*.") + extension;
    options.dryRun = parser.isSet(dryRunOption);
    options.quiet = parser.isSet(quietOption);
    options.paths = parser.positionalArguments();
    options.encoding = parser.value(encodingOption);
    options.locale = parser.value(localeOption);
    if ((parser.isSet(encodingOption) && options.encoding.isEmpty()) ||
        !SetTextLanguage(options.encoding.toUtf8(), options.locale.toUtf8())) {
        error = QStringLiteral("Unknown encoding '%1': use an ASCII-compatible code page that "
                               "iconv -l lists, such as windows-1251.")
                    .arg(options.encoding);
        return false;
    }
    return true;
}

} // namespace lettrova::cli
