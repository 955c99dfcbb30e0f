#include "base/qxprog.h"
#include "base/modreset.h"

#include "base/lineio.h"
#include "base/settings.h"
#include "base/xfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

// Room for any path the system accepts, so a long directory is never cut
// into a different, wrong one.
constexpr size_t DIR_BUF = 4096;

struct PathTab {
    char buf[3][DIR_BUF];
    bool set[3];
    std::optional<std::string> data_dir; // DATA + DIR, made once
    char tempbuf[3];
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
    char line[DIR_BUF];
    for (int i = 0; i < 3 && readln(line, sizeof line, f); ++i)
        if (!pt.set[i]) {
            std::snprintf(pt.buf[i], DIR_BUF, "%s", line);
            pt.set[i] = true;
        }
    xfclose(f);
}

const char* loaded(int which)
{
    if (!pt.set[which])
        load_paths();
    return pt.buf[which];
}

} // namespace

char* env_dir(char* buf, size_t size, const char* word)
{
    std::string qx = std::string("QX") + word, zr = std::string("ZR") + word;
    const char* v = std::getenv(qx.c_str());
    if (!v)
        v = std::getenv(zr.c_str());
    if (!v || std::strlen(v) >= size)
        return nullptr;
    std::memcpy(buf, v, std::strlen(v) + 1);
    return buf;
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

void load_paths()
{
    for (int i = 0; i < 3; ++i)
        if (!pt.set[i] && env_dir(pt.buf[i], DIR_BUF, words[i]))
            pt.set[i] = true;
    if (!pt.set[PROG] || !pt.set[DATA] || !pt.set[DIR])
        read_zrpath();
    for (int i = 0; i < 3; ++i) {
        if (!pt.set[i]) {
            pt.buf[i][0] = '\0';
            pt.set[i] = true;
        }
        char drive[3];
        if (drive_colon(pt.buf[i], drive))
            std::memcpy(pt.buf[i], drive, sizeof drive);
    }
}

const char* progdir() { return loaded(PROG); }
const char* datadir() { return loaded(DATA); }
const char* dirdir() { return loaded(DIR); }

const char* datadir_dir()
{
    if (!pt.data_dir) {
        const char* data = loaded(DATA);
        pt.data_dir = std::string(data) + loaded(DIR);
    }
    return pt.data_dir->c_str();
}

const char* tempdir()
{
    const char* v = getsetting("QXTMP");
    if (!v)
        v = getsetting("TMP");
    if (!v)
        v = getsetting("TEMP");
    if (!v)
        return "";
    return drive_colon(v, pt.tempbuf) ? pt.tempbuf : v;
}

int file_exists(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0;
}

void qxprog_set_zrpath_for_test(const char* path) { pt.zrpath = path; }

void qxprog_reset_for_test()
{
    std::string zr = pt.zrpath;
    pt = PathTab{};
    pt.zrpath = zr;
}

std::vector<StateBytes> qxprog_state_for_test() { return {state_bytes("pt", pt)}; }
