#include "engine/output_room.h"

#include <cstring>

namespace lettrova {

SinkRoom::SinkRoom(const ByteSink &sink)
    : m_sink(sink), m_buffer(std::make_unique_for_overwrite<char[]>(kSize)) {}

char *SinkRoom::room(qsizetype size, qsizetype &available) {
    if (kSize - m_used < size) {
        flush();
    }
    available = kSize - m_used;
    return m_buffer.get() + m_used;
}

void SinkRoom::flush() {
    if (m_used > 0) {
        m_sink(m_buffer.get(), m_used);
        m_used = 0;
    }
}

void CopyInto(OutputRoom &room, const char *data, qsizetype size) {
    while (size > 0) {
        qsizetype available = 0;
        char *to = room.room(qMin(size, SinkRoom::kSize / 2), available);
        const qsizetype count = qMin(size, available);
        std::memcpy(to, data, static_cast<size_t>(count));
        room.filled(count);
        data += count;
        size -= count;
    }
}

} // namespace lettrova
