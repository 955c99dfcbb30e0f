// The menu box: a framed menu of up to 24 items in one or two columns,
// chosen by key or with a highlight bar; typed-ahead keys choose at once.
#pragma once
#include "dialogs/menuentry.h"

constexpr int MENU_ITEMS = 24;
constexpr int MENU_COLITEMS = 12;

// Box flags.
constexpr int MBOX_SAVE = 1;   // put the screen under the box back afterwards
constexpr int MBOX_CLOCK = 2;  // the date and time on row 0 while waiting
constexpr int MBOX_CLIENT = 12; // client form; exactly 8 is the short message

struct menudesc {
    menuentry items[MENU_ITEMS];
    const char* const* descs; // entry k describes item k; null when none
    int count;
    const char* title; // null: no title row
    const char* tag;   // null: none
    int curkey;        // in: the item to highlight first; out: the choice, 0 after a break
    int flags;
    const int* extrakeys;  // keys that also end the box, ended by 0; null when none
    const char* helpfile;  // null or empty: no help
    const char* helptopic; // null: none
};

// The typed-ahead test ends the box with a key by throwing this.
struct MenuBoxJump {
    int key;
};

int menubox(menudesc* desc);
int menuloop(const menuentry* items, int count, int curkey, int w1, int w2, int c1, int c2);
int menuselect(const menuentry* items, int count, int curkey, int w1, int w2, int c1, int c2);
void menubar(const menuentry* items, int from, int to, int w1, int w2, int c1, int c2);
void menuitem(const menuentry* items, int i, int w1, int w2, int c1, int c2, int highlight);
int menunext(const menuentry* items, int cur, int count, int step);
void menutypeahead(const menuentry* items, int count, int key, int curkey);
int menuwidth(const menuentry* items, int n);
int menutwocol(const menuentry* items, int count);
int menurows(const menuentry* items, int count);
int menugetkey();
int waitexit();
