/*
 * Keeps a fixed table that maps descriptors to the paths they were opened under, so error reports
 * can name a file. ftab_add stores a copy of the path and ftab_del frees it. ftab_name asks the
 * swap module first about virtual handles. Free entries hold handle -1, so find(-1) also finds a
 * free slot.
 */
#include "base/filetab.h"
#include "base/modreset.h"

#include "base/errreport.h"
#include "base/errstate.h"
#include "base/swapfile.h"
#include "base/xmem.h"

namespace {

struct Entry {
    int handle = -1; // -1: free
    char* path = nullptr;
};

struct FileTab {
    Entry entries[FTAB_SIZE];
};

FileTab ftab;

Entry* find(int handle)
{
    for (Entry& e : ftab.entries) {
        if (e.handle == handle)
            return &e;
    }
    return nullptr;
}

void release(Entry* e)
{
    xfree(e->path);
    *e = Entry{};
}

} // namespace

void ftab_add(int fd, const char* path)
{
    if (fd <= 2)
        return;
    // A descriptor closed behind the wrappers' back still has its old entry.
    Entry* e = find(fd);
    // An entry that already exists for fd is reused before a free one is taken, so a descriptor
    // number never appears in two entries.
    if (!e)
        e = find(-1);
    if (!e) {
        seterr(13, fd, path);
        qxerror("File Table Full", 0);
        return;
    }
    // The copy is made before the old path is freed, so a path that is the entry's own old text is
    // still readable when it is copied.
    char* copy = xstrdup(path);
    xfree(e->path);
    e->handle = fd;
    e->path = copy;
}

void ftab_del(int fd)
{
    if (fd == -1)
        return;
    if (Entry* e = find(fd))
        release(e);
}

const char* ftab_name(int handle)
{
    if (handle == -1)
        return nullptr;
    if (swap_is_virtual(handle))
        return swapname(handle);
    const Entry* e = find(handle);
    return e ? e->path : nullptr;
}

void ftab_each(void (*f)(int handle, const char* path, void* arg), void* arg)
{
    for (const Entry& e : ftab.entries) {
        if (e.handle > 0)
            f(e.handle, e.path, arg);
    }
}

void ftab_reset_for_test()
{
    for (Entry& e : ftab.entries)
        release(&e);
}

std::vector<StateBytes> ftab_state_for_test() { return {state_bytes("ftab", ftab)}; }
