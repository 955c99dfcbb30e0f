#include "base/brkctx.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string trace;

void throwing_handler()
{
    trace += "h";
    brk_set_handler(throwing_handler);
    throw BreakJump{1};
}

class Break : public ::testing::Test {
protected:
    void SetUp() override
    {
        brk_reset_for_test();
        trace.clear();
    }
};

// A dialog: its own context and handler; a break unwinds to it, it cleans up and pops.
void dialog(int level, int innermost)
{
    brk_push();
    brk_set_handler(throwing_handler);
    try {
        if (level == innermost)
            brk_raise();
        else
            dialog(level + 1, innermost);
    } catch (const BreakJump&) {
        brk_mark();
        trace += "c" + std::to_string(level);
        brk_pop();
        return;
    }
    brk_pop();
}

TEST_F(Break, OneBreakUnwindsEveryNestedDialog)
{
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    dialog(1, 3);
    EXPECT_EQ(trace, "hc3hc2hc1");
    EXPECT_EQ(brk_depth(), 0);
    EXPECT_EQ(brk_disposition().kind, BrkDisp::Ignore);
}

TEST_F(Break, CriticalSectionDeliversAtItsEnd)
{
    brk_set_handler([] { trace += "delivered"; });
    {
        BrkCritical section;
        brk_raise();
        EXPECT_EQ(trace, "") << "only marked inside";
        EXPECT_TRUE(brk_top_interrupted());
    }
    EXPECT_EQ(trace, "delivered");
    EXPECT_EQ(brk_depth(), 0);
}

TEST_F(Break, MarkedBreakMeetingIgnoreDoesNothing)
{
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    {
        BrkCritical section;
        brk_raise();
    }
    EXPECT_EQ(brk_disposition().kind, BrkDisp::Ignore);
}

TEST_F(Break, PushIgnoresAndPopRestores)
{
    brk_set_handler(throwing_handler);
    EXPECT_EQ(brk_push(), 1);
    EXPECT_EQ(brk_disposition().kind, BrkDisp::Ignore);
    brk_raise(); // ignored: nothing thrown
    EXPECT_EQ(brk_pop(), 1);
    EXPECT_EQ(brk_disposition(), (BrkDisp{BrkDisp::Handler, throwing_handler}));
}

TEST_F(Break, PromptModeIsSavedPerContext)
{
    brk_push();
    brk_prompt() = BrkPrompt{true, 5, 40};
    brk_push();
    EXPECT_FALSE(brk_prompt().on) << "an inner context starts with prompt mode off";
    brk_pop();
    EXPECT_TRUE(brk_prompt().on);
    EXPECT_EQ(brk_prompt().row, 5);
    EXPECT_EQ(brk_prompt().col, 40);
    brk_pop();
}

TEST_F(Break, PushBeyondTheDepthIsRefusedAndItsPopIsANoOp)
{
    for (int i = 1; i <= BRK_DEPTH; ++i)
        ASSERT_EQ(brk_push(), i);
    EXPECT_EQ(brk_push(), -1);
    {
        BrkCritical refused;
        EXPECT_EQ(brk_depth(), BRK_DEPTH);
    }
    brk_pop(); // matches the refused push
    EXPECT_EQ(brk_depth(), BRK_DEPTH);
    brk_pop();
    EXPECT_EQ(brk_depth(), BRK_DEPTH - 1);
}

TEST_F(Break, SaveAndRestore)
{
    brk_set_handler(throwing_handler);
    BrkDisp saved;
    EXPECT_EQ(brk_save(&saved), 1);
    EXPECT_EQ(brk_disposition().kind, BrkDisp::Ignore);
    EXPECT_EQ(brk_save1(), 0) << "ignore was in force";
    brk_restore1();
    brk_restore(saved);
    EXPECT_EQ(brk_disposition().handler, throwing_handler);
}

TEST_F(Break, SectionLeftByAnExceptionPopsWithoutDelivering)
{
    brk_set_handler([] { trace += "delivered"; });
    try {
        BrkCritical section;
        brk_raise();
        throw 42;
    } catch (int) {
    }
    EXPECT_EQ(trace, "");
    EXPECT_EQ(brk_depth(), 0);
}

} // namespace
