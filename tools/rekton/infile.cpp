#include "rekton/infile.h"

#include <cerrno>
#include <cstring>

namespace {

const int answermax = 78;

void openerror(const char* name)
{
    int err = errno;
    std::fputs("Cannot open input file\n", stderr);
    errno = err;
    std::perror(name);
}

// Reads a name of at most answermax characters; the rest of a longer line is dropped.
bool readanswer(char* buf, int size)
{
    if (!std::fgets(buf, size, stdin))
        return false;
    size_t len = std::strlen(buf);
    if (len > 0 && buf[len - 1] != '\n') {
        int c;
        while ((c = getchar()) != EOF && c != '\n') {
        }
    }
    while (len > 0 && buf[len - 1] == '\n')
        buf[--len] = '\0';
    return true;
}

FILE* ask_input(const char* mode)
{
    char answer[answermax + 1];
    for (;;) {
        std::fputs("Enter the name of the file to convert: ", stdout);
        std::fflush(stdout);
        if (!readanswer(answer, sizeof answer))
            return nullptr;
        if (FILE* f = std::fopen(answer, mode))
            return f;
        if (errno == ENOENT)
            std::fputs("No such file.\n", stderr);
        else
            openerror(answer);
        std::fflush(stderr);
    }
}

}

FILE* open_input(const char* name, bool binary)
{
    const char* mode = binary ? "rb" : "r";
    if (std::strcmp(name, "-") == 0)
        return ask_input(mode);
    FILE* f = std::fopen(name, mode);
    if (!f)
        openerror(name);
    return f;
}
