#include "support/screen_fixture.h"
#include "support/screen_recorders.h"

#include "terminal/brkhandler.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/scrtext.h"

namespace {

class Handler : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        scrhold();
        showraw("under the prompt", 5, 60);
    }
    // A dialog with the standard handler: -1 when a break unwound it.
    int dialog(bool prompt_mode)
    {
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
    EXPECT_EQ(dialog(true), 3) << "the interrupted key input goes on with the key in hand";
    EXPECT_EQ(plane_row(5).substr(60, 16), "under the prompt") << "the prompt's cells are put back";
}

TEST_F(Handler, SecondBreakAtThePromptUnwinds)
{
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    console.push_key('C', 0x2E, 3, con::ks::left_ctrl);
    console.push_key('C', 0x2E, 3, con::ks::left_ctrl);
    EXPECT_EQ(dialog(true), -1);
    EXPECT_EQ(plane_row(5).substr(60, 16), "under the prompt");
    EXPECT_EQ(brk_depth(), 0);
}

TEST_F(Handler, PromptIsDrawnAtThePromptPosition)
{
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    static std::string seen;
    seen.clear();
    set_debug_hook([] { seen = std::string(reinterpret_cast<char*>(scrimage.chars) + 5 * 80, 80); });
    console.push_key('C', 0x2E, 3, con::ks::left_ctrl);
    console.push_key(0x79, 0x44, 0, con::ks::shift); // Shift-F10, the debug key, while the prompt shows
    dialog(true);
    EXPECT_EQ(seen.substr(67, 12), "  Ctrl-C ?  ") << "pushed left so that it ends in column 78: " << seen;
}

} // namespace
