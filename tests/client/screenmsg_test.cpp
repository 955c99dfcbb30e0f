/*
 * Tests the messages the client layer sends for the screen: updates built from literal cells, runs
 * and skips, row clears queued ahead of an update, popup reports, the init and shutdown messages,
 * key polls, and keys and mouse events given back to it. Each test drives the layer and reads what
 * reached the link through messages() or take(). The layer keeps a copy of the cells it last sent,
 * and an update skips cells equal to it. Both scrimage and that copy are set by cells().
 * ClientGrid replays the sent messages and must match scrimage row for row.
 */
#include "client_fixture.h"

#include "dialogs/remote.h"
#include "terminal/termhooks.h"
#include "dialogs/window.h"
#include "client/testreset.h"

#include <cstring>
#include <functional>

namespace {

class ScreenMsgTest : public ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        // Every test starts attached; RangeIsNormalisedAndClipped attaches again after each of its
        // resets.
        attach();
    }
    // Sets the cells of the image and of its last-sent copy.
    static void cells(int at, const std::string& text, int attr, bool sent)
    {
        // With sent true the same cells go into the last-sent copy through client_sent_for_test(),
        // so the next update finds them unchanged.
        std::memcpy(scrimage.chars + at, text.data(), text.size());
        std::memset(scrimage.attrs + at, attr, text.size());
        if (sent) {
            ClientSent s = client_sent_for_test();
            std::memcpy(s.chars + at, text.data(), text.size());
            std::memset(s.attrs + at, attr, text.size());
        }
    }
};

TEST_F(ScreenMsgTest, FirstUpdateRunsThenSkipsWhatTheClientHas)
{
    cells(0, std::string(80, ' '), 7, true);
    client_screen_update(0, 0, 80);
    client_screen_update(0, 0, 80);
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].type, 3);
    // Word 2 counts two-word units: the 80-blank run takes four words and counts as 2, the skip of
    // 80 as 1.
    EXPECT_EQ(m[0].words, (std::vector<int>{0, 0, 2, 1, 0xFFFE, 80, ' ', 7}));
    EXPECT_EQ(m[1].words, (std::vector<int>{0, 0, 1, 1, 0xFFFD, 80}));
    // After a redraw the next update skips nothing, then skipping resumes.
    scrredraw(); // asks the outputs, the client's among them
    take();
    client_screen_update(0, 0, 80);
    EXPECT_EQ(messages()[0].words[4], 0xFFFE) << "a full repaint skips nothing";
    client_screen_update(0, 0, 80);
    EXPECT_EQ(messages()[0].words[4], 0xFFFD) << "only the next update";
}

TEST_F(ScreenMsgTest, FailedUpdateMakesTheNextOneSendEveryCell)
{
    cells(0, std::string(80, ' '), 7, true);
    client_screen_update(0, 0, 80);
    take();
    close_peer();
    // A failed write returns -1 and leaves the sent copy unreliable, so the next update after
    // reconnecting sends every cell.
    EXPECT_EQ(client_screen_update(0, 0, 80), -1);
    fresh_pair();
    client_screen_update(0, 0, 80);
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].words, (std::vector<int>{0, 0, 2, 1, 0xFFFE, 80, ' ', 7})) << "no skip over cells the client may lack";
    client_screen_update(0, 0, 80);
    EXPECT_EQ(messages()[0].words[4], 0xFFFD) << "only the next update";
}

TEST_F(ScreenMsgTest, LiteralRunAndSkipEntries)
{
    struct Case {
        const char* text;
        std::vector<int> entries;
    } cases[] = {
        {"aab", {'a', 7, 'a', 7, 'b', 7}},
        {"aaab", {0xFFFE, 3, 'a', 7, 'b', 7}},
        {"xyzz", {'x', 7, 'y', 7, 'z', 7, 'z', 7}},
    };
    // One cell first so the loop's updates are not the first update, which would skip nothing.
    client_screen_update(0, 0, 1); // the first update is done
    for (const Case& c : cases) {
        std::string t = c.text;
        cells(100, t, 7, false);
        // Zeroing the sent copy makes the cells differ, so they go out instead of being skipped.
        std::memset(client_sent_for_test().chars + 100, 0, t.size());
        take();
        // Row 1, column 20 is cell 100, where cells() wrote the text.
        client_screen_update(1, 20, static_cast<int>(t.size()));
        std::vector<Msg> m = messages();
        ASSERT_EQ(m.size(), 1u);
        std::vector<int> entries(m[0].words.begin() + 4, m[0].words.end());
        // Two equal cells go as literals; three or more become a run, so "aaab" is run 3 of 'a'
        // then literal 'b'.
        EXPECT_EQ(entries, c.entries) << t;
        EXPECT_EQ(m[0].words[2] * 2, static_cast<int>(entries.size()));
    }
}

