// The menu stack and the state of the menu loop.
#pragma once

constexpr int MENU_LEVELS = 64;
constexpr int MENU_MAXDEPTH = 63;
constexpr int MENU_NAMESIZE = 34;

struct MenuState {
    char menustack[MENU_LEVELS][MENU_NAMESIZE];
    unsigned char menudepth;
    const char* menuname;
    unsigned char lastkeys[MENU_LEVELS];
    int askpw;
    int autokey;
    int frommenu;
    int entered; // the cycle entered a menu (push or replace)
    int shown;   // the first menu was read: leaving the top is no failed start
};

extern MenuState menus;

// Leaving the current level: X, the level's break handler, or a shell item
// below the top menu. Caught by the menu loop.
struct MenuLeave {};

void menu_sigint(int sig);
