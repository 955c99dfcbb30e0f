/*
 * Checks the bytes the client_* dialog senders put on an attached link. Each test calls one
 * sender, drains what was written with messages() and compares the message type, flags, record
 * length and record area with the payload words and the fixed-length records. messages() hands
 * back only what came since its last call, so a loop can check one message per pass.
 */
#include "client_fixture.h"

#include "base/errstate.h"
#include "dialogs/sellist.h"
#include "dialogs/window.h"

#include <cstring>
#include <string>

namespace {

class DialogMsgTest : public ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        scrimage.scrlive = 1; // no refresh in front of the dialogs
        attach();
    }
};

// Every record is 10 bytes, the length of the longest text, 'First item'. The records are the
// title, the tag, then for each entry its key letter joined to its text ('1One' plus six blanks)
// and its description. The missing second description still takes a record, all blanks.
TEST_F(DialogMsgTest, MenuWithDescriptions)
{
    menuentry items[2] = {{'1', "One"}, {'2', "Two"}};
    const char* descs[2] = {"First item", nullptr};
    client_menu_init2(items, descs, 2, "Title", "tag", 1, 3, 4, 5, 6, 2);
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].flags, 1);
    EXPECT_EQ(m[0].reclen, 10);
    EXPECT_EQ(m[0].words, (std::vector<int>{1, 3, 3, 4, 5, 6}));
    EXPECT_EQ(m[0].records, "Title     tag       1One      First item2Two      " + std::string(10, ' '));
}

// The first nine words are the clientfield values with the field number 3 and the 0x10 argument
// put in. A count and the exit keys follow them. A null key list stands for the single key 13, and
// an empty list gives a count of 0 and no keys.
TEST_F(DialogMsgTest, FieldEnterExitKeys)
{
    clientfield f = {4, 10, 6, 5, 0x21, 2, "abc   "};
    const int none[1] = {0};
    const int two[3] = {27, K_HELP, 0};
    struct Case {
        const int* keys;
        std::vector<int> tail;
    } cases[] = {{nullptr, {1, 13}}, {none, {0}}, {two, {2, 27, K_HELP}}};
    for (const Case& c : cases) {
        client_field_enter2(3, &f, c.keys, 0x10);
        std::vector<Msg> m = messages();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].type, 12);
        std::vector<int> head(m[0].words.begin(), m[0].words.begin() + 9);
        EXPECT_EQ(head, (std::vector<int>{4, 10, 6, 5, 3, 0x21, 2, 0x10, 0}));
        EXPECT_EQ(std::vector<int>(m[0].words.begin() + 9, m[0].words.end()), c.tail);
        EXPECT_EQ(m[0].records, "abc   ");
        EXPECT_EQ(m[0].reclen, 6);
    }
}

// Entry positions are offsets into the 80-column screen image: 85 is row 1, column 5, and 170 is
// row 2, column 10. The entry with no position is left out, yet the ids follow the entries'
// indexes, 60000 and 60002. The closing call with no map sends only a count of 0 and the phase 2.
TEST_F(DialogMsgTest, FieldLayoutInIdMode)
{
    const unsigned char* base = scrimage.chars;
    fieldmapentry e[3] = {{5, 1, 7, base + 85, 11}, {3, 0, 0, nullptr, 12}, {4, 2, 9, base + 170, 0}};
    fieldmap map = {3, base, e};
    client_layout_flag = 1;
    client_field_layout2(&map, 1, 80, 1);
    client_field_layout(nullptr, 2);
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].words, (std::vector<int>{2, 1, 1, 5, 5, 7, 11, 0, 60000, 0x401, 2, 10, 4, 9, 0, 0, 60002, 0x402}));
    EXPECT_EQ(m[1].words, (std::vector<int>{0, 2}));
    EXPECT_EQ(client_layout_flag, 0);
}

// The prompt, 20 characters, sets the record length. Each 12-byte name goes out padded to 20, and
// the area holds the prompt and two names, 3 × 20 = 60 bytes.
TEST_F(DialogMsgTest, SelectInitRecordLength)
{
    std::string names = "alpha       beta.txt    ";
    char prompt[] = "Choose a file please";
    SelList l = {};
    l.Row = 2, l.Col = 3, l.Width = 30, l.Height = 10;
    l.NameBuf.assign(names.begin(), names.end());
    l.NumNames = 2;
    l.NameLen = 12;
    l.Prompt = prompt;
    l.FileChars = 1;
    l.ListFlags = SEL_KEEPTOP | 0x100;
    client_select_init(&l, -4);
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].reclen, 20);
    EXPECT_EQ(m[0].area, 60);
    EXPECT_EQ(m[0].words, (std::vector<int>{2, 3, 10, 30, 0, 0, 20, 12, 0, 0, 0x114, 0}));
    EXPECT_EQ(m[0].records, std::string(prompt) + "alpha" + std::string(15, ' ') + "beta.txt" + std::string(12, ' '));
}

