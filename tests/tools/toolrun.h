// Running rekton and rptconv from the tests: child processes with their own
// environment, standard input and captured output.
#pragma once
#include "support/testutil.h"

#include <string>
#include <vector>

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

// The environment that makes reads of the program's files fail after the
// first `after` bytes.
std::vector<std::string> readfail_env(size_t after);
