/*
 * Implements the backend in memory: cells go to a CellGrid, while cursor, modes, title and
 * counters sit in plain fields, and input is read from a queue of events and marks. Most calls
 * first ask failing(), which uses up one of the failures that fail() set for that call kind, so a
 * call can be made to fail a given number of times or for good. Input calls take an idle or
 * control mark at the front and answer 0. Title pushes keep a stack that pop_title unwinds.
 */
#include "console_mem.h"
#include <cstdio>
#include <cstring>

namespace con {

MemConsole::MemConsole(int cols, int rows)
    : grid_(cols, rows) {}

// A positive count drops by one for each failure and stops at 0; a negative count is never
// changed, so the call fails every time. With fail(MemCall::write, 2) the next two writes return
// -1 and the third succeeds.
bool MemConsole::failing(MemCall call) {
    int& left = failures_[static_cast<size_t>(call)];
    if (left == 0)
        return false;
    if (left > 0)
        --left;
    return true;
}

void MemConsole::fail(MemCall call, int times) { failures_[static_cast<size_t>(call)] = times; }

void MemConsole::clear_failures() {
    for (int& left : failures_)
        left = 0;
}

bool MemConsole::open() {
    if (open_)
        return true;
    // An open that is already done returns true before the failure count is looked at, so no
    // failure is used up.
    if (failing(MemCall::open))
        return false;
    open_ = true;
    return true;
}

void MemConsole::close() {
    if (!open_)
        return;
    // Closing goes through start_modes, so it uses up that call's failures; with the start modes
    // unknown, program mode stays set.
    start_modes();
    open_ = false;
}

const char* MemConsole::error_text() const { return "memory console failure"; }

bool MemConsole::program_mode(bool mouse_input) {
    if (failing(MemCall::program_mode))
        return false;
    program_ = true;
    mouse_ = mouse_input;
    return true;
}

bool MemConsole::start_modes() {
    // With the start modes unknown the call fails without touching the failure count.
    if (!modes_known_ || failing(MemCall::start_modes))
        return false;
    program_ = false;
    mouse_ = false;
    return true;
}

bool MemConsole::processed_output(bool on) {
    if (failing(MemCall::processed_output))
        return false;
    processed_ = on;
    return true;
}

void MemConsole::size(int& cols, int& rows) const {
    cols = grid_.cols();
    rows = grid_.rows();
}

bool MemConsole::set_size(int cols, int rows) {
    // Sizes under 1 are refused before the failure count is looked at.
    if (cols < 1 || rows < 1 || failing(MemCall::set_size))
        return false;
    grid_.resize(cols, rows);
    return true;
}

// All five run writes share the MemCall::write count, so a failure set for it hits whichever of
// them comes next.
int MemConsole::write_cells(int row, int col, const Cell* cells, int n) {
    return failing(MemCall::write) ? -1 : grid_.write_cells(row, col, cells, n);
}

int MemConsole::write_chars(int row, int col, const unsigned char* chars, int n) {
    return failing(MemCall::write) ? -1 : grid_.write_chars(row, col, chars, n);
}

int MemConsole::write_attrs(int row, int col, const unsigned char* attrs, int n) {
    return failing(MemCall::write) ? -1 : grid_.write_attrs(row, col, attrs, n);
}

int MemConsole::fill_chars(int row, int col, unsigned char ch, int n) {
    return failing(MemCall::write) ? -1 : grid_.fill_chars(row, col, ch, n);
}

int MemConsole::fill_attrs(int row, int col, unsigned char attr, int n) {
    return failing(MemCall::write) ? -1 : grid_.fill_attrs(row, col, attr, n);
}

int MemConsole::read_cells(int row, int col, Cell* out, int n) {
    return failing(MemCall::read) ? -1 : grid_.read_cells(row, col, out, n);
}

bool MemConsole::scroll(const Rect& src, int dest_row, int dest_col, Cell fill) {
    return !failing(MemCall::scroll) && grid_.scroll(src, dest_row, dest_col, fill);
}

bool MemConsole::set_cursor(int row, int col) {
    // Positions outside the grid are refused before the count is looked at; set_cursor and
    // set_cursor_info share MemCall::cursor.
    if (row < 0 || row >= grid_.rows() || col < 0 || col >= grid_.cols() ||
        failing(MemCall::cursor))
        return false;
    cur_row_ = row;
    cur_col_ = col;
    return true;
}

void MemConsole::cursor(int& row, int& col) const {
    row = cur_row_;
    col = cur_col_;
}

bool MemConsole::set_cursor_info(int size, bool visible) {
    if (size < 0 || size > 100 || failing(MemCall::cursor))
        return false;
    // Size 0 keeps the current shape but still applies the visibility.
    if (size > 0)
        cur_size_ = size;
    cur_visible_ = visible;
    return true;
}

void MemConsole::cursor_info(int& size, bool& visible) const {
    size = cur_size_;
    visible = cur_visible_;
}

void MemConsole::push(const InputEvent& ev) { input_.push_back({Entry::event, ev}); }

void MemConsole::push_key(uint16_t vk, uint16_t scan, unsigned char ch, uint32_t ctrl,
                          bool down) {
    InputEvent ev;
    ev.kind = InputEvent::key;
    ev.key_event = {down, 1, vk, scan, ch, ctrl};
    push(ev);
}

void MemConsole::push_mouse(int col, int row, uint32_t buttons, uint32_t flags,
                            uint32_t ctrl) {
    InputEvent ev;
    ev.kind = InputEvent::mouse;
    ev.mouse_event = {col, row, buttons, ctrl, flags};
    push(ev);
}

void MemConsole::push_idle() { input_.push_back({Entry::idle, {}}); }

void MemConsole::push_ctrl() { input_.push_back({Entry::ctrl, {}}); }

bool MemConsole::take_mark() {
    // An event at the front, or an empty queue, is left for the caller.
    if (input_.empty() || input_.front().kind == Entry::event)
        return false;
    // The flag is set only when set_ctrl_flag gave one; the mark is taken either way.
    if (input_.front().kind == Entry::ctrl && ctrl_flag_)
        *ctrl_flag_ = 1;
    input_.pop_front();
    return true;
}

int MemConsole::wait_input(int) {
    if (failing(MemCall::wait_input))
        return -1;
    // The flush is counted even when a mark follows; the time-out is ignored, as the queue never
    // waits.
    flush();
    if (take_mark())
        return 0;
    return input_.empty() ? -1 : 1;
}

int MemConsole::peek_input(InputEvent& ev) {
    if (failing(MemCall::peek_input))
        return -1;
    // An empty queue answers 0 here, where wait_input and read_input answer -1 as end of input.
    if (take_mark() || input_.empty())
        return 0;
    ev = input_.front().ev;
    return 1;
}

int MemConsole::read_input(InputEvent& ev) {
    if (failing(MemCall::read_input))
        return -1;
    if (take_mark())
        return 0;
    if (input_.empty())
        return -1;
    ev = input_.front().ev;
    input_.pop_front();
    return 1;
}

bool MemConsole::push_title() {
    if (failing(MemCall::push_title))
        return false;
    // title_pushes_ counts every successful push, including those popped since, while titles_
    // holds only those still kept.
    titles_.push_back(title_);
    ++title_pushes_;
    return true;
}

void MemConsole::pop_title() {
    // Popping with nothing kept leaves the title as it is.
    if (titles_.empty())
        return;
    title_ = titles_.back();
    titles_.pop_back();
}

} // namespace con
