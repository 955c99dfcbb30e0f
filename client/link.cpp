#include "client/link.h"
#include "client/modreset.h"

#include "base/strutil.h"
#include "client/msgdecoder.h"

#include "base/settings.h"
#include "base/xfile.h"
#include "client/client.h"
#include "client/dialogremote.h"
#include "platform/signals.h"
#include "terminal/initprog.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "terminal/termhooks.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

ClientKeyQueue client_keyq;
ClientListResult client_list;
ClientRecords client_records;
ClientMouse client_mouse;
unsigned char* client_payload = nullptr;

namespace {

const unsigned char RESYNC_MARK[10] = {0xFF, 0xFE, 'z', 'r', 'i', 'n', 'i', 't', 0xFE, 0xFF};

struct Link {
    int started = -1; // the QXSERVERSOCKET value client_start found; -1 not yet read
    int readfd = -1, writefd = -1;
    int clientid = 0, features = 0, type = -1;
    int lasterror = 0;
    int resync_pending = 1;
    int dead = 0;
    // What is still to go of a message or mark being written; the end may
    // begin inside the write, and its own sends first write this rest.
    const unsigned char* unsent = nullptr;
    long unsentlen = 0;
    int cut = 0; // a message went out in part only: nothing written after it could be framed
    std::vector<unsigned char> sendbuf; // size() is the capacity, kept for the next message
    int logread = 0; // QXSCRAPERLOG looked up
    char logpath[512] = {};
    char stamp[16] = {};
};

Link lk;
MsgDecoder rx;

uint16_t get16(const unsigned char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t get32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void put16(unsigned char* p, uint16_t v) { std::memcpy(p, &v, 2); }
void put32(unsigned char* p, uint32_t v) { std::memcpy(p, &v, 4); }

int env_number(const char* name, int def)
{
    const char* p = std::getenv(name);
    return p ? decimal_value(p) : def;
}

// Writes the rest of what is being written; false, with the rest left,
// when a write failed.
bool write_unsent()
{
    while (lk.unsentlen > 0) {
        long n = sig_write(lk.writefd, lk.unsent, static_cast<unsigned long>(lk.unsentlen));
        if (n <= 0) {
            lk.lasterror = n < 0 ? errno : EIO;
            return false;
        }
        lk.unsent += n;
        lk.unsentlen -= n;
    }
    return true;
}

// A write that stopped inside a message leaves the link unframed: what
// came of it stays the last thing the client gets.
void stop_unsent(long sent)
{
    if (sent > 0 && lk.unsentlen > 0)
        lk.cut = 1;
    lk.unsent = nullptr;
    lk.unsentlen = 0;
}

// Finishes what a write the end interrupted left; false when the link is
// cut.
bool link_settled()
{
    if (lk.unsentlen > 0 && !write_unsent())
        stop_unsent(1);
    return !lk.cut;
}

bool write_all(const unsigned char* p, long len, long* sent)
{
    *sent = 0;
    if (!link_settled()) {
        lk.lasterror = EPIPE;
        return false;
    }
    lk.unsent = p;
    lk.unsentlen = len;
    bool ok = write_unsent();
    *sent = len - lk.unsentlen;
    stop_unsent(*sent);
    return ok;
}

// One byte from the link; -1 when the read failed or met the end of the
// stream. Waiting for it, SIGTERM and SIGHUP end dalvo (sig_read).
int read_byte()
{
    unsigned char c;
    return sig_read(lk.readfd, &c, 1) == 1 ? c : -1;
}

bool queue_room(int more)
{
    ClientKeyQueue& q = client_keyq;
    if (q.count + more <= q.capacity)
        return true;
    int cap = q.capacity + more;
    int* keys = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(cap)));
    if (!keys)
        return false;
    if (q.count)
        std::memcpy(keys, q.keys, sizeof(int) * static_cast<size_t>(q.count));
    std::free(q.keys);
    q.keys = keys;
    q.capacity = cap;
    return true;
}

void on_key_input()
{
    int n = rx.count();
    if (n <= 0 || !queue_room(n))
        return;
    for (int i = 0; i < n; ++i)
        client_keyq.keys[client_keyq.count++] = client_payload_word(2 + i);
}

void on_mouse_event()
{
    client_list = {};
    if (!queue_room(1))
        return;
    client_keyq.keys[client_keyq.count++] = K_MOUS;
    client_mouse = {client_payload_word(0), client_payload_word(2), client_payload_word(4), client_payload_word(5)};
}

