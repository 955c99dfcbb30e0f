// A module's state at program start must be the state its test reset makes.
// Each library's table lists its modules with their resets; the check runs
// in a fresh copy of the test program, where nothing touched the modules
// before, takes the bytes of each module's state, resets the module and
// compares.
#pragma once
#include "base/startstate.h"
#include "support/testutil.h"

#include <gtest/gtest.h>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct StartCase {
    const char* module;
    void (*reset)();
    std::vector<StateBytes> (*state)();
};

namespace start_state {

// The bytes of each part, its padding zeroed.
inline std::string snapshot(const std::vector<StateBytes>& parts)
{
    std::string bytes;
    for (const StateBytes& p : parts) {
        std::vector<std::max_align_t> copy(p.size / sizeof(std::max_align_t) + 1);
        std::memcpy(copy.data(), p.at, p.size);
        p.clear_padding(copy.data());
        bytes.append(reinterpret_cast<const char*>(copy.data()), p.size);
    }
    return bytes;
}

// The parts whose bytes differ, by name.
inline std::string differing(const std::vector<StateBytes>& parts, const std::string& before, const std::string& after)
{
    std::string names;
    size_t at = 0;
    for (const StateBytes& p : parts) {
        if (before.compare(at, p.size, after, at, p.size) != 0)
            names += std::string(names.empty() ? "" : ", ") + p.name;
        at += p.size;
    }
    return names;
}

// In the fresh copy: one line a module whose reset changed its start state.
inline void probe(const std::vector<StartCase>& cases, const char* report)
{
    FILE* out = std::fopen(report, "w");
    ASSERT_NE(out, nullptr);
    for (const StartCase& c : cases) {
        std::vector<StateBytes> parts = c.state();
        std::string start = snapshot(parts);
        c.reset();
        std::string reset = snapshot(c.state());
        if (start != reset)
            std::fprintf(out, "%s: %s\n", c.module, differing(parts, start, reset).c_str());
    }
    std::fprintf(out, "checked %zu\n", cases.size());
    std::fclose(out);
}

} // namespace start_state

inline void expect_start_is_reset(const std::vector<StartCase>& cases)
{
    if (const char* report = std::getenv("DALVO_START_PROBE")) {
        start_state::probe(cases, report);
        return;
    }
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + t->test_suite_name() + "." + t->name();
    TempDir dir;
    std::string report = dir.file("report"), output = dir.file("output");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DALVO_START_PROBE", report.c_str(), 1);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        execl("/proc/self/exe", "start-probe", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the fresh copy failed:\n" << read_file(output);
    EXPECT_EQ(dir.exists("report") ? dir.read("report") : "", "checked " + std::to_string(cases.size()) + "\n")
        << "modules whose program start differs from their reset (the parts named)";
}
