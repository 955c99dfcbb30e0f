// Menu files: finding and reading a menu, its password, the title and tag
// of the menu box, and the fixed screens of the menu runner.
#pragma once
#include "menu/menubox.h"

// The layout of a menu file: 25 rows of 112 bytes (a header and 24 items),
// a line end, 25 description lines of 76 bytes, a line end, 16 bytes of
// encoded password.
constexpr int MENU_ROWS = 25;
constexpr int MENU_ROWLEN = 112;
constexpr int MENU_BLOCK = MENU_ROWS * MENU_ROWLEN;
constexpr int MENU_TEXT = 1;     // offset of the title or the item text
constexpr int MENU_TEXTLEN = 34;
constexpr int MENU_TAG = 36;     // offset of the header's tag
constexpr int MENU_TAGLEN = 8;
constexpr int MENU_CMD = 36;     // offset of an item's command
constexpr int MENU_CMDLEN = 75;
constexpr int MENU_DESCLEN = 76; // a description line; its last byte is not text
constexpr int MENU_PWLEN = 16;

inline constexpr char MENU_VERSION[] = "dalvo 1.0";

// The item block as read; the menu loop writes terminators into it.
extern char _menubuf[MENU_BLOCK];
inline char* menu_row(int i) { return _menubuf + i * MENU_ROWLEN; }

struct MenuDescs {
    char lines[MENU_ROWS][MENU_DESCLEN];
    char* table[MENU_ROWS];
};
extern MenuDescs menudescs;
extern char menupw[MENU_PWLEN + 1];
// The current menu's help file: its path with ".hlp"; null when none.
extern char* menuhelp;

// The menu box request that the load and the cycle fill.
extern menudesc menureq;

int menuload(const char* name, int ask);
int menu_password();
int padlen(const char* text, int n);
char* menu_descr_strings(char* tag, char* title);
void menu_info();
void menu_banner();
void menu_loading(const char* text);
int menu_centercol();
