#pragma once

#include <QtGlobal>

namespace lettrova {

// A regular file's first `size` bytes mapped read-only, so that a converter reads the page
// cache itself instead of a copy of it. Should the file be cut shorter while it is mapped,
// touching a page past its new end would raise SIGBUS (as would a page the disk fails to
// read): a process-wide handler puts a page of zeros there instead and marks the mapping, so
// the run goes on and the caller fails that file (see fault()).
class MappedFile {
public:
    // Maps `fd`, which must stay open while this lives; valid() is false when that cannot be
    // done (the caller then reads instead).
    MappedFile(int fd, qint64 size);
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    bool valid() const { return m_data != nullptr; }
    const char *data() const { return m_data; }
    qint64 size() const { return m_size; }
    // Gives up the pages wholly before `position`, a megabyte at a time (they come back
    // from the file if touched again), so that the mapping never counts the whole file against
    // the process.
    void release(qint64 position);
    // Whether what was read may hold zeros instead of the file's bytes: the file is now
    // shorter than it was mapped, or a page of it could not be read.
    enum class Fault { None, CutShorter, ReadError };
    Fault fault() const;

private:
    int m_fd;
    char *m_data = nullptr;
    qint64 m_size = 0;
    qint64 m_released = 0; // pages before this were given up
    int m_slot = -1;       // where the SIGBUS handler finds this mapping
};

} // namespace lettrova
