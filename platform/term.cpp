/*
 * Drives a text terminal as a console of cells: it opens a device or the given descriptors, checks
 * the terminal's size and description, and switches between the program's raw mode and the modes
 * it started with. Draw calls change a screen model whose changes send_frame renders out as
 * frames, together with mode sequences queued in prefix_. Input comes through pump, which polls
 * the input descriptor and a pipe that the SIGINT and SIGWINCH handlers write to, feeds the bytes
 * to a key decoder and queues the finished events. Output goes through send, which writes with
 * sig_write and writes nothing more once a write fails. Most calls do nothing until open has
 * succeeded, and close gives back the start modes and the old handlers.
 */
#include "term.h"
#include "cp437.h"
#include "signals.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace con {

namespace {

// Press, release and drag reports, in the SGR form.
const char mouse_on_seq[] = "\033[?1000h\033[?1002h\033[?1006h";
const char mouse_off_seq[] = "\033[?1006l\033[?1002l\033[?1000l";

// The interrupt signal stands for the console's control event; the
// handlers may only set flags and wake the input wait through its pipe.
struct TermState {
    // ctrl_flag is the caller's flag, which SIGINT sets. resized is set by SIGWINCH and cleared by
    // pump. old_int and old_winch keep the handlers to give back. wake is the pipe whose write end
    // the handlers use.
    volatile std::sig_atomic_t* ctrl_flag = nullptr;
    volatile std::sig_atomic_t resized = 0;
    struct sigaction old_int {}, old_winch {};
    bool installed = false, winch_installed = false;
    int wake[2] = {-1, -1};
};
TermState state;

// Runs as the SIGINT handler, so it only stores and writes to the pipe.
void on_interrupt(int) {
    if (state.ctrl_flag)
        *state.ctrl_flag = 1;
    wake_input();
}

void on_winch(int) {
    state.resized = 1;
    wake_input();
}

void install_interrupt() {
    if (state.installed)
        return;
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGINT, &sa, &state.old_int) == 0)
        state.installed = true;
}

void remove_interrupt() {
    if (!state.installed)
        return;
    sigaction(SIGINT, &state.old_int, nullptr);
    state.installed = false;
}

void install_winch() {
    if (state.winch_installed)
        return;
    struct sigaction sa {};
    sa.sa_handler = on_winch;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGWINCH, &sa, &state.old_winch) == 0)
        state.winch_installed = true;
}

void remove_winch() {
    if (!state.winch_installed)
        return;
    sigaction(SIGWINCH, &state.old_winch, nullptr);
    state.winch_installed = false;
}

// Made once and kept by later opens. If pipe2 fails both ends stay -1, and pump then polls the
// input alone.
void open_wake_pipe() {
    if (state.wake[0] < 0 && pipe2(state.wake, O_CLOEXEC | O_NONBLOCK) != 0)
        state.wake[0] = state.wake[1] = -1;
}

// The read end is non-blocking, so this reads until the pipe is empty: several signals give one
// wake-up.
void drain_wake_pipe() {
    char buf[64];
    while (state.wake[0] >= 0 && ::read(state.wake[0], buf, sizeof buf) > 0) {
    }
}

long long clock_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Input comes a byte at a time, without echo or line editing, and ISIG off makes Ctrl-C arrive as
// a byte rather than as SIGINT. Output is sent unprocessed with 8-bit characters. VMIN 1 with
// VTIME 0 makes a read return once a byte is there.
void make_raw(termios& t) {
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

std::string size_text(int cols, int rows) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The terminal is %d x %d; dalvo needs at least %d columns and %d rows.", cols,
                  rows, TermConsole::min_cols, TermConsole::min_rows);
    return text;
}

} // namespace

// Called from signal handlers, so errno is saved and restored for the interrupted code. A write
// that fails on a full pipe is ignored, since the bytes already waiting wake the poll.
void wake_input() {
    if (state.wake[1] >= 0) {
        int saved = errno;
        [[maybe_unused]] ssize_t n = ::write(state.wake[1], "", 1);
        errno = saved;
    }
}

