/*
 * Puts the dialogs' remote interface on the client link: each override turns a dialog step into
 * the matching dialog or popup message, and the wait methods receive messages until the client
 * answers, the link fails or the break key comes. Answers are read from the link's globals
 * (client_list, client_records and the payload words), which the next received message replaces.
 * take_selection therefore reads them inside select_wait, and field_answer reads what the
 * FIELD_LEAVE seen by field_wait left. One static instance is installed or removed by
 * client_dialogs_install.
 */
#include "client/dialogremote.h"

#include "base/strutil.h"
#include "base/xfile.h"
#include "client/client.h"
#include "client/dialogmsg.h"
#include "client/link.h"
#include "client/screenmsg.h"
#include "dialogs/remote.h"
#include "dialogs/sellist.h"
#include "dialogs/window.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The field as one entry of a field map over the character plane.
struct FieldLayout {
    fieldmapentry entry;
    fieldmap map;
    // Builds a one-entry map whose position is row*SCR_COLS+col in the character plane. The edit
    // word goes in number, and the width stands in for a missing id. map points at this object's
    // own entry, so it is used where it was built.
    explicit FieldLayout(const remotefield& f)
        : entry{static_cast<int16_t>(f.length), 0, static_cast<uint8_t>(f.edit), scrimage.chars + f.row * SCR_COLS + f.col,
                static_cast<uint16_t>(f.id ? f.id : f.width)},
          map{1, scrimage.chars, &entry}
    {
    }
};

void trace_key(int key) { client_trace("showsel: got key %d(0x%04x)\n", key, key); }

// A reply whose count or numbers do not fit the list is not an answer to it.
bool fits_list(const SelList* list)
{
    // The count in payload word 0 must match the decoded list and may not exceed MaxSelect (or
    // NumNames when MaxSelect is 0 or less). Each item is 1-based: with 5 names, an item 6 makes
    // the reply not fit.
    int n = client_list.count;
    int most = list->MaxSelect > 0 ? list->MaxSelect : list->NumNames;
    if (client_payload_word(0) != n || n > most)
        return false;
    for (int i = 0; i < n; ++i)
        if (client_list.items[i] < 1 || client_list.items[i] > list->NumNames)
            return false;
    return true;
}

void take_selection(int width, remoteselection& answer)
{
    int n = client_list.count;
    answer.items.assign(client_list.items, client_list.items + n);
    answer.name.clear();
    // The name is taken only when something was selected, from the first record, over at most
    // width bytes.
    if (n > 0 && client_records.count > 0) {
        int len = trimlen(reinterpret_cast<const char*>(client_records.data), imin(width, client_records.length));
        answer.name.assign(reinterpret_cast<const char*>(client_records.data), static_cast<size_t>(len));
    }
    FILE* log = scraper_log();
    if (!log)
        return;
    std::string text;
    if (client_records.count > 0)
        text.assign(reinterpret_cast<const char*>(client_records.data), static_cast<size_t>(client_records.length));
    std::fprintf(log, "  NumSelected = %d\n  Strings = %-64.64s\n", n, text.c_str());
    for (int i = 0; i < n; ++i)
        std::fprintf(log, "  %3d: %d\n", i, answer.items[static_cast<size_t>(i)]);
    std::fprintf(log, "  resName = '%s'\n", answer.name.c_str());
    xfclose(log);
}

class ClientDialogs final : public RemoteDialogs {
public:
    void popup(const scrblock* block, int flags, bool open) override { client_popup(block, flags, open ? 1 : 0); }
    void popup_rect(int row, int col, int width, int height, bool open) override
    {
        // A bare block with the rectangle's place and size, sent with flags 0.
        scrblock block = {row, col, width, height, {}, {}};
        client_popup(&block, 0, open ? 1 : 0);
    }
    bool owns_stdout() override { return client_on_stdout(); }

    void menu_init(const remotemenu& m) override
    {
        client_menu_init(m.items, m.descs, m.count, m.title, m.tag, m.curkey);
    }
    void menu_init(const remotemenu& m, int row, int col, int height, int width, int flags) override
    {
        client_menu_init2(m.items, m.descs, m.count, m.title, m.tag, m.curkey, row, col, height, width, flags);
    }
    void menu_end() override { client_menu_end(); }

    bool select_init(const SelList* list, int initial) override { return client_select_init(list, initial) >= 0; }

    // Keys the client sends meanwhile count only as the break key.
    RemoteEnd select_wait(const SelList* list, int width, remoteselection& answer) override
    {
        for (;;) {
            // A blocking receive; any other message type is passed over, but the keys it brought
            // are drained first and all except the break key are dropped.
            int type = ReceiveMessages(1);
            if (type < 0)
                return RemoteEnd::gone;
            while (int k = client_popkey()) {
                trace_key(k);
                if (k == K_BRKY)
                    return RemoteEnd::brk;
            }
            if (type != CM_SELECT_RESULT)
                continue;
            if (fits_list(list)) {
                take_selection(width, answer);
                return RemoteEnd::left;
            }
            client_trace("showsel: SELECT_RESULT of %d entries does not fit the list, passed over\n",
                         client_payload_word(0));
        }
    }

    void field_layout(const remotefield& field, int phase, bool hidden) override
    {
        FieldLayout layout(field);
        // When the field has no id, layout2 runs with idmode 1: the width stands in the mode-id
        // word, the id word becomes 60000, and rows are measured by scrwidth.
        client_layout_flag = hidden;
        if (field.id)
            client_field_layout(&layout.map, phase);
        else
            client_field_layout2(&layout.map, phase, scrwidth, 1);
    }

    bool field_enter(const remotefield& f, int flags) override
    {
        clientfield cf{f.row, f.col, f.length, f.width, f.edit, f.cursor, f.text};
        // Sent as field number 0; a failed send counts as not entered.
        return client_field_enter2(0, &cf, f.exitkeys, flags) >= 0;
    }

    // Keys the client sends meanwhile count only as the break key.
    RemoteEnd field_wait() override
    {
        for (;;) {
            int type = ReceiveMessages(1);
            if (type < 0) // the link is gone: nothing more can come
                return RemoteEnd::gone;
            if (type == CM_FIELD_LEAVE)
                return RemoteEnd::left;
            // Keys are only examined when the message was not FIELD_LEAVE; every other key is
            // dropped.
            while (int k = client_popkey())
                if (k == K_BRKY)
                    return RemoteEnd::brk;
        }
    }

    int field_answer(remotefield& field) override
    {
        // A shorter text is the whole new value: the rest of the field is blank.
        long have = static_cast<long>(client_records.count) * client_records.length;
        // With a 10-byte field and one 4-byte record, 4 bytes are copied and 6 blanks follow. The
        // answer is payload word 1 of the message last received.
        int n = static_cast<int>(have < field.length ? have : field.length);
        if (n > 0)
            std::memcpy(field.text, client_records.data, static_cast<size_t>(n));
        std::memset(field.text + n, ' ', static_cast<size_t>(field.length - n));
        return client_payload_word(1);
    }
};

ClientDialogs client_side;

} // namespace

// Without a client the remote is set to null, so the dialogs send nothing to it.
void client_dialogs_install(bool attached) { remote_dialogs_set(attached ? &client_side : nullptr); }
