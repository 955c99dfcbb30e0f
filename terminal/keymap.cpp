#include "terminal/keymap.h"
#include "terminal/modreset.h"

#include "base/brkctx.h"
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/xfile.h"
#include "terminal/keytab.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int HEADER_SIZE = 64;
constexpr int ENTRY_SIZE = 16;
constexpr int LABEL_SIZE = 8;
constexpr unsigned MAGIC = 0xDEAD;
constexpr unsigned VERSION = 1;
constexpr int ERR_KEYFILE = 71;

// The rows of the last load; the key table points at them while it is loaded.
struct KeyMap {
    std::vector<keyrow> rows;
};

KeyMap km;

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

// The entries' rows in file order, then the current table. False when an
// entry names a value that no row has.
bool build_table(const unsigned char* entries, int n, std::vector<keyrow>& rows)
{
    rows.assign(static_cast<size_t>(n + keytab.count), keyrow{});
    for (int k = 0; k < n; ++k)
        if (!entry_row(entries + k * ENTRY_SIZE, &rows[k]))
            return false;
    std::copy(keytab.rows, keytab.rows + keytab.count, rows.begin() + n);
    return true;
}

void install(std::vector<keyrow> rows)
{
    km.rows = std::move(rows);
    keytab.rows = km.rows.data();
    keytab.count = static_cast<int>(km.rows.size());
    keytab.loaded = 1;
}

int load_from(FILE* f)
{
    unsigned char header[HEADER_SIZE];
    if (std::fread(header, 1, HEADER_SIZE, f) != HEADER_SIZE) {
        // A file that ends inside its header has no error of its own to tell.
        if (!std::ferror(f))
            errno = ENODATA;
        return fail(-1);
    }
    if (get16(header) != MAGIC || get16(header + 2) != VERSION)
        return fail(ERR_KEYFILE);
    int n = static_cast<int>(get16(header + 4));
    size_t size = static_cast<size_t>(n) * ENTRY_SIZE;
    std::vector<unsigned char> entries(size ? size : 1);
    std::vector<keyrow> rows;
    if (std::fread(entries.data(), 1, size, f) != size || !build_table(entries.data(), n, rows))
        return fail(ERR_KEYFILE);
    install(std::move(rows));
    return 0;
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
    km = KeyMap{};
    keytab.loaded = 0;
    keytab_reset_for_test();
}

std::vector<StateBytes> keymap_state_for_test() { return {state_bytes("km", km)}; }
