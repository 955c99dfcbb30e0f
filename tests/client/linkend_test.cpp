// SIGTERM and SIGHUP while a message to the client is half written: the
// client still gets whole messages, and SHUTDOWN on a message boundary.
// A client that stops reading for a while gets them whole too.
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

// The letters of the long message.
std::string long_text()
{
    std::string text;
    for (int i = 0; i < TEXT_LEN; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

// Sends the long message; what SendClientMessage gave.
long send_long_text()
{
    unsigned char* buf = client_msgbuf(CLIENT_HDR + TEXT_LEN);
    client_msghead(buf, CM_TEXT, TEXT_LEN, 0, 0);
    std::string text = long_text();
    std::copy(text.begin(), text.end(), buf + CLIENT_HDR);
    return SendClientMessage(buf);
}

void write_out(int fd, const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size();)
        at += static_cast<size_t>(std::max<ssize_t>(1, write(fd, bytes.data() + at, bytes.size() - at)));
}

std::string read_all(int fd)
{
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        got.append(buf, static_cast<size_t>(n));
    return got;
}

// How the tester (in a process group of its own) ended, and what its
// client passed on through seen.
struct Outcome {
    pid_t ended; // 0: it hung and was killed
    int status;
    std::string wire;
};

Outcome collect(pid_t tester, int seen)
{
    Outcome out{0, 0, {}};
    out.ended = wait_within(tester, &out.status, 30000);
    if (out.ended == 0) {
        kill(-tester, SIGKILL);
        waitpid(tester, &out.status, 0);
    }
    out.wire = read_all(seen);
    close(seen);
    kill(-tester, SIGKILL);
    return out;
}

using LinkEnd = ClientTest;

// A second signal, when one is given, comes while the end waits for the
// client to read on: a SIGINT or a SIGWINCH must not cut the message.
TEST_F(LinkEnd, TheEndInsideAMessageLetsItFinishBeforeShutdown)
{
    const struct {
        int sig, then;
    } rows[] = {{SIGTERM, 0}, {SIGHUP, 0}, {SIGTERM, SIGINT}, {SIGHUP, SIGWINCH}};
    for (const auto& row : rows) {
        const int sig = row.sig, then = row.then;
        SCOPED_TRACE(std::string(sig == SIGTERM ? "SIGTERM" : "SIGHUP") + (then ? ", then signal " + std::to_string(then) : ""));
        int link[2], seen[2], told[2];
        ASSERT_EQ(pipe(link), 0);
        ASSERT_EQ(pipe(seen), 0);
        ASSERT_EQ(pipe(told), 0);
        fcntl(link[1], F_SETPIPE_SZ, 4096);
        pid_t tester = fork();
        if (tester == 0) {
            setpgid(0, 0);
            sig_startup([](int s) { endprog(128 + s); });
            // The console's handlers take SIGINT and SIGWINCH in dalvo.
            if (then)
                announce_signal(then, told[1]);
            // The client: it reads a part of the message, sends the signal,
            // then reads on to the end of the link; with a second signal it
            // stops reading until that one was handled.
            if (fork() == 0) {
                close(link[1]);
                close(told[1]);
                std::string got;
                char buf[4096];
                ssize_t n;
                bool sent = false;
                while ((n = read(link[0], buf, got.empty() ? 1000 : sizeof buf)) > 0) {
                    got.append(buf, static_cast<size_t>(n));
                    if (!sent && got.size() >= 3000) {
                        sent = true;
                        kill(getppid(), sig);
                        if (then) {
                            usleep(200 * 1000);
                            kill(getppid(), then);
                            char c;
                            if (read(told[0], &c, 1) != 1)
                                break;
                        }
                    }
                }
                write_out(seen[1], got);
                _exit(0);
            }
            close(link[0]);
            close(seen[1]);
            client_setup(1, sv[1], link[1]);
            send_long_text();
            _exit(3);
        }
        close(link[0]);
        close(link[1]);
        close(seen[1]);
        close(told[0]);
        close(told[1]);
        Outcome out = collect(tester, seen[0]);
        ASSERT_NE(out.ended, 0) << "the end hung";
        ASSERT_TRUE(WIFEXITED(out.status));
        EXPECT_EQ(WEXITSTATUS(out.status), 128 + sig);
        auto msgs = framed(out.wire);
        ASSERT_GE(msgs.size(), 2u) << "no whole messages in " << out.wire.size() << " bytes";
        EXPECT_EQ(msgs.front().first, static_cast<unsigned>(CM_TEXT));
        EXPECT_TRUE(msgs.front().second == long_text()) << "the message came whole";
        EXPECT_EQ(msgs.back().first, static_cast<unsigned>(CM_SHUTDOWN));
        EXPECT_EQ(be16(msgs.back().second, 0), static_cast<unsigned>(128 + sig));
    }
}

// A link whose file the client left non-blocking, and a client that reads
// nothing for more than a second: the message waits for it and comes
// whole, and the link goes on framing the next one.
TEST_F(LinkEnd, ALinkLeftNonBlockingWaitsForAClientThatPauses)
{
    int link[2], seen[2];
    ASSERT_EQ(pipe(link), 0);
    ASSERT_EQ(pipe(seen), 0);
    fcntl(link[1], F_SETPIPE_SZ, 4096);
    fcntl(link[1], F_SETFL, O_NONBLOCK);
    pid_t tester = fork();
    if (tester == 0) {
        setpgid(0, 0);
        sig_startup([](int s) { endprog(128 + s); });
        if (fork() == 0) {
            close(link[1]);
            usleep(1500 * 1000);
            write_out(seen[1], read_all(link[0]));
            _exit(0);
        }
        close(link[0]);
        close(seen[1]);
        client_setup(1, sv[1], link[1]);
        bool whole = send_long_text() == CLIENT_HDR + TEXT_LEN;
        bool next = send_long_text() == CLIENT_HDR + TEXT_LEN;
        _exit(whole && next ? 0 : 4);
    }
    close(link[0]);
    close(link[1]);
    close(seen[1]);
    Outcome out = collect(tester, seen[0]);
    ASSERT_NE(out.ended, 0) << "the write hung";
    ASSERT_TRUE(WIFEXITED(out.status));
    EXPECT_EQ(WEXITSTATUS(out.status), 0) << "4: a send failed";
    auto msgs = framed(out.wire);
    ASSERT_EQ(msgs.size(), 2u) << "no two whole messages in " << out.wire.size() << " bytes";
    for (const auto& msg : msgs) {
        EXPECT_EQ(msg.first, static_cast<unsigned>(CM_TEXT));
        EXPECT_TRUE(msg.second == long_text()) << "the message came whole";
    }
}

} // namespace
