/*
 * Tests how the selection list reads keys: cursor moves, single and multiple choice, inversion,
 * type-ahead, offered new entries, breaks, and lists handed to a client or a remote. The cursor
 * tests set the fields of sel by hand and call sel_move or sel_invert directly. The other tests
 * push keys and run ShowSel on the fixture's list. The record callback writes the cursor entry and
 * the typed text into the shared vector seen before each key, and tests read that order back once
 * the run is over.
 */
#include "sel_fixture.h"

#include "client/client.h"
#include "client/dialogremote.h"
#include "support/remote_fake.h"
#include "dialogs/testreset.h"

namespace {

// The entry under the cursor and the typed text, as the key callback saw
// them before each key.
struct Seen {
    // key is the key about to be handled; item is CurItem; typed is sel.typed at that moment.
    int key, item;
    std::string typed;
};
std::vector<Seen> seen;
// Counts the calls to the break handler that tests install, so a test can check the break reached
// the caller.
int outer_breaks = 0;

int record(SelList* l, int key)
{
    if (key != K_HELP)
        seen.push_back({key, l->CurItem, sel.typed});
    return key;
}

class SelInput : public SelTest {
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        seen.clear();
        framed_area(0x0D);
        // The list opens at once instead of at the prompt.
        list.ListFirst = 1;
    }
    int run(const char* k)
    {
        keys(k);
        return ShowSel(&list, nullptr, nullptr, nullptr);
    }
};

// A list of n entries laid out in rows by cols cells per page.
struct Shape {
    int n, rows, cols;
};

struct Move {
    const char* what;
    Shape shape;
    int key;
    int page, row, col;       // from
    int wpage, wrow, wcol;    // to
    // moved is what sel_move returns, redraw is the sel.redraw it must leave, and keep is what it
    // writes to its out parameter.
    int moved, redraw, keep;
};

TEST_F(SelInput, CursorMoves)
{
    const Shape two_pages{7, 3, 2}, one_page{5, 3, 2};
    // Take "down to the next page": 7 entries in 3 by 2 cells give 6 on page 0. From row 2, column
    // 1, the last cell there, [CDWN] goes to page 1, row 0, column 0 and asks for a redraw.
    const Move cases[] = {
        {"down to the next page", two_pages, K_CDWN, 0, 2, 1, 1, 0, 0, 1, 1, 0},
        {"down past the last entry", two_pages, K_CDWN, 1, 0, 0, 0, 0, 0, 1, 1, 0},
        {"blank is down", two_pages, ' ', 0, 0, 0, 0, 1, 0, 1, 0, 0},
        {"down to the next column", two_pages, K_CDWN, 0, 2, 0, 0, 0, 1, 1, 0, 0},
        {"up from the first entry", two_pages, K_CRUP, 0, 0, 0, 1, 0, 0, 1, 1, 0},
        {"up to the previous column", two_pages, K_CRUP, 0, 0, 1, 0, 2, 0, 1, 0, 0},
        {"left to the previous page", two_pages, K_CLFT, 0, 1, 0, 1, 0, 0, 1, 1, 0},
        {"left within the page", two_pages, K_CLFT, 0, 1, 1, 0, 1, 0, 1, 0, 0},
        {"right within the page", two_pages, K_CRGT, 0, 1, 0, 0, 1, 1, 1, 0, 0},
        {"right from the last column", two_pages, K_CRGT, 0, 1, 1, 1, 0, 0, 1, 1, 0},
        {"right into no entry", two_pages, K_CRGT, 1, 0, 0, 0, 0, 0, 1, 1, 0},
        {"home", two_pages, K_HOME, 0, 2, 1, 0, 0, 0, 1, 0, 0},
        {"home on a later page", two_pages, K_HOME, 1, 0, 0, 0, 0, 0, 0, 1, 0},
        {"page down", two_pages, K_DTAB, 0, 2, 1, 1, 0, 0, 1, 1, 0},
        {"page up from page 0", two_pages, K_UTAB, 0, 0, 0, 1, 0, 0, 1, 1, 0},
        {"right in a one-page list", one_page, K_CRGT, 0, 2, 0, 0, 2, 0, 1, 0, 0},
        {"down past the last of one page", one_page, K_CDWN, 0, 1, 1, 0, 0, 0, 1, 1, 0},
        {"up round to the last entry", one_page, K_CRUP, 0, 0, 0, 0, 1, 1, 1, 1, 0},
        {"left round to the last column", one_page, K_CLFT, 0, 1, 0, 0, 1, 1, 1, 0, 0},
        {"page down on one page", one_page, K_DTAB, 0, 1, 0, 0, 1, 0, 0, 0, 1},
        {"a key that moves nothing", one_page, K_SAVE, 0, 1, 0, 0, 1, 0, 0, 0, 0},
    };
    for (const Move& m : cases) {
        SCOPED_TRACE(m.what);
        std::vector<std::string> v(m.shape.n, "X");
        names(v, 1);
        sel.list = &list;
        sel.width = 1;
        sel.rows = m.shape.rows;
        sel.cols = m.shape.cols;
        // A rounded-up division: 7 entries in pages of 6 give (7 + 5) / 6 = 2 pages, and 5 entries
        // give 1.
        sel.pages = (m.shape.n + m.shape.rows * m.shape.cols - 1) / (m.shape.rows * m.shape.cols);
        sel.page = m.page, sel.row = m.row, sel.col = m.col;
        // redraw is cleared first, so any 1 seen afterwards comes from sel_move.
        sel.redraw = 0;
        int keep = 0;
        EXPECT_EQ(sel_move(m.key, &keep), m.moved);
        EXPECT_EQ(sel.page, m.wpage);
        EXPECT_EQ(sel.row, m.wrow);
        EXPECT_EQ(sel.col, m.wcol);
        EXPECT_EQ(sel.redraw, m.redraw);
        EXPECT_EQ(keep, m.keep);
    }
}

