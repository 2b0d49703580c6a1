#include "cli/raw_paths.h"

#include "app/failure.h"
#include "engine/native_names.h"
#include "engine/text_encoding.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace lettrova::cli {
namespace {

QByteArray FolderOf(const QByteArray &path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return QByteArrayLiteral(".");
    }
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// An O_PATH handle's link, valid for the rest of the program.
QString HeldHandlePath(int fd) {
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

} // namespace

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
    const int fd = ::open(bytes.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        throw Failure(SystemErrorText(errno));
    }
    return HeldHandlePath(fd);
}

EngineOutput EngineOutputPath(const QByteArray &bytes) {
    if (IsUtf8Name(bytes)) {
        return {QString::fromUtf8(bytes), {}};
    }
    // An existing target is replaced through its handle, which keeps its mode as any output.
    const int fd = ::open(bytes.constData(), O_PATH | O_CLOEXEC);
    if (fd >= 0) {
        return {HeldHandlePath(fd), {}};
    }
    const QByteArray folder = FolderOf(bytes);
    const int folderFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        throw Failure(SystemErrorText(errno));
    }
    static std::atomic<int> counter{0};
    const QString standIn =
        HeldHandlePath(folderFd) +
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