TEST_F(ScreenMsgTest, RangeIsNormalisedAndClipped)
{
    struct Case {
        int row, col, n;
        int outrow, outcol, cells;
    } cases[] = {
        {23, 70, 50, 23, 70, 10},
        {2, -5, 3, 1, 75, 3},
        {0, -3, 10, 0, 0, 7},
    };
    for (const Case& c : cases) {
        client_reset_for_test();
        attach();
        // Alternating letters leave no runs or skips, so word 2 equals the cell count.
        for (int i = 0; i < SCR_CELLS; ++i)
            scrimage.chars[i] = static_cast<unsigned char>('A' + i % 2);
        take();
        client_screen_update(c.row, c.col, c.n);
        std::vector<Msg> m = messages();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].words[0], c.outrow);
        EXPECT_EQ(m[0].words[1], c.outcol);
        EXPECT_EQ(m[0].words[2], c.cells) << "alternating cells are literal";
    }
    take();
    // A start past the last row sends nothing and returns 0.
    EXPECT_EQ(client_screen_update(24, 0, 10), 0);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ScreenMsgTest, RowClearsGoBeforeTheUpdate)
{
    // Clears are clamped to the screen, 25 rows from row 0 become 24, and overlapping ones merge:
    // row 3 from column 10 for 2 rows and row 3 from column 4 give row 3 from column 4 for 2 rows.
    struct Case {
        std::vector<std::vector<int>> clears; // row, col, count
        std::vector<std::vector<int>> sent;
    } cases[] = {
        {{{0, 0, 25}}, {{0, 0, 24, 0}}},
        {{{5, 40, 1}, {10, 0, 25 - 10}}, {{5, 40, 1, 0}, {10, 0, 14, 0}}},
        {{{3, 10, 2}, {3, 4, 1}}, {{3, 4, 2, 0}}},
    };
    for (const Case& c : cases) {
        take();
        for (const auto& k : c.clears)
            client_mark_clear(k[0], k[1], k[2], 0);
        client_screen_update(0, 0, 1);
        std::vector<Msg> m = messages();
        // Each queued clear goes as a type 40 message ahead of the type 3 update.
        ASSERT_EQ(m.size(), c.sent.size() + 1);
        for (size_t i = 0; i < c.sent.size(); ++i) {
            EXPECT_EQ(m[i].type, 40);
            EXPECT_EQ(m[i].words, c.sent[i]);
        }
        EXPECT_EQ(m.back().type, 3);
    }
    // The update has already sent the queued clears, none remain afterwards.
    EXPECT_EQ(client_send_clears(), 1) << "nothing left after the update";
}

TEST_F(ScreenMsgTest, ClearingRowsThroughTheConsoleLayerWhenTheClientAsks)
{
    EnvGuard env;
    // With the feature set, clearing the whole screen through the console layer goes out as one
    // ROW_CLEAR of 24 rows.
    env.set("ZRCLIENT_FEATURE", "1");
    attach();
    con_clrscr();
    client_screen_update(0, 0, 1);
    std::vector<Msg> m = messages();
    ASSERT_GE(m.size(), 1u);
    EXPECT_EQ(m[0].type, 40);
    EXPECT_EQ(m[0].words, (std::vector<int>{0, 0, 24, 0}));
}

// The client's grid as it replays what dalvo sends: ROW_CLEAR blanks its
// rows with the normal attribute, SCREEN_UPDATE writes literal cells, runs
// and leaves skipped cells alone.
struct ClientGrid {
    std::string chars = std::string(SCR_CELLS, ' ');
    std::string attrs = std::string(SCR_CELLS, '\x07');