TEST_F(SelInput, SkipsEntriesBeginningWithABlank)
{
    struct Case {
        int key, from, want;
    } cases[] = {{K_CDWN, 0, 2}, {K_CDWN, 2, 0}, {K_CRUP, 0, 2}, {K_CRUP, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " from " << c.from);
        names({"A", " B", "C", " D"}, 2);
        // With this flag, the test expects B and D, which begin with a blank, to be stepped over
        // in both directions.
        list.ListFlags = 0x200;
        sel.list = &list;
        sel.width = 2;
        sel.rows = 4, sel.cols = 1, sel.pages = 1;
        sel.page = 0, sel.col = 0, sel.row = c.from;
        int keep = 0;
        sel_move(c.key, &keep);
        EXPECT_EQ(sel.row, c.want);
    }
    names({" A", " B"}, 2);
    sel.row = 0;
    sel.rows = 2;
    int keep = 0;
    // When every entry begins with a blank, the walk must still stop.
    EXPECT_EQ(sel_move(K_CDWN, &keep), 1) << "all blank: the walk still ends";
}

TEST_F(SelInput, SingleChoice)
{
    struct Case {
        const char* keys;
        std::vector<int> items;
        const char* name;
    } cases[] = {
        {"[CDWN][ENTR]", {2}, "BETA"},
        {"[CDWN][CDWN][SAVE]", {3}, "GAMMA"}, // Esc chooses the entry under the cursor
        {"[BRKY]", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        dialogs_reset_for_test();
        list.resName.clear();
        names({"ALPHA", "BETA", "GAMMA"}, 8);
        list.MaxSelect = 1;
        // The return value is the number of entries chosen.
        EXPECT_EQ(run(c.keys), static_cast<int>(c.items.size()));
        EXPECT_EQ(selected(), c.items);
        EXPECT_EQ(result(), c.name);
        EXPECT_TRUE(screen_untouched());
        EXPECT_EQ(brk_depth(), 0);
    }
}

TEST_F(SelInput, MultipleChoice)
{
    struct Case {
        const char* keys;
        std::vector<int> items;
        int left;         // keys not read
        const char* name; // only one chosen name is the result
    } cases[] = {
        {"[ENTR][CDWN][ENTR][CDWN][ENTR][ENTR]", {1, 2, 3}, 1, ""}, // ends at MaxSelect
        {"[ENTR][CDWN][ENTR][ENTR][CDWN][ENTR][SAVE]", {1, 3}, 0, ""}, // Enter again deselects
        {"[CDWN][ENTR][SAVE]", {2}, 0, "BETA"},
        {"[SAVE]", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        dialogs_reset_for_test();
        list.SelItems.clear();
        list.resName.clear();
        names({"ALPHA", "BETA", "GAMMA", "DELTA", "EPSILON"}, 8);
        list.MaxSelect = 3;
        EXPECT_EQ(run(c.keys), static_cast<int>(c.items.size()));
        EXPECT_EQ(selected(), c.items);
        // In the first case, the third Enter brings the count up to MaxSelect 3 and ends the list,
        // so the last Enter is never read.
        EXPECT_EQ(keystr_count(), c.left);
        EXPECT_EQ(result(), c.name);
    }
}

TEST_F(SelInput, InversionWhenAllMayBeChosen)
{
    names({"A", "B", "C", "D", "E"}, 8);
    list.MaxSelect = 5;
    // B and D are chosen, then [PRTC] inverts the choice to A, C and E.
    EXPECT_EQ(run("[CDWN][ENTR][CDWN][CDWN][ENTR][PRTC][SAVE]"), 3);
    EXPECT_EQ(selected(), (std::vector<int>{1, 3, 5}));
}

TEST_F(SelInput, InversionOfNothingChoosesAllAndEnds)
{
    names({"A", "B", "C"}, 8);
    list.MaxSelect = 0; // all of them
    // Inverting an empty choice picks all three and ends the list, so the Enter stays unread.
    EXPECT_EQ(run("[PRTC][ENTR]"), 3);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(keystr_count(), 1);
}

TEST_F(SelInput, NoInversionWhenFewerMayBeChosen)
{
    names({"A", "B", "C", "D", "E"}, 8);
    list.MaxSelect = 4;
    // With MaxSelect below the number of names, [PRTC] leaves the single choice as it is.
    EXPECT_EQ(run("[CDWN][ENTR][PRTC][SAVE]"), 1);
    EXPECT_EQ(selected(), std::vector<int>{2});
}

TEST_F(SelInput, TypeAheadInASortedList)
{
    names({"BETA", "ALPINE", "ALPHA"}, 8);
    list.ListFlags |= 0x40;
    list.MaxSelect = 1;
    list.KeyFunc = record;
    // From BETA: A, L, P keep ALPHA, I moves to ALPINE, Z is dropped; the
    // choice ends with a SAVE of its own, which the callback sees too.
    EXPECT_EQ(run("[CDWN][CDWN]alpiz[ENTR]"), 1);
    std::vector<int> items;
    std::vector<std::string> typed;
    for (const Seen& s : seen) {
        items.push_back(s.item);
        typed.push_back(s.typed);
    }
    // The eighth record, seen before Enter, shows the typed text empty again after z.
    EXPECT_EQ(items, (std::vector<int>{1, 2, 3, 1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(typed, (std::vector<std::string>{"", "", "", "A", "AL", "ALP", "ALPI", "", ""}));
    EXPECT_EQ(seen.back().key, K_SAVE);
    EXPECT_EQ(result(), "ALPINE");
}

TEST_F(SelInput, TypeAheadInAnUnsortedListWrapsAfterTheCursor)
{
    names({"AB", "CD", "AX", "AY"}, 8);
    list.MaxSelect = 1;
    // selclrsrch runs on every key, so each a starts a new search that begins after the cursor.
    list.KeyFunc = [](SelList* l, int key) { return selclrsrch(l, record(l, key)); };
    EXPECT_EQ(run("aaaa[ENTR]"), 1);
    std::vector<int> items;
    for (const Seen& s : seen)
        items.push_back(s.item);
    // Traced: from AB the first a finds AX (3), the next finds AY (4), the next wraps round to AB
    // (1), and the fourth finds AX again, which Enter chooses.
    EXPECT_EQ(items, (std::vector<int>{1, 3, 4, 1, 3, 3}));
    EXPECT_EQ(result(), "AX");
}

TEST_F(SelInput, TypeAheadIgnoresFunctionKeysAndRefusedCharacters)
{
    names({"A:B", "AXB"}, 8);
    list.MaxSelect = 1;
    list.FileChars = 1;
    list.KeyFunc = record;
    EXPECT_EQ(run("a[DELC]:x[ENTR]"), 1);
    // Six records: a, [DELC], :, x, [ENTR] and the SAVE that ends the choice.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[2].typed, "A") << "DELC is no text and keeps the typed text";
    EXPECT_EQ(seen[3].typed, "A") << ": is no file-name character";
    EXPECT_EQ(result(), "AXB");
}

TEST_F(SelInput, FullTypeAheadFieldSelects)
{
    names({"AB", "AC", "BD"}, 2);
    list.ListFlags |= 0x40;
    list.MaxSelect = 1;
    // With needenter 0, typing two characters fills the type-ahead field of width 2 and chooses
    // AC, so the Enter is left unread.
    display.needenter = 0;
    EXPECT_EQ(run("ac[ENTR]"), 1);
    EXPECT_EQ(result(), "AC");
    EXPECT_EQ(keystr_count(), 1);
}

TEST_F(SelInput, NewNameFromTheOffer)
{
    struct Case {
        const char* keys;
        int count;
        std::vector<int> items;
        const char* name;
    } cases[] = {
        {"[ENTR]newone[ENTR]", 1, {1}, "newone"},
        {"[ENTR]beta[ENTR]", 1, {3}, "BETA"},          // a name of the list
        {"[ENTR][ENTR][CDWN][ENTR]", 1, {2}, "ALPHA"}, // an empty name returns to the list
        {"[ENTR].[ENTR]\b..[ENTR]\b\bx[ENTR]", 1, {1}, "x"},
        {"[ENTR]ab[BRKY]", 0, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        dialogs_reset_for_test();
        list.NameBuf.clear();
        list.SelItems.clear();
        list.resName.clear();
        list.NewOption = 1;
        list.MaxSelect = 1;
        list.Prompt = const_cast<char*>("Name: ");
        list.PromptRow = 1;
        list.PromptCol = 10;
        list.ListFlags = 0x8D;
        // The blank first entry is where the offer goes.
        names({"", "ALPHA", "BETA"}, 8);
        EXPECT_EQ(run(c.keys), c.count);
        EXPECT_EQ(selected(), c.items);
        EXPECT_EQ(result(), c.name);
        EXPECT_TRUE(screen_untouched());
        EXPECT_EQ(brk_depth(), 0);
    }
}

TEST_F(SelInput, NoneEndsWithNothingAndTheScreenBack)
{
    list.NewOption = 2;
    list.MaxSelect = 1;
    names({"", "ALPHA"}, 8);
    // Enter on the [NONE] entry ends the list with a count of 0; the second Enter stays unread.
    EXPECT_EQ(run("[ENTR][ENTR]"), 0);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(keystr_count(), 1);
    EXPECT_TRUE(screen_untouched()) << "not blanked on the second pass";
}

TEST_F(SelInput, ABreakDuringTheListReachesTheCaller)
{
    names({"ALPHA", "BETA"}, 8);
    list.MaxSelect = 2;
    outer_breaks = 0;
    brk_set_handler([] { ++outer_breaks; });
    EXPECT_EQ(run("[ENTR][BRKY]"), 0);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(outer_breaks, 1);
    EXPECT_TRUE(screen_untouched());
}

TEST_F(SelInput, WithAClientTheListIsNotSent)
{
    names({"ALPHA", "BETA"}, 8);
    // With a client active and the client dialogs installed, the list is not shown here: ShowSel
    // returns -1 and sets errnum to -1.
    client_set_active_for_test(1);
    client_dialogs_install(true);
    EXPECT_EQ(run(""), -1);
    EXPECT_EQ(errnum, -1);
    EXPECT_EQ(brk_depth(), 0);
    client_dialogs_install(false);
}

TEST_F(SelInput, TheRemoteTakesTheListInsteadOfTheConsole)
{
    struct Case {
        const char* what;
        bool sent;
        RemoteEnd end;
        std::vector<int> items;
        std::string name;
        int newoption, maxselect;
        int want, wanterr, breaks;
        std::vector<int> wantitems;
        std::string wantname;
    };
    // want is sel.count, or -1 when ShowSel fails; the "not sent" case fails with errnum -1 after
    // a single call.
    const Case cases[] = {
        {"not sent", false, RemoteEnd::left, {}, "", 0, 1, -1, -1, 0, {}, ""},
        {"one chosen", true, RemoteEnd::left, {2}, "BETA", 0, 1, 1, 0, 0, {2}, "BETA"},
        {"two of three", true, RemoteEnd::left, {3, 1}, "GAMMA", 0, 3, 2, 0, 0, {3, 1}, "GAMMA"},
        {"nothing chosen", true, RemoteEnd::left, {}, "", 0, 1, 0, 0, 0, {}, ""},
        {"the offered none", true, RemoteEnd::left, {1}, " [NONE]", 2, 1, 0, 0, 0, {}, ""},
        {"a new name", true, RemoteEnd::left, {1}, "DELTA", 1, 1, 1, 0, 0, {1}, "DELTA"},
        {"the break key", true, RemoteEnd::brk, {}, "", 0, 1, 0, 0, 1, {}, ""},
        {"the link is gone", true, RemoteEnd::gone, {}, "", 0, 1, 0, 0, 0, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The offer takes the blank first entry.
        list.NewOption = static_cast<unsigned char>(c.newoption);
        if (c.newoption)
            names({"", "ALPHA", "BETA"}, 8);
        else
            names({"ALPHA", "BETA", "GAMMA"}, 8);
        list.MaxSelect = c.maxselect;
        RecordingRemote remote;
        remote.select_sent = c.sent;
        remote.select_end = c.end;
        remote.select_answer = remoteselection{c.items, c.name};
        errnum = 0;
        outer_breaks = 0;
        brk_set_handler([] { ++outer_breaks; });
        int n = run("");
        // sel.count is checked, not n, whenever the run does not fail.
        EXPECT_EQ(n < 0 ? -1 : sel.count, c.want);
        EXPECT_EQ(errnum, c.wanterr);
        EXPECT_EQ(outer_breaks, c.breaks);
        if (c.sent) {
            EXPECT_EQ(remote.calls.size(), 2u);
            // A sent list makes two calls, and the second one names the entry width in sel.width.
            EXPECT_EQ(remote.calls.back(), "select wait width " + std::to_string(sel.width));
            EXPECT_EQ(selected(), c.wantitems);
            EXPECT_EQ(result(), c.wantname);
        } else {
            EXPECT_EQ(remote.calls, (std::vector<std::string>{"select from 0"}));
        }
        EXPECT_TRUE(screen_untouched());
        // SetUp runs once for the whole table, so its list setup is done again here before the
        // next case.
        list = SelList{};
        framed_area(0x0D);
        list.ListFirst = 1;
    }
}

TEST_F(SelInput, InvertDirectly)
{
    // The chosen entries are zero-terminated and need not be sorted. Inverting 4 and 2 out of 5
    // leaves 1, 3 and 5 in order, and sel.count goes from 2 to 3.
    list.SelItems = {4, 2, 0, 0, 0, 0};
    list.NumNames = 5;
    sel.list = &list;
    sel.count = 2;
    sel_invert();
    EXPECT_EQ(list.SelItems, (std::vector<int>{1, 3, 5, 0, 0, 0}));
    EXPECT_EQ(sel.count, 3);
}

} // namespace
