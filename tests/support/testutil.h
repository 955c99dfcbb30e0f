// Small helpers shared by the unit tests: temporary directories, files, environment.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// A fresh directory under TMPDIR, removed with its contents at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to a file of the directory; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
void make_dirs(const std::string& path);

// Sets or unsets environment variables for one test and puts them back afterwards.
class EnvGuard {
public:
    ~EnvGuard();
    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

private:
    void remember(const std::string& name);
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

// The bytes as lower-case hex digits, two a byte.
std::string hex(const std::string& bytes);

// Runs a shell command and returns what it wrote on standard output.
std::string run_output(const std::string& command);

// Waits up to ms for the process to end; its pid, or 0 if it is still
// running (the caller decides what a hang means).
pid_t wait_within(pid_t pid, int* status, int ms);

// Puts a handler for sig in front of the one set (with no SA_RESTART, so
// that it interrupts a blocking call as dalvo's own handlers do): it runs
// the one set, then writes one byte to fd, so that a test knows the signal
// was handled.
void announce_signal(int sig, int fd);

// A pseudo-terminal of the given size, both sides open; -1 on failure.
struct TestPty {
    int master = -1;
    int slave = -1;
};
TestPty open_test_pty(int cols, int rows);
