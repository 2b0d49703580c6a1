#pragma once

#include <QtGlobal>

namespace lettrova {

// Reads up to `size` bytes from the open descriptor `fd`, fewer only at its end; a signal does
// not cut the read short. Throws Failure with the system's description.
qsizetype ReadFull(int fd, char *data, qsizetype size);

// Writes all `size` bytes to the open descriptor `fd`, likewise. Throws Failure.
void WriteAll(int fd, const char *data, qsizetype size);

} // namespace lettrova
