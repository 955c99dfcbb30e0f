/*
 * Reads fixed-size records, translates each through etoa and delivers it byte by byte with a line
 * feed added. The buffer is allocated on first need, and the program exits when that fails.
 */
#include "rekton/recordin.h"

#include "rekton/ebcdic.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

struct RecordState {
    size_t recsize = 0;
    std::unique_ptr<unsigned char[]> buf;   // a record and its line feed
    size_t len = 0;
    size_t pos = 0;
};

RecordState st;

}

void records_start(size_t recsize)
{
    st = RecordState{};
    st.recsize = recsize;
}

int record_readch(InBuf& in)
{
    if (st.pos >= st.len) {
        if (!st.buf) {
            st.buf.reset(new (std::nothrow) unsigned char[st.recsize + 1]);
            if (!st.buf) {
                std::perror("Cannot allocate EBCDIC-to-ASCII convert buffer");
                std::exit(1);
            }
        }
        size_t got = in.read(st.buf.get(), st.recsize);
        if (got == 0)
            return -1;
        // A short last record ends after the bytes it has.
        etoa(st.buf.get(), got);
        st.buf[got] = '\n';
        st.len = got + 1;
        st.pos = 0;
    }
    return st.buf[st.pos++];
}

std::span<const unsigned char> record_run()
{
    // Before the first read the buffer is null and len and pos are 0, so the run is empty.
    return {st.buf.get() + st.pos, st.len - st.pos};
}

void record_skip(size_t n)
{
    st.pos += n;
}
