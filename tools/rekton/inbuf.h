// rekton's input, read in large blocks; the bytes handed out give the progress figure.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <vector>

class InBuf {
public:
    InBuf() = default;
    InBuf(const InBuf&) = delete;
    InBuf& operator=(const InBuf&) = delete;
    ~InBuf();

    // Opens path and reads its first block, so that a file that opens but
    // cannot be read (a directory) fails here; false with errno set.
    bool open(const char* path);
    const std::string& name() const { return name_; }

    // The next byte, or -1 at the end of input or after a read error.
    int get() { return pos_ < len_ ? buf_[pos_++] : refill(); }
    // The bytes that can be had at once; empty at the end of input.
    std::span<const unsigned char> run();
    void skip(size_t n) { pos_ += n; }
    // Up to n bytes; fewer only at the end of input.
    size_t read(unsigned char* dest, size_t n);

    long long consumed() const { return base_ + static_cast<long long>(pos_); }
    // Size of a regular file, else 0.
    long long size() const { return size_; }
    // errno of a read that failed, else 0.
    int error() const { return err_; }

private:
    int refill();

    int fd_ = -1;
    std::string name_;
    std::vector<unsigned char> buf_;
    size_t pos_ = 0;
    size_t len_ = 0;
    long long base_ = 0;   // input offset of buf_[0]
    long long size_ = 0;
    int err_ = 0;
    bool eof_ = false;
};
