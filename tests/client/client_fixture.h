// The client link over a socket pair: the test holds the client's end,
// dalvo's end is the link. Screens are on the memory console.
#pragma once
#include "client/client.h"
#include "dialogs/menuentry.h"
#include "platform/console_mem.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keyinput.h"
#include "terminal/keytab.h"
#include "terminal/markup.h"
#include "terminal/scrimage.h"
#include "tests/support/testutil.h"
#include "client/testreset.h"
#include "terminal/testreset.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

const std::string RESYNC = std::string("\xff\xfezrinit\xfe\xff", 10);

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_install(); // endprog sends the shutdown as the program's does
        client_reset_for_test();
        terminal_reset_for_test();
        con_set_backend(&console);
        ASSERT_EQ(con_open(), 1);
        ASSERT_EQ(scr_alloc(CON_CELLS), 0);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    }
    void TearDown() override
    {
        for (int& fd : sv)
            if (fd >= 0)
                close(std::exchange(fd, -1));
        client_reset_for_test();
        terminal_reset_for_test();
    }

    // Attaches the link to dalvo's end of the pair.
    void attach() { client_setup(1, sv[1], sv[1]); }
    // A new pair, attached, for a case that leaves the old one closed.
    void fresh_pair()
    {
        for (int& fd : sv)
            if (fd >= 0)
                close(std::exchange(fd, -1));
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        attach();
    }
    void close_peer()
    {
        close(sv[0]);
        sv[0] = -1;
    }

    // Everything dalvo wrote so far (the link must not wait for the client meanwhile).
    std::string take()
    {
        std::string out;
        char buf[4096];
        for (;;) {
            int waiting = 0;
            ioctl(sv[0], FIONREAD, &waiting);
            if (waiting <= 0)
                return out;
            ssize_t n = read(sv[0], buf, sizeof buf);
            if (n <= 0)
                return out;
            out.append(buf, static_cast<size_t>(n));
        }
    }
    void give(const std::string& bytes) { ASSERT_EQ(write(sv[0], bytes.data(), bytes.size()), (ssize_t)bytes.size()); }

    // A message as the client frames it.
    static std::string message(int type, const std::vector<int>& words, const std::string& records = "", int reclen = 0)
    {
        std::string m;
        auto w16 = [&m](int v) {
            m += static_cast<char>((v >> 8) & 0xFF);
            m += static_cast<char>(v & 0xFF);
        };
        auto w32 = [&](long v) {
            w16(static_cast<int>((v >> 16) & 0xFFFF));
            w16(static_cast<int>(v & 0xFFFF));
        };
        w16(0), w16(type), w16(1), w16(static_cast<int>(records.size())), w16(reclen), w16(0);
        w32(static_cast<long>(2 * words.size())), w32(0);
        for (int v : words)
            w16(v);
        return m + records;
    }

    // Runs body in a forked child attached to the pair while tests/client/peer.py
    // plays the client; the peer's transcript and the child's exit code.
    std::pair<std::string, int> with_peer(const std::string& scenario, const std::function<int()>& body)
    {
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            close(sv[0]);
            alarm(20); // a peer that went wrong must not hang the test
            attach();
            std::_Exit(body());
        }
        close(sv[1]);
        sv[1] = -1;
        std::string cmd = "python3 " + std::string(TEST_SOURCE_DIR) + "/client/peer.py " + std::to_string(sv[0]) + " " +
                          scenario;
        FILE* p = popen(cmd.c_str(), "r");
        close_peer();
        std::string out;
        char buf[4096];
        size_t n;
        while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        if (p)
            pclose(p);
        int status = 0;
        waitpid(pid, &status, 0);
        return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    // The lines of a peer's transcript.
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }

    struct Msg {
        int type, area, reclen, flags;
        std::vector<int> words;
        std::string records;
    };
    // The messages of what dalvo wrote, resync marks left out.
    std::vector<Msg> messages()
    {
        std::string in = take();
        std::vector<Msg> out;
        auto u16 = [&in](size_t at) { return (static_cast<unsigned char>(in[at]) << 8) | static_cast<unsigned char>(in[at + 1]); };
        for (size_t at = 0; at + 20 <= in.size();) {
            if (in.compare(at, 10, RESYNC) == 0) {
                at += 10;
                continue;
            }
            Msg m{u16(at + 2), u16(at + 6), u16(at + 8), u16(at + 10), {}, {}};
            size_t paylen = (static_cast<size_t>(u16(at + 12)) << 16) | static_cast<size_t>(u16(at + 14));
            for (size_t i = 0; i + 1 < paylen; i += 2)
                m.words.push_back(u16(at + 20 + i));
            m.records = in.substr(at + 20 + paylen, static_cast<size_t>(m.area));
            at += 20 + paylen + static_cast<size_t>(m.area);
            out.push_back(m);
        }
        return out;
    }

    int sv[2] = {-1, -1};
    con::MemConsole console;
};
