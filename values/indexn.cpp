/*
 * Implements decimal arithmetic on 25-byte records of one digit per byte, and parses and formats
 * them in blank-padded text fields. Negatives are held in ten's complement, so addition and
 * subtraction run over all 25 bytes. Multiplication, division, formatting and integer conversion
 * work on magnitudes and put the sign back through numneg. An error status in byte 0 passes
 * between operands through numerrs and shows in text as a '/D0' or '/OV' marker. numstate carries
 * numerror out of numparse, and the numcommas width check into it.
 */
#include "values/indexn.h"
#include "values/modreset.h"

#include <climits>
#include <cstdio>
#include <cstring>

// Zero at program start and after indexn_reset_for_test; numparse clears numerror on each call.
NumState numstate;

namespace {

constexpr int NUMLEN = 25;
constexpr int UNITS = 16;    // index of the units digit
constexpr int INTDIGITS = 16;
constexpr int DECIMALS = 8;
// Working digits: 16 of headroom, then 16 integer digits and 16 decimals.
constexpr int WORKLEN = 48;

bool iserr(const decnum* r)
{
    return r->d[0] == NUM_DIVZERO || r->d[0] == NUM_OVERFLOW;
}

void setstatus(decnum* r, unsigned char status)
{
    std::memset(r->d, 0, NUMLEN);
    r->d[0] = status;
}

bool isdig(char c)
{
    return c >= '0' && c <= '9';
}

// Index of the first nonzero digit among bytes 1 to 24, or 25 for zero.
int leadindex(const decnum* r)
{
    int i = 1;
    while (i < NUMLEN && r->d[i] == 0)
        ++i;
    return i;
}

// A copy as its magnitude; true when the number was negative.
bool magnitude(const decnum* r, decnum* mag)
{
    *mag = *r;
    // Error records are copied as they are, since numneg leaves them alone.
    bool neg = r->d[0] == 9;
    if (neg)
        numneg(mag);
    return neg;
}

// Adds one at p, the carry running towards front, which it never passes.
void carryup(unsigned char* p, const unsigned char* front)
{
    // A digit that reaches 10 becomes 0 and passes one toward front; a carry out of front is lost.
    for (; p >= front; --p) {
        if (++*p < 10)
            return;
        *p = 0;
    }
}

// Commas must group the run of integer characters in threes.
bool commasok(const char* run, int len)
{
    int last = -1;
    for (int j = 0; j < len; ++j) {
        if (run[j] != ',')
            continue;
        // Example: '1,234' passes, because its comma is at 1 and len 5 equals 1 + 4; '12,34'
        // fails, because len 5 is not 2 + 4.
        if (last < 0 ? (j < 1 || j > 3) : j != last + 4)
            return false;
        last = j;
    }
    return last < 0 || len == last + 4;
}

int addorsub(decnum* a, const decnum* b, bool sub)
{
    if (!numerrs(a, b))
        return 0;
    // A carry or borrow out of the sign digit is dropped.
    if (sub)
        digsub(&a->d[NUMLEN - 1], &b->d[NUMLEN - 1], NUMLEN);
    else
        digadd(&a->d[NUMLEN - 1], &b->d[NUMLEN - 1], NUMLEN);
    // The sign digit 9 over zeros would be -10^16, a value no field can hold.
    if ((a->d[0] != 0 && a->d[0] != 9) || (a->d[0] == 9 && leadindex(a) == NUMLEN)) {
        setstatus(a, NUM_OVERFLOW);
        return 0;
    }
    return 1;
}

// Decimals up to the last nonzero fraction digit.
int floatdecimals(const decnum* r)
{
    int k = DECIMALS;
    while (k > 0 && r->d[UNITS + k] == 0)
        --k;
    return k;
}

void writemarker(char* field, int width, unsigned char status)
{
    // Any status other than NUM_DIVZERO writes '/OV'; a field narrower than three keeps the
    // marker's first characters at its right end.
    const char* mark = status == NUM_DIVZERO ? "/D0" : "/OV";
    int n = width < 3 ? width : 3;
    if (n > 0)
        std::memcpy(field + width - n, mark, n);
}

} // namespace

