#pragma once

namespace lettrova {

// Counts this process's threads that convert or write a file just now. A thread that waits
// for another one's next piece may spin for a moment instead of sleeping (waking a sleeping
// thread costs the waker a system call, and on a virtual machine a processor's wake-up), but
// only while every such thread has a processor of its own: else the spinning takes a
// processor from a thread with work to do.
class ThreadAtWork {
public:
    ThreadAtWork();
    ~ThreadAtWork();
    ThreadAtWork(const ThreadAtWork &) = delete;
    ThreadAtWork &operator=(const ThreadAtWork &) = delete;
};

// Whether the threads at work are no more than the processors this process may run on.
bool EveryThreadAtWorkHasAProcessor();

} // namespace lettrova