TermConsole::TermConsole(const TermConfig& config) : config_(config) {}

TermConsole::~TermConsole() { close(); }

bool TermConsole::read_size(int& cols, int& rows) const {
    winsize ws{};
    if (ioctl(out_, TIOCGWINSZ, &ws) != 0)
        return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

bool TermConsole::open() {
    if (opened_)
        return true;
    error_.clear();
    failure_ = OpenFailure::none;
    // When only one descriptor is given it serves both ways.
    if (config_.in_fd >= 0 || config_.out_fd >= 0) {
        in_ = config_.in_fd >= 0 ? config_.in_fd : config_.out_fd;
        out_ = config_.out_fd >= 0 ? config_.out_fd : config_.in_fd;
    } else if (config_.std_handles) {
        in_ = STDIN_FILENO;
        out_ = STDOUT_FILENO;
    } else {
        // O_NOCTTY keeps the device from becoming the process's controlling terminal.
        int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            int err = errno;
            error_ = std::string("cannot open the terminal /dev/tty: ") + std::strerror(err);
            failure_ = OpenFailure::device;
            errno = err;
            return false;
        }
        in_ = out_ = fd;
        owned_ = true;
    }
    out_tty_ = isatty(out_) == 1;
    // Output that is not a terminal takes the grid's own size. A terminal whose size cannot be
    // read counts as 0 x 0 and fails the size test.
    int cols = grid_cols, rows = grid_rows;
    if (out_tty_ && !read_size(cols, rows))
        cols = rows = 0;
    // The description loads only once the size passes. A failed load fills error_, so an empty
    // error_ means the size was at fault.
    if (out_tty_ && (cols < min_cols || rows < min_rows || !load_description())) {
        failure_ = error_.empty() ? OpenFailure::size : OpenFailure::type;
        if (error_.empty())
            error_ = size_text(cols, rows);
        term_cols_ = cols;
        if (owned_)
            ::close(in_);
        owned_ = false;
        in_ = out_ = -1;
        return false;
    }
    // Modes are read from the input if it is a terminal, otherwise from the terminal output. With
    // neither, modes_known_ is false and mode changes send only escape sequences.
    mode_fd_ = isatty(in_) == 1 ? in_ : out_tty_ ? out_ : -1;
    modes_known_ = mode_fd_ >= 0 && tcgetattr(mode_fd_, &start_) == 0;
    unsigned char erase = 0x7F;
    if (modes_known_ && start_.c_cc[VERASE] != _POSIX_VDISABLE)
        erase = start_.c_cc[VERASE];
    decoder_.set_erase(erase);
    take_size(cols, rows);
    open_wake_pipe();
    if (out_tty_)
        install_winch();
    input_gone_ = false;
    opened_ = true;
    return true;
}

bool TermConsole::load_description() {
    if (!load_terminfo(config_.term, out_, caps_, error_))
        return false;
    screen_.set_caps(caps_);
    screen_.set_glyphs(GlyphTable::for_charset(config_.charset, caps_));
    decoder_.set_keys(caps_.keys);
    return true;
}

// The grid keeps at least the console's rows and columns; the terminal
// shows what it holds of them.
void TermConsole::take_size(int cols, int rows) {
    term_cols_ = cols;
    term_rows_ = rows;
    // A terminal with more columns than grid_cols widens the grid. A narrower one keeps grid_cols
    // columns, of which the terminal shows cols.
    screen_.resize(std::max(cols, static_cast<int>(grid_cols)), std::max(rows, static_cast<int>(grid_rows)),
                   cols, rows);
}

bool TermConsole::too_small() const { return term_cols_ < min_cols || term_rows_ < min_rows; }