void on_select_result()
{
    client_list.count = rx.count();
    client_list.items = reinterpret_cast<const uint16_t*>(client_payload + 4);
}

void on_field_leave()
{
    int w[9];
    for (int i = 0; i < 9; ++i)
        w[i] = client_payload_word(i);
    if (FILE* f = scraper_log()) {
        std::fprintf(f, "FIELD_LEAVE: #%d:%d, xch=%d, next=#%d:%d, (%d,%d):%d, 0x%04x\n", w[0], w[2], w[1], w[3], w[4],
                     w[5], w[6], w[7], w[8]);
        xfclose(f);
    }
    client_list = {};
}

// The client ends dalvo: a SHUTDOWN without its code word is no success.
[[noreturn]] void on_shutdown() { endprog(rx.paylen() >= 2 ? client_exit_code(client_payload_word(0)) : 255); }

void dispatch()
{
    switch (rx.type()) {
    case CM_SHUTDOWN:
        on_shutdown();
    case CM_KEY_INPUT:
        on_key_input();
        break;
    case CM_FIELD_LEAVE:
        on_field_leave();
        break;
    case CM_MOUSE_EVENT:
        on_mouse_event();
        break;
    case CM_SELECT_RESULT:
        on_select_result();
        break;
    case CM_LIST_RESET:
        client_list = {};
        break;
    }
}

void trace_header()
{
    long paylen = rx.paylen(), recarea = rx.recarea();
    client_trace("%s<-- read header: type=%d(%04x), len=%ld+%ld(%08lx+%08lx1)\n", log_stamp(), rx.type(), rx.type(), paylen,
                 recarea, paylen, recarea);
}

[[noreturn]] void link_failed(int err)
{
    client_trace("%s*** ABORTING *** ReceiveMessage errno = %d (%ld)\n", log_stamp(), err, static_cast<long>(err));
    lk.dead = 1;
    endprog(254);
}

void message_complete()
{
    client_trace("%s<-- Finished reading input message type %d\n", log_stamp(), rx.type());
    dispatch();
    // A record area shorter than one record holds no record: nothing of it
    // may be read as one.
    int count = rx.reclen() > 0 ? rx.recarea() / rx.reclen() : 0;
    if (count > 0)
        client_records = {count, rx.reclen(), client_payload + rx.paylen()};
    else
        client_records = {};
    rx.done();
}

// Reads what the current part still lacks, or what of it comes; a failed
// read, or one that meets the end of the stream, ends dalvo.
long read_part(long waiting)
{
    long rest = rx.rest();
    ssize_t n = 0;
    int err = 0;
    if (waiting < 0) {
        n = -1;
        err = errno;
    } else if (rest > 0) {
        n = sig_read(lk.readfd, rx.room(), static_cast<unsigned long>(rest));
        err = n < 0 ? errno : 0;
    }
    bool failed = n < 0 || (rest > 0 && n == 0);
    client_trace("%s    ReadFile() returned %d, len=%ld, errno=%ld\n", log_stamp(), failed ? 0 : 1, static_cast<long>(n),
                 static_cast<long>(err));
    if (failed)
        link_failed(err);
    return n;
}

} // namespace

// An exit status holds 8 bits: a larger code would end dalvo with its low
// byte, 256 as success. It ends with 255 instead, which no smaller code means.
int client_exit_code(int code) { return code >= 0 && code <= 255 ? code : 255; }

void client_install()
{
    TermHooks& h = termhooks();
    h.client_start = client_start;
    h.client_init = client_init;
    h.client_shutdown = client_shutdown;
}

int client_start()
{
    if (lk.started != -1)
        return lk.started;
    int marker = getnumber("QXSERVERSOCKET", 0);
    int in = getnumber("QXSERVERSTDIN", 0), out = getnumber("QXSERVERSTDOUT", 0);
    if (marker != 0)
        client_setup(marker, in, out);
    lk.started = marker;
    return marker;
}

int client_setup(int marker, int readfd, int writefd)
{
    lk.clientid = env_number("ZRCLIENT", lk.clientid);
    lk.features = env_number("ZRCLIENT_FEATURE", lk.features);
    lk.type = env_number("ZRCLIENT_TYPE", lk.type);
    // A client that goes away must show as a failed write, not end dalvo by the signal.
    std::signal(SIGPIPE, SIG_IGN);
    lk.readfd = readfd;
    lk.writefd = writefd;
    if (readfd == 0 || writefd == 0) {
        lk.readfd = STDIN_FILENO;
        lk.writefd = STDOUT_FILENO;
    }
    // -1 is the marker of no client.
    bool attached = marker != -1;
    if (attached)
        client_screen_attach();
    else
        client_screen_detach();
    client_dialogs_install(attached);
    return marker;
}

