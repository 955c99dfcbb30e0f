/*
 * Tests message boxes: where msgboxon places and sizes a box, how text lines are split, cut and
 * dropped, which keys msgbox accepts as answers, and how window styles and shadows are drawn. The
 * fixture uses plain box characters and a known screen pattern, so box rows compare as byte
 * strings, and each test checks screen_untouched after the box is gone. Other tests check that
 * errno, the cursor, the break depth and the working attribute come back unchanged. This holds
 * when input ends, when a break arrives during the wait, and when a break arrives while drawing,
 * which a console backend raises on its first write.
 */
#include "support/dialog_fixture.h"

#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "dialogs/msgbox.h"
#include "dialogs/prompt.h"
#include "terminal/scrtext.h"
#include "dialogs/testreset.h"

#include <cerrno>
#include <string>

namespace {

// Cell codes of the plain borders: the top row is TL, H repeated, TR; the sides are V; the bottom
// starts with BL and ends with BR.
constexpr char H = static_cast<char>(255), V = 10, TL = 7, TR = 9, BL = 1, BR = 3;
// Its displayed length, from msglen, sets the narrowest box: prompt_len + 4 cells wide.
const char DEFAULT_PROMPT[] = " Press \\{\\KZ:[ENTR]}  ";

class Boxes : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        plain_boxes();
        ColorScheme& s = colorscheme;
        // Distinct attributes, so the style tests can tell which pair a box was drawn in.
        s.PopupInverse = 0x71;
        s.ErrorNormal = 0x4F, s.ErrorInverse = 0x74;
        s.HelpNormal = 0x2F, s.HelpInverse = 0x72;
        // A break that goes on past the box stops here.
        brk_set(BrkDisp{BrkDisp::Ignore, nullptr});
        show_pattern(25);
        prompt_len = msglen(DEFAULT_PROMPT);
    }
    // The cells of the box's row from its left border to its right border.
    static std::string box_row(const msgboxrec* rec, int i)
    {
        // Starts at the box's column and spans the block width, which includes any shadow columns.
        return plane_row(rec->row + i).substr(rec->col, rec->block->width);
    }

    int prompt_len = 0;
};