int digadd(unsigned char* a, const unsigned char* b, int n)
{
    int carry = 0;
    for (int i = 0; i < n; ++i) {
        int v = a[-i] + b[-i] + carry;
        carry = v >= 10;
        a[-i] = static_cast<unsigned char>(v - 10 * carry);
    }
    return carry;
}

int digsub(unsigned char* a, const unsigned char* b, int n)
{
    int borrow = 0;
    for (int i = 0; i < n; ++i) {
        int v = a[-i] - b[-i] - borrow;
        borrow = v < 0;
        a[-i] = static_cast<unsigned char>(v + 10 * borrow);
    }
    return borrow;
}

void numround(unsigned char* p, int n)
{
    // Only the digit at p is cleared; the digits after it stay as they are.
    if (*p < 5)
        return;
    *p = 0;
    carryup(p - 1, p - n);
}

void numneg(decnum* rec)
{
    if (iserr(rec))
        return;
    // Nine's complement plus one at the last decimal gives the ten's complement; zero comes back
    // as zero, because its final carry is dropped.
    for (unsigned char& c : rec->d)
        c = static_cast<unsigned char>(9 - c);
    carryup(&rec->d[NUMLEN - 1], &rec->d[0]);
}

int numparse(const char* text, int width, decnum* out)
{
    numerror = 0;
    std::memset(out->d, 0, NUMLEN);
    if (!text)
        return 1;
    int i = 0;
    while (i < width && (text[i] == ' ' || text[i] == '$'))
        ++i;
    if (i >= width)
        return 1;
    if (text[i] == '/') {
        // '/D' gives the divide-by-zero status; any other marker gives overflow.
        setstatus(out, i + 1 < width && text[i + 1] == 'D' ? NUM_DIVZERO : NUM_OVERFLOW);
        return 0;
    }
    bool neg = text[i] == '-';
    if (neg || text[i] == '+')
        ++i;
    if (i < width && text[i] == '$')
        ++i;

    int start = i;
    char digits[INTDIGITS];
    int ndig = 0;
    int significant = 0;
    for (; i < width && (isdig(text[i]) || text[i] == ','); ++i) {
        if (text[i] == ',')
            continue;
        if (ndig < INTDIGITS)
            digits[ndig] = text[i];
        ++ndig;
        if (significant > 0 || text[i] != '0')
            ++significant;
    }
    if (!commasok(text + start, i - start))
        numerror = 1;
    if (numcommas) {
        int s = significant;
        // Example: seven significant digits need 7 + 2 commas = 9 places, or 10 with a minus.
        int need = (s > 0 ? s + (s - 1) / 3 : 0) + (neg ? 1 : 0);
        if (need > width)
            numerror = 1;
    }
    if (ndig > INTDIGITS) {
        setstatus(out, NUM_OVERFLOW);
        return 0;
    }
    for (int j = 0; j < ndig; ++j)
        out->d[UNITS - ndig + 1 + j] = static_cast<unsigned char>(digits[j] - '0');

    // The window spans the point and eight decimals; the first character after those read must be
    // blank if it lies inside the window.
    int window = width - i < 9 ? width - i : 9;
    int used = 0;
    if (window > 0 && text[i] == '.') {
        used = 1;
        while (used < window && used <= DECIMALS && isdig(text[i + used])) {
            out->d[UNITS + used] = static_cast<unsigned char>(text[i + used] - '0');
            ++used;
        }
    }
    if (used < window && text[i + used] != ' ')
        numerror = 1;
    // A parse with numerror set still returns 1, with the digits it read.
    if (neg)
        numneg(out);
    return 1;
}

