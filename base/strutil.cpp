/*
 * Helpers for C strings and for fixed-width fields padded with blanks: finding words, bounded
 * concatenation, padding and justifying, parsing and formatting integers in fields, and splitting
 * a line at a separator. The functions share no state. The field routines work on exactly n bytes
 * and neither read nor write a terminator, except copyn and strcat_list, which always end their
 * output with one.
 */
#include "base/strutil.h"

#include "base/casetab.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Gives bytes above 127 as 128..255, not as negative values, before they reach the character class
// tests.
int u8(char c)
{
    return static_cast<unsigned char>(c);
}

} // namespace

// The needle comes first here, the reverse of strstr's order.
const char* strfind(const char* needle, const char* text)
{
    return std::strstr(text, needle);
}

int wordlen(const char* text)
{
    int n = 0;
    while (text[n] && isnamechr(u8(text[n])))
        ++n;
    return n;
}

// A word that starts with "@" runs to the first blank or the end, whatever its characters. Any
// other word runs while iswildchr holds.
int cmdwordlen(const char* text)
{
    if (text[0] == '@')
        return static_cast<int>(std::strcspn(text, " "));
    int n = 0;
    while (text[n] && iswildchr(u8(text[n])))
        ++n;
    return n;
}

char* strcat_list(char* dest, size_t size, ...)
{
    // A size of 0 leaves dest untouched, without even a terminator.
    if (size == 0)
        return dest;
    size_t used = 0;
    va_list ap;
    va_start(ap, size);
    while (const char* text = va_arg(ap, const char*)) {
        size_t len = std::strlen(text);
        // used never passes size - 1, so room cannot wrap. Once dest is full, later texts are
        // still consumed but copy 0 bytes. Example: size 5 with "abc" and "de" gives "abcd".
        size_t room = size - 1 - used;
        if (len > room)
            len = room;
        std::memcpy(dest + used, text, len);
        used += len;
    }
    va_end(ap);
    dest[used] = '\0';
    return dest + used;
}

void padcopy(const char* src, char* dest, int n)
{
    // Blanks the whole field, then copies up to the first NUL or n characters. No terminator is
    // written, and a null src leaves the field all blanks.
    std::memset(dest, ' ', n);
    for (int i = 0; src && i < n && src[i]; ++i)
        dest[i] = src[i];
}

char* copyn(const char* src, int n, char* dest)
{
    // Copies exactly n bytes even past a NUL in src; dest needs n + 1 bytes.
    std::memcpy(dest, src, n);
    dest[n] = '\0';
    return dest + n;
}

int imin(int a, int b)
{
    return a < b ? a : b;
}

int imax(int a, int b)
{
    return a > b ? a : b;
}

void setlastch(char* text, int c)
{
    size_t len = std::strlen(text);
    if (len)
        text[len - 1] = static_cast<char>(c);
}

int trimlen(const char* field, int n)
{
    while (n > 0 && field[n - 1] == ' ')
        --n;
    return n;
}

void rjust(char* field, int n)
{
    // Example: "ab  " with n 4 has len 2 and becomes "  ab". memmove is used because source and
    // target overlap.
    int len = trimlen(field, n);
    std::memmove(field + n - len, field, len);
    std::memset(field, ' ', n - len);
}

void ljust(char* field, int n)
{
    int lead = 0;
    while (lead < n && field[lead] == ' ')
        ++lead;
    // Example: "  ab" has lead 2 and becomes "ab  ". An all-blank field stays blank.
    std::memmove(field, field + lead, n - lead);
    std::memset(field + n - lead, ' ', lead);
}

void copy4(uint32_t value, void* dest)
{
    std::memcpy(dest, &value, 4);
}

uint32_t load4(const void* src)
{
    uint32_t value;
    std::memcpy(&value, src, 4);
    return value;
}

void setmem(void* addr, int n, int byte)
{
    std::memset(addr, byte, n);
}

uint32_t rotl(uint32_t value, int n)
{
    n &= 31;
    // A shift by 32 is undefined for a 32-bit value, so n 0 returns the value as it is.
    return n ? (value << n) | (value >> (32 - n)) : value;
}

// Reads at most n characters: leading blanks, an optional "-", then digits up to the first other
// character. It saturates at the int range.
int atoin(const char* text, int n)
{
    int i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    bool neg = i < n && text[i] == '-';
    if (neg)
        ++i;
    long long value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Accumulation stops once the value passes INT_MAX, so the long long cannot overflow, and
        // the clamps below still see the excess. Example: "-2147483648" builds 2147483648, which
        // is negated to exactly INT_MIN.
        if (value <= INT_MAX)
            value = value * 10 + (text[i] - '0');
    }
    if (neg)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

char* itoan(long value, char* field, int n)
{
    if (n <= 0)
        return field;
    char text[24];
    int len = std::snprintf(text, sizeof text, "%ld", value);
    // Example: 42 in a field of 5 gives "   42" and returns field + 3. 123456 in a field of 4
    // gives "3456", and -12345 in a field of 3 gives "***".
    if (len <= n) {
        std::memset(field, ' ', n - len);
        std::memcpy(field + n - len, text, len);
        return field + n - len;
    }
    if (value < 0)
        std::memset(field, '*', n);
    else
        std::memcpy(field, text + len - n, n);
    return field;
}

// Always fills all max slots and returns max. Once the text ends, the remaining fields point at
// its terminator and so are empty. Text after the max-th separator is dropped. A byte 0x01 inside
// a field becomes the separator, so a field can hold one.
int splitfields(char* text, int sep, char** fields, int max)
{
    char* p = text;
    for (int i = 0; i < max; ++i) {
        fields[i] = p;
        for (; *p && u8(*p) != (sep & 0xFF); ++p)
            if (*p == '\x01')
                *p = static_cast<char>(sep);
        if (*p)
            *p++ = '\0';
    }
    return max;
}

int decimal_value(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool neg = false;
    if (*p == '+' || *p == '-')
        neg = *p++ == '-';
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (n <= INT_MAX)
            n = n * 10 + (*p - '0');
    if (neg)
        n = -n;
    return static_cast<int>(n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : n);
}