TEST_F(Boxes, LayoutOfACentredBox)
{
    msgboxrec* rec = msgboxon("Hello", -1, -1, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    int w = prompt_len + 4;
    // A 3-row box is centred at row (24 - 3) / 2 = 10.
    EXPECT_EQ(rec->row, (24 - 3) / 2);
    EXPECT_EQ(rec->col, (80 - w) / 2);
    EXPECT_EQ(rec->block->width, w);
    EXPECT_EQ(rec->block->height, 3);
    EXPECT_EQ(box_row(rec, 0), TL + std::string(w - 2, H) + TR);
    // The text begins one blank inside the left border and is padded to the right border.
    EXPECT_EQ(box_row(rec, 1), V + std::string(" Hello") + std::string(w - 8, ' ') + V);
    std::string bottom = box_row(rec, 2);
    EXPECT_EQ(bottom.substr(0, 3), std::string({BL, H, H}));
    EXPECT_EQ(bottom.substr(3, 7), " Press ");
    EXPECT_EQ(bottom.substr(w - 3, 3), std::string("  ") + BR) << "the prompt ends left of the corner";
    // Row 12 is the bottom row (10 + 2), where the prompt sits.
    EXPECT_EQ(currow, 12);
    EXPECT_EQ(curcol, rec->col + w - 2) << "the cursor on the prompt's last cell";
    EXPECT_EQ(rec->prompt, std::string(DEFAULT_PROMPT));
    EXPECT_EQ(msgboxoff(rec), 1);
    // msgboxoff returns 1 for a box; NoBoxOutsideTheScreen shows it returns 0 for null.
    EXPECT_TRUE(screen_untouched());
}

TEST_F(Boxes, Geometry)
{
    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += "line " + std::to_string(i) + "\n";
    struct Case {
        std::string text;
        int row, col;
        int want_row, want_col, want_w, want_h;
    };
    const int pw = prompt_len + 4;
    // Worked cases: empty text gives height 2 with no text row; a trailing newline adds no line;
    // "abc\n\ndef" is 3 lines, height 5, row 9; 30 lines are cut to height 24 at row 0; 100 or 76
    // characters split into 2 lines in a 79-wide box; row 24, column 80 is pulled back to 21 and
    // 80 - pw.
    const Case cases[] = {
        {"", -1, -1, 11, (80 - pw) / 2, pw, 2},
        {"abc\n", -1, -1, 10, (80 - pw) / 2, pw, 3},
        {"abc\n\ndef", -1, -1, 9, (80 - pw) / 2, pw, 5},
        {thirty, -1, -1, 0, (80 - pw) / 2, pw, 24},
        {std::string(100, 'x'), -1, -1, 10, 0, 79, 4},
        {"one", 24, 80, 21, 80 - pw, pw, 3},
        {std::string(76, 'x'), 0, 0, 0, 0, 79, 4},
        {"one", 5, 7, 5, 7, pw, 3},
        {std::string(66, 'a') + "\\KZ\\KZ\\KZ", 3, -1, 3, 0, 80, 3},
    };
    for (const Case& c : cases) {
        msgboxrec* rec = msgboxon(c.text.c_str(), c.row, c.col, nullptr, nullptr);
        ASSERT_NE(rec, nullptr) << c.text;
        EXPECT_EQ(rec->row, c.want_row) << c.text;
        EXPECT_EQ(rec->col, c.want_col) << c.text;
        EXPECT_EQ(rec->block->width, c.want_w) << c.text;
        EXPECT_EQ(rec->block->height, c.want_h) << c.text;
        msgboxoff(rec);
        EXPECT_TRUE(screen_untouched()) << c.text;
    }
}

TEST_F(Boxes, LinesAreSplitAndCut)
{
    // The first line takes the 75 x's, then a blank; the 25 y's move to the next line.
    std::string text = std::string(75, 'x') + std::string(25, 'y');
    msgboxrec* rec = msgboxon(text.c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(box_row(rec, 1).substr(2, 76), std::string(75, 'x') + ' ');
    EXPECT_EQ(box_row(rec, 2).substr(2, 26), std::string(25, 'y') + ' ');
    msgboxoff(rec);

    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += "L" + std::to_string(i) + "\n";
    rec = msgboxon(thirty.c_str(), -1, -1, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(box_row(rec, 22).substr(2, 3), "L21");
    // A 24-row box holds 22 text lines between its borders, so the last line shown is L21.
    EXPECT_EQ(box_row(rec, 23)[0], BL) << "the 23rd line is dropped";
    msgboxoff(rec);

    // Displayed 78 cells: longer than the widest box leaves room for.
    std::string wide = std::string(66, 'a') + "\\KZ\\KZ\\KZ";
    rec = msgboxon(wide.c_str(), 3, -1, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    std::string row = box_row(rec, 1);
    EXPECT_EQ(row[0], V);
    EXPECT_EQ(row[78], ' ') << "one blank before the border";
    EXPECT_EQ(row[79], V) << "the line is cut, the border stays";
    EXPECT_EQ(box_row(rec, 2).substr(0, 2), std::string({BL, H})) << "nothing ran onto the next row";
    msgboxoff(rec);
    EXPECT_TRUE(screen_untouched());
}

TEST_F(Boxes, NoBoxOutsideTheScreen)
{
    // Row 25 or column 81 is refused, while 24 and 80 are pulled back onto the screen (see
    // Geometry).
    EXPECT_EQ(msgboxon("text", 25, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(msgboxon("text", 0, 81, nullptr, nullptr), nullptr);
    int depth = brk_depth();
    keystr_parse("[ENTR]", -1);
    // The refused box returns -1 before reading the scripted key or changing the break depth or
    // attributes.
    EXPECT_EQ(msgbox("text", 25, -1, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(keystr_count(), 1) << "no key is read";
    EXPECT_EQ(brk_depth(), depth);
    EXPECT_EQ(attrnormal, 7);
    EXPECT_TRUE(screen_untouched());
    EXPECT_EQ(msgboxoff(nullptr), 0);
}

TEST_F(Boxes, Answers)
{
    // Zero ends the list of allowed answers.
    const int yn[] = {'Y', 'N', 0};
    struct Case {
        const char* keys;
        const int* allowed;
        const char* pairs;
        int want;
    };
    // With no list, only Enter (13) answers; with one, other keys are skipped, lower case matches
    // upper, the pairs "JY" turn J into Y, and a break returns K_BRKY.
    const Case cases[] = {
        {"[ENTR]", nullptr, nullptr, 13},
        {"xy[ENTR]", nullptr, nullptr, 13},
        {"y", yn, nullptr, 'Y'},
        {"xqn", yn, nullptr, 'N'},
        {"j", yn, "JY", 'Y'},
        {"[BRKY]", yn, nullptr, K_BRKY},
    };
    for (const Case& c : cases) {
        keystr_parse(c.keys, -1);
        int depth = brk_depth();
        EXPECT_EQ(msgbox("Question?", 2, 3, c.allowed, nullptr, c.pairs), c.want) << c.keys;
        EXPECT_EQ(keystr_count(), 0) << c.keys;
        EXPECT_EQ(brk_depth(), depth) << c.keys;
        EXPECT_TRUE(screen_untouched()) << c.keys;
    }
}

TEST_F(Boxes, AnswerMapApplies)
{
    const int keys[] = {'S', 0};
    // answermap is indexed by letter minus 'A'; here a typed y answers 'S'.
    answermap['Y' - 'A'] = 'S';
    keystr_parse("y", -1);
    EXPECT_EQ(msgbox("Sure?", -1, -1, keys, nullptr, nullptr), 'S');
}

TEST_F(Boxes, StyleAppliesToItsCallAlone)
{
    // WIN_ERROR draws border and text in ErrorNormal (0x4F); the next box, given no style, uses
    // 0x1F again.
    msgboxrec* rec = msgboxon("E", 1, 1, nullptr, nullptr, WIN_ERROR);
    EXPECT_EQ(attr_at(1, 1), 0x4F) << "border";
    EXPECT_EQ(attr_at(2, 3), 0x4F) << "text";
    EXPECT_EQ(attrnormal, 7) << "the working pair is put back";
    msgboxrec* next = msgboxon("P", 10, 10, nullptr, nullptr);
    EXPECT_EQ(attr_at(10, 10), 0x1F);
    EXPECT_EQ(attr_at(11, 12), 0x1F);
    msgboxoff(next);
    msgboxoff(rec);
    EXPECT_TRUE(screen_untouched());

    keystr_parse("[ENTR][ENTR]", -1);
    // Both popups return the 13 of the Enter that closes them.
    EXPECT_EQ(errpopup("failed"), 13);
    EXPECT_EQ(msgpopup("note"), 13);
}

TEST_F(Boxes, KeepsErrnoCursorAndShadow)
{
    display.shadowcols = 2;
    display.shadowrows = 1;
    display.shadowattr = 8;
    cursor_to(20, 5);
    errno = ENOENT;
    msgboxrec* rec = msgboxon("x", 0, 0, nullptr, nullptr);
    EXPECT_EQ(errno, ENOENT);
    // A 2-column, 1-row shadow widens and heightens the block.
    EXPECT_EQ(rec->block->width, prompt_len + 4 + 2);
    EXPECT_EQ(rec->block->height, 3 + 1);
    // With the box on rows 0 to 2, the right shadow sits just past column prompt_len + 3 and the
    // bottom shadow on row 3.
    EXPECT_EQ(attr_at(1, prompt_len + 4), 8) << "right shadow";
    EXPECT_EQ(attr_at(3, 2), 8) << "bottom shadow";
    msgboxoff(rec);
    EXPECT_TRUE(screen_untouched());

    keystr_parse("[ENTR]", -1);
    cursor_to(20, 5);
    // At row 23, column 70 the shadow falls past the screen's edges.
    msgbox("x", 23, 70, nullptr, nullptr, nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(currow, 20) << "the cursor is put back";
    EXPECT_EQ(curcol, 5);
    EXPECT_TRUE(screen_untouched()) << "the shadow past the edges touched nothing";
}

int outer_breaks = 0;
void outer_handler() { ++outer_breaks; }

TEST_F(Boxes, BreakWhileWaitingGoesOnToTheCaller)
{
    outer_breaks = 0;
    brk_set_handler(outer_handler);
    // The break is pending before the call, so it arrives during the wait, and msgbox passes it on
    // to the handler once.
    brkpending = 1;
    EXPECT_EQ(msgbox("Wait", -1, -1, nullptr, nullptr, nullptr), K_BRKY);
    EXPECT_EQ(outer_breaks, 1);
    EXPECT_TRUE(screen_untouched());
    EXPECT_EQ(attrnormal, 7);
}

TEST_F(Boxes, EndOfInputEndsTheWait)
{
    // No keys are scripted, so the wait ends at end of input with -1.
    EXPECT_EQ(msgbox("Nobody answers", -1, -1, nullptr, nullptr, nullptr), -1);
    EXPECT_TRUE(screen_untouched());
}

// A backend that raises a break at its next write.
class BreakingConsole : public con::MemConsole {
public:
    // Raises the break once, at the first write after arming, and still performs that write.
    int write_chars(int row, int col, const unsigned char* chars, int n) override
    {
        if (armed) {
            armed = false;
            brk_raise();
        }
        return MemConsole::write_chars(row, col, chars, n);
    }
    bool armed = false;
};

TEST_F(Boxes, BreakWhileDrawingRestoresWhatWasSaved)
{
    BreakingConsole breaking;
    // The test opens its own backend; the last line puts the fixture's console back.
    con_set_backend(&breaking);
    ASSERT_EQ(con_open(), 1);
    outer_breaks = 0;
    brk_set_handler(outer_handler);
    int depth = brk_depth();
    cursor_to(3, 4);
    breaking.armed = true;
    keystr_parse("[ENTR]", -1);
    // A break while drawing makes msgbox return -1, restore what it saved, leave [ENTR] unread and
    // pass the break on.
    EXPECT_EQ(msgbox("Drawing", -1, -1, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(outer_breaks, 1) << "the break goes on";
    EXPECT_EQ(keystr_count(), 1) << "no wait after a failed drawing";
    EXPECT_EQ(brk_depth(), depth);
    EXPECT_TRUE(screen_untouched());
    EXPECT_EQ(attrnormal, 7);
    EXPECT_EQ(currow, 3);
    EXPECT_EQ(curcol, 4);

    breaking.armed = true;
    brk_set_handler(outer_handler);
    // msgboxon gives null for the same break, and the handler runs a second time.
    EXPECT_EQ(msgboxon("Drawing", -1, -1, nullptr, nullptr), nullptr);
    EXPECT_EQ(outer_breaks, 2);
    EXPECT_TRUE(screen_untouched());
    con_set_backend(&console);
}

} // namespace
