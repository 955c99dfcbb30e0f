// The outputs of the screen image. The console is always one; a graphical
// client registers its own while its link is up. Each writer hands every
// output the change it made to the planes, and a refresh hands every output
// the dirty range; each output compares with what it was last given.
#pragma once

#include <span>

// Cells just changed in the planes, clipped to them.
struct ScrChange {
    enum Kind { Chars, Attrs, Cells, FillChars, FillAttrs, FillCells, ClearScreen };
    Kind kind;
    int n, row, col;
    int c, attr;    // the values of a fill
    bool cleared;   // a clear action: the rows from (row, col) to the last cell are cleared
    int holdlevel;  // the image's output hold level at the write
    bool live;      // the screen-live flag at the write
};

// What a refresh sends: the dirty range (count 0 when it is empty) and the cursor.
struct ScrFrame {
    int first, count;
    int row, col;
    int cursorwanted;
};

class ScreenOutput {
public:
    virtual ~ScreenOutput() = default;
    // True when the output showed the change now; false keeps its cells
    // dirty for the next refresh.
    virtual bool write(const ScrChange& change) = 0;
    virtual void refresh(const ScrFrame& frame) = 0;
    // Rows 1 to 23 of the planes moved up one row.
    virtual void scrolled() {}
    // The end of a refresh: what was sent shows as one frame.
    virtual void flush() {}
    // The next refresh sends every cell, whatever the output was given before.
    virtual void repaint() {}
    virtual void cursor(int) {}
    virtual void move_cursor(int, int) {}
};

// Registering twice or removing an output that is not there does nothing.
void scr_add_output(ScreenOutput* out);
void scr_remove_output(ScreenOutput* out);
std::span<ScreenOutput* const> scr_outputs();
