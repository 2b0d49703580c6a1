#include "engine/deferred_release.h"

#include <system_error>
#include <unistd.h>

namespace lettrova {

DeferredRelease::DeferredRelease(size_t mostHeld, size_t mostThreads)
    : m_mostHeld(mostHeld < 1 ? 1 : mostHeld), m_mostThreads(mostThreads < 1 ? 1 : mostThreads) {}

DeferredRelease::~DeferredRelease() {
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    for (std::thread &thread : m_threads) {
        thread.join();
    }
}

void DeferredRelease::add(int fd) {
    std::unique_lock lock(m_mutex);
    if (m_waiting.size() + m_closing >= m_mostHeld) {
        ++m_waitingForRoom;
        m_room.wait(lock, [this] { return m_waiting.size() + m_closing < m_mostHeld; });
        --m_waitingForRoom;
    }
    // A thread more only while more closes wait than threads are free to take them: quick
    // closes keep to one thread.
    if (m_waiting.size() >= m_idle && m_threads.size() < m_mostThreads) {
        try {
            m_threads.emplace_back([this] { work(); });
            ++m_idle; // counted from now, so the next add() does not start one more
        } catch (const std::system_error &) {
            if (m_threads.empty()) {
                lock.unlock();
                close(fd);
                return;
            }
        }
    }
    m_waiting.push_back(fd);
    lock.unlock();
    m_work.notify_one(); // one close wakes one thread, not all of them
}

void DeferredRelease::drain() {
    std::unique_lock lock(m_mutex);
    ++m_waitingForRoom;
    m_room.wait(lock, [this] { return m_waiting.empty() && m_closing == 0; });
    --m_waitingForRoom;
}

void DeferredRelease::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return !m_waiting.empty() || m_stop; });
        if (m_waiting.empty()) {
            return; // stopped with nothing left
        }
        --m_idle;
        const int fd = m_waiting.back();
        m_waiting.pop_back();
        ++m_closing;
        lock.unlock();
        close(fd);
        lock.lock();
        --m_closing;
        ++m_idle;
        if (m_waitingForRoom != 0) {
            m_room.notify_all();
        }
    }
}

} // namespace lettrova
