/*
 * Reads and writes text lines one character at a time. take_line does the scanning for both
 * readers: it accepts LF, CR or CR LF as a line end and treats Ctrl-Z as the end of the file.
 * writeln always ends its lines with CR LF.
 */
#include "base/lineio.h"

#include "base/errstate.h"

namespace {

constexpr int CTRL_Z = 0x1A;

void skip_to_end(FILE* stream)
{
    // A stream that cannot seek is read to its end instead, so the next read also meets the end of
    // the file.
    if (std::fseek(stream, 0, SEEK_END) != 0)
        while (std::getc(stream) != EOF) {
        }
}

// Takes characters until a line end or the end of the file, at most limit
// of them (negative: no limit); true when a line end was consumed.
template <typename Put> bool take_line(FILE* stream, long limit, Put put)
{
    for (long len = 0; limit < 0 || len < limit; ++len) {
        int c = std::getc(stream);
        if (c == EOF)
            return false;
        if (c == CTRL_Z) {
            skip_to_end(stream);
            return false;
        }
        if (c == '\r') {
            int next = std::getc(stream);
            // A lone CR is a line end by itself. The character after it is pushed back so that it
            // starts the next line.
            if (next != '\n' && next != EOF)
                std::ungetc(next, stream);
            return true;
        }
        if (c == '\n')
            return true;
        put(static_cast<char>(c));
    }
    return false;
}

} // namespace

char* readln(char* buf, int n, FILE* stream, bool& ended)
{
    ended = false;
    if (n < 2)
        return nullptr;
    int len = 0;
    ended = take_line(stream, n - 1, [&](char c) { buf[len++] = c; });
    buf[len] = '\0';
    // Example: with n 4, "abc\n" fills buf with "abc" and gives ended false. The next call reads
    // only the line end and returns an empty line with ended true.
    return len == 0 && !ended ? nullptr : buf;
}

char* readln(char* buf, int n, FILE* stream)
{
    bool ended;
    char* line = readln(buf, n, stream, ended);
    if (!line && n >= 2)
        errnum = -1;
    return line;
}

bool readline(FILE* stream, std::string& line)
{
    line.clear();
    bool ended = take_line(stream, -1, [&](char c) { line.push_back(c); });
    return ended || !line.empty();
}

const char* writeln(const char* text, FILE* stream)
{
    for (const char* p = text; *p; ++p) {
        if (std::putc(*p, stream) == EOF) {
            errnum = -1;
            return nullptr;
        }
    }
    if (std::putc('\r', stream) == EOF || std::putc('\n', stream) == EOF) {
        errnum = -1;
        return nullptr;
    }
    return text;
}
