/*
 * Measures text with trailing characters cut: trimblanks cuts spaces, trimctl cuts every byte that
 * is not printable ASCII; contains tests for a substring.
 */
#include "rekton/textutil.h"

#include <cstring>

int trimblanks(const char* text)
{
    int n = static_cast<int>(std::strlen(text));
    while (n > 0 && text[n - 1] == ' ')
        n--;
    return n;
}

int trimctl(const char* text)
{
    int n = static_cast<int>(std::strlen(text));
    while (n > 0) {
        unsigned char c = static_cast<unsigned char>(text[n - 1]);
        if (c > ' ' && c < 0x7F)
            break;
        n--;
    }
    return n;
}

bool contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}
