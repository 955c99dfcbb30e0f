/*
 * Converts between date texts in twelve fixed layouts and day numbers counted from 1 January 1983,
 * and compares, adds to and subtracts dates. A code picks a row of datelayout through dateindex,
 * and the helpers read and write two digits at a time through that row's positions. A two-digit
 * year gets its century from a cut-off read once from the QXCMARK setting and cached in the
 * file-wide state, as is the QXBLANKOV flag. centtext and dateadd return buffers held in that
 * state, so the next call overwrites their result.
 */
#include "values/dates.h"
#include "values/modreset.h"

#include "base/casetab.h"
#include "base/settings.h"

#include <climits>
#include <cstring>

// Each row gives positions in the order of the enum below; e.g. the DD/MM/YY row puts the year at
// 6 and 7, the month at 3 and 4, the day at 0 and 1, and the slashes at 2 and 5.
const int16_t datelayout[12][10] = {
    {-1, -1, 0, 1, 2, 3, 4, 5, -1, -1}, // YMD    YYMMDD
    {-1, -1, 4, 5, 2, 3, 0, 1, -1, -1}, // DMY    DDMMYY
    {-1, -1, 4, 5, 0, 1, 2, 3, -1, -1}, // MDY    MMDDYY
    {-1, -1, 0, 1, 3, 4, 6, 7, 2, 5},   // YMD/   YY/MM/DD
    {-1, -1, 6, 7, 3, 4, 0, 1, 2, 5},   // DMY/   DD/MM/YY
    {-1, -1, 6, 7, 0, 1, 3, 4, 2, 5},   // MDY/   MM/DD/YY
    {0, 1, 2, 3, 4, 5, 6, 7, -1, -1},   // YYMD   CCYYMMDD
    {4, 5, 6, 7, 2, 3, 0, 1, -1, -1},   // DMYY   DDMMCCYY
    {4, 5, 6, 7, 0, 1, 2, 3, -1, -1},   // MDYY   MMDDCCYY
    {0, 1, 2, 3, 5, 6, 8, 9, 4, 7},     // YYMD/  CCYY/MM/DD
    {6, 7, 8, 9, 3, 4, 0, 1, 2, 5},     // DMYY/  DD/MM/CCYY
    {6, 7, 8, 9, 0, 1, 3, 4, 2, 5},     // MDYY/  MM/DD/CCYY
};

const char* const dateovmark = "/OV       ";

namespace {

// Indexes into a datelayout row; each pair is tens then units, so first + 1 is always the units
// digit.
enum { CENT1, CENT2, YEAR1, YEAR2, MONTH1, MONTH2, DAY1, DAY2, SEP1, SEP2 };

// The two read flags guard one-time reads of the settings; added and cent are the buffers that
// dateadd and centtext return.
struct DateState {
    bool markread;
    int mark;
    bool blankovread;
    int blankov;
    char added[11];
    char cent[3];
};

DateState state;

const int16_t* layout(int code)
{
    int row = dateindex(code);
    return row < 0 ? nullptr : datelayout[row];
}

bool fourdigit(const int16_t* pos)
{
    return pos[CENT1] >= 0;
}

bool slashes(const int16_t* pos)
{
    return pos[SEP1] >= 0;
}

// The text length of a layout: 0 for a code that has none.
int layoutlen(int code)
{
    const int16_t* pos = layout(code);
    if (!pos)
        return 0;
    // Six digits, plus 2 for the century, plus 2 for separators; e.g. CCYY/MM/DD is 6 + 2 + 2 =
    // 10.
    return 6 + (fourdigit(pos) ? 2 : 0) + (slashes(pos) ? 2 : 0);
}

int digit(const char* text, int at)
{
    return text[at] - '0';
}

int twodigits(const char* text, const int16_t* pos, int first)
{
    return 10 * digit(text, pos[first]) + digit(text, pos[first + 1]);
}

// Mathematical remainder, so that negative values still give digits.
int mod(int v, int m)
{
    // In C++, % keeps the sign of v: -7 % 100 is -7, which this turns into 93.
    int r = v % m;
    return r < 0 ? r + m : r;
}

void puttwo(char* buf, const int16_t* pos, int first, int value)
{
    // Only the last two digits are written; e.g. 2024 gives "24".
    value = mod(value, 100);
    buf[pos[first]] = static_cast<char>('0' + value / 10);
    buf[pos[first + 1]] = static_cast<char>('0' + value % 10);
}

void putmark(char* buf, int len)
{
    // Only len characters of the mark are copied, so a six-character layout gets "/OV" and three
    // blanks.
    std::memcpy(buf, dateovmark, len);
}

bool isblankrun(const char* text, int n)
{
    for (int j = 0; j < n; ++j)
        if (text[j] != ' ')
            return false;
    return true;
}

bool ispunctascii(char ch)
{
    int c = static_cast<unsigned char>(ch);
    // Only printable ASCII that is neither a letter nor a digit counts, so a blank or a byte above
    // 126 is not a separator.
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return c > ' ' && c < 127 && !alnum;
}

bool isdig(char c)
{
    return c >= '0' && c <= '9';
}

// Leap years from a to b, both included (Gregorian, also before 1582).
int leapsbetween(int a, int b)
{
    auto upto = [](long long y) {
        // Floor division, so that counts for negative years still step down at each multiple;
        // fdiv(-1, 4) is -1, not 0.
        auto fdiv = [](long long v, long long d) { return v >= 0 ? v / d : -((-v + d - 1) / d); };
        return fdiv(y, 4) - fdiv(y, 100) + fdiv(y, 400);
    };
    // upto(y) counts leap years up to y from a fixed origin, so the difference counts a to b; e.g.
    // a = 1980, b = 1983: 480 - 479 = 1.
    return static_cast<int>(upto(b) - upto(static_cast<long long>(a) - 1));
}

int daysbefore(int month, int year)
{
    int days = 0;
    // The m <= 12 bound makes a month above 12 count the whole year, and a month below 2 counts 0.
    for (int m = 1; m < month && m <= 12; ++m)
        days += monthdays(m, year);
    return days;
}

} // namespace

