#include "rekton/readch.h"

#include "rekton/recordin.h"
#include "rekton/spoolin.h"

namespace {

struct ReadState {
    char option = 0;
    int back = -1;   // the byte given back, or -1
};

ReadState st;

}

void readch_start(char option)
{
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

int readch(FILE* in)
{
    if (st.back >= 0) {
        int c = st.back;
        st.back = -1;
        return c;
    }
    switch (st.option) {
    case '2':
        return spool_readch(in);
    case 'Q':
    case 'R':
    case 'S':
        return record_readch(in);
    default:
        return getc(in);
    }
}

void unreadch(int c)
{
    st.back = c;
}
