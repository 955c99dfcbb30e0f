/*
 * Implements the helpers that tests share for files, the environment, child processes, signals and
 * pseudo-terminals. TempDir builds every path from its mkdtemp directory and reads and writes
 * through write_file and read_file. EnvGuard keeps each variable's value from before its first
 * change, so its destructor puts the environment back however often a test changed it. The only
 * shared state is the per-signal table that announce_signal fills and its handler reads.
 */
#include "support/testutil.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X's in place, so the
    // template must be a writable string.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dalvo-test-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    write_file(file(name), bytes);
    return file(name);
}

std::string TempDir::read(const std::string& name) const { return read_file(file(name)); }

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failure to open or to write shows only as the stream's failed state after the write, so it
    // is checked once here.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path)
{
    // A missing file gives an empty string rather than an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void make_dirs(const std::string& path) { std::filesystem::create_directories(path); }

void EnvGuard::remember(const std::string& name)
{
    // Only the first change of a name is remembered, so the destructor restores the value from
    // before the guard, not an intermediate one.
    for (auto& s : saved_)
        if (s.first == name)
            return;
    const char* v = std::getenv(name.c_str());
    // The flag records whether the variable existed, so one that was unset is unset again rather
    // than set to empty.
    saved_.push_back({name, {v != nullptr, v ? v : ""}});
}

void EnvGuard::set(const std::string& name, const std::string& value)
{
    remember(name);
    setenv(name.c_str(), value.c_str(), 1);
}

void EnvGuard::unset(const std::string& name)
{
    remember(name);
    unsetenv(name.c_str());
}

EnvGuard::~EnvGuard()
{
    for (auto& s : saved_) {
        if (s.second.first)
            setenv(s.first.c_str(), s.second.second.c_str(), 1);
        else
            unsetenv(s.first.c_str());
    }
}

std::string hex(const std::string& bytes)
{
    std::string out;
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

std::string run_output(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

pid_t wait_within(pid_t pid, int* status, int ms)
{
    // Polls every 50 ms. With ms 120 it checks at 0, 50, 100 and 150, so the last check can come
    // up to 50 ms after ms.
    for (int waited = 0;; waited += 50) {
        pid_t r = waitpid(pid, status, WNOHANG);
        // A nonzero result is the pid, or -1 on error, and either one ends the wait.
        if (r != 0 || waited >= ms)
            return r;
        usleep(50 * 1000);
    }
}

namespace {

struct Announced {
    struct sigaction before = {};
    int fd = -1;
};
Announced announced[NSIG];

void announcing(int sig)
{
    const struct sigaction& before = announced[sig].before;
    // Only a plain one-argument handler saved by announce_signal is chained. A default or ignored
    // disposition, or a three-argument handler, is not called.
    if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN)
        before.sa_handler(sig);
    // errno is kept around the write so that the interrupted code sees the value it had.
    int e = errno;
    [[maybe_unused]] ssize_t n = write(announced[sig].fd, "s", 1);
    errno = e;
}

} // namespace

void announce_signal(int sig, int fd)
{
    announced[sig].fd = fd;
    struct sigaction sa = {};
    sa.sa_handler = announcing;
    sigemptyset(&sa.sa_mask);
    // The previous disposition goes into the table, where announcing reads it to chain to it.
    sigaction(sig, &sa, &announced[sig].before);
}

TestPty open_test_pty(int cols, int rows)
{
    TestPty t;
    t.master = posix_openpt(O_RDWR | O_NOCTTY);
    // On failure here the result keeps slave at -1, and master may still be an open descriptor.
    if (t.master < 0 || grantpt(t.master) != 0 || unlockpt(t.master) != 0)
        return t;
    t.slave = ::open(ptsname(t.master), O_RDWR | O_NOCTTY);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    // The size is set through the master, so the slave side reports these columns and rows.
    ioctl(t.master, TIOCSWINSZ, &ws);
    return t;
}
