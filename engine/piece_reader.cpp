#include "engine/piece_reader.h"

#include "engine/content_conversion.h"

#include <system_error>

namespace lettrova {

PieceReader::PieceReader(ByteSource &source, qsizetype pieceSize, bool ahead)
    : m_source(source), m_pieceSize(pieceSize), m_ahead(ahead),
      m_storage(
          std::make_unique_for_overwrite<char[]>((ahead ? kBuffers : 1) * (kHeadroom + pieceSize))),
      m_left(source.size()) {
    startThread();
}

PieceReader::~PieceReader() {
    stopThread();
}

qsizetype PieceReader::next(char *&data) {
    if (!m_ahead) {
        data = buffer(0) + kHeadroom;
        const qsizetype got = m_source.read(data, qMin<qint64>(m_left, m_pieceSize));
        m_left -= got;
        return got;
    }
    std::unique_lock lock(m_mutex);
    if (m_holding) {
        m_holding = false; // that buffer is free to read into again
        m_changed.notify_all();
    }
    m_changed.wait(lock, [this] { return m_full > 0 || m_ended; });
    if (m_full == 0) {
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
        return 0;
    }
    const int index = m_takeNext;
    m_takeNext = (m_takeNext + 1) % kBuffers;
    --m_full;
    m_holding = true;
    data = buffer(index) + kHeadroom;
    return m_sizes[index];
}

void PieceReader::restart(qint64 position) {
    stopThread();
    m_source.seek(position);
    m_left = m_source.size() - position;
    m_full = 0;
    m_readNext = m_takeNext = 0;
    m_holding = m_ended = m_stop = false;
    m_failure = nullptr;
    startThread();
}

void PieceReader::startThread() {
    if (m_ahead) {
        m_ended = m_left <= 0;
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            m_ahead = false; // no thread to be had (a process limit): read on the caller's own
        }
    }
}

void PieceReader::stopThread() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void PieceReader::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(
            lock, [this] { return m_stop || (!m_ended && m_full + int(m_holding) < kBuffers); });
        if (m_stop) {
            return;
        }
        const int index = m_readNext;
        const qsizetype want = qMin<qint64>(m_left, m_pieceSize);
        lock.unlock();
        qsizetype got = 0;
        std::exception_ptr failure;
        try {
            got = m_source.read(buffer(index) + kHeadroom, want);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure) {
            m_failure = failure;
            m_ended = true;
        } else if (got > 0) {
            m_sizes[index] = got;
            m_readNext = (m_readNext + 1) % kBuffers;
            ++m_full;
            m_left -= got;
        }
        if (got == 0 || m_left <= 0) {
            m_ended = true;
        }
        m_changed.notify_all();
    }
}

} // namespace lettrova
