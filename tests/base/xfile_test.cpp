/*
 * Tests the file wrappers and the swap table behind them. The x-prefixed open calls record each
 * descriptor's name in a file table, and swapreg turns an open descriptor into a virtual handle.
 * swapclose closes the least recently used descriptor behind such a handle, and the next use
 * reopens it at the saved offset. Cases that must exhaust descriptors or die run in forked
 * children through EXPECT_EXIT, which compares exit code and stderr. The fixture resets the base
 * state around each test and restores the saved hooks.
 */
#include "base/basehooks.h"
#include "base/errstate.h"
#include "base/xfile.h"
#include "support/testutil.h"
#include "base/testreset.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// A descriptor counts as open when F_GETFD succeeds on it, and close-on-exec is read from the same
// flags.
bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }
bool cloexec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
std::string name_of(int handle)
{
    const char* n = ftab_name(handle);
    return n ? n : "<none>";
}

// Checks in a forked child, where gtest's assertions do not reach the parent.
#define CHILD_CHECK(cond)                                                 \
    do {                                                                  \
        if (!(cond)) {                                                    \
            std::fprintf(stderr, "line %d: %s failed\n", __LINE__, #cond); \
            _exit(1);                                                     \
        }                                                                 \
    } while (0)

// Lowers the descriptor limit and takes every descriptor that is left.
void use_up_descriptors()
{
    rlimit rl;
    getrlimit(RLIMIT_NOFILE, &rl);
    // Only the soft limit drops, so the loop below reaches EMFILE after a few dozen opens.
    rl.rlim_cur = 64;
    CHILD_CHECK(setrlimit(RLIMIT_NOFILE, &rl) == 0);
    while (open("/dev/null", O_RDONLY) >= 0) {
    }
    // The loop stops on any failure, so this checks that the limit ended it.
    CHILD_CHECK(errno == EMFILE);
}

std::string last_popup;
int record_popup(const char* text)
{
    // The hook stores the text shown and returns 0, so nothing waits for input.
    last_popup = text;
    return 0;
}

class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting before saving means the saved hooks are the reset defaults, and TearDown
        // restores them before resetting again.
        base_reset_for_test();
        saved_hooks = basehooks();
    }
    void TearDown() override
    {
        basehooks() = saved_hooks;
        base_reset_for_test();
    }
    std::string make(const std::string& name, const std::string& bytes = "")
    {
        std::string p = tmp.file(name);
        write_file(p, bytes);
        return p;
    }
    // Registers an open file as swappable and returns its virtual handle.
    int swappable(const std::string& name, const std::string& bytes = "")
    {
        std::string p = make(name, bytes);
        // The real descriptor from xopen goes in and the returned virtual handle is used from then
        // on.
        return swapreg(xopen(p.c_str(), O_RDWR), p.c_str());
    }

    TempDir tmp;
    BaseHooks saved_hooks{};
};

