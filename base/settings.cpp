/*
 * Looks up named settings, first in the environment and then in a configuration file held as a
 * table of lines, and edits and rewrites that file. getsetting opens the file on demand through
 * cfg_open, and cfg_find matches keys with or without their QX or ZR prefix. cfg_open(1) leaves
 * the stream open for an update: cfg_set replaces or adds lines, then cfg_write replaces the file,
 * either beside it through a renamed temporary or in place. The file's path comes from QXCONFIG or
 * ZRCONFIG, else from the program directory, and is fixed on first use.
 */
#include "base/settings.h"
#include "base/modreset.h"

#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/errstate.h"
#include "base/lineio.h"
#include "base/qxlock.h"
#include "base/qxprog.h"
#include "base/strutil.h"
#include "base/xfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// getsetting copies a name into a key buffer of this length plus one, so longer names are cut
// there.
constexpr int NAME_MAX_LEN = 127;
// cfg_readlines cuts each line of the file to this many characters.
constexpr int LINE_MAX_LEN = 254;
// This is only the capacity reserved for a new table: reading and cfg_set go on appending past it.
constexpr size_t TABLE_SLOTS = 1024;
// The limit covers name, value, '=' and the NUL together. env_set refuses longer text with
// ENAMETOOLONG.
constexpr size_t ENV_TEXT_MAX = 1100;

struct CfgLines {
    // The stream stays open from cfg_open(1), and after a successful cfg_write, until
    // close_stream.
    FILE* stream = nullptr;
    bool have_table = false;
    // Slots, empty where null; size() is the count. Each line is an allocation
    // of its own, so a value handed out stays put while the table grows.
    std::vector<std::unique_ptr<const std::string>> lines;
    std::string path;
    bool have_path = false;
    // Set when the path came from QXCONFIG or ZRCONFIG. Reading a named file that is missing falls
    // back to the default file.
    bool named = false;
    // Set while getsetting consults the file. A getsetting call reached again during that lookup
    // then answers from the environment only and does not reopen the file.
    bool guard = false;
};

CfgLines cfg;

// Clears the flag on every return from getsetting, including the early ones.
struct LookupGuard {
    LookupGuard() { cfg.guard = true; }
    ~LookupGuard() { cfg.guard = false; }
};

bool is_prefixed(const char* name)
{
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
    // A name shorter than two characters has no prefix.
    if (!name[0] || !name[1])
        return false;
    char a = up(name[0]), b = up(name[1]);
    return (a == 'Q' && b == 'X') || (a == 'Z' && b == 'R');
}

// Environment names match without regard to the case of A-Z.
const char* env_lookup(const char* name)
{
    auto up = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
    size_t n = std::strlen(name);
    for (char** e = environ; e && *e; ++e) {
        const char* t = *e;
        size_t i = 0;
        // The match stops at '='. So "qxtmp" finds "QXTMP=/tmp" and returns "/tmp", but "QXTM"
        // does not match that entry, because its next character is 'P' and not '='.
        while (i < n && t[i] && t[i] != '=' && up(t[i]) == up(name[i]))
            ++i;
        if (i == n && t[i] == '=')
            return t + n + 1;
    }
    return nullptr;
}

void close_stream()
{
    if (!cfg.stream)
        return;
    BrkContext section;
    xfclose(cfg.stream);
    cfg.stream = nullptr;
}

void new_table()
{
    cfg_free();
    cfg.lines.reserve(TABLE_SLOTS);
    cfg.have_table = true;
}

void strip_trailing_blanks(std::string& s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
}

bool key_follows(const char* p)
{
    // A key must be followed by a blank, a tab or '='. So the name QXTMP does not match a line
    // "QXTMPDIR = x".
    return *p == ' ' || *p == '\t' || *p == '=';
}

const char* name_rest(const char* name)
{
    return is_prefixed(name) ? name + 2 : name;
}

void set_syserr(const std::string& path)
{
    errfile_set(path.c_str());
    errsub = -1;
    errnum = -1;
}

void fix_path()
{
    if (cfg.have_path)
        return;
    const char* env = std::getenv("QXCONFIG");
    if (!env)
        env = std::getenv("ZRCONFIG");
    if (env) {
        cfg.path = env;
        cfg.named = true;
    } else {
        // This default is also the file that cfg_read_default reads when a named file is missing.
        cfg.path = std::string(progdir()) + "/zr/lib/config";
    }
    cfg.have_path = true;
}

