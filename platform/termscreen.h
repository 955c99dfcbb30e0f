// The picture side of the terminal backend: the cells the program wants
// (a CellGrid), what the terminal is believed to show, and the sequences,
// taken from the terminal's description, that take the one to the other.
// It writes nothing itself; render() appends the bytes of one frame to a
// string.
#pragma once
#include "console_grid.h"
#include "glyphs.h"
#include "terminfo.h"
#include <string>
#include <vector>

namespace con {

class TermScreen {
public:
    TermScreen(int cols, int rows);

    CellGrid& grid() { return want_; }
    const CellGrid& grid() const { return want_; }

    void set_caps(const TermCaps& caps);
    void set_glyphs(const GlyphTable& glyphs) { glyphs_ = glyphs; }
    // New size of the grid and of the terminal's part of it that shows
    // (rows and columns past the terminal live in memory only); the
    // terminal is forgotten.
    void resize(int cols, int rows, int view_cols, int view_rows);
    // Forgets what the terminal shows, so that the next frame clears it
    // and paints all; that frame first puts back the modes that moves and
    // cell writes depend on (see overwritten()).
    void invalidate();
    // Nothing is known of what the terminal shows.
    bool fresh() const { return fresh_; }
    // Forgets where the terminal's cursor is (text went past the cells).
    void forget_cursor();
    // Something else wrote on the terminal: what it shows stays there until
    // drawn over, but no cell of it is trusted. A cell drawn after this goes
    // out whatever the terminal was believed to show, the first move is an
    // absolute one and the colours, character set and cursor are set anew,
    // after origin mode, the scroll region and insert mode are put back.
    void overwritten();
    // Notes n cells drawn into the grid from (row, col), a run as the
    // grid's calls have it.
    void drawn(int row, int col, int n);

    void set_cursor(int row, int col);
    void cursor(int& row, int& col) const;
    // size: percent of the cell, as the backend interface has it; 0 keeps
    // the shape.
    void set_cursor_info(int size, bool visible);
    void cursor_info(int& size, bool& visible) const;

    // Moves cells as CellGrid::scroll does; a scroll of whole rows upwards
    // is done by the terminal itself at the next frame.
    bool scroll(const Rect& src, int dest_row, int dest_col, Cell fill);

    // Appends the bytes that make the terminal show what is wanted, inside
    // a synchronized update; nothing when it shows that already. Unless
    // the program is about to wait, a frame that would only hide the
    // cursor is held back: the next drawing often shows it again.
    void render(std::string& out, bool waiting = true);
    // Appends a frame that clears the terminal and shows text alone, its
    // lines broken between words; the next render paints all again.
    void render_notice(std::string& out, const std::string& text);
    // Appends the bytes that hand the terminal back in its own colours,
    // character set and cursor shape, the cursor shown. The cells stay
    // known, so drawing in the start modes sends only what changes, and
    // neither the cursor's shape nor its visibility.
    void release(std::string& out);

private:
    struct Shown {
        int ch = -1, attr = -1; // -1: not known; attr -2: the terminal's own colours
        bool stale = false;     // believed, but something else may have written over it
    };
    struct Pen {
        int fg = -1, bg = -1;
        bool bold = false, rev = false;
        bool operator==(const Pen&) const = default;
    };
    Pen pen_of(int attr) const;
    void move(std::string& out, int row, int col);
    void set_attr(std::string& out, int attr);
    void put_glyph(std::string& out, unsigned char ch);
    void reset_modes(std::string& out);
    void clear_all(std::string& out);
    void draw_row(std::string& out, int row);
    bool last_cell_safe() const;
    void insert_last_cell(std::string& out, int row);
    void shift_rows_up(int top, int bottom, int lines);
    int view_cols() const;
    int view_rows() const;
    Shown& shown(int row, int col) { return shown_[static_cast<size_t>(row) * want_.cols() + col]; }

    CellGrid want_;
    std::vector<Shown> shown_;
    TermCaps caps_ = TermCaps::ansi();
    GlyphTable glyphs_;
    int view_cols_, view_rows_;
    std::string pending_;   // terminal scrolls still to send
    int row_ = 0, col_ = 0; // the wanted cursor
    int size_ = 100;
    bool visible_ = true;
    bool shape_set_ = false; // no shape is sent before one is asked for
    bool fresh_ = true;      // nothing known: the next frame clears first
    bool released_ = false;  // handed back: cells only
    bool acs_on_ = false;
    bool modes_unknown_ = true; // someone else had the terminal: reset_modes() first
    int at_row_ = -1, at_col_ = -1; // where the terminal's cursor is; -1: not known
    int at_attr_ = -1;              // the terminal's colours; -1: not known
    Pen at_pen_;
    int shown_visible_ = -1, shown_shape_ = -1;
};

// Breaks text into lines of at most width columns between words (a word
// longer than a line is cut), joined with '\n'.
std::string wrap_words(const std::string& text, int width);

} // namespace con
