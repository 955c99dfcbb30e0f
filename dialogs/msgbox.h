// Message boxes: a bordered, shadowed popup with a text of up to 22 lines
// and a key prompt in its bottom border, answered by Enter or an allowed key.
#pragma once
#include "dialogs/window.h"

struct msgboxrec {
    const char* text;   // the caller's markup text, never changed
    int row, col;       // wanted (negative: centred), then the ones used
    const int* keys;    // allowed answer keys ended by 0, or null
    const char* prompt; // bottom border markup; null gives the default
    const char* pairs;  // answer pairs for mapanswer, or null
    scrblock* block;    // the screen under the box
    int result;         // the last key read, mapped
    int style;          // colour class: WIN_POPUP, WIN_ERROR or WIN_HELP; any
                        // other leaves the working colours as they are
};

constexpr int MSG_MAXTEXT = 1920;
constexpr int MSG_MAXLINES = 22;
constexpr int MSG_LINELEN = 75;

// The key that ended the wait: 13, an allowed key, 32766 after a break,
// -1 when no box could be drawn.
int msgbox(const char* text, int row, int col, const int* keys, const char* prompt, const char* pairs,
           int style = WIN_POPUP);
int msgpopup(const char* text);
int errpopup(const char* text);
// Draws a box without waiting; the record is the caller's until msgboxoff.
msgboxrec* msgboxon(const char* text, int row, int col, const char* prompt, const char* pairs,
                    int style = WIN_POPUP);
int msgboxoff(msgboxrec* rec);
int msgdraw(msgboxrec* rec);
int msgwait(msgboxrec* rec);
