#include "base/casetab.h"
#include "base/errstate.h"
#include "base/settings.h"
#include "base/strutil.h"
#include "base/syshelp.h"
#include "dialogs/sellist.h"
#include "dialogs/selstate.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int DIR_MAX = 255;
constexpr int DIRNAME_SIZE = 33; // what dir_next delivers, terminator included

// A directory text too long to be one is searched as an empty one.
int count_names(const char* dir, const char* pattern)
{
    if (std::strlen(dir) > DIR_MAX)
        return 0;
    char name[DIRNAME_SIZE];
    int n = 0;
    dir_open(dir);
    while (dir_next(pattern, name))
        ++n;
    dir_close();
    return n;
}

bool dirs_only(const SelList* list)
{
    if (sel.dirfilter < 0)
        sel.dirfilter = getyesno("QXDIRFILTER", 0);
    return sel.dirfilter && (list->ListFlags & SEL_DIRSONLY);
}

// The name ends at its first character of code 32 or below.
int name_char(const char* n) { return static_cast<unsigned char>(*n) > 32 ? upcase(static_cast<unsigned char>(*n)) : 0; }

int name_len(const char* n)
{
    int len = 0;
    while (static_cast<unsigned char>(n[len]) > 32)
        ++len;
    return len;
}

int pat_char(const char* p) { return upcase(static_cast<unsigned char>(*p)); }

// Characters compared when the typed text is matched against an entry.
int compared_len(const char* entry, int whole)
{
    return whole ? imax(sel.typedlen, trimlen(entry, sel.width)) : sel.typedlen;
}

bool names_entry(int index, int whole)
{
    const char* e = sel_entry(index);
    return sel.cmp(sel.typed, e, compared_len(e, whole)) == 0;
}

void swap_entries(int a, int b)
{
    std::memcpy(scratchbuf, sel_entry(a), sel.width);
    std::memcpy(sel_entry(a), sel_entry(b), sel.width);
    std::memcpy(sel_entry(b), scratchbuf, sel.width);
}

int cmp_entries(int a, int b) { return sel.cmp(sel_entry(a), sel_entry(b), sel.width); }

int linear_search(int whole)
{
    int n = sel.list->NumNames;
    int c = sel_cursor_index();
    if (c < 0)
        c = 0;
    for (int k = 1; k < n; ++k) {
        int x = (c + k) % n;
        if (names_entry(x, whole))
            return x;
    }
    return -1;
}

} // namespace

int dirlist(SelList* list, const char* dir, const char* pattern, SelFilter filter)
{
    bool filtered = dirs_only(list);
    char path[DIR_MAX + 1];
    std::snprintf(path, sizeof path, "%s", dir ? dir : "");
    bool usable = !dir || std::strlen(dir) <= DIR_MAX;
    int first = list->NewOption ? 1 : 0;
    int count = usable ? count_names(path, pattern) : 0;
    list->NameBuf.clear();
    if (count + first == 0) {
        list->NumNames = 0;
        return 0;
    }
    count += first;
    int w = sel_entrywidth(list);
    list->NameBuf.assign(static_cast<size_t>(count) * w, ' ');

    int k = 0;
    char name[DIRNAME_SIZE];
    if (usable) {
        dir_open(path);
        // Names that appeared since the count are beyond the buffer.
        while (k + first < count && dir_next(pattern, name)) {
            if (filter && !filter(list, name))
                continue;
            if (filtered && !isdir(path, name))
                continue;
            char* slot = list->NameBuf.data() + static_cast<size_t>(k + first) * w;
            if (dirmatch(name, slot, pattern, w))
                ++k;
            else
                std::memset(slot, ' ', w);
        }
        dir_close();
    }
    list->NumNames = k + first;
    return list->NumNames > 0 ? 1 : 0;
}