    void apply(int type, const std::vector<int>& w)
    {
        if (type == 40) {
            // The first row is cleared from w[1]; each following row from column 0, for w[2] rows
            // but never past the last row.
            for (int r = w[0], col = w[1]; r < w[0] + w[2] && r < SCR_ROWS; ++r, col = 0)
                for (int c = col; c < SCR_COLS; ++c)
                    put(r * SCR_COLS + c, ' ', 7);
        } else if (type == 3) {
            // Entries start at word 4: 0xFFFD and a count skips cells, 0xFFFE, count, char and
            // attribute is a run, anything else is one literal char and attribute.
            int cell = w[0] * SCR_COLS + w[1];
            for (size_t i = 4; i + 1 < w.size(); i += 2) {
                if (w[i] == 0xFFFD) {
                    cell += w[i + 1];
                } else if (w[i] == 0xFFFE) {
                    for (int k = 0; k < w[i + 1]; ++k)
                        put(cell++, w[i + 2], w[i + 3]);
                    // A run takes four words, so the index moves two past the loop's own step.
                    i += 2;
                } else {
                    put(cell++, w[i], w[i + 1]);
                }
            }
        }
    }
    void put(int cell, int c, int a)
    {
        chars[cell] = static_cast<char>(c);
        attrs[cell] = static_cast<char>(a);
    }
    std::string row(int r) const { return chars.substr(r * SCR_COLS, SCR_COLS); }
};

std::string image_row(int r) { return std::string(reinterpret_cast<const char*>(scrimage.chars) + r * SCR_COLS, SCR_COLS); }

// Each menu cycle clears the screen and draws the same texts again; what
// the client shows after each refresh is the screen, with or without
// ROW_CLEAR, whatever stood there between two refreshes.
TEST_F(ScreenMsgTest, TheClientsGridFollowsClearsAndRedraws)
{
    auto text = [](const char* t, int row, int col) { scrtext(t, static_cast<int>(std::strlen(t)), row, col); };
    struct Step {
        std::function<void()> draw;
        const char* what;
    } steps[] = {
        {[&] { text("Current file name: cust", 0, 0); text("Main Menu", 5, 30); }, "first frame"},
        {[&] { con_clrscr(); text("Current file name: cust", 0, 0); text("Main Menu", 5, 30); }, "cleared, same texts"},
        {[&] { con_clrscr(); text("Current file name: cust", 0, 0); }, "cleared, the menu gone"},
        {[&] { text("Sub Menu", 5, 30); scrgotoxy(5, 34); con_clreol(); text("Menu", 5, 34); }, "line cut, redrawn"},
        {[&] { con_clrscr(); scrrefresh(); text("Current file name: cust", 0, 0); }, "a refresh in between"},
    };
    // The grid must follow the screen both without and with ROW_CLEAR.
    for (const char* feature : {"0", "1"}) {
        EnvGuard env;
        env.set("ZRCLIENT_FEATURE", feature);
        client_reset_for_test();
        fresh_pair();
        con_clrscr();
        take();
        ClientGrid grid;
        for (const Step& s : steps) {
            s.draw();
            scrrefresh();
            // Each step's messages are applied in the order they were sent.
            for (const Msg& m : messages())
                grid.apply(m.type, m.words);
            for (int r = 0; r < SCR_ROWS; ++r)
                ASSERT_EQ(grid.row(r), image_row(r)) << "ZRCLIENT_FEATURE=" << feature << ", " << s.what << ", row " << r;
        }
    }
}

TEST_F(ScreenMsgTest, PopupAnnouncementsAndInitPayload)
{
    scrblock b = {2, 3, 40, 10, {}, {}};
    // Open sends type 6 and close type 7; the block's third and fourth fields go out swapped (40,
    // 10 as 10, 40), with the flag word only on opening.
    client_popup(&b, 0x1005, 1);
    client_popup(&b, 0, 0);
    // Without a block all four position words are 0xFFFF.
    client_popup(nullptr, 4, 1);
    // Nested reports: each closes its own popup, inner first.
    for (bool open : {true, true, false, false})
        remote_dialogs()->popup_rect(0, 0, 80, 24, open);
    std::vector<Msg> m = messages();
    // Three messages from client_popup and four from the nested reports, opens before closes.
    ASSERT_EQ(m.size(), 7u);
    EXPECT_EQ(m[0].type, 6);
    EXPECT_EQ(m[0].words, (std::vector<int>{2, 3, 10, 40, 0x1005}));
    EXPECT_EQ(m[1].type, 7);
    EXPECT_EQ(m[1].words, (std::vector<int>{2, 3, 10, 40}));
    EXPECT_EQ(m[2].words, (std::vector<int>{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 4}));
    EXPECT_EQ(m[3].type, 6) << "the error report opens its screen";
    EXPECT_EQ(m[3].words, (std::vector<int>{0, 0, 24, 80, 0}));
    EXPECT_EQ(m[4].type, 6) << "a nested report opens its own";
    EXPECT_EQ(m[5].type, 7) << "and closes it";
    EXPECT_EQ(m[6].type, 7);
    EXPECT_EQ(m[6].words, (std::vector<int>{0, 0, 24, 80}));
}

