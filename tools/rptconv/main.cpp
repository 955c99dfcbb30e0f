// rptconv: copies a range of report pages into a new file, prefixes removed and pages padded.
#include "rptconv/answers.h"
#include "rptconv/convert.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// An argument counts as asked for when it is missing or is a lone "-"; the value is then obtained
// through the ask_ functions instead of the command line.
bool asked(int argc, char** argv, int i)
{
    return argc <= i || std::strcmp(argv[i], "-") == 0;
}

}

int main(int argc, char** argv)
{
    LineIn in;
    if (!(asked(argc, argv, 1) ? ask_input(in) : open_input(argv[1], in)))
        return 1;
    std::string outname = asked(argc, argv, 2) ? "" : argv[2];
    FILE* out = outname.empty() ? ask_output(in, outname) : open_output(outname.c_str(), in);
    if (!out)
        return 2;

    ConvertRun run = {&in, out, 0, -1};
    if (argc > 3) {
        bool ask = std::strcmp(argv[3], "-") == 0;
        long n = ask ? ask_first() : std::strtol(argv[3], nullptr, 10);
        // Only a negative answer from the prompt abandons the run with status 1; a negative number
        // typed as an argument is not treated this way.
        if (ask && n < 0)
            return 1;
        // Pages are given from 1 and kept from 0, so "3" gives first 2; a value of 0 or below, or
        // text strtol cannot read (it gives 0), means the first page.
        run.first = n > 1 ? n - 1 : 0;
    }
    if (argc > 4) {
        bool ask = std::strcmp(argv[4], "-") == 0;
        long n = ask ? ask_last(run.first + 1) : std::strtol(argv[4], nullptr, 10);
        if (ask && n < 0)
            return 1;
        // "5" gives last 4; 0, a negative value or unreadable text gives -1, which sets no limit.
        run.last = n >= 1 ? n - 1 : -1;
    }
    // A last page before the first one sets no limit.
    if (run.last < run.first)
        run.last = -1;

    bool done = convert(run);
    // A read error is reported under the input's name and comes before any output failure.
    // Standard output is flushed first so that earlier output comes before the message, and errno
    // is restored because fflush may change it.
    if (int err = in.error()) {
        std::fflush(stdout);
        errno = err;
        std::perror(in.name().c_str());
        std::fclose(out);
        return 1;
    }
    if (!done || std::fclose(out) != 0) {
        int err = errno;
        std::fflush(stdout);
        errno = err;
        std::perror(outname.c_str());
        return 3;
    }
    return 0;
}
