/*
 * Serves a file's bytes from a buffer of 256 KiB blocks. The get, run and skip methods read from
 * the current block and call refill when it is used up. The refill method adds the finished
 * block's length to base_, so consumed() reports the absolute input offset for the progress
 * figure. An end of file or read error, once seen, stops every later refill.
 */
#include "rekton/inbuf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const size_t blocksize = 256 * 1024;

}

InBuf::~InBuf()
{
    if (fd_ >= 0)
        close(fd_);
}

bool InBuf::open(const char* path)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    fd_ = fd;
    name_ = path;
    buf_.resize(blocksize);
    pos_ = len_ = 0;
    base_ = 0;
    err_ = 0;
    eof_ = false;
    struct stat sb;
    // Only a regular file gives a size; pipes and devices report 0.
    size_ = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) ? sb.st_size : 0;
    refill();
    if (err_ == 0) {
        // The refill call took the first byte, so the position goes back to the block's start.
        pos_ = 0;
        return true;
    }
    int err = err_;
    close(fd_);
    fd_ = -1;
    // The close call may overwrite errno, so the read error is put back for the caller.
    errno = err;
    return false;
}

int InBuf::refill()
{
    if (eof_ || err_)
        return -1;
    base_ += static_cast<long long>(len_);
    pos_ = 0;
    len_ = 0;
    for (;;) {
        ssize_t got = ::read(fd_, buf_.data(), buf_.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            err_ = errno;
            return -1;
        }
        if (got == 0) {
            eof_ = true;
            return -1;
        }
        len_ = static_cast<size_t>(got);
        // Hands out the first byte and moves past it, the same way get does.
        return buf_[pos_++];
    }
}

std::span<const unsigned char> InBuf::run()
{
    if (pos_ == len_) {
        if (refill() < 0)
            return {};
        // Undoes refill's step past the first byte, so the span starts at it.
        pos_--;
    }
    return {buf_.data() + pos_, len_ - pos_};
}

size_t InBuf::read(unsigned char* dest, size_t n)
{
    size_t done = 0;
    while (done < n) {
        std::span<const unsigned char> r = run();
        if (r.empty())
            break;
        size_t take = std::min(r.size(), n - done);
        std::memcpy(dest + done, r.data(), take);
        skip(take);
        done += take;
    }
    return done;
}
