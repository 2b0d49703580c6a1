#include "cli/console_output.h"

#include "cli/raw_paths.h"

#include <QFile>

namespace lettrova::cli {

void Write(std::FILE *stream, const QString &text) {
    const QByteArray bytes = QFile::encodeName(text);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

void WriteError(const QString &text) {
    Write(stderr, kProgramName + QStringLiteral(": ") + TerminalSafe(text) + QLatin1Char('\n'));
}

void WriteErrorLine(const QByteArray &path, const QString &description) {
    const QByteArray line = kProgramName.toUtf8() + ": " + TerminalSafeBytes(path) + ": " +
                            TerminalSafe(description).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

QString TerminalSafe(const QString &text) {
    QString safe = text;
    for (QChar &character : safe) {
        const char16_t code = character.unicode();
        if (code < 32 || (code >= 127 && code <= 159)) {
            character = QLatin1Char('?');
        }
    }
    return safe;
}

} // namespace lettrova::cli
