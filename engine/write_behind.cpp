#include "engine/write_behind.h"

#include "engine/atomic_writer.h"
#include "engine/threads_at_work.h"

#include <chrono>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace lettrova {

namespace {

// How long a side spins for the other (the writing thread for the next buffer, the converter
// for a free one), and how often it may find nothing in that time before it only sleeps:
// buffers come and go every few tenths of a millisecond with the vector kernels, and much more
// slowly from a converter that waits for a slow disk, or to a disk that holds writes back.
constexpr auto kSpinFor = std::chrono::microseconds(400);
constexpr int kSpinsInVain = 4;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Spins until `done` holds or kSpinFor has passed; whether it holds.
template <class Done> bool SpinUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + kSpinFor;
    do {
        for (int i = 0; i < 32; ++i) {
            Pause();
        }
        if (done()) {
            return true;
        }
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

} // namespace

WriteBehind::WriteBehind(AtomicWriter &writer)
    : m_writer(writer), m_storage(std::make_unique_for_overwrite<char[]>(kBuffers * kBufferSize)) {
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        m_direct = true; // no thread to be had (a process limit): write on the caller's own
    }
}

WriteBehind::~WriteBehind() {
    if (m_direct) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

char *WriteBehind::room(qsizetype size, qsizetype &available) {
    Q_ASSERT(size <= kBufferSize);
    if (m_direct) {
        available = kBufferSize; // the first buffer, written out at once when filled
        return m_storage.get();
    }
    if (kBufferSize - m_filled < size) {
        handOver();
    }
    available = kBufferSize - m_filled;
    return m_storage.get() + m_filling * kBufferSize + m_filled;
}

void WriteBehind::filled(qsizetype size) {
    if (m_direct) {
        m_writer.write(m_storage.get(), size);
    } else {
        m_filled += size;
    }
}

void WriteBehind::flush() {
    if (!m_direct && m_filled > 0) {
        handOver();
    }
}

void WriteBehind::drain() {
    if (m_direct) {
        return;
    }
    if (m_filled > 0) {
        handOver();
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queued == 0; });
    rethrowFailure();
}

void WriteBehind::handOver() {
    std::unique_lock lock(m_mutex);
    m_sizes[m_filling] = m_filled;
    ++m_queued;
    m_changed.notify_all();
    m_filling = (m_filling + 1) % kBuffers;
    m_filled = 0;
    // The next buffer is free once the thread has written all but the ones after it: usually
    // within a moment, so spinning for it spares the thread a wake-up.
    if (m_queued == kBuffers && m_spinsInVain < kSpinsInVain && EveryThreadAtWorkHasAProcessor()) {
        lock.unlock();
        if (!SpinUntil([this] { return m_queued.load(std::memory_order_acquire) < kBuffers; })) {
            ++m_spinsInVain;
        }
        lock.lock();
    }
    m_changed.wait(lock, [this] { return m_queued < kBuffers; });
    rethrowFailure();
}

void WriteBehind::rethrowFailure() {
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
}

void WriteBehind::run() {
    const ThreadAtWork atWork;
    bool wroteOne = false; // the first buffer waits for the converter's start: no spin
    int spinsInVain = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The next buffer is usually on its way: spinning for it spares the caller a wake-up.
        if (m_queued == 0 && !m_stop && wroteOne && spinsInVain < kSpinsInVain &&
            EveryThreadAtWorkHasAProcessor()) {
            lock.unlock();
            if (!SpinUntil([this] {
                    return m_queued.load(std::memory_order_acquire) > 0 ||
                           m_stop.load(std::memory_order_relaxed);
                })) {
                ++spinsInVain;
            }
            lock.lock();
        }
        m_changed.wait(lock, [this] { return m_queued > 0 || m_stop; });
        if (m_stop) {
            return;
        }
        if (m_failure) {
            m_queued = 0; // the output has failed: nothing more is written
            m_changed.notify_all();
            continue;
        }
        const int index = m_next;
        lock.unlock();
        std::exception_ptr failure;
        try {
            m_writer.write(m_storage.get() + index * kBufferSize, m_sizes[index]);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_next = (m_next + 1) % kBuffers;
        --m_queued;
        wroteOne = true;
        if (failure) {
            m_failure = failure;
            m_queued = 0;
        }
        m_changed.notify_all();
    }
}

} // namespace lettrova
