// The field editor with a client attached, as its messages go over the wire.
#include "client_fixture.h"

#include "base/brkctx.h"
#include "dialogs/fldedit.h"
#include "terminal/keystr.h"
#include "dialogs/testreset.h"

#include <string>
#include <vector>

namespace {

class FieldClient : public ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        dialogs_reset_for_test();
        brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
        attach();
    }
    void TearDown() override
    {
        keystr_parse(nullptr, 0);
        dialogs_reset_for_test();
        ClientTest::TearDown();
    }
    // The FIELD_ENTER messages among what dalvo wrote.
    std::vector<Msg> field_enters()
    {
        std::vector<Msg> out;
        for (const Msg& m : messages())
            if (m.type == CM_FIELD_ENTER)
                out.push_back(m);
        return out;
    }
    void leave_with(int key, const std::string& text)
    {
        give(message(CM_FIELD_LEAVE, {0, key, 0, 0, 0, 0, 0, 0, 0}, text, static_cast<int>(text.size())));
    }
};

// Typed-ahead keys scroll the field on the console image; the client is
// given the field with the cursor where they left it.
TEST_F(FieldClient, StuffedKeysThatScrollLeaveTheCursorForTheClient)
{
    const std::string typed = "abcdefghijklmnopqrstuvwxy"; // 25 characters
    leave_with(13, typed + std::string(15, ' '));
    std::string field(40, ' ');
    keystr_parse(typed.c_str(), -1);
    EXPECT_EQ(infld(field.data(), 40, 20, 3, 10, 0, nullptr, 0, 0), 13);
    EXPECT_EQ(field, typed + std::string(15, ' '));
    std::vector<Msg> m = field_enters();
    ASSERT_EQ(m.size(), 1u);
    // row, column, length, width, field number, edit, cursor, flags, 0, n, Enter
    EXPECT_EQ(m[0].words, (std::vector<int>{3, 10, 40, 20, 0, 0, 25, 0, 0, 1, 13}));
    EXPECT_EQ(m[0].records, typed + std::string(15, ' '));
    EXPECT_EQ(fldedit_last().lastcursor, 25);
    EXPECT_EQ(fldedit_last().scroll, 0) << "shown from its start once the client has left it";
}

// editrec hands the caller's record as it stands: its cursor, its exit keys, flags 0.
TEST_F(FieldClient, EditrecSendsTheCallersRecord)
{
    static const int exits[] = {27, K_DUPL, 0};
    struct Case {
        const char* what;
        const char* stuffed;
        int cursor;
        int leavekey;
        int defkey;
        int want;
    } cases[] = {
        {"its own cursor", "", 6, K_DUPL, 13, K_DUPL},
        {"after typed-ahead keys", "XY", 2, 27, 13, 27},
        {"the client's Enter", "", 0, 13, 99, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string field = "abcdefgh";
        fieldrec r{};
        r.text = field.data();
        r.length = r.width = 8;
        r.row = 7;
        r.col = 4;
        r.edit = 0x1234;
        r.exitkeys = exits;
        r.cursor = c.stuffed[0] ? 0 : c.cursor;
        leave_with(c.leavekey, "client  ");
        keystr_parse(c.stuffed, -1);
        EXPECT_EQ(c.defkey == 13 ? editrec(&r) : editrec_key(&r, c.defkey), c.want);
        EXPECT_EQ(field, "client  ");
        std::vector<Msg> m = field_enters();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].words, (std::vector<int>{7, 4, 8, 8, 0, 0x1234, c.cursor, 0, 0, 2, 27, K_DUPL}));
        EXPECT_EQ(m[0].records, std::string(c.stuffed) + std::string("abcdefgh").substr(std::string(c.stuffed).size()));
        EXPECT_EQ(brk_depth(), 0);
    }
}

} // namespace
