/*
 * Tests password encoding and the map file's password record against a Python script under
 * fixtures that computes the same values on its own. pw_encode turns a password and two key words
 * into 16 printable characters in a buffer that each call reuses. pw_checksum gives a 32-bit sum
 * over data under a key that is upper-cased and cut. MapRecord has the script write text and
 * binary records, then checks that the read and check functions accept the right password, refuse
 * others with errnum 22, and report damaged records with -1.
 */
#include "base/pwcode.h"

#include "base/casetab.h"
#include "base/errstate.h"
#include "support/testutil.h"
#include "base/testreset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Runs the Python form of the encoding with the arguments (already quoted).
std::string oracle(const std::string& args)
{
    // TEST_SOURCE_DIR comes from the build; run_output returns whatever the command printed.
    std::string cmd = std::string("python3 ") + TEST_SOURCE_DIR + "/fixtures/pwcode_oracle.py " + args;
    return run_output(cmd);
}

std::string q(const std::string& s)
{
    // Single quotes keep each argument whole for the shell; raw bytes are passed as hex.
    return "'" + s + "'";
}

// A copy, since the next call overwrites the encoder's buffer.
std::string enc(const char* pw, const char* first, const char* second)
{
    return pw_encode(pw, first, second);
}

class PwCode : public ::testing::Test {
protected:
    void SetUp() override
    {
        base_reset_for_test();
        errstate_clear();
    }
};

TEST_F(PwCode, MatchesTheIndependentForm)
{
    struct Case {
        std::string pw, first, second;
    };
    // The cases cover an empty password, case changes in the keys, bytes above 127, empty keys,
    // and keys longer than their limit.
    const Case cases[] = {
        {"", "ZMNU", "ZARNELPW"},
        {"secret", "ZMNU", "ZARNELPW"},
        {"Secret", "zmnu", "zarnelpw"},
        {"0123456789abcdefXYZ", "cust", "ZMP"},
        {std::string("\xff\x80pw", 4), "a", "b"},
        {"pw", "", ""},
        {"x", std::string(50, 'n'), std::string(40, 'k')},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pw + "|" + k.first + "|" + k.second);
        std::string want = oracle("encode " + q(hex(k.pw)) + " " + q(k.first) + " " + q(k.second));
        EXPECT_EQ(pw_encode(k.pw.c_str(), k.first.c_str(), k.second.c_str()), want);
    }
    struct Sum {
        std::string data, key;
    };
    const Sum sums[] = {{"abcdefgh", "ZMP"}, {"", "k"}, {"a", ""}, {std::string(60, 'z'), "key"}};
    for (const Sum& s : sums) {
        char got[16];
        // The format matches the script's output: eight hex digits and a newline.
        std::snprintf(got, sizeof got, "%08x\n",
                      pw_checksum(s.data.data(), static_cast<int>(s.data.size()), s.key.c_str()));
        EXPECT_EQ(got, oracle("checksum " + q(hex(s.data)) + " " + q(s.key))) << s.data;
    }
}

TEST_F(PwCode, ChecksumKeyIsUpperCasedAndCut)
{
    const char data[] = "0123456789abcdef";
    // The key is upper-cased and cut to 39 characters, so a 40th character and beyond make no
    // difference. A null key acts as an empty one, and no data sums to 0.
    EXPECT_EQ(pw_checksum(data, 16, "zmp"), pw_checksum(data, 16, "ZMP"));
    std::string k39(39, 'K');
    EXPECT_EQ(pw_checksum(data, 16, (k39 + "XYZ").c_str()), pw_checksum(data, 16, k39.c_str()));
    EXPECT_EQ(pw_checksum(data, 16, nullptr), pw_checksum(data, 16, ""));
    EXPECT_NE(pw_checksum(data, 16, "ZMP"), pw_checksum(data, 16, "ZMQ"));
    EXPECT_EQ(pw_checksum(data, 0, "ZMP"), 0u);
}

