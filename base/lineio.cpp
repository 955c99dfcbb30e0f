#include "base/lineio.h"

#include "base/errstate.h"

namespace {

constexpr int CTRL_Z = 0x1A;

void skip_to_end(FILE* stream)
{
    if (std::fseek(stream, 0, SEEK_END) != 0)
        while (std::getc(stream) != EOF) {
        }
}

} // namespace

char* readln(char* buf, int n, FILE* stream)
{
    if (n < 2)
        return nullptr;
    int len = 0;
    bool ended = false;
    while (len < n - 1) {
        int c = std::getc(stream);
        if (c == EOF)
            break;
        if (c == CTRL_Z) {
            skip_to_end(stream);
            break;
        }
        if (c == '\r') {
            int next = std::getc(stream);
            if (next != '\n' && next != EOF)
                std::ungetc(next, stream);
            ended = true;
            break;
        }
        if (c == '\n') {
            ended = true;
            break;
        }
        buf[len++] = static_cast<char>(c);
    }
    buf[len] = '\0';
    if (len == 0 && !ended) {
        errnum = -1;
        return nullptr;
    }
    return buf;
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
