#include "base/syshelp.h"

#include "base/basehooks.h"
#include "base/xmem.h"
#include "platform/sysfs.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t dir_path_max = 260;
constexpr size_t dir_name_max = 32;

// There is only one search at a time: dir_open discards any earlier one.
struct DirSearch {
    char path[dir_path_max + 1];
    bool first;
    bool open;
    DirOrder order;
    std::vector<DirName> names;      // the whole listing, sorted by name
    std::unique_ptr<SysDir> stream; // or the directory read as it goes
    size_t next;
    bool lastdir; // the name delivered last is a directory
};

struct SysHelp {
    DirSearch search;
    char computer_name[16];
    char platform_name[65];
    bool drives[26];
};

SysHelp sh = {};

// Skips names that begin with ".", including "." and "..", and names longer than 32 characters. An
// empty name is also skipped, since name[0] is then the terminator.
bool listable(const std::string& name) { return name[0] != '.' && name.size() <= dir_name_max; }

// The next name of the search; the first call lists the directory, or
// opens it to be read name by name when the caller takes any order.
bool next_name(DirSearch& d, const char* pattern, DirName* out)
{
    // The listing waits for the first dir_next because the pattern only arrives there.
    if (d.first) {
        d.first = false;
        // Stripping the slashes of "/" leaves the root as the empty text.
        const char* path = d.path[0] ? d.path : "/";
        if (d.order == DirOrder::asread)
            d.stream = std::make_unique<SysDir>(path);
        else if (!sysfs_list(path, pattern, &d.names))
            d.names.clear();
    }
    if (d.stream)
        return d.stream->next(pattern, out);
    if (d.next >= d.names.size())
        return false;
    *out = d.names[d.next++];
    return true;
}

} // namespace

int is_remote_path(const char* path) { return path ? sysfs_remote(path) : 0; }

int is_chardev(FILE* stream) { return stream ? sysfs_chardev(fileno(stream)) : 0; }

void sys_stub(int) {}

int dir_open(const char* path, DirOrder order)
{
    // The length is checked before the trailing separators are stripped, so a 261-character path
    // that ends in "/" is refused too.
    size_t len = std::strlen(path);
    if (len > dir_path_max) {
        errno = ENAMETOOLONG;
        return 0;
    }
    // Strips trailing slashes and backslashes. Example: "/tmp//" becomes "/tmp", and "/" becomes
    // "".
    while (len > 0 && (path[len - 1] == '/' || path[len - 1] == '\\'))
        --len;
    DirSearch& d = sh.search;
    std::memcpy(d.path, path, len);
    d.path[len] = '\0';
    d.first = true;
    d.open = true;
    d.order = order;
    d.names.clear();
    d.stream.reset();
    d.next = 0;
    d.lastdir = false;
    return 1;
}

int dir_next(const char* pattern, char* name)
{
    DirSearch& d = sh.search;
    if (!d.open)
        return 0;
    DirName n;
    // Names that are not listable are passed over until one qualifies or the search runs out. name
    // must hold 33 bytes.
    while (next_name(d, pattern ? pattern : "*", &n)) {
        if (listable(n.name)) {
            std::memcpy(name, n.name.c_str(), n.name.size() + 1);
            d.lastdir = n.isdir;
            return 1;
        }
    }
    return 0;
}

int dir_isdir()
{
    const DirSearch& d = sh.search;
    return d.open && d.lastdir ? 1 : 0;
}

void dir_close()
{
    DirSearch& d = sh.search;
    d.open = false;
    // Assigning an empty vector, unlike clear, gives its memory back.
    d.names = {}; // a long listing is not kept
    d.stream.reset();
    d.next = 0;
    d.lastdir = false;
}

int last_error() { return errno; }

char* last_error_text(int code) { return xstrdup(std::strerror(code)); }

void ringbell()
{
    // The hook takes precedence. Without one, the bell character goes out only when standard error
    // is a terminal.
    if (basehooks().bell) {
        basehooks().bell();
    } else if (isatty(STDERR_FILENO)) {
        ssize_t ignored = write(STDERR_FILENO, "\a", 1);
        (void)ignored;
    }
}

int sleep_ms(int ms)
{
    // Like an alertable sleep, a signal (a break) ends it early.
    if (ms > 0) {
        // Example: 1500 ms gives 1 s and 500000000 ns. Time left after an interruption is not
        // slept, and the result is always 0.
        timespec t = {ms / 1000, (ms % 1000) * 1000000L};
        nanosleep(&t, nullptr);
    }
    return 0;
}

unsigned long long disk_free(const char* root, int* flag)
{
    SysfsSpace s;
    // A file system that reports 0 total blocks counts as a failure. Free bytes are free blocks
    // times the block size.
    bool ok = sysfs_space(root, &s) && s.total_blocks > 0;
    if (flag)
        *flag = ok ? 1 : 0;
    return ok ? static_cast<unsigned long long>(s.free_blocks) * s.block_size : 0;
}

int disk_free_raw(const char* root, unsigned long* spc, unsigned long* bps,
                  unsigned long* freeclu, unsigned long* totclu)
{
    SysfsSpace s;
    if (!sysfs_space(root, &s))
        return 0;
    *spc = 1;
    *bps = s.block_size;
    *freeclu = s.free_blocks;
    *totclu = s.total_blocks;
    return 1;
}

int cur_drive()
{
    std::vector<char> buf(4096);
    // The buffer doubles while getcwd reports ERANGE. Any other error gives 'C'.
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return 'C';
        buf.resize(buf.size() * 2);
    }
    return static_cast<unsigned char>(buf[0]);
}

const char* short_path(const char* path) { return path; }

int sys_info(SysInfo* info)
{
    sysfs_hostname(sh.computer_name, sizeof sh.computer_name);
    info->computer_name = sh.computer_name;
    info->service_pack[0] = '\0';
    info->platform_name = sh.platform_name;
    SysfsVersion v;
    // On failure, info keeps the earlier platform name text (empty at start) and the version
    // fields are not set.
    if (!sysfs_version(&v))
        return -1;
    info->major = v.major;
    info->minor = v.minor;
    info->build = v.build;
    info->platform = 3;
    // info already points at this file-level buffer, so the text written here is what the caller
    // sees.
    std::snprintf(sh.platform_name, sizeof sh.platform_name, "%s", v.sysname);
    return 0;
}

void drive_map()
{
    for (bool& d : sh.drives)
        d = true;
}

// Until drive_map has run, every letter gives 0, because the table starts all false. Lower case is
// folded to upper case.
int drive_mapped(int letter)
{
    if (letter >= 'a' && letter <= 'z')
        letter -= 'a' - 'A';
    return (letter >= 'A' && letter <= 'Z' && sh.drives[letter - 'A']) ? 1 : 0;
}
