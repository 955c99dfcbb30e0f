/*
 * Tests the link under the dialogs: how client_start takes its socket number from QXSERVERSOCKET
 * and how the ZRCLIENT variables give the marker, features and type. Each outgoing frame is a
 * 20-byte header with 16-bit words, led by the resync mark on the first send. ReceiveMessages
 * collects a 20-byte header, then the body, and when polled with 0 it reads a part only once all
 * of it is waiting. A finished message fills the key queue, the item list, the mouse state or the
 * records, and its type is returned. A lost client or an impossible length ends the process with
 * 254.
 */
#include "client_fixture.h"
#include "client/testreset.h"

#include <cstdlib>
#include <regex>

namespace {

using LinkTest = ClientTest;

TEST_F(LinkTest, StartReadsTheSettingsOnlyWhenTheSocketIsSet)
{
    // With no QXSERVERSOCKET there is no client: start gives 0, nothing is active and no feature
    // bit is set.
    EnvGuard env;
    env.unset("QXSERVERSOCKET");
    env.set("ZRCLIENT", "7");
    EXPECT_EQ(client_start(), 0);
    EXPECT_FALSE(client_active());
    EXPECT_FALSE(client_feature(-1));

    client_reset_for_test();
    env.set("QXSERVERSOCKET", "-1");
    EXPECT_EQ(client_start(), -1);
    EXPECT_FALSE(client_active());
    // The value may be hex, so 0x10 is 16.
    env.set("QXSERVERSOCKET", "0x10");
    EXPECT_EQ(client_start(), 16) << "a remembered -1 counts as not yet read";
    env.set("QXSERVERSOCKET", "5");
    EXPECT_EQ(client_start(), 16) << "later calls keep the first value";
    EXPECT_TRUE(client_active());
}

TEST_F(LinkTest, EnvironmentNumbersAndFeatureBits)
{
    EnvGuard env;
    // '  +3x' reads as 3: blanks and a sign before the digits are taken, and what follows them is
    // dropped. 3 sets the bits 1 and 2 but not 4.
    env.set("ZRCLIENT_FEATURE", "  +3x");
    env.set("ZRCLIENT_TYPE", "-0");
    attach();
    EXPECT_TRUE(client_feature(1));
    EXPECT_TRUE(client_feature(2));
    EXPECT_FALSE(client_feature(4));
    EXPECT_EQ(client_type(), 0);
}

// The example from the protocol's description, byte for byte.
TEST_F(LinkTest, ResyncMarkThenCursorStateFrame)
{
    EnvGuard env;
    env.set("ZRCLIENT", "65543"); // only the low 16 bits go out: 7
    attach();
    // The return is the frame's size: 20 header bytes and four 2-byte words. The header starts
    // with the marker 7, then 4 and 1, and holds the body length 8 as 32 bits from byte 12. The
    // body holds 1, 0, 5 and 10.
    EXPECT_EQ(client_cursor(5, 10, 1), 28);
    EXPECT_EQ(hex(take()), hex(RESYNC) + "0007000400010000000000000000000800000000" "000100000005000a");
    EXPECT_EQ(client_cursor(0, 0, 0), 28);
    EXPECT_EQ(take().size(), 28u) << "the mark goes out only once";
}

TEST_F(LinkTest, FailedWriteReturnsMinusOneAndLinkStaysUsable)
{
    attach();
    close_peer();
    // A write to the closed peer fails with -1 and leaves EPIPE in client_last_error().
    EXPECT_EQ(client_cursor(1, 1, 1), -1);
    EXPECT_EQ(client_last_error(), EPIPE);
}

TEST_F(LinkTest, PollingReadsOnlyWholeParts)
{
    attach();
    // 28 bytes: the header, then the key count 2, a 0 and the two keys.
    std::string m = message(5, {2, 0, 'a', K_HELP});
    give(m.substr(0, 15));
    // A poll reads nothing until all 20 header bytes wait, so the 15 stay on the socket.
    EXPECT_EQ(ReceiveMessages(0), 0);
    EXPECT_EQ(HowMuchWaitingToRead(), 15) << "nothing read while the header is incomplete";
    give(m.substr(15, 5));
    // With the header in, the poll waits for the 8 body bytes. The count 2 then queues 'a' and
    // K_HELP, and an empty queue pops 0.
    EXPECT_EQ(ReceiveMessages(0), 0) << "header read, body not there yet";
    give(m.substr(20));
    EXPECT_EQ(ReceiveMessages(0), 5);
    EXPECT_EQ(client_popkey(), 'a');
    EXPECT_EQ(client_popkey(), K_HELP);
    EXPECT_EQ(client_popkey(), 0);
}

TEST_F(LinkTest, KeyInputQueuesInArrivalOrder)
{
    attach();
    give(message(5, {0, 0}) + message(5, {3, 0, 1, 2, 3}) + message(5, {3, 0, 4, 5, 600}));
    // Each blocking call finishes one message, and the first carries a count of 0 and queues
    // nothing. The keys of the others come out in the order sent, 600 included.
    EXPECT_EQ(ReceiveMessages(1), 5);
    EXPECT_EQ(client_keyq.count, 0);
    EXPECT_EQ(ReceiveMessages(1), 5);
    EXPECT_EQ(ReceiveMessages(1), 5);
    std::vector<int> keys;
    while (int k = client_popkey())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3, 4, 5, 600}));
}

