// The console layer: the only module that talks to the console backend.
// Its writers write the console at once; the console output of the screen
// image decides when they run.
#pragma once
#include "platform/console.h"

struct MouseState {
    int col, row; // 1-based
    int word4;
    int buttons, prevbuttons;
    int kind; // 0 none, 1 press or release, 2 double click, 3 drag
};

extern MouseState mousestate;
extern int concols, conrows;

// The backend the layer drives; the terminal unless a test installs another.
void con_set_backend(con::Backend* backend);
con::Backend* con_backend();

// The screen code to console glyph table for codes 0 to 31.
extern unsigned char linedraw[32];

void con_getsize();
int con_open();
void con_setmodes();
void con_restoremodes();
void console_prog();
void console_reset();
void flush_out();
// Shows what the writers sent as one frame.
void con_flush();
// The next flush sends every cell (the redraw key, after a child program).
void con_repaint();
// Something else wrote on the terminal (a child program, text past the
// screen image) and what it wrote stays: the cells drawn from now on are
// sent whole, whatever the terminal was believed to show.
void con_overwritten();
// The terminal's width for a text about it; 80 when it is not known.
int con_text_width();
const char* con_error_text();
// The error number of a failed open: 10 when the terminal's type cannot
// drive it, 11 when its size is unknown or too small, else -1.
int con_open_errnum();
// The terminal device that the console opens or takes, for a report.
const char* con_device();

void con_writechars(const unsigned char* text, int n, int row, int col);
void con_writeattrs(const unsigned char* attrs, int n, int row, int col);
void con_writecells(const unsigned char* pairs, int n, int row, int col);
// Raw text: bit 7 of a byte selects attrinverse, else attrnormal; the
// mark form then moves the cursor past the text.
void con_writehi(const unsigned char* text, int n, int row, int col);
void con_writehi_mark(const unsigned char* text, int n, int row, int col);
void con_fillchar(int c, int n, int row, int col);
void con_fillattr(int attr, int n, int row, int col);
void con_fillcell(int c, int attr, int n, int row, int col);
void con_pairbuf(unsigned char* dest, const unsigned char* chars, const unsigned char* attrs, int n);
void con_strip7(const unsigned char* src, unsigned char* dest, int n);
void con_attrmap(const unsigned char* src, unsigned char* dest, int n, int a, int b);
void con_scrollup();
// A NUL-terminated text, untranslated.
void con_putsat(const char* text, int row, int col);
// Shape settled on first use; visibility as given.
void con_cursor(int visible);
void con_gotoxy(int row, int col);
int con_getxy();

int con_getch();
// 1 when a key press waits; the events before it that are no key presses are dropped.
int con_kbhit();
int con_extkey(const con::KeyEvent& ev);

// Lets the backend go, its start modes restored.
void con_detach();
bool con_backend_open();
void con_bell();
// Text for the terminal past the screen image, after what standard output holds.
void con_puttext(const char* text);
// False once the input is gone (end of input or an error).
bool con_input_alive();

// The system's text for an error number, in a buffer the next call reuses.
const char* con_syserrtext(int code);
// The terminal's output processing on or off; 1 when it was set.
int con_procoutput(int on);
// Standard output and error become out and err; the previous ones come
// back as new descriptors, which con_restorestd puts back and closes.
// 0, or -1 with errno and nothing changed.
int con_swapstd(int out, int err, int* oldout, int* olderr);
int con_restorestd(int out, int err);
// The null device, open for reading and writing; -1 on failure.
int con_opennul();
// 0, or -1 when the descriptor could not be closed.
int con_close(int handle);
// The console title kept aside around a child program and put back after
// it; 0 when it could not be kept (nothing to put back then).
int con_savetitle();
void con_restoretitle();
