#include "rekton/ebcdic.h"

namespace {

// Bytes 0x40 to 0xFF: the printable ASCII of code page 500, "?" for the rest;
// the broken bar 0x6A and 0xFA print as "|", and 0xBB (a bar in 500) as "?".
constexpr char high[] =
    " ?????????[.<(+!"
    "&?????????]$*);^"
    "-/????????|,%_>?"
    "?????????`:#@'=\""
    "?abcdefghi??????"
    "?jklmnopqr??????"
    "?~stuvwxyz??????"
    "????????????????"
    "{ABCDEFGHI??????"
    "}JKLMNOPQR??????"
    "\\?STUVWXYZ??????"
    "0123456789|?????";

static_assert(sizeof high == 192 + 1);

struct Table {
    unsigned char to[256];
};

constexpr Table maketable()
{
    Table t{};
    for (int b = 0; b < 256; b++) {
        // The control range keeps only its low five bits, so 0x20-0x3F fold onto 0x00-0x1F.
        t.to[b] = static_cast<unsigned char>(b < 0x40 ? b & 0x1F : high[b - 0x40]);
    }
    return t;
}

constexpr Table table = maketable();

}

void etoa(unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i < count; i++)
        bytes[i] = table.to[bytes[i]];
}

unsigned getbe16(const unsigned char* p)
{
    return static_cast<unsigned>(p[0]) << 8 | p[1];
}

uint32_t getbe32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16
        | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
