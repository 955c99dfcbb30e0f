// Unbuffered output of rekton.dat.
#pragma once
#include <cstddef>

// Writes the n bytes to fd; answers how many the system took, n unless a write fell short.
size_t writeall(int fd, const void* data, size_t n);
