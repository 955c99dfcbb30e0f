// rekton: imports a print or report file into the form records of rekton.dat.
#include "rekton/cmdline.h"
#include "rekton/ebcfile.h"
#include "rekton/form.h"
#include "rekton/infile.h"
#include "rekton/outbuf.h"
#include "rekton/outfile.h"
#include "rekton/readch.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// Reads through readch until count line feeds have been seen or input ends; a count of zero or
// less reads nothing.
void dropskiplines(InBuf& in, long count)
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

// The end text, with the records that reached the file.
void endtext(long written)
{
    std::printf("\rImported %ld records.\n", written);
}

}

int main(int argc, char** argv)
{
    RunSettings rs;
    if (int rc = parse_cmdline(argc, argv, rs))
        return rc;
    InBuf in;
    if (!open_input(rs.filename, in))
        return 1;
    int fd = create_output(rs.reclines);
    if (fd < 0)
        return 2;
    OutBuf out(fd);
    if (!form_start(rs, in, out)) {
        std::perror("calloc");
        return 3;
    }
    readch_start(rs.option);
    // Skipped lines are read through the chosen convention, so readch_start has to come first.
    dropskiplines(in, rs.skip);
    if (rs.option == 'E')
        form_setlines(readhdr(in));

    long forms = 0;
    int r = 1;
    // Form numbers start at 0, so a limit makes rs.last + 1 forms; putform answering 0 ends the
    // loop cleanly, below 0 marks a failure.
    while (rs.allforms || forms <= rs.last) {
        r = putform(forms);
        if (r <= 0)
            break;
        forms++;
    }
    // After a failure, r < 0, the last flush is skipped; a failed flush also makes r negative, so
    // the run answers 4 after the prompt.
    if (r >= 0 && !out.flush()) {
        std::perror("write");
        std::fputs("Possibly out of disk space\n", stderr);
        r = -1;
    }
    close(fd);
    // An input read error is reported after the output is closed and answers 1 even when records
    // were written.
    if (int err = in.error()) {
        std::fflush(stdout);
        errno = err;
        std::perror(in.name().c_str());
        endtext(out.written());
        return 1;
    }
    endtext(out.written());
    if (r < 0) {
        waitenter();
        return 4;
    }
    return 0;
}
