/*
 * Opens the input by name, or for "-" prompts on standard output and keeps reading names from
 * standard input until one opens or the input ends. Open failures print "Cannot open input file"
 * plus the perror text of the name, except that a missing file at the prompt gets a short notice
 * and another prompt.
 */
#include "rekton/infile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const int answermax = 78;

void openerror(const char* name)
{
    // The fputs call may change errno, so it is saved for perror.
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
    // Without a final newline, the line either overran the 79-byte buffer or ended the input; the
    // rest of the line is read and thrown away.
    if (len > 0 && buf[len - 1] != '\n') {
        int c;
        while ((c = getchar()) != EOF && c != '\n') {
        }
    }
    while (len > 0 && buf[len - 1] == '\n')
        buf[--len] = '\0';
    return true;
}

bool ask_input(InBuf& in)
{
    char answer[answermax + 1];
    for (;;) {
        std::fputs("Enter the name of the file to convert: ", stdout);
        std::fflush(stdout);
        if (!readanswer(answer, sizeof answer))
            return false;
        if (in.open(answer))
            return true;
        if (errno == ENOENT)
            std::fputs("No such file.\n", stderr);
        else
            openerror(answer);
        std::fflush(stderr);
    }
}

}

bool open_input(const char* name, InBuf& in)
{
    if (std::strcmp(name, "-") == 0)
        return ask_input(in);
    if (in.open(name))
        return true;
    openerror(name);
    return false;
}
