#include "termscreen.h"
#include <algorithm>
#include <array>

namespace con {

namespace {

const char sync_begin[] = "\033[?2026h";
const char sync_end[] = "\033[?2026l";
// A blank tail with at least this many changed cells is cleared with one
// erase instead of being written.
constexpr int erase_at = 4;

bool blank(const Cell& c) { return c.ch == ' ' || c.ch == 0; }

// Attribute colours are blue, green, red from bit 0; the terminal's are
// red, green, blue.
int ansi_colour(int c) { return (c & 1) << 2 | (c & 2) | (c & 4) >> 2; }

// DECSCUSR shapes: steady underline for a thin cursor, steady block else.
int shape_of(int size) { return size <= 50 ? 4 : 2; }

// The parameters of a sequence that is one SGR alone ("\033[...m"), or
// false.
bool sgr_params(const std::string& seq, std::string& params) {
    if (seq.size() < 3 || seq.compare(0, 2, "\033[") != 0 || seq.back() != 'm')
        return false;
    params = seq.substr(2, seq.size() - 3);
    return params.find_first_not_of("0123456789;") == std::string::npos;
}

// Appends the SGR sequences of one change of colours, an SGR that follows
// another joined into it: "\033[m" then "\033[37m" go as "\033[0;37m".
void append_sgrs(std::string& out, const std::vector<std::string>& seqs) {
    std::string joined;
    bool open = false; // joined ends in an SGR that can take more
    for (const std::string& s : seqs) {
        std::string params;
        if (open && sgr_params(s, params)) {
            joined.insert(joined.size() - 1, ";" + params);
            continue;
        }
        // sgr0 often ends in "\033[m": its parameter is 0.
        if (s.size() >= 3 && s.compare(s.size() - 3, 3, "\033[m") == 0) {
            joined += s.substr(0, s.size() - 1) + "0m";
            open = true;
            continue;
        }
        joined += s;
        open = sgr_params(s, params);
    }
    out += joined;
}

} // namespace

TermScreen::TermScreen(int cols, int rows)
    : want_(cols, rows), shown_(static_cast<size_t>(want_.cols()) * want_.rows()),
      view_cols_(want_.cols()), view_rows_(want_.rows()) {}

void TermScreen::set_caps(const TermCaps& caps) {
    caps_ = caps;
    invalidate();
}

void TermScreen::resize(int cols, int rows, int view_cols, int view_rows) {
    want_.resize(cols, rows);
    shown_.assign(static_cast<size_t>(want_.cols()) * want_.rows(), Shown{});
    view_cols_ = view_cols;
    view_rows_ = view_rows;
    row_ = std::min(row_, want_.rows() - 1);
    col_ = std::min(col_, want_.cols() - 1);
    invalidate();
}

int TermScreen::view_cols() const { return std::clamp(view_cols_, 1, want_.cols()); }
int TermScreen::view_rows() const { return std::clamp(view_rows_, 1, want_.rows()); }

void TermScreen::invalidate() {
    std::fill(shown_.begin(), shown_.end(), Shown{});
    pending_.clear();
    at_row_ = at_col_ = -1;
    at_attr_ = -1;
    shown_visible_ = -1;
    shown_shape_ = -1;
    fresh_ = true;
    released_ = false;
    acs_on_ = false;
    modes_unknown_ = true;
}

void TermScreen::forget_cursor() { at_row_ = at_col_ = -1; }

void TermScreen::overwritten() {
    for (Shown& s : shown_)
        s.stale = true;
    at_row_ = at_col_ = -1;
    at_attr_ = -1;
    shown_visible_ = -1;
    shown_shape_ = -1;
    acs_on_ = false;
    modes_unknown_ = true;
}

void TermScreen::drawn(int row, int col, int n) {
    if (row < 0 || col < 0 || n <= 0)
        return;
    size_t first = static_cast<size_t>(row) * want_.cols() + col;
    size_t end = std::min(shown_.size(), first + static_cast<size_t>(n));
    for (size_t i = first; i < end; ++i)
        if (shown_[i].stale)
            shown_[i] = Shown{};
}

void TermScreen::set_cursor(int row, int col) {
    row_ = std::clamp(row, 0, want_.rows() - 1);
    col_ = std::clamp(col, 0, want_.cols() - 1);
}

void TermScreen::cursor(int& row, int& col) const {
    row = row_;
    col = col_;
}

void TermScreen::set_cursor_info(int size, bool visible) {
    if (size > 0) {
        size_ = size;
        shape_set_ = true;
    }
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
    bool whole_rows = src.left == 0 && src.right == want_.cols() - 1 && dest_col == 0 &&
                      want_.cols() == view_cols();
    if (!whole_rows || dest_row < 0 || lines <= 0 || src.bottom >= view_rows() ||
        lines > src.bottom - dest_row || caps_.csr.empty() || fresh_) {
        // The changed cells are drawn instead.
        int left = std::max(std::min(src.left, dest_col), 0);
        int right = std::max(src.right, dest_col + src.right - src.left);
        int bottom = std::max(src.bottom, dest_row + src.bottom - src.top);
        for (int r = std::max(std::min(src.top, dest_row), 0); r <= bottom && r < want_.rows(); ++r)
            drawn(r, left, std::min(right, want_.cols() - 1) - left + 1);
        return true;
    }
    // Inside a scroll region set to the rows concerned, line feeds at its
    // bottom move them up; the region is reset at once.
    pending_ += tparm_of(caps_.csr, dest_row, src.bottom);
    pending_ += tparm_of(caps_.cup, src.bottom, 0);
    pending_.append(static_cast<size_t>(lines), '\n');
    pending_ += tparm_of(caps_.csr, 0, view_rows() - 1);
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

// The shortest of the moves the terminal offers.
void TermScreen::move(std::string& out, int row, int col) {
    if (at_row_ == row && at_col_ == col)
        return;
    std::string best = tparm_of(caps_.cup, row, col);
    auto consider = [&best](std::string s) {
        if (!s.empty() && s.size() < best.size())
            best = std::move(s);
    };
    if (row == 0 && col == 0)
        consider(caps_.home);
    if (at_row_ == row && at_col_ >= 0) {
        if (col == 0)
            consider(caps_.cr);
        if (col == at_col_ + 1)
            consider(caps_.cuf1);
        if (col == at_col_ - 1)
            consider(caps_.cub1);
        if (col > at_col_)
            consider(tparm_of(caps_.cuf, col - at_col_));
        else
            consider(tparm_of(caps_.cub, at_col_ - col));
        consider(tparm_of(caps_.hpa, col));
    } else if (at_row_ >= 0 && row == at_row_ + 1 && col == 0 && !caps_.cr.empty() &&
               !caps_.cud1.empty()) {
        consider(caps_.cr + caps_.cud1);
    }
    if (at_col_ == col && at_row_ >= 0)
        consider(tparm_of(caps_.vpa, row));
    out += best;
    at_row_ = row;
    at_col_ = col;
}

// With 16 colours the intensity bits pick the bright ones; with 8 the
// foreground's shows as bold; without colours reverse video stands for a
// background lighter than the text.
TermScreen::Pen TermScreen::pen_of(int attr) const {
    Pen p;
    int fg = attr & 7, bg = attr >> 4 & 7;
    if (caps_.colors >= 16) {
        p.fg = ansi_colour(fg) + (attr & 8 ? 8 : 0);
        p.bg = ansi_colour(bg) + (attr & 0x80 ? 8 : 0);
    } else if (caps_.colors >= 8) {
        p.fg = ansi_colour(fg);
        p.bg = ansi_colour(bg);
        p.bold = (attr & 8) != 0;
    } else {
        p.rev = bg > fg;
        p.bold = (attr & 8) != 0;
    }
    return p;
}

void TermScreen::set_attr(std::string& out, int attr) {
    if (attr == at_attr_)
        return;
    Pen want = pen_of(attr);
    std::vector<std::string> seqs;
    bool reset = at_attr_ < 0 || (at_pen_.bold && !want.bold) || (at_pen_.rev && !want.rev);
    Pen from = reset ? Pen{} : at_pen_;
    if (reset) {
        seqs.push_back(caps_.sgr0);
        acs_on_ = false; // sgr0 may leave the line-drawing set too
    }
    if (want.bold && !from.bold)
        seqs.push_back(caps_.bold);
    if (want.rev && !from.rev)
        seqs.push_back(caps_.rev);
    if (want.fg >= 0 && want.fg != from.fg)
        seqs.push_back(tparm_of(caps_.setaf, want.fg));
    if (want.bg >= 0 && want.bg != from.bg)
        seqs.push_back(tparm_of(caps_.setab, want.bg));
    append_sgrs(out, seqs);
    at_attr_ = attr;
    at_pen_ = want;
}

void TermScreen::put_glyph(std::string& out, unsigned char ch) {
    const Glyph& g = glyphs_.of(ch);
    if (g.acs != acs_on_) {
        out += g.acs ? caps_.smacs : caps_.rmacs;
        acs_on_ = g.acs;
    }
    out.append(g.bytes, g.len);
}

// What a child may leave set that the moves and cell writes depend on:
// origin mode (addresses count from the scroll region's top), a scroll
// region (a line feed at its bottom scrolls) and insert mode (a glyph pushes
// the row right). Setting the region homes the cursor, under origin mode to
// the region's top, so origin mode goes first; the cursor is then unknown.
void TermScreen::reset_modes(std::string& out) {
    if (caps_.dec_modes)
        out += "\033[?6l";
    out += tparm_of(caps_.csr, 0, view_rows() - 1);
    // Insert mode is ANSI's own, not a private mode: where the entry has no
    // rmir it is reset the ANSI way.
    if (!caps_.rmir.empty())
        out += caps_.rmir;
    else if (caps_.dec_modes)
        out += "\033[4l";
    at_row_ = at_col_ = -1;
    modes_unknown_ = false;
}

// The first frame: one erase of the whole display in the colours most
// cells have, so that only the others are written.
void TermScreen::clear_all(std::string& out) {
    std::array<int, 256> count{};
    for (int r = 0; r < view_rows(); ++r)
        for (int c = 0; c < view_cols(); ++c)
            ++count[want_.at(r, c).attr];
    int attr = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
    out += caps_.enacs;
    set_attr(out, attr);
    out += caps_.clear;
    // Without bce the erase takes the terminal's own colours.
    Shown blank_cell{' ', caps_.bce ? attr : -2};
    for (int r = 0; r < view_rows(); ++r)
        for (int c = 0; c < view_cols(); ++c)
            shown(r, c) = blank_cell;
    at_row_ = at_col_ = 0;
}

void TermScreen::draw_row(std::string& out, int row) {
    int cols = view_cols();
    int tail = cols;
    int tail_attr = want_.at(row, cols - 1).attr;
    while (tail > 0 && blank(want_.at(row, tail - 1)) && want_.at(row, tail - 1).attr == tail_attr)
        --tail;
    bool erase = caps_.bce && !caps_.el.empty();
    bool last_cell_scrolls = row == view_rows() - 1 && !last_cell_safe();
    for (int col = 0; col < cols; ++col) {
        const Cell& w = want_.at(row, col);
        Shown& s = shown(row, col);
        if (s.ch == w.ch && s.attr == w.attr)
            continue;
        if (col >= tail && erase) {
            int changed = 0;
            bool kept = false; // a cell not drawn since something else wrote there
            for (int c = col; c < cols; ++c) {
                changed += shown(row, c).ch != want_.at(row, c).ch ||
                           shown(row, c).attr != want_.at(row, c).attr;
                kept = kept || shown(row, c).stale;
            }
            if (changed >= erase_at && !kept) {
                move(out, row, col);
                set_attr(out, tail_attr);
                out += caps_.el;
                for (int c = col; c < cols; ++c)
                    shown(row, c) = {want_.at(row, c).ch, want_.at(row, c).attr};
                return;
            }
        }
        if (last_cell_scrolls && col == cols - 1) {
            insert_last_cell(out, row);
            return;
        }
        move(out, row, col);
        set_attr(out, w.attr);
        put_glyph(out, w.ch);
        s = {w.ch, w.attr};
        // Past the last column the cursor's place depends on the terminal.
        if (col + 1 < cols)
            at_col_ = col + 1;
        else
            at_row_ = at_col_ = -1;
    }
}

// A character in the last column scrolls the screen only on a terminal
// that wraps at once (am without xenl) while autowrap is on: in program
// mode rmam turned it off, but not in the start modes.
bool TermScreen::last_cell_safe() const {
    return !caps_.am || caps_.xenl || (!caps_.rmam.empty() && !released_);
}

// On such a terminal the last cell is written one to the left and pushed
// into place by inserting the cell before it, where the entry can insert.
void TermScreen::insert_last_cell(std::string& out, int row) {
    int last = view_cols() - 1;
    bool insert_mode = !caps_.smir.empty() && !caps_.rmir.empty();
    std::string insert = !caps_.ich1.empty() ? caps_.ich1 : tparm_of(caps_.ich, 1);
    if (last < 1 || (insert.empty() && !insert_mode))
        return;
    const Cell& end = want_.at(row, last);
    const Cell& before = want_.at(row, last - 1);
    move(out, row, last - 1);
    set_attr(out, end.attr);
    put_glyph(out, end.ch);
    at_col_ = last;
    move(out, row, last - 1);
    out += insert.empty() ? caps_.smir : insert;
    set_attr(out, before.attr);
    put_glyph(out, before.ch);
    if (insert.empty())
        out += caps_.rmir;
    shown(row, last) = {end.ch, end.attr};
    shown(row, last - 1) = {before.ch, before.attr};
    at_col_ = last;
}

void TermScreen::render(std::string& out, bool waiting) {
    std::string body;
    // The region a pending scroll sets counts from the top of the screen
    // only once origin mode is off.
    if (modes_unknown_)
        reset_modes(body);
    body += pending_;
    pending_.clear();
    if (fresh_) {
        clear_all(body);
        fresh_ = false;
    }
    for (int row = 0; row < view_rows(); ++row)
        draw_row(body, row);
    if (acs_on_) {
        body += caps_.rmacs;
        acs_on_ = false;
    }
    if (!released_ && shape_set_ && !caps_.ss.empty() && shape_of(size_) != shown_shape_) {
        shown_shape_ = shape_of(size_);
        body += tparm_of(caps_.ss, shown_shape_);
    }
    if (visible_ || released_) {
        move(body, std::min(row_, view_rows() - 1), std::min(col_, view_cols() - 1));
        if (shown_visible_ != 1)
            body += caps_.cnorm;
        shown_visible_ = 1;
    } else if (shown_visible_ != 0 && (waiting || !body.empty())) {
        body += caps_.civis;
        shown_visible_ = 0;
    }
    if (body.empty())
        return;
    out += sync_begin;
    out += body;
    out += sync_end;
}

void TermScreen::render_notice(std::string& out, const std::string& text) {
    invalidate();
    reset_modes(out);
    out += caps_.sgr0;
    out += caps_.clear;
    std::string lines = wrap_words(text, view_cols_ > 0 ? view_cols_ : 1);
    int row = 0;
    for (size_t at = 0; at <= lines.size() && row < std::max(view_rows_, 1); ++row) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos)
            end = lines.size();
        out += tparm_of(caps_.cup, row, 0);
        out += lines.substr(at, end - at);
        at = end + 1;
    }
    // Whatever the notice left, the next frame starts afresh.
    invalidate();
}

void TermScreen::release(std::string& out) {
    if (acs_on_)
        out += caps_.rmacs;
    acs_on_ = false;
    out += caps_.sgr0;
    if (shown_shape_ >= 0)
        out += caps_.se;
    move(out, std::min(row_, view_rows() - 1), std::min(col_, view_cols() - 1));
    if (shown_visible_ != 1)
        out += caps_.cnorm;
    at_attr_ = -1;
    shown_visible_ = 1;
    shown_shape_ = -1;
    released_ = true;
}

std::string wrap_words(const std::string& text, int width) {
    std::string out;
    int col = 0;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            out += '\n';
            col = 0;
            ++at;
            continue;
        }
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = text.find_first_of(" \n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        at = end;
        int need = static_cast<int>(word.size()) + (col > 0 ? 1 : 0);
        if (col > 0 && col + need > width) {
            out += '\n';
            col = 0;
        } else if (col > 0) {
            out += ' ';
            ++col;
        }
        while (static_cast<int>(word.size()) > width) {
            out += word.substr(0, static_cast<size_t>(width)) + '\n';
            word.erase(0, static_cast<size_t>(width));
        }
        out += word;
        col += static_cast<int>(word.size());
    }
    return out;
}

} // namespace con
