/*
 * Tests the file chooser behind askfile, askname and choosefile. Each test builds data files, menu
 * directories and environment settings under a temporary directory, queues keys with keystr_parse,
 * and checks the returned name, the keys left unused, errno and what was drawn. The snapshot debug
 * hook copies the 24-by-80 screen into shots each time it fires, and the tests expect one shot per
 * [DBUG] key in their input, so a leading [DBUG] captures the list as first drawn. SetUp clears
 * the chooser's variables and fixes the popup attributes and display settings so rows, columns and
 * attributes are predictable. TearDown restores the saved display settings and resets module
 * state.
 */
#include "support/screen_fixture.h"

#include "base/datafile.h"
#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "dialogs/chooser.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/scrtext.h"
#include "dialogs/sellist.h"
#include "support/testutil.h"
#include "base/testreset.h"
#include "dialogs/testreset.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// One captured screen: chars holds 24 rows of 80 characters and attrs the matching attribute bytes
// in row order, so cell (r, c) is attrs[r * 80 + c].
struct Shot {
    Rows chars;
    std::vector<unsigned char> attrs;
    // Puts a newline after each row, so a search for text without a newline cannot match across
    // two rows.
    std::string all() const
    {
        std::string s;
        for (const std::string& r : chars)
            s += r + "\n";
        return s;
    }
    bool has(const std::string& text) const { return all().find(text) != std::string::npos; }
    // The row of the first cell run that reads text, or -1.
    int row_of(const std::string& text) const
    {
        for (size_t r = 0; r < chars.size(); ++r)
            if (chars[r].find(text) != std::string::npos)
                return static_cast<int>(r);
        return -1;
    }
    // Gives the attribute of the first cell of the first match in the first row holding text, or
    // -1. For example, text found at column 25 of row 6 reads attrs[6 * 80 + 25], which is
    // attrs[505].
    int attr_of(const std::string& text) const
    {
        int r = row_of(text);
        return r < 0 ? -1 : attrs[r * 80 + chars[r].find(text)];
    }
};

// Filled by snapshot and cleared by SetUp, or by a test before each call it checks.
std::vector<Shot> shots;

// Copies the first 24 rows of scrimage's characters and attributes into a new Shot. SetUp installs
// it as the debug hook.
void snapshot()
{
    Shot s;
    for (int r = 0; r < 24; ++r)
        s.chars.emplace_back(reinterpret_cast<const char*>(scrimage.chars) + r * 80, 80);
    s.attrs.assign(scrimage.attrs, scrimage.attrs + 24 * 80);
    shots.push_back(s);
}

// SetUp puts these into the colour scheme, so attr_of can tell the cursor's name (POPUP_I) from
// the other names (POPUP_N).
constexpr int POPUP_N = 0x1F, POPUP_I = 0x71;
// Frame characters the tests search for. The row of TL is read as the list's first framed row, and
// the row of BL as its lower border.
constexpr char TL = 7, BL = 1;

