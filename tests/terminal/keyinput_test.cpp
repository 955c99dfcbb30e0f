/*
 * Tests how getkey, pollkey and the other key readers choose between a pending break, a pending
 * key, keys stuffed by keystr_parse, an attached client and the in-memory console backend. They
 * also test how console events become key values and names in lastkeyname. Each test pushes events
 * into the console or stuffs text, reads the keys back in order, and checks what the readers leave
 * behind: screen rows, repaint counters and globals such as brkpending.
 */
#include "support/screen_fixture.h"
#include "support/screen_recorders.h"

#include "terminal/conlayer.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/scrtext.h"

#include <cctype>
#include <string>

namespace {

namespace vk = con::vk;
namespace sc = con::sc;

// Screen output is held after the common setup, so text written by showraw reaches the console
// only when a key reader refreshes before it waits.
class Keys : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        scrhold();
    }
};

TEST_F(Keys, StuffedKeysComeFirstAndWithoutARefresh)
{
    // While getkey hands out stuffed keys the held row stays off the console; it appears only when
    // the third getkey has to wait on the console.
    showraw("pending", 0, 0);
    keystr_parse("ab", -1);
    console.push_key('C', 0x2E, 'c');
    EXPECT_EQ(getkey(), 'a');
    EXPECT_EQ(getkey(), 'b');
    EXPECT_EQ(console_row(0), "") << "stuffed keys do not refresh";
    EXPECT_EQ(getkey(), 'c');
    EXPECT_EQ(console_row(0), "pending") << "waiting for the operator refreshes first";
}

TEST_F(Keys, OrderBreakPendingStuffedConsole)
{
    // With the Ignore disposition and no handler, a pending break comes back from getkey as the
    // value 3 and clears brkpending. The order checked is break, then pendingkey, then stuffed
    // keys, then the console.
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    brkpending = 1;
    pendingkey = 'p';
    keystr_parse("s", -1);
    console.push_key('C', 0x2E, 'c');
    EXPECT_EQ(getkey(), 3) << "a pending break comes first";
    EXPECT_EQ(brkpending, 0);
    EXPECT_STREQ(lastkeyname, "BRKY");
    EXPECT_EQ(getkey(), 'p');
    EXPECT_EQ(getkey(), 's');
    EXPECT_EQ(getkey(), 'c');
}

TEST_F(Keys, ConsoleKeysThroughTheTable)
{
    // Each case is one console event: virtual key, scan code, character and control state. It also
    // holds the value getkey must return and the expected lastkeyname, or nullptr when that key
    // sets no name. F11 and shifted F1 have no table row: F11 gives -1 and shifted F1 gives the
    // number 1101.
    struct Case {
        uint16_t vk, scan;
        unsigned char ch;
        uint32_t ctrl;
        int want;
        const char* name;
    } cases[] = {
        {vk::f1, sc::f1, 0, 0, K_INSC, "insc"},
        {vk::f1 + 10, sc::f11, 0, 0, -1, nullptr},
        {vk::f1, sc::f1, 0, con::ks::shift, 1101, nullptr},
        {vk::escape, sc::esc, 27, 0, K_SAVE, "SAVE"},
        {vk::home, sc::home, 0, 0, K_HOME, "HOME"},
        {'L', 0x26, 12, con::ks::left_ctrl, K_DRAW, "DRAW"},
        {vk::enter, sc::enter, 13, 0, 13, "ENTR"},
        {'A', 0x1E, 1, con::ks::left_ctrl, 1, nullptr},
    };
    // The cases share one console, so each push must be read by the very next getkey; a case that
    // left an event queued would shift every later one.
    for (const Case& c : cases) {
        console.push_key(c.vk, c.scan, c.ch, c.ctrl);
        EXPECT_EQ(getkey(), c.want) << c.vk;
        if (c.name)
            EXPECT_STREQ(lastkeyname, c.name);
        else
            EXPECT_EQ(lastkeyname, nullptr);
    }
}

