/*
 * Tests the allocation wrappers and the out-of-memory exit. A failed xmalloc, xcalloc, xrealloc or
 * operator new ends in nomem. nomem runs the hook set with set_nomem_hook, resets the console
 * through basehooks, writes a report and exits with code 2. Death tests check that order on
 * stderr, and the fixture restores the hooks, the nomem hook and the death-test style after each
 * test.
 */
#include "base/basehooks.h"
#include "base/xmem.h"
#include "support/testutil.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

void print_hook(size_t size) { std::fprintf(stderr, "hook %zu\n", size); }
void print_reset() { std::fprintf(stderr, "console-reset\n"); }
// The hook runs out of memory again while nomem is still handling the first failure.
void hook_runs_out_again(size_t) { nomem(7); }

class Memory : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_hooks = basehooks();
        // The log variable is unset so only the test that sets it writes a report file.
        env.unset("QXERRORLOGFILE");
    }
    void TearDown() override
    {
        basehooks() = saved_hooks;
        set_nomem_hook(nullptr);
        GTEST_FLAG_SET(death_test_style, saved_style);
    }
    // A sanitizer build aborts on a failed allocation unless told to give
    // none back; the re-executed death-test child reads that at its start.
    void let_allocations_fail()
    {
        const char* opts = std::getenv("ASAN_OPTIONS");
        // Options already in the environment are kept, and the new one is joined on with a colon.
        std::string all = opts && *opts ? std::string(opts) + ":" : "";
        env.set("ASAN_OPTIONS", all + "allocator_may_return_null=1");
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    BaseHooks saved_hooks{};
    std::string saved_style = GTEST_FLAG_GET(death_test_style);
    EnvGuard env;
};

TEST_F(Memory, ZeroSizesGiveUsableBlocks)
{
    char* blocks[] = {
        static_cast<char*>(xmalloc(0)),
        static_cast<char*>(xcalloc(0, 8)),
        static_cast<char*>(xcalloc(8, 0)),
        static_cast<char*>(xrealloc(nullptr, 0)),
    };
    for (char* b : blocks) {
        ASSERT_NE(b, nullptr);
        b[0] = 'x'; // the sanitizer build catches a block smaller than one byte
        xfree(b);
    }
    xfree(nullptr);
}

TEST_F(Memory, ContentsAndLengths)
{
    auto* z = static_cast<unsigned char*>(xcalloc(100, 3));
    // 100 elements of 3 bytes make 300 bytes, and all of them must be zero.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(z[i], 0) << i;
    xfree(z);

    char* p = static_cast<char*>(xmalloc(4));
    std::memcpy(p, "abc", 4);
    // Growing to 1 MiB keeps the first four bytes, terminator included.
    p = static_cast<char*>(xrealloc(p, 1 << 20));
    EXPECT_STREQ(p, "abc");
    xfree(p);

    struct {
        const char* text;
        size_t len;
    } lengths[] = {{nullptr, 0}, {"", 0}, {"abc", 3}, {"a b\tc", 5}};
    for (auto& c : lengths)
        EXPECT_EQ(xstrlen(c.text), c.len) << (c.text ? c.text : "none");

    char* copy = xstrdup("menu");
    EXPECT_STREQ(copy, "menu");
    xfree(copy);
    // A null source gives a freeable empty string instead of null.
    char* none = xstrdup(nullptr);
    EXPECT_STREQ(none, "");
    xfree(none);
}

TEST_F(Memory, NomemReportsResetsConsoleAndExitsTwo)
{
    TempDir tmp;
    std::string log = tmp.file("err.log");
    env.set("QXERRORLOGFILE", log);
    set_nomem_hook(print_hook);
    basehooks().console_reset = print_reset;
    // The hook output comes before the console reset, and both precede exit code 2.
    EXPECT_EXIT(nomem(123), ::testing::ExitedWithCode(2), "hook 123\n.*console-reset\n");
    EXPECT_NE(read_file(log).find("=========="), std::string::npos) << "the report ran and logged";
}

TEST_F(Memory, FailedAllocationsEndThroughNomem)
{
    let_allocations_fail();
    set_nomem_hook(print_hook);
    basehooks().console_reset = print_reset;
    const std::function<void()> failing[] = {
        [] { xmalloc(SIZE_MAX); },
        [] { xcalloc(SIZE_MAX / 2, 4); },
        [] { xrealloc(xmalloc(16), SIZE_MAX); },
    };
    for (auto& f : failing)
        EXPECT_EXIT(f(), ::testing::ExitedWithCode(2), "hook [0-9]+\n.*console-reset\n");
}

TEST_F(Memory, FailedNewEndsThroughNomem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's operator new reports the failure itself";
#endif
    let_allocations_fail();
    set_nomem_hook(print_hook);
    basehooks().console_reset = print_reset;
    auto grow = [] {
        // After nomem_on_new, a failed operator new ends in nomem with size 0, as the "hook 0"
        // pattern shows.
        nomem_on_new();
        std::vector<char> owned;
        owned.reserve(owned.max_size());
    };
    EXPECT_EXIT(grow(), ::testing::ExitedWithCode(2), "hook 0\n.*console-reset\n");
}

TEST_F(Memory, RunningOutDuringTheReportExitsAtOnce)
{
    set_nomem_hook(hook_runs_out_again);
    basehooks().console_reset = print_reset;
    // Nothing but the fixed message: neither a report nor a console reset.
    EXPECT_EXIT(nomem(1), ::testing::ExitedWithCode(2), "^Out of memory\n$");
}

} // namespace