class Chooser : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Unsets these variables so values in the environment that runs the tests cannot reach the
        // chooser.
        for (const char* n : {"QXCONFIG", "ZRCONFIG", "QXDIRFILTER", "QXFIXEDLISTSIZE", "QXLISTSLASH", "QXSKHEX"})
            env.unset(n);
        make_dirs(tmp.file("prog"));
        make_dirs(tmp.file("data/zarnel"));
        // Data files live under data/zarnel in the data root, which datafile fills.
        use_dirs(tmp.file("prog"), tmp.file("data"));
        dialogs_reset_for_test();
        // Saved so TearDown can undo the display changes below.
        saved = display;
        // These settings fix the layout that the row, column and attribute checks rely on.
        display.nobox = 0;
        display.shadowcols = display.shadowrows = 0;
        display.needenter = 1;
        colorscheme.PopupNormal = POPUP_N;
        colorscheme.PopupInverse = POPUP_I;
        brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
        set_debug_hook(snapshot);
        shots.clear();
        // errnum and name start cleared, so a test can see whether a call set them.
        errnum = 0;
        std::memset(name, 0, sizeof name);
    }
    void TearDown() override
    {
        dialogs_reset_for_test();
        display = saved;
        set_comppath_alt(1);
        base_reset_for_test();
        ScreenTest::TearDown();
    }

    // Sets the program and data roots, sets QXDIR empty, points the zrpath at a path that is never
    // created, and then resets base state once the settings have changed.
    void use_dirs(const std::string& prog, const std::string& data)
    {
        env.set("QXPROG", prog);
        env.set("QXDATA", data);
        env.set("QXDIR", "");
        qxprog_set_zrpath_for_test(tmp.file("no-zrpath").c_str());
        base_reset_for_test();
    }
    // A data file: its directory and, unless map is null, its "map" component.
    void datafile(const std::string& df, const char* map)
    {
        make_dirs(tmp.file("data/zarnel/" + df));
        // Without a map the directory alone stands for a data file, which OpenCheck expects to be
        // refused under CHOOSE_NOOFFER.
        if (map)
            write_file(tmp.file("data/zarnel/" + df + "/map"), map);
    }
    // CUST and ORDERS have non-empty maps, EMPTY has an empty one and NOMAP has none. .hidden is
    // expected never to be listed, and README is a plain file that is still listed.
    void standard_files()
    {
        datafile("CUST", "x");
        datafile("ORDERS", "y");
        datafile("EMPTY", "");
        datafile("NOMAP", nullptr);
        datafile(".hidden", "z");
        write_file(tmp.file("data/zarnel/README"), "r");
    }
    // Queues the text as pending keys; a bracketed name such as [DBUG] or [HOME] is one key.
    static void keys(const char* text) { keystr_parse(text, -1); }

    TempDir tmp;
    EnvGuard env;
    DisplaySettings saved{};
    char name[40];
};

TEST_F(Chooser, ListsTheDataFilesAndReturnsThePick)
{
    standard_files();
    // [DBUG] captures the list before any name is typed; ORD and Enter then pick ORDERS.
    keys("[DBUG]ORD\r");
    // askfile returns its buffer on success; 8 is the buffer size it is given.
    EXPECT_EQ(askfile(name, 8, CHOOSE_NOOFFER, nullptr), name);
    EXPECT_STREQ(name, "ORDERS");
    EXPECT_EQ(keystr_count(), 0);
    ASSERT_EQ(shots.size(), 1u);
    const Shot& s = shots[0];
    // askfile puts its prompt on row 4 at column 25, and the framed list below the prompt starts
    // on row 6.
    EXPECT_EQ(s.chars[4].substr(25, 17), "Enter File Name: ") << "the prompt under the chooser's row";
    EXPECT_TRUE(s.chars[23].find("To Exit.") != std::string::npos) << s.chars[23];
    // Every visible name lies in rows 6 to 19, README included, even though it is a plain file.
    for (const char* n : {"CUST", "EMPTY", "NOMAP", "ORDERS", "README"}) {
        int r = s.row_of(n);
        EXPECT_GE(r, 6) << n;
        EXPECT_LE(r, 19) << n;
    }
    EXPECT_FALSE(s.has("hidden"));
    EXPECT_LT(s.row_of("CUST"), s.row_of("EMPTY")) << "sorted down the column";
    EXPECT_EQ(s.row_of(std::string(1, TL)), 6) << "the framed list starts on row 6";
    EXPECT_EQ(s.attr_of("CUST"), POPUP_I) << "the cursor starts on the first name";
}

