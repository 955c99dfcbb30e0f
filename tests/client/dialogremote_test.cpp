/*
 * Exercises the RemoteDialogs object that remote_dialogs() returns while a client is attached. The
 * sending calls are checked word by word in the messages drained from the link. The waits read
 * replies queued ahead with give() and pass over any message that does not end them. The answer
 * calls then copy the reply into the caller's field or selection, and a break key in a key input
 * ends a wait early.
 */
#include "client_fixture.h"

#include "client/dialogremote.h"
#include "dialogs/prompt.h"
#include "dialogs/remote.h"
#include "dialogs/sellist.h"
#include "dialogs/window.h"
#include "client/testreset.h"

#include <cstring>
#include <string>

namespace {

class DialogRemoteTest : public ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        scrimage.scrlive = 1; // no refresh in front of the dialogs
        attach();
    }
    // Dereferences without a check, so it is only for tests whose SetUp attached a client.
    RemoteDialogs& remote() { return *remote_dialogs(); }
};

TEST_F(DialogRemoteTest, InstalledWhileAClientIsAttached)
{
    EXPECT_NE(remote_dialogs(), nullptr) << "attached";
    client_reset_for_test();
    EXPECT_EQ(remote_dialogs(), nullptr) << "reset";
    // A marker of -1 installs no dialogs, while the marker 5 below does.
    client_setup(-1, sv[1], sv[1]);
    EXPECT_EQ(remote_dialogs(), nullptr) << "a marker of -1 is no client";
    client_setup(5, sv[1], sv[1]);
    EXPECT_NE(remote_dialogs(), nullptr);
}

TEST_F(DialogRemoteTest, PopupsAndMenus)
{
    scrblock b = {2, 10, 20, 4, {}, {}};
    // The block's size goes out height first, 4 before 20, and only the opening message carries
    // the window flags, 0x1001 for WIN_BORDER | WIN_POPUP.
    remote().popup(&b, WIN_BORDER | WIN_POPUP, true);
    remote().popup(&b, 0, false);
    menuentry items[2] = {{'1', "One"}, {'2', "Two"}};
    const remotemenu menu{items, nullptr, 2, "Title", nullptr, '2'};
    remote().menu_init(menu);
    // The long form puts its last argument, 2, right after the default key '2', then the four
    // geometry values.
    remote().menu_init(menu, 3, 4, 5, 6, 2);
    remote().menu_end();
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].type, CM_POPUP_INIT);
    EXPECT_EQ(m[0].words, (std::vector<int>{2, 10, 4, 20, 0x1001}));
    EXPECT_EQ(m[1].type, CM_POPUP_END);
    EXPECT_EQ(m[1].words, (std::vector<int>{2, 10, 4, 20}));
    EXPECT_EQ(m[2].type, CM_MENU_INIT);
    EXPECT_EQ(m[2].words, (std::vector<int>{'2', 0, 0, 0, 0, 0})) << "the short form has no geometry";
    EXPECT_EQ(m[3].words, (std::vector<int>{'2', 2, 3, 4, 5, 6}));
    EXPECT_EQ(m[4].type, CM_MENU_END);
}

TEST_F(DialogRemoteTest, FieldLayoutMarksAHiddenFieldOnce)
{
    char text[] = "abc     ";
    remotefield f{text, 8, 6, 3, 12, 0x21, 2, nullptr};
    struct Case {
        int phase;
        bool hidden;
        int type;
    } cases[] = {{1, true, 0x400}, {2, false, 0}, {1, false, 0}};
    // The hidden mark 0x400 goes out only in phase 1 with hidden true, and phase 2 and an unhidden
    // phase 1 send 0. Without an id of its own the field goes out under 60000.
    for (const Case& c : cases) {
        remote().field_layout(f, c.phase, c.hidden);
        std::vector<Msg> m = messages();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].type, CM_FIELD_LAYOUT);
        EXPECT_EQ(m[0].words, (std::vector<int>{1, c.phase, 3, 12, 8, 0x21, 6, 0, 60000, c.type})) << c.phase;
    }
}

// A field with an id of its own goes out under it, without id mode.
TEST_F(DialogRemoteTest, FieldLayoutUnderAnIdOfItsOwn)
{
    char text[] = "      ";
    remotefield f{text, 6, 6, 5, 3, 10, 0, nullptr, 0x7FFF};
    remote().field_layout(f, 1, false);
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].words, (std::vector<int>{1, 1, 5, 3, 6, 10, 0, 0, 0x7FFF, 0}));
}

