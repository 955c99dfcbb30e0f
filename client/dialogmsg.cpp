/*
 * Builds and sends the dialog messages to the client. Each sender takes the shared buffer from
 * client_msgbuf, writes the header with client_msghead and 16-bit payload words with
 * client_msgword, then places fixed-length records right after the words, and returns what
 * SendClientMessage returns. The header counts the record area in 16 bits, so area_fits is checked
 * before a buffer is taken, and a refused message returns -1 without sending. Button placing ops
 * can be collected in a file-level queue and sent together later. The save/restore depth and
 * client_layout_flag are also state kept across calls.
 */
#include "client/dialogmsg.h"
#include "client/modreset.h"

#include "base/errstate.h"
#include "base/xfile.h"
#include "client/link.h"
#include "client/screenmsg.h"
#include "dialogs/menuentry.h"
#include "terminal/keystr.h"
#include "terminal/markup.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"
#include "dialogs/sellist.h"
#include "terminal/termstate.h"
#include "dialogs/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Read and cleared by the next field layout, so setting it affects one layout only: each field's
// type word gets 0x400 added.
int client_layout_flag = 0;

namespace {

// client_button_op splits a longer list across messages: for example, 100 ops go as 48, 48 and 4.
constexpr int OPS_PER_MSG = 48;
// Largest record area of one DATA_BLOCK message, kept below the 0xFFFF limit of the header's
// 16-bit count.
constexpr long CHUNK = 20000;

struct Dialogs {
    // depth counts nested button saves; client_button_save raises it and client_button_restore
    // lowers it.
    std::vector<msgbtnop> queue; // queued ops; grows by 100 with room for the end mark
    int depth = 0;
};

Dialogs dlg;

// A null text counts as length 0, so callers can pass optional texts straight through.
int len_of(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// A record of L bytes: the text cut or blank-filled, no terminator.
void put_record(unsigned char* rec, const char* text, int n, int length)
{
    // A null text or a length of 0 leaves the record all blanks; a text longer than the record is
    // cut at its length.
    std::memset(rec, ' ', static_cast<size_t>(length));
    if (text)
        std::memcpy(rec, text, static_cast<size_t>(std::min(n, length)));
}

// Records start right after the header and the payload words.
unsigned char* record_area(unsigned char* buf, int paylen) { return buf + CLIENT_HDR + paylen; }

// The header counts the record area in 16 bits: a larger one is refused,
// never sent wrapped. The text says why, for the caller's report.
bool area_fits(const char* what, long area)
{
    // For example, 65535 bytes fit, while 65536 would show as 0 in the header and are refused.
    if (area <= 0xFFFF)
        return true;
    std::snprintf(scratchbuf, sizeof scratchbuf, "%s: %ld bytes of records are more than one message holds", what,
                  area);
    client_trace("%s\n", scratchbuf);
    return false;
}

// A message of words and one text record.
int send_text_msg(int type, const int* words, int count, const char* text, int n)
{
    // Each payload word takes two bytes.
    int paylen = 2 * count;
    if (!area_fits("text message", n))
        return -1;
    unsigned char* buf = client_msgbuf(CLIENT_HDR + paylen + n);
    // The text is one record of n bytes; with n of 0 the area is empty.
    client_msghead(buf, type, paylen, n, n);
    for (int i = 0; i < count; ++i)
        client_msgword(buf, i, words[i]);
    if (n > 0)
        std::memcpy(record_area(buf, paylen), text, static_cast<size_t>(n));
    return SendClientMessage(buf);
}

int count_ops(const msgbtnop* list)
{
    // Counts entries up to the first whose op is 0, the end mark; a null list counts 0.
    int t = 0;
    while (list && list[t].op)
        ++t;
    return t;
}

int one_op(int arg, int code)
{
    // A single op plus a zeroed end mark, sent at once with value word 0 instead of being queued.
    const msgbtnop ops[2] = {{static_cast<uint16_t>(arg), static_cast<uint16_t>(code), 0, 0}, {}};
    return client_button_op(ops, 0);
}

} // namespace

int client_menu_init2(const menuentry* items, const char* const* descs, int count, const char* title, const char* tag,
                      int curkey, int row, int col, int height, int width, int flags)
{
    // A count below 0 would make the record area smaller than its own
    // title and tag, or negative and sent as a wrapped length.
    if (count < 0 || !items)
        count = 0;
    // L is the length of every record: the longest of title, tag, each description and each item
    // text plus one byte for its key. For example, title "Files" (5) and items "Open" (5) and
    // "Save as" (8) give L 8.
    int L = std::max(len_of(title), len_of(tag));
    for (int i = 0; i < count; ++i) {
        L = std::max(L, len_of(items[i].text) + 1);
        if (descs)
            L = std::max(L, len_of(descs[i]));
    }
    // The records are title, tag, then one per item, or an item and a description each when descs
    // is given; 3 items with descriptions make 8 records.
    long records = descs ? 2L * count + 2 : count + 2L;
    // The size is checked as a long before it is narrowed to int on the next line.
    if (!area_fits("MENU_INIT", records * L))
        return -1;
    int area = static_cast<int>(records * L);
    unsigned char* buf = client_msgbuf(CLIENT_HDR + 12 + area);
    // Bit 0 of the flags word marks that descriptions follow, and the header's flags word says the
    // same.
    if (descs)
        flags |= 1;
    client_msghead(buf, CM_MENU_INIT, 12, area, L, descs ? 1 : 0);
    const int words[6] = {curkey, flags, row, col, height, width};
    for (int i = 0; i < 6; ++i)
        client_msgword(buf, i, words[i]);
    unsigned char* rec = record_area(buf, 12);
    put_record(rec, title, len_of(title), L);
    // The records are written back to back, each starting L bytes after the one before.
    put_record(rec += L, tag, len_of(tag), L);
    for (int i = 0; i < count; ++i) {
        rec += L;
        // The item record is blanked first, then gets its key byte and the text in the remaining
        // L-1 bytes. L is at least 1 whenever an item exists.
        put_record(rec, nullptr, 0, L);
        if (L > 0)
            rec[0] = items[i].key;
        put_record(rec + 1, items[i].text, len_of(items[i].text), L - 1);
        if (descs)
            put_record(rec += L, descs[i], len_of(descs[i]), L);
    }
    // Reads back word 1, the flags, as it stands in the buffer after client_msgword, for the
    // trace.
    uint16_t wire;
    std::memcpy(&wire, buf + CLIENT_HDR + 2, 2);
    client_trace("MENU_INIT %02x %04x %s\n", curkey, wire, title ? title : "");
    return SendClientMessage(buf);
}

int client_menu_init(const menuentry* items, const char* const* descs, int count, const char* title, const char* tag,
                     int curkey)
{
    // The short form sends zero geometry and flags 0; bit 0 is still set when descriptions are
    // given.
    return client_menu_init2(items, descs, count, title, tag, curkey, 0, 0, 0, 0, 0);
}

int client_menu_end()
{
    client_trace("MENU_END\n");
    const int words[1] = {0};
    return client_send_words(CM_MENU_END, words, 1);
}

int client_field_layout3(const fieldmap* map, int phase, int rowwidth, int idmode, int rowoff, int coloff, int idbase)
{
    // The flag is cleared before anything is sent, so it never carries over to a later layout,
    // even when this send fails.
    int flag = client_layout_flag;
    client_layout_flag = 0;
    // A null map or a negative count lays out no fields, but the message is still sent with count
    // 0.
    int n = map ? std::max<int>(map->count, 0) : 0;
    FILE* log = scraper_log();
    if (log)
        std::fprintf(log, "FIELD_LAYOUT: nfld = %d, fieldmap=%08lx\n", n, reinterpret_cast<unsigned long>(map));
    // The buffer is sized for every entry; entries without a position are skipped, so k can end up
    // smaller.
    unsigned char* buf = client_msgbuf(CLIENT_HDR + 4 + 16 * n);
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const fieldmapentry& e = map->entries[i];
        if (!e.position)
            continue;
        // The field's offset in the character plane gives its row and column. With width 80, an
        // offset of 165 gives row 2 and column 5, before rowoff and coloff are added.
        long at = e.position - map->base;
        int width = rowwidth > 0 ? rowwidth : SCR_COLS;
        // Eight words per field: row, col, length, number, the mode id, a zero, the id word and
        // the type. The id word is generated when idmode is set or the entry has id 0: idbase 0
        // and entry 3 give 60003, cut to 16 bits.
        int w[8] = {rowoff + static_cast<int>(at / width), coloff + static_cast<int>(at % width), e.length, e.number,
                    idmode ? e.id : 0, 0, (idmode || e.id == 0) ? (idbase + 60000 + i) & 0xFFFF : e.id,
                    e.type + (flag ? 0x400 : 0)};
        for (int j = 0; j < 8; ++j)
            client_msgword(buf, 2 + 8 * k + j, w[j]);
        ++k;
        if (log)
            std::fprintf(log, "  %d: %08lx (%d,%d) %d %d len=%d id=%d\n", i, reinterpret_cast<unsigned long>(&e), w[0],
                         w[1], w[5], w[4], w[2], w[6]);
    }
    // The header is written only after the loop, because the payload length depends on k, the
    // number of fields actually placed.
    client_msghead(buf, CM_FIELD_LAYOUT, 4 + 16 * k, 0, 0);
    client_msgword(buf, 0, k);
    client_msgword(buf, 1, phase);
    // The log is opened once per call and closed here, after all entries are written.
    if (log)
        xfclose(log);
    return SendClientMessage(buf);
}

