#include "rekton/recordin.h"

#include "rekton/ebcdic.h"

#include <cstdlib>

namespace {

struct RecordState {
    size_t recsize = 0;
    unsigned char* buf = nullptr;   // a record and its line feed
    size_t len = 0;
    size_t pos = 0;
};

RecordState st;

}

void records_start(size_t recsize)
{
    std::free(st.buf);
    st = RecordState{};
    st.recsize = recsize;
}

int record_readch(FILE* in)
{
    if (st.pos >= st.len) {
        if (!st.buf) {
            st.buf = static_cast<unsigned char*>(std::malloc(st.recsize + 1));
            if (!st.buf) {
                std::perror("Cannot allocate EBCDIC-to-ASCII convert buffer");
                std::exit(1);
            }
        }
        size_t got = std::fread(st.buf, 1, st.recsize, in);
        if (got == 0)
            return -1;
        // A short last record ends after the bytes it has.
        etoa(st.buf, got);
        st.buf[got] = '\n';
        st.len = got + 1;
        st.pos = 0;
    }
    return st.buf[st.pos++];
}
