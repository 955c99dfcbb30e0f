/*
 * Checks the printer-setting stack. Slots are filled at numbered levels from the environment and
 * from calls, and prtResolve turns them into a destination, a dictionary and page sizes. At equal
 * levels a selected printer's entry gives its own destination. The tests also cover pushing and
 * popping records, where a pushed record shares an open stream and hands line and column back on
 * pop. They cover the growth of the stack's room, the splitting of PRINTERn entries, and the
 * warnings for missing, cut or malformed dictionaries. Each case counts the warning boxes through
 * answer_boxes and boxes_answered.
 */
#include "print_fixture.h"

#include "base/errstate.h"
#include "terminal/keyinput.h"
#include "base/testreset.h"

#include <cstring>

namespace {

class StackTest : public PrintTest {};

TEST_F(StackTest, NoSettingsPrintsToTheDefaultDeviceWithTheDefaultDictionary)
{
    answer_boxes(3);
    prtSetup();
    // prtSetup leaves one record on the stack.
    EXPECT_EQ(prtstackPtr, 1);
    EXPECT_EQ(boxes_answered(), 0);
    ASSERT_EQ(prtResolve(prtCur), 0);
    EXPECT_EQ(prtCur->dest, "/dev/prn");
    // The dictionary file of "default" is missing: one warning, no codes.
    EXPECT_EQ(boxes_answered(), 1);
    EXPECT_STREQ(prtCur->dict, "");
    // With no dictionary, plen and lpp are both 66 and the width is 80.
    EXPECT_EQ(prtCur->plen, 66);
    EXPECT_EQ(prtCur->lpp, 66);
    EXPECT_EQ(prtCur->width, 80);
}

struct Selection {
    const char* what;
    std::vector<std::pair<std::string, std::string>> settings;
    // A selected printer brings its destination at the same level, which wins.
    const char* name; // resolved printer name
    const char* dest; // resolved destination
    // The expected screen, local and append flags, and how many warning boxes came up.
    int screen, local, append, warnings;
};

TEST_F(StackTest, SettingsResolveByLevel)
{
    // Only the hp dictionary exists, so cases that keep the default dictionary can warn about its
    // missing file. The gap cases show an entry after a missing PRINTER2 is found, while one past
    // a missing PRINTER10 is not.
    const Selection cases[] = {
        {"printer from QXPRINTER", {{"QXPRINTER", "laser"}, {"PRINTER1", "LASER,hp,>out.txt"}}, "", "out.txt", 0, 0, 0, 0},
        {"PRINTER1 alone", {{"PRINTER1", "LASER,hp,>out.txt"}}, "", "out.txt", 0, 0, 0, 0},
        {"selected by its dictionary", {{"QXPRINTER", "HP"}, {"PRINTER2", "LASER,hp,>out.txt"}}, "", "out.txt", 0, 0, 0, 0},
        {"unknown printer keeps the defaults", {{"QXPRINTER", "nosuch"}}, "", "/dev/prn", 0, 0, 0, 2},
        {"QXPRT SCREEN beats QXPRINTER", {{"QXPRINTER", "laser"}, {"PRINTER1", "LASER,hp,>out.txt"}, {"QXPRT", "SCREEN"}}, "", "", 1, 0, 0, 0},
        {"QXPRT LOCAL", {{"QXPRT", "local"}}, "", "LPT1:", 0, 0, 0, 1},
        {"QXPRT appends", {{"QXPRT", " >> log.txt"}}, "", "log.txt", 0, 0, 1, 1},
        {"QXPRT writes", {{"QXPRT", ">log.txt"}}, "", "log.txt", 0, 0, 0, 1},
        {"PRINTER3 found across a gap", {{"PRINTER1", "A,hp"}, {"QXPRINTER", "C"}, {"PRINTER3", "C,hp,>c.txt"}}, "", "c.txt", 0, 0, 0, 0},
        {"PRINTER12 is past the missing PRINTER10", {{"PRINTER1", "A,hp"}, {"QXPRINTER", "L"}, {"PRINTER12", "L,hp,>l.txt"}}, "", "prn", 0, 0, 0, 1},
        {"printer without a dictionary file", {{"QXPRINTER", "X"}, {"PRINTER1", "X,nodict,>x.txt"}}, "", "x.txt", 0, 0, 0, 1},
    };
    dict("hp", "#HP\nL:60\n");
    for (const Selection& c : cases) {
        SCOPED_TRACE(c.what);
        reset_print();
        base_reset_for_test();
        for (const auto& [k, v] : c.settings)
            env.set(k, v);
        answer_boxes(4);
        prtSetup();
        prtResolve(prtCur);
        EXPECT_STREQ(prtCur->name, c.name);
        EXPECT_EQ(prtCur->dest, c.dest);
        EXPECT_EQ(prtCur->screen, c.screen);
        EXPECT_EQ(prtCur->local, c.local);
        EXPECT_EQ(prtCur->append, c.append);
        EXPECT_EQ(boxes_answered(), c.warnings);
        while (console.queued())
            (void)pollkey();
        // Settings are unset so that none leaks into the next case.
        for (const auto& [k, v] : c.settings)
            env.unset(k);
    }
}

TEST_F(StackTest, TiesBetweenDestinationSwitchesAndPrinter)
{
    dict("hp", "#HP\n");
    env.set("PRINTER1", "LASER,hp,>out.txt");
    prtSetup();
    prtSet(SLOT_DEST, 4, "dest.txt");
    prtSelect("LASER", 4);
    prtResolve(prtCur);
    // The printer and the destination switch share level 4, and the printer entry's own
    // destination wins.
    EXPECT_EQ(prtCur->dest, "out.txt") << "the printer's own destination at the same level";
    prtSet(SLOT_SCREEN, 5, "1");
    prtSet(SLOT_DEST, 5, "d5.txt");
    prtResolve(prtCur);
    EXPECT_EQ(prtCur->dest, "d5.txt");
    // At level 5 the destination wins over the screen switch set at the same level, so screen
    // stays 0.
    EXPECT_EQ(prtCur->screen, 0);
    prtSet(SLOT_LOCAL, 6, "1");
    prtSet(SLOT_SCREEN, 6, "1");
    prtResolve(prtCur);
    EXPECT_EQ(prtCur->screen, 1);
    // At level 6 the screen switch wins over local.
    EXPECT_EQ(prtCur->local, 0);
    prtSet(SLOT_SCREEN, 5, nullptr);
    EXPECT_EQ(prtCur->slots[SLOT_SCREEN].text, "1") << "a lower level does not replace";
}

TEST_F(StackTest, PrinterWithoutDestinationResolvesToItsNameCutTo16)
{
    dict("hp", "#HP\n");
    env.set("PRINTER1", "ABCDEFGHIJKLMNOPQRST,hp,>" + tmp.file("x.txt"));
    prtSetup();
    ASSERT_EQ(prtSelect("ABCDEFGHIJKLMNOPQRST", 4), 0);
    // With the level-4 destination cleared, the printer has no destination of its own from that
    // slot.
    prtSet(SLOT_DEST, 4, nullptr);
    prtResolve(prtCur);
    // A 20-character name is cut to 16, ABCDEFGHIJKLMNOP.
    EXPECT_STREQ(prtCur->name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(prtCur->dest, "");
    // The cut name is no printer entry's name: the open fails with error 68.
    EXPECT_EQ(prtOpen(), nullptr);
    EXPECT_EQ(errnum, 68);
    EXPECT_STREQ(errfile, "ABCDEFGHIJKLMNOP");
}

TEST_F(StackTest, PrinterWithoutDestinationOpensItsEntrysDestination)
{
    dict("hp", "#HP\n");
    env.set("PRINTER1", "LASER,hp,>>" + tmp.file("x.txt"));
    tmp.write("x.txt", "old");
    prtSetup();
    // Clearing the level-1 destination leaves the PRINTER1 entry's >> destination, which appends
    // to the file.
    prtSet(SLOT_DEST, 1, nullptr);
    ASSERT_NE(prtOpen(), nullptr);
    EXPECT_STREQ(prtCur->name, "LASER");
    prtString("new");
    prtCur->eject = 0;
    prtClose();
    EXPECT_EQ(read_file(tmp.file("x.txt")), "oldnew");
}

TEST_F(StackTest, DictionaryNameIsCutTo28)
{
    // A 30-character name is cut to 28 characters, and no dictionary file has that name.
    std::string longname(30, 'd');
    dict(longname, "#long\n");
    env.set("QXPRTC", longname);
    prtSetup();
    answer_boxes(2);
    prtResolve(prtCur);
    EXPECT_EQ(std::strlen(prtCur->dict), 0u) << "the cut name has no file: warned and emptied";
    EXPECT_EQ(boxes_answered(), 1);
    // The slot keeps the full name; only the resolved dictionary is emptied.
    EXPECT_EQ(prtCur->slots[SLOT_DICT].text, longname);
}

TEST_F(StackTest, PopOfTheBottomRecordIsRefused)
{
    prtSetup();
    // The first pop takes the pointer from 1 to 0; a second pop at 0 is refused with a box.
    prtPop();
    ASSERT_EQ(prtstackPtr, 0);
    prtRec* bottom = prtCur;
    answer_boxes(1);
    prtPop();
    EXPECT_EQ(boxes_answered(), 1);
    EXPECT_EQ(prtstackPtr, 0);
    EXPECT_EQ(prtCur, bottom);
}

TEST_F(StackTest, PushesGrowTheStackAndPopsHandBackSharedCounts)
{
    prtSetup();
    // Room starts at 10. Eight pushes take the pointer to 9 and the room stays 10; the ninth push
    // reaches 10 and doubles the room to 20.
    EXPECT_EQ(prtstackRoom(), 10);
    for (int i = 0; i < 8; ++i)
        prtPush();
    EXPECT_EQ(prtstackRoom(), 10);
    prtPush();
    EXPECT_EQ(prtstackRoom(), 20);
    EXPECT_EQ(prtstackPtr, 10);
    while (prtstackPtr > 1)
        prtPop();

    env.set("QXPRT", tmp.file("shared.txt"));
    dict("default", "#plain\n");
    reset_print();
    base_reset_for_test();
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    prtString("abc\n");
    prtRec* below = prtCur;
    prtPush();
    EXPECT_EQ(prtCur->keepopen, 1);
    prtString("de\nf");
    prtPop();
    EXPECT_EQ(prtCur, below);
    // The pushed record's "de\nf" added one line and left the column at 1, and the pop hands these
    // counts back to the record below.
    EXPECT_EQ(below->line, 2);
    EXPECT_EQ(below->col, 1);
    ASSERT_NE(below->stream, nullptr) << "the shared stream stays open";
    prtClose();
    std::string eject;
    for (int i = 0; i < 64; ++i)
        eject += "\r\n";
    EXPECT_EQ(read_file(tmp.file("shared.txt")), "abc\r\nde\r\nf" + eject);
}

TEST_F(StackTest, PrinterEntrySplit)
{
    prtEntry e;
    // The blank before >>file is dropped, and everything after the third comma stays together as
    // extra, commas included.
    prtSplit("NAME,dict, >>file,extra,more", &e);
    EXPECT_STREQ(e.name, "NAME");
    EXPECT_STREQ(e.dict, "dict");
    EXPECT_STREQ(e.dest, ">>file");
    EXPECT_STREQ(e.extra, "extra,more");
    // With no dictionary field dict is null, and the destination falls back to >prn.
    prtSplit("ONLY", &e);
    EXPECT_STREQ(e.name, "ONLY");
    EXPECT_EQ(e.dict, nullptr);
    EXPECT_STREQ(e.dest, ">prn");
    prtSplit(std::string(300, 'x').c_str(), &e);
    // A 300-character name is cut to 255.
    EXPECT_EQ(std::strlen(e.name), 255u);
}

TEST_F(StackTest, SettingChangeClosesTheOpenJob)
{
    env.set("QXPRT", tmp.file("a.txt"));
    dict("default", "#plain\n");
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    prtString("x");
    // Changing a slot closes the open job; what was written before stays in the old file.
    prtSet(SLOT_DEST, 3, tmp.file("b.txt").c_str());
    EXPECT_EQ(prtCur->stream, nullptr);
    EXPECT_EQ(read_file(tmp.file("a.txt")).substr(0, 1), "x");
}

} // namespace

namespace {

TEST_F(StackTest, NegativePageSettingsMeanTheDefaults)
{
    // Negative L:, P: and W: values resolve as the defaults 66, 66 and 80.
    dict("neg", "#n\nL:-5\nP:-3\nW:-1\n");
    env.set("QXPRTC", "neg");
    prtSetup();
    ASSERT_EQ(prtResolve(prtCur), 0);
    EXPECT_EQ(prtCur->plen, 66);
    EXPECT_EQ(prtCur->lpp, 66);
    EXPECT_EQ(prtCur->width, 80);
}

// Without prtdesc the reads end in "no such file"; the dictionary itself is
// there, so the warning is not the missing one and the name stays.
TEST_F(StackTest, MalformedDictionaryIsNotTakenForAMissingOne)
{
    dict("bad", "#b\nL:10\n7:1:#27#\n");
    env.set("QXPRTC", "bad");
    answer_boxes(2);
    prtSetup();
    EXPECT_EQ(prtResolve(prtCur), -1);
    EXPECT_EQ(boxes_answered(), 1);
    EXPECT_STREQ(prtCur->dict, "bad");
    // No codes were loaded from the malformed dictionary.
    EXPECT_EQ(prtCodeCount(), 0);
}

} // namespace
