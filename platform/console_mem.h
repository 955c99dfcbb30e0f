// The memory console: a backend for tests. Cells, cursor and modes live in
// memory; input comes from a queue that the test fills; any call can be
// made to fail.
#pragma once
#include "console.h"
#include "console_grid.h"
#include <array>
#include <deque>
#include <string>
#include <vector>

namespace con {

// The calls that fail() can make fail.
enum class MemCall {
    open, program_mode, start_modes, processed_output, set_size, write, read,
    scroll, cursor, wait_input, peek_input, read_input, push_title,
};
constexpr size_t mem_call_count = static_cast<size_t>(MemCall::push_title) + 1;

class MemConsole : public Backend {
public:
    explicit MemConsole(int cols = grid_cols, int rows = grid_rows);

    bool open() override;
    void close() override;
    const char* error_text() const override;
    bool program_mode(bool mouse_input) override;
    bool start_modes() override;
    bool start_modes_known() const override { return modes_known_; }
    bool processed_output(bool on) override;
    void size(int& cols, int& rows) const override;
    bool set_size(int cols, int rows) override;
    int write_cells(int row, int col, const Cell* cells, int n) override;
    int write_chars(int row, int col, const unsigned char* chars, int n) override;
    int write_attrs(int row, int col, const unsigned char* attrs, int n) override;
    int fill_chars(int row, int col, unsigned char ch, int n) override;
    int fill_attrs(int row, int col, unsigned char attr, int n) override;
    int read_cells(int row, int col, Cell* out, int n) override;
    bool scroll(const Rect& src, int dest_row, int dest_col, Cell fill) override;
    void flush() override { ++flushes_; }
    void repaint() override { ++repaints_; }
    void overwritten() override {} // nothing else writes on its cells
    bool set_cursor(int row, int col) override;
    void cursor(int& row, int& col) const override;
    bool set_cursor_info(int size, bool visible) override;
    void cursor_info(int& size, bool& visible) const override;
    int wait_input(int timeout_ms) override;
    int peek_input(InputEvent& ev) override;
    int read_input(InputEvent& ev) override;
    void set_ctrl_flag(volatile std::sig_atomic_t* flag) override { ctrl_flag_ = flag; }
    bool push_title() override;
    void pop_title() override;
    void bell() override { ++bells_; }
    void write_text(const char* text, int n) override { text_.append(text, static_cast<size_t>(n)); }

    // Input script. An input call that meets an idle mark or a control
    // mark takes it and answers 0 (a control mark also sets the control
    // flag); an empty queue is the end of input.
    void push(const InputEvent& ev);
    void push_key(uint16_t vk, uint16_t scan, unsigned char ch, uint32_t ctrl = 0,
                  bool down = true);
    void push_mouse(int col, int row, uint32_t buttons, uint32_t flags, uint32_t ctrl = 0);
    void push_idle();
    void push_ctrl();
    size_t queued() const { return input_.size(); }

    // The call fails its next `times` times; a negative count: for good.
    void fail(MemCall call, int times = 1);
    void clear_failures();

    // What a test looks at.
    std::vector<std::string> dump() const { return grid_.dump(); }
    const Cell& cell(int row, int col) const { return grid_.at(row, col); }
    bool is_open() const { return open_; }
    bool in_program_mode() const { return program_; }
    bool mouse_on() const { return mouse_; }
    bool processed() const { return processed_; }
    int flushes() const { return flushes_; }
    int repaints() const { return repaints_; }
    int bells() const { return bells_; }
    // Everything write_text sent, in order.
    const std::string& text() const { return text_; }
    void set_start_modes_known(bool known) { modes_known_ = known; }
    // The title as a program would set it, and how many are kept aside.
    void set_title(const std::string& text) { title_ = text; }
    const std::string& title() const { return title_; }
    size_t titles_kept() const { return titles_.size(); }
    int title_pushes() const { return title_pushes_; }

private:
    struct Entry {
        enum Kind { event, idle, ctrl } kind;
        InputEvent ev;
    };

    bool failing(MemCall call);
    // Takes an idle or control mark at the front; true when it did.
    bool take_mark();

    CellGrid grid_;
    bool open_ = false, program_ = false, mouse_ = false, processed_ = true;
    bool modes_known_ = true;
    int cur_row_ = 0, cur_col_ = 0, cur_size_ = 25;
    bool cur_visible_ = true;
    std::deque<Entry> input_;
    volatile std::sig_atomic_t* ctrl_flag_ = nullptr;
    std::string title_, text_;
    std::vector<std::string> titles_;
    int flushes_ = 0, bells_ = 0, repaints_ = 0, title_pushes_ = 0;
    std::array<int, mem_call_count> failures_{}; // failures left, by MemCall
};

} // namespace con