TEST_F(Keys, RepaintKeyRewritesEveryCell)
{
    RecordingOutput client;
    scr_add_output(&client);
    // Flushing first means the dirty range checked below comes only from the Ctrl-L handling.
    scrflush();
    console.push_key('L', 0x26, 12, con::ks::left_ctrl);
    EXPECT_EQ(getkey(), K_DRAW);
    // K_DRAW marks the whole image dirty, from cell 0 to at least the last cell. It also asks the
    // attached output and the console backend for one full repaint each.
    EXPECT_EQ(scrimage.dirtyfirst, 0);
    EXPECT_GE(scrimage.dirtylast, SCR_CELLS - 1);
    EXPECT_EQ(client.repaints, 1);
    EXPECT_EQ(console.repaints(), 1); // the console's backend forgets what it shows too
    scr_remove_output(&client);
}

// With a client attached its keys come instead of the console's, after a
// refresh; stuffed keys still come first.
TEST_F(Keys, AttachedClientGivesTheKeys)
{
    RecordingClient client;
    // With a client installed, getkey refreshes the screen and then makes a blocking read of the
    // client, while pollkey makes a non-blocking one; the recorder logs these as 1 and 0.
    termclient_install(&client);
    showraw("shown first", 0, 0);
    console.push_key('C', 0x2E, 'c');
    EXPECT_EQ(getkey(), 0) << "what the client gave";
    EXPECT_EQ(console_row(0), "shown first") << "refreshed before the client waits";
    EXPECT_EQ(pollkey(), 0);
    EXPECT_EQ(client.blocks, (std::vector<int>{1, 0})) << "a blocking read, then a poll";
    keystr_parse("s", -1);
    EXPECT_EQ(getkey(), 's');
    // Once the client is removed, the 'c' pushed to the console earlier becomes the next key.
    termclient_install(nullptr);
    EXPECT_EQ(getkey(), 'c') << "the console's key waited";
}

TEST_F(Keys, MouseEventsAndSpaces)
{
    ScreenTest::reset_all();
    // QXMOUSEINPUT is set only around con_open and removed right after, so it cannot leak into
    // later tests.
    setenv("QXMOUSEINPUT", "on", 1);
    con_set_backend(&console);
    ASSERT_EQ(con_open(), 1);
    unsetenv("QXMOUSEINPUT");
    ASSERT_EQ(scr_alloc(CON_CELLS), 0);
    termmode = 1;
    // A press at 3,3 gives K_MOUS and a move with the button held gives K_DRAG. The space pushed
    // after them arrives as a plain space because no mouse event is pending by then.
    console.push_mouse(3, 3, con::mouse::left, 0);
    console.push_mouse(4, 3, con::mouse::left, con::mouse::moved);
    console.push_key(vk::space, sc::space, ' ');
    EXPECT_EQ(getkey(), K_MOUS);
    EXPECT_STREQ(lastkeyname, "ENTR") << "a click stands for Enter without QXNEWSK";
    EXPECT_EQ(getkey(), K_DRAG);
    EXPECT_EQ(getkey(), ' ') << "a space is a mouse event only when one is pending";
}

TEST_F(Keys, KeepNameLeavesTheLastKeyName)
{
    console.push_key(vk::home, sc::home, 0);
    console.push_key(vk::f1 + 1, sc::f1 + 1, 0);
    // getkey reads HOME and names it; getkey_keepname then reads the second key without replacing
    // that name.
    getkey();
    EXPECT_STREQ(lastkeyname, "HOME");
    getkey_keepname();
    EXPECT_STREQ(lastkeyname, "HOME");
}

