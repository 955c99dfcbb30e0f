// A remote that records what the dialogs announce, one line a call, for tests
// about a dialog rather than the wire. It is installed while it lives.
#pragma once
#include "dialogs/remote.h"
#include "dialogs/window.h"

#include <string>
#include <vector>

// Each override appends one text line to calls, built from its arguments by rect, menu and field.
// The answering calls return public fields that the test sets beforehand, so a case scripts both
// what the client sends back and how the wait ends.
class RecordingRemote final : public RemoteDialogs {
public:
    // The remote is installed for exactly the object's lifetime, because the destructor clears
    // what the constructor set.
    RecordingRemote() { remote_dialogs_set(this); }
    ~RecordingRemote() override { remote_dialogs_set(nullptr); }
    // Copies are deleted because a copy's destructor would clear the remote while the original is
    // still alive.
    RecordingRemote(const RecordingRemote&) = delete;
    RecordingRemote& operator=(const RecordingRemote&) = delete;

    std::vector<std::string> calls;
    bool select_sent = true; // what select_init answers
    RemoteEnd select_end = RemoteEnd::gone; // what select_wait answers
    remoteselection select_answer;          // and the answer it gives

    void popup(const scrblock* b, int flags, bool open) override
    {
        // For example, a block at row 2, column 10, 30 wide and 5 high, opened with flags 1,
        // records "popup open 2,10 30x5 flags 1".
        record((open ? "popup open " : "popup close ") + rect(b->row, b->col, b->width, b->height) + " flags " +
               std::to_string(flags));
    }
    void popup_rect(int row, int col, int width, int height, bool open) override
    {
        record(std::string(open ? "popup rect open " : "popup rect close ") + rect(row, col, width, height));
    }
    bool stdout_owned = false; // what owns_stdout answers
    bool owns_stdout() override { return stdout_owned; }
    void menu_init(const remotemenu& m) override { record("menu " + menu(m)); }
    void menu_init(const remotemenu& m, int row, int col, int height, int width, int flags) override
    {
        record("menu " + menu(m) + " at " + rect(row, col, width, height) + " flags " + std::to_string(flags));
    }
    void menu_end() override { record("menu end"); }
    // The SelList is not looked at. Only the starting index is recorded, and select_sent decides
    // whether the dialog goes on to wait.
    bool select_init(const SelList*, int initial) override
    {
        record("select from " + std::to_string(initial));
        return select_sent;
    }
    // select_answer is handed back through the reference even when select_end reports an ending
    // without a choice.
    RemoteEnd select_wait(const SelList*, int width, remoteselection& answer) override
    {
        record("select wait width " + std::to_string(width));
        answer = select_answer;
        return select_end;
    }
    void field_layout(const remotefield& f, int phase, bool hidden) override
    {
        record("layout " + std::to_string(phase) + " " + field(f) + (hidden ? " hidden" : ""));
    }
    bool field_sent = true;                // what field_enter answers
    RemoteEnd field_end = RemoteEnd::gone; // what field_wait answers
    std::string field_text;                // and, after a leave, the client's text
    int field_key = 13;                    // and the key that left the field
    bool field_enter(const remotefield& f, int flags) override
    {
        std::string keys;
        // exitkeys is a zero-terminated list. A null pointer adds nothing, and keys 13 and 27 end
        // the line with " exits 13 27".
        for (const int* k = f.exitkeys; k && *k; ++k)
            keys += " " + std::to_string(*k);
        // A non-null but empty list still adds " exits" with no keys after it.
        record("enter " + field(f) + " flags " + std::to_string(flags) + (f.exitkeys ? " exits" + keys : ""));
        return field_sent;
    }
    // Records nothing, so calls shows only the enter and never the wait.
    RemoteEnd field_wait() override { return field_end; }
    int field_answer(remotefield& f) override
    {
        std::string text = field_text;
        // The client's text is cut or padded with spaces to exactly f.length and copied without a
        // terminating zero. With length 5, "ab" writes "ab   ".
        text.resize(static_cast<size_t>(f.length), ' ');
        text.copy(f.text, text.size());
        return field_key;
    }

private:
    void record(const std::string& call) { calls.push_back(call); }
    static std::string rect(int row, int col, int width, int height)
    {
        return std::to_string(row) + "," + std::to_string(col) + " " + std::to_string(width) + "x" +
               std::to_string(height);
    }
    static std::string menu(const remotemenu& m)
    {
        std::string keys;
        // Each item's key is cast to one character, so items keyed 'a' and 'b' show as [ab]. A
        // null title shows as nothing before the bracket.
        for (int i = 0; i < m.count; ++i)
            keys += static_cast<char>(m.items[i].key);
        return std::string(m.title ? m.title : "") + " [" + keys + "] cur " + std::to_string(m.curkey);
    }
    static std::string field(const remotefield& f)
    {
        // The height is always shown as 1. The edit and id parts appear only when they are
        // nonzero.
        return rect(f.row, f.col, f.width, 1) + " len " + std::to_string(f.length) +
               (f.edit ? " edit " + std::to_string(f.edit) : "") + (f.id ? " id " + std::to_string(f.id) : "");
    }
};
