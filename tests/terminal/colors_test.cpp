/*
 * Tests how load_colors derives the colour scheme from environment settings. Every setting and
 * configuration variable is cleared and QXPROG points at a fresh temporary directory, so only the
 * variables a case sets count. It also tests looking up a normal and inverse pair by class letter.
 * It then tests the cursor save stack on the memory console, with its depth limit and the
 * CursorPushed guard. Both fixtures reset the base and terminal modules around each case so that
 * no case sees another's state.
 */
#include "base/brkctx.h"
#include "base/settings.h"
#include "platform/console_mem.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "terminal/termstate.h"
#include "support/testutil.h"
#include "base/testreset.h"
#include "terminal/testreset.h"

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

// The setting names, in the order that current() and every Scheme list the fields.
const char* const SETTINGS[] = {"TEXTNORMAL",   "TEXTINVERSE",   "POPUPNORMAL", "POPUPINVERSE", "DIALOGNORMAL",
                                "DIALOGINVERSE", "HELPNORMAL",   "HELPINVERSE", "ERRORNORMAL",  "ERRORINVERSE",
                                "MENUNORMAL",    "MENUINVERSE",  "MENUBORDER"};

// The scheme in the order of SETTINGS.
using Scheme = std::array<int, 13>;

Scheme current()
{
    const ColorScheme& s = colorscheme;
    return {s.TextNormal,  s.TextInverse,  s.PopupNormal, s.PopupInverse, s.DialogNormal,
            s.DialogInverse, s.HelpNormal, s.HelpInverse, s.ErrorNormal,  s.ErrorInverse,
            s.MenuNormal,  s.MenuInverse,  s.MenuBorder};
}

class Colors : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* n : SETTINGS)
            env.unset(n);
        for (const char* n : {"QXCONFIG", "ZRCONFIG", "ZRPROG"})
            env.unset(n);
        env.set("QXPROG", tmp.path());
        base_reset_for_test();
        terminal_reset_for_test();
    }
    void TearDown() override
    {
        terminal_reset_for_test();
        base_reset_for_test();
    }

    TempDir tmp;
    EnvGuard env;
};

TEST_F(Colors, DefaultChain)
{
    // The expected values show the default chain. With nothing set, normal is 7 and inverse 112.
    // Popup, Help and Menu take Text's pair, and Dialog takes Popup's. Error takes Popup's pair
    // swapped, and MenuBorder takes MenuNormal.
    const struct {
        std::map<std::string, std::string> set;
        Scheme want;
    } cases[] = {
        {{}, {7, 112, 7, 112, 7, 112, 7, 112, 112, 7, 7, 112, 7}},
        {{{"TEXTNORMAL", "0x1F"}}, {31, 112, 31, 112, 31, 112, 31, 112, 112, 31, 31, 112, 31}},
        {{{"POPUPINVERSE", "0x4F"}}, {7, 112, 7, 79, 7, 79, 7, 112, 79, 7, 7, 112, 7}},
        {{{"POPUPNORMAL", "48"}}, {7, 112, 48, 112, 48, 112, 7, 112, 112, 48, 7, 112, 7}},
        {{{"MENUNORMAL", "017"}}, {7, 112, 7, 112, 7, 112, 7, 112, 112, 7, 15, 112, 15}},
        {{{"DIALOGINVERSE", "0x2E"}, {"MENUBORDER", "9"}}, {7, 112, 7, 112, 7, 46, 7, 112, 112, 7, 7, 112, 9}},
        {{{"TEXTNORMAL", "0x1FF"}}, {255, 112, 255, 112, 255, 112, 255, 112, 112, 255, 255, 112, 255}},
        {{{"TEXTINVERSE", "-1"}}, {7, 255, 7, 255, 7, 255, 7, 255, 255, 7, 7, 255, 7}},
        {{{"HELPNORMAL", "300"}, {"ERRORINVERSE", "0x12345"}}, {7, 112, 7, 112, 7, 112, 44, 112, 112, 0x45, 7, 112, 7}},
    };
    // Values are read as C numbers and keep their low byte. 017 is octal 15, 0x1FF and -1 both
    // give 255, 300 gives 44 and 0x12345 gives 0x45.
    for (const auto& c : cases) {
        // A guard for each case restores the variables it set before the next case reads them.
        EnvGuard local;
        std::string trace;
        for (const auto& [name, value] : c.set) {
            local.set(name, value);
            trace += name + "=" + value + " ";
        }
        SCOPED_TRACE(trace);
        terminal_reset_for_test();
        // attrcur is zeroed so the check below shows that load_colors sets it to the text normal
        // colour.
        attrcur = 0;
        load_colors();
        EXPECT_EQ(current(), c.want);
        EXPECT_EQ(attrnormal, c.want[0]);
        EXPECT_EQ(attrinverse, c.want[1]);
        EXPECT_EQ(attrcur, c.want[0]);
    }
}

