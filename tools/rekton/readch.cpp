/*
 * Sends each byte request to the source the option picks: the spool reader for '2', EBCDIC records
 * of 144, 132 or 150 bytes for Q, R and S, and the raw input buffer otherwise. readch serves one
 * pushed-back byte first, and readch_run answers an empty run while that byte waits, so a run
 * never passes over it.
 */
#include "rekton/readch.h"

#include "rekton/recordin.h"
#include "rekton/spoolin.h"

namespace {

struct ReadState {
    char option = 0;
    int back = -1;   // the byte given back, or -1
};

ReadState st;

bool records(char option)
{
    return option == 'Q' || option == 'R' || option == 'S';
}

}

void readch_start(char option)
{
    // Resetting drops any byte still pushed back from an earlier start.
    st = ReadState{};
    st.option = option;
    if (option == '2')
        spool_start();
    else if (option == 'Q')
        records_start(144);
    else if (option == 'R')
        records_start(132);
    else if (option == 'S')
        records_start(150);
}

int readch(InBuf& in)
{
    if (st.back >= 0) {
        int c = st.back;
        st.back = -1;
        return c;
    }
    if (st.option == '2')
        return spool_readch(in);
    if (records(st.option))
        return record_readch(in);
    return in.get();
}

void unreadch(int c)
{
    st.back = c;
}

std::span<const unsigned char> readch_run(InBuf& in)
{
    if (st.back >= 0 || st.option == '2')
        return {};
    if (records(st.option))
        return record_run();
    return in.run();
}

void readch_skip(InBuf& in, size_t n)
{
    if (records(st.option))
        record_skip(n);
    else
        in.skip(n);
}
