/*
 * Tests for the help viewer, from the header and geometry parsers up to the full interactive
 * viewer. The fixture paints every console row with its own letter and attribute before each test.
 * The debug hook stores a snapshot of the screen each time a stuffed [DBUG] key is read, so a test
 * can check what the viewer showed while it waited. The direct tests follow the order helpload
 * (which reads the section and draws the frame), then helpkey and helppage, then helpclose;
 * showhelp and helpbyname drive the same steps from queued keys. After each test, expect_restored
 * checks that the screen, the attributes, the open descriptors and the viewer's file flag are as
 * they were before it.
 */
#include "support/screen_fixture.h"

#include "base/errstate.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "dialogs/helpview.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/scrtext.h"
#include "dialogs/sellist.h"
#include "support/remote_fake.h"
#include "support/testutil.h"
#include "base/testreset.h"
#include "dialogs/testreset.h"

#include <array>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// Three different attribute values, set as the Help normal, Help inverse and Text normal pairs in
// SetUp, so a cell's attribute shows which pair painted it.
constexpr int HELP_N = 0x2F, HELP_I = 0x72, TEXT_N = 0x07;

// One entry per [DBUG] key the viewer reads, in the order read; SetUp empties both lists.
std::vector<Rows> shots;
std::vector<std::vector<unsigned char>> attr_shots;

// Copies the character plane as 25 rows of 80 cells, the console layout every check here assumes.
Rows plane_rows()
{
    Rows rows;
    for (int r = 0; r < 25; ++r)
        rows.emplace_back(reinterpret_cast<const char*>(scrimage.chars) + r * 80, 80);
    return rows;
}

// The debug key's hook: what the screen showed while the viewer waited.
void snapshot()
{
    shots.push_back(plane_rows());
    // The whole attribute plane is copied, so colour checks can look at any cell of a snapshot.
    attr_shots.emplace_back(scrimage.attrs, scrimage.attrs + CON_CELLS);
}

// Counts the entries in /proc/self/fd. Any descriptor the count itself holds shows up in every
// call alike, so comparing two counts reveals files the viewer left open.
int open_fds()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// One help file in several line-end forms.
std::string help_text(const std::string& eol, bool last_eol)
{
    // Two lines come before any header. Then comes a header for the topics intro and Start, a
    // comment, an anchor whose one-letter word is too short to keep, and a boxed header for the
    // topic other.
    const char* lines[] = {
        "pre one", "pre two", "## intro, Start", "Intro line 1", "# a comment", "Intro line 2",
        "@@@ Install, Setup a", "After anchor", "##(5,10) other", "Other 1",
    };
    std::string s;
    for (const char* l : lines)
        s += std::string(l) + eol;
    // Cuts off the final line end, so "Other 1" is followed directly by the end of the file.
    if (!last_eol)
        s.resize(s.size() - eol.size());
    return s;
}

class Help : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Clears every variable the viewer reads, so the tester's environment cannot change which
        // file is used or how the screen is laid out.
        for (const char* n : {"QXHELPAUTOGOTO", "QXHELPDIR", "QXNOHELP", "QXWHYNOHELP", "QXCONFIG", "ZRCONFIG",
                              "QXDIRFILTER", "QXSKHEX"})
            env.unset(n);
        env.set("QXPROG", tmp.path());
        // Points the program path at a file that does not exist, so only QXPROG and QXHELPDIR can
        // supply help files.
        qxprog_set_zrpath_for_test(tmp.file("no-zrpath").c_str());
        base_reset_for_test();
        dialogs_reset_for_test();
        // The display settings are saved before the shadows are turned off here, and TearDown puts
        // them back.
        saved = display;
        display.nobox = 0;
        display.shadowcols = display.shadowrows = 0;
        display.shadowattr = 0x08;
        colorscheme.TextNormal = attrnormal = TEXT_N;
        colorscheme.HelpNormal = HELP_N;
        colorscheme.HelpInverse = HELP_I;
        colorscheme.PopupNormal = colorscheme.ErrorNormal = 0x1F;
        // Break presses are set to Ignore, so a stuffed [BRKY] reaches the viewer as a key.
        brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
        set_debug_hook(snapshot);
        shots.clear();
        attr_shots.clear();
        // Row r gets the letter 'a'+r and the attribute 0x40+r, so a cell that is not restored
        // differs from its row's neighbours.
        for (int r = 0; r < 25; ++r) {
            showraw(std::string(80, static_cast<char>('a' + r)).c_str(), r, 0);
            scrfilla(0x40 + r, 80, r, 0);
        }
        // PagingByStuffedKeys checks that the cursor comes back to this position.
        cursor_to(7, 9);
        before_chars = plane_rows();
        before_attrs.assign(scrimage.attrs, scrimage.attrs + CON_CELLS);
        fds = open_fds();
    }
    void TearDown() override
    {
        // The dialog state is reset before the saved display comes back, and the base settings are
        // reset last.
        dialogs_reset_for_test();
        display = saved;
        base_reset_for_test();
        ScreenTest::TearDown();
    }

    void expect_restored(const std::string& why)
    {
        EXPECT_EQ(plane_rows(), before_chars) << why;
        EXPECT_TRUE(std::equal(before_attrs.begin(), before_attrs.end(), scrimage.attrs)) << why;
        // The number of open descriptors must equal the count taken at the end of SetUp.
        EXPECT_EQ(open_fds(), fds) << why << ": no file left open";
        EXPECT_FALSE(helpview_info().fileopen) << why;
    }
    // Takes n cells from a stored snapshot; the overload below reads the live screen instead.
    static std::string cells(const Rows& rows, int row, int col, int n) { return rows[row].substr(col, n); }
    static std::string cells(int row, int col, int n) { return plane_row(row).substr(col, n); }
    static int attr_at(int row, int col) { return scrimage.attrs[row * 80 + col]; }
    // The text of a shown line padded to the window width.
    static std::string padded(const std::string& text, int width)
    {
        // The text must be no wider than width. The window's inner width is 78 for the full screen
        // and the box width minus 2 for a box.
        return text + std::string(width - text.size(), ' ');
    }
    std::string file(const std::string& name, const std::string& bytes) { return tmp.write(name, bytes); }
    // Queues the key text for the viewer to read; a name in brackets such as [DBUG] or [DTAB]
    // stands for one key.
    static void keys(const char* text) { keystr_parse(text, -1); }

    TempDir tmp;
    EnvGuard env;
    DisplaySettings saved{};
    Rows before_chars;
    std::vector<unsigned char> before_attrs;
    int fds = 0;
};

