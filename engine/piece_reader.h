#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace lettrova {

class ByteSource;

// Hands out a source's bytes piece by piece, each in a buffer with kHeadroom writable bytes
// before it (where the start of a character cut by the last piece goes). With `ahead`, a
// thread of its own reads the next pieces while the caller converts this one.
class PieceReader {
public:
    static constexpr qsizetype kHeadroom = 4;

    // Reads the source's size() bytes from its current position on.
    PieceReader(ByteSource &source, qsizetype pieceSize, bool ahead);
    ~PieceReader();
    PieceReader(const PieceReader &) = delete;
    PieceReader &operator=(const PieceReader &) = delete;

    // The next piece's size, and its bytes at `data`, which stay the caller's (to change in
    // place, too) until the next call; 0 at the end. Throws the source's failure.
    qsizetype next(char *&data);
    // Reads again from `position`.
    void restart(qint64 position);

private:
    static constexpr int kBuffers = 3; // one with the caller, two read ahead

    char *buffer(int index) const { return m_storage.get() + index * (kHeadroom + m_pieceSize); }
    void startThread();
    void stopThread();
    void run();

    ByteSource &m_source;
    const qsizetype m_pieceSize;
    bool m_ahead; // a thread reads ahead
    std::unique_ptr<char[]> m_storage;
    qint64 m_left = 0;  // bytes still to read
    std::mutex m_mutex; // guards what follows while the thread runs
    std::condition_variable m_changed;
    qsizetype m_sizes[kBuffers] = {};
    int m_full = 0;         // pieces read and not yet taken
    int m_readNext = 0;     // the buffer the thread reads into next
    int m_takeNext = 0;     // the buffer the caller takes next
    bool m_holding = false; // the caller has the buffer before m_takeNext
    bool m_ended = false;   // nothing more will be read
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace lettrova
