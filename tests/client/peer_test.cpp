// dalvo's message code in a forked child, a Python client on the other end.
#include "client_fixture.h"

namespace {

using PeerTest = ClientTest;

// Opening, one refresh, a key from the client and the closing message.
int session()
{
    client_init();
    scrfill(' ', 7, SCR_CELLS, 0, 0);
    scrimage.dirtyfirst = 0;
    scrimage.dirtylast = 79;
    scrputs("Hi", 2, 0, 0);
    scrrefresh();
    scrputs("Ho", 2, 0, 0);
    scrrefresh();
    int key = client_getkey(1);
    client_shutdown(key == K_HELP ? 42 : 1);
    return key == K_HELP ? 0 : 1;
}

TEST_F(PeerTest, SessionFromInitToShutdown)
{
    auto [out, code] = with_peer("keys " + std::to_string(K_HELP), session);
    EXPECT_EQ(code, 0) << out;
    std::vector<std::string> l = lines(out);
    ASSERT_GE(l.size(), 8u) << out;
    EXPECT_EQ(l[0], "MARK");
    EXPECT_EQ(l[1].rfind("T1 id=0 fmt=1 area=0 reclen=0 flags=0 res=0 w=[1, 24, 80,", 0), 0u) << l[1];
    // The first update sends every cell; the second only the dirty range, both with the cursor after them.
    EXPECT_EQ(l[2], "T3 id=0 fmt=1 area=0 reclen=0 flags=0 res=0 w=[0, 0, 4, 1, 72, 7, 105, 7, 65534, 78, 32, 7] r=");
    EXPECT_EQ(l[3], "T4 id=0 fmt=1 area=0 reclen=0 flags=0 res=0 w=[1, 0, 0, 2] r=");
    EXPECT_EQ(l[4], "T3 id=0 fmt=1 area=0 reclen=0 flags=0 res=0 w=[0, 0, 3, 0, 72, 7, 111, 7, 32, 7] r=");
    EXPECT_EQ(l[6], "T36 id=0 fmt=1 area=0 reclen=0 flags=0 res=0 w=[1, 1, 0, 0, 0, 0] r=");
    EXPECT_EQ(l.back(), "T2 id=0 fmt=1 area=0 reclen=0 flags=0 res=0 w=[42] r=");
}

// A code past 8 bits must not end dalvo with its low byte (256 as success),
// nor a SHUTDOWN without its code word as success.
TEST_F(PeerTest, ShutdownFromTheClientEndsDalvoWithItsCode)
{
    struct Case {
        const char* sent;
        int exit;
    } cases[] = {{"9", 9}, {"0", 0}, {"255", 255}, {"256", 255}, {"300", 255}, {"65535", 255}, {"", 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        fresh_pair();
        auto [out, code] = with_peer(std::string("bye ") + c.sent, [] {
            client_getkey(1);
            return 100;
        });
        EXPECT_EQ(code, c.exit);
        EXPECT_EQ(lines(out).back(), "T2 id=0 fmt=1 area=0 reclen=0 flags=0 res=0 w=[" + std::to_string(c.exit) + "] r=")
            << "the code dalvo ends with is sent back";
    }
}

TEST_F(PeerTest, ClientGoneEndsDalvoWith254)
{
    auto [out, code] = with_peer("hangup", [] {
        client_getkey(1);
        return 100;
    });
    EXPECT_EQ(code, 254) << out;
}

TEST_F(PeerTest, MenuAndSelectionMessages)
{
    auto [out, code] = with_peer("listen", [] {
        menuentry items[3] = {{'A', "Orders"}, {'B', "Statistics"}, {'C', "Ex"}};
        client_menu_init(items, nullptr, 3, "Main", nullptr, 2);
        client_menu_end();
        return 0;
    });
    EXPECT_EQ(code, 0);
    std::vector<std::string> l = lines(out);
    ASSERT_EQ(l.size(), 3u) << out;
    std::string rec = std::string("Main       ") + std::string(11, ' ') + "AOrders    " + "BStatistics" + "CEx        ";
    EXPECT_EQ(l[1], "T8 id=0 fmt=1 area=55 reclen=11 flags=0 res=0 w=[2, 0, 0, 0, 0, 0] r=" + hex(rec));
    EXPECT_EQ(l[2], "T9 id=0 fmt=1 area=0 reclen=0 flags=0 res=0 w=[0] r=");
}

} // namespace