int client_field_layout2(const fieldmap* map, int phase, int rowwidth, int idmode)
{
    return client_field_layout3(map, phase, rowwidth, idmode, 0, 0, 0);
}

int client_field_layout(const fieldmap* map, int phase) { return client_field_layout3(map, phase, SCR_COLS, 0, 0, 0, 0); }

int client_phony_field(int row, int col, int height, int width, int phase)
{
    client_trace("FIELD_LAYOUT: (phony field) (%d,%d)-(%d-%d) len=%d\n", row, col, height, width, height * width);
    // One field in the eight-word form used by client_field_layout3: number 0, width and height in
    // the mode-id and zero slots, id word 0xFFFE, and type 0.
    const int words[10] = {1, phase, row, col, height * width, 0, width, height, 0xFFFE, 0};
    return client_send_words(CM_FIELD_LAYOUT, words, 10);
}

int client_field_enter2(int number, const clientfield* f, const int* exitkeys, int flags)
{
    // Makes the screen live before the field is announced. f must be non-null, because its members
    // are read without a check.
    screen_live();
    // Without exitkeys only key 13 ends the field. The key list ends at its first 0.
    static const int enter_only[2] = {13, 0};
    const int* keys = exitkeys ? exitkeys : enter_only;
    int n = 0;
    while (keys[n])
        ++n;
    // Ten fixed words come first, then one word per exit key.
    int paylen = 20 + 2 * n;
    // The text record is as long as the field; a negative length sends no text.
    int len = std::max(f->length, 0);
    if (!area_fits("FIELD_ENTER", len))
        return -1;
    unsigned char* buf = client_msgbuf(CLIENT_HDR + paylen + len);
    client_msghead(buf, CM_FIELD_ENTER, paylen, len, len);
    // Word 8 is always 0 and word 9 is the exit key count.
    const int words[10] = {f->row, f->col, f->length, f->width, number, f->editword, f->curpos, flags, 0, n};
    for (int i = 0; i < 10; ++i)
        client_msgword(buf, i, words[i]);
    for (int i = 0; i < n; ++i)
        client_msgword(buf, 10 + i, keys[i]);
    // A null text leaves the record area as the zero bytes client_msgbuf wrote.
    if (len && f->text)
        std::memcpy(record_area(buf, paylen), f->text, static_cast<size_t>(len));
    client_trace("FIELD_ENTER: (%d,%d)-%d #%d f=%04x\n", f->row, f->col, f->length, number, flags);
    return SendClientMessage(buf);
}