TEST_F(Keys, HexNameForKeysWithoutARow)
{
    // Ctrl-A has no table row, so with QXSKHEX set its name becomes its value in four hex digits.
    setenv("QXSKHEX", "on", 1);
    console.push_key('A', 0x1E, 1, con::ks::left_ctrl);
    EXPECT_EQ(getkey(), 1);
    unsetenv("QXSKHEX");
    ASSERT_NE(lastkeyname, nullptr);
    EXPECT_STREQ(lastkeyname, "0001");
}

TEST_F(Keys, BreakKeyWhoseHandlerReturnsGivesTheBreakValue)
{
    // The handler is a captureless lambda, so its counter is a static that each run resets.
    static int handled;
    handled = 0;
    brk_set_handler([] { ++handled; });
    // A stuffed [BRKY] runs the handler; because the handler returns, getkey gives K_BRKY.
    keystr_parse("[BRKY]", -1);
    EXPECT_EQ(getkey(), K_BRKY);
    EXPECT_EQ(handled, 1);
}

TEST_F(Keys, BreakUnwindsToTheDialog)
{
    // brk_push saves the break state so brk_pop_quiet can restore it after the handler's BreakJump
    // has left getkey as an exception.
    brk_push();
    brk_set_handler([] { throw BreakJump{1}; });
    console.push_key('C', 0x2E, 3, con::ks::left_ctrl);
    EXPECT_THROW(getkey(), BreakJump);
    brk_pop_quiet();
}

TEST_F(Keys, LostInputGivesMinusOneOrEndsThroughTheHandler)
{
    // An empty memory console counts as lost input and getkey gives -1. Once a lost-input handler
    // is set, it is called as well.
    EXPECT_EQ(getkey(), -1) << "an empty memory console is the end of input";
    static int lost;
    lost = 0;
    set_input_lost_handler([] { ++lost; });
    EXPECT_EQ(getkey(), -1);
    EXPECT_EQ(lost, 1);
}

TEST_F(Keys, WaitEndsAtOneOfItsKeysOrWithTheInput)
{
    struct Case {
        std::initializer_list<int> keys;
        std::string typed;
        size_t left;  // console keys not read
        bool alive;   // the input is still there afterwards
    };
    // For "ab\rcd" the wait stops at the carriage return and leaves c and d. In "aX\nb" the
    // upper-case X does not match 'x', so the wait runs on to the line feed and leaves b.
    const Case cases[] = {
        {{13}, "ab\rcd", 2, true},
        {{13}, "\nx\r", 0, true},
        {{13, 10, 'x'}, "aX\nb", 1, true},
        {{13, 10, 'x'}, "Xxb", 1, true},
        {{13}, "ab", 0, false},
        {{13}, "", 0, false},
    };
    // The two cases that end the input come last, because later cases would still see it gone.
    for (const Case& c : cases) { // the input stays gone once it is
        SCOPED_TRACE(testing::PrintToString(c.typed));
        for (char ch : c.typed)
            console.push_key(static_cast<uint16_t>(std::toupper(ch)), 0, static_cast<unsigned char>(ch));
        wait_for_keys(c.keys, getkey);
        EXPECT_EQ(console.queued(), c.left);
        EXPECT_EQ(con_input_alive(), c.alive);
        // Drains what a case left so the next one starts on an empty queue.
        while (console.queued())
            getkey();
    }
}

TEST_F(Keys, PollingNeverWaits)
{
    EXPECT_EQ(pollkey(), 0);
    // The released shift (last argument false) comes before the Q press; pollkey skips it and
    // returns the press.
    console.push_key(vk::shift, 0x2A, 0, con::ks::shift, false);
    console.push_key('Q', 0x10, 'q');
    EXPECT_EQ(pollkey(), 'q') << "events before the key press are dropped";
    keystr_parse("z", -1);
    EXPECT_EQ(pollkey(), 0) << "pollkey does not look at stuffed keys";
    EXPECT_EQ(getkeynw(), 'z');
    EXPECT_EQ(isenterkey(13) + isenterkey(K_CDWN) + isenterkey(10), 2);
}

} // namespace
