#include "engine/temporary_names.h"

#include "engine/directory_reader.h"
#include "engine/platform_files.h"

#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace lettrova {
namespace {

constexpr char kPrefix[] = ".lettrova-";
constexpr char kSuffix[] = ".tmp";

// Stands for the boot in the names of a process that knows no boot id.
constexpr char kNoBoot[] = "000000000000";

// The first twelve hex digits of the boot id, or "" where there is none (on other systems).
const QByteArray &BootTag() {
    static const QByteArray tag = [] {
        const QByteArray id = platform::BootId();
        return id.size() >= 12 && id.left(12) != kNoBoot ? id.left(12) : QByteArray();
    }();
    return tag;
}

// Whether a leftover name is ours and belongs to a process that can no longer finish it.
bool IsDeadTemporary(const QByteArray &name) {
    if (!name.startsWith(kPrefix) || !name.endsWith(kSuffix)) {
        return false;
    }
    const QList<QByteArray> parts =
        name.mid(sizeof kPrefix - 1, name.size() - (sizeof kPrefix - 1) - (sizeof kSuffix - 1))
            .split('-');
    if (parts.size() != 3 || parts[0].size() != 12) {
        return false; // an older form, or not ours: nothing proves it dead
    }
    // Where either side knows no boot id, only the process id can tell.
    if (parts[0] != BootTag() && parts[0] != kNoBoot && !BootTag().isEmpty()) {
        return true; // left by an earlier boot
    }
    bool isNumber = false;
    const qlonglong pid = parts[1].toLongLong(&isNumber);
    if (!isNumber || pid <= 0 || pid == getpid()) {
        return false;
    }
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

QByteArray TemporaryNameIn(const QByteArray &folder) {
    const QByteArray tag = BootTag().isEmpty() ? QByteArray(kNoBoot) : BootTag();
    return folder + '/' + kPrefix + tag + '-' + QByteArray::number(getpid()) + '-' +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36) + kSuffix;
}

void RemoveDeadTemporaries(const QByteArray &folder) {
    static std::mutex mutex;
    static QSet<QByteArray> seen;
    {
        std::lock_guard lock(mutex);
        if (seen.contains(folder)) {
            return;
        }
        seen.insert(folder);
    }
    native::DirectoryReader reader(folder);
    if (!reader.isOpen()) {
        return;
    }
    int error = 0;
    while (const dirent *item = reader.next(error)) {
        if (item->d_name[0] == '.' && IsDeadTemporary(QByteArray(item->d_name))) {
            unlinkat(reader.descriptor(), item->d_name, 0);
        }
    }
}

} // namespace lettrova
