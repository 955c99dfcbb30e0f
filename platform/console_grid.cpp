/*
 * Holds console cells in one row-major vector and applies the backend's run, fill and scroll rules
 * to it. Every run call goes through run(), which rejects a start outside the grid and cuts the
 * run at the buffer's end, so writes spill onto following rows but never past the last cell.
 * Scroll clips the source to the grid, lifts its cells out, blanks them with the fill cell and
 * drops them at the destination. Dump turns each row into UTF-8 text.
 */
#include "console_grid.h"
#include "cp437.h"
#include <algorithm>

namespace con {

// Sizes under 1 become 1, so the grid always has at least one cell and at(0, 0) is valid.
CellGrid::CellGrid(int cols, int rows)
    : cols_(std::max(cols, 1)), rows_(std::max(rows, 1)),
      cells_(static_cast<size_t>(cols_) * rows_) {}

// Cells are copied by row and column, not by index, so a change of width keeps columns in place
// rather than rewrapping the text.
void CellGrid::resize(int cols, int rows) {
    CellGrid bigger(cols, rows);
    for (int r = 0; r < std::min(rows_, bigger.rows_); ++r)
        for (int c = 0; c < std::min(cols_, bigger.cols_); ++c)
            bigger.at(r, c) = at(r, c);
    *this = std::move(bigger);
}

int CellGrid::run(int row, int col, int n, int& count) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_ || n < 0)
        return -1;
    int first = row * cols_ + col;
    // On an 80 by 25 grid, row 24, col 70, n 20 gives first 1990 and count min(20, 2000 - 1990) =
    // 10; n of 0 is allowed and gives count 0.
    count = std::min(n, static_cast<int>(cells_.size()) - first);
    return first;
}

int CellGrid::write_cells(int row, int col, const Cell* cells, int n) {
    int count = 0;
    int first = run(row, col, n, count);
    if (first < 0)
        return -1;
    std::copy(cells, cells + count, cells_.begin() + first);
    return count;
}

int CellGrid::write_chars(int row, int col, const unsigned char* chars, int n) {
    int count = 0;
    int first = run(row, col, n, count);
    if (first < 0)
        return -1;
    for (int i = 0; i < count; ++i)
        cells_[first + i].ch = chars[i];
    return count;
}

int CellGrid::write_attrs(int row, int col, const unsigned char* attrs, int n) {
    int count = 0;
    int first = run(row, col, n, count);
    if (first < 0)
        return -1;
    for (int i = 0; i < count; ++i)
        cells_[first + i].attr = attrs[i];
    return count;
}

int CellGrid::fill_chars(int row, int col, unsigned char ch, int n) {
    int count = 0;
    int first = run(row, col, n, count);
    if (first < 0)
        return -1;
    for (int i = 0; i < count; ++i)
        cells_[first + i].ch = ch;
    return count;
}

int CellGrid::fill_attrs(int row, int col, unsigned char attr, int n) {
    int count = 0;
    int first = run(row, col, n, count);
    if (first < 0)
        return -1;
    for (int i = 0; i < count; ++i)
        cells_[first + i].attr = attr;
    return count;
}

int CellGrid::read_cells(int row, int col, Cell* out, int n) const {
    int count = 0;
    int first = run(row, col, n, count);
    if (first < 0)
        return -1;
    std::copy(cells_.begin() + first, cells_.begin() + first + count, out);
    return count;
}

bool CellGrid::scroll(const Rect& src, int dest_row, int dest_col, Cell fill) {
    Rect s{std::max(src.top, 0), std::max(src.left, 0), std::min(src.bottom, rows_ - 1),
           std::min(src.right, cols_ - 1)};
    if (s.top > s.bottom || s.left > s.right)
        return false;
    // The destination moves by as much as the source was clipped: a src.top of -2 clipped to 0
    // moves dest_row down by 2, so the kept cells land where they would have without clipping.
    dest_row += s.top - src.top;
    dest_col += s.left - src.left;
    // Every source cell is saved and filled before any is placed, so an overlapping destination
    // receives the original cells and only the vacated part keeps fill.
    std::vector<Cell> saved;
    for (int r = s.top; r <= s.bottom; ++r)
        for (int c = s.left; c <= s.right; ++c) {
            saved.push_back(at(r, c));
            at(r, c) = fill;
        }
    int width = s.right - s.left + 1;
    for (int r = 0; r <= s.bottom - s.top; ++r)
        for (int c = 0; c < width; ++c) {
            int dr = dest_row + r, dc = dest_col + c;
            // Cells whose destination falls off the grid are dropped.
            if (dr >= 0 && dr < rows_ && dc >= 0 && dc < cols_)
                at(dr, dc) = saved[static_cast<size_t>(r) * width + c];
        }
    return true;
}

std::vector<std::string> CellGrid::dump() const {
    std::vector<std::string> rows;
    for (int r = 0; r < rows_; ++r) {
        int end = cols_;
        // Trailing blanks and code 0 cells are cut; a row holding only these becomes an empty
        // string.
        while (end > 0 && (at(r, end - 1).ch == ' ' || at(r, end - 1).ch == 0))
            --end;
        std::string text;
        for (int c = 0; c < end; ++c) {
            char utf8[4];
            text.append(utf8, cp437_to_utf8(at(r, c).ch, utf8));
        }
        rows.push_back(text);
    }
    return rows;
}

} // namespace con
