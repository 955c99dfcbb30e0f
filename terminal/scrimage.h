// The screen image: a character plane and an attribute plane with a dirty
// range and an output hold level. The console and the client are its outputs.
#pragma once

struct ScrImage {
    unsigned char* chars;
    unsigned char* attrs;
    unsigned char* sentchars;
    unsigned char* sentattrs;
    unsigned char* cellbuf;
    int planecells;
    int dirtyfirst, dirtylast;
    int holdlevel;
    int scrlive;
    int cursorwanted;
    int cursorshown;
};

extern ScrImage scrimage;
inline int& cursorwanted = scrimage.cursorwanted;
inline int& cursorshown = scrimage.cursorshown;

constexpr int SCR_CELLS = 1920; // rows 0 to 23
constexpr int CON_CELLS = 2000; // with the console's 25th row

// Allocates the planes for the console size; 0, or -1 when memory fails.
int scr_alloc(int cells);
bool scr_ready();

void scrdirty(int row, int col, int n);
int scrhold();
int scrrelease();
void scrflush();
void scrrefresh();
void scrredraw();
// Rewrites the first cells of both planes so the next refresh sends them all.
void scrrewrite(int cells);

void scrputa(const char* text, int n, int row, int col);
void scrputs(const char* text, int n, int row, int col);
void scrpush(const unsigned char* text, const unsigned char* attrs, int n, int row, int col);
void scrtext(const char* text, int n, int row, int col);
void scrattr(const unsigned char* attrs, int n, int row, int col);
void scrfilla(int attr, int n, int row, int col);
void scrfillc(int c, int n, int row, int col);
void scrfill(int c, int attr, int n, int row, int col);
void scrsetfill(int c, int attr, int n, int row, int col);
void scrscroll();
void scrsave(unsigned char* buffer, int n, int row, int col);
void scrrestore(const unsigned char* buffer, int n, int row, int col);

// Test view: one string per screen row of the character plane.
void scrimage_reset_for_test();
