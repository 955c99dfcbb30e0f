// A console buffer in memory: the cells of both backends, with the run,
// fill and scroll rules of the backend interface.
#pragma once
#include "console.h"
#include <string>
#include <vector>

namespace con {

class CellGrid {
public:
    CellGrid(int cols, int rows);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    // Keeps the cells that both sizes share; new cells are blanks.
    void resize(int cols, int rows);

    const Cell& at(int row, int col) const { return cells_[row * cols_ + col]; }
    Cell& at(int row, int col) { return cells_[row * cols_ + col]; }

    // The run calls of Backend; -1 when (row, col) lies outside.
    int write_cells(int row, int col, const Cell* cells, int n);
    int write_chars(int row, int col, const unsigned char* chars, int n);
    int write_attrs(int row, int col, const unsigned char* attrs, int n);
    int fill_chars(int row, int col, unsigned char ch, int n);
    int fill_attrs(int row, int col, unsigned char attr, int n);
    int read_cells(int row, int col, Cell* out, int n) const;
    bool scroll(const Rect& src, int dest_row, int dest_col, Cell fill);

    // One UTF-8 string a row, the characters as the screen shows them,
    // trailing blanks cut.
    std::vector<std::string> dump() const;

private:
    // The first cell of a run and the number of cells it may cover.
    int run(int row, int col, int n, int& count) const;

    int cols_, rows_;
    std::vector<Cell> cells_;
};

} // namespace con
