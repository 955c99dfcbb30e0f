/*
 * Tests the break contexts: a stack of saved dispositions where brk_push puts Ignore in force and
 * brk_pop restores, and a one-shot handler that may throw BreakJump to unwind. It also tests
 * critical sections (BrkCritical, brk_critical), which only mark a break raised inside and deliver
 * it at an explicit pop, never from a destructor. trace records each handler call as h and each
 * dialog's catch as c followed by its level.
 */
#include "base/brkctx.h"
#include "base/testreset.h"

#include <gtest/gtest.h>
#include <string>
#include <type_traits>

namespace {

std::string trace;

void throwing_handler()
{
    // Handlers are one-shot, so this one sets itself again before it throws.
    trace += "h";
    brk_set_handler(throwing_handler);
    throw BreakJump{1};
}

class Break : public ::testing::Test {
protected:
    void SetUp() override
    {
        base_reset_for_test();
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
        // brk_mark followed by brk_pop passes the break outward: the handler of the context popped
        // to fires here and throws into the caller's catch. That is how one raise at level 3 gives
        // hc3hc2hc1. At level 1 the pop meets Ignore, and the chain ends.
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
        // This explicit pop delivers the marked break. The second pop finds nothing left and does
        // nothing.
        section.pop();
        EXPECT_EQ(trace, "delivered");
        EXPECT_EQ(brk_depth(), 0);
        section.pop();
    }
    EXPECT_EQ(trace, "delivered") << "popped once, delivered once";
    EXPECT_EQ(brk_depth(), 0);
    brk_set_handler([] { trace += "delivered"; }); // one-shot: set again
    EXPECT_EQ(brk_critical([] {
                  brk_raise();
                  return trace;
              }),
              "delivered")
        << "the work's result is taken before the delivery";
    EXPECT_EQ(trace, "delivereddelivered");
}

static_assert(std::is_nothrow_destructible_v<BrkContext>);
static_assert(std::is_nothrow_destructible_v<BrkCritical>);

TEST_F(Break, DestructorNeverDelivers)
{
    brk_set_handler(throwing_handler);
    {
        BrkCritical section;
        brk_raise();
    }
    EXPECT_EQ(trace, "") << "a section not ended by pop() only pops";
    EXPECT_EQ(brk_depth(), 0);
    // The break was dropped with the section, so the one-shot handler is still in force.
    EXPECT_EQ(brk_disposition(), (BrkDisp{BrkDisp::Handler, throwing_handler}));
}

// A break delivered by pop() that unwinds the frame is not delivered again,
// nor is the context popped twice, when the guard goes.
TEST_F(Break, DeliveryThatThrowsLeavesTheStackRight)
{
    {
        BrkContext outer;
        brk_set_handler(throwing_handler);
        try {
            BrkCritical section;
            brk_raise();
            section.pop();
            ADD_FAILURE() << "the handler unwinds";
        } catch (const BreakJump&) {
        }
        EXPECT_EQ(trace, "h");
        EXPECT_EQ(brk_depth(), 1);
    }
    EXPECT_EQ(brk_depth(), 0);
}

// A guard's destructor run while another exception unwinds (as a clean-up
// object's would) neither delivers nor ends the program.
TEST_F(Break, SectionInsideAnUnwindingDestructorOnlyPops)
{
    struct CleanUp {
        ~CleanUp()
        {
            BrkCritical section;
            brk_raise();
        }
    };
    // Had the break been delivered, throwing_handler would throw out of a destructor during
    // unwinding, and the program would end.
    brk_set_handler(throwing_handler);
    try {
        CleanUp c;
        throw 7;
    } catch (int) {
    }
    EXPECT_EQ(trace, "");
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
    // brk_push returns the new depth and puts Ignore in force until the matching pop.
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
    // This fills every level. The next push then returns -1, and BrkCritical's push at full depth
    // is refused the same way, so its destructor leaves the depth as it was.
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
    // brk_save returns 1 because a handler was in force, and it puts Ignore in force.
    EXPECT_EQ(brk_save(&saved), 1);
    EXPECT_EQ(brk_disposition().kind, BrkDisp::Ignore);
    EXPECT_EQ(brk_save1(), 0) << "ignore was in force";
    brk_restore1();
    brk_restore(saved);
    EXPECT_EQ(brk_disposition().handler, throwing_handler);
}

TEST_F(Break, SavedDispositionComesBackOnEveryExit)
{
    const BrkDisp handler{BrkDisp::Handler, throwing_handler};
    for (bool thrown : {false, true}) {
        brk_set(handler);
        try {
            BrkSaved level;
            EXPECT_TRUE(level.was_set());
            EXPECT_EQ(level.saved(), handler);
            EXPECT_EQ(brk_disposition().kind, BrkDisp::Ignore);
            // Whatever is set inside the block is replaced by the saved handler when level goes,
            // whether the block ends normally or throws.
            brk_set(BrkDisp{});
            if (thrown)
                throw 1;
        } catch (int) {
        }
        EXPECT_EQ(brk_disposition(), handler) << thrown;
    }
    brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
    BrkSaved none;
    // With Ignore in force there is nothing to save.
    EXPECT_FALSE(none.was_set());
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
    try {
        brk_critical([] {
            brk_raise();
            throw 43;
        });
    } catch (int) {
    }
    EXPECT_EQ(trace, "");
    EXPECT_EQ(brk_depth(), 0);
    // The handler is still in force, because leaving by an exception did not consume it.
    EXPECT_EQ(brk_disposition().kind, BrkDisp::Handler);
}

} // namespace
