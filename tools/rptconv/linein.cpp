/*
 * Reads a file in 256 KiB blocks and hands out lines as views: into the block when a line lies
 * wholly in it, otherwise into joined_, where pieces from several blocks are gathered. base_
 * counts the bytes of earlier blocks, and size_ holds the size of a regular file, 0 otherwise.
 * refill keeps the first error or end of file, so every later call stops at once.
 */
#include "rptconv/linein.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const size_t blocksize = 256 * 1024;

}

LineIn::~LineIn()
{
    if (fd_ >= 0)
        close(fd_);
}

bool LineIn::open(const char* path)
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
    size_ = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) ? sb.st_size : 0;
    // An empty file still opens, because refill fails with no error set.
    if (refill() || err_ == 0)
        return true;
    close(fd_);
    fd_ = -1;
    errno = err_;
    return false;
}

bool LineIn::refill()
{
    if (eof_ || err_)
        return false;
    base_ += static_cast<long long>(len_);
    pos_ = 0;
    len_ = 0;
    for (;;) {
        ssize_t got = ::read(fd_, buf_.data(), buf_.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            err_ = errno;
        else if (got == 0)
            eof_ = true;
        else
            len_ = static_cast<size_t>(got);
        return got > 0;
    }
}

bool LineIn::getline(std::string_view& line)
{
    joined_.clear();
    for (;;) {
        if (pos_ == len_ && !refill())
            break;
        const char* at = buf_.data() + pos_;
        size_t left = len_ - pos_;
        const void* nl = std::memchr(at, '\n', left);
        size_t n = nl ? static_cast<size_t>(static_cast<const char*>(nl) - at) + 1 : left;
        pos_ += n;
        // A line found whole in the buffer is answered without copying; its view holds only until
        // the next getline.
        if (nl && joined_.empty()) {
            line = std::string_view(at, n);
            return true;
        }
        joined_.append(at, n);
        if (nl)
            break;
    }
    line = joined_;
    // A read error ends the input without its last, cut line.
    return !joined_.empty() && err_ == 0;
}