// Nothing is drawn here: after the start modes are back the terminal is
// the shell's.
void TermConsole::close() {
    if (!opened_)
        return;
    // The start modes are restored only when program mode is on.
    if (in_program_)
        start_modes();
    state.ctrl_flag = nullptr;
    remove_interrupt();
    remove_winch();
    if (owned_)
        ::close(in_);
    owned_ = false;
    in_ = out_ = mode_fd_ = -1;
    opened_ = false;
}

bool TermConsole::set_termios(const termios& t) {
    // The end does not wait for a terminal to take what it was sent.
    int when = sig_end_running() || !out_tty_ ? TCSANOW : TCSADRAIN;
    int r;
    // Retried on EINTR, since the termination handlers are installed without SA_RESTART.
    do
        r = tcsetattr(mode_fd_, when, &t);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

// The mode sequences wait for the next frame, so that it goes out as one
// write.
bool TermConsole::program_mode(bool mouse_input) {
    if (!opened_)
        return false;
    if (modes_known_) {
        // Built from start_ each time, so repeated calls never compound the changes.
        program_ = start_;
        make_raw(program_);
        if (!set_termios(program_))
            return false;
    }
    if (!in_program_) {
        // Nothing is forgotten here: a wait of dalvo's own between a child and
        // its repaint keeps the child's output (overwritten() says it is there).
        prefix_ += caps_.rmam;
        prefix_ += caps_.smkx;
    }
    // Reports that a child left on would reach the decoder as typed keys.
    bool from_start = !in_program_ && caps_.dec_modes;
    // On the first switch into program mode the reports are turned off even though they were never
    // turned on here.
    if (mouse_input && !mouse_)
        prefix_ += mouse_on_seq;
    else if (!mouse_input && (mouse_ || from_start))
        prefix_ += mouse_off_seq;
    in_program_ = true;
    mouse_ = mouse_input;
    decoder_.set_mouse(mouse_input);
    return true;
}

bool TermConsole::start_modes() {
    if (!opened_)
        return false;
    if (in_program_) {
        // The last picture and any queued prefix go out before the mode sequences that leave
        // program mode.
        send_frame(true);
        std::string seq;
        if (mouse_)
            seq += mouse_off_seq;
        seq += caps_.rmkx;
        seq += caps_.smam;
        screen_.release(seq);
        send(seq);
    }
    in_program_ = false;
    mouse_ = false;
    decoder_.set_mouse(false);
    // Gives false when the modes are unknown, even though the sequences were sent.
    return modes_known_ && set_termios(start_);
}

bool TermConsole::processed_output(bool on) {
    termios t{};
    // The current modes are read, so only OPOST changes.
    if (!opened_ || !modes_known_ || tcgetattr(mode_fd_, &t) != 0)
        return false;
    if (on)
        t.c_oflag |= OPOST;
    else
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    return set_termios(t);
}

void TermConsole::size(int& cols, int& rows) const {
    cols = screen_.grid().cols();
    rows = screen_.grid().rows();
}

bool TermConsole::set_size(int cols, int rows) {
    if (!opened_ || cols < 1 || rows < 1)
        return false;
    // With no terminal the grid takes any size. With one, a size that fits the grid gives true,
    // but nothing changes.
    if (!out_tty_) {
        take_size(cols, rows);
        return true;
    }
    // A terminal's size is its own; only a size it already holds will do.
    return cols <= screen_.grid().cols() && rows <= screen_.grid().rows();
}

int TermConsole::write_cells(int row, int col, const Cell* cells, int n) {
    return opened_ ? drawn(row, col, screen_.grid().write_cells(row, col, cells, n)) : -1;
}

int TermConsole::write_chars(int row, int col, const unsigned char* chars, int n) {
    return opened_ ? drawn(row, col, screen_.grid().write_chars(row, col, chars, n)) : -1;
}

int TermConsole::write_attrs(int row, int col, const unsigned char* attrs, int n) {
    return opened_ ? drawn(row, col, screen_.grid().write_attrs(row, col, attrs, n)) : -1;
}

int TermConsole::fill_chars(int row, int col, unsigned char ch, int n) {
    return opened_ ? drawn(row, col, screen_.grid().fill_chars(row, col, ch, n)) : -1;
}

int TermConsole::fill_attrs(int row, int col, unsigned char attr, int n) {
    return opened_ ? drawn(row, col, screen_.grid().fill_attrs(row, col, attr, n)) : -1;
}

// Tells the screen which cells changed, so the next frame sends them.
int TermConsole::drawn(int row, int col, int done) {
    screen_.drawn(row, col, done);
    return done;
}

int TermConsole::read_cells(int row, int col, Cell* out, int n) {
    return opened_ ? screen_.grid().read_cells(row, col, out, n) : -1;
}

bool TermConsole::scroll(const Rect& src, int dest_row, int dest_col, Cell fill) {
    if (!opened_)
        return false;
    if (!out_tty_)
        return screen_.grid().scroll(src, dest_row, dest_col, fill);
    return screen_.scroll(src, dest_row, dest_col, fill);
}

void TermConsole::flush() { send_frame(false); }

// A full repaint waits for the picture to settle: it goes out, with the
// mode sequences, as one write when the program waits or hands over.
void TermConsole::send_frame(bool waiting) {
    // Flushing in program mode skips a screen with nothing new. A waiting frame always goes, which
    // carries the prefix out.
    if (!opened_ || !out_tty_ || (!waiting && screen_.fresh() && in_program_))
        return;
    std::string out;
    out.swap(prefix_);
    // Outside program mode the picture renders even on a small terminal. In program mode the
    // notice is drawn once and stays until the size is large enough again.
    if (!in_program_ || !too_small()) {
        notice_shown_ = false;
        screen_.render(out, waiting);
    } else if (!notice_shown_) {
        notice_shown_ = true;
        screen_.render_notice(out, size_text(term_cols_, term_rows_) + " Make it larger to go on.");
    }
    send(out);
}

bool TermConsole::set_cursor(int row, int col) {
    if (!opened_ || row < 0 || row >= screen_.grid().rows() || col < 0 ||
        col >= screen_.grid().cols())
        return false;
    screen_.set_cursor(row, col);
    return true;
}

void TermConsole::cursor(int& row, int& col) const { screen_.cursor(row, col); }

bool TermConsole::set_cursor_info(int size, bool visible) {
    if (!opened_ || size < 0 || size > 100)
        return false;
    screen_.set_cursor_info(size, visible);
    return true;
}

void TermConsole::cursor_info(int& size, bool& visible) const {
    screen_.cursor_info(size, visible);
}

int TermConsole::pump(int timeout_ms) {
    // A deadline of -1 means no limit.
    long long deadline = timeout_ms < 0 ? -1 : clock_ms() + timeout_ms;
    for (;;) {
        // A resize is handled only in program mode; otherwise the flag stays set until program
        // mode comes.
        if (state.resized && in_program_) {
            state.resized = 0;
            repaint();
            send_frame(true);
        }
        long long now = clock_ms();
        // Once the input is gone nothing more can complete a sequence.
        decoder_.timeout(input_gone_ ? now + KeyDecoder::esc_timeout_ms : now);
        for (InputEvent ev; decoder_.next(ev);)
            input_.push_back(ev);
        // Behind the notice the operator cannot see what a key would do:
        // the keys typed then are dropped, not kept for later.
        if (in_program_ && too_small())
            input_.clear();
        if (!input_.empty())
            return 1;
        if (input_gone_)
            return -1;
        if (deadline >= 0 && now >= deadline)
            return 0;
        int wait = deadline < 0 ? -1 : static_cast<int>(deadline - now);
        // The decoder's wait for a partial sequence can shorten the poll. A deadline 500 ms off
        // and a hold of 50 give a poll of 50.
        int held = decoder_.wait_ms(now);
        if (held >= 0 && (wait < 0 || held < wait))
            wait = held;
        pollfd pfd[2] = {{in_, POLLIN, 0}, {state.wake[0], POLLIN, 0}};
        // Plain poll is used, not sig_poll: an interrupting signal gives 0, and the caller checks
        // its flags.
        int r = ::poll(pfd, state.wake[0] >= 0 ? 2 : 1, wait);
        if (r < 0 && errno == EINTR)
            return 0;
        // Any other poll error counts as lost input. The loop goes round once more so the decoder
        // can flush before -1 is returned.
        if (r < 0) {
            input_gone_ = true;
            continue;
        }
        if (state.wake[0] >= 0 && (pfd[1].revents & POLLIN)) {
            drain_wake_pipe();
            if (!(pfd[0].revents & (POLLIN | POLLHUP | POLLERR)))
                return 0; // a signal came: the caller looks at its flags
        }
        if (!(pfd[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buf[256];
        // Poll reported the descriptor ready, so the read does not wait.
        ssize_t n = ::read(in_, buf, sizeof buf);
        if (n > 0)
            decoder_.feed(buf, static_cast<size_t>(n), clock_ms());
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            input_gone_ = true;
    }
}

int TermConsole::wait_input(int timeout_ms) {
    if (!opened_)
        return -1;
    // The frame goes out first, so the picture is current while input is awaited.
    send_frame(true);
    return pump(timeout_ms);
}

int TermConsole::peek_input(InputEvent& ev) {
    if (!opened_)
        return -1;
    // pump(0) never blocks, and the event stays queued for read_input.
    int r = pump(0);
    if (r == 1)
        ev = input_.front();
    return r;
}

int TermConsole::read_input(InputEvent& ev) {
    if (!opened_)
        return -1;
    send_frame(true);
    int r = pump(-1);
    if (r == 1) {
        ev = input_.front();
        input_.pop_front();
    }
    return r;
}

void TermConsole::set_ctrl_flag(volatile std::sig_atomic_t* flag) {
    // The flag is stored before the handler is installed, so the first SIGINT finds it.
    state.ctrl_flag = flag;
    if (flag)
        install_interrupt();
    else
        remove_interrupt();
}

bool TermConsole::push_title() {
    if (!opened_ || !out_tty_)
        return false;
    send("\033[22;0t");
    return true;
}

void TermConsole::pop_title() {
    if (opened_)
        send("\033[23;0t");
}

void TermConsole::bell() {
    if (opened_)
        send("\a");
}

void TermConsole::write_text(const char* text, int n) {
    if (!opened_ || n <= 0)
        return;
    // The text bypasses the screen model. After forget_cursor, the next frame places the cursor
    // again rather than trusting its old position.
    send(std::string(text, static_cast<size_t>(n)));
    screen_.forget_cursor();
}

void TermConsole::repaint() {
    if (!opened_ || !out_tty_)
        return;
    int cols = 0, rows = 0;
    // Only a changed size above zero is taken. invalidate makes the next frame a full repaint.
    if (read_size(cols, rows) && cols > 0 && rows > 0 && (cols != term_cols_ || rows != term_rows_))
        take_size(cols, rows);
    screen_.invalidate();
}

void TermConsole::overwritten() {
    if (opened_ && out_tty_)
        screen_.overwritten();
}

void TermConsole::send(const std::string& bytes) {
    if (!out_tty_)
        return;
    // Bytes are written in pieces as sig_write accepts them. After a failure out_tty_ is false:
    // this call exits its loop, and later sends and frames do nothing.
    unsent_ += bytes;
    while (out_tty_ && unsent_at_ < unsent_.size()) {
        long n = sig_write(out_, unsent_.data() + unsent_at_, unsent_.size() - unsent_at_);
        if (n > 0)
            unsent_at_ += static_cast<size_t>(n);
        else // a terminal that is gone, or one the end gave up on: write nothing more
            out_tty_ = false;
    }
    // The buffer is cleared after each call, so nothing unsent carries over to the next.
    unsent_.clear();
    unsent_at_ = 0;
}

} // namespace con