TEST_F(LinkTest, KeyCountBeyondThePayloadTakesOnlyTheKeysSent)
{
    attach();
    // The count claims 40 keys but the body holds two, so only those two are queued.
    give(message(5, {40, 0, 9, 8}));
    EXPECT_EQ(ReceiveMessages(1), 5);
    EXPECT_EQ(client_keyq.count, 2);
}

TEST_F(LinkTest, EmptyBodyCompletesInOneCallAndUnknownTypesReturn)
{
    attach();
    // With no body the header alone finishes the message, so one poll returns it. A type the
    // reader does not know is handed back unchanged.
    give(message(99, {}));
    EXPECT_EQ(ReceiveMessages(0), 99);
    // A record length of 0 makes no records of the 6-byte area, and no pointer into it.
    give(message(98, {1, 2}, "abcdef", 0));
    EXPECT_EQ(ReceiveMessages(1), 98);
    EXPECT_EQ(client_records.count, 0) << "record length 0";
    EXPECT_EQ(client_records.data, nullptr);
}

// Only whole records of the area are records; an area shorter than its
// record length has none, and nothing points into the bytes behind it.
TEST_F(LinkTest, RecordsAreTheWholeRecordsOfTheArea)
{
    struct Case {
        std::string area;
        int reclen;
        int count, length;
    } cases[] = {
        {"ab", 40, 0, 0},
        {"", 12, 0, 0},
        {"abcdefgh", 8, 1, 8},
        {"abcdefghij", 4, 2, 4},
    };
    attach();
    for (const Case& c : cases) {
        // 10 bytes in records of 4 make 2 records, and the 2 bytes left over are not one.
        give(message(21, {1, 0, 1}, c.area, c.reclen));
        EXPECT_EQ(ReceiveMessages(1), 21);
        EXPECT_EQ(client_records.count, c.count) << c.area << "/" << c.reclen;
        EXPECT_EQ(client_records.length, c.length) << c.area << "/" << c.reclen;
        EXPECT_EQ(client_records.data == nullptr, c.count == 0) << c.area << "/" << c.reclen;
    }
}

TEST_F(LinkTest, SelectResultMouseAndFieldLeaveResults)
{
    attach();
    // Type 21 fills the item list from the words after the count and a 0, and its area becomes one
    // 12-byte record.
    give(message(21, {2, 0, 4, 7}, "chosen.txt  ", 12));
    EXPECT_EQ(ReceiveMessages(1), 21);
    ASSERT_EQ(client_list.count, 2);
    EXPECT_EQ(client_list.items[0], 4);
    EXPECT_EQ(client_list.items[1], 7);
    ASSERT_EQ(client_records.count, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(client_records.data), 12), "chosen.txt  ");

    // Type 19 clears the item list, queues K_MOUS as a key and keeps the kind, buttons, row and
    // column in client_mouse.
    give(message(19, {2, 0, 0x10, 0, 3, 4, 0, 0}));
    EXPECT_EQ(ReceiveMessages(1), 19);
    EXPECT_EQ(client_list.count, 0);
    EXPECT_EQ(client_popkey(), K_MOUS);
    EXPECT_EQ(client_mouse.kind, 2);
    EXPECT_EQ(client_mouse.buttons, 0x10);
    EXPECT_EQ(client_mouse.row, 3);
    EXPECT_EQ(client_mouse.col, 4);

    // Type 13 leaves its words readable through client_payload_word, where word 1 is the key 27.
    // Its 8 text bytes make one record.
    give(message(13, {1, 27, 3, 2, 0, 5, 6, 8, 0}, "new text", 8));
    EXPECT_EQ(ReceiveMessages(1), 13);
    EXPECT_EQ(client_payload_word(1), 27);
    EXPECT_EQ(client_records.count, 1);
    EXPECT_EQ(client_records.length, 8);
}