// A hex or octal setting is a 32-bit pattern ("0xFFFFFFFF" is -1); more
// digits than 32 bits hold saturate at all ones.
int bit_pattern(const char* digits, int base)
{
    char* end;
    unsigned long u = std::strtoul(digits, &end, base);
    // Text with no digits gives 0.
    if (end == digits)
        u = 0;
    // Example: "0x1FFFFFFFF" is more than 32 bits, so it becomes 0xFFFFFFFF and is returned as -1.
    if (u > UINT32_MAX)
        u = UINT32_MAX;
    return static_cast<int>(static_cast<uint32_t>(u));
}

// The file that an update replaces: the one behind any symbolic links.
struct Target {
    std::string path;
    bool exists = false;
    bool shared = false; // rewritten in place: a rename would leave the old contents behind
    struct stat st = {};
};

Target write_target(const std::string& path)
{
    Target t;
    char* real = realpath(path.c_str(), nullptr);
    bool resolved = real != nullptr;
    // When realpath fails, as it does for a missing file or a dangling link, the given path is
    // used.
    t.path = resolved ? real : path;
    std::free(real);
    struct stat link;
    // For a dangling link, writing through the link's own path creates its target and keeps the
    // link. A rename would replace the link with a plain file.
    bool dangling = !resolved && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    t.exists = stat(t.path.c_str(), &t.st) == 0;
    // For a file with more than one hard link, a rename would give only this name the new
    // contents. The other names would keep the old ones.
    t.shared = dangling || (t.exists && t.st.st_nlink > 1);
    return t;
}

enum class Written { done, not_beside, failed };

bool put_lines(FILE* f)
{
    for (const auto& line : cfg.lines)
        if (line)
            writeln(line->c_str(), f);
    // Any failed writeln shows up in ferror. fsync makes the contents durable before write_beside
    // renames the file into place.
    return std::fflush(f) == 0 && !std::ferror(f) && fsync(fileno(f)) == 0;
}

// The new file takes the old one's owner before its mode, since a change of
// owner may clear the set-id bits.
bool take_identity(int fd, const Target& t)
{
    if (t.exists)
        return fchown(fd, t.st.st_uid, t.st.st_gid) == 0 && fchmod(fd, t.st.st_mode & 07777) == 0;
    // umask can only be read by setting it, so it is set and restored at once. mkostemp creates
    // its file with mode 0600, and a new configuration gets 0666 minus the umask, as a plain
    // create would.
    mode_t mask = umask(0);
    umask(mask);
    return fchmod(fd, 0666 & ~mask) == 0;
}

// A temporary file beside the target, renamed over it once it is complete,
// so a failed write never leaves a truncated configuration behind.
Written write_beside(const Target& t, FILE*& out)
{
    std::string tmp = t.path + ".XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return Written::not_beside;
    // If the old owner or mode cannot be copied, the file is written in place instead, which keeps
    // both.
    if (!take_identity(fd, t)) {
        close(fd);
        unlink(tmp.c_str());
        return Written::not_beside;
    }
    FILE* f = fdopen(fd, "w+");
    if (!f || !put_lines(f) || std::rename(tmp.c_str(), t.path.c_str()) != 0) {
        // errno is saved across fclose and unlink so that the system error recorded afterwards
        // still reflects the failed step.
        int saved = errno;
        if (f)
            std::fclose(f);
        else
            close(fd);
        unlink(tmp.c_str());
        errno = saved;
        return Written::failed;
    }
    // The stream bypassed the file wrappers, so its descriptor is recorded here. Error reports
    // then name the configuration path, not the temporary name.
    ftab_add(fd, cfg.path.c_str());
    out = f;
    return Written::done;
}

// The file itself truncated and written: it keeps its links, owner and mode.
Written write_in_place(const Target& t, FILE*& out)
{
    FILE* f = xfopen_text(t.path.c_str(), "w+");
    if (!f)
        return Written::failed;
    if (!put_lines(f)) {
        // errno is kept across the close for the same reason as in write_beside.
        int saved = errno;
        xfclose(f);
        errno = saved;
        return Written::failed;
    }
    out = f;
    return Written::done;
}

} // namespace

