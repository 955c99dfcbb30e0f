#include "rekton/bytescan.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

const uint64_t ones = 0x0101010101010101ULL;
const uint64_t highs = 0x8080808080808080ULL;

uint64_t load(const unsigned char* p)
{
    uint64_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// The top bit of each byte below n (n at most 128). Only the lowest flag is
// exact: a borrow may flag the bytes above it.
uint64_t below(uint64_t x, unsigned n)
{
    return (x - ones * n) & ~x & highs;
}

// The top bit of each byte above n (n below 128); again only the lowest flag is exact.
uint64_t above(uint64_t x, unsigned n)
{
    return ((x + ones * (127 - n)) | x) & highs;
}

template <typename Flags, typename Byte>
size_t run(const unsigned char* p, size_t n, Flags flags, Byte ordinary)
{
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            if (uint64_t f = flags(load(p + i)))
                return i + static_cast<size_t>(__builtin_ctzll(f)) / 8;
        }
    }
    while (i < n && ordinary(p[i]))
        i++;
    return i;
}

}

size_t run_above13(const unsigned char* p, size_t n)
{
    return run(p, n, [](uint64_t x) { return below(x, 14); }, [](unsigned char c) { return c >= 14; });
}

size_t run_printable(const unsigned char* p, size_t n)
{
    return run(p, n, [](uint64_t x) { return below(x, 0x20) | above(x, 0x7E); },
        [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
}
