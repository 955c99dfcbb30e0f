/*
 * Tests runcmd and runsys, which run a command line as a child process on a memory console. The
 * tests cover exit codes and signal results, the failure report and the pause after a run (both
 * wait for keys), and the console modes and title around a run. They also cover break handling,
 * argument quoting, the choice between a direct run and a COMSPEC interpreter, and the environment
 * block built by mkenvblock. Keys are queued on the fixture's console with push, and the debug key
 * calls a hook so a test can act or look while a wait is open. Text meant for the error output is
 * collected in reported through the screen_out hook.
 */
#include "menu/runcmd.h"

#include "base/basehooks.h"
#include "client/client.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "support/screen_fixture.h"
#include "support/testutil.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace vk = con::vk;
namespace sc = con::sc;

std::string reported; // what went to the error output

// One console key event: virtual key, scan code, character and control-key state, in the order
// push_key takes them.
struct Key {
    uint16_t vk, scan;
    unsigned char ch;
    uint32_t ctrl;
};
const Key ENTER{vk::enter, sc::enter, 13, 0};
// Ctrl-J gives character 10, which the pause accepts like Enter.
const Key LF{'J', 0x24, 10, con::ks::left_ctrl};
const Key LOWER_X{'X', 0x2D, 'x', 0};
const Key UPPER_X{'X', 0x2D, 'X', con::ks::shift};
const Key A{'A', 0x1E, 'a', 0};
// No wait here ends on this key, so the one left queued after a call shows where the wait stopped.
const Key SENTINEL{'Q', 0x10, 'q', 0};
// The debug key: it calls the hook set by set_debug_hook and carries no character.
const Key SHIFT_F10{vk::f1 + 9, sc::f1 + 9, 0, con::ks::shift};
const Key CTRL_C{'C', 0x2E, 3, con::ks::left_ctrl};

// The pause after a run and the failure report: the two waits of runcmd.
struct Wait {
    const char* command;
    const char* pause;
};
// One command that runs and then pauses, and one that cannot start and so shows the failure
// report.
const Wait WAITS[] = {{"exit 0", "Press Enter to continue: "}, {"/nonexistent/prog", nullptr}};

// What the debug key saw of the console: its mode, one entry a press.
con::MemConsole* watched;
// One entry per debug-key press: whether the console was in program mode at that moment.
std::vector<bool> program_at_key;
void note_mode() { program_at_key.push_back(watched->in_program_mode()); }

// Counted by level_handler; the break tests expect it to stay 0 while runcmd waits.
int level_breaks; // breaks that reached the disposition outside the wait
void level_handler() { ++level_breaks; }

class Runcmd : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Breaks are ignored unless a test sets its own disposition.
        brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
        reported.clear();
        basehooks().screen_out = [](const char* t) { reported += t; };
        // COMSPEC is unset so the default interpreter is used unless a case sets one.
        env.unset("COMSPEC");
        out = tmp.file("out");
    }
    void TearDown() override
    {
        basehooks().screen_out = nullptr;
        set_debug_hook(nullptr);
        ScreenTest::TearDown();
    }
    void push(const std::vector<Key>& keys)
    {
        for (const Key& k : keys)
            console.push_key(k.vk, k.scan, k.ch, k.ctrl);
    }
    // A program that writes its arguments, one a line, to the out file.
    std::string recorder(const std::string& name)
    {
        // The script overwrites out on every run, so each check reads only the last call's
        // arguments.
        std::string path = tmp.write(name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + "'\n");
        chmod(path.c_str(), 0700);
        return path;
    }
    // The title once a child that changes it has run and Enter was pressed.
    std::string title_after_renaming_child()
    {
        // The debug key stands in for a child that changes the title.
        static con::MemConsole* renamed;
        // The hook lambda captures nothing, so it reaches this test's console through the static.
        renamed = &console;
        set_debug_hook([] { renamed->set_title("changed by the child"); });
        // The debug key renames the title during the pause, then Enter ends it; runcmd is then
        // expected to restore the title it kept.
        push({SHIFT_F10, ENTER});
        EXPECT_EQ(runcmd("exit 0", "Press Enter to continue: "), 0);
        return console.title();
    }
    static std::string failure(const std::string& first, const std::string& comspec, const std::string& command)
    {
        // Expected report: the first line, the interpreter and command in quotes, then the Enter
        // prompt.
        return first + "\ncomspec=\"" + comspec + "\"\ncommand=\"" + command + "\"\nPress Enter:";
    }

    TempDir tmp;
    EnvGuard env;
    std::string out;
};

