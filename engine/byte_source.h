#pragma once

#include <QtGlobal>

namespace lettrova {

// Where a conversion that reads as it goes takes its bytes from: a file, or memory in tests.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual qint64 size() const = 0; // as it was when opened
    // Reads up to `size` bytes from the current position; fewer only at the end.
    virtual qsizetype read(char *data, qsizetype size) = 0;
    virtual void seek(qint64 position) = 0;
};

} // namespace lettrova
