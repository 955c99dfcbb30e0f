#include "rekton/rptline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const size_t bufsize = 512;
const int prefix = 8;

struct RptState {
    int pending = 0;        // blank lines still to deliver
    bool reuse = false;     // deliver the raw line again
    bool pageends = false;  // the last line closed a page
    int ystate = 0;         // 0 none, 1 counting Y rows, 2 counting the rows after them
    int yrows = 0;
    int after = 0;
    char raw[bufsize];
};

RptState st;

// Reads up to bufsize - 1 bytes, through the first line feed; false when
// nothing is left.
bool readupto(InBuf& in)
{
    size_t n = 0;
    while (n < bufsize - 1) {
        std::span<const unsigned char> r = in.run();
        if (r.empty())
            break;
        size_t take = std::min(r.size(), bufsize - 1 - n);
        const void* nl = std::memchr(r.data(), '\n', take);
        if (nl)
            take = static_cast<size_t>(static_cast<const unsigned char*>(nl) - r.data()) + 1;
        std::memcpy(st.raw + n, r.data(), take);
        in.skip(take);
        n += take;
        if (nl)
            break;
    }
    st.raw[n] = '\0';
    return n > 0;
}

// Reads a raw line without its line end; the rest of a longer line is dropped.
bool readraw(InBuf& in)
{
    if (!readupto(in))
        return false;
    size_t len = std::strlen(st.raw);
    if (len == bufsize - 1 && st.raw[len - 1] != '\n') {
        int c;
        while ((c = in.get()) >= 0 && c != '\n') {
        }
    }
    while (len > 0 && (st.raw[len - 1] == '\n' || st.raw[len - 1] == '\r'))
        st.raw[--len] = '\0';
    return true;
}

// Delivers the line as it stands (empty, or a form feed) and comes back to
// the same raw line after `blanks` blank lines.
int holdback(int blanks)
{
    st.pending = blanks;
    st.reuse = true;
    return 1;
}

}

void rptline_start()
{
    st = RptState{};
}

int getrptline(InBuf& in, char* buf, int index)
{
    if (st.pending > 0) {
        st.pending--;
        buf[0] = '\0';
        return 1;
    }
    if (!st.reuse && !readraw(in))
        return 0;
    st.reuse = false;
    size_t rawlen = std::strlen(st.raw);
    char* text = st.raw + (rawlen > prefix ? prefix : rawlen);
    size_t textlen = std::strlen(text);
    int len = 0;
    if (st.pageends) {
        buf[len++] = '\f';
        st.pageends = false;
        index = 0;
    }
    buf[len] = '\0';
    if (textlen >= 90 && text[88] == 'T' && text[89] == 'L') {
        text[88] = 't';
        if (index < 32)
            return holdback(31 - index);
    }
    if (index == 34) {
        st.ystate = 1;
        st.yrows = 0;
    }
    if (st.ystate == 1) {
        if (textlen >= 32 && text[31] == 'Y') {
            st.yrows++;
        } else {
            st.ystate = 2;
            st.after = 0;
            if (st.yrows < 2)
                return holdback(2 - st.yrows - 1);
        }
    }
    if (st.ystate == 2) {
        if (st.after == st.yrows) {
            st.ystate = 0;
            if (st.yrows < 2)
                return holdback(2 - st.yrows - 1);
        } else {
            st.after++;
        }
    }
    std::snprintf(buf + len, static_cast<size_t>(bufsize - len), "%s", text);
    if (rawlen >= 4 && st.raw[3] == ' ')
        st.pageends = true;
    return 1;
}