TEST_F(Runcmd, ExitCodesComeBackWithoutReport)
{
    struct {
        const char* command;
        long want;
    } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"true", 0}, {"/bin/sh -c 'exit 42'", 42}};
    for (const auto& c : cases) {
        EXPECT_EQ(runcmd(c.command, nullptr), c.want) << c.command;
        // runsys gives the same codes without a pause text.
        EXPECT_EQ(runsys(c.command), c.want) << c.command;
    }
    EXPECT_EQ(reported, "");
    EXPECT_EQ(console_row(0), "");
}

TEST_F(Runcmd, MissingCommandDoesNothing)
{
    push({SENTINEL});
    // A null command returns 0 and reads no key.
    EXPECT_EQ(runcmd(nullptr, "Press Enter to continue: "), 0);
    EXPECT_EQ(console.queued(), 1u);
    EXPECT_EQ(reported, "");
}

TEST_F(Runcmd, FailuresAreReportedAndWaitForEnter)
{
    std::string longarg(400, 'a');
    // Signal deaths come back as the negative signal number, with /bin/sh named as the
    // interpreter. A program or interpreter that cannot start gives -1, and comspec shows empty
    // when none was used. The 400-byte argument appears whole in the report.
    struct {
        const char* comspec; // nullptr: unset
        std::string command;
        long want;
        std::string report;
    } cases[] = {
        {nullptr, "kill -TERM $$", -15,
         failure("Exception error -15 in process failed 0(0x00000000)", "/bin/sh", "kill -TERM $$")},
        {nullptr, "kill -SEGV $$", -11,
         failure("Exception error -11 in process failed 0(0x00000000)", "/bin/sh", "kill -SEGV $$")},
        {nullptr, "/nonexistent/dir/prog a", -1,
         failure("CreateProcess() failed 2(0x00000002)", "", "/nonexistent/dir/prog a")},
        {"/nonexistent/shell", "echo x", -1,
         failure("CreateProcess() failed 2(0x00000002)", "/nonexistent/shell", "echo x")},
        {nullptr, "/nonexistent/prog " + longarg, -1,
         failure("CreateProcess() failed 2(0x00000002)", "", "/nonexistent/prog " + longarg)},
    };
    for (const auto& c : cases) {
        if (c.comspec)
            env.set("COMSPEC", c.comspec);
        else
            env.unset("COMSPEC");
        reported.clear();
        // A and X are read and dropped by the report's wait, Enter ends it, and SENTINEL stays.
        push({A, UPPER_X, ENTER, SENTINEL});
        EXPECT_EQ(runcmd(c.command.c_str(), nullptr), c.want) << c.command;
        EXPECT_EQ(reported, c.report);
        EXPECT_EQ(console.queued(), 1u) << "the report waits for Enter only";
        EXPECT_EQ(currow, 0) << "the report starts at the top";
        // Drains leftovers so the next case starts with an empty queue.
        while (console.queued())
            getkey();
    }
}

TEST_F(Runcmd, PauseWaitsForEnterLinefeedOrLowerX)
{
    // Upper-case X does not end the pause; when nothing in the queue ends it, every key is taken
    // and the wait ends on the empty queue.
    struct {
        std::vector<Key> keys;
        size_t left; // keys still queued afterwards
    } cases[] = {
        {{ENTER, SENTINEL}, 1},
        {{LF, SENTINEL}, 1},
        {{LOWER_X, SENTINEL}, 1},
        {{UPPER_X, A, LOWER_X, SENTINEL}, 1},
        {{UPPER_X, A, SENTINEL}, 0},
    };
    std::string lines;
    for (const auto& c : cases) {
        push(c.keys);
        EXPECT_EQ(runcmd("exit 5", "Press Enter to continue: "), 5);
        // console.text() accumulates across cases, so the expectation grows by two newlines per
        // run.
        lines += "\n\n";
        EXPECT_EQ(console.text(), lines) << "two lines go to the terminal before the pause";
        EXPECT_EQ(console.queued(), c.left);
        EXPECT_EQ(console_row(23), "Press Enter to continue:");
        while (console.queued())
            getkey();
    }
    EXPECT_EQ(reported, "");
}