TEST_F(Help, HeaderMatchAndGeometry)
{
    const struct {
        const char* header; // after "##"
        const char* topic;
        int match;
        // Row, column, height, width and a flag, in the order the header lists them.
        std::array<int, HG_COUNT> geom;
    } cases[] = {
        {"(5,10) intro", "intro", 1, {5, 1, 10, 80, 0}},
        {"(3,5,12,40,1) a b", "b", 1, {3, 5, 12, 40, 1}},
        {"(3,5,12,40) a b", "a", 1, {3, 5, 12, 40, 0}},
        {"(1,1,24,80) x", "x", 1, {1, 1, 24, 80, 0}},
        {" x", "x", 1, {1, 1, 24, 80, 0}},
        {"  (0,4)   x", "x", 1, {1, 1, 4, 80, 0}},
        {"( -3 , 6 )x", "x", 1, {1, 1, 6, 80, 0}},
        {"intro", "INTRO", 1, {1, 1, 24, 80, 0}},
        {" one,two, ,three", "three", 1, {1, 1, 24, 80, 0}},
        {" one,two three", "tw", 0, {-9, -9, -9, -9, -9}},
        {"(5,10 intro", "intro", 0, {-9, -9, -9, -9, -9}},
        {"(5) intro", "intro", 1, {1, 1, 24, 80, 0}},
        {"(2,3,4,5,6,7) z", "z", 1, {2, 3, 4, 5, 6}},
        {"", "x", 0, {-9, -9, -9, -9, -9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        std::string text = c.header;
        // Each slot starts at -9, so a header that does not match must leave all five slots
        // untouched.
        int g[HG_COUNT] = {-9, -9, -9, -9, -9};
        // helpmatch is given a writable copy of the header. Topics match without regard to case,
        // and only whole words count, so "tw" does not match "two".
        EXPECT_EQ(helpmatch(text.data(), c.topic, g), c.match);
        EXPECT_EQ(std::vector<int>(g, g + HG_COUNT), std::vector<int>(c.geom.begin(), c.geom.end()));
    }

    std::string words = " , alpha,,beta  gamma, ";
    char* pos = words.data();
    std::vector<std::string> got;
    // helpword moves pos along the text and returns the next word, with commas and spaces both
    // acting as separators. Empty words are skipped, and null is returned once the text runs out.
    while (char* w = helpword(&pos))
        got.emplace_back(w);
    EXPECT_EQ(got, (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

TEST_F(Help, GeometryFit)
{
    const struct {
        std::array<int, 4> in; // row, column, height, width
        std::array<int, 4> out;
        int full;
    } cases[] = {
        {{5, 1, 10, 80}, {5, 1, 10, 80}, 0},
        {{3, 5, 12, 40}, {3, 5, 12, 40}, 0},
        {{1, 1, 24, 80}, {1, 1, 24, 80}, 1},
        {{3, 5, 24, 40}, {1, 5, 20, 40}, 0},
        {{1, 1, 20, 80}, {1, 1, 20, 80}, 1},
        {{1, 1, 19, 80}, {1, 1, 19, 80}, 0},
        {{2, 1, 24, 80}, {1, 1, 24, 80}, 1},
        {{5, 1, 30, 100}, {1, 1, 24, 80}, 1},
        {{10, 70, 5, 20}, {10, 61, 5, 20}, 0},
        {{15, 1, 10, 80}, {11, 1, 10, 80}, 0},
        {{0, 0, 10, 10}, {1, 1, 10, 10}, 0},
        {{-4, 90, 3, 3}, {1, 78, 3, 3}, 0},
        // Too small for a border round one cell: the whole screen.
        {{1, 1, 2, 80}, {1, 1, 24, 80}, 1},
        {{5, 5, 10, 2}, {1, 1, 24, 80}, 1},
        {{5, 5, 0, 0}, {1, 1, 24, 80}, 1},
        {{5, 5, -7, 30}, {1, 1, 24, 80}, 1},
        // Numbers of ten or more digits come in saturated.
        {{INT_MAX, INT_MAX, 10, 40}, {11, 41, 10, 40}, 0},
        {{INT_MIN, 5, INT_MAX, INT_MAX}, {1, 1, 24, 80}, 1},
    };
    for (const auto& c : cases) {
        std::array<int, 4> g = c.in;
        SCOPED_TRACE(::testing::Message() << g[0] << "," << g[1] << "," << g[2] << "," << g[3]);
        EXPECT_EQ(helpgeom_fit(&g[0], &g[1], &g[2], &g[3]), c.full);
        EXPECT_EQ(g, c.out);
    }
}

TEST_F(Help, LineEndsAndSections)
{
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"lf", help_text("\n", true)},
        {"cr", help_text("\r", true)},
        {"crlf", help_text("\r\n", true)},
        {"no last line end", help_text("\n", false)},
        {"ctrl-z", help_text("\r\n", true) + "\x1a## ghost\r\nhidden\r\n"},
        {"ctrl-z in a line", help_text("\n", false) + "\x1a" + "junk\n## ghost\nhidden\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::string path = file("h.hlp", f.bytes);

        // A null topic selects the lines before the first header. Such a section fills the screen,
        // with 20 text rows and 78 columns inside the frame.
        ASSERT_EQ(helpload(path.c_str(), nullptr), 0);
        HelpViewInfo v = helpview_info();
        EXPECT_EQ(v.nlines, 2);
        EXPECT_TRUE(v.fullscreen);
        EXPECT_EQ(v.rows, 20);
        EXPECT_EQ(v.cols, 78);
        helppage();
        EXPECT_EQ(cells(1, 1, 78), padded("pre one", 78));
        EXPECT_EQ(cells(2, 1, 78), padded("pre two", 78));
        EXPECT_EQ(cells(3, 1, 78), std::string(78, ' '));
        helpclose();
        expect_restored("no topic");

        // "START" matches the header word "Start" because topics are compared without regard to
        // case.
        ASSERT_EQ(helpload(path.c_str(), "START"), 0);
        v = helpview_info();
        EXPECT_EQ(v.nlines, 4) << "the comment takes no line, the anchor does";
        // Index 2 is the anchor line, for which helpview_line gives -1; the next line is ordinary
        // text.
        EXPECT_EQ(helpview_line(2), -1);
        EXPECT_NE(helpview_line(3), -1);
        EXPECT_EQ(v.widest, static_cast<int>(std::strlen("@@@ Install, Setup a")));
        ASSERT_EQ(v.nkws, 2);
        const char* w;
        // Each keyword gives back the index of the line of its anchor, here 2. The one-letter "a"
        // is not stored.
        EXPECT_EQ(helpview_keyword(0, &w), 2);
        EXPECT_STREQ(w, "Install");
        EXPECT_EQ(helpview_keyword(1, &w), 2);
        EXPECT_STREQ(w, "Setup");
        helppage();
        EXPECT_EQ(cells(1, 1, 78), padded("Intro line 1", 78));
        EXPECT_EQ(cells(2, 1, 78), padded("Intro line 2", 78));
        EXPECT_EQ(cells(3, 1, 78), std::string(78, ' ')) << "the anchor ends the page";
        helpclose();
        dialogs_reset_for_test();
        expect_restored("intro");

        // "(5,10)" gives a box 10 rows high with 8 rows of text. Its frame starts on screen row 4,
        // so the text starts on row 5.
        ASSERT_EQ(helpload(path.c_str(), "other"), 0);
        v = helpview_info();
        EXPECT_EQ(v.nlines, 1);
        EXPECT_FALSE(v.fullscreen);
        EXPECT_EQ(v.rows, 8);
        helppage();
        EXPECT_EQ(cells(5, 1, 78), padded("Other 1", 78)) << "the last line, with or without its line end";
        EXPECT_EQ(cells(6, 1, 78), std::string(78, ' '));
        helpclose();
        expect_restored("other");

        EXPECT_EQ(helpload(path.c_str(), "ghost"), -1) << "nothing after a Ctrl-Z";
        EXPECT_EQ(helpload(path.c_str(), "missing"), -1);
        expect_restored("missing");
    }
    // A file that cannot be opened fails the load and leaves errnum and errfile set for a later
    // error report.
    EXPECT_EQ(helpload(tmp.file("nonexistent").c_str(), nullptr), -1);
    EXPECT_EQ(errnum, -1);
    EXPECT_EQ(std::string(errfile), tmp.file("nonexistent")) << "a report that follows names the file";
    expect_restored("no file");
}

TEST_F(Help, SectionsWithoutLines)
{
    std::string path = file("h.hlp", "## empty\n# only a comment\n## next\ntext\n");
    // A section that holds only a comment counts as not found, and so does a file with nothing
    // before its first header.
    EXPECT_EQ(helpload(path.c_str(), "empty"), -1);
    EXPECT_EQ(helpload(path.c_str(), nullptr), -1) << "nothing before the first header";
    EXPECT_EQ(helpload(path.c_str(), "next"), 0);
    EXPECT_EQ(helpview_info().nlines, 1);
    helpclose();
    expect_restored("sections");
}

TEST_F(Help, LongLinesAreReadWhole)
{
    // Pieces of 79 or 511 characters must not be taken for lines of their own.
    std::string bytes = std::string(79, 'x') + "## ghost\n" +                   // a text line
                        "## " + std::string(100, ' ') + "first, target\n" +     // a long header
                        "Target body\n" +                                        //
                        "#" + std::string(600, 'c') + "## ghost2\n" +            // a long comment
                        std::string(511, 'z') + "## and more\n" +                // a long text line
                        "@@@ " + std::string(20, 'w') + std::string(520, ' ') + "@@@ Later\n" + //
                        "## other\nbody\n";
    std::string path = file("long.hlp", bytes);
    EXPECT_EQ(helpload(path.c_str(), "ghost"), -1);
    EXPECT_EQ(helpload(path.c_str(), "ghost2"), -1);
    EXPECT_EQ(helpload(path.c_str(), "more"), -1);
    ASSERT_EQ(helpload(path.c_str(), "target"), 0);
    HelpViewInfo v = helpview_info();
    // The 522-character line is shown as a 511-character line followed by "## and more". The
    // anchor line's overflow makes neither a line nor a keyword.
    EXPECT_EQ(v.nlines, 4) << "body, the long line in two pieces, the anchor";
    EXPECT_EQ(v.widest, 511);
    EXPECT_EQ(helpview_line(3), -1);
    ASSERT_EQ(v.nkws, 1) << "the rest of the anchor line gives no words";
    const char* w;
    helpview_keyword(0, &w);
    // The anchor word is cut to its first 15 characters.
    EXPECT_EQ(std::string(w), std::string(15, 'w'));
    helppage();
    EXPECT_EQ(cells(1, 1, 78), padded("Target body", 78));
    EXPECT_EQ(cells(2, 1, 78), std::string(78, 'z'));
    EXPECT_EQ(cells(3, 1, 78), padded("## and more", 78)) << "the rest of the long line";
    helpclose();
    expect_restored("long lines");
}

// A line that fills a piece exactly, right before its line end: the line
// end makes no empty line of its own, whichever line end it is.
TEST_F(Help, LineEndRightBehindAFullPiece)
{
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(eol));
        // The 76 letters plus "## " make 79 characters. The 511-character text line and the "#"
        // plus 510-character comment each exactly fill a 511-character piece, so the line end
        // arrives at the start of the next read.
        std::string bytes = "## " + std::string(76, 'h') + eol + // fills the header search's piece
                            "## target" + eol + std::string(511, 'a') + eol + "#" + std::string(510, 'c') + eol +
                            "second" + eol + "## other" + eol;
        std::string path = file("full.hlp", bytes);
        ASSERT_EQ(helpload(path.c_str(), "target"), 0);
        HelpViewInfo v = helpview_info();
        EXPECT_EQ(v.nlines, 2) << "the long line and the last, the comment takes none";
        EXPECT_EQ(v.widest, 511);
        helppage();
        EXPECT_EQ(cells(1, 1, 78), std::string(78, 'a'));
        EXPECT_EQ(cells(2, 1, 78), padded("second", 78));
        EXPECT_EQ(cells(3, 1, 78), std::string(78, ' '));
        helpclose();
        expect_restored("full pieces");
    }
}

TEST_F(Help, AnchorWords)
{
    const struct {
        const char* words; // after "@@@"
        std::vector<std::string> want;
    } cases[] = {
        {" Install, Setup", {"Install", "Setup"}},
        {" a", {}},
        {" a bc", {"bc"}},
        {",,one,,two,,", {"one", "two"}},
        {" Alpha alpha ALPHA beta", {"Alpha", "beta"}},
        {" abcdefghijklmnopqrst abcdefghijklmnoXYZ", {"abcdefghijklmno"}},
        {" first\rsecond", {"first"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        // Resets the keyword list so that each case starts empty.
        dialogs_reset_for_test();
        helpanchor(c.words, 7);
        std::vector<std::string> got;
        const char* w;
        for (int i = 0; helpview_keyword(i, &w) == 7; ++i)
            got.emplace_back(w);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(helpview_info().nkws, static_cast<int>(c.want.size()));
    }

    // The list grows past its first 16 entries.
    dialogs_reset_for_test();
    for (int i = 0; i < 40; ++i)
        helpanchor((" word" + std::to_string(i) + " word" + std::to_string(i % 20)).c_str(), i);
    ASSERT_EQ(helpview_info().nkws, 40);
    const char* w;
    EXPECT_EQ(helpview_keyword(39, &w), 39);
    EXPECT_STREQ(w, "word39");
}

// Section lines: "T" text, "@" anchor.
std::string section_of(const std::string& shape)
{
    // Section s: a '@' at index i becomes the anchor "@@@ k<i>", and any other character becomes
    // "line <i>", so the line index equals the character's index.
    std::string s = "## s\n";
    for (size_t i = 0; i < shape.size(); ++i)
        s += shape[i] == '@' ? "@@@ k" + std::to_string(i) + "\n" : "line " + std::to_string(i) + "\n";
    return s;
}

TEST_F(Help, Scrolling)
{
    const std::string five_anchor_rest = std::string(5, 'T') + "@" + std::string(34, 'T') + "@" + std::string(4, 'T');
    const std::string short_pages = "TTTTT@TTT@@TTT";
    const std::string plain = std::string(45, 'T');
    const int U = K_UTAB, D = K_DTAB, UP = K_CRUP, DN = K_CDWN, H = K_HOME;
    const struct {
        const std::string* shape;
        std::vector<int> keys;
        int top;
    } cases[] = {
        {&five_anchor_rest, {D}, 6},
        {&five_anchor_rest, {D, D}, 26},
        {&five_anchor_rest, {D, D, D}, 41},
        {&five_anchor_rest, {D, D, D, D}, 41},
        {&five_anchor_rest, {D, D, D, U}, 20},
        {&five_anchor_rest, {D, D, U}, 6},
        {&five_anchor_rest, {D, U}, 0},
        {&five_anchor_rest, {D, D, H}, 0},
        {&five_anchor_rest, {DN}, 0},
        {&five_anchor_rest, {D, DN}, 7},
        {&five_anchor_rest, {D, DN, DN, UP}, 7},
        {&five_anchor_rest, {D, UP}, 6},
        {&five_anchor_rest, {D, D, DN}, 26},
        {&short_pages, {D}, 6},
        {&short_pages, {D, D}, 11},
        {&short_pages, {D, D, D}, 11},
        {&short_pages, {D, D, U}, 0},
        {&plain, {D}, 20},
        {&plain, {D, D}, 40},
        {&plain, {D, D, D}, 40},
        {&plain, {D, D, U}, 20},
        {&plain, {D, U}, 0},
        {&plain, {D, DN}, 21},
        {&plain, {D, DN, U}, 1},
        {&plain, {D, DN, U, U}, 0},
        {&plain, {DN, DN, DN}, 3},
        {&plain, {D, DN, DN, DN, DN, DN, DN}, 25},
        {&plain, {UP}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << *c.shape << " keys " << ::testing::PrintToString(c.keys));
        dialogs_reset_for_test();
        std::string path = file("s.hlp", section_of(*c.shape));
        // Each case loads the section afresh, and helppage runs after every key just as the viewer
        // would repaint.
        ASSERT_EQ(helpload(path.c_str(), "s"), 0);
        ASSERT_EQ(helpview_info().rows, 20);
        for (int k : c.keys) {
            EXPECT_EQ(helpkey(k), 0);
            helppage();
        }
        EXPECT_EQ(helpview_info().top, c.top);
    }
    dialogs_reset_for_test();
    expect_restored("scrolling");
}

TEST_F(Help, ColumnsAndLeaving)
{
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += static_cast<char>('0' + i % 10);
    std::string path = file("w.hlp", "##(3,5,12,40) w\n" + wide + "\nshort\n");
    ASSERT_EQ(helpload(path.c_str(), "w"), 0);
    // The box is 40 columns wide, so 38 columns are left inside the frame.
    EXPECT_EQ(helpview_info().cols, 38);
    const struct {
        int key, hoff;
    } steps[] = {
        {K_CRGT, 1}, {K_CRGT, 2}, {K_CLFT, 1}, {K_CLFT, 0}, {K_CLFT, 0}, {K_RTAB, 38},
        {K_RTAB, 62}, {K_RTAB, 62}, {K_CRGT, 62}, {K_LTAB, 24}, {K_LTAB, 0}, {K_RTAB, 38}, {K_HOME, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(helpkey(s.key), 0);
        EXPECT_EQ(helpview_info().hoff, s.hoff) << s.key;
    }
    helpkey(K_RTAB);
    helppage();
    EXPECT_EQ(cells(3, 5, 38), wide.substr(38, 38));
    EXPECT_EQ(cells(4, 5, 38), std::string(38, ' ')) << "a short line scrolled away";
    // These keys make helpkey return 2, which ends the viewer; the keys below it return 0 and the
    // viewer stays open.
    for (int k : {int(K_ENTR), int('X'), int('x'), int(K_BRKY)})
        EXPECT_EQ(helpkey(k), 2) << k;
    for (int k : {int('q'), int(K_SAVE), int(K_AFTERHELP), -1})
        EXPECT_EQ(helpkey(k), 0) << k;
    helpclose();

    // Lines that fit: the column keys do nothing.
    path = file("n.hlp", "## n\nshort\n");
    ASSERT_EQ(helpload(path.c_str(), "n"), 0);
    // Every line fits in the window, so the column keys have nothing to scroll.
    helpkey(K_CRGT);
    helpkey(K_RTAB);
    EXPECT_EQ(helpview_info().hoff, 0);
    helpclose();
    expect_restored("columns");
}

TEST_F(Help, PagingByStuffedKeys)
{
    std::string body = section_of(std::string(5, 'T') + "@" + std::string(30, 'T'));
    std::string path = file("p.hlp", body);
    // Five snapshots are taken: at the top (0), after one page down (6), after one line down (7),
    // after a page up (0), and after two pages down (6 and then 26). The x then leaves the viewer.
    keys("[DBUG][DTAB][DBUG][CDWN][DBUG][UTAB][DBUG][DTAB][DTAB][DBUG]x");
    EXPECT_EQ(showhelp(path.c_str(), "s"), 0);
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(cells(shots[0], 1, 1, 78), padded("line 0", 78));
    EXPECT_EQ(cells(shots[0], 5, 1, 78), padded("line 4", 78));
    EXPECT_EQ(cells(shots[0], 6, 1, 78), std::string(78, ' '));
    EXPECT_EQ(cells(shots[1], 1, 1, 78), padded("line 6", 78));
    EXPECT_EQ(cells(shots[1], 20, 1, 78), padded("line 25", 78));
    EXPECT_EQ(cells(shots[2], 1, 1, 78), padded("line 7", 78));
    EXPECT_EQ(cells(shots[3], 1, 1, 78), padded("line 0", 78));
    EXPECT_EQ(cells(shots[4], 1, 1, 78), padded("line 26", 78));
    EXPECT_EQ(cells(shots[4], 10, 1, 78), padded("line 35", 78));
    EXPECT_EQ(cells(shots[4], 11, 1, 78), std::string(78, ' '));
    // The frame and the divider.
    const Rows& s = shots[0];
    EXPECT_EQ(s[0][0], 7);
    EXPECT_EQ(s[23][79], 3);
    EXPECT_EQ(s[21][0], 4);
    EXPECT_EQ(s[21][79], 6);
    EXPECT_EQ(s[21][40], 0);
    // The help uses rows 0 to 23, with its bottom frame on row 23.
    EXPECT_EQ(s[24], before_chars[24]) << "the console's last row is not the help's";
    EXPECT_EQ(attr_shots[0][1 * 80 + 1], HELP_N) << "text in the Help colours";
    EXPECT_EQ(attr_shots[0][1 * 80 + 70], HELP_N) << "and the blanks after it";
    EXPECT_EQ(attr_shots[0][0], HELP_N) << "so is the frame";
    expect_restored("paging");
    EXPECT_EQ(currow, 7);
    EXPECT_EQ(curcol, 9);
    EXPECT_EQ(attrnormal, TEXT_N) << "the caller's pair is back";
}

TEST_F(Help, Footers)
{
    auto footer = [](const Rows& r) { return r[22]; };
    auto has = [](const std::string& row, const char* text) { return row.find(text) != std::string::npos; };

    // Full screen, no keywords, one page.
    std::string path = file("f1.hlp", "## s\none\ntwo\n");
    keys("[DBUG]x");
    showhelp(path.c_str(), "s");
    ASSERT_EQ(shots.size(), 1u);
    std::string f = footer(shots[0]);
    EXPECT_TRUE(has(f, "-Exit Help")) << f;
    EXPECT_FALSE(has(f, "Arrows")) << f;
    EXPECT_FALSE(has(f, "Search")) << f;
    // The footer is on row 22, inside the frame. The "Last page" marker takes columns 67 to 77.
    EXPECT_EQ(f.substr(1, 1), " ") << "the footer starts at the frame's inside column 1";
    EXPECT_EQ(f.substr(67, 11), " Last page ");
    EXPECT_EQ(f[0], 10) << "inside the frame";

    // Keywords, more than one screen: arrows, search, no last page marker.
    shots.clear();
    // A page of 30 lines followed by an anchor needs more than one screen and has a keyword, so
    // the footer offers the arrows and the search.
    path = file("f2.hlp", section_of(std::string(30, 'T') + "@"));
    keys("[DBUG][DTAB][DBUG]x");
    showhelp(path.c_str(), "s");
    ASSERT_EQ(shots.size(), 2u);
    f = footer(shots[0]);
    EXPECT_TRUE(has(f, "Arrows")) << f;
    EXPECT_TRUE(has(f, "-Search")) << f;
    EXPECT_FALSE(has(f, "Last page")) << f;
    f = footer(shots[1]);
    EXPECT_FALSE(has(f, "Arrows")) << f;
    EXPECT_TRUE(has(f, "Last page")) << f;

    // A box with wide lines brings the arrows back; the footer is in the Text pair.
    shots.clear();
    // The lines are 40 wide but the box leaves only 28 columns, so the arrows are offered even
    // though the section fits on one page.
    path = file("f3.hlp", "##(3,5,8,30) s\n" + std::string(40, 'w') + "\n");
    keys("[DBUG]x");
    showhelp(path.c_str(), "s");
    ASSERT_EQ(shots.size(), 1u);
    f = footer(shots[0]);
    EXPECT_TRUE(has(f, "Arrows")) << f;
    EXPECT_EQ(f.substr(67, 11), " Last page ");
    EXPECT_EQ(shots[0][20], std::string(80, '\0')) << "the divider row";
    EXPECT_EQ(shots[0][21], std::string(80, ' '));
    const std::vector<unsigned char>& a = attr_shots.back();
    EXPECT_EQ(a[20 * 80 + 40], TEXT_N) << "the divider in the Text colours";
    EXPECT_EQ(a[22 * 80 + 0], TEXT_N) << "so is the footer";
    EXPECT_EQ(a[3 * 80 + 5], HELP_N) << "the box in the Help colours";
    expect_restored("footers");
}

TEST_F(Help, BoxesAndShadows)
{
    // Shadows 2 columns wide and 1 row high, to the right of the box and below it.
    display.shadowcols = 2;
    display.shadowrows = 1;
    const struct {
        const char* header;
        int row, col, width, height; // the frame on the screen
    } cases[] = {
        {"##(3,5,12,40,1) a b", 2, 4, 40, 12},
        {"##(5,10) intro", 4, 0, 80, 10},
        {"##(5,50,10,40,1) edge", 4, 40, 40, 10},
        {"##(15,1,10,80,1) low", 10, 0, 80, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        shots.clear();
        std::string path = file("b.hlp", std::string(c.header) + "\nfirst\nsecond\n");
        // The topic is the header's last word.
        std::string topic = std::string(c.header).substr(std::string(c.header).rfind(' ') + 1);
        keys("[DBUG]x");
        EXPECT_EQ(showhelp(path.c_str(), topic.c_str()), 0);
        ASSERT_EQ(shots.size(), 1u);
        const Rows& s = shots[0];
        EXPECT_EQ(s[c.row][c.col], 7) << "top left corner";
        EXPECT_EQ(s[c.row + c.height - 1][c.col + c.width - 1], 3) << "bottom right corner";
        EXPECT_EQ(cells(s, c.row + 1, c.col + 1, c.width - 2), padded("first", c.width - 2));
        EXPECT_EQ(cells(s, c.row + 2, c.col + 1, 6), "second");
        // Nothing wraps onto the row below the box's rows.
        for (int r = c.row; r <= c.row + c.height; ++r)
            if (r < 20 && c.col >= 2 && c.col + c.width >= 80) {
                // A box that reaches the right edge has its shadow beyond column 80; that shadow
                // must not appear in the first cells of the next row.
                EXPECT_EQ(s[r + 1].substr(0, 2), before_chars[r + 1].substr(0, 2)) << r;
            }
        EXPECT_EQ(s[20], std::string(80, '\0'));
        expect_restored(c.header);
    }
}

TEST_F(Help, ARemoteHearsOfTheBoxFooterAndTheFrames)
{
    std::string path = file("b.hlp", "##(3,5,12,40,1) a\ntext\n");
    // Records every popup open and close the viewer reports while it is alive.
    RecordingRemote remote;
    ASSERT_EQ(helpload(path.c_str(), "a"), 0);
    helpclose();
    const int box = WIN_HELP | WIN_SHADOW | WIN_BORDER;
    // The footer popup is opened first and closed last, so it encloses the box. Only the box's
    // open carries the help, shadow and border flags.
    EXPECT_EQ(remote.calls, (std::vector<std::string>{"popup open 20,0 80x4 flags 0",
                                                      "popup open 2,4 40x12 flags " + std::to_string(box),
                                                      "popup close 2,4 40x12 flags 0", "popup close 20,0 80x4 flags 0"}));
    expect_restored("remote");
}

TEST_F(Help, ShadowCellsAreDrawn)
{
    display.shadowcols = 2;
    display.shadowrows = 1;
    std::string path = file("b.hlp", "##(3,5,12,40,1) a\ntext\n");
    ASSERT_EQ(helpload(path.c_str(), "a"), 0);
    // The frame covers rows 2–13 and columns 4–43, so the right shadow falls on columns 44–45 and
    // the bottom shadow on row 14; column 46 is outside the shadow.
    EXPECT_EQ(attr_at(5, 44), 0x08) << "right shadow band";
    EXPECT_EQ(attr_at(14, 10), 0x08) << "bottom shadow band";
    EXPECT_NE(attr_at(5, 46), 0x08);
    helpclose();
    expect_restored("shadow");
}

TEST_F(Help, BreakLeavesTheViewer)
{
    std::string path = file("p.hlp", section_of(std::string(30, 'T')));
    keys("[DTAB][DBUG][BRKY]x");
    EXPECT_EQ(showhelp(path.c_str(), "s"), 0);
    EXPECT_EQ(shots.size(), 1u);
    // The break ends the viewer, so the x stays unread in the queue. The break depth is back to
    // zero once the viewer returns.
    EXPECT_EQ(keystr_count(), 1) << "the break ended the viewer before the x";
    EXPECT_EQ(brk_depth(), 0);
    expect_restored("break");
    EXPECT_EQ(attrnormal, TEXT_N);
}

TEST_F(Help, EndOfInputLeavesTheViewer)
{
    std::string path = file("p.hlp", "## s\ntext\n");
    // No keys are queued, so the viewer leaves when input runs out and still returns 0.
    EXPECT_EQ(showhelp(path.c_str(), "s"), 0);
    expect_restored("end of input");
}

TEST_F(Help, SearchList)
{
    std::string body = "## s\n" + std::string("intro\n") + "@@@ Install, Setup\n" + "install text\n" +
                       "@@@ Zeta\n" + "zeta text\n";
    std::string path = file("k.hlp", body);
    // [GRAF] opens the keyword list. Typing "zeta" and Enter goes to that anchor's lines, "Set"
    // finds Setup, and Home goes back to the first page of the section.
    keys("[GRAF]zeta\r[DBUG][GRAF]Set\r[DBUG][HOME][DBUG]x");
    EXPECT_EQ(showhelp(path.c_str(), "s"), 0);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(cells(shots[0], 1, 1, 78), padded("zeta text", 78));
    EXPECT_EQ(cells(shots[1], 1, 1, 78), padded("install text", 78));
    EXPECT_EQ(cells(shots[2], 1, 1, 78), padded("intro", 78));
    expect_restored("search");

    // Opened on the list when asked to; without keywords on the first page.
    env.set("QXHELPAUTOGOTO", "YES");
    // The base settings are reset so that the new variable is read.
    base_reset_for_test();
    shots.clear();
    // With the variable set, the viewer opens on the keyword list, so the typed text goes to the
    // list straight away. A file without keywords still opens on its first page.
    keys("zeta\r[DBUG]x");
    EXPECT_EQ(showhelp(path.c_str(), "s"), 0);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(cells(shots[0], 1, 1, 78), padded("zeta text", 78));
    shots.clear();
    path = file("n.hlp", "## s\nplain\n");
    keys("[DBUG]x");
    EXPECT_EQ(showhelp(path.c_str(), "s"), 0);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(cells(shots[0], 1, 1, 78), padded("plain", 78));
    expect_restored("autogoto");
}

class HelpByName : public Help {
protected:
    void SetUp() override
    {
        Help::SetUp();
        // zr/lib under QXPROG is the program's help directory, and hd serves as QXHELPDIR.
        make_dirs(tmp.file("zr/lib"));
        make_dirs(tmp.file("hd"));
    }
};

TEST_F(HelpByName, Directories)
{
    write_file(tmp.file("hd/a.hlp"), "## t\nfrom helpdir\n");
    write_file(tmp.file("zr/lib/a.hlp"), "## t\nfrom prog\n## u\nonly prog\n");
    env.set("QXHELPDIR", tmp.file("hd"));
    base_reset_for_test();
    const struct {
        const char* topic;
        const char* shown;
    } cases[] = {{"t", "from helpdir"}, {"u", "only prog"}};
    for (const auto& c : cases) {
        shots.clear();
        keys("[DBUG]x");
        EXPECT_EQ(helpbyname("a.hlp", c.topic), 0);
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_EQ(cells(shots[0], 1, 1, 78), padded(c.shown, 78));
    }
    env.unset("QXHELPDIR");
    base_reset_for_test();
    shots.clear();
    keys("[DBUG]x");
    EXPECT_EQ(helpbyname("a.hlp", "t"), 0);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(cells(shots[0], 1, 1, 78), padded("from prog", 78));
    expect_restored("directories");
}

TEST_F(HelpByName, NoHelp)
{
    auto screen_text = [](const Rows& r) {
        std::string all;
        for (const std::string& row : r)
            all += row + "\n";
        return all;
    };
    const struct {
        const char* nohelp;
        const char* why;
        bool box;
        std::vector<std::string> shown;
    } cases[] = {
        {nullptr, nullptr, true, {"No help available."}},
        {"NO", nullptr, false, {}},
        {nullptr, "YES", true, {"No help available.", "Filename='" + tmp.file("zr/lib/x.hlp") + "'", "Topic='top'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.nohelp ? c.nohelp : "-") << (c.why ? c.why : "-"));
        // Each case sets its variables on its own guard, so the next case starts without them.
        EnvGuard local;
        if (c.nohelp)
            local.set("QXNOHELP", c.nohelp);
        if (c.why)
            local.set("QXWHYNOHELP", c.why);
        base_reset_for_test();
        shots.clear();
        // Enter closes the message box. drop_keys clears whatever is left in the queue when no box
        // was shown.
        keys("[DBUG]\r");
        EXPECT_EQ(helpbyname("x.hlp", "top"), -1);
        ASSERT_EQ(shots.size(), c.box ? 1u : 0u);
        for (const std::string& s : c.shown)
            EXPECT_NE(screen_text(shots[0]).find(s), std::string::npos) << s;
        drop_keys();
        expect_restored("no help");
    }
}

TEST_F(HelpByName, LongPathsAreRefused)
{
    // A directory whose path with the name would be cut so that it names an
    // existing help file: the cut path must not be opened.
    std::string dir = tmp.file(std::string(200, 'd')) + "/" + std::string(200, 'e');
    make_dirs(dir);
    // The directory, a slash and this name together come to exactly 511 characters. The name asked
    // for adds "more", so cutting that path to 511 characters would give the file written below.
    std::string name_start(511 - dir.size() - 1, 'n');
    write_file(dir + "/" + name_start, "## t\nwrong file\n");
    env.set("QXHELPDIR", dir);
    // With QXNOHELP=NO a refused lookup shows no box, so no snapshot may be taken.
    env.set("QXNOHELP", "NO");
    base_reset_for_test();
    keys("[DBUG]x");
    EXPECT_EQ(helpbyname((name_start + "more").c_str(), "t"), -1);
    EXPECT_TRUE(shots.empty());
    drop_keys();
    expect_restored("long path");
}

} // namespace
