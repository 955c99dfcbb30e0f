// rptconv's input, read in large blocks and handed out line by line.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class LineIn {
public:
    LineIn() = default;
    LineIn(const LineIn&) = delete;
    LineIn& operator=(const LineIn&) = delete;
    ~LineIn();

    // Opens path and reads its first block, so that a file that opens but
    // cannot be read (a directory) fails here; false with errno set.
    bool open(const char* path);
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

    // The next line with its line feed, if it has one; false at the end of
    // input or after a read error. The text lasts until the next call.
    bool getline(std::string_view& line);

    long long consumed() const { return base_ + static_cast<long long>(pos_); }
    // Size of a regular file, else 0.
    long long size() const { return size_; }
    // errno of a read that failed, else 0.
    int error() const { return err_; }

private:
    bool refill();

    int fd_ = -1;
    std::string name_;
    std::vector<char> buf_;
    size_t pos_ = 0;
    size_t len_ = 0;
    long long base_ = 0;   // input offset of buf_[0]
    long long size_ = 0;
    int err_ = 0;
    bool eof_ = false;
    std::string joined_;   // a line that runs across two blocks
};