int client_active() { return client_screen_attached(); }
int client_feature(int mask) { return client_active() && (lk.features & mask) != 0; }
int client_type() { return lk.type; }
bool client_on_stdout() { return client_active() && lk.writefd == STDOUT_FILENO; }
int client_last_error() { return lk.lasterror; }

void client_set_active_for_test(int active)
{
    if (active)
        client_screen_attach();
    else
        client_screen_detach();
}

unsigned char* client_msgbuf(int n)
{
    // The buffer may still hold the rest of a message being written.
    link_settled();
    if (static_cast<int>(lk.sendbuf.size()) < n) {
        lk.sendbuf = {}; // the old buffer goes before the larger one is made
        lk.sendbuf.resize(static_cast<size_t>(n));
    }
    std::fill(lk.sendbuf.begin(), lk.sendbuf.end(), 0);
    return lk.sendbuf.data();
}

void client_msghead(unsigned char* buf, int type, int paylen, int recarea, int reclen, int flags)
{
    put16(buf + 2, static_cast<uint16_t>(type));
    put16(buf + 4, 1);
    put16(buf + 6, static_cast<uint16_t>(recarea));
    put16(buf + 8, static_cast<uint16_t>(reclen));
    put16(buf + 10, static_cast<uint16_t>(flags));
    put32(buf + 12, static_cast<uint32_t>(paylen));
}

void client_msgword(unsigned char* buf, int i, int value)
{
    put16(buf + CLIENT_HDR + 2 * i, htons(static_cast<uint16_t>(value)));
}

void client_msglong(unsigned char* buf, int i, long value)
{
    put32(buf + CLIENT_HDR + 2 * i, htonl(static_cast<uint32_t>(value)));
}

int SendClientMessage(unsigned char* buf)
{
    if (lk.resync_pending)
        client_resync();
    int type = get16(buf + 2);
    bool ends_conversation = type == CM_SHUTDOWN || type == CM_CHILD_RUN;
    if (ends_conversation && !lk.dead && rx.partway())
        ReceiveMessages(1);
    long paylen = get32(buf + 12), recarea = get16(buf + 6);
    long total = CLIENT_HDR + paylen + recarea;
    client_trace("%sSending message type %d,len %ld\n", log_stamp(), type, paylen);
    put16(buf, htons(static_cast<uint16_t>(lk.clientid)));
    for (int i = 1; i < 6; ++i)
        put16(buf + 2 * i, htons(get16(buf + 2 * i)));
    put32(buf + 12, htonl(static_cast<uint32_t>(paylen)));
    put32(buf + 16, 0);
    long sent = 0;
    int result = static_cast<int>(total);
    if (!write_all(buf, total, &sent)) {
        client_trace("%ssend(pt=%08lx,len=%08lx,msglen=%08lx,ml=%08lx,tl=%08lx,numsent=%ld) failed with %ld\n", log_stamp(),
                     static_cast<unsigned long>(sent), static_cast<unsigned long>(total - sent),
                     static_cast<unsigned long>(total), static_cast<unsigned long>(paylen),
                     static_cast<unsigned long>(recarea), sent, static_cast<long>(lk.lasterror));
        result = -1;
    }
    client_trace("%sSent\n", log_stamp());
    if (ends_conversation)
        lk.resync_pending = 1;
    return result;
}

int client_send_words(int type, const int* words, int count)
{
    unsigned char* buf = client_msgbuf(CLIENT_HDR + 2 * count);
    client_msghead(buf, type, 2 * count, 0, 0);
    for (int i = 0; i < count; ++i)
        client_msgword(buf, i, words[i]);
    return SendClientMessage(buf);
}

namespace {

// What a poll of the read handle finds at once; -1 when it fails.
int poll_link()
{
    pollfd p{lk.readfd, POLLIN | POLLRDHUP, 0};
    int r;
    do
        r = poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    return r < 0 ? -1 : p.revents;
}

// The writer's end is gone: what has not come yet never will.
bool link_hung_up()
{
    int ev = poll_link();
    return ev < 0 || (ev & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL));
}

} // namespace

