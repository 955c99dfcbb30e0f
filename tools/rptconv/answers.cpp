/*
 * Opens rptconv's input and output, from given names or by prompting and reading answers from
 * standard input until one works. Each ask loop returns only on success or when standard input
 * ends, which callers see as false, null or -1. An output that is the open input file is refused,
 * and the output stream gets a 256 KiB buffer.
 */
#include "rptconv/answers.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// One line of standard input without its line end; false at the end of input.
bool readanswer(std::string& answer)
{
    answer.clear();
    int c;
    while ((c = getchar()) != EOF && c != '\n')
        answer += static_cast<char>(c);
    // A last answer without a line end still counts; only end of input with nothing read stops the
    // asking.
    if (c == EOF && answer.empty())
        return false;
    // Dropping a trailing carriage return lets "a.txt\r" open a.txt.
    if (!answer.empty() && answer.back() == '\r')
        answer.pop_back();
    return true;
}

// Writing the output over the input would empty it before it is read.
bool samefile(const char* name, const LineIn& in)
{
    struct stat a;
    struct stat b;
    // The same device and inode mean the same file under any name; a name that does not exist yet
    // never matches.
    return stat(name, &a) == 0 && fstat(in.fd(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void prompt(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}

bool open_input(const char* name, LineIn& in)
{
    if (in.open(name))
        return true;
    std::perror(name);
    return false;
}

bool ask_input(LineIn& in)
{
    std::string answer;
    for (;;) {
        prompt("Enter the name of the file to convert: ");
        if (!readanswer(answer))
            return false;
        if (!answer.empty() && open_input(answer.c_str(), in))
            return true;
    }
}

FILE* open_output(const char* name, const LineIn& in)
{
    if (samefile(name, in)) {
        std::fprintf(stderr, "%s: Output file is the input file\n", name);
        return nullptr;
    }
    FILE* f = std::fopen(name, "w");
    if (!f) {
        std::perror(name);
        return nullptr;
    }
    // Pages go out in large blocks; the one output stream of the run keeps this buffer.
    static char block[256 * 1024];
    std::setvbuf(f, block, _IOFBF, sizeof block);
    return f;
}

FILE* ask_output(const LineIn& in, std::string& name)
{
    for (;;) {
        prompt("Enter the name of the output file: ");
        if (!readanswer(name))
            return nullptr;
        if (name.empty())
            continue;
        if (FILE* f = open_output(name.c_str(), in))
            return f;
    }
}

long ask_first()
{
    std::string answer;
    for (;;) {
        prompt("\nEnter starting record number to convert: ");
        if (!readanswer(answer))
            return -1;
        // Text that is not a number gives 0 and is asked again, as is any number below 1; "12abc"
        // gives 12.
        long n = std::strtol(answer.c_str(), nullptr, 10);
        if (!answer.empty() && n >= 1)
            return n;
    }
}

long ask_last(long first)
{
    std::string answer;
    for (;;) {
        prompt("\nEnter last record number to convert:\n");
        prompt("(Or press Enter for last record): ");
        if (!readanswer(answer))
            return -1;
        if (answer.empty())
            return 0;
        long n = std::strtol(answer.c_str(), nullptr, 10);
        if (n < 1)
            continue;
        if (n < first) {
            std::fputs("Must be after starting record.\n", stderr);
            continue;
        }
        return n;
    }
}
