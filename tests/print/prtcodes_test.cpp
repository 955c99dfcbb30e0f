/*
 * Tests how printer code values are encoded, how a printer dictionary (zr/lib/NAME.prt, with names
 * from zr/lib/prtdesc) loads into prtCodes and prtHdr, and how codes go into a job. The free tests
 * call prtEncodeCode and its helpers directly. CodesTest opens a job to a file, sends codes, then
 * closes it and reads back the bytes. A dictionary stays loaded under its name, so a test that
 * needs a fresh load uses a new name or calls prtForgetLoaded first.
 */
#include "print_fixture.h"
#include "base/basehooks.h"

#include <cstring>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// The cases show the syntax: # is decimal keeping the low byte (9999 is 39*256+15, so 0x0f), $
// takes pairs of hex digits, ^ is a control character, a backslash escapes the next character and
// bare blanks are dropped. A % reference or a zero byte becomes a zero byte followed by more
// bytes; %300 ends in 1,44 because 300 is 256+44.
TEST(EncodeCode, ValueSyntax)
{
    const struct {
        const char* value;
        Bytes bytes;
    } cases[] = {
        {"#27E", {27, 'E'}},
        {"$1B45", {27, 0x45}},
        {"^[E", {27, 'E'}},
        {"^[e", {27, 'e'}},
        {"#0", {0, 0, 0}},
        {"$00", {0, 0, 0}},
        {"^@", {0, 0, 0}},
        {"^a", {1}},
        {"a b\\ c", {'a', 'b', ' ', 'c'}},
        {"\\#\\$\\%\\^", {'#', '$', '%', '^'}},
        {"x\\\\", {'x', '\\'}},
        {"%12%12", {0, 0, 12, 0, 0, 12}},
        {"%300", {0, 2, 1, 44}},
        {"%\"logo.bin\"", {0, 1, 'l', 'o', 'g', 'o', '.', 'b', 'i', 'n', 0}},
        {"#9999", {0x0f}},
        {"%\"\"", {0, 1, 0}},
        {"#0000000000000000000000065", {'A'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Bytes out;
        // A successful encoding returns 1.
        ASSERT_EQ(prtEncodeCode(c.value, out), 1);
        EXPECT_EQ(out, c.bytes);
    }
    // Every malformed value returns -1: a lone escape, an odd hex digit count, a trailing
    // backslash, or a decimal past 9999.
    for (const char* bad : {"#", "ab#", "x\\", "%", "$", "^", "#10000", "%0", "%\"open", "$123", "$G1", "^a^~",
                            "\\\\^", "\\\\#", "a\\\\\\", "^"}) {
        SCOPED_TRACE(bad);
        Bytes out;
        EXPECT_EQ(prtEncodeCode(bad, out), -1);
    }
}

// A number escape with more digits than any number is malformed, however
// many there are.
TEST(EncodeCode, LongDigitRunsAreMalformed)
{
    // Five nines is already past 9999, and twenty nines overflows even a 64-bit integer, so a
    // count that wrapped could land on a small valid number; each must still give -1.
    for (const std::string& digits : {std::string(5, '9'), std::string(20, '9'), std::string(25, '7'),
                                      "1" + std::string(40, '0')}) {
        for (const char* escape : {"#", "%"}) {
            SCOPED_TRACE(escape + digits);
            Bytes out;
            EXPECT_EQ(prtEncodeCode((escape + digits + "x").c_str(), out), -1);
        }
    }
}

// isblankn(s, n) is 1 when the first n characters are blank; it stops at the string's end, so ""
// with n 5 counts as blank.
TEST(EncodeCode, HexAndBlankHelpers)
{
    EXPECT_EQ(hexval('a'), 10);
    EXPECT_EQ(hexval('F'), 15);
    EXPECT_EQ(hexval('7'), 7);
    EXPECT_EQ(hexval('g'), -1);
    EXPECT_EQ(isblankn("   x", 3), 1);
    EXPECT_EQ(isblankn("   x", 4), 0);
    EXPECT_EQ(isblankn("", 5), 1);
}

class CodesTest : public PrintTest {
protected:
    // A job to a file of the temporary tree; returns its path.
    std::string open_file_job()
    {
        // QXPRT is the output file and QXPRTC the dictionary name; prtSetup reads both, so it must
        // come before prtOpen.
        std::string out = tmp.file("out.bin");
        env.set("QXPRT", out);
        env.set("QXPRTC", "test");
        prtSetup();
        EXPECT_NE(prtOpen(), nullptr);
        return out;
    }
    std::string close_job(const std::string& path)
    {
        // With no eject, the close adds no page feed and the file holds only the bytes sent.
        prtCur->eject = 0;
        prtClose();
        return read_file(path);
    }
};

// The title keeps its first 40 characters, less trailing blanks.
TEST_F(CodesTest, LongTitleIsCutToFortyCharacters)
{
    const struct {
        std::string line, title;
    } cases[] = {
        {std::string(40, 'a'), std::string(40, 'a')},
        {std::string(40, 'b') + "cut off", std::string(40, 'b')},
        {"Wide " + std::string(35, ' ') + "x", "Wide"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case needs a name of its own, or the second load would keep the first title.
        std::string name = "long" + std::to_string(++n); // a name loaded once stays loaded
        // In the third case "Wide " plus 35 spaces fills the 40 characters, the x is cut off, and
        // the trailing blanks go, leaving "Wide".
        dict(name, "#" + c.line + "\nL:66\n");
        ASSERT_EQ(prtLoadCodes(name.c_str(), 1, prtCodes), 0);
        EXPECT_EQ(prtHdr.title, c.title);
    }
}

TEST_F(CodesTest, DictionaryHeaderAndCodesLoad)
{
    tmp.write("zr/lib/prtdesc", "1:Bold on\n2:Bold off\n12:Reset\n20:\n30:Unused here\n");
    // A code line is number:width:value:name; an unknown header letter such as X is ignored, and Y
    // or n set a flag to 1 or 0.
    dict("test", "#Test printer   \n# a comment\nL:72\np:60\nW:132\nN:3\nI:12\nT:12\nG:40\nF:Y\nB:n\nX:ignored\n"
                 "12:1:#27E:\n"
                 "13:0:%12%12\n"
                 "20:2:$41 42:Named\n");
    ASSERT_EQ(prtLoadCodes("test", 1, prtCodes), 0);
    EXPECT_STREQ(prtLoaded(), "test");
    EXPECT_EQ(prtHdr.title, "Test printer");
    ASSERT_EQ(prtHdr.comments.size(), 1u);
    EXPECT_EQ(prtHdr.comments[0], "# a comment");
    EXPECT_EQ(prtHdr.L, 72);
    EXPECT_EQ(prtHdr.P, 60);
    EXPECT_EQ(prtHdr.W, 132);
    EXPECT_EQ(prtHdr.N, 3);
    EXPECT_EQ(prtHdr.I, 12);
    EXPECT_EQ(prtHdr.G, 40);
    EXPECT_EQ(prtHdr.F, 1);
    EXPECT_EQ(prtHdr.B, 0);
    // prtdesc names codes up to 30, so the table has 31 entries even though the dictionary stops
    // at 20.
    ASSERT_EQ(prtCodeCount(), 31) << "room up to the highest number prtdesc names";
    EXPECT_EQ(prtCodes[12].bytes, (Bytes{27, 'E'}));
    EXPECT_EQ(prtCodes[12].width, 1);
    EXPECT_EQ(prtCodes[12].name, "Reset") << "an empty name field takes the prtdesc name";
    EXPECT_EQ(prtCodes[13].name, "");
    EXPECT_FALSE(prtCodes[13].named);
    EXPECT_EQ(prtCodes[20].name, "Named");
    EXPECT_EQ(prtCodes[1].name, "Bold on") << "a number only prtdesc names";
    EXPECT_TRUE(prtCodes[1].bytes.empty());
    EXPECT_EQ(prtCodes[30].name, "Unused here");

    dict("test", "#changed\n12:1:#1\n");
    // The name differs only in case and the file has changed, yet nothing reloads.
    ASSERT_EQ(prtLoadCodes("TEST", 1, prtCodes), 0);
    EXPECT_EQ(prtCodes[12].bytes, (Bytes{27, 'E'})) << "the same name again loads nothing";
}

TEST_F(CodesTest, EachDictionaryStartsFromItsOwnHeader)
{
    dict("big", "#big\nL:120\nF:Y\n");
    dict("small", "#small\nL:66\n");
    // F from big must not carry over, since small does not set it.
    ASSERT_EQ(prtLoadCodes("big", 1, prtCodes), 0);
    EXPECT_EQ(prtHdr.L, 120);
    ASSERT_EQ(prtLoadCodes("small", 1, prtCodes), 0);
    EXPECT_EQ(prtHdr.L, 66);
    EXPECT_EQ(prtHdr.F, 0);
}

TEST_F(CodesTest, LoadFailures)
{
    // A missing dictionary fails with -1 and leaves errno, errnum and errfile naming the path.
    EXPECT_EQ(prtLoadCodes("missing", 1, prtCodes), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(errnum, -1);
    EXPECT_EQ(std::string(errfile), tmp.file("zr/lib/missing.prt"));
    EXPECT_STREQ(prtLoaded(), "");

    dict("good", "#g\n5:1:A\n");
    ASSERT_EQ(prtLoadCodes("good", 1, prtCodes), 0);
    // The trailing # has no digits, so code 7 fails the load with -7 and the table is emptied.
    dict("bad", "#b\n5:1:A\n7:1:#27#\n");
    EXPECT_EQ(prtLoadCodes("bad", 1, prtCodes), -7);
    EXPECT_EQ(prtCodeCount(), 0) << "no code of another dictionary stays";
    EXPECT_STREQ(prtLoaded(), "");
    // In the file the value is A followed by two backslashes, which encodes as A and one
    // backslash.
    dict("bad", "#b\n7:1:A\\\\\n");
    EXPECT_EQ(prtLoadCodes("bad", 1, prtCodes), 0) << "the next load tries again";
    EXPECT_EQ(prtCodes[7].bytes, (Bytes{'A', '\\'}));
}

// Code numbers past the table's bound, and values that end in their escape
// even before a name field, fail the load with the code's negated number.
TEST_F(CodesTest, MalformedCodeLinesFailTheLoad)
{
    const struct {
        const char* line;
        int result;
    } cases[] = {
        {"10000:1:A", -10000},
        {"2147483647:1:A", -2147483647},
        {"99999999999999999999999999:1:A", -2147483647},
        {"7:1:#27\\:name", -7},
        {"8:1:ab\\", -8},
        {"9:1:\\\\^:x", -9},
        {"11:0:#1234567890123456789012345", -11},
        {"12:0:%99999999999999999999999", -12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Every case reuses the name bad, so the loaded name is forgotten each time.
        prtForgetLoaded();
        dict("bad", std::string("#b\n5:1:A\n") + c.line + "\n");
        EXPECT_EQ(prtLoadCodes("bad", 1, prtCodes), c.result);
        EXPECT_EQ(prtCodeCount(), 0);
        EXPECT_STREQ(prtLoaded(), "");
        EXPECT_NE(errno, ENOENT) << "a malformed dictionary is not a missing one";
    }
    // 9999 is the highest accepted number, giving a table of 10000 entries.
    dict("top", "#t\n9999:1:A\n");
    ASSERT_EQ(prtLoadCodes("top", 1, prtCodes), 0);
    EXPECT_EQ(prtCodeCount(), 10000);
    EXPECT_EQ(prtCodes[9999].bytes, (Bytes{'A'}));
}

// A prtdesc that is there but cannot be opened is reported as the system
// error it is, naming the file.
TEST_F(CodesTest, UnopenableDescriptionFileIsReportedWithItsPath)
{
    // static because the report hook is a captureless lambda and cannot capture a local.
    static std::string seen;
    std::string desc = tmp.file("zr/lib/prtdesc");
    // A symlink to itself makes opening fail with ELOOP.
    ASSERT_EQ(symlink("prtdesc", desc.c_str()), 0); // a loop: ELOOP, not a missing file
    dict("good", "#g\n5:1:A\n");
    BaseHooks saved = basehooks();
    basehooks().report = [](const char* msg, int) {
        seen = std::string(msg) + "|" + std::to_string(errnum) + "|" + errfile + "|" + std::strerror(errno);
        return 0;
    };
    seen.clear();
    EXPECT_EQ(prtLoadCodes("good", 1, prtCodes), -1);
    // The hooks are restored before checking, so a failed expectation cannot leave this hook
    // installed.
    basehooks() = saved;
    EXPECT_EQ(seen, "Can not open printer description file|-1|" + desc + "|" + std::strerror(ELOOP));
}

TEST_F(CodesTest, GoodLoadLeavesNoErrorState)
{
    // Error state is set to clear values first, so none left by an earlier test can make the
    // checks pass.
    seterr(0, 0, "");
    errno = 0;
    dict("good", "#g\n5:1:A\n");
    ASSERT_EQ(prtLoadCodes("good", 1, prtCodes), 0) << "without a prtdesc file";
    EXPECT_EQ(errnum, 0);
    EXPECT_STREQ(errfile, "");
    EXPECT_EQ(errno, 0);
}

// Each code sends another ten times, sixteen deep: without a bound on the
// work this would be 10^15 expansions.
TEST_F(CodesTest, BranchingReferencesExpandBoundedly)
{
    // Code n sends x and ten references to n+1; code 21 does not exist and sends nothing.
    std::string d = "#t\n";
    for (int n = 1; n <= 20; ++n) {
        d += std::to_string(n) + ":1:x";
        for (int k = 0; k < 10; ++k)
            d += "%" + std::to_string(n + 1);
        d += "\n";
    }
    dict("test", d);
    std::string out = open_file_job();
    int width = prtCode(1);
    std::string got = close_job(out);
    EXPECT_GT(got.size(), 100u);
    EXPECT_LE(got.size(), 4096u);
    // Every code here has width 1 and sends one x, so the width matches the bytes written.
    EXPECT_EQ(static_cast<size_t>(width), got.size()) << "each code sent counts its width once";
}

// An empty download name is a download of nothing: the dictionary loads
// whole, and the code sends its other bytes and puts up no box.
TEST_F(CodesTest, EmptyDownloadNameIsADownloadOfNothing)
{
    dict("test", "#t\n5:1:<%\"\">\n6:1:x\n");
    // Keys are queued in case a box appears; the count at the end proves none did.
    answer_boxes(2);
    for (bool dldir : {false, true}) {
        SCOPED_TRACE(dldir ? "with QXDLDIR" : "without QXDLDIR");
        // The reset makes the second pass read QXDLDIR fresh.
        reset_print();
        if (dldir)
            env.set("QXDLDIR", tmp.path());
        std::string out = open_file_job();
        // The highest code is 6, so the table has 7 entries.
        ASSERT_EQ(prtCodeCount(), 7);
        EXPECT_EQ(prtCodes[5].bytes, (Bytes{'<', 0, 1, 0, '>'}));
        EXPECT_EQ(prtCode(5), 1);
        EXPECT_EQ(prtCode(6), 1);
        EXPECT_EQ(close_job(out), "<>x");
    }
    EXPECT_EQ(boxes_answered(), 0) << "no download file was looked for";
}

TEST_F(CodesTest, CodesGoToTheJobWithWidths)
{
    dict("test", "#t\n12:1:#27E\n13:2:%12%12\n14:1:%14\n300:3:Z\n301:0:%300\n");
    std::string out = open_file_job();
    // Code 13 has width 2 and sends code 12, of width 1, twice: 2+1+1 = 4.
    EXPECT_EQ(prtCode(13), 4);
    // Code 14 sends only itself, so it writes no bytes, and its width 1 is counted once at each of
    // 16 levels.
    EXPECT_EQ(prtCode(14), 16) << "a code that sends itself stops at the depth bound";
    // Code 301 adds its own width 0 to the width 3 of code 300.
    EXPECT_EQ(prtCode(301), 3);
    EXPECT_EQ(prtCode(99), 0);
    std::string got = close_job(out);
    EXPECT_EQ(got.substr(0, 4), "\x1b" "E\x1b" "E");
    EXPECT_EQ(got.substr(4), "Z");
}

TEST_F(CodesTest, BoldByOverstriking)
{
    // B:Y turns on bold by overstriking between code 1 and code 2.
    dict("test", "#t\nB:Y\n1:0:#1\n2:0:#2\n5:2:ab\n");
    std::string out = open_file_job();
    prtCode(5);
    prtCode(1);
    prtCode(5);
    prtCode(2);
    prtCode(5);
    // Inside bold, code 5 repeats its bytes, each repeat after two backspaces because its width is
    // 2.
    EXPECT_EQ(close_job(out), "ab\x01" "ab\b\bab\b\bab\b\bab\b\bab\x02" "ab");
}

TEST_F(CodesTest, DownloadFilesAndLineGraphics)
{
    // The bytes include zeros, so the download is checked as binary data and not as a C string.
    std::string blob(1500, '\0');
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<char>(i * 7);
    make_dirs(tmp.file("dl"));
    tmp.write("dl/logo.bin", blob);
    env.set("QXDLDIR", tmp.file("dl"));
    dict("test", "#t\nG:40\n9:0:<%\"logo.bin\">\n41:1:=\n");
    std::string out = open_file_job();
    prtCode(9);
    // With G set, these small values are drawn from line graphics codes, as the expected "=|+"
    // shows.
    prtPutc(0);  // code 41: a code of its own
    prtPutc(10); // code 40: none, the fallback
    prtPutc(3);
    prtPutc('x');
    answer_boxes(1);
    // A missing download file puts up a box, answered by the queued Enter key.
    prtDownload("nosuch.bin");
    EXPECT_EQ(boxes_answered(), 1);
    EXPECT_EQ(close_job(out), "<" + blob + ">=|+x");
}

} // namespace
