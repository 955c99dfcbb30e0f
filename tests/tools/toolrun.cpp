/*
 * Starts the tools under test as child processes and captures what they write. runprog writes the
 * given standard input to a temporary file and builds the child's environment with childenv. It
 * then forks, and the child points descriptors 0, 1 and 2 at temporary files, changes directory
 * and calls execve. The parent waits, then reads both output files back. pyfixture and
 * readfail_env build on runprog.
 */
#include "toolrun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Keeps each inherited variable unless an extra entry has the same text up to and including its
// '=', then appends the extras, so an extra LD_PRELOAD replaces any inherited one.
std::vector<std::string> childenv(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        std::string var = *e;
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || var.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(var);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

}

RunResult runprog(const ChildRun& run)
{
    TempDir io;
    io.write("stdin", run.input);
    std::vector<std::string> args = {run.program};
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<std::string> env = childenv(run.env);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string in = io.file("stdin");
    std::string out = io.file("stdout");
    std::string err = io.file("stderr");

    pid_t pid = fork();
    if (pid == 0) {
        int fi = open(in.c_str(), O_RDONLY);
        int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 marks a failure to set up the child's files or directory, and 127 a failed execve.
        // execve takes argv[0] as a path and does not search PATH, which is why pyfixture starts
        // /usr/bin/env.
        if (fi < 0 || fo < 0 || fe < 0 || dup2(fi, 0) < 0 || dup2(fo, 1) < 0 || dup2(fe, 2) < 0)
            _exit(126);
        if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    // A failed fork or wait gives code -1 with the text in err; the output files are read only
    // after the child has exited.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return {-1, "", "fork failed"};
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return {code, read_file(out), read_file(err)};
}

void pyfixture(const std::string& json, const std::string& outpath)
{
    RunResult r = runprog({"/usr/bin/env", {"python3", TOOLS_TEST_DIR "/mkfixture.py", outpath}, {}, json, ""});
    ASSERT_EQ(r.code, 0) << r.err;
}

std::string repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}

std::vector<std::string> readfail_env(size_t after)
{
    // A sanitizer build wants its runtime first; the preloaded library comes before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanopts = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    return {"LD_PRELOAD=" READFAIL, "READFAIL_AFTER=" + std::to_string(after), "ASAN_OPTIONS=" + asanopts};
}
