/*
 * Tests loadkeys, which reads a key map file from a KeyMapDir and puts its entries in front of the
 * key table's built-in rows. Each entry copies the row whose value it names, then takes the file's
 * keycode and label. Because it stands in front, it wins lookups by keycode while the rows behind
 * it stay as they were. The tests check row contents, keytab.count, keytab.loaded and errfile.
 * They also check that a failed load leaves the table, its row pointer and the error state
 * unchanged.
 */
#include "support/keymap_fixture.h"

#include "base/errstate.h"
#include "terminal/keymap.h"
#include "terminal/keytab.h"
#include "terminal/testreset.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

class KeyMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The terminal globals are reset so every test starts from the built-in table, and the
        // error state is cleared.
        terminal_reset_for_test();
        errstate_clear();
    }
    // Scans from the front and returns the first match, so a row placed in front hides any later
    // row with the same keycode; -1 when no row has it.
    static int code_lookup(int keycode)
    {
        for (int i = 0; i < keytab.count; ++i)
            if (keytab.rows[i].keycode == keycode)
                return keytab.rows[i].value;
        return -1;
    }
    // Compares whole keyrow structures byte for byte over n rows.
    static bool same_rows(const keyrow* a, const keyrow* b, int n)
    {
        for (int i = 0; i < n; ++i)
            if (std::memcmp(&a[i], &b[i], sizeof(keyrow)) != 0)
                return false;
        return true;
    }

    // Directory the map files are written into; loadkeys gets bare names, and errfile is checked
    // against dir.path of each name.
    KeyMapDir dir;
};

TEST_F(KeyMap, EntryGoesInFrontAndWinsLookups)
{
    // The entry names the value 264 (HOME) for keycode 0x3B00 with the label F1.
    dir.write("f1home", "264,0x3B00,F1");
    int builtin_count = 0;
    const keyrow* builtin = keytab_builtin(&builtin_count);
    ASSERT_EQ(loadkeys("f1home"), 0);
    EXPECT_EQ(keytab.count, builtin_count + 1);
    EXPECT_EQ(keytab.loaded, 1);

    // The new row takes the name, output and has_output of the HOME row it copies, and the keycode
    // and label from the file.
    const keyrow& r = keytab.rows[0];
    EXPECT_STREQ(r.name, "HOME");
    EXPECT_EQ(r.value, K_HOME);
    EXPECT_EQ(r.keycode, 0x3B00);
    EXPECT_STREQ(r.label, "F1");
    EXPECT_STREQ(r.output, "\x1b[H") << "the copied row keeps its output";
    EXPECT_EQ(r.has_output, 1);

    // Keycode 0x3B00 gave K_INSC before the load; the front row now hides that built-in row, while
    // 0x4700 still reaches the built-in HOME row further back.
    EXPECT_EQ(code_lookup(0x3B00), K_HOME) << "F1 now gives HOME, not INSC";
    EXPECT_EQ(code_lookup(0x4700), K_HOME) << "the Home key still gives HOME";
    EXPECT_STREQ(keylabel_byvalue(K_HOME), "F1");
    EXPECT_TRUE(same_rows(keytab.rows + 1, builtin, builtin_count)) << "the built-in rows follow unchanged";
    // errfile holds the full path of the map even after a successful load.
    EXPECT_EQ(std::string(errfile), dir.path("f1home"));
}

TEST_F(KeyMap, EmptyMapChangesNothing)
{
    dir.write("empty", "");
    int builtin_count = 0;
    const keyrow* builtin = keytab_builtin(&builtin_count);
    ASSERT_EQ(loadkeys("empty"), 0);
    ASSERT_EQ(keytab.count, builtin_count);
    EXPECT_TRUE(same_rows(keytab.rows, builtin, builtin_count));
}

