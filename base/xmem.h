// Memory wrappers: they never return failure.
#pragma once
#include <cstddef>

void* xmalloc(size_t size);
void* xcalloc(size_t count, size_t size);
void* xrealloc(void* block, size_t size);
void xfree(void* block);
char* xstrdup(const char* text);
// Reports error 14 and ends the process with exit code 2. Running out of
// memory again while that report is made ends it at once, with a fixed
// message on standard error.
[[noreturn]] void nomem(size_t size);
size_t xstrlen(const char* text);

// Makes a failed operator new (a vector or a string growing) end through
// nomem as the wrappers do, instead of throwing std::bad_alloc.
void nomem_on_new();

// Called first when memory runs out; none by default.
using NomemHook = void (*)(size_t);
void set_nomem_hook(NomemHook hook);
