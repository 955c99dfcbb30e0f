/*
 * Holds the collation, upper-case and lower-case tables and the list of extra capitals, built in
 * from the code-page data below and replaceable by load_colfile. The case and class functions read
 * these tables, so after a character-set file is loaded they follow its mappings. islocase and the
 * lower-case part of isalnumc use a fixed list instead. The comparison helpers upper-case both
 * sides through the table byte by byte and treat a terminator as 0, whatever the table maps it to.
 */
#include "base/casetab.h"
#include "base/modreset.h"

#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/xfile.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// One byte mapping, which fill applies over the identity-and-ASCII base.
struct Mapping {
    unsigned char from, to;
};

// Accented letters without a capital in code page 437 take the plain capital.
constexpr Mapping upper_extra[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F},
    {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
    {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55},
    {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55},
    {0xA4, 0xA5}, {0xE1, 0x53},
};

constexpr Mapping lower_extra[] = {
    {0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
    {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4},
};

constexpr Mapping collate_extra[] = {
    {0x80, 0x43}, {0x81, 0x55}, {0x82, 0x45}, {0x83, 0x41}, {0x84, 0x41}, {0x85, 0x41},
    {0x87, 0x43}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
    {0x8D, 0x49}, {0x8E, 0x41}, {0x8F, 0x86}, {0x90, 0x45}, {0x92, 0x91}, {0x93, 0x4F},
    {0x94, 0x4F}, {0x95, 0x4F}, {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59}, {0x99, 0x4F},
    {0x9A, 0x55}, {0x9D, 0x9B}, {0x9E, 0x4C}, {0x9F, 0x4C}, {0xA0, 0x41}, {0xA1, 0x49},
    {0xA2, 0x4F}, {0xA3, 0x55}, {0xA4, 0x4E}, {0xA5, 0x4E}, {0xA6, 0x4F}, {0xA7, 0x4F},
    {0xA9, 0x41}, {0xAA, 0x41}, {0xAC, 0x4E}, {0xE1, 0x53},
};

// sizeof counts the closing NUL, so builtin copies the terminator into extracaps too.
constexpr char builtin_caps[] = "\x80\x8E\x8F\x90\x92\x99\x9A\xA5";
constexpr char extra_lowers[] =
    "\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x91"
    "\x93\x94\x95\x96\x97\x98\xA0\xA1\xA2\xA3\xA4\xE1";

struct CaseTab {
    unsigned char collation[256];
    unsigned char uppertab[256];
    unsigned char lowertab[256];
    // A set of distinct non-NUL bytes, so 256 always holds it with its terminator.
    char extracaps[256];
};

// Builds a table in three layers, each overriding the one before: identity, then the 26 ASCII
// letters starting at from shifted to to, then the extra pairs. For uppertab, 'c' (99) becomes 99
// - 97 + 65 = 67, which is 'C'.
template <size_t N>
constexpr void fill(unsigned char (&tab)[256], int from, int to, const Mapping (&extra)[N])
{
    for (int c = 0; c < 256; ++c)
        tab[c] = static_cast<unsigned char>(c);
    for (int c = from; c < from + 26; ++c)
        tab[c] = static_cast<unsigned char>(c - from + to);
    for (const Mapping& m : extra)
        tab[m.from] = m.to;
}

constexpr CaseTab builtin()
{
    CaseTab t{};
    fill(t.collation, 'a', 'A', collate_extra);
    fill(t.uppertab, 'a', 'A', upper_extra);
    fill(t.lowertab, 'A', 'a', lower_extra);
    for (size_t i = 0; i < sizeof builtin_caps; ++i)
        t.extracaps[i] = builtin_caps[i];
    return t;
}

// Built from the constexpr builtin, so the tables are ready before any load.
CaseTab tabs = builtin();

bool in_list(const char* list, int c)
{
    // Without the 0 test, strchr would find the list's terminator and report NUL as a member.
    return c != 0 && std::strchr(list, c) != nullptr;
}

int u8(char c)
{
    // Keeps a byte from a signed char from turning negative before it indexes a table.
    return static_cast<unsigned char>(c);
}

// Reads the NUL-ended list of extra capitals; a repeated byte is kept once.
bool read_caps(FILE* f)
{
    // The buffer is zero-filled and holds at most 255 distinct non-NUL bytes, so its last slot
    // always stays a terminator.
    char caps[256] = {};
    size_t n = 0;
    for (;;) {
        int c = std::getc(f);
        // A file that ends before the list's NUL counts as short, and extracaps is left as it was.
        if (c == EOF)
            return false;
        if (c == 0)
            break;
        if (!std::memchr(caps, c, n))
            caps[n++] = static_cast<char>(c);
    }
    std::memcpy(tabs.extracaps, caps, sizeof caps);
    return true;
}

} // namespace