int client_field_enter(int number, const clientfield* field, const int* exitkeys)
{
    return client_field_enter2(number, field, exitkeys, 0);
}

int client_select_init(const SelList* list, int initial)
{
    FILE* log = scraper_log();
    screen_live();
    // list must be non-null. The prompt takes record 0 and each name one record after it; all
    // records have length L.
    int P = list->Prompt ? msglen(list->Prompt) : 0;
    int L = std::max(list->NameLen, P);
    int names = std::max(list->NumNames, 0), namelen = std::max(list->NameLen, 0);
    // Names sit in NameBuf at a stride of NameLen. Each one is copied into scratchbuf without
    // trailing blanks and capped to fit it, so every call overwrites the previous result.
    auto trimmed = [&](int i) {
        const char* name = list->NameBuf.data() + static_cast<long>(i) * namelen;
        int n = std::min(namelen, static_cast<int>(sizeof scratchbuf) - 1);
        while (n > 0 && name[n - 1] == ' ')
            --n;
        std::memcpy(scratchbuf, name, static_cast<size_t>(n));
        scratchbuf[n] = '\0';
        return scratchbuf;
    };
    for (int i = 0; i < names; ++i)
        L = std::max(L, msglen(trimmed(i)));
    // With 10 names and L of 20 the area is 220 bytes. On refusal the log opened above is closed
    // before returning.
    if (!area_fits("SELECT_INIT", (names + 1L) * L)) {
        if (log)
            xfclose(log);
        return -1;
    }
    int area = (names + 1) * L;
    unsigned char* buf = client_msgbuf(CLIENT_HDR + 24 + area);
    client_msghead(buf, CM_SELECT_INIT, 24, area, L);
    if (log)
        std::fprintf(log, "SELECT_INIT: %04x  namelen=%d\n", 0, list->NameLen);
    // Three booleans take bits 0-2, the low four bits of ListFlags move to bits 4-7, and bits 8-9
    // stay where they are. A ListFlags of 0x305 gives 0x350.
    int flags = (list->NewOption ? 0x01 : 0) | (list->PathInput ? 0x02 : 0) | (list->FileChars ? 0x04 : 0) |
                ((list->ListFlags & 0x0F) << 4) | (list->ListFlags & 0x300);
    // A negative initial entry is sent as 0.
    const int words[12] = {list->Row,     list->Col,      list->Height, list->Width,
                           list->PromptRow, list->PromptCol, P,            list->NameLen,
                           list->MaxSelect, initial < 0 ? 0 : initial, flags, 0};
    for (int i = 0; i < 12; ++i)
        client_msgword(buf, i, words[i]);
    unsigned char* rec = record_area(buf, 24);
    // The whole area is blanked because the prompt record is copied directly, not through
    // put_record.
    std::memset(rec, ' ', static_cast<size_t>(area));
    if (P) {
        const char* t = key_msg(list->Prompt).text;
        std::memcpy(rec, t, static_cast<size_t>(std::min(P, len_of(t))));
        if (log)
            std::fprintf(log, "  pmt: %s\n", t);
    }
    for (int i = 0; i < names; ++i) {
        // Names are trimmed again here because trimmed reuses scratchbuf and the earlier results
        // are gone.
        const char* t = key_msg(trimmed(i)).text;
        put_record(rec + static_cast<long>(i + 1) * L, t, len_of(t), L);
        if (log)
            std::fprintf(log, "  %3d: %s\n", i, t);
    }
    int result = SendClientMessage(buf);
    if (log)
        xfclose(log);
    return result;
}

