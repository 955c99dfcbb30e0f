// The key, field, list, button and text messages that dalvo's own dialogs do
// not send, each as the Python client of the tests reads it off the link:
// the header, the payload words and the record area.
#include "client_fixture.h"

#include "client/dialogmsg.h"
#include "client/screenmsg.h"
#include "dialogs/menuentry.h"

#include <string>
#include <vector>

namespace {

class PeerWireTest : public ClientTest {
protected:
    // The transcript of body's messages as the peer read them; the mark first.
    std::vector<std::string> sent(const std::function<void()>& body)
    {
        auto [out, code] = with_peer("listen", [&] {
            scrimage.scrlive = 1; // no refresh in front of the messages
            body();
            return 0;
        });
        EXPECT_EQ(code, 0) << out;
        std::vector<std::string> l = lines(out);
        EXPECT_FALSE(l.empty());
        if (!l.empty()) {
            EXPECT_EQ(l[0], "MARK");
            l.erase(l.begin());
        }
        return l;
    }
    // One line of the peer: type, header fields of a message with client id 7, words, records.
    static std::string line(int type, const std::string& words, const std::string& records = "", int reclen = -1,
                            int area = -1)
    {
        if (reclen < 0)
            reclen = static_cast<int>(records.size());
        if (area < 0)
            area = static_cast<int>(records.size());
        return "T" + std::to_string(type) + " id=7 fmt=1 area=" + std::to_string(area) +
               " reclen=" + std::to_string(reclen) + " flags=0 res=0 w=[" + words + "] r=" + hex(records);
    }