int load_colfile(const char* name)
{
    // The formatted length shows whether errfile held the whole path, whichever form was used.
    int len = std::strpbrk(name, "/\\") ? std::snprintf(errfile, sizeof errfile, "%s", name)
                                         : std::snprintf(errfile, sizeof errfile, "%s/zr/lib/%s.col", progdir(), name);
    if (len < 0 || static_cast<size_t>(len) >= sizeof errfile) {
        // A cut path could name another file.
        errno = ENAMETOOLONG;
        seterr(-1, 0, nullptr);
        return -1;
    }
    FILE* f = xfopen(errfile, "r");
    if (!f) {
        seterr(-1, 0, nullptr);
        return -1;
    }
    // Reads the collation, upper and lower tables in that order, 256 bytes each, then the capitals
    // list; && stops at the first short read.
    bool whole = std::fread(tabs.collation, 1, 256, f) == 256
                 && std::fread(tabs.uppertab, 1, 256, f) == 256
                 && std::fread(tabs.lowertab, 1, 256, f) == 256
                 && read_caps(f);
    // The descriptor number is taken before the close, so the error can name the file through
    // errsub.
    int handle = fileno(f);
    xfclose(f);
    if (!whole) {
        errnum = 72;
        errsub = handle;
        return -1;
    }
    return 0;
}

int upcase(int c)
{
    return (c >= 0 && c < 256) ? tabs.uppertab[c] : c;
}

int locase(int c)
{
    return (c >= 0 && c < 256) ? tabs.lowertab[c] : c;
}

int collate(int c)
{
    return (c >= 0 && c < 256) ? tabs.collation[c] : c;
}

int isupcase(int c)
{
    // Only the low byte counts, so -1 is tested as 255.
    c &= 0xFF;
    return (c >= 'A' && c <= 'Z') || in_list(tabs.extracaps, c);
}

int islocase(int c)
{
    c &= 0xFF;
    return (c >= 'a' && c <= 'z') || in_list(extra_lowers, c);
}

int isalnumc(int c)
{
    // The class is judged on the upper-case form, so a lower-case letter counts through its
    // capital. A byte that the table maps to 0 is never alphanumeric.
    int u = tabs.uppertab[c & 0xFF];
    if (u == 0)
        return 0;
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || in_list(tabs.extracaps, u)
           || in_list(extra_lowers, u);
}

int isnamechr(int c)
{
    c &= 0xFF;
    // Space is rejected before the table is consulted, so a loaded table cannot make it a name
    // character.
    if (c == ' ')
        return 0;
    if (c == '.' || c == '@' || c == '_')
        return 1;
    return isalnumc(c);
}

int iswildchr(int c)
{
    c &= 0xFF;
    if (c == ' ')
        return 0;
    // Adds '*' and '-' to the name characters.
    if (c == '*' || c == '-' || c == '.' || c == '@' || c == '_')
        return 1;
    return isalnumc(c);
}

int isfilechr(int c)
{
    if (c >= 256)
        return 0;
    c &= 0xFF;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return 1;
    // Any other byte above space passes unless it is one of the listed punctuation marks, so
    // lower-case letters and bytes above 127 are accepted.
    return c > ' ' && !std::strchr("\"+,/:;<=>[\\]|?*@", c);
}

int isdigitc(int c)
{
    return c >= '0' && c <= '9';
}

int alwaystrue(int)
{
    return 1;
}

int ustreq(const char* a, const char* b)
{
    // The loop stops at the first terminator, and the final test needs both strings to end
    // together, so "abc" against "ABCD" gives 0.
    for (; *a && *b; ++a, ++b)
        if (upcase(u8(*a)) != upcase(u8(*b)))
            return 0;
    return *a == *b;
}

// A character-set file may map NUL to another byte: a terminator stays 0,
// whatever the table makes of it, so a comparison never runs past it.
int ustrncmp(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; ++i) {
        int ca = a[i] ? upcase(u8(a[i])) : 0, cb = b[i] ? upcase(u8(b[i])) : 0;
        // Order follows the upper-cased values: 'a' against 'B' compares 65 with 66 and gives -1.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            break;
    }
    return 0;
}

int ustrcmp(const char* a, const char* b)
{
    // INT_MAX only bounds the loop; the shared terminator is what ends it.
    return ustrncmp(a, b, INT_MAX);
}

int ucmp(const char* a, const char* b)
{
    return ustrcmp(a, b);
}

int uncmp(const char* a, const char* b, int n)
{
    return ustrncmp(a, b, n);
}

int prefix_eqi(const char* text, const char* prefix)
{
    // An empty prefix always matches, and a text that ends first never does.
    for (; *prefix; ++text, ++prefix)
        if (!*text || upcase(u8(*text)) != upcase(u8(*prefix)))
            return 0;
    return 1;
}

int word_eqi(const char* text, const char* word)
{
    if (!prefix_eqi(text, word))
        return 0;
    // After a match, text holds at least strlen(word) bytes, so this reads the byte that follows
    // the word. word_eqi("END;", "end") gives 1 and word_eqi("ENDING", "end") gives 0.
    return !isnamechr(u8(text[std::strlen(word)]));
}

char* upcase_n(char* buf, int n)
{
    // A count of zero or less changes nothing and returns null; otherwise the result points at the
    // last byte converted.
    if (n <= 0)
        return nullptr;
    for (int i = 0; i < n; ++i)
        buf[i] = static_cast<char>(upcase(u8(buf[i])));
    return buf + n - 1;
}

void casetab_reset_for_test()
{
    // Restores the built-in tables and drops any loaded file.
    tabs = builtin();
}

std::vector<StateBytes> casetab_state_for_test() { return {state_bytes("tabs", tabs)}; }
