#include "rptconv/convert.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

const size_t prefix = 8;
const int pagelines = 67;   // lines of a page without a "TL" line

struct ConvertState {
    ConvertRun run;
    long insize = 0;   // 0 when unknown
    long record = 0;   // index of the page being read
    int count = 0;     // lines of the output page so far
    int ystate = 0;    // 0 none, 1 counting Y rows, 2 counting the rows after them
    int yrows = 0;
    int after = 0;
};

ConvertState st;

long inputsize(FILE* in)
{
    struct stat sb;
    if (fstat(fileno(in), &sb) != 0 || !S_ISREG(sb.st_mode))
        return 0;
    return static_cast<long>(sb.st_size);
}

void showpct(long record, bool final)
{
    long pct = 100;
    if (!final) {
        long at = std::ftell(st.run.in);
        pct = st.insize > 0 && at >= 0 ? at * 100 / st.insize : 0;
    }
    std::printf("%sing: %3ld%%  %ld record%s.\r", record >= st.run.first ? "Convert" : "Skip", pct, record,
        record == 1 ? "" : "s");
    std::fflush(stdout);
}

// Every line of a page counts; only pages from the first one on are written.
void putline(const std::string& text)
{
    if (st.record >= st.run.first) {
        std::fwrite(text.data(), 1, text.size(), st.run.out);
        std::fputc('\n', st.run.out);
    }
    st.count++;
}

void blanklines(int n)
{
    for (int i = 0; i < n; i++)
        putline("");
}

// Y rows from line 35 on, and the rows after them, take at least two lines each.
void yrows(const std::string& text)
{
    if (st.count == 34) {
        st.ystate = 1;
        st.yrows = 0;
    }
    if (st.ystate == 1) {
        if (text.size() >= 32 && text[31] == 'Y') {
            st.yrows++;
        } else {
            if (st.yrows < 2)
                blanklines(2 - st.yrows);
            st.ystate = 2;
            st.after = 0;
        }
    }
    if (st.ystate == 2) {
        if (st.after == st.yrows) {
            if (st.yrows < 2)
                blanklines(2 - st.yrows);
            st.ystate = 0;
        } else {
            st.after++;
        }
    }
}

void convertline(const std::string& line)
{
    if (st.count == 0)
        showpct(st.record, false);
    std::string text = line.size() > prefix ? line.substr(prefix) : "";
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    // A "TL" line belongs on line 33; from there the count runs one ahead.
    if (text.size() >= 90 && text[88] == 'T' && text[89] == 'L') {
        while (st.count < 32)
            putline("");
        st.count++;
    }
    yrows(text);
    putline(text);
    // A blank 4th character marks the page's last line; a shorter line has no mark.
    if (line.size() >= 4 && line[3] == ' ') {
        while (st.count < pagelines)
            putline("");
        st.count = 0;
        st.ystate = 0;
        st.record++;
    }
}

}

bool convert(const ConvertRun& run)
{
    st = ConvertState{};
    st.run = run;
    st.insize = inputsize(run.in);
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t len;
    while ((run.last < 0 || st.record <= run.last) && (len = getline(&buf, &cap, run.in)) >= 0) {
        std::string line(buf, static_cast<size_t>(len));
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        convertline(line);
        if (std::ferror(run.out))
            break;
    }
    std::free(buf);
    if (std::ferror(run.out))
        return false;
    showpct(st.record, true);
    return std::fflush(run.out) == 0;
}
