#include "rekton/bytescan.h"
#include "rekton/recwriter.h"

#include <cstring>

namespace {

// Text taken straight from EBCDIC records may hold these; they would split the record.
bool splits(char c)
{
    return c == '\n' || c == '\f' || c == '\0';
}

bool trimmed(char c)
{
    return c == ' ' || splits(c);
}

// Length of the line without its trailing blanks, counting the bytes that
// would split the record as blanks.
size_t textlength(const char* line)
{
    static const char blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    size_t len = formwidth;
    while (len >= 8 && std::memcmp(line + len - 8, blanks, 8) == 0)
        len -= 8;
    while (len > 0 && trimmed(line[len - 1]))
        len--;
    return len;
}

}

void writerecord(OutBuf& out, const char* lines, int count)
{
    for (int i = 0; i < count; i++) {
        const char* line = lines + i * formwidth;
        size_t len = textlength(line);
        unsigned char* to = reinterpret_cast<unsigned char*>(out.grow(len + 1));
        std::memcpy(to, line, len);
        for (size_t at = run_above13(to, len); at < len; at += 1 + run_above13(to + at + 1, len - at - 1)) {
            if (splits(static_cast<char>(to[at])))
                to[at] = ' ';
        }
        to[len] = '\n';
    }
}
