// The field editor: one fixed-length, blank-padded text field edited on the
// screen or, with a graphical client attached, by the client.
#pragma once
#include "values/editpat.h" // fldstartpos

// The field record: the caller's text and where and how it is shown.
struct fieldrec {
    char* text;          // length bytes, blank-padded, no terminator
    int length;
    int row, col;
    int width;           // cells shown; 0: the length
    int flags;           // FLD_* below
    const int* exitkeys; // zero-terminated, or none
    unsigned short edit; // edit code
    int cursor;
    int scroll;          // first text position shown
    int lastcursor, lastscroll;
    int startwidth;
    unsigned char* saved; // cells behind a widened display (malloc'd), or none
    char spare[2];
};

enum : int {
    FLD_HILITE = 0x01,
    FLD_INSERT = 0x02,
    FLD_MARKS = 0x08,
    FLD_MARKSTATE = 0x30, // 0x10 end, 0x20 more text, 0x30 end reached
    FLD_F6 = 0x40,
    FLD_LAYOUT = 0x8000,
};

// The key that ended the input; -1 when FIELD_ENTER could not be sent.
int infld(char* text, int length, int width, int row, int col, int edit, const int* exitkeys, int flags,
          int clientflags);
int infield_f(char* text, int length, int width, int row, int col, int edit, const int* exitkeys, int flags);
int infield(char* text, int length, int row, int col, int edit, const int* exitkeys);
// Edits until the value passes the edit check; the key that ended the last input.
int getfield_edit(char* text, int length, int row, int col, int width, int edit);
int getfield(char* text, int length, int row, int col, int edit);
// Edits a field whose characters are not shown ("#" with a client) until
// its value passes the edit check; the key that ended the input.
int getfield_hidden(char* text, int length, int row, int col, int editcode);
int editrec_key(fieldrec* rec, int defkey);
int editrec(fieldrec* rec);

// 0 continue, 1 key ignored, 2 leave the field, 3 exit key.
int fldkey(fieldrec* rec, int key);
void fldstart(fieldrec* rec);
void fldshow(fieldrec* rec, int pos);
void fldredraw(fieldrec* rec);
void fldcursor(fieldrec* rec);
int fldopen(fieldrec* rec);
void fldmarks(fieldrec* rec);
void fldend(fieldrec* rec);
int inlist(const int* list, int value);
int isexitkey(const int* list, int key);

// The record of the last infld.
const fieldrec& fldedit_last();