TEST_F(ScreenMsgTest, TheBellIsAMessage)
{
    ASSERT_NE(termclient(), nullptr);
    termclient()->bell();
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].type, CM_MISC_CMD);
    EXPECT_EQ(m[0].words, (std::vector<int>{2, 0, 0, 0, 0, 0}));
}

TEST_F(ScreenMsgTest, InitSendsTheColoursAndHoldsOutput)
{
    EnvGuard env;
    env.set("QXCMARK", "70000");
    colorscheme.attrnormal = 0x17;
    colorscheme.MenuBorder = 0x4E;
    int hold = scrimage.holdlevel;
    // client_init returns 56, the 20-byte header plus 18 words, and holds screen output one level
    // deeper.
    EXPECT_EQ(client_init(), 56);
    EXPECT_EQ(scrimage.holdlevel, hold + 1);
    std::vector<Msg> m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].type, 1);
    ASSERT_EQ(m[0].words.size(), 18u);
    EXPECT_EQ(m[0].words[1], 24);
    EXPECT_EQ(m[0].words[2], 80);
    EXPECT_EQ(m[0].words[3], 0x17);
    EXPECT_EQ(m[0].words[15], 0x4E);
    // Only the low 16 bits of QXCMARK go out: 70000 becomes 4464.
    EXPECT_EQ(m[0].words[16], 70000 & 0xFFFF);
    // Shutdown is the 20-byte header plus its one code word, 22 bytes.
    EXPECT_EQ(client_shutdown(3), 22);
    EXPECT_EQ(messages()[0].words, (std::vector<int>{3}));
}

TEST_F(ScreenMsgTest, NoClientNoBytes)
{
    client_set_active_for_test(0);
    // With no active client both calls return 0 and write nothing.
    EXPECT_EQ(client_init(), 0);
    EXPECT_EQ(client_shutdown(1), 0);
    EXPECT_EQ(take(), "");
}

TEST_F(ScreenMsgTest, PollingAsksAtMostOncePerSecond)
{
    // A non-blocking poll sends type 36 with word 1 at 0 and returns 0 when no key waits.
    EXPECT_EQ(client_getkey(0), 0);
    EXPECT_EQ(client_getkey(0), 0);
    std::vector<Msg> m = messages();
    // Two polls may straddle a second; then each asks once.
    ASSERT_GE(m.size(), 1u);
    ASSERT_LE(m.size(), 2u);
    EXPECT_EQ(m[0].type, 36);
    EXPECT_EQ(m[0].words, (std::vector<int>{1, 0, 0, 0, 0, 0}));
}

TEST_F(ScreenMsgTest, ClientKeysComeBackByFunctionValue)
{
    // A type 5 message with count 3 gives its keys one per call, in order.
    give(message(5, {3, 0, 'x', K_HELP, 0x4700}));
    EXPECT_EQ(client_getkey(1), 'x');
    EXPECT_EQ(client_getkey(1), K_HELP);
    EXPECT_EQ(client_getkey(1), -1) << "a value without a row is no console code";
    std::vector<Msg> m = messages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0].type, 36);
    EXPECT_EQ(m[0].words[1], 1) << "a blocking wait says so";
}

TEST_F(ScreenMsgTest, MouseEventSetsTheMouseStateFirst)
{
    // Words 4 and 5 become row and column, word 2 goes into word4, and word 0 into kind.
    give(message(19, {1, 0, 2, 0, 5, 9, 0, 0}));
    client_getkey(1);
    EXPECT_EQ(mousestate.kind, 1);
    EXPECT_EQ(mousestate.row, 5);
    EXPECT_EQ(mousestate.col, 9);
    EXPECT_EQ(mousestate.word4, 2);
}

} // namespace