int client_select_end()
{
    client_trace("SELECT_END\n");
    const int words[1] = {0};
    return client_send_words(CM_SELECT_END, words, 1);
}

int client_childrun()
{
    const int words[1] = {0};
    return client_send_words(CM_CHILD_RUN, words, 1);
}

int client_msg11(int value)
{
    const int words[2] = {value, 0};
    return client_send_words(CM_MSG11, words, 2);
}

// The list is of pointers and ends at the first null. Each button gets its own message, and the
// result is that of the last button handled: a later send replaces -1 from a refused button.
int client_button_define(const msgbtn* const* list)
{
    int result = 0;
    for (; list && *list; ++list) {
        const msgbtn& b = **list;
        const char* texts[3] = {b.text, b.text2, b.text3};
        // Three records of the longest text's length. A null text is not written, so its record
        // stays zero bytes rather than blanks.
        int L = std::max({len_of(texts[0]), len_of(texts[1]), len_of(texts[2])});
        int n = 0;
        // A null key string, or a null result from keystr_parsebtn, sends no keys.
        const int* keys = b.keys ? keystr_parsebtn(b.keys, &n) : nullptr;
        if (!keys)
            n = 0;
        int paylen = 6 + 2 * n;
        if (!area_fits("BUTTON_DEFINE", 3L * L)) {
            result = -1;
            continue;
        }
        unsigned char* buf = client_msgbuf(CLIENT_HDR + paylen + 3 * L);
        client_msghead(buf, CM_BUTTON_DEFINE, paylen, 3 * L, L);
        client_msgword(buf, 0, b.id);
        client_msgword(buf, 1, b.type);
        client_msgword(buf, 2, n);
        for (int i = 0; i < n; ++i)
            client_msgword(buf, 3 + i, keys[i]);
        for (int t = 0; t < 3; ++t)
            if (texts[t])
                put_record(record_area(buf, paylen) + t * L, texts[t], len_of(texts[t]), L);
        result = SendClientMessage(buf);
        client_trace("BUTTON_DEFINE %5d %04x %5d %5d %5d %5ld '%s' '%s' '%s'\n", b.id, b.type, paylen, 3 * L, result,
                     static_cast<long>(client_last_error()), texts[0] ? texts[0] : "<nil>",
                     texts[1] ? texts[1] : "<nil>", texts[2] ? texts[2] : "<nil>");
    }
    return result;
}

