/*
 * Handles line, password and yes/no input, on the console or, with a client attached, through the
 * client's field editing. inputsp and inputnl set one-shot flags in ps that the next inputline
 * reads and clears. readpasswd echoes '#' and wipes what was typed before passing a break on.
 * mapanswer turns a key into an answer through the caller's pairs, then the shared answermap. The
 * password box is a series of pwdbox calls counted by *tries. ps.box keeps the box's saved screen,
 * pushed cursor and held screen until pwdboxoff gives them back.
 */
#include "dialogs/prompt.h"
#include "dialogs/modreset.h"

#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/settings.h"
#include "base/strutil.h"
#include "base/syshelp.h"
#include "terminal/brkhandler.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "dialogs/fldedit.h"
#include "terminal/keyinput.h"
#include "terminal/keytab.h"
#include "dialogs/msgbox.h"
#include "dialogs/remote.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"
#include "terminal/termstate.h"
#include "dialogs/window.h"

#include <cstdio>
#include <cstring>

namespace {

// Each answer letter stands for itself until a caller maps it.
constexpr AnswerMap ANSWERS_AT_START = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
                                        'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z'};

} // namespace

// Shared with message boxes through mapanswer; only uppercase letters are looked up in it.
AnswerMap answermap = ANSWERS_AT_START;

