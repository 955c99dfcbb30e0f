/*
 * Capitalises the words of a text field in two modes. In UPLOW, each word of two or more
 * characters goes through capword; in LOWUP, only each word's first character is raised. capword
 * keeps I, II, III and IV upper case and lowers the rest of the word. After a listed particle it
 * also keeps the next capital letter, as in 'MacDonald'.
 */
#include "values/uplow.h"

#include "base/casetab.h"

#include <cstring>

namespace {

// The first particle that a word begins with decides, so "Del" comes before "De".
const char* const particles[] = {"Del", "De", "La", "Le", "Li", "Lo", "Mac", "Mc", "San"};

int u8(char c)
{
    return static_cast<unsigned char>(c);
}

void capital(char& c)
{
    c = static_cast<char>(upcase(u8(c)));
}

// A word's apostrophe takes one letter with it when that letter ends the
// word: "CAPTAIN'S", but not "L'ARBRE".
bool possessive(const char* field, int width, int at)
{
    if (at >= width || field[at] != '\'')
        return false;
    int after = width - at - 1;
    // after counts the characters past the apostrophe: exactly one must end the field or be
    // followed by a blank.
    return after == 1 || (after >= 2 && field[at + 2] == ' ');
}

} // namespace

char* capwords(char* field, int width, int uplow)
{
    int i = 0;
    while (i < width) {
        if (!isalnumc(u8(field[i]))) {
            ++i;
            continue;
        }
        int start = i;
        while (i < width && isalnumc(u8(field[i])))
            ++i;
        // The apostrophe and its letter join the word, so they are lowered with it.
        if (possessive(field, width, i))
            i += 2;
        int n = i - start;
        if (uplow && n >= 2)
            capword(field + start, n);
        else
            capital(field[start]);
    }
    return field;
}

char* uplowfld(char* field, int width)
{
    return capwords(field, width, 1);
}

char* lowup(char* field, int width)
{
    return capwords(field, width, 0);
}

void capword(char* word, int n)
{
    if (isroman(word, n)) {
        upcasebuf(word, n);
        return;
    }
    capital(word[0]);
    // word[0] is raised before particle runs, and the prefixes compare case-sensitively.
    // 'MACDONALD' fails the lowercase second letter and becomes 'Macdonald', while 'MacDONALD'
    // keeps letters up to its D: 'MacDonald'.
    for (int j = n <= 3 ? 1 : particle(word, n); j < n; ++j) {
        if (isupcase(u8(word[j])))
            word[j] = static_cast<char>(locase(u8(word[j])));
    }
}

int isroman(const char* word, int n)
{
    if (n < 1 || n > 3)
        return 0;
    bool alli = true;
    for (int j = 0; j < n; ++j)
        alli = alli && upcase(u8(word[j])) == 'I';
    if (alli)
        return 1;
    // Only I, II, III and IV count, in any case.
    return n == 2 && upcase(u8(word[0])) == 'I' && upcase(u8(word[1])) == 'V';
}

int particle(const char* word, int n)
{
    if (n < 4 || !islocase(u8(word[1])) || (!isupcase(u8(word[2])) && !isupcase(u8(word[3]))))
        return 1;
    for (const char* p : particles) {
        int len = static_cast<int>(std::strlen(p));
        if (n > len && std::memcmp(word, p, len) == 0)
            return isupcase(u8(word[len])) ? len + 1 : 1;
    }
    return 1;
}

int upcasebuf(char* buf, int n)
{
    for (int j = 0; j < n; ++j)
        capital(buf[j]);
    return n;
}

const char* findchar(const char* buf, int n, int c)
{
    for (int j = 0; j < n; ++j) {
        // Only the low byte of c is compared, as an unsigned byte.
        if (u8(buf[j]) == (c & 0xFF))
            return buf + j;
    }
    return nullptr;
}

int numdigits(int value)
{
    long long v = value;
    // The minus counts as a digit, so -100 gives 4; long long lets INT_MIN be negated.
    int n = v < 0 ? 2 : 1;
    for (v = v < 0 ? -v : v; v >= 10; v /= 10)
        ++n;
    return n;
}
