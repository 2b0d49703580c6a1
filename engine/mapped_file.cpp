#include "engine/mapped_file.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lettrova {
namespace {

// Pages already read are given up this many bytes at a time, from and to multiples of it:
// often enough that the process never counts much of the file, seldom enough that it costs
// nothing. A large page-cache folio is mapped by one page-table entry of 2 MiB; giving up
// part of one would split that entry and flush the other processors' TLBs on top.
constexpr qint64 kReleaseStep = 2 * 1024 * 1024;

// The mappings the SIGBUS handler may mend: as many as files converted at once, and more.
constexpr int kSlots = 64;

struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0}; // 0: the slot is free
    std::atomic<bool> faulted{false};   // a page could not be read
};

Slot g_slots[kSlots];
struct sigaction g_previous; // what SIGBUS did before: faults outside our mappings go there
std::uintptr_t g_pageSize;   // set before the handler is

// Only async-signal-safe steps: atomics and mmap.
void OnBusError(int signal, siginfo_t *info, void *context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot &slot : g_slots) {
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (end != 0 && address >= slot.begin.load(std::memory_order_relaxed) && address < end) {
            // Zeros in place of the page that the file no longer has; the access is retried.
            const std::uintptr_t page = address & ~(g_pageSize - 1);
            if (mmap(reinterpret_cast<void *>(page), g_pageSize, PROT_READ,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
                slot.faulted.store(true, std::memory_order_relaxed);
                return;
            }
        }
    }
    // Not ours: as before, by the previous handler, or by the default action when the access
    // is retried.
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN &&
        g_previous.sa_handler != nullptr) {
        g_previous.sa_handler(signal);
        return;
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGBUS, &fallback, nullptr);
}

bool InstallHandler() {
    g_pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &g_previous) == 0;
}

int TakeSlot(std::uintptr_t begin, std::uintptr_t end) {
    static std::mutex taking; // the handler only reads; takers agree among themselves
    std::lock_guard lock(taking);
    for (int i = 0; i < kSlots; ++i) {
        if (g_slots[i].end.load(std::memory_order_relaxed) == 0) {
            g_slots[i].faulted.store(false, std::memory_order_relaxed);
            g_slots[i].begin.store(begin, std::memory_order_relaxed);
            g_slots[i].end.store(end, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

} // namespace

MappedFile::MappedFile(int fd, qint64 size) : m_fd(fd), m_size(size) {
    static const bool handled = InstallHandler();
    if (!handled || size <= 0 || quint64(size) > SIZE_MAX) {
        return;
    }
    void *data = mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        return;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    m_slot = TakeSlot(begin, begin + std::uintptr_t(size));
    if (m_slot < 0) {
        munmap(data, size_t(size));
        return;
    }
    m_data = static_cast<char *>(data);
    // Read once from start to end: the kernel may read ahead further, and drop behind.
    madvise(data, size_t(size), MADV_SEQUENTIAL);
}

MappedFile::~MappedFile() {
    if (m_data == nullptr) {
        return;
    }
    munmap(m_data, size_t(m_size));
    // Freed only after the unmapping: until then a stray fault would still find its slot.
    g_slots[m_slot].end.store(0, std::memory_order_release);
}

void MappedFile::release(qint64 position) {
    const qint64 to = qMin(m_size, position) / kReleaseStep * kReleaseStep;
    if (m_data != nullptr && to - m_released >= kReleaseStep) {
        madvise(m_data + m_released, size_t(to - m_released), MADV_DONTNEED);
        m_released = to;
    }
}

MappedFile::Fault MappedFile::fault() const {
    if (m_slot < 0) {
        return Fault::None;
    }
    // Cut inside the last page, the file raises no SIGBUS: that page reads zeros past the end.
    struct stat status;
    if (fstat(m_fd, &status) == 0 && status.st_size < m_size) {
        return Fault::CutShorter;
    }
    return g_slots[m_slot].faulted.load(std::memory_order_relaxed) ? Fault::ReadError : Fault::None;
}

} // namespace lettrova