TEST_F(Chooser, OpenCheck)
{
    standard_files();
    datafile("DIRMAP", nullptr);
    // DIRMAP's map is a directory, so the chooser cannot open it as a map.
    make_dirs(tmp.file("data/zarnel/DIRMAP/map"));
    // left counts the keys still queued after the call. "CUST\r" is five keys, so a left of 5
    // means the DIRMAP pick ended the chooser before those keys were read.
    const struct {
        int offer;
        const char* keys;
        const char* want;
        int left; // keys not used
    } cases[] = {
        {CHOOSE_NOOFFER, "CUST\r", "CUST", 0},
        // A data file without data, or without a map, is not accepted.
        {CHOOSE_NOOFFER, "EMP\rNOM\rCUST\r", "CUST", 0},
        {CHOOSE_NEW, "EMP\r", "EMPTY", 0},
        {CHOOSE_NONE, "NOM\r", "NOMAP", 0},
        // A map that cannot be opened is left to the caller's own open.
        {CHOOSE_NOOFFER, "DIR\rCUST\r", "DIRMAP", 5},
        // A typed name of a data file that does not exist.
        {CHOOSE_NEW, "[HOME]\rNEWONE\r", "NEWONE", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        keys(c.keys);
        // Cleared for each case, so a name left by the previous case cannot pass for this one.
        std::memset(name, 0, sizeof name);
        EXPECT_EQ(askfile(name, 8, c.offer, nullptr), name);
        EXPECT_STREQ(name, c.want);
        EXPECT_EQ(keystr_count(), c.left);
        // Discards leftover keys so that one case's unused keys cannot feed the next case.
        drop_keys();
    }
}

TEST_F(Chooser, NoneWithTheCurrentName)
{
    standard_files();
    std::strcpy(name, "ORDERS");
    // The first [DBUG] shows the cursor on the current name. [HOME] moves it off that name, and
    // the second [DBUG] records this before Enter chooses none.
    keys("[DBUG][HOME][DBUG]\r");
    EXPECT_EQ(askfile(name, 8, CHOOSE_NONE, nullptr), name);
    EXPECT_STREQ(name, "") << "none chosen";
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].attr_of("ORDERS"), POPUP_I) << "the cursor starts on the current name";
    EXPECT_EQ(shots[0].attr_of("[NONE]"), POPUP_N);
    EXPECT_EQ(shots[1].attr_of("ORDERS"), POPUP_N);
}

TEST_F(Chooser, Presets)
{
    standard_files();
    // A preset replaces the list once; its map is looked for under DATA.
    EXPECT_EQ(askfile(name, 8, CHOOSE_NOOFFER, "CUST"), name);
    EXPECT_STREQ(name, "CUST");
    EXPECT_EQ(plane_row(4).substr(25, 21), "Enter File Name: CUST");
    keys("ORD\r");
    // The preset is not remembered, so the next call lists again.
    EXPECT_EQ(askfile(name, 8, CHOOSE_NONE, nullptr), name);
    EXPECT_STREQ(name, "ORDERS");

    // A missing data file with an offer; an empty one without: the list.
    EXPECT_EQ(askfile(name, 8, CHOOSE_NONE, "GHOST"), name);
    EXPECT_STREQ(name, "GHOST");
    keys("CUST\r");
    // EMPTY has an empty map, so under CHOOSE_NOOFFER the chooser falls back to the list and CUST
    // is typed.
    EXPECT_EQ(askfile(name, 8, CHOOSE_NOOFFER, "EMPTY"), name);
    EXPECT_STREQ(name, "CUST");
    EXPECT_EQ(keystr_count(), 0);

    // Shown as typed, not as markup.
    EXPECT_EQ(askfile(name, 8, CHOOSE_NONE, "A\\B"), name);
    EXPECT_STREQ(name, "A\\B");
    EXPECT_EQ(plane_row(4).substr(25, 20), "Enter File Name: A\\B");

    // Longer than the buffer: refused, the list instead.
    keys("CUST\r");
    // ORDERS needs six characters, more than the size 4 given, so the list is shown and CUST is
    // taken.
    EXPECT_EQ(askfile(name, 4, CHOOSE_NONE, "ORDERS"), name);
    EXPECT_STREQ(name, "CUST");

    // Never with the switch set.
    chooser_set_listalways(1);
    keys("ORD\r");
    EXPECT_EQ(askfile(name, 8, CHOOSE_NONE, "CUST"), name);
    EXPECT_STREQ(name, "ORDERS");
}

