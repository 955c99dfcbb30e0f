#include "rekton/spoolin.h"

#include <cstring>
#include <string>

namespace {

struct SpoolState {
    bool atlinestart = false;   // the first line is taken without a mark
    std::string queued;         // what the spacing code delivers before the text
    size_t qpos = 0;
};

SpoolState st;

// Reads up to the end of the current line.
bool dropline(InBuf& in)
{
    int c;
    while ((c = in.get()) >= 0 && c != '\n') {
    }
    return c >= 0;
}

// Reads the mark of a line; false when the line ends or lacks it (then its
// line end has been read, unless the input ended).
bool readmark(InBuf& in, bool& ended)
{
    char mark[5];
    int n = 0;
    int c = 0;
    while (n < 5 && (c = in.get()) >= 0 && c != '\n')
        mark[n++] = static_cast<char>(c);
    ended = c < 0;
    if (n == 5 && std::memcmp(mark, "206 @", 5) == 0)
        return true;
    if (!ended && c != '\n')
        ended = !dropline(in);
    return false;
}

// Skips unmarked lines, then queues the spacing of the marked one. False at the end of input.
bool nextmarked(InBuf& in)
{
    st.queued.clear();
    st.qpos = 0;
    bool ended = false;
    while (!readmark(in, ended)) {
        if (ended)
            return false;
    }
    int code = in.get();
    if (code < 0)
        return false;
    if (code == '\n') {
        st.queued.assign(1, '\n');
        st.atlinestart = true;
        return true;
    }
    int e = code - 'A';
    if (code == '0')
        st.queued.assign(1, '\f');
    else if (e >= 1 && e <= 14)
        st.queued.assign(static_cast<size_t>(e), '\n');
    else if (e >= 15)
        st.queued.assign(static_cast<size_t>(e - 13), '\n');
    for (int i = 0; i < 4; i++) {
        int c = in.get();
        if (c < 0)
            break;
        if (c == '\n') {
            st.queued += '\n';
            st.atlinestart = true;
            break;
        }
    }
    return true;
}

}

void spool_start()
{
    st = SpoolState{};
}

int spool_readch(InBuf& in)
{
    if (st.qpos < st.queued.size())
        return static_cast<unsigned char>(st.queued[st.qpos++]);
    if (st.atlinestart) {
        st.atlinestart = false;
        if (!nextmarked(in))
            return -1;
        if (st.qpos < st.queued.size())
            return static_cast<unsigned char>(st.queued[st.qpos++]);
    }
    int c = in.get();
    if (c == '\n')
        st.atlinestart = true;
    return c;
}
