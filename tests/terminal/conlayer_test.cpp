#include "support/screen_fixture.h"

#include "terminal/conlayer.h"
#include "terminal/testreset.h"

namespace {

using con::ks::alt;
using con::ks::ctrl;
using con::ks::shift;

class Getch : public ScreenTest {
protected:
    std::vector<int> drain()
    {
        std::vector<int> codes;
        for (int c; (c = con_getch()) != -1;)
            codes.push_back(c);
        return codes;
    }
};

TEST_F(Getch, KeysAsTheClassicReaderGivesThem)
{
    namespace vk = con::vk;
    namespace sc = con::sc;
    console.push_key(vk::f1, sc::f1, 0);
    console.push_key(vk::f1, sc::f1, 0, shift);
    console.push_key(vk::f1 + 10, sc::f11, 0, alt);
    console.push_key(vk::f1 + 11, sc::f12, 0);
    console.push_key(vk::del, sc::del, 0, alt); // gives nothing
    console.push_key(vk::tab, sc::tab, 9, shift);
    console.push_key(vk::enter, sc::enter, 13);
    console.push_key('C', 0x2E, 3, ctrl);
    console.push_key('A', 0x1E, 'a');
    console.push_key(vk::up, sc::up, 0, ctrl);
    std::vector<int> want = {0, 0x3B, 0, 0x54, 0, 0x8B, 0, 0x86, 0, 15, 13, 3, 'a', 0, 0x8D};
    EXPECT_EQ(drain(), want);
}

TEST_F(Getch, AltNumpadEntry)
{
    namespace vk = con::vk;
    auto alt_down = [&] { console.push_key(vk::alt, 0x38, 0, alt); };
    auto alt_up = [&] { console.push_key(vk::alt, 0x38, 0, 0, false); };
    alt_down();
    console.push_key(vk::numpad0 + 6, 0x4D, 0, alt);
    console.push_key(vk::numpad0 + 5, 0x4C, 0, alt);
    alt_up();
    alt_down();
    for (int d : {3, 2, 1})
        console.push_key(vk::numpad0 + d, 0x50, 0, alt);
    alt_up();
    alt_down();
    console.push_key(vk::up, con::sc::up, 0, alt); // Up is keypad 8
    alt_up();
    alt_down();
    alt_up(); // alone: nothing
    std::vector<int> want = {65, 65, 8};
    EXPECT_EQ(drain(), want);
}

TEST_F(Getch, BreakFlagGivesThree)
{
    brkpending = 1;
    EXPECT_EQ(con_getch(), 3);
    EXPECT_EQ(brkpending, 1) << "key input clears it";
    brkpending = 0;
}

TEST_F(Getch, ExtendedKeyWithoutARowIsNoCode)
{
    con::KeyEvent k;
    k.scan = 0x1C;
    EXPECT_EQ(con_extkey(k), 0xFFFF);
    console.push_key(con::vk::enter, 0x1C, 0); // neither character nor code
    console.push_key('B', 0x30, 'b');
    EXPECT_EQ(con_getch(), 'b');
}

TEST(GetchMouse, ClicksOnlyWithMouseInput)
{
    for (const char* setting : {"off", "on"}) {
        ScreenTest::reset_all();
        con::MemConsole console;
        setenv("QXMOUSEINPUT", setting, 1);
        con_set_backend(&console);
        ASSERT_EQ(con_open(), 1);
        unsetenv("QXMOUSEINPUT");
        console.push_mouse(4, 2, con::mouse::left, 0);
        console.push_key('X', 0x2D, 'x');
        int first = con_getch();
        if (std::string(setting) == "off") {
            EXPECT_EQ(first, 'x');
        } else {
            EXPECT_EQ(first, 32);
            EXPECT_EQ(mousestate.col, 5);
            EXPECT_EQ(mousestate.row, 3);
            EXPECT_EQ(mousestate.kind, 1);
        }
        ScreenTest::reset_all();
    }
}

TEST_F(Getch, ConsoleErrorGivesMinusOne)
{
    console.fail(con::MemCall::wait_input, -1);
    EXPECT_EQ(con_getch(), -1);
}

using Console = ScreenTest;

TEST_F(Console, LineDrawingGlyphs)
{
    const unsigned char text[] = {0, 255, 7, 16, 'A'};
    con_writechars(text, 5, 0, 0);
    EXPECT_EQ(console_row(0), "\u2500\u2500\u250c\u25c4A");
    con_fillchar(255, 1, 1, 0);
    EXPECT_EQ(console_row(1), "\u00a0") << "a fill with 255 shows code-page character 255";
}

TEST_F(Console, SizeSettingsAreBounded)
{
    struct Case {
        const char *height, *width;
        int rows, cols;
    } cases[] = {{"20", "132", 25, 132}, {"100000", "-5", 256, 80}, {"30", "80", 30, 80}};
    for (const Case& c : cases) {
        setenv("QXCONSOLEHEIGHT", c.height, 1);
        setenv("QXCONSOLEWIDTH", c.width, 1);
        con_getsize();
        EXPECT_EQ(conrows, c.rows);
        EXPECT_EQ(concols, c.cols);
    }
    unsetenv("QXCONSOLEHEIGHT");
    unsetenv("QXCONSOLEWIDTH");
}

TEST_F(Console, CursorShapeSettings)
{
    struct Case {
        const char *cursor, *qxcursor;
        int size;
    } cases[] = {{"line", nullptr, 10}, {nullptr, "150", 25}, {nullptr, nullptr, 99}, {"40", "60", 40}};
    for (const Case& c : cases) {
        terminal_reset_for_test();
        con::MemConsole mem;
        con_set_backend(&mem);
        if (c.cursor) setenv("CURSOR", c.cursor, 1); else unsetenv("CURSOR");
        if (c.qxcursor) setenv("QXCURSOR", c.qxcursor, 1); else unsetenv("QXCURSOR");
        con_cursor(0);
        int size;
        bool visible;
        mem.cursor_info(size, visible);
        EXPECT_EQ(size, c.size);
        EXPECT_FALSE(visible);
        terminal_reset_for_test();
    }
    unsetenv("CURSOR");
    unsetenv("QXCURSOR");
}

TEST_F(Console, ModesAroundAChild)
{
    EXPECT_TRUE(console.in_program_mode());
    console_reset();
    EXPECT_FALSE(console.in_program_mode());
    console_prog();
    EXPECT_TRUE(console.in_program_mode());
}

} // namespace

namespace {

TEST(WideConsole, RunsAreSplitAtEightyColumns)
{
    ScreenTest::reset_all();
    con::MemConsole wide(132, 25);
    con_set_backend(&wide);
    ASSERT_EQ(con_open(), 1);
    ASSERT_EQ(scr_alloc(132 * 25), 0);
    termmode = 1;
    std::string text(100, 'w');
    scrputs(text.c_str(), 100, 0, 0);
    std::vector<std::string> d = wide.dump();
    EXPECT_EQ(d[0], std::string(80, 'w')) << "nothing lands in columns 80 to 131";
    EXPECT_EQ(d[1], std::string(20, 'w'));
    ScreenTest::reset_all();
}

} // namespace
