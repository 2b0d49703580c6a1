#include "cli/file_job.h"

#include "app/failure.h"
#include "batch/batch_run.h"
#include "cli/keep_format.h"
#include "cli/raw_paths.h"
#include "engine/atomic_writer.h"
#include "engine/byte_source.h"
#include "engine/content_conversion.h"
#include "engine/descriptor_io.h"
#include "engine/platform_files.h"
#include "engine/replace_group.h"
#include "engine/text_encoding.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lettrova::cli {
namespace {

constexpr qsizetype kBinaryProbe = 8000;

class Descriptor {
public:
    explicit Descriptor(const QByteArray &path, int flags)
        : m_fd(::open(path.constData(), flags | O_CLOEXEC)) {
        if (m_fd < 0) {
            throw Failure(SystemErrorText(errno));
        }
    }
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return m_fd; }

    // Reads up to `size` bytes; fewer only at the end.
    qsizetype read(char *data, qsizetype size) { return ReadFull(m_fd, data, size); }

private:
    int m_fd;
};

struct stat StatusOf(const Descriptor &file) {
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0) {
        throw Failure(SystemErrorText(errno));
    }
    return status;
}

// Copies the file's bytes to `backup` as a new file, then gives the copy the file's mode and
// times and waits until its bytes are written out. An existing backup is removed first rather
// than replaced: a replaced file waits in the run's group of outputs, where mode and times set
// now would be lost, while a new one is in place at once. The group's flush, which comes before
// the file itself is replaced, then makes the backup durable too (it lies in the same folder).
// A kill in between leaves the file's old content in the file itself.
void WriteBackup(const QByteArray &input, const QByteArray &backup) {
    Descriptor file(input, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    const struct stat status = StatusOf(file);
    if (!S_ISREG(status.st_mode)) {
        return; // the conversion refuses it with its own description
    }
    struct stat old {};
    if (::lstat(backup.constData(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) {
            throw Failure(SystemErrorText(EISDIR));
        }
        if (::unlink(backup.constData()) != 0) {
            throw Failure(SystemErrorText(errno));
        }
    }
    const EngineOutput target = EngineOutputPath(backup);
    {
        AtomicWriter writer(target.path);
        ForEachPiece(file, kReadPiece,
                     [&](const char *data, qsizetype size) { writer.write(data, size); });
        writer.commit();
    }
    FinishOutput(target);
    Descriptor copy(backup, O_RDONLY | O_NOFOLLOW);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (::fchmod(copy.fd(), status.st_mode & 07777) != 0 || ::futimens(copy.fd(), times) != 0) {
        throw Failure(SystemErrorText(errno));
    }
    if (const int error = platform::WaitForWriteOut(copy.fd());
        error != 0 && error != ENOSYS && error != ESPIPE && error != EINVAL) {
        throw Failure(SystemErrorText(error));
    }
}

} // namespace

bool LooksBinary(const QByteArray &head) {
    if (StartsUtf16(head.constData(), head.size())) {
        return false;
    }
    return head.left(kBinaryProbe).contains('\0');
}

QByteArray ReadFileHead(const QByteArray &path, qsizetype size) {
    Descriptor file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!S_ISREG(StatusOf(file).st_mode)) {
        return {};
    }
    QByteArray head(size, Qt::Uninitialized);
    head.truncate(file.read(head.data(), size));
    return head;
}

QByteArray ReadWholeFile(const QByteArray &path) {
    Descriptor file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    const struct stat status = StatusOf(file);
    if (S_ISDIR(status.st_mode)) {
        throw Failure(SystemErrorText(EISDIR));
    }
    if (!S_ISREG(status.st_mode)) {
        throw Failure(QStringLiteral("Not a regular file"));
    }
    QByteArray bytes;
    char buffer[65536];
    for (qsizetype got; (got = file.read(buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, got);
    }
    return bytes;
}

QByteArray ConvertedBytesOf(const QByteArray &fileBytes, const JobSettings &settings) {
    if (settings.keepFormat) {
        return ConvertBytesKeepingFormat(fileBytes, settings.mode);
    }
    return ConvertFileBytes(fileBytes, settings.mode);
}

JobResult ConvertOneFile(const QByteArray &input, const QByteArray &output,
                         const JobSettings &settings,
                         const std::function<void(const QString &)> &onOutputPath) {
    if (input.isEmpty()) {
        throw Failure(kEmptyItemDescription);
    }
    const QString inputPath = EngineInputPath(input);
    // A new content of the input that still waits in the run's group goes in place first.
    if (ReplaceGroup *group = ReplaceGroup::current()) {
        group->settleBefore(inputPath);
    }
    if (!settings.convertBinary && LooksBinary(ReadFileHead(input, kBinaryProbe))) {
        return JobResult::SkippedBinary;
    }
    struct stat before {};
    if (settings.preserveTimes && ::stat(input.constData(), &before) != 0) {
        throw Failure(SystemErrorText(errno));
    }
    if (!settings.backupSuffix.isEmpty()) {
        WriteBackup(input, input + settings.backupSuffix);
    }
    const EngineOutput target = EngineOutputPath(output);
    if (onOutputPath) {
        onOutputPath(target.path);
    }
    if (settings.keepFormat) {
        ConvertFileKeepingFormat(settings.mode, inputPath, target.path);
    } else {
        ConvertFile(settings.mode, inputPath, target.path);
    }
    FinishOutput(target);
    if (settings.preserveTimes) {
        // A replaced output may still wait in the run's group: its time is set once it is in
        // place.
        if (ReplaceGroup *group = ReplaceGroup::current()) {
            group->settleBefore(target.path);
        }
        const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        if (::utimensat(AT_FDCWD, output.constData(), times, 0) != 0) {
            throw Failure(SystemErrorText(errno));
        }
    }
    return JobResult::Converted;
}

} // namespace lettrova::cli
