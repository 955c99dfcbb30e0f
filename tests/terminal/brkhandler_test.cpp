/*
 * Tests the standard break handler and the break prompt on the memory console, driven by scripted
 * key events. Each dialog pushes a break context and runs getkey, counting a caught BreakJump as
 * an unwound dialog. The cases then check the cells under the prompt, the cursor and the break
 * stack depth. The debug hook, fired by Shift-F10, lets a case read the screen image while the
 * prompt is still up.
 */
#include "support/screen_fixture.h"
#include "support/screen_recorders.h"

#include "terminal/brkhandler.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/scrtext.h"

#include <string>

namespace {

class Handler : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        scrhold();
        // These 16 characters at row 5, columns 60 to 75, lie under where the prompt is drawn, so
        // cases can check that they are put back.
        showraw("under the prompt", 5, 60);
    }
    // A dialog with the standard handler: -1 when a break unwound it.
    int dialog(bool prompt_mode)
    {
        // The context pushed here is popped on both the normal path and the unwound path, which
        // the tests confirm through brk_depth.
        brk_push();
        brk_set_handler(brk_handler);
        if (prompt_mode)
            brk_prompt() = BrkPrompt{true, 5, 70};
        int result;
        try {
            result = getkey();
        } catch (const BreakJump&) {
            brk_mark();
            result = -1;
        }
        brk_pop();
        return result;
    }
};

TEST_F(Handler, WithoutPromptModeTheBreakUnwinds)
{
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    console.push_key('C', 0x2E, 3, con::ks::left_ctrl);
    EXPECT_EQ(dialog(false), -1);
    EXPECT_EQ(brk_depth(), 0);
    EXPECT_STREQ(lastkeyname, "BRKY");
}

TEST_F(Handler, WithAClientThePromptNeedsAStuffedBreak)
{
    RecordingClient client;
    termclient_install(&client);
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    // With a client installed, the break is set pending directly instead of typed. The dialog then
    // unwinds without drawing the prompt, so row 5 keeps its text.
    brkpending = 1;
    EXPECT_EQ(dialog(true), -1) << "unwinds without asking";
    EXPECT_EQ(plane_row(5).substr(60, 16), "under the prompt");
    termclient_install(nullptr);
}

TEST_F(Handler, PromptThenAnyKeyGoesOn)
{
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    console.push_key('C', 0x2E, 3, con::ks::left_ctrl);
    console.push_idle(); // the prompt waits here; the test looks at the screen
    console.push_key('A', 0x1E, 'a');
    console.push_key('B', 0x30, 'b');
    // The result 3 is the Ctrl-C character itself: once a key answers the prompt, getkey goes on
    // with the key it was handling.
    EXPECT_EQ(dialog(true), 3) << "the interrupted key input goes on with the key in hand";
    EXPECT_EQ(plane_row(5).substr(60, 16), "under the prompt") << "the prompt's cells are put back";
}

TEST_F(Handler, SecondBreakAtThePromptUnwinds)
{
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    console.push_key('C', 0x2E, 3, con::ks::left_ctrl);
    // The second Ctrl-C arrives while the prompt waits, and it unwinds instead of answering.
    console.push_key('C', 0x2E, 3, con::ks::left_ctrl);
    EXPECT_EQ(dialog(true), -1);
    EXPECT_EQ(plane_row(5).substr(60, 16), "under the prompt");
    EXPECT_EQ(brk_depth(), 0);
}

TEST_F(Handler, PromptIsDrawnAtThePromptPosition)
{
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    // The variable is static because a lambda without captures is needed to pass it as the hook,
    // and such a lambda can still reach a static.
    static std::string seen;
    seen.clear();
    set_debug_hook([] { seen = std::string(reinterpret_cast<char*>(scrimage.chars) + 5 * 80, 80); });
    console.push_key('C', 0x2E, 3, con::ks::left_ctrl);
    console.push_key(0x79, 0x44, 0, con::ks::shift); // Shift-F10, the debug key, while the prompt shows
    dialog(true);
    // The prompt "  Ctrl-C ?  " is 12 wide, so ending it at column 78 starts it at 67, left of the
    // requested column 70.
    EXPECT_EQ(seen.substr(67, 12), "  Ctrl-C ?  ") << "pushed left so that it ends in column 78: " << seen;
}

// ---- The break prompt's own wait and clear ----

std::string row_seen, attrs_seen;
void look_at_row_5()
{
    row_seen = std::string(reinterpret_cast<char*>(scrimage.chars) + 5 * 80, 80);
    attrs_seen = std::string(reinterpret_cast<char*>(scrimage.attrs) + 5 * 80, 80);
}

TEST_F(Handler, PromptWaitShowsThePromptEndingInColumn78)
{
    showraw(std::string(80, '-').c_str(), 5, 0);
    brk_prompt() = BrkPrompt{false, 5, 10};
    // msglen gives the drawn width of the markup, so the prompt fills columns 79-len to 78.
    const int len = msglen(" \\KY\\r? \\r ");
    set_debug_hook(look_at_row_5);
    console.push_key(0x79, 0x44, 0, con::ks::shift); // Shift-F10, the debug key, ends the wait
    brk_prompt_wait();
    set_debug_hook(nullptr);
    EXPECT_EQ(row_seen.substr(0, 79 - len), std::string(79 - len, '-'));
    EXPECT_NE(row_seen.substr(79 - len, len).find("Ctrl-C ?"), std::string::npos) << row_seen;
    EXPECT_EQ(row_seen[78], ' ');
    EXPECT_EQ(row_seen[79], '-') << "the prompt ends in column 78";
    size_t q = row_seen.find('?');
    ASSERT_NE(q, std::string::npos);
    EXPECT_EQ(attrs_seen[q], static_cast<char>(attrinverse)) << "the question mark in reverse";
    EXPECT_EQ(attrs_seen[79 - len], static_cast<char>(attrnormal));

    // The clear leaves len+1 blanks from column 79-len to the row end, which takes in column 79 as
    // well.
    EXPECT_EQ(plane_row(5), std::string(79 - len, '-') + std::string(len + 1, ' ')) << "cleared from its first column";
    EXPECT_EQ(console_row(5), std::string(79 - len, '-')) << "and flushed";
    // The cursor is left on the prompt's first column.
    EXPECT_EQ(currow * 100 + curcol, 5 * 100 + 79 - len);
}

TEST_F(Handler, PromptClearClearsTheEndOfThePromptRow)
{
    struct Case {
        int n, from;
    } cases[] = {{10, 69}, {0, 79}, {79, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        showraw(std::string(80, '-').c_str(), 7, 0);
        brk_prompt() = BrkPrompt{false, 7, 40};
        cursor_to(2, 2);
        brk_prompt_clear(c.n);
        EXPECT_EQ(plane_row(7), std::string(c.from, '-') + std::string(80 - c.from, ' '));
        EXPECT_EQ(currow * 100 + curcol, 700 + c.from);
    }
}

} // namespace
