// Selection lists: the operator chooses one or more names out of a set,
// given by the caller or read from a directory, either in a prompt line
// or in an interactive list laid out in pages of columns.
//
// One list runs at a time; lists do not nest.
#pragma once

#include <vector>

struct SelList;

// Non-zero keeps the name.
using SelFilter = int (*)(SelList* list, const char* name);
// Receives every key before the list acts on it and returns the key to act
// on; in the interactive list -2 moves the cursor to CurItem, 0 ignores it.
using SelKeyFunc = int (*)(SelList* list, int key);

// Caller-owned. The list writes back PromptCol, NumNames, MaxSelect, ColGap,
// CurItem and fills the buffers (NameBuf when it reads a directory, resName,
// SelItems); the record owns them, so a throw through a list leaks nothing.
struct SelList {
    int Row, Col, Width, Height; // the screen area the list window may use
    std::vector<char> NameBuf;   // NumNames blank-padded entries, no terminators;
                                 // empty: the list reads the directory
    std::vector<char> resName;   // the chosen name, NUL-terminated; the list
                                 // grows it to the entry or input width + 1
    char* Prompt;                // markup in front of the input field, or null
    int PromptRow, PromptCol;    // PromptCol -1: centred, written back
    int NumNames;
    int MaxSelect;               // 0 or less: as many as there are names
    int NameLen;
    int ColGap;
    std::vector<int> SelItems;   // selected entry numbers (1-based), ended by 0;
                                 // MaxSelect + 1 of them once the list ran
    unsigned char NewOption;     // 0 none, 1 " [NEW]", 2 " [NONE]" as entry 1
    unsigned char PathInput;     // with NewOption: a typed name is a path
    unsigned char ListFirst;     // the interactive list at once
    unsigned char FileChars;     // names are file names
    unsigned char Framed;
    unsigned char AutoPick;      // one name without an offer is chosen at once
    unsigned short ListFlags;    // SEL_* below
    int CurItem;                 // entry under the list cursor, set before KeyFunc
    SelKeyFunc KeyFunc;
};

// ListFlags.
constexpr unsigned short SEL_KEEPTOP = 0x01;   // else placed low in the area
constexpr unsigned short SEL_VCENTRE = 0x02;   // with SEL_KEEPTOP
constexpr unsigned short SEL_KEEPLEFT = 0x04;  // else ending at the right edge
constexpr unsigned short SEL_HCENTRE = 0x08;   // with SEL_KEEPLEFT
constexpr unsigned short SEL_SHRINK = 0x0F;    // any of them: shrink to the names
constexpr unsigned short SEL_RAW = 0x10;       // cells drawn as raw text
constexpr unsigned short SEL_DIRSONLY = 0x20;  // with QXDIRFILTER on
constexpr unsigned short SEL_SORT = 0x40;
constexpr unsigned short SEL_RESTORE = 0x80;   // restore the screen under the prompt
constexpr unsigned short SEL_CLIENT = 0x100;   // only passed to a client
constexpr unsigned short SEL_SKIPBLANK = 0x200;

// Typed text and search key capacity: entries up to 139 characters.
constexpr int SEL_TYPEDMAX = 140;

// Fills and runs the list; the number selected, 0 when there were no names
// or nothing was chosen, -1 on failure (errnum -1, message in scratchbuf).
int ShowSel(SelList* list, const char* dir, const char* pattern, SelFilter filter);
// The interactive list over the caller's names: the first selected entry
// number, 0 when none.
int ListSel(SelList* list);
// A single-choice list of the strings (null-terminated array); the chosen
// 0-based index, -1 when nothing was chosen or the array is empty.
int selpick(const char* const* strings, int current, int row, int col, int height, int width);

// The steps of ShowSel, on the list being run.
int sel_init(const char* dir, const char* pattern);
int showsel_names(const char* dir, const char* pattern, SelFilter filter);
void sel_addnew(SelList* list);
int sel_mark(int n, int toggle);
void sel_getname(SelList* list, int n, char* out);
void sel_setresult();
void sel_clearinput();
int selclrsrch(SelList* list, int key);

// The interactive list; start is a 0-based entry index, 0 or less for none.
int HelpSel(int start);
int sel_move(int key, int* keep);
void sel_invert();
int sel_newname();

// Layout and drawing.
int helpsel_layout(int* start);
void sel_fmtcell(int r, int c, char* buffer, int* pos, int highlight);
void sel_drawpage();
void sel_drawcell(int r, int c, int highlight);

// Names: directory reading, sorting and search.
int dirlist(SelList* list, const char* dir, const char* pattern, SelFilter filter);
int dirmatch(const char* name, char* slot, const char* pattern, int width);
int isdir(const char* dir, const char* name);
int wildmatch(const char* pattern, const char* name);
void sel_sort(int first, int last);
int sel_search(int whole);
int sel_bsearch(int whole);
int sel_cmpnocase(const char* a, const char* b, int n);
