// rekton.dat's records, written in large blocks.
#pragma once
#include <cstddef>
#include <vector>

class OutBuf {
public:
    explicit OutBuf(int fd);
    OutBuf(const OutBuf&) = delete;
    OutBuf& operator=(const OutBuf&) = delete;

    // Space for n more bytes of the record being put together.
    char* grow(size_t n);
    void add(const char* data, size_t n);
    void add(char c) { *grow(1) = c; }
    // Closes the record; the block goes out when it is full or when now is
    // set. False when a write fell short: nothing more is written after it.
    bool endrecord(bool now);
    bool flush();
    // Records whose every byte has been written.
    long written() const { return written_; }

private:
    int fd_;
    std::vector<char> buf_;
    size_t len_ = 0;
    std::vector<size_t> ends_;   // where each record of the block ends
    long written_ = 0;
    bool failed_ = false;
};
