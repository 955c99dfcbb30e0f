#include "rekton/ccline.h"

#include "rekton/bytescan.h"
#include "rekton/linestart.h"
#include "rekton/readch.h"

#include <cstring>

namespace {

struct CclineState {
    char option = 0;
    bool ffdrop = true;
    int pending = 0;     // blank lines still to deliver
    bool carry = false;  // a blank opens the next line
    bool rest = false;   // the next line is the rest of an input line, without a rule
};

CclineState st;

// A vertical tab that opens a line moves the rest of the input line to the next stop.
bool vtab(LineWork& w)
{
    int stop = nextvt(w.index);
    if (stop == w.index)
        return false;
    w.blanks = stop - w.index - 1;
    w.carry = true;
    return true;
}

// Bytes that getccline stores as they come once a line has begun.
bool plainbyte(unsigned char c)
{
    return c != '\n' && c != '\r' && c != '\v' && c != '\f' && c != 0;
}

size_t plainrun(std::span<const unsigned char> run)
{
    size_t n = 0;
    for (;;) {
        n += run_above13(run.data() + n, run.size() - n);
        if (n == run.size() || !plainbyte(run[n]))
            return n;
        n++;
    }
}

// Takes the plain bytes that follow straight from the reader's block; those
// past the end of the buffer are read and dropped. Answers whether any came.
bool copyrun(InBuf& in, LineWork& w)
{
    std::span<const unsigned char> run = readch_run(in);
    size_t n = plainrun(run);
    size_t room = static_cast<size_t>(w.size - 1 - w.len);
    size_t take = n < room ? n : room;
    if (n == 0)
        return false;
    std::memcpy(w.buf + w.len, run.data(), take);
    w.len += static_cast<int>(take);
    readch_skip(in, n);
    return true;
}

}

void ccline_start(char option, bool ffdrop)
{
    st = CclineState{};
    st.option = option;
    st.ffdrop = ffdrop;
    linestart_setup(option);
}

int nextvt(int index)
{
    static const int stops[] = {0, 7, 33, 57};
    for (int stop : stops) {
        if (stop >= index)
            return stop;
    }
    return index;
}

char* getccline(char* buf, int size, InBuf& in, int index)
{
    if (st.pending > 0) {
        st.pending--;
        buf[0] = '\0';
        return buf;
    }
    LineWork w = {buf, size, 0, index, 0, false, false};
    bool carried = st.carry;
    bool norule = st.rest;
    st.carry = false;
    st.rest = false;
    if (carried)
        linework_store(w, ' ');
    bool started = carried;   // a byte or a rule has opened the line
    bool gotany = false;
    for (;;) {
        if ((started || w.len > 0) && copyrun(in, w))
            gotany = true;
        int c = readch(in);
        if (c < 0)
            break;
        gotany = true;
        if (c == '\n')
            break;
        if (c == '\r')
            continue;
        bool atstart = !started && w.len == 0;
        if (c == '\v' && !(st.option == 'I' && atstart)) {
            if (!atstart) {
                unreadch(c);
                break;
            }
            if (vtab(w))
                break;
            continue;
        }
        if (c == '\f') {
            if (!atstart) {
                unreadch(c);
                break;
            }
            if (index == 0 && !st.ffdrop)
                continue;
            linework_store(w, c);
            continue;
        }
        if (c != 0 && atstart && !norule) {
            Start r = linestart(in, c, w);
            if (r == Start::done)
                break;
            if (r == Start::dropped)
                gotany = false;
            else
                started = true;
            continue;
        }
        linework_store(w, c);
    }
    st.pending = w.blanks;
    st.carry = w.carry;
    st.rest = w.rest;
    if (!gotany)
        return nullptr;
    buf[w.len] = '\0';
    return buf;
}