void client_button_define(const msgbtn* button)
{
    // Wraps the one button as a list ending in null.
    const msgbtn* list[2] = {button, nullptr};
    client_button_define(list);
}

int client_button_op(const msgbtnop* list, int value)
{
    // An empty or null list sends nothing and returns 0; otherwise the result is that of the last
    // message sent.
    int t = count_ops(list), result = 0;
    for (int done = 0; done < t;) {
        int c = std::min(OPS_PER_MSG, t - done);
        unsigned char* buf = client_msgbuf(CLIENT_HDR + 4 + 8 * c);
        client_msghead(buf, CM_BUTTON_OP, 4 + 8 * c, 0, 0);
        client_msgword(buf, 0, value);
        client_msgword(buf, 1, c);
        for (int i = 0; i < c; ++i) {
            const msgbtnop& op = list[done + i];
            const int w[4] = {op.id, op.op, op.row, op.col};
            for (int j = 0; j < 4; ++j)
                client_msgword(buf, 2 + 4 * i + j, w[j]);
            client_trace("BUTTON_OP (%2d of %2d) %5d %5d %5d %5d\n", i + 1, c, w[0], w[1], w[2], w[3]);
        }
        result = SendClientMessage(buf);
        done += c;
    }
    return result;
}

int client_queue_button_op(const msgbtnop* list)
{
    int t = count_ops(list);
    // One slot more than the ops is reserved for the end mark that client_send_queued_button_op
    // appends. Capacity grows in steps of 100: an empty queue taking one op reserves 100.
    size_t need = dlg.queue.size() + static_cast<size_t>(t) + 1;
    size_t cap = dlg.queue.capacity();
    while (need > cap)
        cap += 100;
    dlg.queue.reserve(cap);
    dlg.queue.insert(dlg.queue.end(), list, list + t);
    // Returns the number of ops now queued.
    int count = static_cast<int>(dlg.queue.size());
    client_trace("QUEUE_BUTTON_OP %5d ops, queued=%d\n", t, count);
    return count;
}

void client_queue_button_op(int id, int op, int row, int col)
{
    // Values are cut to 16 bits. An op of 0 reads as the end mark, so nothing is queued for it.
    const msgbtnop ops[2] = {
        {static_cast<uint16_t>(id), static_cast<uint16_t>(op), static_cast<uint16_t>(row), static_cast<uint16_t>(col)},
        {}};
    client_queue_button_op(ops);
}

int client_send_queued_button_op()
{
    // An empty queue sends nothing and returns 0.
    if (dlg.queue.empty())
        return 0;
    client_trace("SEND_QUEUED_BUTTON_OP %5d ops\n", static_cast<int>(dlg.queue.size()));
    dlg.queue.push_back({}); // the end mark
    int result;
    try {
        result = client_button_op(dlg.queue.data(), 0);
    } catch (...) {
        dlg.queue.pop_back(); // still queued, as before the call
        throw;
    }
    // The queue is cleared once the send returns, even when it returned -1; its capacity stays for
    // the next ops.
    dlg.queue.clear();
    return result;
}

int client_button_fixed()
{
    // Without an active client nothing is sent and the result is 0.
    if (!client_active())
        return 0;
    return one_op(0xFFFF, 1);
}

int client_button_save()
{
    // The depth rises before the send and stays raised even when the send fails.
    int depth = ++dlg.depth;
    int result = one_op(depth, 0x8000);
    return result < 0 ? result : depth;
}

int client_button_restore(int depth)
{
    // A positive depth resets the counter to that value, then one level is removed: restoring
    // depth 3 leaves 2. A depth of 0 or less only lowers the counter, yet is still sent as given.
    if (depth > 0)
        dlg.depth = depth;
    --dlg.depth;
    return one_op(depth, 0x8001);
}