int numfmt(const decnum* rec, char* field, int width, int code)
{
    // A field of no width holds no number.
    if (width <= 0)
        return 0;
    std::memset(field, ' ', width);
    if (iserr(rec)) {
        writemarker(field, width, rec->d[0]);
        return 0;
    }
    int d = -1;
    bool commas = false;
    // Codes 9 to 18 give d = code - 10, where 9 means floating; 33 to 42 do the same with commas;
    // any other code floats.
    if (code >= 9 && code <= 18) {
        d = code - 10;
    } else if (code >= 33 && code <= 42) {
        d = code - 34;
        commas = true;
    }

    decnum c;
    bool neg = magnitude(rec, &c);
    int avail = width - (neg ? 1 : 0);
    // A lead digit at byte 14 gives 25 - 14 - 8 = 3 integer digits; a value below 1 gives 0.
    int n = NUMLEN - leadindex(&c) - DECIMALS;
    if (n < 0)
        n = 0;
    int k;
    int ncommas;
    // The loop repeats when rounding adds an integer digit. Example: 9.96 in width 4 with one
    // decimal rounds to 10.0, so grown is 2; the second pass, with n = 2, still leaves room for
    // one decimal.
    for (;;) {
        ncommas = commas && n > 1 ? (n - 1) / 3 : 0;
        int room = avail - ncommas;
        k = d >= 0 ? d : floatdecimals(&c);
        if (k == 0 && n == 0)
            n = 1;
        if (n > room) {
            writemarker(field, width, NUM_OVERFLOW);
            return 0;
        }
        room -= n + 1;
        if (k > room)
            k = room;
        if (k < 0)
            k = 0;
        // No room left for decimals: a value below 1 is shown as "0".
        if (k == 0 && n == 0) {
            n = 1;
            continue;
        }
        if (k < DECIMALS)
            numround(&c.d[UNITS + k + 1], UNITS + k + 1);
        if (c.d[0] != 0) {
            // Sixteen nines rounded up: the record has no digit for the carry.
            writemarker(field, width, NUM_OVERFLOW);
            return 0;
        }
        int grown = NUMLEN - leadindex(&c) - DECIMALS;
        if (grown <= n)
            break;
        n = grown;
    }

    int pos = width;
    // Written right to left: the decimals, the point, the integer digits with a comma before every
    // third, then the minus.
    for (int j = k; j >= 1; --j)
        field[--pos] = static_cast<char>('0' + c.d[UNITS + j]);
    if (k > 0)
        field[--pos] = '.';
    for (int j = 0; j < n; ++j) {
        if (commas && j > 0 && j % 3 == 0)
            field[--pos] = ',';
        field[--pos] = static_cast<char>('0' + c.d[UNITS - j]);
    }
    if (neg)
        field[--pos] = '-';
    return 1;
}

int numformat(const decnum* rec, char* field, int width, int d)
{
    // For d of 23 to 32 the code becomes a comma code, 33 to 42.
    return numfmt(rec, field, width, static_cast<unsigned char>(d + 10));
}

int numadd(decnum* a, const decnum* b)
{
    return addorsub(a, b, false);
}

int numsub(decnum* a, const decnum* b)
{
    return addorsub(a, b, true);
}

int nummul(decnum* a, const decnum* b)
{
    if (!numerrs(a, b))
        return 0;
    decnum am, bm;
    bool neg = magnitude(a, &am) != magnitude(b, &bm);
    // w[31] is the units of the product, w[32..47] its 16 decimals.
    unsigned char w[WORKLEN] = {};
    for (int j = 1; j < NUMLEN; ++j) {
        // Repeated addition: digit j of b adds a's 24 digits bm.d[j] times, with a's last decimal
        // at w[j + 23]; carries past them run into w[j - 1] and upward.
        for (int t = 0; t < bm.d[j]; ++t) {
            if (digadd(&w[j + 23], &am.d[NUMLEN - 1], NUMLEN - 1))
                carryup(&w[j - 1], &w[0]);
        }
    }
    numround(&w[32 + DECIMALS], 32 + DECIMALS);
    // Any nonzero digit here would be an integer digit beyond the sixteenth.
    for (int i = 0; i < 16; ++i) {
        if (w[i] != 0) {
            setstatus(a, NUM_OVERFLOW);
            return 0;
        }
    }
    a->d[0] = 0;
    std::memcpy(&a->d[1], &w[16], INTDIGITS + DECIMALS);
    if (neg)
        numneg(a);
    return 1;
}

