// The screen image: a character plane and an attribute plane with a dirty
// range, an output hold level and the cursor state. It is the model; the
// console and a graphical client are its outputs (terminal/scrout.h).
#pragma once

struct MsgText;

struct ScrImage {
    unsigned char* chars;
    unsigned char* attrs;
    unsigned char* cellbuf; // two bytes a cell, for the outputs' writes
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

// The planes' fixed geometry: a cell is row * SCR_COLS + column whatever the
// console's width. scrwidth and scrrows (terminal/keytab.h) are the working
// screen size, which starts out as SCR_COLS by SCR_ROWS.
constexpr int SCR_COLS = 80; // the planes' stride and the screen's columns
constexpr int SCR_ROWS = 24; // the screen proper, rows 0 to 23
constexpr int CON_ROWS = 25; // with the console's 25th row
constexpr int SCR_LASTROW = SCR_ROWS - 1;
constexpr int SCR_LASTCOL = SCR_COLS - 1;
constexpr int SCR_CELLS = SCR_ROWS * SCR_COLS;
constexpr int CON_CELLS = CON_ROWS * SCR_COLS;
static_assert(SCR_CELLS == 1920 && CON_CELLS == 2000);

// Allocates the planes for the console size; 0, or -1 when memory fails.
int scr_alloc(int cells);
bool scr_ready();

void scrdirty(int row, int col, int n);
int scrhold();
int scrrelease();
void scrflush();
void scrrefresh();
void scrredraw();
// Asks every output to send all cells at the next refresh.
void scrrepaint();
// Rewrites the first cells of both planes so the next refresh sends them all.
void scrrewrite(int cells);

// Raw texts: bit 7 of a byte selects the inverse attribute.
void scrputa(const char* text, int n, int row, int col);
void scrputs(const char* text, int n, int row, int col);
// n cells of a markup result; its buttons go to the client placed at (row, col).
void scrputmsg(const MsgText& msg, int n, int row, int col);
void scrpush(const unsigned char* text, const unsigned char* attrs, int n, int row, int col);
// scrpush of cells taken from a markup result, whose buttons go along.
void scrpushmsg(const unsigned char* text, const unsigned char* attrs, int n, int row, int col);
void scrtext(const char* text, int n, int row, int col);
void scrattr(const unsigned char* attrs, int n, int row, int col);
void scrfilla(int attr, int n, int row, int col);
void scrfillc(int c, int n, int row, int col);
void scrfill(int c, int attr, int n, int row, int col);
void scrsetfill(int c, int attr, int n, int row, int col);
void scrscroll();
void scrsave(unsigned char* buffer, int n, int row, int col);
void scrrestore(const unsigned char* buffer, int n, int row, int col);

// The clear actions of the key-function table: the whole console, from the
// cursor to the end of the console, from the cursor to the end of its row.
void con_clrscr();
void con_clreos();
void con_clreol();

// The cursor on the outputs: showing it waits while output is held, and so
// does moving it.
void scrcursor(int visible);
void scrgotoxy(int row, int col);
