// rekton: imports a print or report file into the form records of rekton.dat.
#include "rekton/cmdline.h"
#include "rekton/ebcfile.h"
#include "rekton/form.h"
#include "rekton/infile.h"
#include "rekton/outfile.h"
#include "rekton/readch.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

bool binaryinput(char option)
{
    return option && std::strchr("EIQRS", option);
}

void dropskiplines(FILE* in, long count)
{
    for (long seen = 0; seen < count;) {
        int c = readch(in);
        if (c < 0)
            break;
        if (c == '\n')
            seen++;
    }
}

void waitenter()
{
    std::fputs("\nPress Enter to continue: ", stdout);
    std::fflush(stdout);
    int c;
    while ((c = getchar()) != EOF && c != '\n') {
    }
}

}

int main(int argc, char** argv)
{
    RunSettings rs;
    if (int rc = parse_cmdline(argc, argv, rs))
        return rc;
    FILE* in = open_input(rs.filename, binaryinput(rs.option));
    if (!in)
        return 1;
    int out = create_output(rs.reclines);
    if (out < 0)
        return 2;
    if (!form_start(rs, in, out)) {
        std::perror("calloc");
        return 3;
    }
    readch_start(rs.option);
    dropskiplines(in, rs.skip);
    if (rs.option == 'E')
        form_setlines(readhdr(in));

    long forms = 0;
    long written = 0;
    int r = 1;
    while (rs.allforms || forms <= rs.last) {
        r = putform(forms);
        if (r <= 0)
            break;
        if (r == 1)
            written++;
        forms++;
    }
    std::printf("\rImported %ld records.\n", written);
    std::fclose(in);
    close(out);
    if (r < 0) {
        waitenter();
        return 4;
    }
    return 0;
}
