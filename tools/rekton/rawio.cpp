/*
 * Loops until all n bytes are taken, retrying interrupted writes and stopping at an error or a
 * zero-byte write.
 */
#include "rekton/rawio.h"

#include <cerrno>
#include <unistd.h>

size_t writeall(int fd, const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
        ssize_t got = write(fd, p + done, n - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}