TEST_F(Colors, MonochromeReadsNothing)
{
    env.set("TEXTNORMAL", "0x1F");
    env.set("ERRORNORMAL", "0x4F");
    // With colorflag 0 the variables are ignored and every pair is 7 and 112. This includes Error,
    // which the colour default swaps to 112 and 7.
    colorflag = 0;
    load_colors();
    EXPECT_EQ(current(), (Scheme{7, 112, 7, 112, 7, 112, 7, 112, 7, 112, 7, 112, 7}));
    EXPECT_EQ(attrnormal, 7);
    EXPECT_EQ(attrinverse, 112);
}

TEST_F(Colors, ClassPairByLetter)
{
    env.set("TEXTNORMAL", "1");
    env.set("TEXTINVERSE", "2");
    env.set("POPUPNORMAL", "3");
    env.set("POPUPINVERSE", "4");
    env.set("HELPNORMAL", "5");
    env.set("HELPINVERSE", "6");
    env.set("MENUNORMAL", "9");
    env.set("MENUINVERSE", "10");
    env.set("DIALOGNORMAL", "11");
    env.set("DIALOGINVERSE", "12");
    load_colors();
    // E gives 4 and 3 because the unset Error pair derives from Popup's pair swapped.
    const struct {
        int letter, normal, inverse;
    } cases[] = {{'T', 1, 2}, {'P', 3, 4}, {'H', 5, 6}, {'E', 4, 3}, {'M', 9, 10}, {'D', 11, 12}};
    for (const auto& c : cases) {
        int n = -1, i = -1;
        EXPECT_EQ(color_class_pair(c.letter, &n, &i), 1) << char(c.letter);
        EXPECT_EQ(n, c.normal) << char(c.letter);
        EXPECT_EQ(i, c.inverse) << char(c.letter);
    }
    // Only the six upper-case letters are known. A lower-case t, an unknown letter, zero and a
    // colon each return 0 and leave both outputs untouched.
    for (int letter : {int('t'), int('Q'), 0, int(':')}) {
        int n = -1, i = -1;
        EXPECT_EQ(color_class_pair(letter, &n, &i), 0);
        EXPECT_EQ(n, -1);
        EXPECT_EQ(i, -1);
    }
}

class CursorStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // termmode is saved here and put back in TearDown, so the 1 set for these cases does not
        // carry into later tests.
        saved_termmode = termmode;
        termmode = 1;
        base_reset_for_test();
        terminal_reset_for_test();
        con_set_backend(&mem);
    }
    void TearDown() override
    {
        con_set_backend(nullptr);
        terminal_reset_for_test();
        termmode = saved_termmode;
    }
    // Moves the cursor, sets whether it is wanted and pushes both, so a later pop restores that
    // position and visibility.
    void save_at(int row, int col, int wanted)
    {
        cursor_to(row, col);
        cursorwanted = wanted;
        curs_push();
    }
    bool visible() const
    {
        int size;
        bool vis;
        mem.cursor_info(size, vis);
        return vis;
    }

    con::MemConsole mem;
    int saved_termmode = -1;
};