int client_browse_lines(const framerec* frame, const char* bytes, int count, int a, int b, int flag)
{
    // A client type of 0 gets no message and the result is 1.
    if (client_type() == 0)
        return 1;
    client_trace("BROWSE_LINES (%2d,%2d)-(%2d,%2d) %2d %2d %2d\n", frame->row, frame->col, frame->height, frame->width, a,
                 b, flag);
    // The frame's height and width are widened by the display's shadow rows and columns.
    const int words[8] = {frame->row, frame->col, frame->height + display.shadowrows, frame->width + display.shadowcols,
                          a, b, 0, flag ? 1 : 0};
    return send_text_msg(CM_BROWSE_LINES, words, 8, bytes, bytes ? std::max(count, 0) : 0);
}

int client_text(const char* text, int length)
{
    // A negative length takes the text up to its terminator; a null text sends an empty record.
    int n = text ? (length < 0 ? len_of(text) : length) : 0;
    return send_text_msg(CM_TEXT, nullptr, 0, text, n);
}

int client_text_at(int a, int b, int c, const char* text)
{
    // Whatever client_send_clears sends goes out ahead of this text.
    client_send_clears();
    const int words[4] = {a, b, c, 0};
    return send_text_msg(CM_TEXT_AT, words, 4, text, len_of(text));
}

int client_memo(int id, int cmd, int row, int col, int height, int width, const char* text, int flags)
{
    // Makes the screen live before the memo is announced.
    screen_live();
    client_trace("MEMO: id=%02d  cmd=%02d  (%2d,%2d)  h=%02d  w=%02d  f=0x%04x\n", id, cmd, row, col, height, width,
                 flags);
    const int words[8] = {id, cmd, row, col, height, width, flags, 0};
    return send_text_msg(CM_MEMO, words, 8, text, len_of(text));
}

int client_data_block(int id, const unsigned char* block, long total)
{
    // A length below 0 is an empty block, never a wrapped record area
    // read from past the buffer.
    if (total < 0 || !block)
        total = 0;
    // A block of 45000 bytes goes as 20000, 20000 and 5000 at offsets 0, 20000 and 40000. Only the
    // last message has word 1 set to 1.
    long chunk = std::min(total, CHUNK);
    int result = 0;
    long offset = 0;
    // do-while, so an empty block still sends one message, with an empty area and the last-part
    // flag set.
    do {
        long n = std::min(chunk, total - offset);
        unsigned char* buf = client_msgbuf(static_cast<int>(CLIENT_HDR + 12 + n));
        client_msghead(buf, CM_DATA_BLOCK, 12, static_cast<int>(n), static_cast<int>(n));
        client_msgword(buf, 0, id);
        client_msgword(buf, 1, total - offset <= n ? 1 : 0);
        // The total and the offset are 32-bit values in words 2-3 and 4-5.
        client_msglong(buf, 2, total);
        client_msglong(buf, 4, offset);
        if (n > 0)
            std::memcpy(record_area(buf, 12), block + offset, static_cast<size_t>(n));
        // A failed send does not stop the loop; the result is that of the last part.
        result = SendClientMessage(buf);
        offset += n;
    } while (offset < total);
    return result;
}

int client_text2(int a, int b, const char* text)
{
    const int words[2] = {a, b};
    return send_text_msg(CM_TEXT2, words, 2, text, len_of(text));
}

int client_text_ex(int a, int b, long x, long y, const char* text)
{
    // Each long is split into its high and low 16 bits: 0x12345 goes as 1 and 0x2345.
    const int words[6] = {a, b, static_cast<int>((x >> 16) & 0xFFFF), static_cast<int>(x & 0xFFFF),
                          static_cast<int>((y >> 16) & 0xFFFF), static_cast<int>(y & 0xFFFF)};
    return send_text_msg(CM_TEXT_EX, words, 6, text, len_of(text));
}

int client_msg46(int a, int b, long x)
{
    const int words[4] = {a, b, static_cast<int>((x >> 16) & 0xFFFF), static_cast<int>(x & 0xFFFF)};
    return client_send_words(CM_MSG46, words, 4);
}

int client_msg47(int a, int b)
{
    const int words[2] = {a, b};
    return client_send_words(CM_MSG47, words, 2);
}

void client_dialog_reset_for_test()
{
    // Puts the queue, depth and layout flag back to their starting values between tests.
    dlg = Dialogs{};
    client_layout_flag = 0;
}

std::vector<StateBytes> client_dialog_state_for_test()
{
    return {state_bytes("dlg", dlg), state_bytes("client_layout_flag", client_layout_flag)};
}