// The line input with a client, as it goes over the wire.
TEST_F(DialogRemoteTest, TheLineInputOnTheWire)
{
    // The FIELD_LEAVE reply is queued before inputnl starts, so its wait finds it at once. Its
    // text '1234' becomes the line and its length 4 the result.
    give(message(CM_FIELD_LEAVE, {0, 10, 0, 0, 0, 0, 0, 0, 0}, "1234", 4));
    cursor_to(5, 3);
    // Room for the 6 characters and the terminating zero.
    char buffer[7];
    EXPECT_EQ(inputnl(buffer, 6), 4);
    EXPECT_STREQ(buffer, "1234");
    std::vector<Msg> m;
    // Screen updates and cursor states depend on the console, so only the field messages are
    // compared.
    for (const Msg& x : messages())
        if (x.type != CM_SCREEN_UPDATE && x.type != CM_CURSOR_STATE)
            m.push_back(x);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].type, CM_FIELD_LAYOUT);
    EXPECT_EQ(m[0].words, (std::vector<int>{1, 1, 5, 3, 6, 10, 0, 0, 0x7FFF, 0}));
    EXPECT_EQ(m[1].type, CM_FIELD_ENTER);
    // The cursor stands at 0, and after it come the count 3 and the exit keys 13, 10 and K_CDWN.
    EXPECT_EQ(m[1].words, (std::vector<int>{5, 3, 6, 6, 0, 10, 0, 0, 0, 3, 13, 10, K_CDWN}));
    EXPECT_EQ(m[1].records, "      ") << "the line starts empty";
    EXPECT_EQ(m[2].type, CM_FIELD_LAYOUT);
    // Once the field is left, its layout goes out again as phase 2 under the same id.
    EXPECT_EQ(m[2].words, (std::vector<int>{1, 2, 5, 3, 6, 10, 0, 0, 0x7FFF, 0}));
}