TEST_F(CursorStack, PopRestoresPositionAndVisibility)
{
    save_at(4, 10, 1);
    save_at(7, 2, 0);
    cursor_to(20, 30);
    cursorwanted = 1;

    curs_pop();
    EXPECT_EQ(currow, 7);
    EXPECT_EQ(curcol, 2);
    // Popping an entry saved with wanted 0 also hides the console's cursor, as visible() confirms.
    EXPECT_EQ(cursorwanted, 0) << "COFF ran";
    EXPECT_FALSE(visible());
    int row, col;
    mem.cursor(row, col);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 2);

    curs_pop();
    EXPECT_EQ(currow, 4);
    EXPECT_EQ(curcol, 10);
    EXPECT_EQ(cursorwanted, 1) << "CRON ran";
    EXPECT_TRUE(visible());

    cursor_to(1, 1);
    curs_pop();
    EXPECT_EQ(currow, 1) << "an empty stack changes nothing";
    EXPECT_EQ(curcol, 1);
}

TEST_F(CursorStack, PushesPastTheDepthPopAsNoOps)
{
    // Thirteen pushes go against a stack that holds eleven entries, so the pushes at indices 11
    // and 12 are refused.
    for (int i = 0; i < 13; ++i)
        save_at(i, i + 1, i % 2);
    cursor_to(22, 40);

    // The two refused pushes are matched by the first two pops.
    for (int i = 0; i < 2; ++i) {
        curs_pop();
        EXPECT_EQ(currow, 22);
        EXPECT_EQ(curcol, 40);
    }
    // The eleven kept entries come back newest first, from index 10 down to 0.
    for (int i = 10; i >= 0; --i) {
        curs_pop();
        EXPECT_EQ(currow, i);
        EXPECT_EQ(curcol, i + 1);
        EXPECT_EQ(cursorwanted, i % 2);
    }
    cursor_to(3, 3);
    curs_pop();
    EXPECT_EQ(currow, 3);
    EXPECT_EQ(curcol, 3);

    // Balanced again: a fresh push and pop work as before.
    save_at(5, 6, 1);
    cursor_to(0, 0);
    curs_pop();
    EXPECT_EQ(currow, 5);
    EXPECT_EQ(curcol, 6);
}

struct Thrown {};

TEST_F(CursorStack, TheGuardPopsOnceOnEveryWayOut)
{
    // The guard pushes on construction. Each case checks that exactly one pop happens, either by
    // pop() or by the destructor, and that pop() followed by the destructor does not pop twice.
    struct Case {
        const char* what;
        bool throws, pops;
    } cases[] = {
        {"pop() at the end", false, true},
        {"an exception before pop()", true, false},
        {"an exception after pop()", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        terminal_reset_for_test();
        con_set_backend(&mem);
        cursor_to(3, 9);
        cursorwanted = 0;
        curs_push(); // the outer entry that a second pop would take
        cursor_to(6, 12);
        cursorwanted = 1;
        try {
            CursorPushed cursor;
            cursor_to(20, 30);
            // K_COFF inside the block changes the visibility, so finding the cursor visible
            // afterwards shows that the pop restored it.
            tfunc(K_COFF);
            if (c.pops)
                cursor.pop();
            if (c.throws)
                throw Thrown{};
        } catch (const Thrown&) {
        }
        EXPECT_EQ(currow, 6);
        EXPECT_EQ(curcol, 12);
        EXPECT_EQ(cursorwanted, 1);
        EXPECT_TRUE(visible());
        // Finding the outer entry intact proves that no second pop took it.
        curs_pop();
        EXPECT_EQ(currow, 3) << "the outer entry is still there";
        EXPECT_EQ(curcol, 9);
    }
}

} // namespace