TEST_F(PwCode, EncodingProperties)
{
    // Only the first 16 characters of the password count, and their case matters. The key words
    // are cut at 36 characters and compared without regard to case.
    std::string a = enc("0123456789abcdef", "ZMNU", "ZARNELPW");
    EXPECT_EQ(enc("0123456789abcdefGHIJ", "ZMNU", "ZARNELPW"), a);
    EXPECT_NE(enc("0123456789abcdeF", "ZMNU", "ZARNELPW"), a);

    std::string n36(36, 'Q');
    std::string b = enc("pw", n36.c_str(), n36.c_str());
    EXPECT_EQ(enc("pw", (n36 + "R").c_str(), (n36 + "S").c_str()), b);

    std::string pw = enc("pw", "ZMNU", "ZARNELPW");
    EXPECT_EQ(enc("pw", "zmnu", "zarnelpw"), pw);
    EXPECT_NE(enc("PW", "ZMNU", "ZARNELPW"), pw);
    EXPECT_NE(enc("pw", "ZMNV", "ZARNELPW"), pw);
    EXPECT_NE(enc("pw", "ZMNU", "ZARNELPX"), pw);

    // No name and an empty one are one and the same, and neither fails.
    EXPECT_EQ(enc("pw", nullptr, nullptr), enc("pw", "", ""));
    EXPECT_EQ(enc(nullptr, "A", "B"), enc("", "A", "B"));
    EXPECT_NE(enc("pw", "", ""), enc("pw", "A", "B"));

    unsigned seed = 7;
    // 300 random passwords and names of 0 to 19 bytes, each in the range 1 to 255, so c_str() is
    // never cut short. Every code must be exactly 16 characters from '!' (33) to '}' (125).
    for (int t = 0; t < 300; ++t) {
        std::string pw, name;
        for (int i = 0; i < t % 20; ++i) {
            seed = seed * 1103515245u + 12345u;
            pw += static_cast<char>(1 + (seed >> 16) % 255);
            name += static_cast<char>(1 + (seed >> 8) % 255);
        }
        const char* e = pw_encode(pw.c_str(), name.c_str(), "ZARNELPW");
        ASSERT_EQ(std::strlen(e), 16u);
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(e[i] >= 33 && e[i] <= 125) << int(e[i]);
    }
    // pw_clear wipes the buffers the encoder used.
    pw_clear();
    EXPECT_TRUE(pw_buffers_clear_for_test());
}

TEST_F(PwCode, KeyWordsAreSettings)
{
    // Unset, the three key words take their defaults. An environment value is read at the time of
    // the call, with no reset in between.
    unsetenv("QXMENUPWKEY1");
    unsetenv("QXMENUPWKEY2");
    unsetenv("QXMAPPWKEY");
    EXPECT_STREQ(menupw_first(), "ZMNU");
    EXPECT_STREQ(menupw_second(), "ZARNELPW");
    EXPECT_STREQ(mappw_key(), "ZMP");
    setenv("QXMENUPWKEY1", "ABCD", 1);
    EXPECT_STREQ(menupw_first(), "ABCD");
    unsetenv("QXMENUPWKEY1");
}

class MapRecord : public PwCode {
protected:
    TempDir dir;
    // The file in use; it is closed again before each reopen and in TearDown.
    FILE* f = nullptr;

    void TearDown() override
    {
        if (f)
            std::fclose(f);
    }
    FILE* open(const std::string& path)
    {
        if (f)
            std::fclose(f);
        f = std::fopen(path.c_str(), "rb");
        return f;
    }
    FILE* text_record(const std::string& pw, const std::string& tail = "")
    {
        std::string path = dir.file("map");
        // The script writes the record for data name "cust" under key ZMP, with tail appended if
        // given.
        oracle("maptext " + q(path) + " " + q(pw) + " cust ZMP " + q(tail));
        return open(path);
    }
    FILE* bin_record(const std::string& pw)
    {
        std::string path = dir.file("map.bin");
        oracle("mapbin " + q(path) + " " + q(pw) + " cust ZARNELPW");
        return open(path);
    }
};

