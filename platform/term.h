// The terminal backend: the console on a real terminal, driven by its
// terminfo entry. Program mode is termios raw mode with autowrap off, the
// keypad transmitting and mouse reports only when asked for; the termios
// found at open are the start modes.
// Keys come through the KeyDecoder, the picture goes out through a
// TermScreen, so only cells that changed are written. With an output that
// is not a terminal nothing is ever written to it. The control flag is set
// from a SIGINT handler, installed while a flag is given; in program mode
// Ctrl-C is a key instead. A SIGWINCH repaints at the next input wait;
// a terminal too small for the grid shows a notice, and the keys typed
// while it shows are dropped.
#pragma once
#include "console.h"
#include "keydec.h"
#include "termscreen.h"
#include <deque>
#include <string>
#include <termios.h>

namespace con {

struct TermConfig {
    // Descriptors to use, not closed by the backend; -1: see std_handles.
    int in_fd = -1;
    int out_fd = -1;
    // Without descriptors: the standard input and output when set, else
    // /dev/tty.
    bool std_handles = false;
    // The terminfo entry (null: TERM) and the character set (null: the
    // locale's) to use.
    const char* term = nullptr;
    const char* charset = nullptr;
};

// Wakes a TermConsole's input wait; safe in a signal handler, so that a
// flag the handler sets is seen without a timer.
void wake_input();

class TermConsole : public Backend {
public:
    // The least terminal that will do: the grid's last row then lives in
    // memory only.
    static constexpr int min_cols = grid_cols, min_rows = grid_rows - 1;

    // Why the last open failed.
    enum class OpenFailure { none, device, type, size };

    explicit TermConsole(const TermConfig& config = {});
    ~TermConsole() override;
    TermConsole(const TermConsole&) = delete;
    TermConsole& operator=(const TermConsole&) = delete;

    bool open() override;
    void close() override;
    const char* error_text() const override { return error_.c_str(); }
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
    void flush() override;
    bool set_cursor(int row, int col) override;
    void cursor(int& row, int& col) const override;
    bool set_cursor_info(int size, bool visible) override;
    void cursor_info(int& size, bool& visible) const override;
    int wait_input(int timeout_ms) override;
    int peek_input(InputEvent& ev) override;
    int read_input(InputEvent& ev) override;
    void set_ctrl_flag(volatile std::sig_atomic_t* flag) override;
    // The title stack of xterm-compatible terminals; others ignore both.
    bool push_title() override;
    void pop_title() override;
    void bell() override;
    void write_text(const char* text, int n) override;
    // Forgets what the terminal shows and takes its size again; the next
    // flush repaints every cell.
    void repaint() override;
    void overwritten() override;

    // The terminal's width as last seen, for texts about it.
    int terminal_cols() const { return term_cols_; }
    OpenFailure open_failure() const { return failure_; }

private:
    bool read_size(int& cols, int& rows) const;
    bool load_description();
    void take_size(int cols, int rows);
    bool too_small() const;
    // done cells were written into the grid from (row, col); returns done.
    int drawn(int row, int col, int done);
    // Reads what input is there within timeout_ms (-1: no limit) into the
    // event queue: 1 events wait, 0 none, -1 the input is gone.
    int pump(int timeout_ms);
    void send_frame(bool waiting);
    void send(const std::string& bytes);
    bool set_termios(const termios& t);

    TermConfig config_;
    int in_ = -1, out_ = -1;
    bool owned_ = false, opened_ = false;
    bool out_tty_ = false, input_gone_ = false;
    int mode_fd_ = -1; // the descriptor whose termios are the modes
    termios start_{}, program_{};
    bool modes_known_ = false, in_program_ = false, mouse_ = false;
    int term_cols_ = grid_cols, term_rows_ = grid_rows;
    bool notice_shown_ = false;
    TermCaps caps_ = TermCaps::ansi();
    std::string prefix_; // mode sequences that go out with the next frame
    // What a send has still to write; the end may begin inside the send and
    // its own sends first write this rest.
    std::string unsent_;
    size_t unsent_at_ = 0;
    TermScreen screen_{grid_cols, grid_rows};
    KeyDecoder decoder_;
    std::deque<InputEvent> input_;
    std::string error_;
    OpenFailure failure_ = OpenFailure::none;
};

} // namespace con
