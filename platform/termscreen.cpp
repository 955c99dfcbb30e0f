#include "termscreen.h"
#include "cp437.h"
#include <algorithm>
#include <cstdio>

namespace con {

namespace {

const char sync_begin[] = "\033[?2026h";
const char sync_end[] = "\033[?2026l";
// A blank tail with at least this many changed cells is cleared with one
// erase instead of being written.
constexpr int erase_at = 4;

void append(std::string& out, const char* fmt, int a, int b = 0) {
    char seq[32];
    int n = std::snprintf(seq, sizeof seq, fmt, a, b);
    if (n > 0)
        out.append(seq, static_cast<size_t>(std::min(n, static_cast<int>(sizeof seq) - 1)));
}

bool blank(const Cell& c) { return c.ch == ' ' || c.ch == 0; }

// Attribute colours are blue, green, red from bit 0; SGR's are red, green,
// blue.
int sgr_colour(int c) { return (c & 1) << 2 | (c & 2) | (c & 4) >> 2; }

int fg_code(int attr) { return ((attr & 8) ? 90 : 30) + sgr_colour(attr & 7); }

int bg_code(int attr) { return ((attr & 0x80) ? 100 : 40) + sgr_colour(attr >> 4 & 7); }

// DECSCUSR shapes: steady underline for a thin cursor, steady block else.
int shape_of(int size) { return size <= 50 ? 4 : 2; }

} // namespace

TermScreen::TermScreen(int cols, int rows)
    : want_(cols, rows), shown_(static_cast<size_t>(want_.cols()) * want_.rows()) {}

void TermScreen::resize(int cols, int rows) {
    want_.resize(cols, rows);
    shown_.assign(static_cast<size_t>(want_.cols()) * want_.rows(), Shown{});
    row_ = std::min(row_, want_.rows() - 1);
    col_ = std::min(col_, want_.cols() - 1);
    invalidate();
}

void TermScreen::invalidate() {
    std::fill(shown_.begin(), shown_.end(), Shown{});
    pending_.clear();
    at_row_ = at_col_ = -1;
    at_attr_ = -1;
    shown_visible_ = -1;
    shown_shape_ = -1;
}

void TermScreen::forget_cursor() { at_row_ = at_col_ = -1; }

void TermScreen::set_cursor(int row, int col) {
    row_ = std::clamp(row, 0, want_.rows() - 1);
    col_ = std::clamp(col, 0, want_.cols() - 1);
}

void TermScreen::cursor(int& row, int& col) const {
    row = row_;
    col = col_;
}

void TermScreen::set_cursor_info(int size, bool visible) {
    size_ = size;
    shape_set_ = true;
    visible_ = visible;
}

void TermScreen::cursor_info(int& size, bool& visible) const {
    size = size_;
    visible = visible_;
}

bool TermScreen::scroll(const Rect& src, int dest_row, int dest_col, Cell fill) {
    if (!want_.scroll(src, dest_row, dest_col, fill))
        return false;
    int lines = src.top - dest_row;
    bool whole_rows = src.left == 0 && src.right == want_.cols() - 1 && dest_col == 0;
    if (!whole_rows || dest_row < 0 || lines <= 0 || src.bottom >= want_.rows() ||
        lines > src.bottom - dest_row)
        return true;
    // Inside a scroll region set to the rows concerned, line feeds at its
    // bottom move them up; the region is reset at once.
    append(pending_, "\033[%d;%dr", dest_row + 1, src.bottom + 1);
    append(pending_, "\033[%d;1H", src.bottom + 1);
    pending_.append(static_cast<size_t>(lines), '\n');
    pending_ += "\033[r";
    at_row_ = at_col_ = -1;
    shift_rows_up(dest_row, src.bottom, lines);
    return true;
}

void TermScreen::shift_rows_up(int top, int bottom, int lines) {
    int cols = want_.cols();
    for (int r = top; r <= bottom; ++r)
        for (int c = 0; c < cols; ++c)
            shown(r, c) = r + lines <= bottom ? shown(r + lines, c) : Shown{};
}

void TermScreen::move(std::string& out, int row, int col) {
    if (at_row_ == row && at_col_ == col)
        return;
    if (at_row_ == row && at_col_ >= 0) {
        if (col == 0)
            out += '\r';
        else if (col == at_col_ + 1)
            out += "\033[C";
        else if (col > at_col_)
            append(out, "\033[%dC", col - at_col_);
        else if (col == at_col_ - 1)
            out += "\033[D";
        else
            append(out, "\033[%dD", at_col_ - col);
    } else if (at_row_ >= 0 && row == at_row_ + 1 && col == 0) {
        out += "\r\n";
    } else if (row == 0 && col == 0) {
        out += "\033[H";
    } else if (col == 0) {
        append(out, "\033[%dH", row + 1);
    } else {
        append(out, "\033[%d;%dH", row + 1, col + 1);
    }
    at_row_ = row;
    at_col_ = col;
}

void TermScreen::set_attr(std::string& out, int attr) {
    if (attr == at_attr_)
        return;
    if (at_attr_ < 0)
        append(out, "\033[0;%d;%dm", fg_code(attr), bg_code(attr));
    else if ((attr & 0x0F) == (at_attr_ & 0x0F))
        append(out, "\033[%dm", bg_code(attr));
    else if ((attr & 0xF0) == (at_attr_ & 0xF0))
        append(out, "\033[%dm", fg_code(attr));
    else
        append(out, "\033[%d;%dm", fg_code(attr), bg_code(attr));
    at_attr_ = attr;
}

void TermScreen::draw_row(std::string& out, int row) {
    int cols = want_.cols();
    int tail = cols;
    int tail_attr = want_.at(row, cols - 1).attr;
    while (tail > 0 && blank(want_.at(row, tail - 1)) && want_.at(row, tail - 1).attr == tail_attr)
        --tail;
    for (int col = 0; col < cols; ++col) {
        const Cell& w = want_.at(row, col);
        Shown& s = shown(row, col);
        if (s.ch == w.ch && s.attr == w.attr)
            continue;
        if (col >= tail) {
            int changed = 0;
            for (int c = col; c < cols; ++c)
                changed += shown(row, c).ch != want_.at(row, c).ch ||
                           shown(row, c).attr != want_.at(row, c).attr;
            if (changed >= erase_at) {
                move(out, row, col);
                set_attr(out, tail_attr);
                out += "\033[K";
                for (int c = col; c < cols; ++c)
                    shown(row, c) = {want_.at(row, c).ch, want_.at(row, c).attr};
                return;
            }
        }
        move(out, row, col);
        set_attr(out, w.attr);
        char utf8[4];
        out.append(utf8, static_cast<size_t>(cp437_to_utf8(w.ch, utf8)));
        s = {w.ch, w.attr};
        // Past the last column the cursor's place depends on the terminal.
        if (col + 1 < cols)
            at_col_ = col + 1;
        else
            at_row_ = at_col_ = -1;
    }
}

void TermScreen::render(std::string& out) {
    std::string body;
    body.swap(pending_);
    for (int row = 0; row < want_.rows(); ++row)
        draw_row(body, row);
    if (shape_set_ && shape_of(size_) != shown_shape_) {
        shown_shape_ = shape_of(size_);
        append(body, "\033[%d q", shown_shape_);
    }
    if (visible_) {
        move(body, row_, col_);
        if (shown_visible_ != 1)
            body += "\033[?25h";
        shown_visible_ = 1;
    } else if (shown_visible_ != 0) {
        body += "\033[?25l";
        shown_visible_ = 0;
    }
    if (body.empty())
        return;
    out += sync_begin;
    out += body;
    out += sync_end;
}

void TermScreen::release(std::string& out) {
    out += "\033[0m";
    if (shown_shape_ >= 0)
        out += "\033[0 q";
    if (shown_visible_ != 1)
        out += "\033[?25h";
    invalidate();
}

} // namespace con
