// Per convention: small inputs and the form lines they give.
#include "rektonrun.h"

#include <gtest/gtest.h>

namespace {

// Lines "<stem>from" to "<stem>to", each ended by a line feed.
std::string numbered(const std::string& stem, int from, int to)
{
    std::string s;
    // numbered("L", 1, 3) gives "L1\nL2\nL3\n".
    for (int i = from; i <= to; i++)
        s += stem + std::to_string(i) + "\n";
    return s;
}

// The same lines as one form, joined as forms() joins them.
std::string joined(const std::string& lines)
{
    std::string s = lines;
    // forms() puts no line feed after the last line, so one trailing line feed is dropped.
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

std::string empties(int n)
{
    return std::string(static_cast<size_t>(n), '\n');
}

}

// With no convention option, form feeds end forms. A line holding only a form feed takes no form
// line unless '~' is given. Control bytes and bytes from 0x80 are dropped, NUL becomes a blank,
// and lines are cut at 150 columns.
TEST(RektonForms, PlainLines)
{
    check_forms({
        {"two lines", {"@"}, "a\nb\n", {"a\nb"}},
        {"no line end at the end", {"@"}, "a\nb", {"a\nb"}},
        {"empty input", {"@"}, "", {}},
        {"form feed inside a line ends the form", {"@"}, "a\nb\fc\nd\n", {"a\nb", "c\nd"}},
        {"form feed line takes no line", {"@"}, "a\n\f\nb\n", {"a", "b"}},
        {"form feed line kept with ~", {"-~", "@"}, "a\n\f\nb\n", {"a", "\nb"}},
        {"~ as third character", {"-F~", "@"}, "a\n\f\nb\n", {"a", "\nb"}},
        {"leading form feed", {"@"}, "\f\fa\n", {"a"}},
        {"form full at L lines", {"@", "2"}, "a\nb\nc\n", {"a\nb", "c"}},
        {"control bytes dropped, NUL a blank, CR ignored", {"@"}, std::string("a\x01" "b\0c\r\n", 7), {"ab c"}},
        {"bytes of 0x80 and above dropped", {"@"}, "a\x80\xff" "b\n", {"ab"}},
        {"cut at 150 columns", {"@"}, std::string(200, 'x') + "\n", {std::string(150, 'x')}},
        {"no convention with -V", {"-V", "@"}, "1a\n0b\n", {"1a\n0b"}},
        {"leading lines dropped", {"@", "66", "x", "2"}, "s1\ns2\na\n", {"a"}},
        {"more leading lines than input", {"@", "66", "x", "5"}, "s1\ns2\n", {}},
    });
}

TEST(RektonForms, LongFormsAndGeometry)
{
    // L 100 gives K 96: lines 97 and after of the form are lost.
    std::string hundred = numbered("L", 1, 100);
    // 60-4-2: the record holds form lines 5 to 70, those after line 60 blank.
    std::string sixty = numbered("L", 1, 60);
    check_forms({
        {"lines past 96 lost", {"@", "100"}, hundred, {joined(numbered("L", 1, 96))}},
        {"top lines dropped", {"@", "60-4-2"}, sixty, {joined(numbered("L", 5, 60))}},
        {"second form after L lines", {"@", "60-4-2"}, sixty + "next\n", {joined(numbered("L", 5, 60)), ""}},
    });
}

TEST(RektonForms, VerticalTabs)
{
    check_forms({
        {"tab on line 3 moves to line 8", {"@"}, "a\nb\n\vc\n", {"a\nb" + empties(6) + " c"}},
        {"tab on line 8 ignored", {"@"}, numbered("", 1, 7) + "\vx\n", {joined(numbered("", 1, 7)) + "\nx"}},
        {"tab on line 58 ignored", {"@"}, numbered("", 1, 57) + "\vx\n", {joined(numbered("", 1, 57)) + "\nx"}},
        {"tab after line 58 ignored", {"@"}, numbered("", 1, 60) + "\vx\n", {joined(numbered("", 1, 60)) + "\nx"}},
        {"tab on line 36 moves to line 58", {"@"}, numbered("", 1, 35) + "\vx\n",
            {joined(numbered("", 1, 35)) + empties(23) + " x"}},
        {"tab inside a line starts the next", {"@"}, "ab\vc\n", {"ab" + empties(7) + " c"}},
    });
}

// -F reads the first character as a control. '1' opens a form and shows as '.'. '0' puts a line
// holding 0 before the text, and '-' puts a line holding - plus an empty line. The text keeps a
// blank in column 1. -H adds '+', whose non-blank characters replace those of the line before.
TEST(RektonForms, AsaControl)
{
    check_forms({
        {"1 opens a form", {"-F", "@"}, "x\n1Title\n", {"x", ".Title"}},
        {"1 on the first line", {"-F", "@"}, "1Title\nnext\n", {".Title\nnext"}},
        {"blank stays", {"-F", "@"}, " text\n", {" text"}},
        {"0 gives a line showing 0", {"-F", "@"}, "0text\n", {"0\n text"}},
        {"- gives two lines", {"-F", "@"}, "-text\n", {"-\n\n text"}},
        {"lower-case letter", {"-f", "@"}, "0text\n", {"0\n text"}},
        {"H keeps the F rules", {"-H", "@"}, "x\n1T\n", {"x", ".T"}},
        {"H overprint keeps the line's characters under blanks", {"-H", "@"}, " abc\n+  X\n", {"+abX"}},
        {"H overprint on the first line stays there", {"-H", "@"}, "+x\ny\n", {"yx"}},
        // A form that holds only overprint lines still holds text.
        {"H overprint line alone", {"-H", "@"}, "+abc\n", {"+abc"}},
        {"H overprint lines alone", {"-H", "@"}, "+abc\n+  X\n", {"+abX"}},
        {"H overprint opens the form after a full one", {"-H", "@", "3"}, "a\nb\nc\n+x\n", {"a\nb\nc", "+x"}},
        {"H overprint after a form feed", {"-H", "@"}, "a\n\f+x\n", {"a", "+x"}},
        {"F does not overprint", {"-F", "@"}, " abc\n+  X\n", {" abc\n+  X"}},
    });
}

// -G reads the first byte: 0xF1 adds one line before the text, a blank adds two, 0xFE drops the
// line, and any other byte stays as text. The -I cases have the code of one line act on the line
// after it.
TEST(RektonForms, ControlByteAndNextLineCodes)
{
    check_forms({
        {"G 0xF1 break", {"-G", "@"}, "\xF1text\n", {"\n text"}},
        {"G blank break and one line", {"-G", "@"}, " text\n", {"\n\n text"}},
        {"G 0xFE line dropped", {"-G", "@"}, "\xFE" "drop\nkeep\n", {"keep"}},
        {"G other bytes stored", {"-G", "@"}, "plain\n", {"plain"}},
        {"I first code is a blank, 26 gives a blank", {"-I", "@"}, "Atext\n\x1Anext\nthird\n", {" text\nAnext\n hird"}},
        {"I code 1 acts on the next line", {"-I", "@"}, "Xa\n\x01" "b\nYc\n", {" a\nXb\n\n\n c"}},
        {"I vertical tab is code 11", {"-I", "@"}, "\va\nbxyz\n", {" a" + empties(13) + " xyz"}},
        {"I code 17 down to line 36", {"-I", "@"}, "\x11" "a\nbc\n", {" a" + empties(36) + " c"}},
    });
}

TEST(RektonForms, LineNumberPrefix)
{
    check_forms({
        {"lines 1 to 3", {"-3", "@"}, "001a\n002b\n003c\n", {"a\nb\nc"}},
        {"jump to line 10, then back to 2", {"-3", "@"}, "001a\n002b\n003c\n010xyz\n002qr\n",
            {"a\nb\nc\nx" + empties(6) + " yz", "q\n r"}},
        {"back to line 1 opens a form", {"-3", "@"}, "001a\n002b\n001c\n", {"a\nb", "c"}},
        {"blank and spacing digit", {"-3", "@"}, " xx2rest\n", {"\n rest"}},
        {"blank and spacing digit 5", {"-3", "@"}, " xx5rest\n", {empties(4) + " rest"}},
        {"blank without a spacing digit", {"-3", "@"}, " abcrest\n", {" rest"}},
        {"prefix cut short by the line end", {"-3", "@"}, "01\n001a\n", {"", "a"}},
        {"prefix cut short by the end of input", {"-3", "@"}, "0", {""}},
        {"blank prefix cut short", {"-3", "@"}, " a\n001b\n", {"", "b"}},
    });
}

// -W reads a three-digit page and a two-digit line, drops lines starting with H, and opens a form
// on a new page. -X skips six characters before its numbers. -T drops a top-of-page line that
// starts with two stars.
TEST(RektonForms, PageAndLinePrefixes)
{
    check_forms({
        {"W page and line", {"-W", "@"}, "00101abc\n00103def\n", {"abc\n\n\ndef"}},
        {"W H lines dropped", {"-W", "@"}, "Hhead\n00101abc\n", {"abc"}},
        {"W new page", {"-W", "@"}, "00101a\n00201b\n", {"a", "b"}},
        {"W pushed line with nothing after its prefix", {"-W", "@"}, "00103\n00104x\n", {"\n\n\nx"}},
        {"W prefix cut short", {"-W", "@"}, "001\n", {""}},
        {"X line and page", {"-X", "@"}, "xxxxxx0101abc\n", {"\nabc"}},
        {"X same page", {"-X", "@"}, "xxxxxx0001abc\nxxxxxx0101def\n", {"abc\ndef"}},
        {"X new page", {"-X", "@"}, "xxxxxx0001a\nxxxxxx0002b\n", {"a", "b"}},
        {"X prefix cut short", {"-X", "@"}, "xxxx\n", {""}},
        {"T top of page", {"-T", "@"}, "** TOP OF PAGE\nabc\n", {"abc"}},
        {"T top of page in a form", {"-T", "@"}, "a\n**TOP OF PAGE**\nb\n", {"a", "b"}},
        {"T needs the stars", {"-T", "@"}, "a\n* TOP OF PAGE\n", {"a\n* TOP OF PAGE"}},
    });
}

TEST(RektonForms, SpoolLines)
{
    std::string six = "206 @A0000LONGTEXT1\n206 @A0000a\n206 @A0000b\n206 @A0000c\n206 @A0000d\n206 @A0000e\n";
    std::string sixa = repeat("206 @A0000a\n", 6);
    check_forms({
        {"second line written over six times", {"-2", "@"}, "HEAD\n" + six + "206 @A0000seven\n",
            {"HEAD\neONGTEXT1\nseven"}},
        {"spacing, unmarked and empty lines dropped", {"-2", "@"},
            "HEAD\n" + sixa + "206 @C0000t\njunk\n\n206 @A0000u\n", {"HEAD\na\n\n\nt\nu"}},
        {"spacing code 0 opens a form", {"-2", "@"}, "HEAD\n" + sixa + "206 @00000new\n", {"HEAD\na", "new"}},
        {"spacing code P gives two lines", {"-2", "@"}, "HEAD\n" + sixa + "206 @P0000t\n", {"HEAD\na\n\n\nt"}},
        {"marked line cut short", {"-2", "@"}, "HEAD\n" + sixa + "206 @A0\n206 @A0000z\n", {"HEAD\na\n\nz"}},
    });
}

TEST(RektonForms, ReportLayout)
{
    std::string tltext = std::string(88, 'x') + "TL";
    std::string first34;
    std::string texts34;
    for (int i = 0; i < 34; i++) {
        first34 += "PPPXPPPPt" + std::to_string(i) + "\n";
        texts34 += "t" + std::to_string(i) + "\n";
    }
    std::string yrow = std::string(31, '-') + "Y";
    check_forms({
        {"page mark ends the form", {"-8", "@"}, "PPPXPPPPline1\nPPP PPPPline2\nPPPXPPPPline3\n", {"line1\nline2", "line3"}},
        {"TL line moves to line 33", {"-8", "@"}, "PPPXPPPPa\nPPPXPPPPb\nPPPXPPPPc\nPPPXPPPPd\nPPPXPPPP" + tltext + "\n",
            {"a\nb\nc\nd" + empties(29) + std::string(88, 'x') + "tL"}},
        {"one Y row and two other rows", {"-8", "@"}, first34 + "PPPXPPPP" + yrow + "\nPPPXPPPPA\nPPPXPPPPB\n",
            {texts34 + yrow + "\n\nA\n\nB"}},
        {"no Y row at line 35", {"-8", "@"}, first34 + "PPPXPPPPZ\n", {texts34 + empties(4) + "Z"}},
        {"short lines have no text and no mark", {"-8", "@"}, "ab\nabcdefgh\nabc \nPPPXPPPPnext\n", {"", "next"}},
    });
}

// The expected text comes from coreutils expand, with tab stops every 8 columns. It is then cut as
// rekton cuts: 150 columns per line, trailing blanks and trailing empty lines removed, all in one
// form.
TEST(RektonForms, TabsExpandAsCoreutilsExpand)
{
    std::string input = "a\tb\n\tx\n1234567\ty\n12345678\tz\nx\t\ty\n" + repeat("ab\t", 30) + "\n\t\t\n";
    TempDir d;
    d.write("in", input);
    RunResult expanded = runprog({"/bin/sh", {"-c", "expand \"$0\"", d.file("in")}, {}, "", ""});
    ASSERT_EQ(expanded.code, 0) << expanded.err;
    std::string expected;
    size_t at = 0;
    while (at < expanded.out.size()) {
        size_t nl = expanded.out.find('\n', at);
        // The input ends with a line feed, so every line found here has one.
        std::string line = expanded.out.substr(at, std::min<size_t>(nl - at, 150));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        expected += line + "\n";
        at = nl + 1;
    }
    while (!expected.empty() && expected.back() == '\n')
        expected.pop_back();
    check_forms({{"tabs", {"@"}, input, {expected}}});
}