TEST_F(Files, OpensAreRecordedCloseOnExecAndForgottenAtClose)
{
    std::string p = make("a.dat", "data");
    struct Case {
        const char* what;
        std::function<int()> open;
        std::function<int(int)> close;
    };
    // The stream is kept outside the lambdas so the close step can hand xfclose the FILE rather
    // than its descriptor.
    FILE* stream = nullptr;
    Case cases[] = {
        {"xopen", [&] { return xopen(p.c_str(), O_RDONLY); }, xclose},
        {"xcreat", [&] { return xcreat(tmp.file("new.dat").c_str(), 0644); }, xclose},
        {"xfopen", [&] { stream = xfopen(p.c_str(), "r"); return stream ? fileno(stream) : -1; },
         [&](int) { return xfclose(stream); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        int fd = c.open();
        // Each descriptor must be above 2, so a successful open never hands back stdin, stdout or
        // stderr.
        ASSERT_GT(fd, 2);
        EXPECT_TRUE(cloexec(fd)) << "files must not leak into child programs";
        EXPECT_NE(name_of(fd), "<none>");
        EXPECT_EQ(c.close(fd), 0);
        EXPECT_FALSE(is_open(fd));
        EXPECT_EQ(name_of(fd), "<none>");
    }
}

TEST_F(Files, FailuresKeepErrnoAndRecordNothing)
{
    std::string missing = tmp.file("missing");
    // errnum is cleared so the later check shows that a failed open sets only errno.
    errnum = 0;
    errno = 0;
    EXPECT_EQ(xopen(missing.c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(xfopen(missing.c_str(), "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(xcreat(tmp.file("no/such/dir").c_str(), 0644), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(errnum, 0) << "the wrappers leave the error number to the caller";
    int entries = 0;
    // ftab_each calls the callback once per entry, so a count of zero means no failed open left an
    // entry.
    ftab_each([](int, const char*, void* n) { ++*static_cast<int*>(n); }, &entries);
    EXPECT_EQ(entries, 0);
}

TEST_F(Files, StreamModeLetter)
{
    std::string p = make("t.txt", "line\n");
    struct Case {
        bool text;
        const char* mode;
        const char* used;
    } cases[] = {
        {true, "r", "rt"}, {false, "r", "rb"}, {true, "a+", "a+t"}, {false, "r+", "r+b"}, {false, "w", "wb"},
    };
    for (auto& c : cases) {
        // The used mode is the given mode with a "t" appended for text or a "b" for binary, as in
        // "a+" becoming "a+t".
        FILE* f = c.text ? xfopen_text(p.c_str(), c.mode) : xfopen(p.c_str(), c.mode);
        ASSERT_NE(f, nullptr) << c.used;
        EXPECT_STREQ(xfopen_last_mode(), c.used);
        EXPECT_EQ(xfclose(f), 0);
    }
    errno = 0;
    // A mode string this long fails with EINVAL instead of being opened.
    EXPECT_EQ(xfopen(p.c_str(), "rrrrrrrrrrrrrrrrrrrrrrrr"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(Files, CreateTruncatesAndFilelenEndsAtTheEnd)
{
    std::string p = make("c.dat", "old contents");
    int fd = xcreat(p.c_str(), 0644);
    ASSERT_GT(fd, 2);
    EXPECT_EQ(filelen(fd), 0);
    EXPECT_EQ(xwrite(fd, "12345", 5), 5);
    // Moving to offset 1 first shows that filelen leaves the offset at the end of the file, 5
    // here, rather than where it was.
    EXPECT_EQ(xlseek(fd, 1, SEEK_SET), 1);
    EXPECT_EQ(filelen(fd), 5);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 5);
    EXPECT_EQ(xclose(fd), 0);
    EXPECT_EQ(read_file(p), "12345");

    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    // A pipe cannot seek, so filelen gives 0 instead of an error.
    EXPECT_EQ(filelen(pipefd[0]), 0) << "a failed seek gives 0";
    close(pipefd[0]);
    close(pipefd[1]);
}

TEST_F(Files, CloseEdgeCases)
{
    int before = fcntl(0, F_GETFD);
    // xclose on descriptor 0 reports success without closing it.
    EXPECT_EQ(xclose(0), 0);
    EXPECT_EQ(fcntl(0, F_GETFD), before) << "descriptor 0 is not closed";
    EXPECT_EQ(xfclose(nullptr), 0);

    // A descriptor closed behind the wrappers' back keeps its entry until reused.
    std::string a = make("a"), b = make("b");
    int fd = xopen(a.c_str(), O_RDONLY);
    close(fd);
    // The raw close left the entry in place, so xclose fails with EBADF and the old name stays.
    EXPECT_EQ(xclose(fd), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(name_of(fd), a);
    int again = xopen(b.c_str(), O_RDONLY);
    ASSERT_EQ(again, fd);
    EXPECT_EQ(name_of(fd), b);
    std::vector<int> handles;
    ftab_each([](int h, const char*, void* v) { static_cast<std::vector<int>*>(v)->push_back(h); }, &handles);
    // Reusing the descriptor number overwrites its entry, so the handle is listed once and not
    // twice.
    EXPECT_EQ(std::count(handles.begin(), handles.end(), fd), 1);
    xclose(again);
    EXPECT_EQ(ftab_name(-1), nullptr);
}

TEST_F(Files, FileTableFullIsReportedAndTheFileStillWorks)
{
    std::string p = make("many", "x");
    EXPECT_EXIT(
        {
            rlimit rl;
            getrlimit(RLIMIT_NOFILE, &rl);
            if (rl.rlim_cur < 1024 && rl.rlim_max >= 1024) {
                rl.rlim_cur = 1024;
                setrlimit(RLIMIT_NOFILE, &rl);
            }
            for (int i = 0; i < FTAB_SIZE; ++i) {
                int fd = xopen(p.c_str(), O_RDONLY);
                CHILD_CHECK(fd > 2 && name_of(fd) == p);
            }
            int extra = xopen(p.c_str(), O_RDWR);
            CHILD_CHECK(extra > 2);
            CHILD_CHECK(ftab_name(extra) == nullptr);
            char c = 0;
            CHILD_CHECK(xread(extra, &c, 1) == 1 && c == 'x');
            CHILD_CHECK(xclose(extra) == 0);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "File Table Full");
}

TEST_F(Files, EmfileWithNothingToSwapFails)
{
    // Nothing is registered as swappable, so each wrapper passes EMFILE back to its caller.
    std::string p = make("f", "x");
    EXPECT_EXIT(
        {
            use_up_descriptors();
            errno = 0;
            CHILD_CHECK(xopen(p.c_str(), O_RDONLY) == -1 && errno == EMFILE);
            errno = 0;
            CHILD_CHECK(xcreat(tmp.file("g").c_str(), 0644) == -1 && errno == EMFILE);
            errno = 0;
            CHILD_CHECK(xfopen(p.c_str(), "r") == nullptr && errno == EMFILE);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Files, EmfileRetriesAfterSwappingOut)
{
    std::string p = make("f", "x");
    struct Case {
        const char* what;
        int registered;
        // The xfopen case must lose three of its four swappable files before its open succeeds.
        // The other two cases lose one of two.
        int closed; // the least recently used ones
        std::function<int()> open;
    } cases[] = {
        {"xopen", 2, 1, [&] { return xopen(p.c_str(), O_RDONLY); }},
        {"xcreat", 2, 1, [&] { return xcreat(tmp.file("g").c_str(), 0644); }},
        {"xfopen", 4, 3, [&] { FILE* f = xfopen(p.c_str(), "r"); return f ? fileno(f) : -1; }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                std::vector<int> fds;
                for (int i = 0; i < c.registered; ++i) {
                    // The loop order makes s0 the least recently used, since swapfd counts as a
                    // use.
                    int h = swappable("s" + std::to_string(i));
                    fds.push_back(swapfd(h));
                }
                use_up_descriptors();
                int fd = c.open();
                CHILD_CHECK(fd > 2);
                // The new file took the lowest descriptor that was freed.
                CHILD_CHECK(fd == fds[0]);
                for (int i = 1; i < c.registered; ++i)
                    CHILD_CHECK(is_open(fds[i]) == (i >= c.closed));
                _exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(Files, OnlyEmfileCausesSwapping)
{
    int h = swappable("s");
    int fd = swapfd(h);
    std::string missing = tmp.file("missing");
    // ENOENT is returned directly, with no swapping out and no retry.
    EXPECT_EQ(xopen(missing.c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(xfopen(missing.c_str(), "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(is_open(fd)) << "other failures swap nothing out";
    EXPECT_EQ(xclose(h), 0);
}

TEST_F(Files, VirtualHandleNumbering)
{
    int h1 = swappable("one");
    int h2 = swappable("two");
    // Virtual handles count up from 0x8001 in order of registration.
    EXPECT_EQ(h1, 0x8001);
    EXPECT_EQ(h2, 0x8002);
    EXPECT_EQ(swapreg(h2, "other"), h2) << "a virtual handle is returned unchanged";
    EXPECT_EQ(name_of(h1), tmp.file("one"));
    EXPECT_EQ(std::string(swapname(h2)), tmp.file("two"));
    // A plain descriptor number such as 5 passes through swapdrop and swapfd unchanged, and has no
    // name and no read-only bit.
    EXPECT_EQ(swapname(5), nullptr);
    EXPECT_EQ(swapdrop(5), 5);
    EXPECT_EQ(swapfd(5), 5);
    EXPECT_EQ(swapgetro(5), 0);
    // A handle with the 0x8000 bit but no registered slot has no name.
    EXPECT_EQ(swapname(0x8000 | 99), nullptr);
    EXPECT_EQ(xclose(h1), 0);
    EXPECT_EQ(xclose(h2), 0);
}

TEST_F(Files, TableGrowsKeepingItsSlots)
{
    std::string p = make("g");
    int base = xopen(p.c_str(), O_RDONLY);
    std::vector<int> handles;
    // Each slot gets its own dup of one descriptor, so 61 registrations need only one file. The
    // last handle is 0x8000 | 61.
    for (int i = 0; i < 61; ++i)
        handles.push_back(swapreg(dup(base), ("n" + std::to_string(i)).c_str()));
    EXPECT_EQ(handles.back(), 0x8000 | 61);
    EXPECT_STREQ(swapname(0x8001), "n0");
    EXPECT_STREQ(swapname(0x8000 | 60), "n59");
    for (int h : handles)
        EXPECT_EQ(xclose(h), 0);
    xclose(base);
}

TEST_F(Files, LeastRecentlyUsedIsSwappedOutFirst)
{
    int h[3];
    int fd[3];
    for (int i = 0; i < 3; ++i) {
        h[i] = swappable("f" + std::to_string(i), "abc");
        fd[i] = swapfd(h[i]);
    }
    swapfd(h[0]); // used in the order 1, 2, 3, 1
    // swapclose returns how many descriptors it closed, one per call here. h[1] is the oldest use
    // because h[0] was used again.
    ASSERT_EQ(swapclose(), 1);
    EXPECT_FALSE(is_open(fd[1]));
    EXPECT_TRUE(is_open(fd[0]));
    EXPECT_TRUE(is_open(fd[2]));
    EXPECT_EQ(name_of(fd[1]), "<none>") << "its table entry went with the close";
    EXPECT_EQ(name_of(h[1]), tmp.file("f1")) << "the slot keeps its name";

    char buf[4] = "";
    // The read goes through the virtual handle, which reopens the file, and the reopened
    // descriptor gets a table entry under the same name.
    EXPECT_EQ(xread(h[1], buf, 3), 3) << "using it reopens it";
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(name_of(swapfd(h[1])), tmp.file("f1"));
    ASSERT_EQ(swapclose(), 1);
    EXPECT_FALSE(is_open(fd[2])) << "slot 3 is now the least recently used";
    EXPECT_TRUE(is_open(fd[0]));
    for (int x : h)
        EXPECT_EQ(xclose(x), 0);
    // After every handle is closed, nothing is left for swapclose to close.
    EXPECT_EQ(swapclose(), 0) << "nothing left to swap out";
}

TEST_F(Files, ReopenContinuesAtTheOffset)
{
    int h = swappable("o", "abcdef");
    char buf[4] = "";
    ASSERT_EQ(xread(h, buf, 3), 3);
    ASSERT_EQ(swapclose(), 1);
    // The saved offset 3 carries across the reopen, so the next read gives "def". The write then
    // lands at 6 and leaves the offset at 8.
    ASSERT_EQ(xread(h, buf, 3), 3);
    EXPECT_STREQ(buf, "def");
    ASSERT_EQ(swapclose(), 1);
    EXPECT_EQ(xwrite(h, "XY", 2), 2);
    ASSERT_EQ(swapclose(), 1);
    EXPECT_EQ(xlseek(h, 0, SEEK_CUR), 8);
    EXPECT_EQ(xclose(h), 0);
    EXPECT_EQ(read_file(tmp.file("o")), "abcdefXY");
}

TEST_F(Files, ReopenReadOnlyBit)
{
    int h = swappable("r", "x");
    for (int ro : {1, 0}) {
        // The read-only bit picks the access mode for the next reopen: 1 gives O_RDONLY and 0
        // gives O_RDWR, and close-on-exec is kept either way.
        swapsetro(h, ro);
        EXPECT_EQ(swapgetro(h), ro);
        ASSERT_EQ(swapclose(), 1);
        int fd = swapfd(h);
        ASSERT_GT(fd, 2);
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, ro ? O_RDONLY : O_RDWR);
        EXPECT_TRUE(cloexec(fd));
    }
    xclose(h);
}

TEST_F(Files, ClosingAndDroppingVirtualHandles)
{
    int h = swappable("a");
    ASSERT_EQ(swapclose(), 1);
    // Closing a swapped-out handle frees its slot, and its name goes with it.
    EXPECT_EQ(xclose(h), 0) << "nothing open behind a swapped-out handle";
    EXPECT_EQ(swapname(h), nullptr);
    errno = 0;
    EXPECT_EQ(xread(h, nullptr, 0), -1) << "a freed handle must not read descriptor 0";
    EXPECT_EQ(errno, EBADF);

    int again = swappable("b");
    // The next registration reuses the freed slot, so it gets the same number.
    EXPECT_EQ(again, h) << "the freed slot is reused";
    int fd = swapfd(again);
    // swapdrop frees the slot and hands back the live descriptor, which the caller then owns and
    // must close.
    EXPECT_EQ(swapdrop(again), fd);
    EXPECT_TRUE(is_open(fd)) << "dropping does not close";
    EXPECT_EQ(xclose(fd), 0);

    int out = swappable("c");
    int outfd = swapfd(out);
    swapclose();
    // For a swapped-out slot there is no descriptor to hand back, so swapdrop returns 0. The
    // descriptor swapclose closed stays closed.
    EXPECT_EQ(swapdrop(out), 0);
    EXPECT_FALSE(is_open(outfd));
}

TEST_F(Files, FailedReopenIsShownAndLeavesTheSlotSwappedOut)
{
    // The popup hook captures the error text so the test can check it.
    basehooks().errpopup = record_popup;
    last_popup.clear();
    std::string p = make("gone", "zz");
    int h = swapreg(xopen(p.c_str(), O_RDWR), p.c_str());
    ASSERT_EQ(swapclose(), 1);
    unlink(p.c_str());
    // errsub is set to a nonzero value so the test can see the failed reopen clear it to 0, while
    // errfile takes the path.
    errsub = 7;
    EXPECT_LT(swapfd(h), 0);
    EXPECT_NE(last_popup.find("swapfd: Attempt to reopen file failed"), std::string::npos) << last_popup;
    EXPECT_EQ(errsub, 0);
    EXPECT_STREQ(errfile, p.c_str());
    char c;
    errno = 0;
    // The slot stays swapped out, so each use tries the reopen again and fails with the errno from
    // open.
    EXPECT_EQ(xread(h, &c, 1), -1);
    EXPECT_EQ(errno, ENOENT);

    write_file(p, "zz");
    EXPECT_GT(swapfd(h), 2) << "the next use tries again";
    EXPECT_EQ(xread(h, &c, 1), 1);
    xclose(h);
}

} // namespace
