// Unbuffered output of rekton.dat.
#pragma once
#include <cstddef>

// Writes all n bytes to fd; false when the system takes fewer.
bool writeall(int fd, const void* data, size_t n);