TEST_F(Chooser, NothingToChoose)
{
    // The data root holds a backslash, and the expected message contains the root exactly as
    // written.
    const std::string root = tmp.file("da\\ta");
    make_dirs(root + "/zarnel");
    use_dirs(tmp.file("prog"), root);
    datafile("ORDERS", "y");
    make_dirs(tmp.file("menus"));
    // Each case gives a mode's message when its list is empty. ORDERS has no screen items, the
    // menus directory is empty, and the program root has no zr/menus.
    const struct {
        int mode;
        const char* dir;
        std::string text;
    } cases[] = {
        {CHOOSE_DATAFILE, "", "There are no Zarnel files in"},
        {CHOOSE_DATAFILE, "", root + "/zarnel/"},
        {CHOOSE_ITEM, "ORDERS", "There are no Screens available for 'ORDERS'"},
        {CHOOSE_DIR, nullptr, "There are no Screens"},
        {CHOOSE_PROGDIR, "/zr/menus", "There are no Screens"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        shots.clear();
        // [DBUG] records the message and Enter dismisses it; every case returns null.
        keys("[DBUG]\r");
        // A null dir in the table stands for the empty menus directory.
        std::string dir = c.dir ? c.dir : tmp.file("menus");
        EXPECT_EQ(choosefile(3, name, 8, CHOOSE_NOOFFER, "Enter: ", 2, c.mode, dir.c_str(), "Screen", nullptr),
                  nullptr);
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_TRUE(shots[0].has(c.text)) << shots[0].all();
        EXPECT_EQ(keystr_count(), 0);
    }
}

TEST_F(Chooser, ItemsOfADataFile)
{
    datafile("CUST", "x");
    // screen.main and screen.entry become the items main and entry without their prefix. main.prc
    // belongs to the Procedure kind.
    write_file(tmp.file("data/zarnel/CUST/screen.main"), "m");
    write_file(tmp.file("data/zarnel/CUST/screen.entry"), "");
    write_file(tmp.file("data/zarnel/CUST/main.prc"), "p");
    // The empty screen.entry is refused after ent and Enter, so ma and Enter then choose main.
    keys("[DBUG]ent\rma\r");
    EXPECT_EQ(askname(3, name, 8, CHOOSE_NOOFFER, "Screen", 2, "CUST"), name);
    EXPECT_STREQ(name, "main") << "the empty item was not accepted";
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].chars[4].substr(25, 19), "Enter Screen Name: ");
    EXPECT_TRUE(shots[0].has("entry"));
    EXPECT_FALSE(shots[0].has("screen."));
    EXPECT_FALSE(shots[0].has(".prc"));

    shots.clear();
    keys("[DBUG]ma\r");
    // Procedure items come from main.prc; entry has no .prc file and so is not listed.
    EXPECT_EQ(askname(3, name, 8, CHOOSE_NOOFFER, "Procedure", 5, "CUST"), name);
    EXPECT_STREQ(name, "main");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FALSE(shots[0].has("entry"));
}

// Keeps names longer than four characters that end in .mnu. main.mnu passes, while notes.txt and a
// bare .mnu do not; the SelList argument is not read.
int menus_only(SelList*, const char* n)
{
    size_t len = std::strlen(n);
    return len > 4 && std::strcmp(n + len - 4, ".mnu") == 0;
}

