/*
 * Maps edit names to numeric codes and back, and checks a field's text against its code, rewriting
 * it into a normal form when it passes. Codes 0 to 49 come from edittab, and 50 to 254 index the
 * loaded useredits list. 255 marks an unknown name, whose text is kept in st.unknown for erredit.
 * editcheck dispatches by code range to the number, time, date, case or pattern check. The number
 * check reuses the indexn parser and formatter through a scratch record, setting numcommas only
 * around the parse.
 */
#include "values/typedit.h"
#include "values/modreset.h"

#include "base/casetab.h"
#include "base/errreport.h"
#include "base/errstate.h"
#include "base/strutil.h"
#include "values/dates.h"
#include "values/editpat.h"
#include "values/indexn.h"
#include "values/times.h"
#include "values/uplow.h"

#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

// 10 to 18 are fixed decimals and 34 to 42 the same with commas, matching the ranges numfmt reads;
// 21 to 32 are dates, grouped by length in datelen.
const char edittab[50][6] = {
    "*", "HMS", "TIME", "HM", "", "", "", "", "", "F",
    ".0", ".1", ".2", ".3", ".4", ".5", ".6", ".7", ".8", "",
    "", "YMD", "DMY", "MDY", "YMD/", "DMY/", "MDY/", "YYMD", "DMYY", "MDYY",
    "YYMD/", "DMYY/", "MDYY/", ",F", ",0", ",1", ",2", ",3", ",4", ",5",
    ",6", ",7", ",8", "MEMO", "BLOB", "", "", "", "UPLOW", "LOWUP",
};