TEST_F(KeyMap, EntriesKeepFileOrderAndLabelsLoseTrailingBlanks)
{
    // A label of blanks loses them all and becomes empty, while an eight-character label is kept
    // whole.
    dir.write("many", "'258,0x3C00,        ' '264,0x3D00,Ctl X' '13,0x4000,ABCDEFGH'");
    ASSERT_EQ(loadkeys("many"), 0);
    struct Want {
        const char* name;
        int value, keycode;
        const char* label;
    } want[] = {{"SAVE", K_SAVE, 0x3C00, ""}, {"HOME", K_HOME, 0x3D00, "Ctl X"}, {"ENTR", 13, 0x4000, "ABCDEFGH"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(keytab.rows[i].name, want[i].name);
        EXPECT_EQ(keytab.rows[i].value, want[i].value);
        EXPECT_EQ(keytab.rows[i].keycode, want[i].keycode);
        EXPECT_STREQ(keytab.rows[i].label, want[i].label);
    }
    // keylabel_byvalue takes the first row with the value, so the new SAVE row's empty label hides
    // the built-in row's label.
    EXPECT_EQ(keylabel_byvalue(K_SAVE), nullptr) << "the first SAVE row has no label";
    EXPECT_EQ(code_lookup(27), K_SAVE) << "Esc still reaches the built-in SAVE row";
}

TEST_F(KeyMap, SecondLoadGoesInFrontOfTheFirst)
{
    // The second map's rows go in front of the first map's. Its 0x3B00 entry (260, DELC) therefore
    // wins, and the first map's row moves to index 2.
    dir.write("one", "264,0x3B00,F1");
    dir.write("two", "'260,0x3B00,Zap' '262,0x3F00,Ins2'");
    int builtin_count = 0;
    keytab_builtin(&builtin_count);
    ASSERT_EQ(loadkeys("one"), 0);
    ASSERT_EQ(loadkeys("two"), 0);
    EXPECT_EQ(keytab.count, builtin_count + 3);
    EXPECT_EQ(code_lookup(0x3B00), K_DELC);
    EXPECT_STREQ(keytab.rows[2].label, "F1");
    EXPECT_STREQ(keylabel_byvalue(K_INSC), "Ins2");
}

TEST_F(KeyMap, FailuresLeaveTheTableUnchanged)
{
    dir.write("nomagic", "--magic 0xBEEF 264,0x3B00,F1");
    dir.write("version2", "--version 2 264,0x3B00,F1");
    dir.write("short", "--size 30");
    dir.write("header", "--size 64 264,0x3B00,F1"); // announces one entry, holds none
    dir.write("seventy", "--size 70 264,0x3B00,F1");
    dir.write("count", "--count 3 '264,0x3B00,F1' '260,0x3C00,F2'");
    dir.write("novalue", "'264,0x3B00,F1' '999,0x3C00,What'");
    // errnum -1 is a system error, with errno set: the file is missing or too short. 71 means the
    // file was read but its content was refused.
    struct Case {
        const char* name;
        int errnum;
    } cases[] = {
        {"missing", -1}, {"short", -1}, {"nomagic", 71}, {"version2", 71},
        {"header", 71}, {"seventy", 71}, {"count", 71}, {"novalue", 71},
    };
    int builtin_count = 0;
    const keyrow* builtin = keytab_builtin(&builtin_count);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errstate_clear();
        // errsub is set beforehand to show that a failed load resets it to 0.
        errsub = 5;
        // The row pointer is kept to check that the table was not replaced.
        const keyrow* before = keytab.rows;
        EXPECT_EQ(loadkeys(c.name), -1);
        EXPECT_EQ(errnum, c.errnum);
        if (c.errnum == -1) {
            EXPECT_NE(errno, 0) << "a system error tells its cause";
        }
        EXPECT_EQ(errsub, 0);
        EXPECT_EQ(std::string(errfile), dir.path(c.name));
        EXPECT_EQ(keytab.rows, before);
        EXPECT_EQ(keytab.loaded, 0);
        ASSERT_EQ(keytab.count, builtin_count);
        EXPECT_TRUE(same_rows(keytab.rows, builtin, builtin_count));
    }
}

TEST_F(KeyMap, FailureAfterALoadKeepsTheLoadedRows)
{
    dir.write("one", "264,0x3B00,F1");
    // The value 31000 matches no row, so the whole map is refused even though its first entry is
    // valid.
    dir.write("bad", "'260,0x3C00,F2' '31000,0x3D00,Nope'");
    ASSERT_EQ(loadkeys("one"), 0);
    const keyrow* loaded = keytab.rows;
    int count = keytab.count;
    EXPECT_EQ(loadkeys("bad"), -1);
    EXPECT_EQ(errnum, 71);
    // A failed load after a good one keeps the good load's rows, count and keytab.loaded of 1.
    EXPECT_EQ(keytab.rows, loaded);
    EXPECT_EQ(keytab.count, count);
    EXPECT_EQ(keytab.loaded, 1);
}

TEST_F(KeyMap, OverlongNameIsRefused)
{
    std::string name(600, 'k');
    EXPECT_EQ(loadkeys(name.c_str()), -1);
    EXPECT_EQ(errnum, -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(keytab.loaded, 0);
    // Even for a 600-byte name, errfile stays a terminated string within its buffer.
    EXPECT_LT(std::strlen(errfile), sizeof errfile);
}

} // namespace
