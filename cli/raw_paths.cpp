#include "cli/raw_paths.h"

#include "app/failure.h"
#include "engine/native_names.h"
#include "engine/platform_files.h"
#include "engine/text_encoding.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace lettrova::cli {
QString ArgumentText(const QByteArray &bytes) {
    return native::PathText(bytes);
}

QByteArray ArgumentBytes(const QString &text) {
    return native::PathBytes(text);
}

bool IsUtf8Name(const QByteArray &bytes) {
    return IsStrictUtf8(bytes.constData(), bytes.size());
}

QString EngineInputPath(const QByteArray &bytes) {
    if (IsUtf8Name(bytes)) {
        return QString::fromUtf8(bytes);
    }
    QString path;
    const int error = platform::HoldHandle(bytes, false, path);
    if (error == ENOTSUP) {
        // No handles to hold: the engine opens the name by its bytes, carried as escapes.
        struct stat status {};
        if (::stat(bytes.constData(), &status) != 0) {
            throw Failure(SystemErrorText(errno));
        }
        return native::PathText(bytes);
    }
    if (error != 0) {
        throw Failure(SystemErrorText(error));
    }
    return path;
}

EngineOutput EngineOutputPath(const QByteArray &bytes) {
    if (IsUtf8Name(bytes)) {
        return {QString::fromUtf8(bytes), {}};
    }
    // An existing target is replaced through its handle, which keeps its mode as any output.
    QString path;
    const int error = platform::HoldHandle(bytes, false, path);
    if (error == ENOTSUP) {
        return {native::PathText(bytes), {}}; // the writer opens it by its bytes
    }
    if (error == 0) {
        return {path, {}};
    }
    QString folder;
    if (const int folderError = platform::HoldHandle(native::FolderBytes(bytes), true, folder);
        folderError != 0) {
        throw Failure(SystemErrorText(folderError));
    }
    static std::atomic<int> counter{0};
    const QString standIn =
        folder +
        QStringLiteral("/.lettrova-cli-%1-%2.new").arg(::getpid()).arg(counter.fetch_add(1));
    return {standIn, bytes};
}

void FinishOutput(const EngineOutput &output) {
    if (output.renameTo.isEmpty()) {
        return;
    }
    if (std::rename(QFile::encodeName(output.path).constData(), output.renameTo.constData()) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(output.path).constData());
        throw Failure(SystemErrorText(error));
    }
}

QByteArray TerminalSafeBytes(const QByteArray &bytes) {
    QByteArray safe = bytes;
    for (char &byte : safe) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 32 || code == 127) {
            byte = '?';
        }
    }
    // C1 controls (U+0080 to U+009F) as UTF-8: C2 80 to C2 9F.
    for (qsizetype i = 0; i + 1 < safe.size(); ++i) {
        const auto lead = static_cast<unsigned char>(safe[i]);
        const auto next = static_cast<unsigned char>(safe[i + 1]);
        if (lead == 0xC2 && next >= 0x80 && next <= 0x9F) {
            safe.replace(i, 2, "?");
        }
    }
    return safe;
}

} // namespace lettrova::cli
