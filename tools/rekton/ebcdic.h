// EBCDIC text and the big-endian numbers of the EBCDIC print files.
#pragma once
#include <cstddef>
#include <cstdint>

// Translates count bytes in place from EBCDIC to printable ASCII.
void etoa(unsigned char* bytes, size_t count);
unsigned getbe16(const unsigned char* p);
uint32_t getbe32(const unsigned char* p);
