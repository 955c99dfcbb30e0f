// Every dialog left by an exception other than its own break jump (here
// the key source giving out) pops what it pushed on the break stack.
#include "support/dialog_fixture.h"

#include "dialogs/fldedit.h"
#include "dialogs/helpview.h"
#include "dialogs/msgbox.h"
#include "dialogs/prompt.h"
#include "dialogs/sellist.h"
#include "terminal/colors.h"
#include "terminal/keyinput.h"
#include "terminal/keytab.h"
#include "terminal/keystr.h"
#include "support/testutil.h"
#include "dialogs/testreset.h"

#include <functional>
#include <string>

namespace {

// keys_gone is installed as the input-lost handler, so any dialog waiting for a key leaves by
// throwing KeysGone.
struct KeysGone {};
void keys_gone() { throw KeysGone{}; }

// Counts calls of outer_handler. No break is raised here, so it must stay 0: unwinding may not
// deliver a break as it pops.
int delivered;
void outer_handler() { ++delivered; }

class Unwind : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        delivered = 0;
        set_input_lost_handler(keys_gone);
    }
    void TearDown() override
    {
        // Removed so keys_gone does not stay in force after this fixture.
        set_input_lost_handler(nullptr);
        DialogTest::TearDown();
    }
};

TEST_F(Unwind, AnExceptionThroughADialogLeavesTheBreakStackAsItWas)
{
    TempDir dir;
    std::string help = dir.write("x.hlp", "## topic\nSome help\n");
    // Static, so the captureless selpick lambda can use it; the list ends with a null pointer.
    static const char* const names[] = {"one", "two", nullptr};
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"msgbox", [] { msgbox("Wait", -1, -1, nullptr, nullptr, nullptr); }},
        {"selpick", [] { selpick(names, 0, 0, 0, 0, 0); }},
        {"inputline",
         [] {
             char line[11];
             inputline(line, 10);
         }},
        {"getfield",
         [] {
             char text[11] = "abc";
             getfield(text, 10, 5, 5, 0);
         }},
        {"pwdbox",
         [] {
             char pw[16];
             int tries = 0;
             pwdbox("Password:", pw, -1, -1, &tries);
         }},
        {"showhelp", [&help] { showhelp(help.c_str(), "topic"); }},
    };
    for (const Case& c : cases) {
        // The outer context makes depth 1 with outer_handler installed. After each dialog throws,
        // the depth and disposition must be back to exactly this.
        BrkContext outer;
        brk_set_handler(outer_handler);
        EXPECT_THROW(c.run(), KeysGone) << c.what;
        EXPECT_EQ(brk_depth(), 1) << c.what;
        EXPECT_EQ(brk_disposition(), (BrkDisp{BrkDisp::Handler, outer_handler})) << c.what;
        EXPECT_EQ(delivered, 0) << c.what << ": nothing was marked, nothing goes on";
        pwdboxoff();
    }
}

TEST_F(Unwind, ThePasswordBoxPutsItsColoursBackWhenAnExceptionPasses)
{
    // Distinct values let the test see whether the popup colours linger: after the throw,
    // attrnormal, attrinverse and the current attribute must still be the values from before the
    // call.
    colorscheme.PopupNormal = 0x1F;
    colorscheme.PopupInverse = 0x71;
    attrnormal = 0x07;
    attrinverse = 0x70;
    char pw[16];
    int tries = 0;
    EXPECT_THROW(pwdbox("Password:", pw, -1, -1, &tries), KeysGone);
    EXPECT_EQ(attrnormal, 0x07);
    EXPECT_EQ(attrinverse, 0x70);
    EXPECT_EQ(attrcur, 0x07);
    pwdboxoff();
}

} // namespace
