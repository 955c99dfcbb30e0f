// Preloaded into a tool under test: once READFAIL_AFTER bytes have been read
// from descriptors other than the standard ones, every further read of them
// fails with EIO, as a disk with a bad block would.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace {

using readfn = ssize_t (*)(int, void*, size_t);

size_t allowed()
{
    static const char* v = std::getenv("READFAIL_AFTER");
    return v ? std::strtoul(v, nullptr, 10) : static_cast<size_t>(-1);
}

size_t delivered = 0;

}

extern "C" ssize_t read(int fd, void* buf, size_t n)
{
    static readfn next = reinterpret_cast<readfn>(dlsym(RTLD_NEXT, "read"));
    if (fd <= 2)
        return next(fd, buf, n);
    size_t left = allowed() - delivered;
    if (left == 0) {
        errno = EIO;
        return -1;
    }
    ssize_t got = next(fd, buf, n < left ? n : left);
    if (got > 0)
        delivered += static_cast<size_t>(got);
    return got;
}
