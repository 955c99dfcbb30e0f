#include "base/casetab.h"
#include "base/errstate.h"
#include "base/settings.h"
#include "base/strutil.h"
#include "base/syshelp.h"
#include "dialogs/sellist.h"
#include "dialogs/selstate.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int DIR_MAX = 255;
constexpr int DIRNAME_SIZE = 33; // what dir_next delivers, terminator included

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

int cmp_entries(int a, int b) { return sel.cmp(sel_entry(a), sel_entry(b), sel.width); }

struct SortKey {
    uint64_t prefix;
    int index;
};

// The first eight characters upper-cased, as both comparisons see them:
// compared as a number they order as the characters do; a NUL ends them.
uint64_t folded_prefix(const char* entry)
{
    uint64_t key = 0;
    int n = sel.width < 8 ? sel.width : 8;
    bool ended = false;
    for (int i = 0; i < 8; ++i) {
        unsigned c = 0;
        if (i < n && !ended) {
            c = static_cast<unsigned char>(entry[i]);
            ended = c == 0;
            c = ended ? 0 : static_cast<unsigned>(upcase(static_cast<int>(c))) & 0xFF;
        }
        key = key << 8 | c;
    }
    return key;
}

// keys[i] names the entry that belongs at first + i; the entries of each
// cycle move up one place through scratchbuf.
void move_into_order(int first, std::vector<SortKey>& keys)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        int at = first + static_cast<int>(i);
        if (keys[i].index == at)
            continue;
        std::memcpy(scratchbuf, sel_entry(at), sel.width);
        size_t j = i;
        while (keys[j].index != at) {
            size_t from = static_cast<size_t>(keys[j].index - first);
            std::memcpy(sel_entry(first + static_cast<int>(j)), sel_entry(keys[j].index), sel.width);
            keys[j].index = first + static_cast<int>(j);
            j = from;
        }
        std::memcpy(sel_entry(first + static_cast<int>(j)), scratchbuf, sel.width);
        keys[j].index = first + static_cast<int>(j);
    }
}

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

// One pass over the directory: the buffer grows by a slot per name taken.
// A list that sorts its names asks for them in any order, so a long
// directory is sorted once.
int dirlist(SelList* list, const char* dir, const char* pattern, SelFilter filter)
{
    bool filtered = dirs_only(list);
    int first = list->NewOption ? 1 : 0;
    int w = sel_entrywidth(list);
    list->NameBuf.assign(static_cast<size_t>(first) * w, ' ');
    int k = 0;
    // A directory text too long to be one is searched as an empty one.
    if (!dir || std::strlen(dir) <= DIR_MAX) {
        char path[DIR_MAX + 1];
        std::snprintf(path, sizeof path, "%s", dir ? dir : "");
        char name[DIRNAME_SIZE];
        dir_open(path, sel_sorts(list) ? DirOrder::asread : DirOrder::byname);
        while (dir_next(pattern, name)) {
            if (filter && !filter(list, name))
                continue;
            // The listing knows each name's type: no look at the file.
            if (filtered && !dir_isdir())
                continue;
            list->NameBuf.resize(static_cast<size_t>(first + k + 1) * w, ' ');
            char* slot = list->NameBuf.data() + static_cast<size_t>(first + k) * w;
            if (dirmatch(name, slot, pattern, w))
                ++k;
            else
                list->NameBuf.resize(static_cast<size_t>(first + k) * w);
        }
        dir_close();
    }
    list->NameBuf.resize(static_cast<size_t>(first + k) * w);
    list->NumNames = k + first;
    if (list->NumNames == 0)
        list->NameBuf = {};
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

// Sorts through (key, index) pairs: the key holds the first eight
// characters as the comparison folds them, so most comparisons never reach
// the entries, and each entry then moves once, along the cycles of the
// order found. Equal names keep their order.
void sel_sort(int first, int last)
{
    if (first >= last)
        return;
    bool folded = sel.cmp == uncmp || sel.cmp == sel_cmpnocase;
    std::vector<SortKey> keys(static_cast<size_t>(last - first) + 1);
    for (size_t i = 0; i < keys.size(); ++i) {
        int index = first + static_cast<int>(i);
        keys[i] = {folded ? folded_prefix(sel_entry(index)) : 0, index};
    }
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : cmp_entries(a.index, b.index) < 0;
    });
    move_into_order(first, keys);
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
    // The offered entry stands before the sorted names, out of their order.
    int lo = sel.newitem == 1 ? 1 : 0, hi = n - 1, r = 0, m = lo;
    if (lo > hi)
        return -1;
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