int dirmatch(const char* name, char* slot, const char* pattern, int width)
{
    int i = 0;
    if (!pattern || std::strcmp(pattern, "*.*") == 0) {
        for (; name[i] && i < width; ++i)
            slot[i] = name[i];
        return name[i] == '\0';
    }
    if (pattern[0] == '*') {
        const char* suffix = pattern + 1;
        for (; name[i] && ucmp(name + i, suffix) != 0 && i < width; ++i)
            slot[i] = name[i];
        return name[i] == '\0' || ucmp(name + i, suffix) == 0;
    }
    const char* rest = name;
    for (const char* p = pattern; *rest && *p && upcase(static_cast<unsigned char>(*rest)) == pat_char(p); ++p)
        ++rest;
    for (; rest[i] && i < width; ++i)
        slot[i] = rest[i];
    return rest[i] == '\0';
}

int isdir(const char* dir, const char* name)
{
    char path[DIR_MAX + DIRNAME_SIZE + 2];
    int n = std::snprintf(path, sizeof path, "%s/%s", dir, name);
    if (n < 0 || n >= static_cast<int>(sizeof path))
        return 0;
    struct stat st;
    return stat(path, &st) == 0 && (st.st_mode & 0xF000) == 0x4000;
}

int wildmatch(const char* pattern, const char* name)
{
    if (!pattern)
        return 1;
    const char* p = pattern;
    const char* n = name;
    for (;;) {
        if (*p == '*') {
            while (*p == '*')
                ++p;
            int prest = static_cast<int>(std::strlen(p)), nrest = name_len(n);
            if (prest > nrest)
                return 0;
            n += nrest - prest;
        }
        while (*p && name_char(n) != 0 && pat_char(p) == name_char(n)) {
            ++p;
            ++n;
        }
        if (pat_char(p) == name_char(n))
            return 1;
        if (*p != '*')
            return 0;
    }
}

// Hoare's partition; the smaller part recurses so that the depth stays
// logarithmic, the larger one is taken by the loop.
void sel_sort(int first, int last)
{
    while (first < last) {
        int i = first, j = last, p = (first + last + 1) / 2;
        do {
            while (i < last && cmp_entries(i, p) < 0)
                ++i;
            while (j > first && cmp_entries(p, j) < 0)
                --j;
            if (i <= j) {
                swap_entries(i, j);
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - first < last - i) {
            if (first < j)
                sel_sort(first, j);
            first = i;
        } else {
            if (i < last)
                sel_sort(i, last);
            last = j;
        }
    }
}

int sel_search(int whole)
{
    int n = sel.list->NumNames;
    // No entry holds more characters than its width.
    if (sel.typedlen > sel.width)
        return -1;
    int x;
    if (sel.sorted) {
        x = sel_bsearch(whole);
    } else if (n == 1) {
        return sel.cmp(sel.typed, sel_entry(0), sel.typedlen) == 0 ? 0 : -1;
    } else {
        x = linear_search(whole);
    }
    if (x < 0)
        return -1;
    std::memcpy(sel.typed, sel_entry(x), sel.typedlen);
    if (!sel.shown)
        return x;
    int per = sel.rows * sel.cols;
    if (per < 1)
        return x;
    if (x / per != sel.page) {
        sel.redraw = 1;
        sel.page = x / per;
    }
    return x % per;
}

int sel_bsearch(int whole)
{
    int n = sel.list->NumNames;
    if (n < 1)
        return -1;
    char key[SEL_TYPEDMAX];
    padcopy(sel.typed, key, sel.width);
    int lo = 0, hi = n - 1, r = 0, m = 0;
    while (lo <= hi) {
        m = (lo + hi + 1) / 2;
        r = sel.cmp(sel_entry(m), key, sel.width);
        if (r < 0)
            lo = m + 1;
        else
            hi = m - 1;
    }
    if (r < 0 && ++m >= n)
        return -1;
    return names_entry(m, whole) ? m : -1;
}

int sel_cmpnocase(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca == 0 || cb == 0)
            return 0;
        ca = upcase(ca);
        cb = upcase(cb);
        if (ca != cb)
            return ca - cb;
    }
    return 0;
}