TEST_F(MapRecord, TextFormChecks)
{
    ASSERT_NE(text_record("secret"), nullptr);
    // read_text returns 1 when a password is stored, 0 when none is, and -1 when the record is
    // damaged, and it sets errsub to the file's descriptor. check_text returns 0 on a match and 1
    // with errnum 22 on a mismatch.
    EXPECT_EQ(mappw_read_text(f, "cust"), 1);
    EXPECT_EQ(errsub, fileno(f));
    EXPECT_EQ(mappw_check_text("secret", f, "cust"), 0);
    EXPECT_TRUE(pw_buffers_clear_for_test());
    errstate_clear();
    EXPECT_EQ(mappw_check_text("SECRET", f, "cust"), 1);
    EXPECT_EQ(errnum, 22);
    EXPECT_TRUE(pw_buffers_clear_for_test());
    // The record is tied to the data file's name.
    EXPECT_EQ(mappw_check_text("secret", f, "other"), 1);

    ASSERT_NE(text_record(""), nullptr);
    EXPECT_EQ(mappw_read_text(f, "cust"), 0);
    EXPECT_EQ(mappw_check_text("", f, "cust"), 0);
}

TEST_F(MapRecord, TextFormLongPasswordCountsBy16)
{
    ASSERT_NE(text_record("secret", "TAILTAILTAILTAILTAIL"), nullptr);
    EXPECT_EQ(mappw_read_text(f, "cust"), 1);
    EXPECT_EQ(mappw_check_text("secret", f, "cust"), 0);
}

TEST_F(MapRecord, TextFormErrors)
{
    // Records built by hand: four colon-separated fields, then the checksum in eight hex digits
    // and the 16-character code. A wrong sum gives -1 with errnum 21; a missing field, a missing
    // code or a short code gives -1 with errnum 2.
    std::string coded = enc("secret", "cust", "ZMP");
    uint32_t sum = pw_checksum(coded.c_str(), 16, "ZMP");
    char good[64], bad[64];
    std::snprintf(good, sizeof good, "%08x %s", sum, coded.c_str());
    std::snprintf(bad, sizeof bad, "%08x %s", sum ^ 1, coded.c_str());
    struct Case {
        std::string bytes;
        int want, err;
    };
    const Case cases[] = {
        {std::string("a:b:c:d:") + good, 1, 0},
        {std::string("a:b:c:d:") + bad, -1, 21},
        {std::string("a:b:c:") + good, -1, 2},
        {"a:b:c:d:", -1, 2},
        {"a:b:c:d:1234", -1, 2},
        {"", -1, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bytes);
        errstate_clear();
        ASSERT_NE(open(dir.write("map", k.bytes)), nullptr);
        EXPECT_EQ(mappw_read_text(f, "cust"), k.want);
        EXPECT_EQ(errnum, k.err);
        // check_text returns -1 for a damaged record, and otherwise 0, because the password is
        // right.
        EXPECT_EQ(mappw_check_text("secret", f, "cust"), k.want < 0 ? -1 : 0);
        EXPECT_EQ(errsub, fileno(f));
    }
}

TEST_F(MapRecord, BinaryForm)
{
    ASSERT_NE(bin_record("secret"), nullptr);
    EXPECT_EQ(mappw_read_bin(f, "cust", "ZARNELPW"), 1);
    EXPECT_EQ(errsub, fileno(f));
    EXPECT_EQ(mappw_check_bin("secret", f, "cust", "ZARNELPW"), 0);
    EXPECT_TRUE(pw_buffers_clear_for_test());
    EXPECT_EQ(mappw_check_bin("other", f, "cust", "ZARNELPW"), 1);
    EXPECT_EQ(errnum, 22);
    errstate_clear();
    // A different key word breaks the checksum, so the record reads as damaged.
    EXPECT_EQ(mappw_read_bin(f, "cust", "ZARNELPX"), -1);
    EXPECT_EQ(errnum, 21);

    ASSERT_NE(bin_record(""), nullptr);
    EXPECT_EQ(mappw_read_bin(f, "cust", "ZARNELPW"), 0);

    std::string path = dir.file("map.bin");
    ASSERT_NE(bin_record("secret"), nullptr);
    // Cutting the record to 63 bytes makes the read fall short: -1 with errnum 36, and the buffers
    // are still cleared.
    ASSERT_EQ(truncate(path.c_str(), 63), 0);
    errstate_clear();
    EXPECT_EQ(mappw_check_bin("secret", f, "cust", "ZARNELPW"), -1);
    EXPECT_EQ(errnum, 36);
    EXPECT_TRUE(pw_buffers_clear_for_test());
}

} // namespace
