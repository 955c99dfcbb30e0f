// The encoding's constants: the checksum rotates its running value by 5 bits
// after each XOR, the encoder rotates d by 7 bits after each output character.
// Menu passwords are encoded under the names QXMENUPWKEY1 (default "ZMNU")
// and QXMENUPWKEY2 (default "ZARNELPW"); the map record's checksum is keyed
// with QXMAPPWKEY (default "ZMP"). Changing any of them makes every stored
// password unreadable.
#include "base/pwcode.h"

#include "base/casetab.h"
#include "base/errstate.h"
#include "base/settings.h"
#include "base/strutil.h"

#include <cstring>

namespace {

constexpr int CHECKSUM_ROTATION = 5;
constexpr int ENCODER_ROTATION = 7;
constexpr int PW_LEN = 16;
constexpr int KEY_MAX = 39;
constexpr int NAME_MAX = 36;
constexpr int MAP_HEADER = 64;

struct PwState {
    unsigned char work[PW_LEN + 1];
    char out[PW_LEN + 1];
    char stored[PW_LEN + 1]; // the encoded password of a map record
    unsigned char header[MAP_HEADER];
};

PwState pw;

// A plain memset before the buffer goes out of use may be optimised away.
void wipe(void* p, size_t n)
{
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    while (n--)
        *v++ = 0;
}

// Upper-case copy of at most max characters; an empty text counts as one
// NUL byte, so the key and name positions are always defined.
int upper_copy(char* dest, const char* src, int max)
{
    int len = 0;
    for (; src && len < max && src[len]; ++len)
        dest[len] = static_cast<char>(upcase(static_cast<unsigned char>(src[len])));
    dest[len] = '\0';
    return len ? len : 1;
}

int skip_colons(FILE* stream, int count)
{
    while (count > 0) {
        int c = std::getc(stream);
        if (c == EOF)
            return -1;
        if (c == ':')
            --count;
    }
    return 0;
}

int map_error(int num)
{
    wipe(pw.stored, sizeof pw.stored);
    errnum = num;
    return -1;
}

// 1 when the stored password differs from the encoding of the empty one.
int stored_is_set(const char* first, const char* second)
{
    return std::memcmp(pw.stored, pw_encode("", first, second), PW_LEN) != 0;
}

int check_typed(const char* typed, const char* first, const char* second)
{
    int differs = std::memcmp(pw.stored, pw_encode(typed, first, second), PW_LEN) != 0;
    wipe(pw.stored, sizeof pw.stored);
    if (differs)
        errnum = 22;
    return differs;
}

} // namespace

uint32_t pw_checksum(const void* data, int length, const char* key)
{
    char k[KEY_MAX + 1];
    int keylen = upper_copy(k, key, KEY_MAX);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint32_t value = 0;
    for (int i = 0; i < length; ++i) {
        for (int b = 0; b < 4; ++b) {
            value ^= static_cast<uint32_t>(bytes[i]) << (8 * b);
            value = rotl(value, CHECKSUM_ROTATION);
        }
        value += static_cast<unsigned char>(k[(length - i) % keylen]);
    }
    return value;
}

const char* pw_encode(const char* password, const char* first, const char* second)
{
    char n1[NAME_MAX + 1], n2[NAME_MAX + 1];
    int l1 = upper_copy(n1, first, NAME_MAX);
    int l2 = upper_copy(n2, second, NAME_MAX);
    pw_clear();
    for (int i = 0; password && i < PW_LEN && password[i]; ++i)
        pw.work[i] = static_cast<unsigned char>(password[i]);
    unsigned char c = pw_checksum(pw.work, PW_LEN, n2) & 0xFF;
    for (int i = 0; i < PW_LEN; ++i)
        pw.work[i] = (pw.work[i] ^ (static_cast<unsigned char>(n1[i % l1]) + i)) + c;
    uint32_t d = pw_checksum(pw.work, PW_LEN, "") ^ pw_checksum(n2, l2, "");
    for (int i = 0; i < PW_LEN; ++i) {
        unsigned v = (pw.work[i] + (d & 0xFF)) ^ static_cast<unsigned char>(n2[i % l2]);
        pw.out[i] = static_cast<char>(v % 93 + 33);
        d = rotl(d, ENCODER_ROTATION);
    }
    pw.out[PW_LEN] = '\0';
    pw_clear();
    return pw.out;
}

void pw_clear()
{
    wipe(pw.work, sizeof pw.work);
}

int mappw_read_text(FILE* stream, const char* name)
{
    wipe(pw.stored, sizeof pw.stored);
    std::rewind(stream);
    errsub = fileno(stream);
    if (skip_colons(stream, 4) < 0)
        return map_error(2);
    unsigned long sum = 0;
    char sep = 0;
    // A longer encoded password counts by its first 16 characters.
    if (std::fscanf(stream, "%8lx%c%16s", &sum, &sep, pw.stored) < 3)
        return map_error(2);
    if (pw_checksum(pw.stored, PW_LEN, mappw_key()) != sum)
        return map_error(21);
    return stored_is_set(name, mappw_key());
}

int mappw_read_bin(FILE* stream, const char* name, const char* second)
{
    wipe(pw.stored, sizeof pw.stored);
    std::rewind(stream);
    errsub = fileno(stream);
    size_t got = std::fread(pw.header, 1, MAP_HEADER, stream);
    if (got != MAP_HEADER) {
        wipe(pw.header, sizeof pw.header);
        return map_error(36);
    }
    const unsigned char* h = pw.header;
    uint32_t sum = h[2] | uint32_t(h[3]) << 8 | uint32_t(h[4]) << 16 | uint32_t(h[5]) << 24;
    bool good = pw_checksum(h + 28, PW_LEN, second) == sum;
    if (good)
        std::memcpy(pw.stored, h + 28, PW_LEN);
    wipe(pw.header, sizeof pw.header);
    if (!good)
        return map_error(21);
    return stored_is_set(name, second);
}

int mappw_check_text(const char* typed, FILE* stream, const char* name)
{
    int r = mappw_read_text(stream, name);
    if (r < 0)
        return r;
    return check_typed(typed, name, mappw_key());
}

int mappw_check_bin(const char* typed, FILE* stream, const char* name, const char* second)
{
    int r = mappw_read_bin(stream, name, second);
    if (r < 0)
        return r;
    return check_typed(typed, name, second);
}

const char* menupw_first()
{
    return getsetting_def("QXMENUPWKEY1", "ZMNU");
}

const char* menupw_second()
{
    return getsetting_def("QXMENUPWKEY2", "ZARNELPW");
}

const char* mappw_key()
{
    return getsetting_def("QXMAPPWKEY", "ZMP");
}

bool pw_buffers_clear_for_test()
{
    auto zero = [](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            if (b[i])
                return false;
        return true;
    };
    return zero(pw.work, sizeof pw.work) && zero(pw.stored, sizeof pw.stored)
           && zero(pw.header, sizeof pw.header);
}
