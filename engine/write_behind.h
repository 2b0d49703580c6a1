#pragma once

#include "engine/output_room.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace lettrova {

class AtomicWriter;

// Lends its buffers as an OutputRoom and passes what fills them on to an AtomicWriter from a
// thread of its own, so that the kernel copies one piece of a large output into the file while
// the next piece is converted straight into the next buffer. The writer's failure comes back to
// the caller at the next room() or drain().
class WriteBehind : public OutputRoom {
public:
    explicit WriteBehind(AtomicWriter &writer);
    // Waits for the thread; bytes not yet passed on are dropped (the caller is failing).
    ~WriteBehind() override;
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    char *room(qsizetype size, qsizetype &available) override; // size: at most kBufferSize
    void filled(qsizetype size) override;
    void flush() override; // hands the filled bytes to the thread, without waiting for it
    // Returns once every byte written so far is with the writer; only then may the caller use
    // the writer itself.
    void drain();

private:
public:
    static constexpr qsizetype kBufferSize = 256 * 1024;

private:
    static constexpr int kBuffers = 4;

    void handOver(); // the buffer being filled goes to the thread
    void rethrowFailure();
    void run();

    AtomicWriter &m_writer;
    bool m_direct = false;             // no thread: bytes go straight to the writer
    std::unique_ptr<char[]> m_storage; // kBuffers buffers, used in turn
    qsizetype m_sizes[kBuffers] = {};
    int m_filling = 0;      // the caller's side only
    int m_spinsInVain = 0;  // the caller's spins for a free buffer that ended in a sleep
    qsizetype m_filled = 0; // bytes in the buffer being filled
    std::mutex m_mutex;     // guards what follows
    std::condition_variable m_changed;
    int m_next = 0;                // the next buffer the thread writes
    std::atomic<int> m_queued = 0; // full buffers waiting or being written (read unguarded
                                   // only by the thread's spin)
    std::atomic<bool> m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace lettrova
