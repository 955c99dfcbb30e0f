// The console backend: the one interface through which the console layer
// reaches a screen and a keyboard. It keeps the shape of a Windows console
// (a buffer of character and attribute cells, key events with virtual key,
// scan code and control-key state, mouse events), so the layer above can
// treat every backend alike. Characters are code page 437 bytes; an
// attribute is a 4-bit foreground (bit 3 intensity) and a 4-bit background
// (bit 7 intensity), blue in bit 0, green in bit 1, red in bit 2.
#pragma once
#include <csignal>
#include <cstdint>

namespace con {

// Virtual key codes. Letters and digits use their upper-case ASCII code
// ('A', '0'); the punctuation keys use the US layout's codes (oem_*).
namespace vk {
constexpr uint16_t back = 0x08, tab = 0x09, clear = 0x0C, enter = 0x0D;
constexpr uint16_t shift = 0x10, control = 0x11, alt = 0x12, pause = 0x13;
constexpr uint16_t capslock = 0x14, escape = 0x1B, space = 0x20;
constexpr uint16_t pgup = 0x21, pgdn = 0x22, end = 0x23, home = 0x24;
constexpr uint16_t left = 0x25, up = 0x26, right = 0x27, down = 0x28;
constexpr uint16_t ins = 0x2D, del = 0x2E;
constexpr uint16_t numpad0 = 0x60; // numpad0 + n for the keypad digit n
constexpr uint16_t multiply = 0x6A, add = 0x6B, separator = 0x6C;
constexpr uint16_t subtract = 0x6D, decimal = 0x6E, divide = 0x6F;
constexpr uint16_t f1 = 0x70;      // f1 + n - 1 for Fn, n up to 12
constexpr uint16_t oem_semicolon = 0xBA, oem_plus = 0xBB, oem_comma = 0xBC;
constexpr uint16_t oem_minus = 0xBD, oem_period = 0xBE, oem_slash = 0xBF;
constexpr uint16_t oem_backquote = 0xC0, oem_lbracket = 0xDB;
constexpr uint16_t oem_backslash = 0xDC, oem_rbracket = 0xDD, oem_quote = 0xDE;
} // namespace vk

// Scan codes of the PC keyboard (set 1).
namespace sc {
constexpr uint16_t esc = 0x01, backspace = 0x0E, tab = 0x0F, enter = 0x1C;
constexpr uint16_t space = 0x39;
constexpr uint16_t f1 = 0x3B; // f1 + n - 1 for Fn, n up to 10
constexpr uint16_t f11 = 0x57, f12 = 0x58;
constexpr uint16_t home = 0x47, up = 0x48, pgup = 0x49, left = 0x4B;
constexpr uint16_t right = 0x4D, end = 0x4F, down = 0x50, pgdn = 0x51;
constexpr uint16_t ins = 0x52, del = 0x53;
} // namespace sc

// Control-key state bits of key and mouse events.
namespace ks {
constexpr uint32_t right_alt = 0x0001, left_alt = 0x0002;
constexpr uint32_t right_ctrl = 0x0004, left_ctrl = 0x0008;
constexpr uint32_t shift = 0x0010, numlock = 0x0020, scrolllock = 0x0040;
constexpr uint32_t capslock = 0x0080, enhanced = 0x0100;
constexpr uint32_t alt = right_alt | left_alt;
constexpr uint32_t ctrl = right_ctrl | left_ctrl;
} // namespace ks

// Mouse button state bits and event flags. The wheel puts its direction
// into the high word of the button state: +120 away from the user, -120
// towards.
namespace mouse {
constexpr uint32_t left = 0x0001, right = 0x0002, middle = 0x0004;
constexpr uint32_t moved = 0x0001, double_click = 0x0002, wheeled = 0x0004;
} // namespace mouse

// The console grid the layers above draw on: a console must hold at least
// this many columns and rows.
constexpr int grid_cols = 80, grid_rows = 25;

struct Cell {
    unsigned char ch = ' ';
    unsigned char attr = 0x07;
    bool operator==(const Cell&) const = default;
};

struct KeyEvent {
    bool down = true;
    uint16_t repeat = 1;
    uint16_t vk = 0;
    uint16_t scan = 0;
    unsigned char ch = 0; // code page 437; 0 for keys without a character
    uint32_t ctrl = 0;    // ks:: bits
};

struct MouseEvent {
    int col = 0, row = 0; // 0-based cell
    uint32_t buttons = 0; // mouse:: button bits held after the event
    uint32_t ctrl = 0;    // ks:: bits
    uint32_t flags = 0;   // 0 press or release, else mouse:: flags
};

struct InputEvent {
    enum Kind : uint8_t { key = 1, mouse = 2 };
    Kind kind = key;
    KeyEvent key_event;
    MouseEvent mouse_event;
};

// A rectangle of cells, both corners included.
struct Rect {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// Runs of cells start at (row, col) and go on along the following rows, as
// if the buffer were one line; they stop at the end of the buffer. Calls
// that can fail return false or a negative count; a backend's writes may
// collect until flush().
class Backend {
public:
    virtual ~Backend() = default;

