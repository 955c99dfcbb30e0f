#include "rekton/cmdline.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int maxcount = 32000;
const int formlines = 96;   // lines of the form buffer

long leadnum(const char* s)
{
    return std::strtol(s, nullptr, 10);
}

int asint(long v)
{
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// The option letter that the second character names, or -1 when it names none.
int optionletter(char c)
{
    if (c == '2' || c == '3' || c == '8')
        return c;
    if (c == '~')
        return 0;
    int u = std::toupper(static_cast<unsigned char>(c));
    if (u && std::strchr("EFGHIQRSTVWX", u))
        return u;
    return -1;
}

// Reads the option word; answers 1 when it names a convention and so is
// consumed, 0 when it is left as the file name.
int take_option(int argc, char** argv, RunSettings& rs)
{
    if (argc < 2 || argv[1][0] != '-')
        return 0;
    const char* word = argv[1];
    if (word[1] == '~' || (word[1] && word[2] == '~'))
        rs.ffdrop = false;
    int letter = word[1] ? optionletter(word[1]) : -1;
    if (letter < 0)
        return 0;
    rs.option = static_cast<char>(letter);
    return 1;
}

// "L", "L-T", "L-T-B" or "L--B".
int parse_geometry(const char* arg, RunSettings& rs)
{
    long lines = leadnum(arg);
    if (lines < 1 || lines > maxcount) {
        std::fprintf(stderr, "Invalid number of input lines per form. (%d)\n", asint(lines));
        return 255;
    }
    long top = 0;
    long bottom = 0;
    if (const char* dash = std::strchr(arg, '-')) {
        const char* t = dash + 1;
        if (*t == '-') {
            bottom = leadnum(t + 1);
        } else {
            top = leadnum(t);
            if (const char* second = std::strchr(t, '-'))
                bottom = leadnum(second + 1);
        }
    }
    bool fits = top >= 0 && bottom >= 0 && top < lines && bottom < lines && top + bottom < lines;
    long k = fits ? std::min<long>(std::max<long>(lines - top - bottom, 66), formlines) : 0;
    // The record must lie within the form buffer, or it would be written from past its end.
    if (!fits || top + k > formlines) {
        std::fprintf(stderr, "Invalid number of skip lines. (%d,%d)\n", asint(top), asint(bottom));
        return 255;
    }
    rs.lines = static_cast<int>(lines);
    rs.top = static_cast<int>(top);
    rs.bottom = static_cast<int>(bottom);
    rs.reclines = static_cast<int>(k);
    return 0;
}

// "N" for forms 1 to N, "a-b" for forms a to b.
int parse_selection(const char* arg, RunSettings& rs)
{
    if (!std::strchr(arg, '-')) {
        long n = leadnum(arg);
        if (n < 1 || n > maxcount) {
            std::fprintf(stderr, "Invalid number of records. (%ld)\n", n);
            return 255;
        }
        rs.first = 0;
        rs.last = n - 1;
    } else {
        char* end = nullptr;
        long a = std::strtol(arg, &end, 10);
        const char* dash = std::strchr(end, '-');
        long b = dash ? leadnum(dash + 1) : 0;
        if (a < 1 || a - 1 > maxcount || b < 1 || b - 1 > maxcount || a > b) {
            std::fprintf(stderr, "Invalid range of records \"%s\".\n", arg);
            return 255;
        }
        rs.first = a - 1;
        rs.last = b - 1;
    }
    rs.allforms = false;
    return 0;
}

}

int parse_cmdline(int argc, char** argv, RunSettings& rs)
{
    int shift = take_option(argc, argv, rs);
    argc -= shift;
    argv += shift;
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "Usage:  rekton filename [[input_lines_per_form] #_of_records]\n");
        return 255;
    }
    rs.filename = argv[1];
    if (argc > 2) {
        if (int rc = parse_geometry(argv[2], rs))
            return rc;
    }
    if (argc > 3 && argv[3][0] != 'x') {
        if (int rc = parse_selection(argv[3], rs))
            return rc;
    }
    if (argc > 4) {
        rs.skip = leadnum(argv[4]);
        if (rs.skip < 0 || rs.skip > maxcount) {
            std::fprintf(stderr, "Invalid number of lines to skip. (%ld)\n", rs.skip);
            return 255;
        }
    }
    return 0;
}
