// dalvo's link to a client over a socket pair, attached while it lives (which
// installs the client's side of the dialogs); the test holds the client's end.
#pragma once
#include "client/link.h"
#include "client/testreset.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class LinkPeer {
public:
    LinkPeer()
    {
        client_reset_for_test();
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        client_setup(1, sv[1], sv[1]);
    }
    ~LinkPeer()
    {
        close(sv[0]);
        close(sv[1]);
        client_reset_for_test();
    }
    LinkPeer(const LinkPeer&) = delete;
    LinkPeer& operator=(const LinkPeer&) = delete;

    // A message as the client frames it.
    static std::string message(int type, const std::vector<int>& words, const std::string& records = "", int reclen = 0)
    {
        std::string m;
        auto w16 = [&m](int v) {
            m += static_cast<char>((v >> 8) & 0xFF);
            m += static_cast<char>(v & 0xFF);
        };
        w16(0), w16(type), w16(1), w16(static_cast<int>(records.size())), w16(reclen), w16(0);
        w16(0), w16(static_cast<int>(2 * words.size())), w16(0), w16(0);
        for (int v : words)
            w16(v);
        return m + records;
    }
    void give(const std::string& bytes) { ASSERT_EQ(write(sv[0], bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
    // The types of the messages dalvo sent, in order, screen cells and cursor left out.
    std::vector<int> sent_types()
    {
        std::string out;
        char buf[4096];
        int waiting = 0;
        while (ioctl(sv[0], FIONREAD, &waiting) == 0 && waiting > 0) {
            ssize_t n = read(sv[0], buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, static_cast<size_t>(n));
        }
        std::vector<int> types;
        size_t at = out.find("zrinit");
        at = at == std::string::npos ? 0 : at + 8;
        while (at + 20 <= out.size()) {
            auto u16 = [&](size_t i) { return (static_cast<unsigned char>(out[i]) << 8) | static_cast<unsigned char>(out[i + 1]); };
            int type = u16(at + 2);
            if (type != CM_SCREEN_UPDATE && type != CM_CURSOR_STATE)
                types.push_back(type);
            long len = 20L + (static_cast<long>(u16(at + 12)) << 16) + u16(at + 14) + u16(at + 6);
            at += static_cast<size_t>(len);
        }
        return types;
    }

private:
    int sv[2] = {-1, -1};
};