// A pipe or socket whose writer has gone polls as readable (or hung up)
// with nothing to read; that is a failed test, or a poller would wait
// forever. The poll comes first: bytes it saw are still there for the count.
long HowMuchWaitingToRead()
{
    int ev = poll_link();
    int n = 0;
    if (ev < 0 || ioctl(lk.readfd, FIONREAD, &n) < 0)
        return -1;
    if (n == 0 && (ev & (POLLIN | POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)))
        return -1;
    return n;
}

int ReceiveMessages(int block)
{
    if (lk.dead)
        return -1;
    client_trace("%sReceiveMessages(%d)\n", log_stamp(), block);
    rx.begin();
    int result = 0;
    for (;;) {
        client_trace("%s    (receiving) state=%d, len=%ld, sofar=%ld\n", log_stamp(), rx.state(), rx.needed(), rx.sofar());
        long waiting = HowMuchWaitingToRead();
        client_trace("%s    HowMuchWaitingToRead = %ld of %ld\n", log_stamp(), waiting, rx.needed());
        long rest = rx.rest();
        // Polling waits for a whole part, unless the rest can never come.
        if (!block && waiting >= 0 && waiting < rest && rest > 0 && !link_hung_up()) {
            client_trace("%s Skipping socket read routine.\n", log_stamp());
            break;
        }
        client_trace("%s Calling socket read routine...\n", log_stamp());
        MsgDecoder::State was = rx.state();
        rx.commit(read_part(waiting));
        client_payload = rx.data();
        if (was == MsgDecoder::header && rx.state() != MsgDecoder::header)
            trace_header();
        if (rx.state() == MsgDecoder::broken)
            link_failed(EPROTO); // the stream cannot be framed past this header
        if (was == MsgDecoder::header && rx.state() == MsgDecoder::body)
            continue;
        if (rx.state() == MsgDecoder::complete) {
            result = rx.type();
            message_complete();
            break;
        }
        if (!block)
            break;
    }
    client_trace("%sReceiveMessages returning %d, state=%d\n", log_stamp(), result, rx.state());
    return result;
}

int client_payload_word(int i) { return rx.word(i); }

int client_popkey()
{
    ClientKeyQueue& q = client_keyq;
    if (q.count == 0)
        return 0;
    int k = q.keys[0];
    std::memmove(q.keys, q.keys + 1, sizeof(int) * static_cast<size_t>(--q.count));
    return k;
}

void client_resync()
{
    long sent;
    write_all(RESYNC_MARK, sizeof RESYNC_MARK, &sent);
    if (client_feature(2)) {
        size_t matched = 0;
        while (matched < sizeof RESYNC_MARK) {
            int c = read_byte();
            if (c < 0)
                break;
            if (c == RESYNC_MARK[matched])
                ++matched;
            else
                matched = c == 0xFF ? 1 : 0;
        }
    }
    lk.resync_pending = 0;
}

int client_rawprompt(const char* text)
{
    if (!text)
        return 0;
    long sent;
    write_all(reinterpret_cast<const unsigned char*>(text), static_cast<long>(std::strlen(text)), &sent);
    for (;;) {
        int c = read_byte();
        if (c < 0 || c == 13 || c == 10)
            return c;
    }
}

void screen_live()
{
    if (!scrimage.scrlive) {
        scrimage.scrlive = 1;
        scrrefresh();
    }
}

FILE* scraper_log()
{
    if (!lk.logread) {
        lk.logread = 1;
        const char* path = getsetting("QXSCRAPERLOG");
        if (path && *path)
            std::snprintf(lk.logpath, sizeof lk.logpath, "%s", path);
    }
    return lk.logpath[0] ? xfopen_text(lk.logpath, "a") : nullptr;
}

const char* log_stamp()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::snprintf(lk.stamp, sizeof lk.stamp, "%02d:%02d:%02d ", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return lk.stamp;
}

void client_trace(const char* format, ...)
{
    FILE* f = scraper_log();
    if (!f)
        return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(f, format, ap);
    va_end(ap);
    xfclose(f);
}

void client_link_reset_for_test()
{
    std::free(client_keyq.keys);
    client_screen_detach();
    lk = Link{};
    client_dialogs_install(false);
    rx.reset();
    client_payload = nullptr;
    client_keyq = {};
    client_list = {};
    client_records = {};
    client_mouse = {};
}

std::vector<StateBytes> client_link_state_for_test()
{
    return {state_bytes("lk", lk), state_bytes("rx", rx), state_bytes("client_payload", client_payload),
            state_bytes("client_keyq", client_keyq), state_bytes("client_list", client_list),
            state_bytes("client_records", client_records), state_bytes("client_mouse", client_mouse)};
}