TEST_F(Runcmd, WaitsReadKeysInProgramModeAndGiveBackTheStartModes)
{
    watched = &console;
    program_at_key.clear();
    set_debug_hook(note_mode);
    for (const Wait& w : WAITS) {
        con_restoremodes(); // an item runs in the modes found at start
        // SHIFT_F10 records the mode, X is ignored, x ends the wait and SENTINEL stays.
        push({SHIFT_F10, UPPER_X, LOWER_X, SENTINEL});
        runcmd(w.command, w.pause);
        EXPECT_FALSE(console.in_program_mode()) << w.command << ": the caller's modes come back";
        EXPECT_EQ(console.queued(), 1u) << w.command << ": 'x' ends the wait, 'X' does not";
        while (console.queued())
            getkey();
    }
    // One debug-key press per wait, and both saw program mode.
    EXPECT_EQ(program_at_key, (std::vector<bool>{true, true}));
}

TEST_F(Runcmd, CtrlCEndsTheWaitAndGoesNoFurther)
{
    // A level with a handler, to show that the Ctrl-C never reaches it.
    const BrkDisp level{BrkDisp::Handler, level_handler};
    for (const Wait& w : WAITS) {
        level_breaks = 0;
        brk_set(level);
        push({CTRL_C, SENTINEL});
        runcmd(w.command, w.pause);
        EXPECT_EQ(console.queued(), 1u) << w.command << ": the break ended the wait";
        EXPECT_EQ(level_breaks, 0) << w.command;
        // The disposition after the run is the one set before it.
        EXPECT_EQ(brk_disposition(), level) << w.command;
        while (console.queued())
            getkey();
    }
}

// A Ctrl-C typed while the child runs reaches dalvo as SIGINT too; here the
// child sends it. The run's own pause and report still take their keys,
// and the break waits for the key wait after the run.
TEST_F(Runcmd, BreakDuringTheChildWaitsForTheNextKeyWait)
{
    struct sigaction flag {}, before {};
    // The handler only sets brkpending, so delivery is left to the next key wait.
    flag.sa_handler = [](int) { brkpending = 1; };
    ASSERT_EQ(sigaction(SIGINT, &flag, &before), 0);
    const BrkDisp level{BrkDisp::Handler, level_handler};
    // $PPID is the test process, which gets the SIGINT; in the second command the shell then sends
    // SIGINT to itself, giving -2 and a report.
    const Wait waits[] = {{"kill -INT $PPID; exit 0", "Press Enter to continue: "},
                          {"kill -INT $PPID; kill -INT $$", nullptr}};
    for (const Wait& w : waits) {
        level_breaks = 0;
        reported.clear();
        brk_set(level);
        push({ENTER, SENTINEL});
        long result = runcmd(w.command, w.pause);
        EXPECT_EQ(console.queued(), 1u) << w.command << ": Enter ended the wait, not the break";
        EXPECT_EQ(brkpending, 1) << w.command;
        EXPECT_EQ(level_breaks, 0) << w.command << ": nothing delivered during the run";
        // getkey delivers the pending break and returns 3, the Ctrl-C character.
        EXPECT_EQ(getkey(), 3) << w.command << ": the next key wait delivers it";
        EXPECT_EQ(level_breaks, 1) << w.command;
        EXPECT_EQ(brkpending, 0);
        if (!w.pause) {
            EXPECT_EQ(result, -2);
            EXPECT_NE(reported.find("Exception error -2 in process"), std::string::npos) << reported;
        }
        while (console.queued())
            getkey();
    }
    // Puts back the SIGINT action found before the test.
    sigaction(SIGINT, &before, nullptr);
}

TEST_F(Runcmd, FirstWordBackslashesRunAsSlashes)
{
    std::string named = recorder("prog");
    // Every slash of the recorder's path becomes a backslash.
    std::replace(named.begin(), named.end(), '/', '\\');
    EXPECT_EQ(runcmd((named + " a\\b").c_str(), nullptr), 0) << named;
    EXPECT_EQ(read_file(out), "a\\b\n") << "only the first word changes";
}