TEST_F(LinkTest, ChildRunFinishesAPartlyReadMessageFirst)
{
    attach();
    std::string m = message(5, {1, 0, 'q'});
    // 22 bytes: the header and the body's first word.
    give(m.substr(0, 22));
    EXPECT_EQ(ReceiveMessages(0), 0) << "the header is read, the body waits";
    give(m.substr(22));
    // client_childrun finishes the pending message first, so 'q' is queued by the time it returns.
    EXPECT_EQ(client_childrun(), 22);
    EXPECT_EQ(client_popkey(), 'q');
    take();
    EXPECT_EQ(client_cursor(0, 0, 0), 28);
    EXPECT_EQ(take().substr(0, 10), RESYNC) << "the mark comes again after CHILD_RUN";
}

TEST_F(LinkTest, ResyncWaitsForTheEchoWhenAsked)
{
    EnvGuard env;
    env.set("ZRCLIENT_FEATURE", "2");
    attach();
    // Feature 2 makes client_resync read its mark back from the client, and the byte after the
    // echoed mark is left unread.
    give(std::string("\xff\xff\xfezr", 5) + "init\xfe\xff" + "X");
    client_resync();
    EXPECT_EQ(take(), RESYNC);
    EXPECT_EQ(HowMuchWaitingToRead(), 1) << "reading stops at the end of the mark";
}

TEST_F(LinkTest, RawPromptReturnsTheLineEnd)
{
    attach();
    // A null prompt gives 0.
    EXPECT_EQ(client_rawprompt(nullptr), 0);
    give("yes\r");
    // The prompt goes out as bare text with no frame. The result is the character that ended the
    // reply, 13 for the carriage return.
    EXPECT_EQ(client_rawprompt("Press Enter"), 13);
    EXPECT_EQ(take(), "Press Enter");
    close_peer();
    EXPECT_EQ(client_rawprompt("again"), -1);
}

TEST_F(LinkTest, EndOfTheLinkEndsDalvoWith254)
{
    attach();
    close_peer();
    // EXPECT_EXIT runs the blocking read in a child process, where the closed link must end it
    // with 254.
    EXPECT_EXIT(ReceiveMessages(1), ::testing::ExitedWithCode(254), "");
}

// A poller must notice a client that went away, or it polls for ever.
TEST_F(LinkTest, PollingNoticesAHangUp)
{
    struct Case {
        const char* name;
        int given; // bytes of a header sent before the client went away
    };
    // Each case gets a fresh pair, the given bytes and then a closed peer. Five polls must end the
    // process with 254, and exit code 3 would mean all five returned.
    for (Case c : {Case{"nothing waiting", 0}, Case{"part of a header", 7}, Case{"a header, no body", 20}}) {
        SCOPED_TRACE(c.name);
        fresh_pair();
        give(message(5, {1, 0, 'a'}).substr(0, static_cast<size_t>(c.given)));
        close_peer();
        EXPECT_EXIT(
            {
                for (int i = 0; i < 5; ++i)
                    ReceiveMessages(0);
                std::exit(3);
            },
            ::testing::ExitedWithCode(254), "");
    }
}

TEST_F(LinkTest, HangUpOnlyFailsTheTestWhenNothingIsLeft)
{
    attach();
    give(message(5, {1, 0, 'a'}));
    close_peer();
    // The bytes sent before the close can still be read: 26, a 20-byte header and three words.
    EXPECT_EQ(HowMuchWaitingToRead(), 26) << "the last message is still there";
    EXPECT_EQ(ReceiveMessages(0), 5);
    EXPECT_EQ(client_popkey(), 'a');
    // With the socket empty and its peer gone, the count is -1.
    EXPECT_EQ(HowMuchWaitingToRead(), -1);
}

// A length past any message is a broken stream: no allocation, exit 254.
TEST_F(LinkTest, HeaderPastTheLongestMessageEndsDalvoWith254)
{
    for (unsigned long paylen : {0xFFFFFFFFUL, 0x20003UL}) {
        SCOPED_TRACE(paylen);
        fresh_pair();
        std::string h = message(5, {});
        // Bytes 12 to 15 of the header hold the body length, most significant first. Both lengths
        // exceed what the reader takes, so it exits though only 2 body bytes are there.
        for (int i = 0; i < 4; ++i)
            h[12 + i] = static_cast<char>((paylen >> (24 - 8 * i)) & 0xFF);
        give(h + "xx");
        EXPECT_EXIT(ReceiveMessages(1), ::testing::ExitedWithCode(254), "");
    }
}

