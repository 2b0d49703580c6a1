#pragma once

#include <QtGlobal>

namespace lettrova {

// Room in a consumer's own buffers for a producer to write its output into, so that the bytes
// are never copied again on their way out.
class OutputRoom {
public:
    virtual ~OutputRoom() = default;
    // At least `size` bytes to write into, and in `available` how many there are.
    virtual char *room(qsizetype size, qsizetype &available) = 0;
    // The first `size` bytes of the last room hold output, after all output filled before.
    // Bytes written into a room count only once filled; the next write needs a new room.
    virtual void filled(qsizetype size) = 0;
    // Passes every filled byte on to where the consumer sends it.
    virtual void flush() = 0;
};

} // namespace lettrova