TEST_F(Chooser, MenuDirectories)
{
    make_dirs(tmp.file("menus"));
    write_file(tmp.file("menus/main.mnu"), "");
    write_file(tmp.file("menus/sub.mnu"), "s");
    write_file(tmp.file("menus/notes.txt"), "n");
    make_dirs(tmp.file("prog/zr/menus"));
    write_file(tmp.file("prog/zr/menus/top.mnu"), "t");
    const std::string menus = tmp.file("menus");
    // notes_listed says whether notes.txt appears. With the filter, only .mnu names remain, and
    // CHOOSE_PROGDIR reads /zr/menus under the program root, where top.mnu is the only file.
    const struct {
        int mode;
        const char* dir;
        const char* keys;
        const char* want;
        bool notes_listed;
        SelFilter filter;
    } cases[] = {
        // Returned at once, without a look at the (empty) file.
        {CHOOSE_DIR, menus.c_str(), "[DBUG]mai\r", "main.mnu", true, nullptr},
        {CHOOSE_DIR, menus.c_str(), "[DBUG]su\r", "sub.mnu", false, menus_only},
        {CHOOSE_PROGDIR, "/zr/menus", "[DBUG]\r", "top.mnu", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        shots.clear();
        keys(c.keys);
        EXPECT_EQ(choosefile(3, name, 32, CHOOSE_NOOFFER, "Enter Menu Name: ", 0, c.mode, c.dir, "Menu", c.filter),
                  name);
        EXPECT_STREQ(name, c.want);
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_EQ(shots[0].has("notes.txt"), c.notes_listed);
    }
}

TEST_F(Chooser, ListBelowOrAboveThePrompt)
{
    standard_files();
    keys("[DBUG]\r");
    // With row 15 the prompt goes on row 16 and the list is drawn above it, ending with its lower
    // border on row 15. With row 3, as askfile uses, the prompt is on row 4 and the list is below
    // it.
    EXPECT_EQ(choosefile(15, name, 8, CHOOSE_NOOFFER, "Enter File Name: ", 0, CHOOSE_DATAFILE, "", "File", nullptr),
              name);
    ASSERT_EQ(shots.size(), 1u);
    const Shot& s = shots[0];
    EXPECT_EQ(s.chars[16].substr(25, 17), "Enter File Name: ");
    EXPECT_EQ(s.row_of(std::string(1, BL)), 15) << "the lower border on row 15\n" << s.all();
    EXPECT_GE(s.row_of("CUST"), 3);
    EXPECT_STREQ(name, "CUST");
}

TEST_F(Chooser, BreakStartsAnotherPass)
{
    standard_files();
    // The break restarts the chooser under CHOOSE_NOOFFER, so CUST and Enter still pick. Under
    // CHOOSE_NONE the break returns an empty name.
    keys("[BRKY]CUST\r");
    EXPECT_EQ(askfile(name, 8, CHOOSE_NOOFFER, nullptr), name);
    EXPECT_STREQ(name, "CUST");
    keys("[BRKY]CUST\r");
    EXPECT_EQ(askfile(name, 8, CHOOSE_NONE, nullptr), name);
    EXPECT_STREQ(name, "") << "with none offered, the break chooses none";
    // The break contexts are balanced after both calls.
    EXPECT_EQ(brk_depth(), 0);
}

TEST_F(Chooser, EndOfInputEndsTheChooser)
{
    standard_files();
    // No keys are queued, and the chooser returns null rather than waiting.
    EXPECT_EQ(askfile(name, 8, CHOOSE_NOOFFER, nullptr), nullptr);
}

TEST_F(Chooser, LongPathsAreRefused)
{
    standard_files();
    const std::string long_dir = tmp.file(std::string(600, 'd'));
    const struct {
        const char* why;
        int mode;
        std::string dir;
    } cases[] = {
        {"menu directory", CHOOSE_DIR, long_dir},
        {"PROG and the directory", CHOOSE_PROGDIR, "/" + std::string(511 - tmp.file("prog").size(), 'p')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        errno = 0;
        errnum = 0;
        EXPECT_EQ(choosefile(3, name, 8, CHOOSE_NOOFFER, "Enter: ", 0, c.mode, c.dir.c_str(), "Menu", nullptr),
                  nullptr);
        // Both errno and errnum mark the refusal.
        EXPECT_EQ(errno, ENAMETOOLONG);
        EXPECT_EQ(errnum, -1);
    }

    // A data root that leaves no room for the preset's map path.
    use_dirs(tmp.file("prog"), tmp.file(std::string(495 - tmp.path().size(), 'r')));
    errno = 0;
    EXPECT_EQ(askfile(name, 12, CHOOSE_NONE, "CUSTOMERS"), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);

    // A data root that is cut already.
    use_dirs(tmp.file("prog"), tmp.file(std::string(520, 'r')));
    errno = 0;
    keys("[DBUG]\r");
    EXPECT_EQ(askfile(name, 8, CHOOSE_NONE, nullptr), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_TRUE(shots.empty()) << "no list and no message";
}

TEST_F(Chooser, DoubledBackslashes)
{
    // dblslash doubles each backslash and returns at most 512 characters. 300 backslashes would
    // give 600 and are cut to 512. 511 a's plus one backslash drop the whole doubled pair rather
    // than keep half of it.
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"c:\\data\\zarnel\\", "c:\\\\data\\\\zarnel\\\\"},
        {"plain/path", "plain/path"},
        {std::string(300, '\\'), std::string(512, '\\')},
        {std::string(511, 'a') + "\\", std::string(511, 'a')},
        {std::string(600, 'a'), std::string(512, 'a')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dblslash(c.in.c_str()), c.out) << c.in.size();
}

} // namespace