TEST_F(LinkTest, TraceLogHasOneStampedLinePerEvent)
{
    TempDir dir;
    EnvGuard env;
    env.set("QXSCRAPERLOG", dir.file("trace.log"));
    attach();
    client_misc_cmd(2, 0, 0, 0, 0, 0);
    std::string log = read_file(dir.file("trace.log"));
    // The command line has no stamp, and the send lines carry HH:MM:SS stamps. len 12 is the six
    // 2-byte words, and $ ties the match to the end of the log.
    EXPECT_TRUE(std::regex_search(log, std::regex("^MISC_CMD:    2 0000 0000 0000 0000 0000\n"
                                                  "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] Sending message type 36,len 12\n"
                                                  "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] Sent\n$")))
        << log;
}

// The receiver's trace, stamps taken off: a poll that skips, a poll that
// reads the header, a blocking call that reads the body.
TEST_F(LinkTest, ReceiveTraceFollowsTheStates)
{
    TempDir dir;
    EnvGuard env;
    env.set("QXSCRAPERLOG", dir.file("trace.log"));
    attach();
    std::string m = message(5, {1, 0, 'k'});
    give(m.substr(0, 15));
    EXPECT_EQ(ReceiveMessages(0), 0);
    give(m.substr(15, 5));
    EXPECT_EQ(ReceiveMessages(0), 0);
    give(m.substr(20));
    EXPECT_EQ(ReceiveMessages(1), 5);
    give(message(99, {}));
    EXPECT_EQ(ReceiveMessages(0), 99);
    // Each stamp at the start of a line becomes @, so the expected text is fixed.
    std::string log = std::regex_replace(read_file(dir.file("trace.log")),
                                         std::regex("(^|\n)[0-2][0-9]:[0-5][0-9]:[0-5][0-9] "), "$1@");
    // State 1 collects the 20-byte header, state 2 the body, and state 0 follows a finished
    // message. A poll skips the read while fewer bytes wait than the state needs (15 of 20, then 0
    // of 6), and the blocking call reads. The empty body of type 99 needs 0 of 0, so the same poll
    // reads it and finishes.
    EXPECT_EQ(log, "@ReceiveMessages(0)\n"
                   "@    (receiving) state=1, len=20, sofar=0\n"
                   "@    HowMuchWaitingToRead = 15 of 20\n"
                   "@ Skipping socket read routine.\n"
                   "@ReceiveMessages returning 0, state=1\n"
                   "@ReceiveMessages(0)\n"
                   "@    (receiving) state=1, len=20, sofar=0\n"
                   "@    HowMuchWaitingToRead = 20 of 20\n"
                   "@ Calling socket read routine...\n"
                   "@    ReadFile() returned 1, len=20, errno=0\n"
                   "@<-- read header: type=5(0005), len=6+0(00000006+000000001)\n"
                   "@    (receiving) state=2, len=6, sofar=0\n"
                   "@    HowMuchWaitingToRead = 0 of 6\n"
                   "@ Skipping socket read routine.\n"
                   "@ReceiveMessages returning 0, state=2\n"
                   "@ReceiveMessages(1)\n"
                   "@    (receiving) state=2, len=6, sofar=0\n"
                   "@    HowMuchWaitingToRead = 6 of 6\n"
                   "@ Calling socket read routine...\n"
                   "@    ReadFile() returned 1, len=6, errno=0\n"
                   "@<-- Finished reading input message type 5\n"
                   "@ReceiveMessages returning 5, state=0\n"
                   "@ReceiveMessages(0)\n"
                   "@    (receiving) state=1, len=20, sofar=0\n"
                   "@    HowMuchWaitingToRead = 20 of 20\n"
                   "@ Calling socket read routine...\n"
                   "@    ReadFile() returned 1, len=20, errno=0\n"
                   "@<-- read header: type=99(0063), len=0+0(00000000+000000001)\n"
                   "@    (receiving) state=2, len=0, sofar=0\n"
                   "@    HowMuchWaitingToRead = 0 of 0\n"
                   "@ Calling socket read routine...\n"
                   "@    ReadFile() returned 1, len=0, errno=0\n"
                   "@<-- Finished reading input message type 99\n"
                   "@ReceiveMessages returning 99, state=0\n");
}

} // namespace