namespace {

constexpr int USERBASE = 50;
constexpr int USERMAX = 205; // user edit codes 50 to 254
// edittype returns this for a name found nowhere; userrow serves only the codes below it.
constexpr int ERRTYPE = 255;
enum { HMS = 1, TIME = 2, HM = 3 };

struct TypEdit {
    decnum num;         // scratch record of the number check
    char unknown[64];   // erredit of an unknown name
};

TypEdit st;

const editdef* userrow(int code)
{
    const editdef* e = useredits;
    // Steps row by row and stops at the empty name that ends the list, so a code beyond the loaded
    // edits gives null.
    for (int row = code - USERBASE; e && e->name[0] && row > 0; --row)
        ++e;
    return e && e->name[0] ? e : nullptr;
}

bool isblankfield(const char* field, int width)
{
    return trimlen(field, width) == 0;
}

bool hasequals(const char* field, int width)
{
    return std::memchr(field, '=', width) != nullptr;
}

// Writes text from the field's start and blanks the rest.
void putfield(char* field, int width, const char* text, int len)
{
    int n = imin(len, width);
    std::memcpy(field, text, n);
    std::memset(field + n, ' ', width - n);
}

int digits(long v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// The parse stops at a blank, so "12 500" would pass as 12.
bool blankinside(const char* field, int width)
{
    int i = 0;
    while (i < width && (field[i] == ' ' || field[i] == '$'))
        ++i;
    return std::memchr(field + i, ' ', imax(trimlen(field, width) - i, 0)) != nullptr;
}

// The field's text without its leading and trailing blanks.
std::string trimmed(const char* field, int width)
{
    int end = trimlen(field, width);
    int i = 0;
    while (i < end && field[i] == ' ')
        ++i;
    return std::string(field + i, end - i);
}

int numbercheck(char* field, int width, int code)
{
    if (blankinside(field, width))
        return 0;
    // Set only around this parse, so other callers of numparse do not get the comma width check.
    numcommas = code >= 33;
    numparse(field, width, &st.num);
    numcommas = 0;
    if (numerror)
        return 0;
    // Formatting into a copy leaves the field as typed when the check fails. Example: '/OV' parses
    // to the overflow status and formats back to '/OV', so it passes; '/X' also formats to '/OV',
    // so it fails.
    std::string out(width, ' ');
    // An entry that comes out as an error marker fails, unless it was that marker.
    if (!numfmt(&st.num, out.data(), width, code) && trimmed(out.data(), width) != trimmed(field, width))
        return 0;
    std::memcpy(field, out.data(), width);
    return 1;
}

bool blankfrom(const char* field, int from, int width)
{
    return from >= width || trimlen(field + from, width - from) == 0;
}

} // namespace

int isspacenul(int c)
{
    return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r');
}

int isdigblank(const char* buf, int n)
{
    for (int i = 0; i < n; ++i)
        if (buf[i] != ' ' && (buf[i] < '0' || buf[i] > '9'))
            return 0;
    return 1;
}

int timelen(int code)
{
    return code == HMS || code == TIME ? 8 : code == HM ? 5 : 0;
}

int datelen(int code)
{
    // 21 to 23 are six-digit dates; 24 to 29 take eight characters, slashed with two-digit years
    // or unslashed with four; 30 to 32 are slashed with four-digit years.
    if (code >= 21 && code <= 23)
        return 6;
    if (code >= 24 && code <= 29)
        return 8;
    return code >= 30 && code <= 32 ? 10 : 0;
}

int useredit(const char* name)
{
    const editdef* e = useredits;
    // Only the first 205 rows are searched, so a code stays below 255.
    for (int row = 0; e && e->name[0] && row < USERMAX; ++row, ++e)
        if (ustreq(e->name, name))
            return USERBASE + row;
    return 0;
}

int edittype(const char* name)
{
    // Aliases are tried first: '.' is code 12, ',' is code 36 and '.F' is code 9.
    if (!name || !*name)
        return 0;
    if (ustreq(name, "."))
        return 12;
    if (ustreq(name, ","))
        return 36;
    if (ustreq(name, ".F"))
        return 9;
    for (int code = 0; code < 50; ++code)
        if (edittab[code][0] && ustreq(edittab[code], name))
            return code;
    if (int code = useredit(name))
        return code;
    // The name is copied, cut to 63 characters, so erredit does not point into the caller's text.
    std::snprintf(st.unknown, sizeof st.unknown, "%s", name);
    erredit = st.unknown;
    return ERRTYPE;
}

const char* editname(int code)
{
    if (code >= 0 && code < 50)
        return edittab[code];
    if (code >= USERBASE && code < ERRTYPE) {
        if (const editdef* e = userrow(code))
            return e->name;
    }
    return "ERRTYPE";
}

int timecheck(char* field, int width, int code)
{
    int len = timelen(code);
    if (len == 0 || width < len)
        return 0;
    bool rjustify = code != TIME;
    // A ':' or '.' followed by a blank or NUL stands for the current time: the first len
    // characters of timestr.
    if ((field[0] == ':' || field[0] == '.') && isspacenul(static_cast<unsigned char>(field[1]))) {
        putfield(field, width, timestr(), len);
        if (rjustify)
            rjust(field, width);
        return 1;
    }
    std::string text(field, width);
    long h, m, s;
    if (timeparts(text.c_str(), &h, &m, &s) < 1)
        return 0;
    // Hours past the long range were cut to it: not what was typed.
    if (h == LONG_MAX || h == -LONG_MAX)
        return 0;
    // timeparts negates all parts together, so any negative part marks the whole time negative;
    // after that, only magnitudes are checked and printed.
    bool neg = h < 0 || m < 0 || s < 0;
    h = std::labs(h);
    m = std::labs(m);
    s = std::labs(s);
    if (m > 59 || s > 59)
        return 0;
    char out[64];
    if (code == TIME) {
        if (h > 23 || neg)
            return 0;
        std::snprintf(out, sizeof out, "%02ld:%02ld:%02ld", h, m, s);
    } else if (code == HMS) {
        // Room for the hour digits, six for ':MM:SS' and one for a minus; '-1.5.7' becomes
        // '-1:05:07'.
        if (digits(h) + 6 + neg > width)
            return 0;
        std::snprintf(out, sizeof out, neg ? "-%ld:%02ld:%02ld" : "%ld:%02ld:%02ld", h, m, s);
    } else {
        if (digits(h) + 3 + neg > width)
            return 0;
        // HM prints no seconds, so any seconds that were typed are dropped.
        std::snprintf(out, sizeof out, neg ? "-%ld:%02ld" : "%ld:%02ld", h, m);
    }
    putfield(field, width, out, static_cast<int>(std::strlen(out)));
    if (rjustify)
        rjust(field, width);
    return 1;
}

int datesplit(const char* field, int width, int code, int* first, int* second, int* third, char* sep1, char* sep2)
{
    // A field of only digits is read by position. Example: code 32 with '12252024' has t = 8, so w
    // = 4, and third, second and first are read from '2024', '25' and '12'. Other codes give the
    // third number two digits and the first all that is left.
    if (isdigblank(field, width)) {
        int lead = 0;
        while (lead < width && field[lead] == ' ')
            ++lead;
        int t = trimlen(field, width) - lead;
        int w = code == 32 && t >= 7 ? 4 : 2;
        const char* p = field + lead;
        // Read by position, a blank inside would shift every number.
        if (t < w + 3 || std::memchr(p, ' ', t))
            return 0;
        *third = atoin(p + t - w, w);
        *second = atoin(p + t - w - 2, 2);
        *first = atoin(p, t - w - 2);
        *sep1 = *sep2 = '/';
        return 1;
    }
    int i = 0;
    while (i < width && field[i] == ' ')
        ++i;
    // Reads digits, then takes the next character, whatever it is, as the separator; it fails when
    // the field ends first.
    auto run = [&](int* value, char* sep) {
        int start = i;
        while (i < width && field[i] >= '0' && field[i] <= '9')
            ++i;
        *value = atoin(field + start, i - start);
        if (i >= width)
            return false;
        *sep = field[i++];
        return true;
    };
    if (!run(first, sep1) || !run(second, sep2) || i >= width)
        return 0;
    *third = atoin(field + i, width - i);
    // Only blanks may follow the third number, as atoin reads it.
    while (i < width && field[i] == ' ')
        ++i;
    if (i < width && field[i] == '-')
        ++i;
    while (i < width && field[i] >= '0' && field[i] <= '9')
        ++i;
    return blankfrom(field, i, width);
}

int datecheck(char* field, int width, int code)
{
    if (isblankfield(field, width))
        return 1;
    int len = datelen(code);
    if (len == 0 || width < len)
        return 0;
    // A leading '/' stands for today, in the code's layout.
    if (field[0] == '/') {
        char buf[16];
        datetext(todaynum(std::time(nullptr)), buf, code);
        // Outside a two-digit layout's window today is the overflow mark, no date.
        if (buf[0] == '/')
            return 0;
        putfield(field, width, buf, len);
        return 1;
    }
    // Codes 24 to 26 and 30 to 32 have separators. The others are checked by datevalid as typed,
    // and only blanks may follow their length.
    bool separated = (code >= 24 && code <= 26) || code >= 30;
    if (!separated) {
        return datevalid(field, code) && blankfrom(field, len, width);
    }
    int a, b, c;
    char s1, s2;
    if (!datesplit(field, width, code, &a, &b, &c, &s1, &s2))
        return 0;
    auto within = [](int v, int hi) { return v >= 0 && v <= hi; };
    auto widen = [](int year) { return year < 100 ? year + 100 * century(year) : year; };
    int wa = 2, wc = 2;
    // The two-digit layouts take three numbers of at most 99. Code 30 puts the year first and
    // codes 31 and 32 put it last; a two-digit year is widened through century.
    if (code <= 26) {
        if (!within(a, 99) || !within(b, 99) || !within(c, 99))
            return 0;
    } else if (code == 30) {
        if (!within(a, 9999) || !within(b, 12) || !within(c, 31))
            return 0;
        a = widen(a);
        wa = 4;
    } else {
        if (!within(a, 31) || !within(b, 31) || !within(c, 9999))
            return 0;
        c = widen(c);
        wc = 4;
    }
    char text[32];
    // The separators are kept as typed and the numbers are zero-padded, so '1/5/24' under code 26
    // becomes '01/05/24'. A text of any other length, or an invalid date, fails.
    int n = std::snprintf(text, sizeof text, "%0*d%c%02d%c%0*d", wa, a, s1, b, s2, wc, c);
    if (n != len || !datevalid(text, code))
        return 0;
    putfield(field, width, text, len);
    return 1;
}

int editcheck(char* field, int width, int code)
{
    if (width <= 0 || isblankfield(field, width) || code == 0)
        return 1;
    if ((code >= 9 && code <= 18) || (code >= 33 && code <= 42))
        return numbercheck(field, width, code);
    if (code >= 1 && code <= 3)
        return !hasequals(field, width) && timecheck(field, width, code);
    if (code >= 21 && code <= 32)
        return !hasequals(field, width) && datecheck(field, width, code);
    if (code == 48) {
        uplowfld(field, width);
        return 1;
    }
    if (code == 49) {
        lowup(field, width);
        return 1;
    }
    // erredit names the user edit before its pattern check runs.
    if (code >= USERBASE && code < ERRTYPE) {
        const editdef* e = userrow(code);
        if (!e)
            return 1; // a code that no loaded edit owns checks nothing
        erredit = e->name;
        return patcheck(field, width, e->pattern);
    }
    // Any other code passes unchecked, including MEMO, BLOB, unnamed rows and ERRTYPE.
    return 1;
}

void typedit_reset_for_test()
{
    st = TypEdit{};
}

std::vector<StateBytes> typedit_state_for_test() { return {state_bytes("st", st)}; }
