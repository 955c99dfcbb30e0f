// Screen text markup: backslash escapes for attributes, graphic characters
// and key labels, and button groups that a graphical client shows as push
// buttons.
//
// The only-buttons translation can be traced: the setting QXONLYBUTLOG names
// a file to which each such translation appends its source text and result.
// Without the setting nothing is written.
#pragma once
#include <cstdint>

// A markup result: the text (NUL-terminated, at most 511 characters;
// longer results are cut) and one attribute a character. Both stay valid
// until the next translation.
struct MsgText {
    char* text;
    unsigned char* attrs;
};

struct msgbtn {
    int32_t id;     // 64000 to 64998
    int32_t type;   // 4: "@" text or only-buttons mode, else 1
    int32_t row;    // 0 until placed
    int32_t col;    // offset in the result until placed
    int32_t height; // always 1
    int32_t width;  // cells in the result
    char* text;     // the rendered cells
    char* keys;
    char* text2; // the markup leaves both null
    char* text3;
};

// One placing operation for the client.
struct msgbtnop {
    uint16_t id;
    uint16_t op; // 5 places the button; 0 ends the list
    uint16_t row;
    uint16_t col;
};

MsgText key_msg(const char* text);
MsgText key_msg_onlybuttons(const char* text);

// Places the buttons of the last result, written at (row, col), and hands
// them to the client; nothing without buttons or without a client.
void sendbuttons(int row, int col);
void flushbuttons(int row, int col);
// After cells reached the screen at (row, col): with a client, the buttons
// of a markup result go to it placed there, and any other write drops them.
void msgbuttons_written(bool markup, int row, int col);
// Empties the button list; -1.
int msgbutton();
// The number of buttons recorded for the last result (also without a client).
int msgbuttons_recorded();

// Up to n hex digits; "-" first stores -1. Returns the characters consumed.
int gethex(const char* text, int* value, int n);
int ishexdig(int c);

// The recorded buttons, and the lists of the last send (null- and
// op-0-terminated).
const msgbtn* msgbtn_at(int index);
const msgbtn* const* msgbtn_list();
const msgbtnop* msgbtn_oplist();
