#include "engine/piece_reader.h"

#include "app/failure.h"
#include "engine/content_conversion.h"
#include "engine/mapped_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace lettrova {
namespace {

// The source ended before the size it had when it was opened: another program cut the file
// while it was read, and what was read is no whole version of it.
Failure CutShorter() {
    return Failure(QStringLiteral("The file was cut shorter while it was read"));
}

// Reads a piece of `want` bytes, all of which the source had when it was opened.
qsizetype ReadPiece(ByteSource &source, char *data, qsizetype want) {
    const qsizetype got = source.read(data, want);
    if (got < want) {
        throw CutShorter();
    }
    return got;
}

} // namespace

PieceReader::PieceReader(ByteSource &source, qsizetype pieceSize, bool ahead)
    : m_source(source), m_mapped(source.mapping()), m_pieceSize(pieceSize),
      m_ahead(ahead && m_mapped == nullptr),
      m_storage(m_mapped != nullptr ? nullptr
                                    : std::make_unique_for_overwrite<char[]>(
                                          (m_ahead ? kBuffers : 1) * (kHeadroom + pieceSize))),
      m_left(source.size()) {
    startThread();
}

PieceReader::~PieceReader() {
    stopThread();
}

qsizetype PieceReader::next(const char *&data, qsizetype keep) {
    Q_ASSERT(keep >= 0 && keep <= qMin(kHeadroom, m_lastSize));
    if (m_mapped != nullptr) {
        return nextMapped(data, keep);
    }
    // The end of the piece before, kept before its buffer is read into again.
    char kept[kHeadroom];
    if (keep > 0) {
        std::memcpy(kept, m_last + m_lastSize - keep, size_t(keep));
    }
    char *into = nullptr;
    const qsizetype got = nextRead(into);
    if (got == 0) {
        return 0;
    }
    into -= keep; // into the buffer's headroom
    if (keep > 0) {
        std::memcpy(into, kept, size_t(keep));
    }
    data = m_last = into;
    m_lastSize = keep + got;
    return m_lastSize;
}

qsizetype PieceReader::nextMapped(const char *&data, qsizetype keep) {
    switch (m_mapped->fault()) { // what was read there were zeros
    case MappedFile::Fault::None:
        break;
    case MappedFile::Fault::CutShorter:
        throw CutShorter();
    case MappedFile::Fault::ReadError:
        throw Failure(SystemErrorText(EIO));
    }
    const qsizetype got = qMin<qint64>(m_left, m_pieceSize);
    if (got == 0) {
        return 0;
    }
    m_mapped->release(m_position - kHeadroom); // what went before is converted
    data = m_last = m_mapped->data() + m_position - keep;
    m_lastSize = keep + got;
    m_position += got;
    m_left -= got;
    return m_lastSize;
}

qsizetype PieceReader::nextRead(char *&data) {
    if (!m_ahead) {
        char *into = buffer(0) + kHeadroom;
        const qsizetype got = ReadPiece(m_source, into, qMin<qint64>(m_left, m_pieceSize));
        m_left -= got;
        data = into;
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
    m_last = nullptr;
    m_lastSize = 0;
    m_left = m_source.size() - position;
    if (m_mapped != nullptr) {
        m_position = position;
        return;
    }
    m_source.seek(position);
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
            got = ReadPiece(m_source, buffer(index) + kHeadroom, want);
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
