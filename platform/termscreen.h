// The picture side of the terminal backend: the cells the program wants
// (a CellGrid), what the terminal is believed to show, and the escape
// sequences that take the one to the other. It writes nothing itself;
// render() appends the bytes of one frame to a string.
#pragma once
#include "console_grid.h"
#include <string>
#include <vector>

namespace con {

class TermScreen {
public:
    TermScreen(int cols, int rows);

    CellGrid& grid() { return want_; }
    const CellGrid& grid() const { return want_; }

    // New size; the terminal is forgotten.
    void resize(int cols, int rows);
    // Forgets what the terminal shows, so that the next frame paints all.
    void invalidate();
    // Forgets where the terminal's cursor is (text went past the cells).
    void forget_cursor();

    void set_cursor(int row, int col);
    void cursor(int& row, int& col) const;
    // size: percent of the cell, as the backend interface has it.
    void set_cursor_info(int size, bool visible);
    void cursor_info(int& size, bool& visible) const;

    // Moves cells as CellGrid::scroll does; a scroll of whole rows upwards
    // is done by the terminal itself at the next frame.
    bool scroll(const Rect& src, int dest_row, int dest_col, Cell fill);

    // Appends the bytes that make the terminal show what is wanted, inside
    // a synchronized update; nothing when it shows that already.
    void render(std::string& out);
    // Appends the bytes that hand the terminal back in its own colours
    // and with its own cursor shape; the terminal is forgotten.
    void release(std::string& out);

private:
    struct Shown {
        int ch = -1, attr = -1; // -1: not known
    };
    void move(std::string& out, int row, int col);
    void set_attr(std::string& out, int attr);
    void draw_row(std::string& out, int row);
    void shift_rows_up(int top, int bottom, int lines);
    Shown& shown(int row, int col) { return shown_[static_cast<size_t>(row) * want_.cols() + col]; }

    CellGrid want_;
    std::vector<Shown> shown_;
    std::string pending_; // terminal scrolls still to send
    int row_ = 0, col_ = 0;          // the wanted cursor
    int size_ = 100;
    bool visible_ = true;
    bool shape_set_ = false; // no shape is sent before one is asked for
    int at_row_ = -1, at_col_ = -1;  // where the terminal's cursor is; -1: not known
    int at_attr_ = -1;               // the terminal's colours; -1: not known
    int shown_visible_ = -1, shown_shape_ = -1;
};

} // namespace con
