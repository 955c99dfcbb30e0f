/*
 * Drives the markup translator key_msg and key_msg_onlybuttons through table-driven cases and
 * checks three things: the translated cells, their attribute bytes and the button records kept
 * beside them. translate copies each input into an exactly sized buffer and runs one of the two
 * entry points. It then captures the text, one attribute per cell and the result buffer's byte
 * 511. The Markup fixture clears the environment variables and module state around each test and
 * installs no client, so groups show as padded inverse text. MarkupClient installs a
 * RecordingClient, which turns button cells into 0xfe placeholders and fills the records that
 * msgbtn_at, sendbuttons and flushbuttons read and empty.
 */
#include "base/settings.h"
#include "support/screen_recorders.h"
#include "terminal/colors.h"
#include "terminal/keytab.h"
#include "terminal/markup.h"
#include "support/testutil.h"
#include "base/testreset.h"
#include "terminal/testreset.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One translation's result, copied into owning strings so later calls cannot alter what a case
// compares.
struct Out {
    std::string text;
    std::string attrs;
    char last; // the result buffer's last byte
};

// The text is copied into a buffer of its exact size, so that reading past
// its terminator is caught under the address sanitizer.
Out translate(const std::string& in, bool onlybuttons = false)
{
    std::vector<char> buf(in.begin(), in.end());
    buf.push_back(0);
    MsgText r = onlybuttons ? key_msg_onlybuttons(buf.data()) : key_msg(buf.data());
    Out o;
    o.text = r.text;
    // The attribute array has no terminator of its own, so exactly as many bytes as the text has
    // cells are taken; a zero attribute does not cut the copy short.
    o.attrs.assign(reinterpret_cast<const char*>(r.attrs), o.text.size());
    // Byte 511 is read whatever the text's length, so ResultStopsAtItsBuffer can check that the
    // last slot holds the terminator.
    o.last = r.text[511];
    return o;
}

// Attribute letters: n normal (7), i inverse (112), P the button place holder.
std::string attrs(const std::string& code)
{
    std::string a;
    for (char c : code)
        a += static_cast<char>(c == 'n' ? 7 : c == 'i' ? 112 : c == 'P' ? 254 : c == 'C' ? 255 : '?');
    return a;
}