    void SetUp() override
    {
        ClientTest::SetUp();
        env.set("ZRCLIENT", "65543"); // only its low 16 bits, 7, go into the header
    }
    EnvGuard env;
};

TEST_F(PeerWireTest, KeysGoOutWithTheirCountAndLowSixteenBits)
{
    std::vector<std::string> l = sent([] {
        const int keys[4] = {'a', K_HELP, 0x12345, -1};
        client_keys(4, keys);
        client_keys(1, keys);
        client_keys(0, keys);
        client_keys(0, nullptr);
    });
    std::vector<std::string> want = {
        line(5, "4, 0, 97, " + std::to_string(K_HELP) + ", 9029, 65535"),
        line(5, "1, 0, 97"),
        line(5, "0, 0"),
        line(5, "0, 0"),
    };
    EXPECT_EQ(l, want);
}

// A count below 0 sends no key: it must never frame a payload shorter than
// its own count word, or one that runs off the buffer.
TEST_F(PeerWireTest, NegativeKeyCountSendsNoKeys)
{
    std::vector<std::string> l = sent([] {
        const int keys[1] = {'a'};
        for (int count : {-1, -2, -3, -100})
            client_keys(count, keys);
    });
    EXPECT_EQ(l, std::vector<std::string>(4, line(5, "0, 0")));
}

TEST_F(PeerWireTest, FixedButtonListIsOperationOneOnButtonFFFF)
{
    std::vector<std::string> l = sent([] { client_button_fixed(); });
    EXPECT_EQ(l, (std::vector<std::string>{line(23, "0, 1, 65535, 1, 0, 0")}));
}

TEST_F(PeerWireTest, FixedButtonListWithoutAClientSendsNothing)
{
    EXPECT_EQ(client_button_fixed(), 0);
    EXPECT_EQ(take(), "");
}

TEST_F(PeerWireTest, PhonyFieldIsOneLayoutEntryForARectangle)
{
    std::vector<std::string> l = sent([] {
        client_phony_field(3, 5, 4, 20, 1);
        client_phony_field(0, 0, 1, 80, 2);
        client_phony_field(23, 79, 0, 0, 1);
    });
    std::vector<std::string> want = {
        line(10, "1, 1, 3, 5, 80, 0, 20, 4, 65534, 0"),
        line(10, "1, 2, 0, 0, 80, 0, 80, 1, 65534, 0"),
        line(10, "1, 1, 23, 79, 0, 0, 0, 0, 65534, 0"),
    };
    EXPECT_EQ(l, want);
}

TEST_F(PeerWireTest, FieldEnterSendsNoFlags)
{
    std::vector<std::string> l = sent([] {
        clientfield f = {4, 10, 8, 5, 0x21, 6, "abc     "};
        client_field_enter(3, &f, nullptr);
        const int keys[4] = {27, K_HELP, 9, 0};
        client_field_enter(0, &f, keys);
        const int none[1] = {0};
        clientfield empty = {0, 0, 0, 0, 0, 0, ""};
        client_field_enter(1, &empty, none);
    });
    std::vector<std::string> want = {
        line(12, "4, 10, 8, 5, 3, 33, 6, 0, 0, 1, 13", "abc     "),
        line(12, "4, 10, 8, 5, 0, 33, 6, 0, 0, 3, 27, " + std::to_string(K_HELP) + ", 9", "abc     "),
        line(12, "0, 0, 0, 0, 1, 0, 0, 0, 0, 0"),
    };
    EXPECT_EQ(l, want);
}

TEST_F(PeerWireTest, SelectEndType11AndType47AreWordsAlone)
{
    std::vector<std::string> l = sent([] {
        client_select_end();
        client_msg11(0x1234);
        client_msg11(-1);
        client_msg47(7, 65535);
        client_msg47(-2, 0x10001);
    });
    std::vector<std::string> want = {
        line(18, "0"), line(11, "4660, 0"), line(11, "65535, 0"), line(47, "7, 65535"), line(47, "65534, 1"),
    };
    EXPECT_EQ(l, want);
}

// Rows cleared before the text go out first, once.
TEST_F(PeerWireTest, TextAtSendsTheRowClearsFirst)
{
    std::vector<std::string> l = sent([] {
        client_mark_clear(5, 40, 1, 0);
        client_text_at(1, 2, 3, "hello");
        client_text_at(-1, 0, 65535, nullptr);
    });
    std::vector<std::string> want = {
        line(40, "5, 40, 1, 0"),
        line(39, "1, 2, 3, 0", "hello"),
        line(39, "65535, 0, 65535, 0"),
    };
    EXPECT_EQ(l, want);
}

TEST_F(PeerWireTest, TextExCarriesTwo32BitValuesHighWordFirst)
{
    std::vector<std::string> l = sent([] {
        client_text_ex(1, 2, 0x12345678L, -2L, "ex text");
        client_text_ex(0, 0, 0L, 0xFFFFFFFFL, nullptr);
    });
    std::vector<std::string> want = {
        line(45, "1, 2, 4660, 22136, 65535, 65534", "ex text"),
        line(45, "0, 0, 0, 0, 65535, 65535"),
    };
    EXPECT_EQ(l, want);
}

// The memo's screen goes to the client first, unless it is live already.
TEST_F(PeerWireTest, MemoRefreshesAScreenThatIsNotLiveFirst)
{
    auto [out, code] = with_peer("listen", [] {
        client_init();
        scrfill(' ', 7, SCR_CELLS, 0, 0);
        scrimage.dirtyfirst = scrimage.dirtylast = 0;
        scrputs("M", 1, 0, 0);
        scrimage.scrlive = 0;
        client_memo(4, 2, 5, 6, 7, 30, "memo text", 0x11);
        scrputs("N", 1, 0, 0);
        client_memo(65535, 0, 0, 0, 0, 0, nullptr, 0);
        return 0;
    });
    EXPECT_EQ(code, 0);
    std::vector<std::string> l = lines(out);
    ASSERT_GE(l.size(), 5u) << out;
    EXPECT_EQ(l[0], "MARK");
    EXPECT_EQ(l[1].rfind("T1 ", 0), 0u) << l[1];
    // The refresh: the changed cells ("M" first), the cursor after them.
    EXPECT_EQ(l[2].rfind("T3 id=7 fmt=1 area=0 reclen=0 flags=0 res=0 w=[0, 0, 2, 0, 77, 7,", 0), 0u) << l[2];
    for (size_t i = 3; i + 2 < l.size(); ++i)
        EXPECT_EQ(l[i].rfind("T4 ", 0), 0u) << l[i];
    EXPECT_EQ(l[l.size() - 2], line(42, "4, 2, 5, 6, 7, 30, 17, 0", "memo text"));
    EXPECT_EQ(l.back(), line(42, "65535, 0, 0, 0, 0, 0, 0, 0")) << "no second refresh";
}

// A length below 0 is an empty block: one message that is the last chunk,
// never a record area counted from the wrapped length.
TEST_F(PeerWireTest, NegativeBlockLengthSendsAnEmptyBlock)
{
    std::vector<std::string> l = sent([] {
        const unsigned char block[4] = {1, 2, 3, 4};
        client_data_block(9, block, -1);
        client_data_block(9, block, -70000);
    });
    EXPECT_EQ(l, std::vector<std::string>(2, line(43, "9, 1, 0, 0, 0, 0")));
}

// A menu of a count below 0 has no items: its title and tag records alone.
TEST_F(PeerWireTest, NegativeItemCountSendsAMenuWithoutItems)
{
    std::vector<std::string> l = sent([] {
        menuentry items[1] = {{'A', "Orders"}};
        const char* descs[1] = {"First"};
        client_menu_init(items, nullptr, -1, "Main", "tag", 0);
        client_menu_init(items, descs, -3, "Main", "tag", 0);
    });
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], line(8, "0, 0, 0, 0, 0, 0", "Maintag ", 4));
    EXPECT_EQ(l[1], "T8 id=7 fmt=1 area=8 reclen=4 flags=1 res=0 w=[0, 1, 0, 0, 0, 0] r=" + hex("Maintag "));
}

} // namespace
