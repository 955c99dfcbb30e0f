// Runs of ordinary bytes found eight at a time: most of a report is plain text.
#pragma once
#include <cstddef>

// Length of the leading bytes of p[0, n) that are 14 or above.
size_t run_above13(const unsigned char* p, size_t n);
// Length of the leading printable ASCII bytes (0x20 to 0x7E) of p[0, n).
size_t run_printable(const unsigned char* p, size_t n);
