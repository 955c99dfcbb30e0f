/*
 * Converts between seconds and time texts: clock times, signed hour-minute or hour-minute-second
 * durations, and hours written as decimal numbers through indexn records. timeparts splits a typed
 * text and timesecs sums its parts into seconds. fieldsecs reads a field by its edit code.
 * secsfield picks the matching writer, and each writer either blank-pads the field or puts '/OV'
 * at its left end.
 */
#include "values/times.h"

#include "base/strutil.h"
#include "values/indexn.h"
#include "values/uplow.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int CODE_HMS = 1;
constexpr int CODE_TIME = 2;
constexpr int CODE_HM = 3;

bool isdig(char c)
{
    return c >= '0' && c <= '9';
}

// A run of digits, saturating at LONG_MAX: hours of a duration may pass
// the int range, and the time check writes them back as they were typed.
long digitrun(const char*& p)
{
    long v = 0;
    for (; isdig(*p); ++p) {
        int d = *p - '0';
        v = v > (LONG_MAX - d) / 10 ? LONG_MAX : v * 10 + d;
    }
    return v;
}

int clampint(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

char* overflow(char* field, int width)
{
    if (width <= 0)
        return field;
    std::memset(field, ' ', width);
    std::memcpy(field, "/OV", width < 3 ? width : 3);
    return field;
}

char* placetext(char* field, int width, const char* text, bool right)
{
    int len = static_cast<int>(std::strlen(text));
    if (len > width)
        return overflow(field, width);
    std::memset(field, ' ', width);
    std::memcpy(field + (right ? width - len : 0), text, len);
    return field;
}

char* clockfield(int seconds, char* field, int width)
{
    if (width < 8)
        return overflow(field, width);
    // Every value is wrapped into one day, negatives too: -60 gives 86340, shown as 23:59:00.
    long t = ((seconds % 86400L) + 86400L) % 86400L;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
    return placetext(field, width, text, false);
}

char* durationfield(int seconds, char* field, int width, bool withsecs)
{
    // Integer division truncates, so all three parts take the sign of seconds; below, they are
    // negated together.
    long h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    int w = withsecs ? 6 : 3;
    // numdigits counts the minus, so -3700 seconds gives h = -1 and need 2 + 6 = 8, for
    // '-1:01:40'. With zero hours and seconds not above zero, w + 2 places are needed, room for
    // '-0:' as in '-0:00:30'.
    int need = h == 0 && seconds <= 0 ? w + 2 : numdigits(static_cast<int>(h)) + w;
    if (width < need)
        return overflow(field, width);
    const char* sign = seconds < 0 ? "-" : "";
    if (seconds < 0) {
        h = -h;
        m = -m;
        s = -s;
    }
    char text[32];
    if (withsecs)
        std::snprintf(text, sizeof text, "%s%ld:%02ld:%02ld", sign, h, m, s);
    else
        std::snprintf(text, sizeof text, "%s%ld:%02ld", sign, h, m);
    return placetext(field, width, text, true);
}

char* hoursfield(int seconds, char* field, int width, int code)
{
    // Any code other than a number code falls back to 9, floating decimals.
    if (!((code >= 9 && code <= 18) || (code >= 33 && code <= 42)))
        code = 9;
    decnum hours, part, divisor;
    // Whole hours and the remainder are split first, so the int seconds are never multiplied; 5400
    // gives 1 + 1800/3600 = 1.5. Both parts share the sign of seconds.
    inttonum(seconds / 3600, &hours);
    inttonum(seconds % 3600, &part);
    inttonum(3600, &divisor);
    if (!numdiv(&part, &divisor) || !numadd(&hours, &part))
        return overflow(field, width);
    // numformat adds the 10 back, so a comma code stays a comma code.
    numformat(&hours, field, width, code - 10);
    return field;
}

} // namespace

int timeparts(const char* text, long* hours, long* minutes, long* seconds)
{
    *hours = *minutes = *seconds = 0;
    int count = 1;
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool neg = *p == '-';
    if (neg)
        ++p;
    // 'abc' reads no hours and has no separator, so it returns 0, while '0' returns 1.
    const char* start = p;
    *hours = digitrun(p);
    if (*p == ':' || *p == '.') {
        ++p;
        *minutes = digitrun(p);
        count = 2;
        if (*p == ':' || *p == '.') {
            ++p;
            *seconds = atoin(p, static_cast<int>(std::strlen(p)));
            count = 3;
        }
    } else if (*hours == 0 && *start != '0') {
        return 0;
    }
    if (neg) {
        *hours = -*hours;
        *minutes = -*minutes;
        *seconds = -*seconds;
    }
    return count;
}

int timesecs(const char* text)
{
    long h, m, s;
    if (timeparts(text, &h, &m, &s) == 0)
        return 0;
    // Beyond these the sum is outside the int range anyway; within them the
    // products cannot overflow.
    constexpr long hours_bound = INT_MAX / 3600 + 1, minutes_bound = INT_MAX / 60 + 1;
    long long hh = std::clamp(h, -hours_bound, hours_bound);
    long long mm = std::clamp(m, -minutes_bound, minutes_bound);
    return clampint(hh * 3600 + mm * 60 + s);
}

void colonize(const char* src, int n, char* dest)
{
    for (int j = 0; j < n; ++j)
        dest[j] = src[j] == '\x01' ? ':' : src[j];
    // A negative n gives an empty string.
    dest[n > 0 ? n : 0] = '\0';
}

int fieldsecs(const char* field, int width, int code)
{
    if (!field || width < 0)
        return 0;
    if (code >= CODE_HMS && code <= CODE_HM) {
        std::string text(width + 1, '\0');
        colonize(field, width, text.data());
        return timesecs(text.c_str());
    }
    decnum product, factor;
    // Other codes read the field as a number of hours; an error status from the parse makes nummul
    // fail, which gives 0.
    numparse(field, width, &product);
    inttonum(3600, &factor);
    if (!nummul(&product, &factor))
        return 0;
    // Halves round away from zero, negatives as their magnitude.
    bool neg = numsign(&product) < 0;
    if (neg)
        numneg(&product);
    // Rounds at the first decimal, and the carry may reach byte 0: 0.0002 hours is 0.72 seconds,
    // which becomes 1. A nonzero byte 0 after rounding means the seconds overflowed.
    numround(&product.d[17], 17);
    if (product.d[0] != 0)
        return 0;
    if (neg)
        numneg(&product);
    return numtoint(&product);
}

char* secsfield(int seconds, char* field, int width, int code)
{
    switch (code) {
    case CODE_TIME:
        return clockfield(seconds, field, width);
    case CODE_HMS:
        return durationfield(seconds, field, width, true);
    case CODE_HM:
        return durationfield(seconds, field, width, false);
    default:
        // Every other code, including the number codes, is written as hours.
        return hoursfield(seconds, field, width, code);
    }
}

void trimzeros(char* text)
{
    // A text without a point keeps its zeros. '100.00' becomes '100' and blanks, because the loop
    // stops at the point.
    if (!std::strchr(text, '.'))
        return;
    int last = static_cast<int>(std::strlen(text)) - 1;
    while (last >= 0 && text[last] == '0')
        text[last--] = ' ';
    if (last >= 0 && text[last] == '.')
        text[last] = ' ';
    rjust(text, last + 1);
}
