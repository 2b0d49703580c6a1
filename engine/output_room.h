#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace lettrova {

// Receives converted bytes in pieces, in order.
using ByteSink = std::function<void(const char *data, qsizetype size)>;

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

// An OutputRoom of its own for a consumer that takes bytes through a sink: a buffer of
// kSize bytes emptied into the sink whenever the room asked for is not left.
class SinkRoom : public OutputRoom {
public:
    static constexpr qsizetype kSize = 256 * 1024;

    explicit SinkRoom(const ByteSink &sink);
    char *room(qsizetype size, qsizetype &available) override;
    void filled(qsizetype size) override { m_used += size; }
    void flush() override;

private:
    const ByteSink &m_sink;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_used = 0;
};

// Copies bytes made elsewhere into the room, at most `SinkRoom::kSize / 2` at a time.
void CopyInto(OutputRoom &room, const char *data, qsizetype size);

} // namespace lettrova
