/*
 * Adapts the console layer to the screen image's output interface. Each ScrChange names a range of
 * the image: the writer sends that range's chars, attrs or interleaved cells from scrimage, or a
 * fill that needs no image data. A change is refused (false) when no backend is installed; apart
 * from the clear, it is also refused when the screen is not live or output is held. A refresh
 * resends a frame range given as a flat cell offset. The single ConsoleOutput is reached through
 * console_output.
 */
#include "terminal/conout.h"

#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"

namespace {

// Row-major offsets into the image planes, 0-based: row 2 column 5 is at 2*SCR_COLS+5.
const unsigned char* chars_at(int row, int col) { return scrimage.chars + row * SCR_COLS + col; }
const unsigned char* attrs_at(int row, int col) { return scrimage.attrs + row * SCR_COLS + col; }

void write_cells(int n, int row, int col)
{
    // Pairs the two planes into scrimage.cellbuf, a buffer that every call reuses, so the range
    // goes out in one write.
    con_pairbuf(scrimage.cellbuf, chars_at(row, col), attrs_at(row, col), n);
    con_writecells(scrimage.cellbuf, n, row, col);
}

// Unlike the other writers the clear reaches the console also while output
// is held; only a hold below 0 defers it.
bool clear_screen(const ScrChange& c)
{
    if (c.holdlevel < 0)
        return false;
    con_fillchar(' ', c.n, c.row, c.col);
    con_fillattr(attrnormal, c.n, c.row, c.col);
    // attrcur follows the clear, so characters that tfunc draws afterwards use the normal
    // attribute.
    attrcur = attrnormal;
    return true;
}

class ConsoleOutput : public ScreenOutput {
public:
    bool write(const ScrChange& c) override
    {
        if (!con_backend())
            return false;
        // The clear is tested before the live and hold checks, which is how it gets through while
        // output is held.
        if (c.kind == ScrChange::ClearScreen)
            return clear_screen(c);
        if (!c.live || c.holdlevel > 0)
            return false;
        switch (c.kind) {
        case ScrChange::Chars: con_writechars(chars_at(c.row, c.col), c.n, c.row, c.col); break;
        case ScrChange::Attrs: con_writeattrs(attrs_at(c.row, c.col), c.n, c.row, c.col); break;
        case ScrChange::Cells: write_cells(c.n, c.row, c.col); break;
        case ScrChange::FillChars: con_fillchar(c.c, c.n, c.row, c.col); break;
        case ScrChange::FillAttrs: con_fillattr(c.attr, c.n, c.row, c.col); break;
        case ScrChange::FillCells: con_fillcell(c.c, c.attr, c.n, c.row, c.col); break;
        case ScrChange::ClearScreen: break;
        }
        return true;
    }

    void refresh(const ScrFrame& f) override
    {
        if (f.count <= 0)
            return;
        // The flat offset is split into row and column: with 80 columns, offset 165 is row 2
        // column 5. Chars and attrs go out as two writes over the same range.
        con_writechars(scrimage.chars + f.first, f.count, f.first / SCR_COLS, f.first % SCR_COLS);
        con_writeattrs(scrimage.attrs + f.first, f.count, f.first / SCR_COLS, f.first % SCR_COLS);
    }

    void scrolled() override { con_scrollup(); }
    void flush() override { con_flush(); }
    void repaint() override { con_repaint(); }
    void cursor(int visible) override { con_cursor(visible); }
    void move_cursor(int row, int col) override { con_gotoxy(row, col); }
};

} // namespace

ScreenOutput& console_output()
{
    static ConsoleOutput out;
    return out;
}
