#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace lettrova {

class ByteSource;
class MappedFile;

// Hands out a source's bytes piece by piece. Where the source is mapped into memory, the pieces
// are the mapping itself, read in place; otherwise each is read into a buffer of its own, and
// with `ahead` a thread of its own reads the next pieces while the caller converts this one.
class PieceReader {
public:
    static constexpr qsizetype kHeadroom = 4;

    // Reads the source's size() bytes from its current position on.
    PieceReader(ByteSource &source, qsizetype pieceSize, bool ahead);
    ~PieceReader();
    PieceReader(const PieceReader &) = delete;
    PieceReader &operator=(const PieceReader &) = delete;

    // The next piece's size, and its bytes at `data`, which stay valid until the next call; 0
    // at the end. The piece starts with the last `keep` bytes (at most kHeadroom) of what the
    // call before gave, where a character cut by its end goes on; the size counts them. Throws the source's failure,
    // and fails when a mapped file was cut shorter while it was read.
    qsizetype next(const char *&data, qsizetype keep = 0);
    // Reads again from `position`.
    void restart(qint64 position);

private:
    static constexpr int kBuffers = 3; // one with the caller, two read ahead

    char *buffer(int index) const { return m_storage.get() + index * (kHeadroom + m_pieceSize); }
    qsizetype nextMapped(const char *&data, qsizetype keep);
    qsizetype nextRead(char *&data); // the next piece read into a buffer
    void startThread();
    void stopThread();
    void run();

    ByteSource &m_source;
    MappedFile *m_mapped; // null: pieces are read into the buffers
    qint64 m_position = 0; // in the mapping: where the next piece starts
    const qsizetype m_pieceSize;
    bool m_ahead; // a thread reads ahead
    std::unique_ptr<char[]> m_storage;
    qint64 m_left = 0;  // bytes still to read
    const char *m_last = nullptr; // what the last call gave, and its size
    qsizetype m_lastSize = 0;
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
