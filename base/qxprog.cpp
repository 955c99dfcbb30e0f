/*
 * Finds the product's three directories, PROG, DATA and DIR, and holds them in one table. Each is
 * loaded on its first request. QX or ZR plus the word in the environment comes first, the lines of
 * the zrpath file fill the ones still unset in order, and any that remain become empty. A
 * directory that is set is never looked up again, and datadir_dir joins DATA and DIR once.
 */
#include "base/qxprog.h"
#include "base/modreset.h"

#include "base/lineio.h"
#include "base/settings.h"
#include "base/xfile.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

// Each directory is kept whole, however long: a value cut to a buffer would
// name a different directory, and the rest of a cut line would pose as the next one.
struct PathTab {
    std::string dir[3];
    bool set[3];
    std::optional<std::string> data_dir; // DATA + DIR, made once
    std::string zrpath = "/zrpath";
};

PathTab pt;

enum { PROG, DATA, DIR };
const char* const words[3] = {"PROG", "DATA", "DIR"};

void read_zrpath()
{
    FILE* f = xfopen_text(pt.zrpath.c_str(), "r");
    if (!f)
        return;
    std::string line;
    // Line i of the file belongs to directory i. A line is read even for a directory that is
    // already set, so later lines still reach their own directories.
    for (int i = 0; i < 3 && readline(f, line); ++i)
        if (!pt.set[i]) {
            pt.dir[i] = line;
            pt.set[i] = true;
        }
    xfclose(f);
}

const char* loaded(int which)
{
    if (!pt.set[which])
        load_paths();
    return pt.dir[which].c_str();
}

} // namespace

const char* env_dir(std::string& buf, const char* word)
{
    std::string qx = std::string("QX") + word, zr = std::string("ZR") + word;
    const char* v = std::getenv(qx.c_str());
    if (!v)
        v = std::getenv(zr.c_str());
    if (!v)
        return nullptr;
    buf = v;
    return buf.c_str();
}

int drive_colon(const char* value, char* buf)
{
    if (!value || !value[0] || value[1])
        return 0;
    char c = value[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return 0;
    buf[0] = c;
    buf[1] = ':';
    buf[2] = '\0';
    return 1;
}

// There are no drives: a single letter names a directory like any other value.
void load_paths()
{
    for (int i = 0; i < 3; ++i)
        if (!pt.set[i] && env_dir(pt.dir[i], words[i]))
            pt.set[i] = true;
    // The file is opened only when the environment left at least one directory unset.
    if (!pt.set[PROG] || !pt.set[DATA] || !pt.set[DIR])
        read_zrpath();
    for (int i = 0; i < 3; ++i) {
        if (!pt.set[i]) {
            pt.dir[i].clear();
            pt.set[i] = true;
        }
    }
}

const char* progdir() { return loaded(PROG); }
const char* datadir() { return loaded(DATA); }
const char* dirdir() { return loaded(DIR); }

const char* datadir_dir()
{
    if (!pt.data_dir) {
        const char* data = loaded(DATA);
        // The two are joined as they stand, with no separator, so an empty DATA gives DIR alone.
        pt.data_dir = std::string(data) + loaded(DIR);
    }
    return pt.data_dir->c_str();
}

const char* tempdir()
{
    // Each name goes through getsetting, so the configuration file can supply it when the
    // environment does not. The result is empty text when none of the three is set.
    const char* v = getsetting("QXTMP");
    if (!v)
        v = getsetting("TMP");
    if (!v)
        v = getsetting("TEMP");
    return v ? v : "";
}

int file_exists(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0;
}

void qxprog_set_zrpath_for_test(const char* path) { pt.zrpath = path; }

void qxprog_reset_for_test()
{
    // The reset keeps the file that a test pointed the loader at, and starts the table over.
    std::string zr = pt.zrpath;
    pt = PathTab{};
    pt.zrpath = zr;
}

std::vector<StateBytes> qxprog_state_for_test() { return {state_bytes("pt", pt)}; }
