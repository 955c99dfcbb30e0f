/*
 * Gathers records in one growing block and writes it through writeall once it holds 256 KiB or a
 * flush is asked for. ends_ keeps each record's end offset so that flush counts only whole records
 * that reached the file; after one short write, failed_ stops every later write.
 */
#include "rekton/outbuf.h"

#include "rekton/rawio.h"

#include <algorithm>
#include <cstring>

namespace {

const size_t blocksize = 256 * 1024;

}

OutBuf::OutBuf(int fd) : fd_(fd)
{
    buf_.resize(blocksize);
}

char* OutBuf::grow(size_t n)
{
    // Resizing may move the buffer, so a pointer from grow holds only until the next grow or add.
    if (len_ + n > buf_.size())
        buf_.resize(std::max(buf_.size() * 2, len_ + n));
    char* at = buf_.data() + len_;
    len_ += n;
    return at;
}

void OutBuf::add(const char* data, size_t n)
{
    std::memcpy(grow(n), data, n);
}

bool OutBuf::endrecord(bool now)
{
    ends_.push_back(len_);
    if (now || len_ >= blocksize)
        return flush();
    return !failed_;
}

bool OutBuf::flush()
{
    if (failed_)
        return false;
    size_t done = writeall(fd_, buf_.data(), len_);
    failed_ = done < len_;
    // A record counts only when all of it reached the file.
    written_ += static_cast<long>(std::upper_bound(ends_.begin(), ends_.end(), done) - ends_.begin());
    ends_.clear();
    len_ = 0;
    return !failed_;
}
