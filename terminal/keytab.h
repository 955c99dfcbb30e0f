// The key-function table and the terminal functions run through it.
#pragma once

// Function values.
enum : int {
    K_INIT = 256, K_TERM, K_SAVE, K_CLEF, K_DELC, K_DELL, K_INSC, K_INSL, K_HOME, K_CRUP, K_CDWN, K_CLFT,
    K_CRGT, K_DUPL, K_MCRA, K_CLSC, K_CLES, K_CLEL, K_RTAB, K_LTAB, K_UTAB, K_DTAB, K_CRON, K_COFF, K_RVON,
    K_ROFF, K_DMAP, K_DRAW, K_PRTC, K_DPRT, K_GRAF, K_KEYS, K_HELP, K_GOFF,
    K_XKEY = 294, K_MOUS = 295, K_DRAG = 296,
    K_BS = 8, K_ENTR = 13, K_LF = 10,
    K_BRKY = 32766, K_DBUG = 32765, K_AFTERHELP = 32767,
};

// Pseudo key codes of the mouse.
constexpr int KEY_MOUSE = 0x1234;
constexpr int KEY_DRAG = 0x2345;

struct keyrow {
    char name[6];
    int (*handler)(int index);
    const char* output;
    int has_output;
    int special;
    int keycode;
    int value;
    char label[10];
};

struct KeyTab {
    keyrow* rows;
    int loaded; // rows allocated by a key map load
    int count;
};

extern KeyTab keytab;

// Terminal state.
extern int currow, curcol;
extern int scrwidth, scrrows;
extern int attrcur;
extern int wrapped;
extern const char* lastkeyname;

int tfunc(int c);
int has_tfunc(int value);
int cursor_to(int row, int col);
void cursor_step();
int keyidx_byname(const char* name);
int keyidx_byvalue(int value);
int keyvalue_byname(const char* name);
const char* keylabel_byvalue(int value);
int key_same_output(const char* name, int index);
void key_setname(int value);
int extkey_number(int code);
// The raw output strings of rows and single characters, through the
// buffered standard output; nothing goes out while output is held.
int tputrow(int index);
int tputn(int index, int n);
void tputstr(const char* text);
void tputmsg();
const char* termtype();
// Output-character callbacks: putc_screen writes nothing while a client is
// attached, putc_stdout nothing while output is held.
int putc_screen(int c);
int putc_stdout(int c);

// The built-in rows (for key map loads, which put theirs in front).
const keyrow* keytab_builtin(int* count);
