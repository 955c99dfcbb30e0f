#include "platform/sysfs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Lowers ASCII letters only; bytes above 127 compare as they are, so a name with them matches only
// the same bytes.
int fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Backtracks to the last "*" only, which is enough for patterns without classes.
bool match_plain(const char* p, const char* n)
{
    // star is the pattern just after the last "*", and resume is where that star's run currently
    // ends in the name. Each failed retry lets the run take one more character. For "a*c" against
    // "abc": the 'c' fails on 'b', so p returns to "c" and n to "c", which then matches.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = ++p;
            resume = n;
        } else if (*p == '?' || (*p && fold(*p) == fold(*n))) {
            ++p;
            ++n;
        } else if (star) {
            p = star;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name, so "abc*" still matches "abc".
    while (*p == '*')
        ++p;
    return *p == '\0';
}

// Type numbers of the network file systems (see linux/magic.h).
constexpr unsigned long remote_types[] = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x564C,     // NCP
    0x73757245, // Coda
    0x5346414F, // AFS
    0x6B414653, // AFS (kernel client)
    0x00C36400, // Ceph
    0x01021997, // 9P
};

// Trailing slashes go first, so "/a/b/" gives "/a". A bare name gives "." and "/x" gives "/".
std::string parent_dir(const char* path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t cut = p.rfind('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : p.substr(0, cut);
}

// Reads one decimal number and steps over a single dot after it, so "6.1.7-x" gives 6, then 1,
// then 7. Text without digits gives 0 and stays where it is, so any later numbers are 0 too.
// Negative values become 0 and huge ones the largest int.
int next_number(const char** text)
{
    char* end = nullptr;
    long v = std::strtol(*text, &end, 10);
    if (end == *text)
        return 0;
    *text = (*end == '.') ? end + 1 : end;
    return static_cast<int>(std::clamp(v, 0L, 0x7fffffffL));
}

// The entry's type as the directory gives it; only a link or a file
// system that does not tell needs a look at the file itself.
bool entry_isdir(DIR* d, const dirent* e)
{
    // Flags 0 make fstatat follow links, so a link to a directory counts as one. A broken link or
    // a failed stat counts as not a directory.
    if (e->d_type == DT_DIR)
        return true;
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    return fstatat(dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// For "*.*", the name "readme" fails the first try because it has no dot, then matches "*". The
// pattern "a.*" matches "a" the same way.
bool sysfs_match(const char* pattern, const char* name)
{
    if (match_plain(pattern, name))
        return true;
    size_t len = std::strlen(pattern);
    // The length test keeps pattern + len - 2 inside the string.
    if (len < 2 || std::strcmp(pattern + len - 2, ".*") != 0)
        return false;
    return match_plain(std::string(pattern, len - 2).c_str(), name);
}

SysDir::SysDir(const char* dir) : dir_(opendir(dir)) {}

SysDir::~SysDir()
{
    if (dir_)
        closedir(dir_);
}

bool SysDir::next(const char* pattern, DirName* out)
{
    if (!dir_)
        return false;
    // readdir also gives "." and "..", which a pattern such as "*" takes.
    while (const dirent* e = readdir(dir_)) {
        if (sysfs_match(pattern, e->d_name)) {
            out->name = e->d_name;
            out->isdir = entry_isdir(dir_, e);
            return true;
        }
    }
    return false;
}

bool sysfs_list(const char* dir, const char* pattern, std::vector<DirName>* names)
{
    // Cleared first, so a directory that cannot be read leaves the vector empty.
    names->clear();
    SysDir d(dir);
    if (!d.ok())
        return false;
    DirName n;
    while (d.next(pattern, &n))
        names->push_back(n);
    // std::string compares by byte value with case counted, so "B" sorts before "a".
    std::sort(names->begin(), names->end(), [](const DirName& a, const DirName& b) { return a.name < b.name; });
    return true;
}

bool sysfs_remote_type(unsigned long type)
{
    return std::find(std::begin(remote_types), std::end(remote_types), type) != std::end(remote_types);
}

int sysfs_remote(const char* path)
{
    struct statfs fs;
    // Only a missing path is retried through its directory, such as a file about to be made in a
    // network directory. Any other failure gives 0.
    if (statfs(path, &fs) != 0 && (errno != ENOENT || statfs(parent_dir(path).c_str(), &fs) != 0))
        return 0;
    return sysfs_remote_type(static_cast<unsigned long>(fs.f_type)) ? 1 : 0;
}

int sysfs_chardev(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) ? 1 : 0;
}

bool sysfs_space(const char* path, SysfsSpace* out)
{
    struct statvfs vfs;
    if (statvfs(path, &vfs) != 0)
        return false;
    // f_frsize is the unit of both counts, and f_bavail leaves out blocks held back for the
    // superuser.
    out->block_size = vfs.f_frsize;
    out->free_blocks = vfs.f_bavail;
    out->total_blocks = vfs.f_blocks;
    return true;
}

void sysfs_hostname(char* buf, int size)
{
    // gethostname refuses a buffer that is too short rather than cut the name.
    char full[256] = "";
    // The last byte keeps the initialiser's zero, so full ends in a terminator whatever
    // gethostname leaves in it.
    if (gethostname(full, sizeof full - 1) != 0)
        full[0] = '\0';
    // snprintf cuts the name to size - 1 bytes and terminates it.
    std::snprintf(buf, static_cast<size_t>(size), "%s", full);
}

bool sysfs_version(SysfsVersion* out)
{
    struct utsname u;
    if (uname(&u) != 0)
        return false;
    const char* r = u.release;
    out->major = next_number(&r);
    out->minor = next_number(&r);
    out->build = next_number(&r);
    // The system name is cut to fit the 65-byte field with its terminator.
    std::snprintf(out->sysname, sizeof out->sysname, "%s", u.sysname);
    return true;
}