namespace {

const char INCORRECT[] = "Password Incorrect - try again";
// Top border, three text lines and the bottom border.
constexpr int PWD_ROWS = 5;
constexpr int PWD_LINES = 3;
constexpr int PWD_LINELEN = 256;

struct PwdBox {
    scrblock* block; // the screen under the box while it is up
    // Set when the first call could not place the box; later calls of the series then do nothing.
    int failed;
    int width, row, col;
    int promptlen;
    char lines[PWD_LINES][PWD_LINELEN];
};

struct PromptState {
    int blanks; // one-shot: the next inputline takes blanks
    int number; // one-shot: the next inputline is a number field
    PwdBox box;
    // The static buffer pw_prompt returns; each call overwrites it.
    char pwbuf[PWD_LEN + 1];
};

PromptState ps;

// Enter, line feed and cursor down all end a line.
bool is_end(int k) { return k == 13 || k == 10 || k == K_CDWN; }
bool is_back(int k) { return k == K_BS || k == K_CLFT; }
// A negative key counts as the end only once the console input is gone.
bool input_gone(int k) { return k < 0 && !con_input_alive(); }

// Back, blank, back: erases the last echoed character and leaves the cursor in its place.
void erase_one()
{
    tfunc(K_CLFT);
    tfunc(' ');
    tfunc(K_CLFT);
}

void put_plain(const char* text)
{
    // Cast to unsigned char so bytes over 127 reach tfunc as positive codes.
    for (; *text; ++text)
        tfunc(static_cast<unsigned char>(*text));
}

void start_prompt(int indent, const char* prompt)
{
    tfunc(K_LF);
    for (int i = 0; i < indent; ++i)
        tfunc(' ');
    put_plain(prompt);
}

// The console form of inputline; count is kept up to date for a break.
void read_line(char* buffer, int length, int blanks, int& count)
{
    bool full = false;
    for (;;) {
        int k = getkey();
        if (is_end(k) || input_gone(k))
            return;
        if (is_back(k)) {
            if (count > 0) {
                // Backspace leaves a blank in the freed slot; the caller writes the terminator at
                // count.
                buffer[--count] = ' ';
                erase_one();
            }
            full = false;
        } else if (k >= 32 && k <= 254 && count < length && (k != ' ' || blanks)) {
            tfunc(k);
            buffer[count++] = static_cast<char>(k);
        }
        if (count < length)
            continue;
        // Without needenter, the line ends as soon as it is full.
        if (!needenter)
            return;
        // With needenter the read goes on until an end key. For length 3: the third character sets
        // full, and every later key rings the bell.
        if (full)
            ringbell();
        full = true;
    }
}

// The client edits the line as a field of its own, announced while it is
// edited; the layout is withdrawn however the edit ends.
int client_line(RemoteDialogs& remote, char* buffer, int length, bool number)
{
    // The same keys is_end accepts, ended by 0.
    static const int exits[] = {13, 10, K_CDWN, 0};
    constexpr int LINE_ID = 0x7FFF;
    const int edit = number ? 10 : 0; // ".0", a whole number
    // The client expects a field padded with blanks.
    std::memset(buffer, ' ', length);
    remotefield field{buffer, length, length, currow, curcol, edit, 0, exits, LINE_ID};
    try {
        // The layout lives only inside the try, so it is withdrawn before the catch handles a
        // break.
        RemoteLayout announced(&remote, field, false);
        infld(buffer, length, length, field.row, field.col, edit, exits, 0, 0);
    } catch (const BreakJump&) {
        brk_mark();
    }
    // Trailing blanks are cut, and the terminator goes at that count, so buffer needs length + 1
    // bytes.
    int count = trimlen(buffer, length);
    buffer[count] = '\0';
    return count;
}

int hidden_field(char* buffer, int length)
{
    std::memset(buffer, ' ', length);
    buffer[length] = '\0';
    getfield_hidden(buffer, length, currow, curcol, 0);
    int count = trimlen(buffer, length);
    buffer[count] = '\0';
    return count;
}

int read_hidden(char* buffer, int length, int& count)
{
    for (;;) {
        // A full buffer ends the read without waiting for Enter.
        if (count >= length) {
            std::fflush(stdout);
            break;
        }
        int k = getkey();
        if (is_end(k) || input_gone(k))
            break;
        if (is_back(k)) {
            if (count > 0) {
                erase_one();
                --count;
            }
        } else if (k >= 32 && k <= 255) {
            tfunc('#');
            buffer[count++] = static_cast<char>(k);
        }
    }
    buffer[count] = '\0';
    return count;
}


// The password box's colours, in force until end() or until an exception
// leaves the box.
struct BoxColours {
    // Captures the working colours before the constructor body replaces them.
    int normal = attrnormal, inverse = attrinverse;
    bool ended = false;
    BoxColours()
    {
        color_class_pair('P', &attrnormal, &attrinverse);
        tfunc(K_ROFF);
    }
    ~BoxColours() { end(); }
    BoxColours(const BoxColours&) = delete;
    BoxColours& operator=(const BoxColours&) = delete;
    // Guarded so that an explicit end followed by the destructor restores the colours only once.
    void end()
    {
        if (ended)
            return;
        ended = true;
        attrnormal = normal;
        attrinverse = inverse;
        tfunc(K_ROFF);
    }
};

// The password box's colours and break context; the context is pushed
// after the colours are set.
struct BoxScope {
    BoxColours colours;
    BrkContext ctx;
    // The handler is set only after the colours and the context both exist.
    BoxScope() { brk_set_handler(brk_handler); }
};

void box_line(int i)
{
    PwdBox& b = ps.box;
    // Line i goes on interior row i + 1, two columns in from the box's left edge.
    showmsg(b.lines[i], b.row + 1 + i, b.col + 2);
}

// Places the box on the first call of a series; false when it cannot stand.
bool place_box(const char* prompt, int row, int col)
{
    PwdBox& b = ps.box;
    if (!prompt || !*prompt)
        return false;
    int len = msglen(prompt);
    // For example, a 20-wide prompt gives max(36, 30) + 4 = 40; a 10-wide prompt gives 30 + 4 =
    // 34.
    int width = (len + PWD_LEN > 30 ? len + PWD_LEN : 30) + 4;
    // Only -1 means a default place; any other negative row or column is refused.
    if (width > SCR_COLS || row < -1 || row > SCR_ROWS || col < -1 || col > SCR_COLS)
        return false;
    // The default top row is 9.
    if (row == -1)
        row = 9;
    if (col == -1)
        col = (SCR_COLS - width) / 2;
    if (row > SCR_ROWS - PWD_ROWS)
        row = SCR_ROWS - PWD_ROWS;
    if (col + width > SCR_COLS)
        col = SCR_COLS - width;
    b.width = width;
    b.row = row;
    b.col = col;
    b.promptlen = len;
    std::snprintf(b.lines[0], PWD_LINELEN, "%s", prompt);
    // A new series starts with only the prompt line; the message lines are empty.
    b.lines[1][0] = b.lines[2][0] = '\0';
    return true;
}

void open_box()
{
    PwdBox& b = ps.box;
    BrkContext drawing;
    // The cursor push and screen hold stay in force after this returns, until pwdboxoff pops and
    // releases them.
    curs_push();
    scrhold();
    b.block = winsave(b.row, b.col, b.width + display.shadowcols, PWD_ROWS + display.shadowrows);
    framerec frame;
    winframe(b.block, &frame, WIN_BORDER | WIN_SHADOW);
    winshadow(b.block);
    if (remote_dialogs())
        winright(&frame, "\\{}\\{:[ENTR]:Continue}", 3, b.width - 1);
}

void read_into_box(char* buffer)
{
    PwdBox& b = ps.box;
    // The typing starts just after the prompt on the box's first line.
    cursor_to(b.row + 1, b.col + 2 + b.promptlen);
    readpasswd(buffer, PWD_LEN);
    for (int i = 1; i < PWD_LINES; ++i) {
        // Blanks both message lines after each read, so an incorrect-password note shows only
        // during the retry.
        blankfld(b.row + 1 + i, b.col + 1, b.width - 2);
        scrflush();
    }
}

void box_try(const char* prompt, char* buffer, int row, int col, int first)
{
    PwdBox& b = ps.box;
    int from;
    if (first) {
        // A box left up by an earlier series is taken down before the new one is placed.
        if (b.block)
            pwdboxoff();
        b.failed = 0;
        if (!place_box(prompt, row, col)) {
            b.failed = 1;
            return;
        }
        open_box();
        from = 0;
    } else {
        if (b.failed || !b.block)
            return;
        blankfld(b.row + 1, b.col + 2 + b.promptlen, PWD_LEN);
        std::snprintf(b.lines[2], PWD_LINELEN, "%s", INCORRECT);
        from = 1;
    }
    for (int i = from; i < PWD_LINES; ++i)
        box_line(i);
    read_into_box(buffer);
}

} // namespace

