#include "engine/threads_at_work.h"

#include <atomic>
#include <sched.h>

namespace lettrova {
namespace {

std::atomic<int> g_atWork{0};

int AllowedProcessors() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return CPU_COUNT(&allowed);
    }
    return 1; // unknown: never spin
}

} // namespace

ThreadAtWork::ThreadAtWork() {
    g_atWork.fetch_add(1, std::memory_order_relaxed);
}

ThreadAtWork::~ThreadAtWork() {
    g_atWork.fetch_sub(1, std::memory_order_relaxed);
}

bool EveryThreadAtWorkHasAProcessor() {
    static const int processors = AllowedProcessors();
    return g_atWork.load(std::memory_order_relaxed) <= processors;
}

} // namespace lettrova
