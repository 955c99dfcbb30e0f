#include "rekton/ebcfile.h"

#include "rekton/ebcdic.h"
#include "rekton/recwriter.h"

#include <algorithm>

namespace {

const size_t hdrsize = 150;
const size_t longsize = 215;
const size_t textstart = 8;
const size_t textmax = 137;
const int formlines = 96;

struct EbcState {
    unsigned char buf[longsize + 2] = {};   // the header, then each record
    size_t reclen = hdrsize;
    size_t got = 0;                 // bytes of the record in buf
    unsigned lastpage = 1;
    bool pending = false;
};

EbcState st;

}

int readhdr(InBuf& in)
{
    // Every run starts from a clean header and record layout.
    st = EbcState();
    size_t got = in.read(st.buf, hdrsize);
    etoa(st.buf, std::min<size_t>(got, 60));
    if (got > 77)
        etoa(st.buf + 77, got - 77);
    if (st.buf[80] == 'M') {
        st.reclen = longsize;
        size_t more = in.read(st.buf + hdrsize, longsize - hdrsize);
        etoa(st.buf + hdrsize, more);
    }
    return static_cast<int>(getbe16(st.buf + 73));
}

int getrec(InBuf& in, char* form, int lines, int& index)
{
    if (!st.pending) {
        size_t got = in.read(st.buf, st.reclen);
        if (got == 0)
            return in.error() ? -1 : 0;
        // Without its page and line numbers a record has nothing to place.
        if (got < textstart)
            return 0;
        etoa(st.buf + textstart, got - textstart);
        st.got = got;
    }
    st.pending = false;
    unsigned page = getbe16(st.buf);
    unsigned line = getbe16(st.buf + 2);
    if (page != st.lastpage) {
        st.lastpage = page;
        st.pending = true;
        index = lines;
        return 1;
    }
    if (line >= 1 && line <= formlines) {
        size_t n = std::min(st.got - textstart, textmax);
        std::copy(st.buf + textstart, st.buf + textstart + n, form + (line - 1) * formwidth);
    }
    index = 1;
    return 1;
}
