// Running rekton and rptconv from the tests: temporary directories, child
// processes with their own environment, standard input and captured output.
#pragma once
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string dir;
};

struct RunResult {
    int code;   // exit code, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

struct ChildRun {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> env;   // NAME=VALUE put over the test's environment
    std::string input;              // standard input
    std::string cwd;
};

RunResult runprog(const ChildRun& run);

// Writes a fixture file with tests/tools/mkfixture.py from a JSON description.
void pyfixture(const std::string& json, const std::string& outpath);

std::string repeat(const std::string& s, int n);