std::string rep(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// The cells expected for the \KZ key label, compared byte for byte.
const std::string ENTER_LABEL = "\x10\xff\xff\x03";

class Markup : public ::testing::Test {
protected:
    // Every log and config variable is removed, and QXPROG points into the test's temporary
    // directory, so nothing from the caller's environment reaches the translator. The base and
    // terminal resets then return their modules to the start state, and no client is installed.
    void SetUp() override
    {
        for (const char* n : {"QXONLYBUTLOG", "ZRONLYBUTLOG", "QXCONFIG", "ZRCONFIG", "ZRPROG"})
            env.unset(n);
        env.set("QXPROG", tmp.path());
        base_reset_for_test();
        terminal_reset_for_test();
        termclient_install(nullptr);
    }
    // The installed client belongs to the fixture, so it is removed before the resets. This stops
    // a pointer to it or recorded buttons from carrying into the next test.
    void TearDown() override
    {
        termclient_install(nullptr);
        terminal_reset_for_test();
        base_reset_for_test();
    }

    TempDir tmp;
    EnvGuard env;
};

// attrs uses the letter code of attrs(), one letter per cell of text.
struct Case {
    const char* in;
    std::string text;
    const char* attrs;
};

TEST_F(Markup, TextToCellsAndAttributes)
{
    // In plain text a tab pads to the next multiple of eight: the tab after 12345678 adds eight
    // blanks. A key label is padded by a blank on each side unless inverse is already on, as \R\KJ
    // shows. An unknown key value gives the ERR form. A group shows only its first colon-separated
    // field, padded by blanks in inverse, and \{} shows nothing.
    const Case cases[] = {
        {"plain", "plain", "nnnnn"},
        {"\\R Arrows \\R", " Arrows ", "iiiiiiii"},
        {"a\tb", "a       b", "nnnnnnnnn"},
        {"\tx", "        x", "nnnnnnnnn"},
        {"12345678\tx", "12345678        x", "nnnnnnnnnnnnnnnnn"},
        {"\\\\", "\\", "n"},
        {"\\\\\tx", "\\        x", "nnnnnnnnnn"},
        {"\\x41", "A", "n"},
        {"\\X41\tb", "A        b", "nnnnnnnnnn"},
        {"\\X-", " ", "n"},
        {"\\X4g", "\x04g", "nn"},
        {"\\n\\U", "N", "n"},
        {"\\{}", "", ""},
        {"a\\{}b", "ab", "nn"},
        {"\\G0", "\xff", "n"},
        {"\\G.", "\x0a", "n"},
        {"\\G5\\g7", "\x05\x07", "nn"},
        {"\\GZ", "\x10", "n"},
        {"\\Gq", "?", "n"},
        {"\x02" "9", "\x09", "n"},
        {"\\KQ", " ERR: Q ", "iiiiiiii"},
        {"\\KJ", " F10 ", "iiiii"},
        {"\\kJ", " F10 ", "iiiii"},
        {"\x01J", " F10 ", "iiiii"},
        {"\\R\\KJ", "F10", "iii"},
        {"\\Kq", " ERR: q ", "iiiiiiii"},
        {"\\KZ", " " + ENTER_LABEL + " ", "iiiiii"},
        {"\\KJ\tb", " F10    b", "iiiiinnnn"},
        {"\\{:[ENTR]:Continue}", "  ", "ii"},
        {"\\{H::Hardcopy}", " H ", "iii"},
        {"\\{\\KZ:[ENTR]}", " " + ENTER_LABEL + " ", "iiiiii"},
        {"\\{ab}x\tb", " ab x       b", "iiiinnnnnnnnn"},
        {"\\{a\\{b}", " a{b ", "iinii"},
        {"\\{\\G7}", " \x07 ", "ini"},
        {"x\\{a:b:c:d}y", "x a y", "niiin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        Out o = translate(c.in);
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(o.attrs, attrs(c.attrs));
    }
}

// Each scheme entry gets its own value, so every \A: letter can be matched to the field it reads.
TEST_F(Markup, AttributeEscapes)
{
    colorscheme.PopupNormal = 0x1F;
    colorscheme.PopupInverse = 0x4F;
    colorscheme.HelpNormal = 0x2A;
    colorscheme.HelpInverse = 0x2B;
    colorscheme.ErrorNormal = 0x4E;
    colorscheme.MenuInverse = 0x3C;
    colorscheme.DialogNormal = 0x5D;
    struct AttrCase {
        const char* in; // ends in the cell whose attribute is looked at
        int attr;
    };
    const AttrCase cases[] = {
        {"\\A1Ex", 0x1E},
        {"\\A1E\\Rx", 0x69},
        {"\\a1\\rx", 0x10},
        {"\\A0F\\Rx", 0x78},
        {"\\AF0\\Rx", 0x87},
        {"\\Azx", 0x00},
        {"\\A12\\A-x", 7},
        {"\\A12\\A-\\Rx", 112},
        {"\\A:qx", 7},
        {"\\A:px", 0x1F},
        {"\\A:P\\Rx", 0x4F},
        {"\\A:Hx", 0x2A},
        {"\\A:H\\Rx", 0x2B},
        {"\\A:Ex", 0x4E},
        {"\\A:M\\Rx", 0x3C},
        {"\\A:dx", 0x5D},
        {"\\A:T\\Rx", 112},
        {"\\B1x", 0x17},
        {"\\B1\\Rx", 0x71},
        {"\\A0F\\B9\\Rx", 0x71},
        {"\\A0F\\B9x", 0x9F},
        {"\\F2x", 0x02},
        {"\\F2\\Rx", 0x20},
        {"\\AF0\\FA\\Rx", 0x27},
        {"\\AF0\\FAx", 0xFA},
        {"\\Bx", 0x07},
        {"\\Cx", 255},
        {"\\C\\A07x", 7},
        {"\\C\\Rx", 112},
        {"\\Ix", 0x87},
        {"\\R\\Ix", 0xF0},
        {"\\R\\Rx", 7},
        {"\\A1E\\KQ", 0x69},
        {"\\A1E\\G7", 0x1E},
        {"\\A1E\\{a}", 0x69},
    };
    for (const AttrCase& c : cases) {
        SCOPED_TRACE(c.in);
        Out o = translate(c.in);
        ASSERT_FALSE(o.attrs.empty());
        EXPECT_EQ(static_cast<unsigned char>(o.attrs.back()), c.attr);
    }
}

// The dash forms fall back to attrnormal and attrinverse, not to fixed values. In \A07\B-x the low
// 7 is kept and the high 1 comes from 0x1E, giving 0x17.
TEST_F(Markup, DashTakesTheWorkingAttributes)
{
    attrnormal = 0x1E;
    attrinverse = 0x71;
    const struct {
        const char* in;
        int attr;
    } cases[] = {
        {"x", 0x1E},
        {"\\A07\\B-x", 0x17},
        {"\\A70\\F-x", 0x7E},
        {"\\A07\\A-\\Rx", 0x71},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        Out o = translate(c.in);
        EXPECT_EQ(static_cast<unsigned char>(o.attrs.back()), c.attr);
    }
}

TEST_F(Markup, LongKeyLabelIsCut)
{
    // The one table row carries a nine-letter label; \KJ shows only its first eight, and a value
    // with no row keeps the ERR form.
    keyrow row = {"HELP", nullptr, nullptr, 0, 0, 0x4400, K_HELP, "ABCDEFGHI"};
    keytab = KeyTab{&row, 0, 1};
    EXPECT_EQ(translate("\\KJ").text, " ABCDEFGH ");
    EXPECT_EQ(translate("\\KZ").text, " ERR: Z ") << "a value without a row";
    // keytab points at the local row, which goes out of scope here, so it is reset before the test
    // ends.
    terminal_reset_for_test();
}

TEST_F(Markup, HexDigits)
{
    const struct {
        const char* in;
        int n, used, value;
    } cases[] = {
        {"1E", 2, 2, 0x1E}, {"1e", 2, 2, 0x1E}, {"fFf", 2, 2, 0xFF}, {"123", 3, 3, 0x23},
        {"7", 2, 1, 7},     {"-1", 2, 1, -1},   {"g1", 2, 0, 0},     {"", 2, 0, 0},
        {"9A", 1, 1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // v starts at 99 so a case can tell a stored 0 from an untouched value: "g1" and "" show
        // that gethex stores 0 when it reads no digit.
        int v = 99;
        EXPECT_EQ(gethex(c.in, &v, c.n), c.used);
        EXPECT_EQ(v, c.value);
    }
    // ishexdig accepts only 0-9 and upper-case A-F, although gethex reads "1e".
    for (int c : {'0', '9', 'A', 'F'})
        EXPECT_EQ(ishexdig(c), 1) << char(c);
    for (int c : {int('a'), int('f'), int('G'), int('/'), int(':'), int('@'), 0})
        EXPECT_EQ(ishexdig(c), 0) << char(c);
}

TEST_F(Markup, ResultStopsAtItsBuffer)
{
    // Each input overruns 511 cells by a different path: plain bytes, tabs, key labels, groups, \X
    // codes and \G codes. Each must stop at exactly 511, with the terminator in the last slot.
    for (const std::string& in : {rep("x", 600), rep("\t", 100), rep("\\KJ", 200), rep("\\{abc}", 200),
                                  rep("\\X41", 600), rep("y\\G7", 400)}) {
        SCOPED_TRACE(in.substr(0, 8));
        Out o = translate(in);
        EXPECT_EQ(o.text.size(), 511u);
        EXPECT_EQ(o.last, 0);
    }
}

TEST_F(Markup, TranslationStopsAtTheEndOfTheText)
{
    // An escape cut off by the end of the input writes nothing, except that \X still writes a code
    // and an unclosed group is still padded. The exact-size buffer makes any read past the
    // terminator show up.
    const Case cases[] = {
        {"ab\\", "ab", "nn"},
        {"ab\\K", "ab", "nn"},
        {"ab\x01", "ab", "nn"},
        {"ab\\G", "ab", "nn"},
        {"ab\x02", "ab", "nn"},
        {"ab\\A", "ab", "nn"},
        {"ab\\A:", "ab", "nn"},
        {"ab\\B", "ab", "nn"},
        {"ab\\F", "ab", "nn"},
        {"ab\\X", "ab\xff", "nnn"},
        {"ab\\X4", "ab\x04", "nnn"},
        {"ab\\{", "ab", "nn"},
        {"ab\\{x", "ab x ", "nniii"},
        {"ab\\{x:k", "ab x ", "nniii"},
        {"ab\\{x:k:cap", "ab x ", "nniii"},
        {"ab\\{x\\", "ab x ", "nniii"},
        {"ab\\{x\\K", "ab x ", "nniii"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        Out o = translate(c.in);
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(o.attrs, attrs(c.attrs));
    }
}

TEST_F(Markup, CodeZeroDoesNotEndTheText)
{
    // Code zero is written as 0xff, so a zero from \X00 or \G0 does not end the result string
    // early.
    Out o = translate("a\\X00b\\G0c");
    EXPECT_EQ(o.text, "a\xff" "b\xff" "c");
}

TEST_F(Markup, HundredButtonsAtMost)
{
    // The 101st group is not treated as a group: its \{ vanishes and "a}" is copied as plain text.
    // msgbutton() returns -1 and empties the list.
    Out o = translate(rep("\\{a}", 101));
    EXPECT_EQ(o.text, rep(" a ", 100) + "a}");
    EXPECT_EQ(msgbuttons_recorded(), 100);
    EXPECT_EQ(msgbutton(), -1);
    EXPECT_EQ(msgbuttons_recorded(), 0);
}

TEST_F(Markup, NoTraceWithoutTheSetting)
{
    // The test runs in the temporary directory, which holds a c: directory, so a write to
    // c:/onlybut.log would succeed and be seen by stat.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    ASSERT_EQ(mkdir("c:", 0700), 0);
    Out o = translate("A \\{Ok} B", true);
    struct stat st;
    EXPECT_NE(stat("c:/onlybut.log", &st), 0);
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(o.text, " Ok ") << "only the button shows";
}

TEST_F(Markup, TraceGoesToTheNamedFile)
{
    // Each only-buttons call logs its input and is followed by a key_msg line with input and
    // result after " :: ". The plain call in between adds no line.
    const std::string log = tmp.file("onlybut.log");
    env.set("QXONLYBUTLOG", log);
    translate("A \\{Ok} B", true);
    translate("plain");
    translate("\\{x}", true);
    EXPECT_EQ(read_file(log), "key_msg_onlybuttons: A \\{Ok} B\n"
                              "key_msg: A \\{Ok} B ::  Ok \n"
                              "key_msg_onlybuttons: \\{x}\n"
                              "key_msg: \\{x} ::  x \n");
}

class MarkupClient : public Markup {
protected:
    void SetUp() override
    {
        Markup::SetUp();
        // With the recording client installed, buttons become placeholder cells and translations
        // fill the button records.
        termclient_install(&client);
    }
    // Byte 0xfe fills both the text and the attribute cells of a button when a client is
    // installed.
    static std::string placeholders(int n) { return std::string(static_cast<size_t>(n), '\xfe'); }

    RecordingClient client;
};

TEST_F(MarkupClient, ButtonRecords)
{
    // type is 1 for a plain group and 4 for one whose label starts with @. text is the padded
    // label and width its cell count. keys is the second field or, without one, the label's source
    // with escapes left as written, as "a\X41" shows. col is the cell offset in the result.
    const struct {
        const char* in;
        int type, col, width;
        const char* text;
        const char* keys;
        std::string shown;
    } cases[] = {
        {"\\{:[ENTR]:Continue}", 1, 0, 10, " Continue ", "[ENTR]", placeholders(10)},
        {"\\{H::Hardcopy}", 1, 0, 10, " Hardcopy ", "H", placeholders(10)},
        {"ab\\{Ok}", 1, 2, 4, " Ok ", "Ok", "ab" + placeholders(4)},
        {"\\{@Go:g}x", 4, 0, 5, " @Go ", "g", placeholders(5) + "x"},
        {"\\{\\KJ:[HELP]}", 1, 0, 5, " F10 ", "[HELP]", placeholders(5)},
        {"\\{}\\{a\\X41}", 1, 0, 3, " a ", "a\\X41", placeholders(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        Out o = translate(c.in);
        EXPECT_EQ(o.text, c.shown);
        ASSERT_EQ(msgbuttons_recorded(), 1);
        const msgbtn* b = msgbtn_at(0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->type, c.type);
        EXPECT_EQ(b->row, 0);
        EXPECT_EQ(b->col, c.col);
        EXPECT_EQ(b->height, 1);
        EXPECT_EQ(b->width, c.width);
        EXPECT_STREQ(b->text, c.text);
        EXPECT_STREQ(b->keys, c.keys);
        EXPECT_EQ(b->text2, nullptr);
        EXPECT_EQ(b->text3, nullptr);
        EXPECT_EQ(o.attrs.substr(static_cast<size_t>(c.col), static_cast<size_t>(c.width)),
                  placeholders(c.width));
    }
}

TEST_F(MarkupClient, OnlyButtonsModeGivesType4)
{
    // Only-buttons mode records type 4 even without @, and the text around the group is dropped.
    Out o = translate("Press \\{Ok:[ENTR]} now", true);
    EXPECT_EQ(o.text, placeholders(4));
    ASSERT_EQ(msgbuttons_recorded(), 1);
    EXPECT_EQ(msgbtn_at(0)->type, 4);
}

TEST_F(MarkupClient, EmptyGroupHidesTextBetweenToggles)
{
    // A pair of empty groups hides the text between them and records nothing.
    EXPECT_EQ(translate("a\\{}b\\{}c").text, "ac");
    EXPECT_EQ(msgbuttons_recorded(), 0);

    // Hidden text; buttons after the first stand apart by one blank.
    Out o = translate("\\{}x\\{ok}y\\{no}");
    // The first button takes cells 0-3 and the blank takes 4, so the second starts at col 5.
    EXPECT_EQ(o.text, placeholders(4) + " " + placeholders(4));
    EXPECT_EQ(o.attrs, attrs("PPPPnPPPP"));
    ASSERT_EQ(msgbuttons_recorded(), 2);
    EXPECT_EQ(msgbtn_at(1)->col, 5);

    EXPECT_EQ(translate("\\{}\\{@a}\\{@b}").text, placeholders(8)) << "no blank before a type 4 button";
    EXPECT_EQ(translate("\\{ok}\\{no}").text, placeholders(8)) << "no blank while text shows";
}

TEST_F(MarkupClient, ButtonNumbers)
{
    // Numbering starts at 64001 after reset, and each group takes the next number, empty or not,
    // with or without a client; after 64998 it wraps to 64000. Trace: a and b take 64001-2, the
    // empty pair 64003-4, c 64005, d 64006 unrecorded, e 64007. The loop ends on 64998 and g
    // wraps.
    translate("\\{a}\\{b}");
    EXPECT_EQ(msgbtn_at(0)->id, 64001);
    EXPECT_EQ(msgbtn_at(1)->id, 64002);
    translate("\\{}\\{}");
    translate("\\{c}");
    EXPECT_EQ(msgbtn_at(0)->id, 64005) << "empty groups advance the counter too";
    termclient_install(nullptr);
    translate("\\{d}");
    termclient_install(&client);
    translate("\\{e}");
    EXPECT_EQ(msgbtn_at(0)->id, 64007) << "the counter runs without a client";
    for (int i = 64008; i <= 64998; ++i)
        translate("\\{f}");
    EXPECT_EQ(msgbtn_at(0)->id, 64998);
    translate("\\{g}\\{h}");
    EXPECT_EQ(msgbtn_at(0)->id, 64000);
    EXPECT_EQ(msgbtn_at(1)->id, 64001);
}

TEST_F(MarkupClient, HundredRecordsAtMost)
{
    Out o = translate(rep("\\{a}", 101));
    EXPECT_EQ(o.text, placeholders(300) + "a}");
    EXPECT_EQ(msgbuttons_recorded(), 100);
    // 99 earlier buttons of three cells each put the last one at 297.
    EXPECT_EQ(msgbtn_at(99)->col, 297);
    EXPECT_EQ(msgbtn_at(100), nullptr);
}

TEST_F(MarkupClient, ButtonCutAtTheBufferEnd)
{
    // 509 cells leave two before the 511 limit, so the five-cell " abc " is recorded with width 2
    // and its text cut to match.
    translate(rep("x", 509) + "\\{abc}");
    ASSERT_EQ(msgbuttons_recorded(), 1);
    EXPECT_EQ(msgbtn_at(0)->col, 509);
    EXPECT_EQ(msgbtn_at(0)->width, 2);
    EXPECT_STREQ(msgbtn_at(0)->text, " a");
}

TEST_F(MarkupClient, SendPlacesAndEmpties)
{
    // sendbuttons(3, 0) turns offsets into positions from row 3, col 0. Offset 85 folds to row 4,
    // col 5, and " no " follows four cells and y at offset 90, col 10. The call empties the
    // records and fills a null-terminated list and an op list that ends with op 0.
    translate(rep("x", 85) + "\\{ok}y\\{no:n}");
    ASSERT_EQ(msgbuttons_recorded(), 2);
    const int id0 = msgbtn_at(0)->id, id1 = msgbtn_at(1)->id;
    sendbuttons(3, 0);
    EXPECT_EQ(msgbuttons_recorded(), 0);

    const msgbtn* const* list = msgbtn_list();
    ASSERT_NE(list[0], nullptr);
    ASSERT_NE(list[1], nullptr);
    EXPECT_EQ(list[2], nullptr);
    EXPECT_EQ(list[0]->row, 4);
    EXPECT_EQ(list[0]->col, 5);
    EXPECT_EQ(list[1]->row, 4);
    EXPECT_EQ(list[1]->col, 10);

    const msgbtnop* ops = msgbtn_oplist();
    EXPECT_EQ(ops[0].id, id0);
    EXPECT_EQ(ops[0].op, 5);
    EXPECT_EQ(ops[0].row, 4);
    EXPECT_EQ(ops[0].col, 5);
    EXPECT_EQ(ops[1].id, id1);
    EXPECT_EQ(ops[1].row, 4);
    EXPECT_EQ(ops[1].col, 10);
    EXPECT_EQ(ops[2].op, 0);

    EXPECT_EQ(client.defined, (std::vector<std::string>{" ok ", " no "})) << "the client got both";
    EXPECT_EQ(client.ops, (std::vector<std::array<int, 4>>{{id0, 5, 4, 5}, {id1, 5, 4, 10}}));
}

TEST_F(MarkupClient, OnlyButtonsTextGoesWhenTheClientDrawsRowClears)
{
    // With the client's features set to 1, only-buttons mode yields an empty result instead of
    // placeholders; plain key_msg keeps its text.
    EXPECT_EQ(translate("Press \\{Ok}", true).text, placeholders(4));
    client.features = 1;
    EXPECT_EQ(translate("Press \\{Ok}", true).text, "");
    EXPECT_EQ(translate("Press \\{Ok}").text, "Press " + placeholders(4)) << "only the only-buttons mode";
}

TEST_F(MarkupClient, PlacingFoldsPastTheRowEnd)
{
    const struct {
        int offset, row, col, placed_row, placed_col;
    } cases[] = {
        {0, 3, 0, 3, 0}, {79, 3, 0, 3, 79}, {80, 3, 0, 4, 0}, {10, 5, 75, 6, 5}, {170, 0, 0, 2, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        translate(rep("x", c.offset) + "\\{b}");
        flushbuttons(c.row, c.col);
        EXPECT_EQ(msgbtn_list()[0]->row, c.placed_row);
        EXPECT_EQ(msgbtn_list()[0]->col, c.placed_col);
        EXPECT_EQ(msgbuttons_recorded(), 0);
    }
}

TEST_F(Markup, SendWithoutClientKeepsTheList)
{
    // Without a client the record carries no text, and sending and flushing place nothing and keep
    // the count; only the next translation empties it.
    translate("\\{ok}");
    ASSERT_EQ(msgbuttons_recorded(), 1);
    EXPECT_EQ(msgbtn_at(0)->text, nullptr) << "no record without a client";
    sendbuttons(0, 0);
    flushbuttons(0, 0);
    EXPECT_EQ(msgbuttons_recorded(), 1);
    EXPECT_EQ(msgbtn_list()[0], nullptr);
    translate("plain");
    EXPECT_EQ(msgbuttons_recorded(), 0) << "the next translation empties the list";
}

} // namespace
