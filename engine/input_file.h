#pragma once

#include "engine/content_conversion.h"
#include "engine/text_encoding.h"

#include <QString>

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
    // The rest of the file by the reader's rules (empty, UTF-16, UTF-8, Windows-1252).
    FileContent readWhole();

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

} // namespace lettrova
