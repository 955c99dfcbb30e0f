#include "rptconv/convert.h"

#include <string_view>

namespace {

const size_t prefix = 8;
const int pagelines = 67;   // lines of a page without a "TL" line

struct ConvertState {
    ConvertRun run;
    long record = 0;   // index of the page being read
    int count = 0;     // lines of the output page so far
    int ystate = 0;    // 0 none, 1 counting Y rows, 2 counting the rows after them
    int yrows = 0;
    int after = 0;
};

ConvertState st;

void showpct(long record, bool final)
{
    long long pct = 100;
    if (!final) {
        long long size = st.run.in->size();
        pct = size > 0 ? st.run.in->consumed() * 100 / size : 0;
    }
    std::printf("%sing: %3lld%%  %ld record%s.\r", record >= st.run.first ? "Convert" : "Skip", pct, record,
        record == 1 ? "" : "s");
    std::fflush(stdout);
}

// Every line of a page counts; only pages from the first one on are written.
void putline(std::string_view text)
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
void yrows(std::string_view text)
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

void convertline(std::string_view line)
{
    if (st.count == 0)
        showpct(st.record, false);
    std::string_view text = line.size() > prefix ? line.substr(prefix) : "";
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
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
    std::string_view line;
    while ((run.last < 0 || st.record <= run.last) && run.in->getline(line)) {
        if (!line.empty() && line.back() == '\n')
            line.remove_suffix(1);
        convertline(line);
        if (std::ferror(run.out))
            break;
    }
    if (std::ferror(run.out) || run.in->error())
        return false;
    showpct(st.record, true);
    return std::fflush(run.out) == 0;
}
