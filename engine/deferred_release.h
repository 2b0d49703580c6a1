#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace lettrova {

// Closes descriptors that hold replaced files on threads of its own. Renaming a new content over
// a file frees the old file's blocks when its last reference goes; on a filesystem mounted with
// `discard` and without a journal, that freeing waits for the disk to trim every extent, a
// fraction of a millisecond per file. A descriptor opened on the old file before the rename
// moves that wait out of the rename to the close, and closes on several threads overlap their
// waits with each other and with the conversion of the next files. Elsewhere a close costs next
// to nothing, and the group closes the old files itself (platform::FreeingWaitsForDisk).
//
// Bounded: add() waits while `mostHeld` descriptors are still open, so the run never runs out of
// descriptors. The disk of the machine this was measured on took trims from up to about 32
// threads at once before it stopped gaining. The destructor returns once every descriptor is
// closed.
class DeferredRelease {
public:
    explicit DeferredRelease(size_t mostHeld, size_t mostThreads = 32);
    ~DeferredRelease();
    DeferredRelease(const DeferredRelease &) = delete;
    DeferredRelease &operator=(const DeferredRelease &) = delete;

    // Takes the descriptor over; closes it at once where no thread can be started.
    void add(int fd);
    // Returns once every descriptor given so far is closed.
    void drain();

private:
    void work();

    const size_t m_mostHeld;
    const size_t m_mostThreads;
    std::mutex m_mutex;             // guards what follows
    std::condition_variable m_work; // a descriptor waits, or the threads stop
    std::condition_variable m_room; // a descriptor was closed
    size_t m_waitingForRoom = 0;    // callers in add() or drain() that wait for m_room
    std::vector<int> m_waiting;
    size_t m_closing = 0; // taken by a thread, not yet closed
    size_t m_idle = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

} // namespace lettrova