    // Opens once; true also when already open. error_text() says why not.
    virtual bool open() = 0;
    // Puts the start modes back and lets go of the device.
    virtual void close() = 0;
    virtual const char* error_text() const = 0;

    // Program mode: no line editing, no echo, Ctrl-C as a key, no wrap at
    // the end of a line, mouse events only when asked for.
    virtual bool program_mode(bool mouse_input) = 0;
    // The modes found at open, when they could be read.
    virtual bool start_modes() = 0;
    virtual bool start_modes_known() const = 0;
    virtual bool processed_output(bool on) = 0;

    virtual void size(int& cols, int& rows) const = 0;
    virtual bool set_size(int cols, int rows) = 0;

    // Each returns the number of cells done, or -1 on failure.
    virtual int write_cells(int row, int col, const Cell* cells, int n) = 0;
    virtual int write_chars(int row, int col, const unsigned char* chars, int n) = 0;
    virtual int write_attrs(int row, int col, const unsigned char* attrs, int n) = 0;
    virtual int fill_chars(int row, int col, unsigned char ch, int n) = 0;
    virtual int fill_attrs(int row, int col, unsigned char attr, int n) = 0;
    virtual int read_cells(int row, int col, Cell* out, int n) = 0;
    // Moves the cells of src so that its corner lands on (dest_row,
    // dest_col); the cells of src that the move leaves get fill.
    virtual bool scroll(const Rect& src, int dest_row, int dest_col, Cell fill) = 0;
    // Shows what was written since the last flush as one frame.
    virtual void flush() = 0;
    // The next flush sends every cell, whatever the device is believed to
    // show (something else may have written over it).
    virtual void repaint() = 0;
    // Something else wrote on the device and what it shows is kept: each
    // cell written from now on reaches it at the next flush, whatever it is
    // believed to show; the cells not written stay as they are.
    virtual void overwritten() = 0;

    virtual bool set_cursor(int row, int col) = 0;
    virtual void cursor(int& row, int& col) const = 0;
    // size: percent of the cell that the cursor fills, 1 to 100; 0 keeps
    // the shape the console has (a terminal's own, never told a size).
    virtual bool set_cursor_info(int size, bool visible) = 0;
    virtual void cursor_info(int& size, bool& visible) const = 0;

    // Input calls answer 1 (an event), 0 (none now, or a signal came) or
    // -1 (error or end of input). wait_input flushes first and waits at
    // most timeout_ms (no limit when negative).
    virtual int wait_input(int timeout_ms) = 0;
    virtual int peek_input(InputEvent& ev) = 0;
    virtual int read_input(InputEvent& ev) = 0;
    // Ctrl-C and Ctrl-Break arriving outside the key stream set *flag to 1.
    virtual void set_ctrl_flag(volatile std::sig_atomic_t* flag) = 0;

    // Keeps the console title aside until pop_title() puts it back, so
    // that a child program may change it; false when it could not be kept.
    virtual bool push_title() = 0;
    virtual void pop_title() = 0;
    virtual void bell() = 0;
    // Text that goes to the device as it is, past the cells, as a program
    // would print it: the lines before a pause after a child, a command's
    // report in the start modes. The cursor then is where the text left it.
    virtual void write_text(const char* text, int n) = 0;
};

} // namespace con