char* pw_prompt(const char* prompt, int indent, int form)
{
    // A nonzero form reads a plain line that echoes the text; form 0 reads with '#' echo.
    if (form)
        prompt_line(indent, prompt, ps.pwbuf, PWD_LEN);
    else
        getpasswd(indent, prompt, ps.pwbuf, PWD_LEN);
    return ps.pwbuf;
}

int version_option(int argc, char** argv, const char* version)
{
    // Only argv[1] is checked, against both spellings.
    if (argc < 2 || !argv[1] || !(ustreq(argv[1], "-ver") || ustreq(argv[1], "-version")))
        return 0;
    std::printf("%s\n", version ? version : "");
    return 1;
}

void screen_header(const char* version, const char* title)
{
    int n = msglen(title);
    tfunc(K_CLSC);
    // A bordered box n + 4 wide, centred across the top, around the title.
    framerec box{0, (SCR_COLS - (n + 4)) / 2, n + 4, 3, WIN_BORDER};
    drawframe(&box, attrnormal);
    winputs(&box, title, 0, 1);
    // The version shows only when getyesno gives true for the QXVER setting.
    if (version && getyesno("QXVER", 0))
        rightmsg(version, 0, SCR_COLS);
    cursor_to(4, 0);
}

void screen_title(const char* version, const char* title)
{
    tfunc(K_CLSC);
    centermsg(title, 0);
    if (version && getyesno("QXVER", 0))
        rightmsg(version, 0, SCR_COLS);
    linerow(1);
    cursor_to(4, 0);
    scrflush();
}

int prompt_input(int indent, const char* prompt, char* buffer, int length)
{
    start_prompt(indent, prompt);
    return inputnl(buffer, length);
}

int prompt_line(int indent, const char* prompt, char* buffer, int length)
{
    start_prompt(indent, prompt);
    return inputline(buffer, length);
}

int getpasswd(int indent, const char* prompt, char* buffer, int length)
{
    start_prompt(indent, prompt);
    int count = readpasswd(buffer, length);
    // readpasswd ends on the same line, so the line feed is sent here.
    tfunc(K_LF);
    return count;
}

int inputsp(char* buffer, int length)
{
    // The flag is cleared by the inputline call it applies to.
    ps.blanks = 1;
    return inputline(buffer, length);
}

int inputnl(char* buffer, int length)
{
    ps.number = 1;
    return inputline(buffer, length);
}

int inputline(char* buffer, int length)
{
    if (length < 0)
        length = 0;
    BrkContext ctx;
    brk_set_handler(brk_handler);
    // Copied and cleared before any reading, so each flag lasts exactly one call, even one that
    // breaks.
    int blanks = ps.blanks;
    int number = ps.number;
    ps.blanks = ps.number = 0;
    int count = 0;
    // The client path returns before the cursor and line-feed handling the console path uses.
    if (RemoteDialogs* remote = remote_dialogs()) {
        count = client_line(*remote, buffer, length, number != 0);
        ctx.pop();
        return count;
    }
    tfunc(K_CRON);
    try {
        // count is passed by reference, so after a break the characters read so far are kept and
        // terminated.
        read_line(buffer, length, blanks, count);
    } catch (const BreakJump&) {
        brk_mark();
    }
    buffer[count] = '\0';
    tfunc(K_LF);
    tfunc(K_COFF);
    std::fflush(stdout);
    ctx.pop();
    return count;
}

