#include "engine/descriptor_io.h"

#include "app/failure.h"

#include <cerrno>
#include <unistd.h>

namespace lettrova {

qsizetype ReadFull(int fd, char *data, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, static_cast<size_t>(size - done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Failure(SystemErrorText(errno));
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

void WriteAll(int fd, const char *data, qsizetype size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, static_cast<size_t>(size));
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Failure(SystemErrorText(errno));
        }
        data += done;
        size -= done;
    }
}

} // namespace lettrova