int numdiv(decnum* a, const decnum* b)
{
    if (!numerrs(a, b))
        return 0;
    decnum am, bm;
    bool neg = magnitude(a, &am) != magnitude(b, &bm);
    int la = leadindex(&am);
    int lb = leadindex(&bm);
    // Scaling the dividend by 10^8 makes the quotient's last digit the eighth decimal.
    unsigned char w[WORKLEN] = {};
    // w[47] now weighs 10^-16, while the divisor's last digit weighs 10^-8.
    std::memcpy(&w[16], &am.d[1], INTDIGITS + DECIMALS);
    std::memset(a->d, 0, NUMLEN);
    // Otherwise the first quotient digit would fall at byte 0 or before it.
    if (lb - la >= INTDIGITS) {
        setstatus(a, NUM_OVERFLOW);
        return 0;
    }
    if (lb == NUMLEN) {
        setstatus(a, NUM_DIVZERO);
        return 0;
    }
    if (la == NUMLEN)
        return 1;

    // The divisor's significant digits behind one zero, so that the digit
    // above them takes the borrow.
    int nb = NUMLEN - lb;
    unsigned char div[NUMLEN] = {};
    std::memcpy(&div[1], &bm.d[lb], nb);
    // Each digit is found by subtracting until a borrow appears, then adding back once; digit s
    // goes to byte 24 - s, and the last remainder is dropped. Example: 100 / 3 starts at s = 16 -
    // 14 + 8 = 10 and gives 33.33333333.
    for (int s = lb - la + DECIMALS; s >= 0; --s) {
        unsigned char* end = &w[WORKLEN - 1 - s];
        // The window above end is below ten divisors, so q stays a digit.
        int q = 0;
        while (!digsub(end, &div[nb], nb + 1))
            ++q;
        digadd(end, &div[nb], nb + 1);
        a->d[NUMLEN - 1 - s] = static_cast<unsigned char>(q);
    }
    if (neg)
        numneg(a);
    return 1;
}

int numsign(const decnum* rec)
{
    // Error statuses are nonzero, so an error record returns 1.
    if (rec->d[0] == 9)
        return -1;
    for (unsigned char c : rec->d)
        if (c != 0)
            return 1;
    return 0;
}

int numerrs(decnum* a, const decnum* b)
{
    if (!iserr(a) && !iserr(b))
        return 1;
    // An error already in a stays; otherwise a takes b's status.
    if (!iserr(a))
        setstatus(a, b->d[0]);
    return 0;
}

int numtoint(const decnum* rec)
{
    if (iserr(rec))
        return 0;
    decnum m;
    bool neg = magnitude(rec, &m);
    long long v = 0;
    // Decimals are dropped toward zero; sixteen digits fit in a long long.
    for (int i = 1; i <= UNITS; ++i)
        v = v * 10 + m.d[i];
    if (neg)
        v = -v;
    // Beyond the int range the value saturates.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

void inttonum(int value, decnum* out)
{
    char text[16];
    int len = std::snprintf(text, sizeof text, "%d", value);
    numparse(text, len, out);
}

void indexn_reset_for_test()
{
    numstate = NumState{};
}

std::vector<StateBytes> indexn_state_for_test() { return {state_bytes("numstate", numstate)}; }
