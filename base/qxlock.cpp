/*
 * Gives the lock calls their usual shape but no effect: lockrgn always reports success, and
 * trylockfile moves back to offset 0 afterwards.
 */
#include "base/qxlock.h"

#include "base/xfile.h"

#include <cstdio>

namespace {

constexpr off_t probe_offset = 1000000000;

} // namespace

int lockrgn(int, int, long) { return 0; }

int trylockfile(int fd)
{
    xlseek(fd, probe_offset, SEEK_SET);
    int result = lockrgn(fd, LK_NBLCK, 1);
    xlseek(fd, 0, SEEK_SET);
    return result;
}

void unlockall() {}