int centmark()
{
    if (!state.markread) {
        // Read once. A negative setting becomes 0, and a larger one keeps its last two digits, so
        // 175 gives 75.
        int mark = getnumber("QXCMARK", 0);
        state.mark = mark < 0 ? 0 : mark % 100;
        state.markread = true;
    }
    return state.mark;
}

int century(int year)
{
    // A year from 0 to 99 below the mark goes into the 2000s: with mark 30, year 29 gives 20 and
    // year 30 gives 19. Any other year gives its own century, truncated toward zero.
    if (year >= 0 && year <= 99)
        return centmark() > year ? 20 : 19;
    return year / 100;
}

const char* centtext(int year)
{
    // Only the century's last two digits are shown, and mod keeps a negative century as digits.
    int c = mod(year >= 0 && year <= 99 ? century(year) : year / 100, 100);
    state.cent[0] = static_cast<char>('0' + c / 10);
    state.cent[1] = static_cast<char>('0' + c % 10);
    state.cent[2] = '\0';
    return state.cent;
}

int blankov()
{
    if (!state.blankovread) {
        state.blankov = getyesno("QXBLANKOV", 0);
        state.blankovread = true;
    }
    return state.blankov;
}

int isleap(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int monthdays(int month, int year)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return -1;
    // isleap is 0 or 1, so the extra day is added only for February.
    return lengths[month - 1] + (month == 2 ? isleap(year) : 0);
}

// Leap days crossed going from 1 January of year1 to 1 January of year2, which are the leap years
// from year1 to year2 - 1; e.g. 1983 to 1985 gives 1, for 1984.
int leapdays(int year1, int year2)
{
    // Backwards, the years crossed are year2 to year1 - 1, as forwards.
    if (year1 <= year2)
        return year1 == year2 ? 0 : leapsbetween(year1, year2 - 1);
    return -leapsbetween(year2, year1 - 1);
}

int daysfrom(int y1, int m1, int d1, int y2, int m2, int d2)
{
    // Whole years at 365 days, plus the leap days they cross, plus the day of the year of each
    // date. E.g. from 1 Jan 1983 to 1 Mar 1984: 365 + 0 + 60 + 1 - 0 - 1 = 425. The 29 February of
    // 1984 is counted in daysbefore.
    return (y2 - y1) * 365 + leapdays(y1, y2) + daysbefore(m2, y2) + d2 - daysbefore(m1, y1) - d1;
}

