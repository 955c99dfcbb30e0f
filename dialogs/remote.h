// What the dialogs announce to, and ask of, an attached graphical client.
// The client library installs its side when a link is set up; with none
// installed the dialogs stay on the console and never reach the link.
#pragma once
#include "dialogs/menuentry.h"

#include <string>
#include <vector>

struct scrblock;
struct SelList;

// A menu box as the client shows it.
struct remotemenu {
    const menuentry* items;
    const char* const* descs; // entry k describes item k; null when none
    int count;
    const char* title;
    const char* tag;
    int curkey;
};

// One input field as the client edits it.
struct remotefield {
    char* text; // length bytes, blank-padded; the client's answer comes back here
    int length, width;
    int row, col;
    int edit;
    int cursor;
    const int* exitkeys; // zero-terminated; null: Enter alone
    int id = 0;          // announced under this id; 0: under its width, as the field editor does
};

// How the client's edit of a field, or its list, ended.
enum class RemoteEnd { left, brk, gone };

// The client's answer to a selection list, checked against the list.
struct remoteselection {
    std::vector<int> items;   // selected entry numbers, 1..NumNames, at most MaxSelect
    std::string name;         // the chosen name, trailing blanks cut
};

class RemoteDialogs {
public:
    virtual ~RemoteDialogs() = default;

    // A window's saved block opened (POPUP_INIT) or closed (POPUP_END).
    virtual void popup(const scrblock* block, int flags, bool open) = 0;
    // A popup over a plain rectangle opened or closed.
    virtual void popup_rect(int row, int col, int width, int height, bool open) = 0;
    // The link runs over the standard handles: nothing else may write
    // standard output, close or reopen it.
    virtual bool owns_stdout() = 0;

    // The menu without geometry, or at the box's place.
    virtual void menu_init(const remotemenu& menu) = 0;
    virtual void menu_init(const remotemenu& menu, int row, int col, int height, int width, int flags) = 0;
    virtual void menu_end() = 0;

    // The list with its first entry; false when it could not be sent.
    virtual bool select_init(const SelList* list, int initial) = 0;
    // Waits for the answer to the list sent last (left: answer is filled,
    // its name cut to width), the break key, or the end of the link.
    virtual RemoteEnd select_wait(const SelList* list, int width, remoteselection& answer) = 0;

    // The field's place announced (phase 1) or withdrawn (phase 2); hidden
    // marks a field whose text is not shown.
    virtual void field_layout(const remotefield& field, int phase, bool hidden) = 0;
    // The client takes the field; false when it could not be told.
    virtual bool field_enter(const remotefield& field, int flags) = 0;
    // Waits until the client leaves the field, sends the break key or is gone.
    virtual RemoteEnd field_wait() = 0;
    // After a leave: the client's text into the field; the key that left it.
    virtual int field_answer(remotefield& field) = 0;
};

// A field's place announced to the client (phase 1) for as long as this
// lives, and withdrawn (phase 2) however the input ends; nothing without a client.
class RemoteLayout {
public:
    RemoteLayout(RemoteDialogs* remote, const remotefield& field, bool hidden) : remote_(remote), field_(field)
    {
        if (remote_)
            remote_->field_layout(field_, 1, hidden);
    }
    ~RemoteLayout()
    {
        if (remote_)
            remote_->field_layout(field_, 2, false);
    }
    RemoteLayout(const RemoteLayout&) = delete;
    RemoteLayout& operator=(const RemoteLayout&) = delete;

private:
    RemoteDialogs* remote_;
    remotefield field_;
};

// The attached client's side, or null when no client is attached.
RemoteDialogs* remote_dialogs();
void remote_dialogs_set(RemoteDialogs* remote);
