// rptconv: copies a range of report pages into a new file, prefixes removed and pages padded.
#include "rptconv/answers.h"
#include "rptconv/convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool asked(int argc, char** argv, int i)
{
    return argc <= i || std::strcmp(argv[i], "-") == 0;
}

}

int main(int argc, char** argv)
{
    FILE* in = asked(argc, argv, 1) ? ask_file("Enter the name of the file to convert: ", "r", nullptr)
                                    : open_named(argv[1], "r", nullptr);
    if (!in)
        return 1;
    const char* outname = asked(argc, argv, 2) ? nullptr : argv[2];
    FILE* out = outname ? open_named(outname, "w", in) : ask_file("Enter the name of the output file: ", "w", in);
    if (!out)
        return 2;

    ConvertRun run = {in, out, 0, -1};
    if (argc > 3) {
        bool ask = std::strcmp(argv[3], "-") == 0;
        long n = ask ? ask_first() : std::strtol(argv[3], nullptr, 10);
        if (ask && n < 0)
            return 1;
        run.first = n > 1 ? n - 1 : 0;
    }
    if (argc > 4) {
        bool ask = std::strcmp(argv[4], "-") == 0;
        long n = ask ? ask_last(run.first + 1) : std::strtol(argv[4], nullptr, 10);
        if (ask && n < 0)
            return 1;
        run.last = n >= 1 ? n - 1 : -1;
    }
    // A last page before the first one sets no limit.
    if (run.last < run.first)
        run.last = -1;

    if (!convert(run) || std::fclose(out) != 0) {
        std::perror(outname ? outname : "write");
        return 3;
    }
    std::fclose(in);
    return 0;
}