TEST_F(DialogRemoteTest, FieldEnterWaitAndAnswer)
{
    char text[] = "abc   ";
    const int keys[2] = {27, 0};
    remotefield f{text, 6, 5, 4, 10, 3, 2, keys};
    // The words give row 4, column 10, length 6, width 5, edit 3 and cursor 2. The second argument
    // 1 goes out as the flags, then a key count of 1 for the list {27, 0}.
    ASSERT_TRUE(remote().field_enter(f, 1));
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].type, CM_FIELD_ENTER);
    EXPECT_EQ(m[0].words, (std::vector<int>{4, 10, 6, 5, 0, 3, 2, 1, 0, 1, 27}));
    EXPECT_EQ(m[0].records, "abc   ");

    give(message(CM_KEY_INPUT, {1, 0, 'x'}));
    give(message(CM_FIELD_LEAVE, {0, K_SAVE, 0, 0, 0, 0, 0, 0, 0}, "xyz", 3));
    // field_wait reads until a FIELD_LEAVE and drops the key input before it. field_answer then
    // returns the leave key and copies the reply text over the field's start.
    EXPECT_EQ(remote().field_wait(), RemoteEnd::left) << "ordinary keys are passed over";
    EXPECT_EQ(remote().field_answer(f), K_SAVE);
    EXPECT_STREQ(text, "xyz   ") << "the answer's text over the field's start";

    char secret[] = "secret12";
    remotefield hidden{secret, 8, 8, 4, 10, 0, 0, nullptr};
    give(message(CM_FIELD_LEAVE, {0, 13, 0, 0, 0, 0, 0, 0, 0}, "ab", 2));
    EXPECT_EQ(remote().field_wait(), RemoteEnd::left);
    EXPECT_EQ(remote().field_answer(hidden), 13);
    EXPECT_STREQ(secret, "ab      ") << "a shorter answer blanks the rest";
    give(message(CM_FIELD_LEAVE, {0, 13, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(remote().field_wait(), RemoteEnd::left);
    remote().field_answer(hidden);
    EXPECT_STREQ(secret, "        ") << "no text at all is an empty field";

    // A key input carrying K_BRKY ends the wait with brk instead of left.
    give(message(CM_KEY_INPUT, {2, 0, 'y', K_BRKY}));
    EXPECT_EQ(remote().field_wait(), RemoteEnd::brk);

    close_peer();
    // With the peer closed, field_enter cannot send and returns false.
    EXPECT_FALSE(remote().field_enter(f, 0)) << "nothing can be sent";
}

// Replies that do not fit the list are passed over; the wait goes on.
TEST_F(DialogRemoteTest, SelectWaitTakesOnlyAReplyThatFitsTheList)
{
    SelList l = {};
    l.NumNames = 4;
    l.MaxSelect = 2;
    give(message(CM_KEY_INPUT, {1, 0, 'x'}));
    give(message(CM_SELECT_RESULT, {3, 0, 1, 2, 3}, "three", 5));
    give(message(CM_SELECT_RESULT, {1, 0, 5}, "five", 4));
    give(message(CM_SELECT_RESULT, {1, 0, 0}, "zero", 4));
    give(message(CM_SELECT_RESULT, {2, 0, 1}, "short", 5));
    give(message(CM_FIELD_LEAVE, {0, 13, 0, 0, 0, 0, 0, 0, 0}, "leave", 5));
    give(message(CM_SELECT_RESULT, {2, 0, 4, 1}, "PAYROLL.DAT   ", 14));
    remoteselection answer;
    // Every reply before the last is passed over: a key input, three items with MaxSelect 2, item
    // 5 with only 4 names, item 0, a count of 2 with one item, and a FIELD_LEAVE. The last gives
    // items 4 and 1, and its record cut to the width 7 is 'PAYROLL'.
    ASSERT_EQ(remote().select_wait(&l, 7, answer), RemoteEnd::left);
    EXPECT_EQ(answer.items, (std::vector<int>{4, 1}));
    EXPECT_EQ(answer.name, "PAYROLL") << "cut to the width, then the blanks";
    EXPECT_EQ(HowMuchWaitingToRead(), 0) << "every message read";

    // A count of 0 is taken as an empty selection, and its record is not used.
    give(message(CM_SELECT_RESULT, {0, 0}, "none", 4));
    ASSERT_EQ(remote().select_wait(&l, 7, answer), RemoteEnd::left);
    EXPECT_TRUE(answer.items.empty());
    EXPECT_EQ(answer.name, "") << "no name without a selection";

    // Both messages arrive together, and the break comes first and ends the wait.
    give(message(CM_KEY_INPUT, {2, 0, 'y', K_BRKY}) + message(CM_SELECT_RESULT, {1, 0, 1}, "a", 1));
    EXPECT_EQ(remote().select_wait(&l, 7, answer), RemoteEnd::brk);
}

// A reply whose record length is longer than its record area brings no
// name: the answer and its trace read nothing past the message.
TEST_F(DialogRemoteTest, AShortRecordAreaBringsNoName)
{
    TempDir tmp;
    EnvGuard env;
    env.set("QXSCRAPERLOG", tmp.file("trace"));
    // The reset and second attach come after QXSCRAPERLOG is set, so this link writes its trace to
    // the temporary file.
    client_reset_for_test();
    attach();
    SelList l = {};
    l.NumNames = 4;
    l.MaxSelect = 1;
    struct Case {
        std::string area;
        int reclen;
        const char* name;
    } cases[] = {
        {"ab", 40, ""},
        {"PAYROLL", 7, "PAYROLL"},
        {"PAYROLL.DAT   x", 14, "PAYROLL"},
        {"cd", 40, ""},
    };
    // 'ab' and 'cd' are shorter than their record length of 40, so they hold no record and give an
    // empty name. 'PAYROLL.DAT   x' holds one 14-byte record and its stray byte is ignored, and
    // the width 7 cuts that record to 'PAYROLL'.
    for (const Case& c : cases) {
        give(message(CM_SELECT_RESULT, {1, 0, 2}, c.area, c.reclen));
        remoteselection answer;
        ASSERT_EQ(remote().select_wait(&l, 7, answer), RemoteEnd::left);
        EXPECT_EQ(answer.items, (std::vector<int>{2}));
        EXPECT_EQ(answer.name, c.name) << c.area << "/" << c.reclen;
    }
    std::string trace = tmp.read("trace");
    // Both a named and an empty answer show up in the trace.
    EXPECT_NE(trace.find("resName = 'PAYROLL'"), std::string::npos);
    EXPECT_NE(trace.find("resName = ''"), std::string::npos);
}

TEST_F(DialogRemoteTest, SelectInit)
{
    std::string names = "alpha   beta    ";
    SelList l = {};
    l.NameBuf.assign(names.begin(), names.end());
    l.NumNames = 2;
    l.NameLen = 8;
    // The second argument goes out as the tenth payload word.
    EXPECT_TRUE(remote().select_init(&l, 1));
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].type, CM_SELECT_INIT);
    EXPECT_EQ(m[0].words[9], 1);
}

} // namespace
