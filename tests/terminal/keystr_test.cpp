/*
 * Tests the stuffed-key queue. keystr_parse turns text into key values and replaces the queue with
 * them. A bracketed name such as [HOME] gives its table value, and a backslash takes the next byte
 * literally. keystr_first, keystr_take and keystr_count read the queue; keystr_parsebtn fills a
 * separate button list; keystr_keyname and keystr_next expose the name lookup and the one-key
 * step.
 */
#include "terminal/keystr.h"

#include "terminal/keytab.h"
#include "terminal/testreset.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class KeyStr : public ::testing::Test {
protected:
    void SetUp() override
    {
        terminal_reset_for_test();
    }
    // The queue is global, so resetting after each test as well keeps stuffed keys from reaching
    // the next one.
    void TearDown() override { terminal_reset_for_test(); }

    // Takes keys until the count is zero, giving the queue's contents in order.
    static std::vector<int> drain()
    {
        std::vector<int> keys;
        while (keystr_count() > 0)
            keys.push_back(keystr_take());
        return keys;
    }
};

TEST_F(KeyStr, ParsesIntoTheQueue)
{
    // A broken or unknown name ends the parse with a 0 in the queue, and the return counts only
    // the keys before it. For example, "a[HOM]b" returns 1 and queues 'a' then 0, and "[XXXX]z"
    // queues just 0. Names ignore case, blanks pad short names such as "BS  ", and bytes above 127
    // are kept as their values.
    struct Case {
        const char* text;
        int returned;
        std::vector<int> queued;
    } cases[] = {
        {"ab[HOME]\\[x", 5, {97, 98, 264, 91, 120}},
        {"a[HOM]b", 1, {97, 0}},
        {"[home]", 1, {264}},
        {"[BS  ][ENTR]", 2, {8, 13}},
        {"\\\\", 1, {92}},
        {"[XXXX]z", 0, {0}},
        {"[    ]", 0, {0}},
        {"\xe9[CRUP]", 2, {0xe9, 265}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(keystr_parse(c.text, -1), c.returned);
        EXPECT_EQ(keystr_count(), static_cast<int>(c.queued.size()));
        EXPECT_EQ(drain(), c.queued);
    }
}

// A "[" or "\" close to where the text ends must not look beyond it.
TEST_F(KeyStr, NeverReadsPastTheText)
{
    // Each buffer's last byte lies beyond the given length and would complete a name if read. So
    // "x[HOME]" with length 6 must end in the 0 for a broken name rather than in 264.
    struct Case {
        std::string bytes; // the buffer, its last byte a guard that completes a name
        int length;
        std::vector<int> queued;
    } cases[] = {
        {"x[HOME]", 6, {'x', 0}},
        {"[HOM]", 4, {0}},
        {"[", 1, {0}},
        {"ab\\[", 3, {'a', 'b', 0}},
        {"ab[HOME]", 8, {'a', 'b', 264}},
        {"ab", 0, {}},
        {std::string("ab\0cd", 5), 5, {'a', 'b'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes + "/" + std::to_string(c.length));
        // The buffer holds exactly the bytes: ASan catches a read beyond them.
        std::vector<char> buf(c.bytes.begin(), c.bytes.end());
        // "ab\0cd" with length 5 shows the NUL ending the parse cleanly: 'a' and 'b' are queued
        // with no 0 after them.
        keystr_parse(buf.data(), c.length);
        EXPECT_EQ(drain(), c.queued);
    }
}

TEST_F(KeyStr, TrailingBracketOrBackslashOfAWholeText)
{
    // A name or escape cut off by the end of a whole text counts as broken: the return is 2 and a
    // 0 follows 'a' and 'b'.
    EXPECT_EQ(keystr_parse("ab[HOM", -1), 2);
    EXPECT_EQ(drain(), (std::vector<int>{'a', 'b', 0}));
    EXPECT_EQ(keystr_parse("ab\\", -1), 2);
    EXPECT_EQ(drain(), (std::vector<int>{'a', 'b', 0}));
}

TEST_F(KeyStr, AtMost128Keys)
{
    std::string text(200, 'q');
    // Byte 127 is the 128th key, so 'z' marks the last one kept; the other 72 bytes are dropped.
    text[127] = 'z';
    EXPECT_EQ(keystr_parse(text.c_str(), -1), 128);
    EXPECT_EQ(keystr_count(), 128);
    std::vector<int> keys = drain();
    ASSERT_EQ(keys.size(), 128u);
    EXPECT_EQ(keys[127], 'z');
}

TEST_F(KeyStr, ParseReplacesTheQueueAndEmptyTextEmptiesIt)
{
    // A parse replaces what is left of the earlier queue instead of appending. Empty text and
    // nullptr both leave the queue empty, and then keystr_first and keystr_take give 0.
    keystr_parse("abc", -1);
    EXPECT_EQ(keystr_take(), 'a');
    keystr_parse("xy", -1);
    EXPECT_EQ(keystr_count(), 2);
    EXPECT_EQ(keystr_first(), 'x');
    keystr_parse("", -1);
    EXPECT_EQ(keystr_count(), 0);
    keystr_parse("q", -1);
    keystr_parse(nullptr, -1);
    EXPECT_EQ(keystr_count(), 0);
    EXPECT_EQ(keystr_first(), 0);
    EXPECT_EQ(keystr_take(), 0);
}

TEST_F(KeyStr, FirstPeeksAndTakeAdvances)
{
    keystr_parse("[BRKY]a", -1);
    EXPECT_EQ(keystr_first(), K_BRKY);
    EXPECT_EQ(keystr_first(), K_BRKY);
    EXPECT_EQ(keystr_count(), 2);
    EXPECT_EQ(keystr_take(), K_BRKY);
    EXPECT_EQ(keystr_first(), 'a');
    EXPECT_EQ(keystr_count(), 1);
}

TEST_F(KeyStr, LengthLimitsTheParse)
{
    // Length 3 stops the parse cleanly after "abc", so no 0 follows.
    EXPECT_EQ(keystr_parse("abcdef", 3), 3);
    EXPECT_EQ(drain(), (std::vector<int>{'a', 'b', 'c'}));
}

TEST_F(KeyStr, ButtonListIsSeparateFromTheQueue)
{
    keystr_parse("q", -1);
    int count = -1;
    // Button lists follow the parse rules: "y[NOPE]z" gives one key and a 0 after it. The result
    // comes back through a pointer and count without touching the stuffed queue. nullptr gives
    // nullptr and a count of 0, and 300 bytes are cut to 128 keys.
    const int* keys = keystr_parsebtn("[ENTR]n", &count);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(keys[0], 13);
    EXPECT_EQ(keys[1], 'n');
    EXPECT_EQ(keystr_count(), 1) << "the stuffed queue is untouched";

    keys = keystr_parsebtn("y[NOPE]z", &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(keys[0], 'y');
    EXPECT_EQ(keys[1], 0);

    count = -1;
    EXPECT_EQ(keystr_parsebtn(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);

    std::string many(300, 'k');
    keystr_parsebtn(many.c_str(), &count);
    EXPECT_EQ(count, 128);
}

TEST_F(KeyStr, KeyNames)
{
    struct Case {
        const char* name;
        int value;
    } cases[] = {
        {"HOME", 264}, {"home", 264}, {"BS  ", 8}, {"BS", 8}, {"ENTR", 13},
        {"HOMEX", 264}, {"NOPE", -1}, {"    ", -1}, {"", -1}, {" BS ", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keystr_keyname(c.name), c.value) << "\"" << c.name << "\"";
}

TEST_F(KeyStr, NextAdvancesOneKeyAtATime)
{
    // A name takes six bytes and an escape two. Each call moves p past the key it returns; at end
    // the call returns 0 and leaves p where it is.
    const char text[] = "[DELC]\\]w";
    const char* end = text + sizeof text - 1;
    const char* p = text;
    EXPECT_EQ(keystr_next(&p, end), 260);
    EXPECT_EQ(p, text + 6);
    EXPECT_EQ(keystr_next(&p, end), ']');
    EXPECT_EQ(p, text + 8);
    EXPECT_EQ(keystr_next(&p, end), 'w');
    EXPECT_EQ(p, end);
    EXPECT_EQ(keystr_next(&p, end), 0);
    EXPECT_EQ(p, end);
}

} // namespace
