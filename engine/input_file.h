#pragma once

#include "engine/byte_source.h"
#include "engine/text_encoding.h"

#include <QString>

#include <memory>

namespace lettrova {

// An input file opened for reading, without blocking; only regular files pass. Throws Failure
// with the system's description when the path cannot be opened, and a clear one for anything
// but a regular file.
class InputFile : public ByteSource {
public:
    explicit InputFile(const QString &path);
    ~InputFile() override;
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    qint64 size() const override { return m_size; }
    qsizetype read(char *data, qsizetype size) override;
    void seek(qint64 position) override;
    // True when the content may be converted while it is read: the file's reported length is
    // not 0 and it is no UTF-16, whose rules need the first bytes first.
    bool isSingleByteOrUtf8();
    // The byte order that the file's byte-order mark announces (None for a file of reported
    // length 0 or without the mark).
    Utf16Order utf16Order();
    // The rest of the file by the reader's rules (empty, UTF-16, UTF-8, Windows-1252).
    FileContent readWhole();
    // From now on, pieces read while converting come from the file mapped into memory, read
    // in place instead of copied; false where it cannot be mapped (it is read as before).
    bool mapForReading();
    MappedFile *mapping() override { return m_mapped.get(); }

private:
    int m_fd = -1;
    qint64 m_size = 0;
    std::unique_ptr<MappedFile> m_mapped;
};

} // namespace lettrova
