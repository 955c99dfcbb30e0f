#include "rekton/form.h"

#include "rekton/ccline.h"
#include "rekton/ebcfile.h"
#include "rekton/recwriter.h"
#include "rekton/rptline.h"
#include "rekton/textutil.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

const int formlines = 96;
const int linesize = 512;

struct FormState {
    RunSettings rs;
    FILE* in = nullptr;
    int out = -1;
    long insize = 0;       // 0 when unknown: no percentage can be worked out
    char* form = nullptr;  // formlines lines of formwidth bytes
    char line[linesize];
    int pos = 0;           // read position in line
    bool ffpending = false;
    bool ended = false;
};

FormState st;

long inputsize(FILE* in)
{
    struct stat sb;
    if (fstat(fileno(in), &sb) != 0 || !S_ISREG(sb.st_mode))
        return 0;
    return static_cast<long>(sb.st_size);
}

long percentread()
{
    long at = std::ftell(st.in);
    if (st.insize <= 0 || at < 0)
        return 0;
    return at * 100 / st.insize;
}

bool readline(int index)
{
    if (st.rs.option == '8')
        return getrptline(st.in, st.line, index) != 0;
    return getccline(st.line, linesize, st.in, index) != nullptr;
}

// Copies the printable characters of text into a form line, tabs to the next multiple of 8.
void copyline(char* dest, const char* text)
{
    bool overprint = st.rs.option == 'H';
    int col = 0;
    for (const char* p = text; *p && col < formwidth; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\t') {
            col = (col / 8 + 1) * 8;
        } else if (c >= 0x20 && c <= 0x7E) {
            if (!(overprint && c == ' '))
                dest[col] = static_cast<char>(c);
            col++;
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
        int r = getrec(st.in, st.form, st.rs.lines, n);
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
            copyline(st.form + target * formwidth, at);
        return overprint ? -1 : 1;
    }
}

// Reads the lines of one form; answers false when the form has no line.
bool readform()
{
    int n = 0;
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
        if (r == 1)
            n++;
    }
    return n != 0;
}

}

bool form_start(const RunSettings& rs, FILE* in, int outfd)
{
    st.rs = rs;
    st.in = in;
    st.out = outfd;
    st.insize = inputsize(in);
    st.form = static_cast<char*>(std::calloc(formlines, formwidth));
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
    std::printf("Importing: %3ld%%\r", percentread());
    std::fflush(stdout);
    std::memset(st.form, ' ', static_cast<size_t>(formlines) * formwidth);
    if (!readform())
        return 0;
    if (!st.rs.allforms && formindex < st.rs.first)
        return 2;
    if (!writerecord(st.out, st.form + st.rs.top * formwidth, st.rs.reclines)) {
        std::perror("write");
        std::fputs("Possibly out of disk space\n", stderr);
        return -1;
    }
    return 1;
}
