#include "terminal/keymap.h"
#include "terminal/modreset.h"

#include "base/brkctx.h"
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/xfile.h"
#include "base/xmem.h"
#include "terminal/keytab.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int HEADER_SIZE = 64;
constexpr int ENTRY_SIZE = 16;
constexpr int LABEL_SIZE = 8;
constexpr unsigned MAGIC = 0xDEAD;
constexpr unsigned VERSION = 1;
constexpr int ERR_KEYFILE = 71;

unsigned get16(const unsigned char* p) { return p[0] | (p[1] << 8); }

int fail(int num)
{
    errnum = num;
    errsub = 0;
    return -1;
}

// A row for one entry: the first current row of its value, with the
// entry's key and label. False when no row has the value.
bool entry_row(const unsigned char* e, keyrow* out)
{
    int i = keyidx_byvalue(static_cast<int>(get16(e)));
    if (i < 0)
        return false;
    *out = keytab.rows[i];
    out->keycode = static_cast<int>(get16(e + 2));
    std::memset(out->label, 0, sizeof out->label);
    std::memcpy(out->label, e + 8, LABEL_SIZE);
    for (int n = LABEL_SIZE; n > 0 && (out->label[n - 1] == ' ' || out->label[n - 1] == 0); --n)
        out->label[n - 1] = 0;
    return true;
}

// The entries' rows in file order, then the current table. Null when an
// entry names a value that no row has.
keyrow* build_table(const unsigned char* entries, int n)
{
    keyrow* rows = static_cast<keyrow*>(xcalloc(static_cast<size_t>(n + keytab.count), sizeof(keyrow)));
    for (int k = 0; k < n; ++k)
        if (!entry_row(entries + k * ENTRY_SIZE, &rows[k])) {
            xfree(rows);
            return nullptr;
        }
    std::memcpy(rows + n, keytab.rows, sizeof(keyrow) * static_cast<size_t>(keytab.count));
    return rows;
}

void install(keyrow* rows, int count)
{
    if (keytab.loaded)
        xfree(keytab.rows);
    keytab.rows = rows;
    keytab.count = count;
    keytab.loaded = 1;
}

int load_from(FILE* f)
{
    unsigned char header[HEADER_SIZE];
    if (std::fread(header, 1, HEADER_SIZE, f) != HEADER_SIZE)
        return fail(-1);
    if (get16(header) != MAGIC || get16(header + 2) != VERSION)
        return fail(ERR_KEYFILE);
    int n = static_cast<int>(get16(header + 4));
    size_t size = static_cast<size_t>(n) * ENTRY_SIZE;
    unsigned char* entries = static_cast<unsigned char*>(xmalloc(size ? size : 1));
    int rc = 0;
    keyrow* rows = nullptr;
    if (std::fread(entries, 1, size, f) != size)
        rc = fail(ERR_KEYFILE);
    else if (!(rows = build_table(entries, n)))
        rc = fail(ERR_KEYFILE);
    else
        install(rows, n + keytab.count);
    xfree(entries);
    return rc;
}

int load_named(const char* name)
{
    int len = std::snprintf(errfile, sizeof errfile, "%s/zr/lib/%s.key", progdir(), name);
    if (len < 0 || static_cast<size_t>(len) >= sizeof errfile) {
        // A cut path could name another file.
        errno = ENAMETOOLONG;
        return fail(-1);
    }
    FILE* f = xfopen(errfile, "r");
    if (!f)
        return fail(-1);
    int rc = load_from(f);
    xfclose(f);
    return rc;
}

} // namespace

int loadkeys(const char* name)
{
    return brk_critical([name] { return load_named(name); });
}

void keymap_reset_for_test()
{
    if (keytab.loaded)
        xfree(keytab.rows);
    keytab.loaded = 0;
    keytab_reset_for_test();
}
