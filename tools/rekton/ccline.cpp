#include "rekton/ccline.h"

#include "rekton/linestart.h"
#include "rekton/readch.h"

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

char* getccline(char* buf, int size, FILE* in, int index)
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