TEST_F(Runcmd, NoPauseWithoutText)
{
    push({ENTER});
    EXPECT_EQ(runcmd("exit 0", nullptr), 0);
    EXPECT_EQ(console.queued(), 1u);
    EXPECT_EQ(console_row(23), "");
    EXPECT_EQ(console.text(), "");
}

TEST_F(Runcmd, ClientTakesThePause)
{
    // With the client active, the pause goes to it and nothing reaches the console.
    client_set_active_for_test(1);
    push({ENTER});
    EXPECT_EQ(runcmd("exit 2", "Press Enter to continue: "), 2);
    EXPECT_EQ(console.queued(), 1u) << "the client answers the pause, not the console";
    EXPECT_EQ(console_row(23), "");
    EXPECT_EQ(console.text(), "");
}

TEST_F(Runcmd, QuotesAndBlanksReachTheProgram)
{
    std::string prog = recorder("prog");
    // Single and double quotes group words, '' passes an empty argument, $ inside quotes stays as
    // typed, and the program path may itself be quoted.
    struct {
        std::string command;
        std::string args;
    } cases[] = {
        {prog + " 'a  b' \"c d\" e", "a  b\nc d\ne\n"},
        {prog + " '$$' \"$HOME\" '' z", "$$\n$HOME\n\nz\n"},
        {"'" + prog + "' one", "one\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runcmd(c.command.c_str(), nullptr), 0) << c.command;
        EXPECT_EQ(read_file(out), c.args) << c.command;
    }
}

TEST_F(Runcmd, InterpreterChoice)
{
    std::string myshell = recorder("myshell");
    std::string command = "printf %s shell > '" + out + "'";
    // With COMSPEC unset or naming command.com, with or without a path, the command is run by a
    // shell. Any other value is run as the interpreter with -c, -- and the command as arguments.
    struct {
        const char* comspec;
        std::string want;
    } cases[] = {
        {nullptr, "shell"},
        {"c:\\command.com", "shell"},
        {"command.com", "shell"},
        {myshell.c_str(), "-c\n--\n" + command + "\n"},
    };
    for (const auto& c : cases) {
        if (c.comspec)
            env.set("COMSPEC", c.comspec);
        else
            env.unset("COMSPEC");
        std::remove(out.c_str());
        EXPECT_EQ(runcmd(command.c_str(), nullptr), 0) << (c.comspec ? c.comspec : "unset");
        EXPECT_EQ(read_file(out), c.want) << (c.comspec ? c.comspec : "unset");
    }
}

TEST_F(Runcmd, DirectRunIgnoresComspec)
{
    env.set("COMSPEC", recorder("myshell"));
    // The script records $0 and its arguments in its own file and exits 6.
    std::string prog = tmp.write("prog", "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + out + ".direct'\nexit 6\n");
    chmod(prog.c_str(), 0700);
    // A first word naming an executable is run directly, so COMSPEC plays no part.
    EXPECT_EQ(runcmd((prog + " -a b").c_str(), nullptr), 6);
    EXPECT_EQ(read_file(out + ".direct"), prog + "|-a|b|");
    EXPECT_EQ(read_file(out), "") << "the interpreter did not run";
}

TEST_F(Runcmd, BatchFileRunsWithoutExpandingItsName)
{
    // Mode 0600: the .bat is not executable, yet it runs with its arguments, and the $$ in its
    // name is not expanded.
    std::string bat = tmp.write("$$ZR0000.bat", "printf '%s\\n' \"$@\" > '" + out + "'\nexit 3\n");
    chmod(bat.c_str(), 0600);
    EXPECT_EQ(runcmd(("'" + bat + "' 'arg one' two").c_str(), nullptr), 3);
    EXPECT_EQ(read_file(out), "arg one\ntwo\n");
    EXPECT_EQ(reported, "");
}

TEST_F(Runcmd, EnvironmentReachesTheChild)
{
    // ${VAR-unset} prints unset when the variable is absent from the child's environment.
    std::string command = "printf '%s|' \"${DALVO_RUN_VAR-unset}\" > '" + out + "'";
    env.set("DALVO_RUN_VAR", "set with setenv");
    EXPECT_EQ(runcmd(command.c_str(), nullptr), 0);
    EXPECT_EQ(read_file(out), "set with setenv|");
    env.unset("DALVO_RUN_VAR");
    EXPECT_EQ(runcmd(command.c_str(), nullptr), 0);
    EXPECT_EQ(read_file(out), "unset|");
}

TEST_F(Runcmd, LongCommandIsNotCut)
{
    // A 1000-character argument must reach the child whole.
    std::string text(1000, 'z');
    std::string command = "printf %s " + text + " > '" + out + "'";
    EXPECT_EQ(runcmd(command.c_str(), nullptr), 0);
    EXPECT_EQ(read_file(out), text);
}

TEST_F(Runcmd, TitleIsPutBack)
{
    console.set_title("dalvo menu");
    EXPECT_EQ(title_after_renaming_child(), "dalvo menu");
}

TEST_F(Runcmd, TitleThatCannotBeKeptIsNotPutBack)
{
    console.set_title("dalvo menu");
    // Keeping the title fails, so nothing is restored and the child's title stays.
    console.fail(con::MemCall::push_title);
    EXPECT_EQ(title_after_renaming_child(), "changed by the child");
}

TEST_F(Runcmd, TitleKeptAlsoWhenTheChildCannotStart)
{
    push({ENTER});
    EXPECT_EQ(runcmd("/nonexistent/prog", nullptr), -1);
    // One save, and the kept title is restored and dropped even though the run failed.
    EXPECT_EQ(console.title_pushes(), 1);
    EXPECT_EQ(console.titles_kept(), 0u) << "kept and put back";
    EXPECT_EQ(console.queued(), 0u) << "the report took its key";
}

// An end at a signal while the child runs skips the keeper: the console's
// reset puts the title back before the start modes.
TEST_F(Runcmd, TitleLeftKeptComesBackAtTheConsoleReset)
{
    console.set_title("dalvo menu");
    // Keeps a title as a run does before a child, then changes it as a child would.
    ASSERT_EQ(con_savetitle(), 1);
    console.set_title("changed by the child");
    // The first reset restores and drops the kept title; the second has nothing left to put back.
    console_reset();
    EXPECT_EQ(console.title(), "dalvo menu");
    EXPECT_EQ(console.titles_kept(), 0u);
    console_reset();
    EXPECT_EQ(console.title(), "dalvo menu") << "nothing more to put back";
}

TEST_F(Runcmd, GoneTerminalEndsTheWaits)
{
    // No keys are queued, so the pause and the report end when input runs out instead of blocking.
    EXPECT_EQ(runcmd("exit 1", "Press Enter to continue: "), 1);
    EXPECT_EQ(runcmd("/nonexistent/prog", nullptr), -1);
    EXPECT_NE(reported.find("Press Enter:"), std::string::npos);
}

// The bytes of a literal, inner terminators included (the last one is not).
template <size_t N> std::string bytes(const char (&text)[N]) { return std::string(text, N - 1); }

// mkenvblock packs the strings of a null-ended array into one block, each string followed by a NUL
// and one more NUL at the end; an empty array gives a single NUL.
TEST(Mkenvblock, StringsEachTerminatedThenOneMore)
{
    struct {
        std::vector<std::string> env;
        std::string want;
    } cases[] = {
        {{"A=1", "B=", "C=x y", "QXNAME=sales"}, bytes("A=1\0B=\0C=x y\0QXNAME=sales\0\0")},
        {{"ONLY=one"}, bytes("ONLY=one\0\0")},
        {{}, bytes("\0")},
    };
    for (const auto& c : cases) {
        std::vector<char*> ptrs;
        for (const std::string& s : c.env)
            ptrs.push_back(const_cast<char*>(s.c_str()));
        ptrs.push_back(nullptr);
        // The block is heap memory that the test releases with std::free.
        char* block = mkenvblock(ptrs.data());
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::string(block, c.want.size()), c.want);
        std::free(block);
    }
    // A null array also yields a block that starts with NUL.
    char* none = mkenvblock(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], '\0');
    std::free(none);
}

} // namespace
