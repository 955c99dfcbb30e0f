#include "rekton/form.h"

#include "rekton/bytescan.h"
#include "rekton/ccline.h"
#include "rekton/ebcfile.h"
#include "rekton/recwriter.h"
#include "rekton/rptline.h"
#include "rekton/textutil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

const int formlines = 96;
const int linesize = 512;

struct FormState {
    RunSettings rs;
    InBuf* in = nullptr;
    OutBuf* out = nullptr;
    std::unique_ptr<char[]> form;  // formlines lines of formwidth bytes
    char line[linesize];
    int pos = 0;           // read position in line
    bool ffpending = false;
    bool ended = false;
};

FormState st;

long long percentread()
{
    long long size = st.in->size();
    return size > 0 ? st.in->consumed() * 100 / size : 0;
}

bool readline(int index)
{
    if (st.rs.option == '8')
        return getrptline(*st.in, st.line, index) != 0;
    return getccline(st.line, linesize, *st.in, index) != nullptr;
}

// Option H: blanks move the column without writing, so that an overprint
// line leaves the text below its blanks.
void overprintline(char* dest, const char* text)
{
    int col = 0;
    for (const char* p = text; *p && col < formwidth; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\t') {
            col = (col / 8 + 1) * 8;
        } else if (c >= 0x20 && c <= 0x7E) {
            if (c != ' ')
                dest[col] = static_cast<char>(c);
            col++;
        }
    }
}

// Copies the printable characters of text into a form line, tabs to the next multiple of 8.
void copyline(char* dest, const char* text)
{
    if (st.rs.option == 'H')
        return overprintline(dest, text);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + std::strlen(text);
    size_t col = 0;
    while (p < end && col < formwidth) {
        size_t n = run_printable(p, std::min<size_t>(static_cast<size_t>(end - p), formwidth - col));
        std::memcpy(dest + col, p, n);
        col += n;
        p += n;
        if (p < end && col < formwidth) {
            if (*p == '\t')
                col = (col / 8 + 1) * 8;
            p++;
        }
    }
}

// Puts the next input line into form line n. Answers 1 stored, -1 stored
// over the line above, 0 when the form ends here.
int getformline(int& n)
{
    if (st.ended)
        return 0;
    if (st.rs.option == 'E') {
        int r = getrec(*st.in, st.form.get(), st.rs.lines, n);
        // A read error ends the input like its end: asking again would fail again.
        if (r <= 0)
            st.ended = true;
        return r > 0 ? r : 0;
    }
    bool needline = true;
    if (st.ffpending) {
        st.ffpending = false;
        st.pos++;
        needline = st.rs.ffdrop && trimctl(st.line + st.pos) == 0;
    }
    for (;;) {
        if (needline) {
            if (!readline(n)) {
                st.ended = true;
                return 0;
            }
            st.line[trimblanks(st.line)] = '\0';
            st.pos = 0;
        }
        needline = true;
        if (st.rs.option == 'T' && std::strncmp(st.line, "**", 2) == 0 && contains(st.line, "TOP OF PAGE")) {
            std::strcpy(st.line, "\f");
            st.pos = 0;
        }
        const char* at = st.line + st.pos;
        bool overprint = st.rs.option == 'H' && *at == '+';
        int target = overprint && n > 0 ? n - 1 : n;
        if (*at == '\f') {
            if (n != 0) {
                st.ffpending = true;
                return 0;
            }
            while (st.line[st.pos] == '\f')
                st.pos++;
            at = st.line + st.pos;
            if (trimctl(at) == 0)
                continue;
        }
        if (target < formlines)
            copyline(st.form.get() + target * formwidth, at);
        return overprint ? -1 : 1;
    }
}

// Reads the lines of one form; answers false when nothing was stored in it.
// Overprint lines at the start of a form hold text while the count stays 0.
bool readform()
{
    int n = 0;
    bool stored = false;
    while (n < st.rs.lines) {
        if (st.rs.option == '2' && n == 1) {
            // The spool's second form line is written over five more times.
            for (int i = 0; i < 5; i++) {
                int one = 1;
                if (getformline(one) == 0)
                    return true;
            }
        }
        int r = getformline(n);
        if (r == 0)
            break;
        stored = true;
        if (r == 1)
            n++;
    }
    return stored;
}

}

bool form_start(const RunSettings& rs, InBuf& in, OutBuf& out)
{
    // A fresh state, so that a second run in one process starts as the first.
    st = FormState{};
    st.rs = rs;
    st.in = &in;
    st.out = &out;
    st.form.reset(new (std::nothrow) char[formlines * formwidth]);
    ccline_start(rs.option, rs.ffdrop);
    rptline_start();
    return st.form != nullptr;
}

void form_setlines(int lines)
{
    st.rs.lines = lines;
}

int putform(long formindex)
{
    std::printf("Importing: %3lld%%\r", percentread());
    std::fflush(stdout);
    std::memset(st.form.get(), ' ', static_cast<size_t>(formlines) * formwidth);
    // A form cut short by a read error is not a whole form.
    if (!readform() || (st.ended && st.in->error()))
        return 0;
    if (!st.rs.allforms && formindex < st.rs.first)
        return 2;
    writerecord(*st.out, st.form.get() + st.rs.top * formwidth, st.rs.reclines);
    // Once the input has ended, each record goes out at once, so that a
    // failed write is told at the form that met it.
    if (!st.out->endrecord(st.ended)) {
        std::perror("write");
        std::fputs("Possibly out of disk space\n", stderr);
        return -1;
    }
    return 1;
}
