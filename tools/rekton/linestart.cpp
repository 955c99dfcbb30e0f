#include "rekton/linestart.h"

#include "rekton/readch.h"

namespace {

struct StartState {
    char option = 0;
    int prevcode = 0;     // option I: the code that acts on the next line
    int lastwpage = -1;
    int lastxpage = -1;
};

StartState st;

// Ends the line with a line feed and the control byte, so that the copy
// into the form leaves a line that shows at most the control byte, and
// carries a blank to the rest of the input line.
Start linebreak(LineWork& w, int ctl, int more)
{
    linework_store(w, '\n');
    linework_store(w, ctl);
    w.carry = true;
    w.blanks = more;
    return Start::done;
}

// Reads one more byte after a prefix: a line feed ends the line, any other byte is kept.
Start nextbyte(InBuf& in, LineWork& w, Start then)
{
    int c = readch(in);
    if (c < 0 || c == '\n')
        return Start::done;
    linework_store(w, c);
    return then;
}

// Reads the rest of a prefix; false when the line or the input ends inside it.
bool readprefix(InBuf& in, unsigned char* p, int count)
{
    for (int i = 0; i < count; i++) {
        int c = readch(in);
        if (c < 0 || c == '\n')
            return false;
        p[i] = static_cast<unsigned char>(c);
    }
    return true;
}

Start dropline(InBuf& in)
{
    int c;
    while ((c = readch(in)) >= 0 && c != '\n') {
    }
    return Start::dropped;
}

int digit(int c)
{
    return c - '0';
}

Start asa(int c, LineWork& w)
{
    if (c == '1') {
        linework_store(w, '\f');
        linework_store(w, '.');
        return Start::goes_on;
    }
    if (c == '0')
        return linebreak(w, c, 0);
    if (c == '-')
        return linebreak(w, c, 1);
    linework_store(w, c);
    return Start::goes_on;
}

Start controlbyte(InBuf& in, int c, LineWork& w)
{
    if (c == 0xF1)
        return linebreak(w, c, 0);
    if (c == ' ')
        return linebreak(w, c, 1);
    if (c == 0xFE)
        return dropline(in);
    linework_store(w, c);
    return Start::goes_on;
}

// Option I: each line's code acts on the line after it.
Start nextlinecode(int c, LineWork& w)
{
    int kept = st.prevcode;
    st.prevcode = c;
    switch (kept) {
    case 1:
    case 19:
    case 25:
        return linebreak(w, kept, 1);
    case 11:
        return linebreak(w, kept, w.index < 12 ? 12 - w.index : 0);
    case 17:
        return linebreak(w, kept, w.index < 35 ? 35 - w.index : 0);
    case 26:
        linework_store(w, ' ');
        return Start::goes_on;
    default:
        linework_store(w, kept);
        return Start::goes_on;
    }
}

// Options 3, Q, R, S: a blank and a spacing digit, or the form line number.
Start linenumber(InBuf& in, int c, LineWork& w)
{
    if (c == ' ') {
        unsigned char p[3];
        if (!readprefix(in, p, 3))
            return Start::done;
        if (p[2] >= '2' && p[2] <= '9')
            return linebreak(w, c, p[2] - '2');
        linework_store(w, ' ');
        return Start::goes_on;
    }
    unsigned char p[2];
    if (!readprefix(in, p, 2))
        return Start::done;
    int v = digit(c) * 100 + digit(p[0]) * 10 + digit(p[1]);
    if (st.option != '3')
        v--;
    if (v - 1 > w.index) {
        w.blanks = v - w.index - 2;
        w.carry = true;
        return nextbyte(in, w, Start::done);
    }
    if (v - 1 < w.index) {
        linework_store(w, '\f');
        if (v > 1) {
            w.blanks = v - 2;
            w.carry = true;
            return nextbyte(in, w, Start::done);
        }
    }
    return nextbyte(in, w, Start::goes_on);
}

// The line lands p lines further down: deliver this one and push the rest below blank lines.
Start pushdown(InBuf& in, int p, LineWork& w)
{
    if (p > 0) {
        w.blanks = p;
        w.rest = true;
        return Start::done;
    }
    return nextbyte(in, w, Start::goes_on);
}

// Where the line stands on its page: a page number other than the last one
// starts a new page with a form feed, counted from its top.
int page_index(LineWork& w, int page, int* lastpage)
{
    if (page == *lastpage)
        return w.index;
    linework_store(w, '\f');
    *lastpage = page;
    return 0;
}

// Option W: page number in columns 1-3, line number in columns 4-5.
Start pageline(InBuf& in, int c, LineWork& w)
{
    if (c == 'H')
        return dropline(in);
    unsigned char p[4];
    if (!readprefix(in, p, 4))
        return Start::done;
    int page = digit(c) * 100 + digit(p[0]) * 10 + digit(p[1]);
    int ln = digit(p[2]) * 10 + digit(p[3]);
    return pushdown(in, ln - (page_index(w, page, &st.lastwpage) + 1), w);
}

// Option X: line number in columns 7-8, page number in columns 9-10.
Start linepage(InBuf& in, LineWork& w)
{
    unsigned char p[9];
    if (!readprefix(in, p, 9))
        return Start::done;
    int ln = digit(p[5]) * 10 + digit(p[6]);
    int page = digit(p[7]) * 10 + digit(p[8]);
    return pushdown(in, ln - page_index(w, page, &st.lastxpage), w);
}

}

void linework_store(LineWork& w, int c)
{
    if (w.len < w.size - 1)
        w.buf[w.len++] = c ? static_cast<char>(c) : ' ';
}

void linestart_setup(char option)
{
    st = StartState{};
    st.option = option;
}

Start linestart(InBuf& in, int c, LineWork& w)
{
    switch (st.option) {
    case 'F':
    case 'H':
        return asa(c, w);
    case 'G':
        return controlbyte(in, c, w);
    case 'I':
        return nextlinecode(c, w);
    case '3':
    case 'Q':
    case 'R':
    case 'S':
        return linenumber(in, c, w);
    case 'W':
        return pageline(in, c, w);
    case 'X':
        return linepage(in, w);
    default:
        linework_store(w, c);
        return Start::goes_on;
    }
}
