#include "base/xmem.h"

#include "base/basehooks.h"
#include "base/errreport.h"
#include "base/errstate.h"
#include "base/qxlock.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

struct MemState {
    NomemHook hook;
    bool reporting; // nomem is under way
};

MemState mem = {};

size_t at_least_one(size_t n) { return n ? n : 1; }

} // namespace

void* xmalloc(size_t size)
{
    void* p = std::malloc(at_least_one(size));
    if (!p)
        nomem(size);
    return p;
}

void* xcalloc(size_t count, size_t size)
{
    void* p = std::calloc(at_least_one(count), at_least_one(size));
    if (!p)
        nomem(size);
    return p;
}

void* xrealloc(void* block, size_t size)
{
    void* p = std::realloc(block, at_least_one(size));
    if (!p)
        nomem(size);
    return p;
}

void xfree(void* block) { std::free(block); }

char* xstrdup(const char* text)
{
    size_t n = xstrlen(text) + 1;
    char* copy = static_cast<char*>(xmalloc(n));
    std::memcpy(copy, text ? text : "", n);
    return copy;
}

size_t xstrlen(const char* text) { return text ? std::strlen(text) : 0; }

void set_nomem_hook(NomemHook hook) { mem.hook = hook; }

void nomem_on_new()
{
    // The size asked for is not passed to a new-handler.
    std::set_new_handler([] { nomem(0); });
}

void nomem(size_t size)
{
    // The report itself allocates; failing again there must not start a
    // second report, so this way out uses nothing that could allocate.
    if (mem.reporting) {
        static const char msg[] = "Out of memory\n";
        ssize_t ignored = write(STDERR_FILENO, msg, sizeof msg - 1);
        (void)ignored;
        _exit(2);
    }
    mem.reporting = true;
    if (mem.hook)
        mem.hook(size);
    errnum = 14;
    qxerror("", 0);
    unlockall();
    if (basehooks().console_reset)
        basehooks().console_reset();
    std::exit(2);
}
