/*
 * Tests ShowSel with a prompt line, the checks it makes on a list record, entries it offers, large
 * lists, directory lists, ListSel, selpick, and abandoning a list by an exception. SelPrompt
 * places the list in the area given by flags 0x0D. next_case paints the background and resets the
 * dialogs and the list, so one test can run a table of rows one after another. record_prompt
 * copies the prompt row before each key into prompt_rows, which SetUp clears.
 */
#include "sel_fixture.h"
#include "dialogs/testreset.h"

#include "support/testutil.h"

#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The prompt row as the key callback found it, once per key.
std::vector<std::string> prompt_rows;

// Copies the 80 columns of the prompt row from the screen image, then returns the key unchanged.
int record_prompt(SelList* l, int key)
{
    prompt_rows.emplace_back(reinterpret_cast<const char*>(scrimage.chars) + l->PromptRow * 80, 80);
    return key;
}

class SelPrompt : public SelTest {
protected:
    void SetUp() override
    {
        SelTest::SetUp();
        prompt_rows.clear();
        framed_area(0x0D);
    }
    // A single-choice prompt line on row 1 at column 10.
    void prompt(const char* text)
    {
        list.MaxSelect = 1;
        list.Prompt = const_cast<char*>(text);
        list.PromptRow = 1;
        list.PromptCol = 10;
    }
    // Each row of a table starts as a fresh test would.
    void next_case(unsigned short flags = 0x0D)
    {
        show_pattern(24);
        dialogs_reset_for_test();
        list = SelList{};
        bells = 0;
        framed_area(flags);
    }
    int run(const char* k)
    {
        keys(k);
        return ShowSel(&list, nullptr, nullptr, nullptr);
    }
    // The typed field begins right after the prompt text, at column 10 + msglen(list.Prompt).
    std::string prompt_field(int n) const { return plane_row(1).substr(10 + msglen(list.Prompt), n); }
};

