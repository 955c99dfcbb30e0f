// Random inputs through every convention: rekton must end normally, with
// records of the right size, and its two builds must agree.
#include "rektonrun.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Bytes that the conventions treat specially, so that random inputs reach their rules.
std::string randominput(std::mt19937& rng, size_t size)
{
    // Line feeds appear three times so that they come up more often. Taking the size from sizeof
    // keeps the NUL in the middle, where a C string copy would stop.
    static const char controls[] = "\n\n\n\f\v\t\r \0+-0123456789AHPTXY@*\xF1\xFE\x01\x0b\x11\x19\x1a\x40\xC1\x25\x15";
    static const std::string pool = std::string(controls, sizeof controls - 1) + "206 @TOP OF PAGE";
    std::string s;
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<int> any(0, 255);
    std::uniform_int_distribution<int> kind(0, 9);
    // Each step adds one of four things. It may add a "206 @" marker whose code is '0' plus 0 to
    // 19, or a run of up to 255 x that goes past 150 columns. It may also add a random byte (three
    // times in ten) or a pool byte (half the time).
    while (s.size() < size) {
        int k = kind(rng);
        if (k == 0)
            s += "206 @" + std::string(1, static_cast<char>('0' + any(rng) % 20)) + "0000";
        else if (k == 1)
            s += std::string(static_cast<size_t>(any(rng)), 'x');
        else if (k < 5)
            s += static_cast<char>(any(rng));
        else
            s += pool[pick(rng)];
    }
    return s;
}

}

TEST(RektonFuzz, EveryConventionEndsAndBothBuildsAgree)
{
    // A fixed seed gives the same inputs on every run.
    std::mt19937 rng(20240601);
    const std::vector<std::string> options = {"-2", "-3", "-8", "-E", "-F", "-G", "-H", "-I", "-Q", "-R", "-S", "-T",
        "-V", "-W", "-X", "-~", "-F~"};
    for (const std::string& option : options) {
        for (int round = 0; round < 4; round++) {
            std::string input = randominput(rng, 300 + 300 * static_cast<size_t>(round));
            SCOPED_TRACE(option + " round " + std::to_string(round));
            std::vector<std::string> args = {option, "@", round % 2 ? "100" : "66"};
            Import fixed = import(REKTON_FIXED, args, input);
            ASSERT_EQ(fixed.run.code, 0) << fixed.run.err;
            // forms() is called only for its check that the output splits into whole records.
            forms(fixed.dat);
            Import lines = import(REKTON_LINES, args, input);
            ASSERT_EQ(lines.run.code, 0) << lines.run.err;
            EXPECT_EQ(lines.dat, aslines(fixed.dat));
        }
    }
}
