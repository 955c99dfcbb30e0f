// The colour scheme, the working attribute pair and the cursor stack.
#pragma once

struct ColorScheme {
    int TextNormal, TextInverse;
    int attrnormal, attrinverse;
    int PopupNormal, PopupInverse;
    int HelpNormal, HelpInverse;
    int ErrorNormal, ErrorInverse;
    int MenuNormal, MenuInverse;
    int MenuBorder;
    int DialogNormal, DialogInverse;
};

extern ColorScheme colorscheme;
inline int& attrnormal = colorscheme.attrnormal;
inline int& attrinverse = colorscheme.attrinverse;
extern int colorflag;

void load_colors();
// The pair of a colour class by its letter (T, P, H, E, M, D); 0 and
// nothing changed for any other letter.
int color_class_pair(int letter, int* normal, int* inverse);
void curs_push();
void curs_pop();
void colors_reset_for_test();