TEST_F(SelPrompt, RecordsThatCannotBeShownAreRefused)
{
    struct Case {
        const char* what;
        int namelen, row, col, width, height, framed;
    } cases[] = {
        {"entry width 0", 0, 3, 0, 80, 17, 1},
        {"entry width past the typed text", 140, 3, 0, 80, 17, 1},
        {"width past 80", 8, 3, 0, 81, 17, 1},
        {"area past the right edge", 8, 3, 10, 75, 17, 1},
        {"no width", 8, 3, 0, 0, 17, 0},
        {"no row in a frame", 8, 3, 0, 80, 2, 1},
        {"no row", 8, 3, 0, 80, 0, 0},
        {"no column in a frame", 8, 3, 0, 6, 17, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_reset_for_test();
        list = SelList{};
        // names needs a width of at least 1; the case's NameLen, which may be 0, is set on the
        // next line.
        names({"ALPHA", "BETA"}, c.namelen > 0 ? c.namelen : 1);
        list.NameLen = c.namelen;
        list.Row = c.row, list.Col = c.col, list.Width = c.width, list.Height = c.height;
        list.Framed = static_cast<unsigned char>(c.framed);
        list.ListFirst = 1;
        errnum = 0;
        // scratchbuf is emptied first, so the message checked below is the one this case wrote.
        scratchbuf[0] = '\0';
        keys("[ENTR]");
        EXPECT_EQ(ShowSel(&list, nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(errnum, -1);
        EXPECT_EQ(std::string(scratchbuf).rfind("ShowSel(): ", 0), 0u) << scratchbuf;
        EXPECT_TRUE(screen_untouched());
        // The record is refused before any key is read, so the single Enter is still waiting.
        EXPECT_EQ(keystr_count(), 1) << "no key was read";
        EXPECT_EQ(brk_depth(), 0);
    }
}

TEST_F(SelPrompt, TheWidestEntryAndTheSmallestAreaAreShown)
{
    names({std::string(139, 'W'), "B"}, 139);
    // 139 characters is the widest entry that the refusal table above does not reject.
    list.Width = 7, list.Height = 3; // one cell of one character in a frame
    list.ListFirst = 1;
    list.MaxSelect = 1;
    EXPECT_EQ(run("[ENTR]"), 1);
    EXPECT_EQ(result(), std::string(139, 'W'));
}

TEST_F(SelPrompt, NameBufWithoutNames)
{
    names({"A"}, 4);
    // NameBuf holds a name, but NumNames is set to 0 so the record contradicts itself.
    list.NumNames = 0;
    EXPECT_EQ(run(""), -1);
    EXPECT_EQ(errnum, -1);
    EXPECT_STREQ(scratchbuf, "ShowSel(): NameBuf is declared, but NumNames is less than 1");
}

TEST_F(SelPrompt, OfferedEntries)
{
    struct Case {
        int option, namelen;
        const char* text;
        int width;
    } cases[] = {{1, 4, " [NEW]", 6}, {2, 4, " [NONE]", 7}, {1, 10, " [NEW]    ", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dialogs_reset_for_test();
        list = SelList{};
        framed_area(0x0D);
        list.NewOption = static_cast<unsigned char>(c.option);
        names({"", "AB", "CD"}, c.namelen);
        list.ListFirst = 1;
        EXPECT_EQ(run("[SAVE]"), 0) << "Esc with MaxSelect above 1 chooses nothing";
        EXPECT_EQ(sel.width, c.width);
        EXPECT_EQ(entry(1), c.text);
        EXPECT_EQ(sel.newitem, 1);
        EXPECT_EQ(list.MaxSelect, 4) << "three names and the offer";
    }
}

// The offered entry keeps entry 1 whatever sorts before it (a blank and a
// letter, a control byte): each entry chosen is the one shown there.
TEST_F(SelPrompt, TheOfferedEntryStaysFirstAndEachChoiceIsWhatItShows)
{
    struct Case {
        const char* keys;
        const char* name;
        int chosen;
    } cases[] = {
        {"[ENTR]", "", 0},
        {"[CDWN][ENTR]", "\x01" "ctl", 1},
        {"[CDWN][CDWN][ENTR]", " Ab", 1},
        {"[CDWN][CDWN][CDWN][ENTR]", "cust", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        next_case();
        prompt("Enter File Name: ");
        list.NewOption = 2;
        list.FileChars = 1;
        list.ListFirst = 1;
        // The blank first entry makes room for the offer, and the other three names sort ahead of
        // it if compared plainly.
        names({"", "cust", " Ab", "\x01" "ctl"}, 8);
        EXPECT_EQ(run(c.keys), c.chosen);
        EXPECT_EQ(entry(1), " [NONE] ");
        EXPECT_EQ(entry(2), "\x01" "ctl    ");
        EXPECT_EQ(entry(3), " Ab     ");
        EXPECT_EQ(sel.newitem, 1);
        EXPECT_EQ(result(), c.name);
    }
}

// Entry numbers past 32767 are chosen like any other, typed at the prompt,
// typed in the list, or picked by ListSel.
TEST_F(SelPrompt, AnEntryNearTheEndOfThirtyThreeThousandIsChosen)
{
    std::vector<std::string> many;
    // Names m00001 to m33000 sort in the order they are numbered, so name m32800 is entry 32800.
    for (int i = 1; i <= 33000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%05d", i);
        many.emplace_back(name);
    }
    struct Case {
        bool listfirst;
        const char* keys;
    } cases[] = {{false, "m32800[ENTR]"}, {true, "m32800[ENTR]"}, {true, "m32999[ENTR]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        next_case();
        prompt("Enter Menu Name: ");
        list.FileChars = 1;
        // The first case types the name at the prompt, and the others type it into the list
        // itself.
        list.ListFirst = c.listfirst;
        names(many, 8);
        EXPECT_EQ(run(c.keys), 1);
        std::string want = std::string(c.keys).substr(0, 6);
        EXPECT_EQ(result(), want);
        ASSERT_FALSE(list.SelItems.empty());
        EXPECT_EQ(list.SelItems[0], std::stoi(want.substr(1)));
    }
    next_case();
    names(many, 8);
    list.MaxSelect = 1;
    list.CurItem = 32900;
    keys("[CDWN][ENTR]");
    // The cursor opens on the entry after CurItem, and [CDWN] moves on from there to 32902.
    EXPECT_EQ(ListSel(&list), 32902) << "the entry after the start";
    EXPECT_EQ(result(), "m32902");
}

TEST_F(SelPrompt, EmptyDirectory)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "selemptyXXXXXX").string();
    // mkdtemp turns the XXXXXX into a new, empty directory that is removed at the end.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    list.NameLen = 8;
    keys("[ENTR]");
    EXPECT_EQ(ShowSel(&list, tmpl.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(errnum, 0) << "no names is no failure";
    EXPECT_EQ(list.NumNames, 0);
    EXPECT_TRUE(screen_untouched());
    list.NewOption = 1;
    list.ListFirst = 1;
    EXPECT_EQ(ShowSel(&list, tmpl.c_str(), nullptr, nullptr), 0) << "Enter on [NEW], then an empty name: Esc";
    EXPECT_EQ(list.NumNames, 1);
    EXPECT_EQ(entry(1), " [NEW]  ");
    std::filesystem::remove_all(tmpl);
}

TEST_F(SelPrompt, AutoPickReadsNoKey)
{
    names({"ONLY"}, 8);
    list.AutoPick = 1;
    EXPECT_EQ(run("[ENTR]"), 1);
    EXPECT_EQ(selected(), std::vector<int>{1});
    EXPECT_EQ(result(), "ONLY");
    // With AutoPick and one name, the name is chosen without reading the waiting Enter.
    EXPECT_EQ(keystr_count(), 1);
}

TEST_F(SelPrompt, TypedPrefixTakesTheEntrysSpelling)
{
    names({"BETA", "ALPHA"}, 8);
    prompt("Name: ");
    list.KeyFunc = record_prompt;
    EXPECT_EQ(run("bx[ENTR]"), 1);
    ASSERT_EQ(prompt_rows.size(), 3u);
    // Column 16 is the prompt column 10 plus the 6 characters of "Name: ".
    EXPECT_EQ(prompt_rows[1].substr(16, 2), "b ") << "echoed as typed";
    EXPECT_EQ(prompt_rows[2].substr(16, 2), "b ") << "x is dropped: no entry begins with BX";
    EXPECT_EQ(result(), "BETA") << "B names BETA as a whole with the default comparison";
    EXPECT_EQ(selected(), std::vector<int>{2}) << "sorted: ALPHA, BETA";
    EXPECT_EQ(prompt_field(8), "BETA    ");
}

TEST_F(SelPrompt, TypedNamesAreCheckedBeforeTheyAreEntered)
{
    struct Case {
        const char* what;
        bool filechars; // else a new name may be typed
        const char* keys;
        int bells;
        const char* result;
        bool none_selected;
    };
    // bells counts the beeps for refused input. In the first case, b alone names no entry, so
    // Enter beeps and the name is typed out in full.
    const Case cases[] = {
        {"B alone is not BETA", true, "b[ENTR]eta[ENTR]", 1, "BETA", false},
        {"a name not in the list", false, "gamma[ENTR]", 0, "gamma", true},
        {"dot names are no new names", false, ".[ENTR].[ENTR]\b\bok[ENTR]", 2, "ok", false},
        {"unnamed function keys are not text", false, "[DELC]a[CRGT][INSC]b[ENTR]", 0, "ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        next_case();
        names({"ALPHA", "BETA"}, 8);
        prompt("Name: ");
        if (c.filechars)
            list.FileChars = 1;
        else
            list.NewOption = 1;
        EXPECT_EQ(run(c.keys), 1);
        EXPECT_EQ(bells, c.bells);
        EXPECT_EQ(result(), c.result);
        if (c.none_selected) {
            EXPECT_TRUE(selected().empty());
        }
    }
}

TEST_F(SelPrompt, AFullFieldIsEnteredWithoutEnterWhenQxmeIsOff)
{
    names({"ABCD", "ABCE"}, 4);
    prompt("Name: ");
    // With needenter 0, the 4 typed characters fill the field of width 4 and are taken at once.
    display.needenter = 0;
    EXPECT_EQ(run("abce[ENTR]"), 1);
    EXPECT_EQ(result(), "ABCE");
    EXPECT_EQ(keystr_count(), 1) << "Enter was not needed";
}

TEST_F(SelPrompt, CentredPromptColumnIsWrittenBack)
{
    names({"A"}, 8);
    list.Prompt = const_cast<char*>("Enter File Name: ");
    list.PromptRow = 1;
    list.PromptCol = -1;
    run("[SAVE]");
    // 27 is (80 - 17 - 8) / 2, the 17-character prompt and the 8-wide field centred on the row.
    EXPECT_EQ(list.PromptCol, 27);
    EXPECT_EQ(plane_row(1).substr(27, 17), "Enter File Name: ");
}

TEST_F(SelPrompt, HelpOpensTheListOnTheTypedName)
{
    names({"ALPHA", "BETA", "GAMMA"}, 8);
    prompt("Name: ");
    EXPECT_EQ(run("g[HELP][ENTR]"), 1);
    EXPECT_EQ(result(), "GAMMA");
}

TEST_F(SelPrompt, BreakEndsWithNothingChosen)
{
    names({"ALPHA", "BETA"}, 8);
    prompt("Name: ");
    preset_result("OLD", 9);
    // The name preset as OLD is cleared when the break ends the prompt.
    EXPECT_EQ(run("a[BRKY]"), 0);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(brk_depth(), 0);
}

TEST_F(SelPrompt, PromptLineRestoredOrLeft)
{
    for (unsigned short flags : {0x8D, 0x0D}) {
        SCOPED_TRACE(flags);
        next_case(flags);
        names({"ALPHA", "BETA"}, 8);
        prompt("Name: ");
        EXPECT_EQ(run("[HELP][ENTR]"), 1);
        // With 0x8D, the prompt row is put back as it was; with 0x0D, the prompt and the chosen
        // name stay on it.
        EXPECT_EQ(screen_untouched(), flags == 0x8D);
        if (flags == 0x0D) {
            EXPECT_EQ(plane_row(1).substr(10, 11), "Name: ALPHA");
        }
    }
}

TEST_F(SelPrompt, PathInputAllocatesTheWholeField)
{
    names({"ALPHA"}, 8);
    prompt("Path: ");
    list.NewOption = 1;
    list.PathInput = 1;
    // The stuffed text is a\\b/ followed by 60 c's, and the result shows that doubled backslash as
    // a single slash.
    std::string typed = "a\\\\b/" + std::string(60, 'c'); // a stuffed backslash is doubled
    EXPECT_EQ(run((typed + "[ENTR]").c_str()), 1);
    EXPECT_EQ(sel.inwidth, 80 - 7);
    EXPECT_EQ(result(), "a/b/" + std::string(60, 'c'));
}

TEST_F(SelPrompt, ResultIsCopiedWithinTheCallersBuffer)
{
    // The offer widens the entries to 6: a name of 6 fits them, not NameLen.
    list.NewOption = 1;
    list.MaxSelect = 1;
    names({"", "ABCDEF"}, 4);
    // The caller's buffer of 5 keeps 4 characters and the terminator, so ABCDEF becomes ABCD.
    preset_result("", 5);
    list.ListFirst = 1;
    EXPECT_EQ(run("[CDWN][ENTR]"), 1);
    EXPECT_EQ(result(), "ABCD");
    list.resName.clear();
    dialogs_reset_for_test();
    EXPECT_EQ(run("[CDWN][ENTR]"), 1);
    EXPECT_EQ(result(), "ABCDEF") << "the list's own buffer holds the entry width";
}

TEST_F(SelPrompt, MarkToggles)
{
    // The choice is held as a list of entries ended by zeros, with room for more.
    list.SelItems = {1, 3, 5, 0, 0, 0};
    const int* items = list.SelItems.data();
    list.MaxSelect = 5;
    sel.list = &list;
    sel.count = 3;
    // With 0 as the second argument, sel_mark only tells whether an entry is chosen; with 1, it
    // toggles it.
    EXPECT_EQ(sel_mark(3, 0), 1);
    EXPECT_EQ(sel_mark(4, 0), 0);
    EXPECT_EQ(sel_mark(3, 1), 1);
    // Removing 3 moves 5 down into its place and lowers the count.
    EXPECT_EQ(std::vector<int>(items, items + 4), (std::vector<int>{1, 5, 0, 0}));
    EXPECT_EQ(sel.count, 2);
    // Marking 7 adds it after the last chosen entry.
    EXPECT_EQ(sel_mark(7, 1), 1);
    EXPECT_EQ(std::vector<int>(items, items + 4), (std::vector<int>{1, 5, 7, 0}));
    EXPECT_EQ(sel.count, 3);
}

TEST_F(SelPrompt, PickFromStrings)
{
    const char* strings[] = {"one", "two", "three", nullptr};
    struct Case {
        const char* keys;
        int current, want;
    } cases[] = {{"[CDWN][ENTR]", 0, 1}, {"[ENTR]", 2, 2}, {"t[ENTR]", 0, 1}, {"[BRKY]", 0, -1}, {"[SAVE]", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        keys(c.keys);
        EXPECT_EQ(selpick(strings, c.current, 0, 0, 0, 0), c.want);
        // The area of rows 4 to 15 and columns 0 to 77, centred both ways.
        EXPECT_EQ(sel.win.row, 4 + (12 - 3) / 2);
        EXPECT_EQ(sel.win.col, (78 - 11) / 2);
        // A height of 5 is the three strings plus the two frame lines.
        EXPECT_EQ(sel.win.height, 5);
        EXPECT_TRUE(screen_untouched());
    }
    const char* none[] = {nullptr};
    // An empty array of strings gives -1.
    EXPECT_EQ(selpick(none, 0, 0, 0, 0, 0), -1);
}

TEST_F(SelPrompt, ListSelSortsAndAnswersTheEntryNumber)
{
    names({"GAMMA", "ALPHA", "BETA"}, 8);
    list.ListFlags = 0x4D;
    list.MaxSelect = 1;
    keys("[CDWN][ENTR]");
    // The names sort to ALPHA, BETA, GAMMA, so [CDWN] from the first entry answers 2, BETA.
    EXPECT_EQ(ListSel(&list), 2);
    EXPECT_EQ(entry(2), "BETA    ");
    EXPECT_EQ(result(), "BETA");
}

struct Abandoned {
    int names;
    size_t namebytes, items;
};

// Gives up the list at the first key after the opening HELP.
int abandon(SelList* l, int key)
{
    if (key == K_HELP)
        return key;
    // Throwing from the callback leaves ShowSel in the middle of a run, after the directory has
    // been read.
    throw Abandoned{l->NumNames, l->NameBuf.size(), l->SelItems.size()};
}

// A list filled from a directory and left by an exception: the record took
// its buffers with it, and the cells saved under the prompt and under the
// list window went too. Run under the sanitizers with leak detection on,
// after the list state is put back as the next test finds it.
TEST_F(SelPrompt, AnAbandonedListLeavesNothingAllocated)
{
    TempDir dir;
    for (const char* name : {"ALPHA.MNU", "BETA.MNU", "GAMMA.MNU"})
        dir.write(name, "x\n");
    Abandoned seen{};
    try {
        SelList local = {};
        local.Row = 3, local.Col = 0, local.Width = 80, local.Height = 17;
        local.NameLen = 12;
        local.MaxSelect = 2;
        local.ListFirst = 1;
        local.KeyFunc = abandon;
        keys("[ENTR]");
        ShowSel(&local, dir.path().c_str(), "*.MNU", nullptr);
        ADD_FAILURE() << "the key callback did not throw";
    } catch (const Abandoned& a) {
        seen = a;
    }
    EXPECT_EQ(seen.names, 3);
    // Three names of NameLen 12 take 36 bytes.
    EXPECT_EQ(seen.namebytes, 3u * 12);
    EXPECT_EQ(seen.items, 3u) << "MaxSelect numbers and the terminator";
    EXPECT_EQ(brk_depth(), 0);
    EXPECT_EQ(sel.pmtblock, nullptr) << "the cells saved under the prompt were released";
    EXPECT_EQ(sel.winblock, nullptr) << "the cells saved under the list window were released";
    EXPECT_EQ(sel.winopen, 0);
    // The list state is reset before the leak check, as the comment above the test asks.
    dialogs_reset_for_test();
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

} // namespace