int todaynum(time_t t)
{
    struct tm local;
    // If localtime_r fails the result is 0, which is also the day number of 1 January 1983.
    if (!localtime_r(&t, &local))
        return 0;
    return daysfrom(1983, 1, 1, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int dateindex(int code)
{
    // Codes 21 to 32 select the twelve rows in order; any other code has no layout.
    return code >= 21 && code <= 32 ? code - 21 : -1;
}

int dateparts(const char* text, int code, int* year, int* month, int* day)
{
    const int16_t* pos = layout(code);
    if (!text || !pos)
        return -1;
    // A blank first character reads as no date: the parts are zeroed and -1 is returned.
    if (text[0] == ' ') {
        *year = *month = *day = 0;
        return -1;
    }
    // Digits are not checked here. E.g. "240315" in YYMMDD with mark 30 gives year 2024, month 3,
    // day 15.
    int yy = twodigits(text, pos, YEAR1);
    *year = fourdigit(pos) ? 100 * twodigits(text, pos, CENT1) + yy : 100 * century(yy) + yy;
    *month = twodigits(text, pos, MONTH1);
    *day = twodigits(text, pos, DAY1);
    return 0;
}

int datevalid(const char* text, int code)
{
    const int16_t* pos = layout(code);
    if (!text || !pos)
        return 0;
    // Every digit position the layout uses must hold a digit, and every separator position must
    // hold punctuation, before the parts are read.
    for (int e = CENT1; e <= DAY2; ++e) {
        if (pos[e] >= 0 && !isdig(text[pos[e]]))
            return 0;
    }
    for (int e = SEP1; e <= SEP2; ++e) {
        if (pos[e] >= 0 && !ispunctascii(text[pos[e]]))
            return 0;
    }
    int y, m, d;
    if (dateparts(text, code, &y, &m, &d) != 0)
        return 0;
    if (y < 1000 || m < 1 || m > 12 || d < 1 || d > monthdays(m, y))
        return 0;
    // The days that the calendar reform of 1752 skipped.
    return !(y == 1752 && m == 9 && d >= 3 && d <= 13);
}

int datenum(const char* text, int code)
{
    int y, m, d;
    // A blank or unreadable date counts as day 0, which is the same as 1 January 1983.
    if (dateparts(text, code, &y, &m, &d) != 0)
        return 0;
    return daysfrom(1983, 1, 1, y, m, d);
}

const char* datetext(int daynum, char* buf, int code)
{
    const int16_t* pos = layout(code);
    if (!buf || !pos)
        return dateovmark;
    // First guess: whole 365-day years from 1983, with the leap days crossed taken off the
    // remainder. E.g. daynum 425 gives year 1984 and r = 60. The month loop then takes off 31 and
    // 29, which gives 1 March.
    int year = 1983 + daynum / 365;
    int r = daynum % 365 - leapdays(1983, year);
    // A negative remainder, from a negative day number or from the leap days taken off, moves back
    // one year at a time.
    while (r < 0) {
        --year;
        r += 365 + isleap(year);
    }
    // Far back the leap days gathered exceed a year: step forward again.
    while (r >= 365 + isleap(year)) {
        r -= 365 + isleap(year);
        ++year;
    }
    int month = 1;
    // r is the day of the year counted from 0.
    while (monthdays(month, year) <= r) {
        r -= monthdays(month, year);
        ++month;
    }
    int len = layoutlen(code);
    if (fourdigit(pos)) {
        // Four digits cannot show a year outside 0 to 9999.
        if (year < 0 || year > 9999) {
            putmark(buf, len);
            return buf;
        }
        puttwo(buf, pos, CENT1, year / 100);
    } else if (year < 1900 + centmark() || year >= 2000 + centmark()) {
        putmark(buf, len);
        return buf;
    }
    puttwo(buf, pos, YEAR1, year);
    puttwo(buf, pos, MONTH1, month);
    puttwo(buf, pos, DAY1, r + 1);
    if (slashes(pos))
        buf[pos[SEP1]] = buf[pos[SEP2]] = '/';
    return buf;
}

int datemake(char* buf, int code, int year, int month, int day)
{
    const int16_t* pos = layout(code);
    if (!buf || !pos)
        return -1;
    int len = layoutlen(code);
    // A two-digit layout takes a year above 99 only if century() would give that same century back
    // for its last two digits. With mark 30, 2029 passes and 2030 gets the mark. Years 0 to 99 are
    // taken as given.
    if (!fourdigit(pos) && year > 99 && year - year % 100 != 100 * century(year % 100)) {
        putmark(buf, len);
        return -1;
    }
    // Filling with '/' leaves slashes in the separator positions, which are the only positions the
    // puttwo calls below do not write.
    std::memset(buf, '/', len);
    puttwo(buf, pos, YEAR1, year);
    puttwo(buf, pos, MONTH1, month);
    puttwo(buf, pos, DAY1, day);
    if (fourdigit(pos))
        puttwo(buf, pos, CENT1, year / 100);
    return 0;
}

const char* dateconv(const char* src, char* dest, int srccode, int destcode)
{
    if (!src || !dest)
        return dateovmark;
    int destlen = layoutlen(destcode);
    // A source that is blank over its layout length gives a blank destination before either layout
    // is checked. A source code with no layout has length 0, which counts as blank.
    if (isblankrun(src, layoutlen(srccode))) {
        std::memset(dest, ' ', destlen);
        return dest;
    }
    const int16_t* from = layout(srccode);
    const int16_t* to = layout(destcode);
    if (!to)
        return dateovmark;
    // A source that starts with "/OV", in either case, passes the overflow mark on.
    if (src[0] == '/' && upcase(static_cast<unsigned char>(src[1])) == 'O' &&
        upcase(static_cast<unsigned char>(src[2])) == 'V') {
        putmark(dest, destlen);
        return dest;
    }
    char window[3];
    // window is the century that century() gives the source's two-digit year. A four-digit source
    // with another century cannot be shown in two digits. E.g. with mark 30, "19850101" gives
    // window "19", which matches.
    std::memcpy(window, centtext(twodigits(src, from, YEAR1)), 3);
    if (fourdigit(from) && !fourdigit(to) &&
        (src[from[CENT1]] != window[0] || src[from[CENT2]] != window[1])) {
        putmark(dest, destlen);
        return dest;
    }
    // Each destination position takes the same element from the source if the source has it, else
    // the window's century digit, else '/' for a separator.
    for (int e = CENT1; e <= SEP2; ++e) {
        if (to[e] < 0)
            continue;
        if (from[e] >= 0)
            dest[to[e]] = src[from[e]];
        else if (e == CENT1 || e == CENT2)
            dest[to[e]] = window[e - CENT1];
        else
            dest[to[e]] = '/';
    }
    return dest;
}

int datecmp(const char* a, const char* b, int codea, int codeb)
{
    // Parts of a blank or unreadable date stay 0, so such a date compares as year 0, month 0, day
    // 0.
    int ya = 0, ma = 0, da = 0, yb = 0, mb = 0, db = 0;
    dateparts(a, codea, &ya, &ma, &da);
    dateparts(b, codeb, &yb, &mb, &db);
    int ka[3] = {ya, ma, da}, kb[3] = {yb, mb, db};
    for (int j = 0; j < 3; ++j) {
        if (ka[j] != kb[j])
            return ka[j] < kb[j] ? -1 : 1;
    }
    return 0;
}

const char* dateadd(const char* text, int n, int code)
{
    // The result starts as the overflow mark and keeps it on both early returns.
    std::memcpy(state.added, dateovmark, sizeof state.added);
    if (blankov() && text && text[0] == ' ' && text[1] == ' ')
        return state.added;
    int d = datenum(text, code);
    // The sum is done in long long, so a result outside the int range gives the mark instead of
    // wrapping.
    long long r = static_cast<long long>(d) + n;
    if (r > INT_MAX || r < INT_MIN)
        return state.added;
    // Blanks go over the first ten bytes only. A layout shorter than ten leaves the rest blank,
    // and the eleventh byte keeps the NUL copied with the mark.
    std::memset(state.added, ' ', 10);
    datetext(static_cast<int>(r), state.added, code);
    return state.added;
}

int datediff(const char* a, const char* b, int codea, int codeb)
{
    // Blank or unreadable dates count as day 0 here.
    return datenum(a, codea) - datenum(b, codeb);
}

void dates_reset_for_test()
{
    state = DateState{};
}

std::vector<StateBytes> dates_state_for_test() { return {state_bytes("state", state)}; }
