// Windows: a frame drawn over a saved rectangle of the screen image, with
// an optional drop shadow, and texts placed relative to the frame.
//
// Rectangles may reach past the 80 x 24 screen: only the cells on the
// screen are saved, drawn and restored.
#pragma once
#include <vector>

// The rectangle under a window (shadow room included) and its saved cells,
// width x height bytes of characters and as many of attributes, row after row.
struct scrblock {
    int row, col, width, height;
    std::vector<unsigned char> chars;
    std::vector<unsigned char> attrs;
};

// Frame flags.
constexpr int WIN_BORDER = 0x0001;
constexpr int WIN_SHADOW = 0x0004; // the block includes shadow room
constexpr int WIN_CLASS = 0xF000;  // colour class of the border
constexpr int WIN_POPUP = 0x1000, WIN_ERROR = 0x2000, WIN_HELP = 0x3000;
constexpr int WIN_MENU = 0x4000, WIN_DIALOG = 0x5000;

// The window without its shadow. Positions inside a bordered frame count
// from the first cell inside the border.
struct framerec {
    int row, col, width, height;
    int flags;
};

// The block belongs to the caller until winrestore or windrop.
scrblock* winsave(int row, int col, int width, int height);
// A null frame is allocated (new) and then belongs to the caller.
framerec* winframe(scrblock* block, framerec* frame, int flags);
void winshadow(const scrblock* block);
// Puts the saved cells back and frees the block; a null block does nothing.
void winrestore(scrblock* block);
// Frees the block without putting anything back.
void windrop(scrblock* block);

void drawframe(const framerec* frame, int attr); // attr 0: attrnormal
void clearwin(const framerec* frame, int inset);
void wingoto(const framerec* frame, int row, int col);
void winclrline(const framerec* frame, int row);
void wincenter(const framerec* frame, const char* text, int row);
void winputs(const framerec* frame, const char* text, int row, int col);
// The text's last character stands two columns left of col.
void winright(const framerec* frame, const char* text, int row, int col);
void winputraw(const framerec* frame, const char* text, int row, int col);
void winattr(const framerec* frame, int attr, int count, int row, int col);
void winputc(const framerec* frame, int c);