int readpasswd(char* buffer, int length)
{
    if (length < 0)
        length = 0;
    if (remote_dialogs())
        return hidden_field(buffer, length);
    int count = 0;
    try {
        // count is passed by reference so the catch knows how many bytes to wipe.
        return read_hidden(buffer, length, count);
    } catch (const BreakJump&) {
        // Nothing typed survives a break.
        std::memset(buffer, 0, count + 1);
        throw;
    }
}

int getanswer()
{
    // Without needenter, the first key is the answer.
    if (!needenter)
        return getkey();
    // The last printable key before an end key wins: it is echoed and the cursor steps back over
    // it. Typing 'y', 'n' then Enter gives 'n'; Enter alone gives 13.
    int result = 13;
    for (;;) {
        int k = getkey();
        // When input is gone the negative key is returned, not the answer so far.
        if (is_end(k) || input_gone(k))
            return input_gone(k) ? k : result;
        if (k >= 32 && k <= 254 && k != 127) {
            result = k;
            tfunc(k);
            tfunc(K_CLFT);
        }
    }
}

int mapanswer(int key, const char* pairs)
{
    // The key is uppercased first. Pair bytes are compared to the uppercased key, so for letters
    // only uppercase "from" bytes can match.
    int k = upcase(key);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pairs); p && p[0]; p += 2)
        if (p[0] == k)
            return p[1];
    // A zero entry falls through and returns the letter itself.
    if (k >= 'A' && k <= 'Z' && answermap[k - 'A'])
        return answermap[k - 'A'];
    return k;
}

int yes_no(int col, const char* question)
{
    tfunc(K_LF);
    showmsg(question, currow, col);
    int k;
    do {
        // An empty pairs string leaves only the answermap.
        k = mapanswer(getanswer(), "");
    } while (k != 'Y' && k != 'N' && !is_end(k) && !input_gone(k));
    // Only 'Y' counts as yes; an end key or lost input counts as no.
    int yes = k == 'Y';
    tfunc(yes ? 'Y' : 'N');
    tfunc(K_LF);
    scrflush();
    return yes;
}

char* enterpw(const char* name, int indent, int form)
{
    char prompt[128];
    // The prompt is cut to 127 bytes, however long the name.
    std::snprintf(prompt, sizeof prompt, "Enter %s Password: ", name ? name : "");
    return pw_prompt(prompt, indent, form);
}

char* enterpw0(int indent, int form) { return pw_prompt("Enter Password: ", indent, form); }

int chgpwask(const char* name, int col)
{
    char question[128];
    std::snprintf(question, sizeof question, "Change %s Password (\\{Y}/\\{N}): ", name ? name : "");
    return yes_no(col, question);
}

int chgpwask0(int col) { return yes_no(col, "Change Password (\\{Y}/\\{N}): "); }

int askyesno(const char* question, int col) { return yes_no(col, question); }

void pwdbox(const char* prompt, char* buffer, int row, int col, int* tries)
{
    // A series starts when *tries is 0.
    int first = *tries == 0;
    // The buffer is emptied first, so it is empty whenever nothing was read.
    buffer[0] = '\0';
    BoxScope scope;
    try {
        box_try(prompt, buffer, row, col, first);
    } catch (const BreakJump&) {
        // A break is no try: the box stays up for the caller, who calls
        // again for the same try or leaves the series with pwdboxoff.
        brk_mark();
        buffer[0] = '\0';
        scope.colours.end();
        scope.ctx.pop();
        return;
    }
    scope.colours.end();
    scope.ctx.pop();
    // The error pops up only on a series' first call; later calls return quietly while failed is
    // set.
    if (ps.box.failed && first)
        errpopup("Cannot show the password box");
    // Counted even when the box could not be placed.
    ++*tries;
}

void pwdboxoff()
{
    PwdBox& b = ps.box;
    // Cleared even when no box is up, so the next series starts afresh.
    b.failed = 0;
    if (!b.block)
        return;
    brk_critical([&b] { winrestore(b.block); });
    b.block = nullptr;
    // Gives back the screen hold and cursor push taken in open_box.
    scrrelease();
    curs_pop();
}

void prompt_reset_for_test()
{
    ps = PromptState{};
    // answermap goes back to its starting letters as well.
    answermap = ANSWERS_AT_START;
}

std::vector<StateBytes> prompt_state_for_test() { return {state_bytes("ps", ps), state_bytes("answermap", answermap)}; }
