// SIGTERM and SIGHUP while a message to the client is half written: the
// client still gets whole messages, and SHUTDOWN on a message boundary.
#include "client_fixture.h"

#include "platform/signals.h"
#include "support/testutil.h"
#include "terminal/initprog.h"

#include <csignal>
#include <fcntl.h>

namespace {

constexpr int TEXT_LEN = 48000;

unsigned be16(const std::string& s, size_t at)
{
    return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
}

unsigned long be32(const std::string& s, size_t at) { return (static_cast<unsigned long>(be16(s, at)) << 16) | be16(s, at + 2); }

// The messages of what the client read, after the resync mark; empty when
// the bytes are no sequence of whole messages.
std::vector<std::pair<unsigned, std::string>> framed(const std::string& wire)
{
    std::vector<std::pair<unsigned, std::string>> out;
    if (wire.compare(0, RESYNC.size(), RESYNC) != 0)
        return {};
    size_t at = RESYNC.size();
    while (at < wire.size()) {
        if (wire.size() - at < 20 || be16(wire, at + 4) != 1)
            return {};
        size_t body = be32(wire, at + 12) + be16(wire, at + 6);
        if (wire.size() - at - 20 < body)
            return {};
        out.emplace_back(be16(wire, at + 2), wire.substr(at + 20, body));
        at += 20 + body;
    }
    return out;
}

using LinkEnd = ClientTest;

TEST_F(LinkEnd, TheEndInsideAMessageLetsItFinishBeforeShutdown)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
        int link[2], seen[2];
        ASSERT_EQ(pipe(link), 0);
        ASSERT_EQ(pipe(seen), 0);
        fcntl(link[1], F_SETPIPE_SZ, 4096);
        pid_t tester = fork();
        if (tester == 0) {
            setpgid(0, 0);
            sig_startup([](int s) { endprog(128 + s); });
            // The client: it reads a part of the message, sends the signal,
            // then reads on to the end of the link.
            if (fork() == 0) {
                close(link[1]);
                std::string got;
                char buf[4096];
                ssize_t n;
                bool sent = false;
                while ((n = read(link[0], buf, got.empty() ? 1000 : sizeof buf)) > 0) {
                    got.append(buf, static_cast<size_t>(n));
                    if (!sent && got.size() >= 3000) {
                        sent = true;
                        kill(getppid(), sig);
                    }
                }
                for (size_t at = 0; at < got.size();)
                    at += static_cast<size_t>(std::max<ssize_t>(1, write(seen[1], got.data() + at, got.size() - at)));
                _exit(0);
            }
            close(link[0]);
            close(seen[1]);
            client_setup(1, sv[1], link[1]);
            unsigned char* buf = client_msgbuf(CLIENT_HDR + TEXT_LEN);
            client_msghead(buf, CM_TEXT, TEXT_LEN, 0, 0);
            for (int i = 0; i < TEXT_LEN; ++i)
                buf[CLIENT_HDR + i] = static_cast<unsigned char>('a' + i % 26);
            SendClientMessage(buf);
            _exit(3);
        }
        close(link[0]);
        close(link[1]);
        close(seen[1]);
        int status = 0;
        pid_t r = wait_within(tester, &status, 30000);
        if (r == 0) {
            kill(-tester, SIGKILL);
            waitpid(tester, &status, 0);
        }
        std::string wire;
        char buf[4096];
        ssize_t n;
        while ((n = read(seen[0], buf, sizeof buf)) > 0)
            wire.append(buf, static_cast<size_t>(n));
        close(seen[0]);
        kill(-tester, SIGKILL);
        ASSERT_NE(r, 0) << "the end hung";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        auto msgs = framed(wire);
        ASSERT_GE(msgs.size(), 2u) << "no whole messages in " << wire.size() << " bytes";
        EXPECT_EQ(msgs.front().first, static_cast<unsigned>(CM_TEXT));
        std::string text;
        for (int i = 0; i < TEXT_LEN; ++i)
            text += static_cast<char>('a' + i % 26);
        EXPECT_TRUE(msgs.front().second == text) << "the message came whole";
        EXPECT_EQ(msgs.back().first, static_cast<unsigned>(CM_SHUTDOWN));
        EXPECT_EQ(be16(msgs.back().second, 0), static_cast<unsigned>(128 + sig));
    }
}

} // namespace
