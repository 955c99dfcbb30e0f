// The state that the selection list's files share: one list runs at a time.
// Only the list module (screen/sel*.cpp) and its tests include this.
#pragma once
#include "dialogs/sellist.h"
#include "dialogs/window.h"

#include <cstddef>
#include <memory>

struct SelState {
    SelList* list;
    int width;      // entry width
    int cellw;      // characters of a name shown in a cell
    int rows, cols; // of a page
    int pages, page;
    int row, col;   // list cursor within the page; entries run down the columns
    int indent;     // 2 when Framed
    int offset;     // of the first list column inside the window
    char typed[SEL_TYPEDMAX];
    int typedlen;
    int inwidth;    // of the input field
    int pmtlen;     // displayed length of Prompt
    int count;      // entries selected (a typed new name counts)
    int newitem;    // number of the offered entry, -1 none
    int (*cmp)(const char* a, const char* b, int n);
    int sorted;     // the names are in cmp order
    int shown;      // laid out: searches answer within the page and turn pages
    int redraw;     // the page must be drawn again
    framerec pmtgeom;
    std::unique_ptr<scrblock> pmtblock; // the cells under the prompt
    framerec pmtframe;
    framerec win;   // the list window without its shadow
    std::unique_ptr<scrblock> winblock; // the cells under the list window
    int winopen;
    framerec listframe;
    const char* prevmark;
    const char* nextmark;
    int prevshown, nextshown;
    int hirow, hicol; // the cell drawn highlighted
    int dirfilter = -1; // QXDIRFILTER, -1 until read
    int listslash = -1; // QXLISTSLASH, -1 until read
};

extern SelState sel;

// A list with a prompt or SEL_SORT sorts its names.
bool sel_sorts(const SelList* list);
// NameLen, widened to hold the offered entry's text.
int sel_entrywidth(const SelList* list);
// Entry of a 0-based index in NameBuf.
char* sel_entry(int index);
// 0-based index of the entry under the list cursor.
int sel_cursor_index();
void sel_setcuritem();
bool sel_has_prompt();
// A typed new name of "." or ".." rings the bell and is refused.
bool sel_newname_refused();
// Text drawn as it is, never as markup, cut at the screen's edges.
void sel_putplain(const framerec* f, const char* text, int n, int row, int col, int attr);
// The typed text (or n blanks, when longer) at the start of the input field.
void sel_showtyped(int n);
// Cursor to the input field, or to the list cursor without a prompt.
void sel_place_cursor();
// A key read for the list; a terminal that is gone answers K_BRKY.
int sel_readkey(bool* lost);

// The list window: opening, reopening after the new-name entry, closing,
// the page redraw and the cursor move within a page.
void sel_openwin();
void sel_reopenwin();
void sel_closewin();
void sel_pageredraw();
void sel_cursormove();