const char* skip_blanks(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

const char* getsetting(const char* name)
{
    if (!name)
        return nullptr;
    char key[NAME_MAX_LEN + 1];
    std::snprintf(key, sizeof key, "%s", name);
    const char* value;
    // A prefixed name tries both spellings, QX first. Example: "ZRTMP" looks up QXTMP, and only
    // when that is unset does it look up ZRTMP.
    if (is_prefixed(key)) {
        std::string qx = std::string("QX") + (key + 2);
        std::string zr = std::string("ZR") + (key + 2);
        value = env_lookup(qx.c_str());
        if (!value)
            value = env_lookup(zr.c_str());
    } else {
        upcase_n(key, static_cast<int>(std::strlen(key)));
        value = env_lookup(key);
    }
    if (value)
        return value;

    if (cfg.guard)
        return nullptr;
    LookupGuard guard;
    // The table is read once and then reused until cfg_free drops it.
    if (!cfg.have_table) {
        // A missing file is no error: the caller's error state, errno
        // included, is left as it was for the report that may follow.
        int saved = errno;
        // cfg_open gives 0 for a table, 1 when the file is missing or has no lines, and -1 on a
        // system error. On -1, errno is left as cfg_open set it, to match the error it recorded.
        int r = cfg_open(0);
        if (r >= 0)
            errno = saved;
        if (r != 0)
            return nullptr;
    }
    int slot = cfg_find(key);
    if (slot < 0)
        return nullptr;
    // The value starts after the first '='. Its trailing blanks were already stripped when the
    // line was read, and skip_blanks drops the leading ones, so "QXTMP =  /tmp" gives "/tmp".
    const char* eq = std::strchr(cfg.lines[slot]->c_str(), '=');
    if (!eq) // a matching key without "=" carries no value
        return nullptr;
    return skip_blanks(eq + 1);
}

int getyesno(const char* name, int def)
{
    const char* v = getsetting(name);
    if (!v)
        return def;
    // Only ON, TRUE or YES give 1, as ustreq compares them. Any other value, such as "1", gives 0;
    // only an unset name gives def.
    return ustreq(v, "ON") || ustreq(v, "TRUE") || ustreq(v, "YES");
}

const char* getsetting_def(const char* name, const char* def)
{
    const char* v = getsetting(name);
    return v ? v : def;
}

int getnumber(const char* name, int def)
{
    const char* v = getsetting(name);
    if (!v)
        return def;
    // Example: "0x10" gives 16 and "010" gives 8. A lone "0" goes to the octal branch and gives 0.
    if (v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
        return bit_pattern(v + 2, 16);
    if (v[0] == '0')
        return bit_pattern(v, 8);
    return decimal_value(v);
}

int cfg_find(const char* name)
{
    if (!name)
        return -1;
    int n = static_cast<int>(std::strlen(name));
    const char* rest = name_rest(name);
    int rn = static_cast<int>(std::strlen(rest));
    for (size_t i = 0; i < cfg.lines.size(); ++i) {
        // An empty slot is a line that cfg_set deleted.
        if (!cfg.lines[i])
            continue;
        const char* line = skip_blanks(cfg.lines[i]->c_str());
        // The first matching line in table order wins. The second test skips the line's first two
        // characters, whatever they are. So "QXTMP" also finds "ZRTMP = x", and an unprefixed
        // "TMP" finds "QXTMP = x".
        if (ustrncmp(line, name, n) == 0 && key_follows(line + n))
            return static_cast<int>(i);
        if (line[0] && line[1] && ustrncmp(line + 2, rest, rn) == 0 && key_follows(line + 2 + rn))
            return static_cast<int>(i);
    }
    return -1;
}

int cfg_readlines(int append, FILE* stream)
{
    // Only an append to an existing table keeps the lines already held; any other call starts a
    // new table.
    if (!append || !cfg.have_table)
        new_table();
    std::string line;
    int added = 0;
    while (readline(stream, line)) {
        // The tail of an overlong line is dropped: it can never pose as a setting.
        if (line.size() > LINE_MAX_LEN)
            line.resize(LINE_MAX_LEN);
        strip_trailing_blanks(line);
        cfg.lines.push_back(std::make_unique<const std::string>(line));
        ++added;
    }
    // 1 means the stream gave no lines at all.
    return added ? 0 : 1;
}

int cfg_read_default()
{
    std::string path = std::string(progdir()) + "/zr/lib/config";
    FILE* f = xfopen_text(path.c_str(), "r");
    if (!f)
        return 1;
    int r = cfg_readlines(0, f);
    BrkContext section;
    xfclose(f);
    return r;
}

int cfg_open(int update)
{
    fix_path();
    close_stream();
    // A missing file is treated differently from other open failures: it is not an error in
    // itself.
    FILE* f = xfopen_text(cfg.path.c_str(), update ? "r+" : "r");
    if (!f && errno != ENOENT) {
        set_syserr(cfg.path);
        return -1;
    }
    if (f) {
        std::rewind(f);
        if (update) {
            // The lock's result is not checked. trylockfile seeks away and back to 0, so the
            // reading below still starts at the top.
            trylockfile(fileno(f));
            cfg_readlines(0, f);
            cfg.stream = f;
            return 0;
        }
        int r = cfg_readlines(0, f);
        // The read error and errno are taken before close_stream, which could change them.
        bool failed = std::ferror(f);
        int saved = errno;
        cfg.stream = f;
        close_stream();
        if (failed) { // a file that opens but cannot be read, such as a directory
            cfg_free();
            errno = saved;
            set_syserr(cfg.path);
            return -1;
        }
        return r;
    }
    // A missing named file falls back to the default file. A missing default file gives 1 and no
    // table.
    if (!update)
        return cfg.named ? cfg_read_default() : 1;
    // An update of a missing file creates it empty and starts an empty table to be filled by
    // cfg_set.
    f = xfopen_text(cfg.path.c_str(), "w+");
    if (!f) {
        set_syserr(cfg.path);
        return -1;
    }
    new_table();
    cfg.stream = f;
    return 0;
}

int cfg_set(const char* name, const char* value)
{
    // Without a table, which cfg_open or cfg_readlines provides, nothing can be set.
    if (!cfg.have_table || !name)
        return 1;
    int slot = cfg_find(name);
    if (slot >= 0) {
        // The old line is dropped and its slot left empty. A null value deletes the line;
        // otherwise the new text fills the same slot, so the setting keeps its place in the file.
        cfg.lines[slot].reset();
        if (!value)
            return 0;
    } else if (!value) {
        return 1;
    }
    // Every line that cfg_set writes has the form "NAME = value", which both cfg_find and
    // getsetting parse back.
    auto text = std::make_unique<const std::string>(std::string(name) + " = " + value);
    if (slot < 0) {
        // A new setting takes the first empty slot before the table grows.
        for (size_t i = 0; i < cfg.lines.size() && slot < 0; ++i)
            if (!cfg.lines[i])
                slot = static_cast<int>(i);
    }
    if (slot < 0) {
        cfg.lines.push_back(std::move(text));
    } else {
        cfg.lines[slot] = std::move(text);
    }
    return 0;
}

int cfg_write()
{
    fix_path();
    // Only a table with no slots at all counts as empty. Deleted lines leave empty slots, so
    // deleting them all still writes a file with no lines. The file is removed only when a stream
    // was open, as after cfg_open(1).
    if (cfg.lines.empty()) {
        bool had_stream = cfg.stream != nullptr;
        close_stream();
        if (had_stream)
            std::remove(cfg.path.c_str());
        return 1;
    }
    close_stream();
    Target t = write_target(cfg.path);
    FILE* f = nullptr;
    // A shared target is always written in place. A temporary that cannot be made or given the old
    // identity also falls back to writing in place.
    Written how = t.shared ? Written::not_beside : write_beside(t, f);
    if (how == Written::not_beside)
        how = write_in_place(t, f);
    if (how == Written::failed) {
        set_syserr(cfg.path);
        return -1;
    }
    // The written stream stays open until the next close_stream.
    cfg.stream = f;
    return 0;
}

int cfg_close()
{
    close_stream();
    return 0;
}

void cfg_free()
{
    cfg.lines.clear();
    cfg.have_table = false;
}

char** env_find(const char* name)
{
    if (!name)
        return nullptr;
    size_t n = std::strlen(name);
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=')
            return e;
    return nullptr;
}

int env_count()
{
    int n = 0;
    for (char** e = environ; e && *e; ++e)
        ++n;
    return n;
}

const char* env_set(const char* name, const char* value)
{
    // The 2 counts the '=' and the terminating NUL.
    if (!name || !value || std::strlen(name) + std::strlen(value) + 2 > ENV_TEXT_MAX) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    if (setenv(name, value, 1) != 0)
        return nullptr;
    char** slot = env_find(name);
    // The result is the environment's own "NAME=value" entry, not the value alone.
    return slot ? *slot : nullptr;
}

void env_unset(const char* name)
{
    if (name)
        unsetenv(name);
}

void settings_reset_for_test()
{
    if (cfg.stream)
        std::fclose(cfg.stream);
    cfg.stream = nullptr;
    cfg_free();
    cfg = CfgLines{};
}

std::vector<StateBytes> settings_state_for_test() { return {state_bytes("cfg", cfg)}; }
