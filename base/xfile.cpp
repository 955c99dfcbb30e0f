/*
 * Wraps open, close, stdio open, read, write and seek. Each file opened is close-on-exec and, when
 * its descriptor is above 2, recorded in the file table. Opens that fail with EMFILE are retried
 * after swapclose frees descriptors. Virtual handles are translated through swapfd. xf holds a
 * one-shot mode letter that xfopen_text sets and the next xfopen uses up.
 */
#include "base/xfile.h"
#include "base/modreset.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct XFile {
    // Put back to 'b' after each xfopen, so a text mode applies to that one call only.
    char letter = 'b'; // appended to the next stream mode
    char last_mode[16] = "";
};

XFile xf;

int open_once(const char* path, int flags, int mode) { return ::open(path, flags | O_CLOEXEC, mode); }

int open_retrying(const char* path, int flags, int mode)
{
    int fd = open_once(path, flags, mode);
    if (fd < 0 && errno == EMFILE) {
        swapclose();
        fd = open_once(path, flags, mode);
    }
    // Descriptors 0 to 2 are never recorded in the file table.
    if (fd > 2)
        ftab_add(fd, path);
    return fd;
}

// glibc has no "t"; "e" makes the stream close-on-exec.
void stdio_mode(const char* mode, char* out, size_t size)
{
    size_t n = 0;
    // The test n + 2 < size keeps room for "e" and the terminator. Example: "rt" becomes "re" and
    // "rb" becomes "rbe".
    for (const char* c = mode; *c && n + 2 < size; ++c) {
        if (*c != 't')
            out[n++] = *c;
    }
    out[n++] = 'e';
    out[n] = '\0';
}

FILE* fopen_once(const char* path, const char* mode)
{
    // errno is cleared so that a failure which sets no errno can be recognised and retried.
    errno = 0;
    return std::fopen(path, mode);
}

// A handle that names no descriptor fails like a closed one.
int real_fd(int handle)
{
    int fd = swapfd(handle);
    // A plain negative handle gets EBADF. For a virtual handle, the errno set by swapfd or its
    // reopen is kept.
    if (fd < 0 && !swap_is_virtual(handle))
        errno = EBADF;
    return fd;
}

} // namespace

int xopen(const char* path, int flags, int mode) { return open_retrying(path, flags, mode); }

int xcreat(const char* path, int mode) { return open_retrying(path, O_WRONLY | O_CREAT | O_TRUNC, mode); }

int xclose(int handle)
{
    // A fd of 0 counts as success with nothing closed. This covers a swapped-out virtual handle
    // and also plain handle 0, which is never closed here.
    int fd = swap_is_virtual(handle) ? swapdrop(handle) : handle;
    if (fd == 0)
        return 0;
    int rc = ::close(fd);
    if (rc == 0 && fd > 2)
        ftab_del(fd);
    return rc;
}

FILE* xfopen(const char* path, const char* mode)
{
    // Example: "r" becomes "rb". A mode whose result does not fit in 16 bytes fails with EINVAL,
    // and the letter is reset either way.
    int n = std::snprintf(xf.last_mode, sizeof xf.last_mode, "%s%c", mode, xf.letter);
    xf.letter = 'b';
    if (n < 0 || static_cast<size_t>(n) >= sizeof xf.last_mode) {
        errno = EINVAL;
        return nullptr;
    }
    // One byte larger, because stdio_mode adds "e".
    char actual[sizeof xf.last_mode + 1];
    stdio_mode(xf.last_mode, actual, sizeof actual);
    FILE* f = fopen_once(path, actual);
    if (!f && (errno == EMFILE || errno == 0)) {
        for (int i = 0; i < 3; ++i)
            swapclose();
        f = fopen_once(path, actual);
    }
    if (f && fileno(f) > 2)
        ftab_add(fileno(f), path);
    return f;
}

FILE* xfopen_text(const char* path, const char* mode)
{
    xf.letter = 't';
    return xfopen(path, mode);
}

int xfclose(FILE* stream)
{
    if (!stream)
        return 0;
    int fd = fileno(stream);
    int rc = std::fclose(stream);
    if (rc == 0 && fd > 2)
        ftab_del(fd);
    return rc;
}

ssize_t xread(int handle, void* buf, size_t count)
{
    int fd = real_fd(handle);
    return fd < 0 ? -1 : ::read(fd, buf, count);
}

ssize_t xwrite(int handle, const void* buf, size_t count)
{
    int fd = real_fd(handle);
    return fd < 0 ? -1 : ::write(fd, buf, count);
}

off_t xlseek(int handle, off_t offset, int origin)
{
    int fd = real_fd(handle);
    return fd < 0 ? -1 : ::lseek(fd, offset, origin);
}

long filelen(int handle)
{
    // Leaves the file position at the end. A failed seek gives 0.
    off_t end = xlseek(handle, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<long>(end);
}

const char* xfopen_last_mode() { return xf.last_mode; }

void xfile_reset_for_test()
{
    ftab_reset_for_test();
    swap_reset_for_test();
    xf = XFile{};
}

std::vector<StateBytes> xfile_state_for_test() { return {state_bytes("xf", xf)}; }
