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

// The cursor pushed on construction and popped exactly once. pop() is the
// normal end: turning the cursor off there may deliver a break held
// meanwhile. The destructor pops for a frame left by an exception inside a
// critical section that it leaves quietly, so it never throws.
class CursorPushed {
public:
    CursorPushed() { curs_push(); }
    ~CursorPushed();
    CursorPushed(const CursorPushed&) = delete;
    CursorPushed& operator=(const CursorPushed&) = delete;
    void pop();

private:
    bool open_ = true;
};