// The header's record-area length has 16 bits: what does not fit is
// refused, never sent with a wrapped length.
TEST_F(DialogMsgTest, RecordAreaPastSixteenBitsIsRefused)
{
    struct Case {
        const char* what;
        int names, namelen, want; // want: -1 refused, else the record area sent
    };
    // With no prompt the record is the name length, and the area holds one record more than the
    // names. So 4681 × 14 = 65534 fits, 4682 × 14 = 65548 does not, and 65537 × 1 would wrap to 1
    // in 16 bits.
    const Case cases[] = {
        {"the largest that fits", 4680, 14, 65534},
        {"one name more", 4681, 14, -1},
        {"a wrap to a small length", 65536, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelList l = {};
        l.NameBuf.assign(static_cast<size_t>(c.names) * c.namelen, 'n');
        l.NumNames = c.names;
        l.NameLen = c.namelen;
        // Cleared so the check below sees only the error text this call leaves.
        scratchbuf[0] = '\0';
        int r = client_select_init(&l, 0);
        std::vector<Msg> m = messages();
        if (c.want < 0) {
            EXPECT_EQ(r, -1);
            EXPECT_TRUE(m.empty());
            EXPECT_NE(std::strstr(scratchbuf, "SELECT_INIT"), nullptr) << scratchbuf;
        } else {
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0].area, c.want);
        }
    }
    // A 70000-byte menu title overflows the same 16-bit length, so the menu is refused too.
    std::string title(70000, 'T');
    menuentry items[1] = {{'A', "One"}};
    EXPECT_EQ(client_menu_init(items, nullptr, 1, title.c_str(), nullptr, 'A'), -1);
    EXPECT_TRUE(messages().empty());
    EXPECT_NE(std::strstr(scratchbuf, "MENU_INIT"), nullptr) << scratchbuf;
}

TEST_F(DialogMsgTest, ButtonOperationsInChunksOf48)
{
    std::vector<msgbtnop> ops(101);
    for (int i = 0; i < 100; ++i)
        ops[i] = {static_cast<uint16_t>(64000 + i), 5, static_cast<uint16_t>(i % 24), 1};
    // The 101st entry is left all zero and only the first 100 go out, in messages of at most 48.
    // Each message has two leading words and four per operation, and the third message starts at
    // operation 96, id 64096.
    client_button_op(ops.data(), 0);
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 3u);
    int sizes[3] = {48, 48, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m[i].words[1], sizes[i]);
        EXPECT_EQ(static_cast<int>(m[i].words.size()), 2 + 4 * sizes[i]);
    }
    EXPECT_EQ(m[2].words[2], 64096);

    client_queue_button_op(64001, 5, 3, 4);
    client_queue_button_op(ops.data());
    // One operation queued alone plus the 100 of the list make 101, sent as 48, 48 and 5. The
    // return is the size of the last message: a 20-byte header, two 2-byte words and 8 bytes per
    // operation. A second send finds the queue empty.
    EXPECT_EQ(client_send_queued_button_op(), 20 + 4 + 8 * 5) << "the last of 48, 48 and 5";
    EXPECT_EQ(messages().size(), 3u) << "101 queued operations";
    EXPECT_EQ(client_send_queued_button_op(), 0);
}

TEST_F(DialogMsgTest, ButtonSetDepthAroundChildren)
{
    // save returns the new depth, and restore(2) sets it back to 1, so the next save gives 2
    // again. The third message is the restore's. Once the peer is gone a save fails with -1.
    EXPECT_EQ(client_button_save(), 1);
    EXPECT_EQ(client_button_save(), 2);
    client_button_restore(2);
    EXPECT_EQ(client_button_save(), 2) << "the counter stood at 1";
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[2].words, (std::vector<int>{0, 1, 2, 0x8001, 0, 0}));
    close_peer();
    EXPECT_EQ(client_button_save(), -1);
}

TEST_F(DialogMsgTest, DataBlockChunks)
{
    std::vector<unsigned char> block(45000, 'z');
    client_data_block(7, block.data(), 45000);
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 3u);
    // 45000 bytes go out in pieces of 20000. Each message names the block 7, flags the last piece,
    // gives the total and splits the piece's offset into high and low 16 bits, so 40000 is 0 and
    // 40000.
    const int offsets[3] = {0, 20000, 40000}, sizes[3] = {20000, 20000, 5000}, last[3] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m[i].words, (std::vector<int>{7, last[i], 0, 45000, offsets[i] >> 16, offsets[i] & 0xFFFF}));
        EXPECT_EQ(m[i].area, sizes[i]);
    }
    // An empty block still sends one message, marked last, with no area.
    client_data_block(8, nullptr, 0);
    m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].area, 0);
    EXPECT_EQ(m[0].words[1], 1);
}

TEST_F(DialogMsgTest, BrowseLinesAndTexts)
{
    EnvGuard env;
    env.set("ZRCLIENT_TYPE", "0");
    attach();
    framerec f = {1, 2, 30, 8, 0};
    // With ZRCLIENT_TYPE 0 and a fresh attach, browse_lines returns 1 and sends nothing.
    EXPECT_EQ(client_browse_lines(&f, "line", 4, 0, 0, 1), 1);
    EXPECT_TRUE(messages().empty());
    // A length of -1 sends the whole string, so 'hello' goes out as a type-38 text.
    client_text("hello", -1);
    client_text2(1, 2, nullptr);
    // The third argument is split into its high and low 16 bits: 0x12345 gives 1 and 0x2345.
    client_msg46(1, 2, 0x12345);
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].type, 38);
    EXPECT_EQ(m[0].records, "hello");
    EXPECT_EQ(m[1].area, 0) << "a missing text is empty";
    EXPECT_EQ(m[2].words, (std::vector<int>{1, 2, 1, 0x2345}));
}

} // namespace
