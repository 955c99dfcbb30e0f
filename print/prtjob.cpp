#include "print/prtjob.h"
#include "print/modreset.h"

#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/errstate.h"
#include "base/filetab.h"
#include "base/settings.h"
#include "base/syshelp.h"
#include "base/xfile.h"
#include "platform/commport.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "print/prtcodes.h"
#include "print/spooler.h"
#include "terminal/brkhandler.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keyinput.h"
#include "terminal/keytab.h"
#include "dialogs/msgbox.h"
#include "dialogs/remote.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"
#include "dialogs/window.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int prtCancel = 0;

namespace {

// A screenful of print shown above the pause prompt's row.
constexpr int PAGE_LINES = SCR_ROWS - 1;

// An output a write failed on: nothing more goes to it, and the close of
// its job reports the failure.
struct Failure {
    const void* output; // the stream or spooler job
    int err;            // the standard library's error of the write
};

struct PrtJob {
    int screenlines = 0; // lines shown since the last pause
    int inheader = 0;    // the header callback runs
    int exiting = 0;
    prtRec save;         // prtSave's area
    PrtRunHook runsys = nullptr;
    std::vector<Failure> failures; // of the outputs still open; records share them
};

PrtJob pj;

const void* output_of(const prtRec* r) { return r->job ? static_cast<const void*>(r->job) : r->stream; }

bool output_failed(const prtRec* r)
{
    return std::any_of(pj.failures.begin(), pj.failures.end(),
                       [r](const Failure& f) { return f.output == output_of(r); });
}

// The error of the output's failed write, forgotten as the output closes;
// 0 when none failed.
int take_failure(const prtRec* r)
{
    auto f = std::find_if(pj.failures.begin(), pj.failures.end(),
                          [r](const Failure& f) { return f.output == output_of(r); });
    if (f == pj.failures.end())
        return 0;
    int err = f->err;
    pj.failures.erase(f);
    return err;
}

// The job is abandoned through the abort point when one is armed. With none
// armed nobody would catch the jump: the job ends with failure here, and its
// caller goes on as after a cancel.
void write_failed(int handle)
{
    int err = errno;
    seterr(-1, handle, "");
    // Nothing more of the abandoned job is written, also by its close.
    prtCancel = 1;
    if (!output_failed(prtCur))
        pj.failures.push_back({output_of(prtCur), err});
    errno = err;
    if (abort_armed())
        throw AbortJump{-1};
}

// A device takes the byte within the write time-out, or it is not ready.
void device_write(unsigned char c)
{
    int fd = fileno(prtCur->stream);
    for (;;) {
        ssize_t w = write(fd, &c, 1);
        if (w == 1)
            return;
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno == EAGAIN) {
            int ready = wait_writable(fd, prtCur->timeout);
            if (ready > 0)
                continue;
            if (ready < 0) {
                write_failed(fd);
                return;
            }
        } else if (!(w < 0 && errno == ENOSPC) && !prt_error_ok()) {
            // A full device (no paper, a full queue) may take bytes again;
            // a reader that left (EPIPE) or anything else never will.
            write_failed(fd);
            return;
        }
        if (prtNotReady())
            return;
    }
}

void write_byte(unsigned char c)
{
    if (output_failed(prtCur))
        return;
    if (prtCur->job) {
        if (spool_putc(prtCur->job, c) < 0)
            write_failed(0);
        return;
    }
    FILE* s = prtCur->stream;
    if (!s)
        return;
    if (prtCur->device) {
        device_write(c);
        return;
    }
    while (std::putc(c, s) == EOF) {
        int handle = fileno(s);
        if (!prt_error_ok()) {
            write_failed(handle);
            return;
        }
        std::clearerr(s);
        if (prtNotReady())
            return;
    }
}

// The client's local printing is switched off again however the code ends.
class LocalPrinting {
public:
    LocalPrinting() { prtLocal(1); }
    ~LocalPrinting() { prtLocal(0); }
    LocalPrinting(const LocalPrinting&) = delete;
    LocalPrinting& operator=(const LocalPrinting&) = delete;
};

void send_code(int code)
{
    prtCur->hdron = 0;
    if (code > 0) {
        LocalPrinting local;
        prtCode(code);
    }
}

void send_init()
{
    send_code(prtCur->initcode);
    prtCur->hdron = 1;
    prtCur->line = prtCur->col = 0;
}

void send_reset()
{
    send_code(prtCur->resetcode);
    prtCur->line = prtCur->col = 0;
}

// The destination text after its marks: ">" writes, ">>" appends.
const char* dest_marks(const char* d, int* append)
{
    while (*d == ' ')
        ++d;
    if (*d == '>') {
        ++d;
        if (*d == '>') {
            ++d;
            *append = 1;
        }
    }
    while (*d == ' ')
        ++d;
    return d;
}

// The Windows names of the local printer and the built-in default: the print
// service's default destination.
bool is_local_printer(const char* d)
{
    for (const char* name : {"PRN", "PRN:", "LPT", "LPT:", "LOCAL", "/dev/prn"})
        if (ustreq(d, name))
            return true;
    return prefix_eqi(d, "LPT") && d[3] >= '1' && d[3] <= '9' && (d[4] == '\0' || (d[4] == ':' && d[5] == '\0'));
}

bool is_device_path(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// Errors of opening a device that may pass: a FIFO without a reader, a
// device busy or off line.
bool open_not_ready(int e) { return e == ENXIO || e == EBUSY || e == EAGAIN || e == EIO; }

// A device opens without blocking (a FIFO without a reader would wait for
// one) and is never created; the time-out bounds its writes.
FILE* open_device(const char* path, bool append)
{
    int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : 0);
    int fd;
    while ((fd = open(path, flags)) < 0) {
        int e = errno;
        if (e == EINTR)
            continue;
        if (!open_not_ready(e) || prtNotReady()) {
            errno = e;
            return nullptr;
        }
    }
    FILE* s = fdopen(fd, append ? "ab" : "wb");
    if (!s) {
        close(fd);
        return nullptr;
    }
    std::setvbuf(s, nullptr, _IONBF, 0);
    ftab_add(fd, path);
    prtCur->device = 1;
    return s;
}

void open_dest(const char* dest, const char* mode)
{
    errfile_set(dest);
    if (prefix_eqi(dest, "WIN:"))
        prtCur->job = spool_open(dest + 4, nullptr, nullptr, nullptr);
    else if (is_local_printer(dest))
        prtCur->job = spool_open(nullptr, nullptr, nullptr, nullptr);
    else if (prtIsDevice(dest) || is_device_path(dest))
        prtCur->stream = open_device(dest, mode[0] == 'a');
    else
        prtCur->stream = xfopen(dest, mode);
}

// QXPTO, else QXTIMEOUT, in seconds (default 1).
int write_timeout_ms()
{
    const char* to = getsetting("QXPTO");
    if (!to)
        to = getsetting("QXTIMEOUT");
    long secs = to ? std::strtol(to, nullptr, 10) : 1;
    secs = secs < 0 ? 0 : (secs > 86400 ? 86400 : secs);
    return static_cast<int>(secs * 1000);
}

int page_length() { return prtCur->plen > 0 ? prtCur->plen : 66; }

void screen_char(unsigned char c)
{
    if (c == '\f') {
        prtPause(0);
        return;
    }
    if (c < 32 && c != '\n')
        c = '.';
    tfunc(c);
    if (c == '\n') {
        prtCur->col = 0;
        ++prtCur->line;
        ++pj.screenlines;
    } else if (++prtCur->col >= scrwidth) {
        prtCur->col = 0;
        ++prtCur->line;
        ++pj.screenlines;
    }
    if (pj.screenlines >= PAGE_LINES && currow >= scrrows - 2)
        prtPause(0);
}

// The header guard, raised while the page-header callback runs.
class InHeader {
public:
    InHeader() { pj.inheader = 1; }
    ~InHeader() { pj.inheader = 0; }
    InHeader(const InHeader&) = delete;
    InHeader& operator=(const InHeader&) = delete;
};

void call_header()
{
    BrkCritical hold;
    {
        InHeader guard;
        prtCur->hdrfunc(prtCur->page);
    }
    hold.pop();
}

void run_postprint(const char* cmdline, long* code)
{
    if (pj.runsys) {
        *code = pj.runsys(cmdline);
        return;
    }
    pid_t pid = proc_start(proc_plan(cmdline), nullptr);
    if (pid < 0 || !proc_wait(pid, code))
        *code = -1;
}

// A job whose output failed while it opened (its init code, the page end of
// a reopen) is closed, and its open fails as one whose destination could not
// be opened.
prtRec* opened()
{
    if (!output_failed(prtCur))
        return prtCur;
    std::string dest = prtCur->dest.empty() ? prtCur->name : prtCur->dest;
    prtClose();
    seterr(-1, 0, dest.c_str());
    return nullptr;
}

} // namespace

prtRec* prtOpen()
{
    prtSetup();
    prtCancel = 0;
    if (prtJobOpen(prtCur)) {
        if (prtCur->dict[0])
            prtLoadCodes(prtCur->dict, 1, prtCodes);
        prtNewPage();
        prtCur->page = 1;
        send_init();
        prtCur->nopage = 0;
        return opened();
    }
    prtCur->nopage = 0;
    prtCur->device = 0;
    prtResolve(prtCur);
    const char* mode = prtCur->append ? "a" : "w";
    if (prtCur->local || prtCur->screen) {
        prtCur->stream = stdout;
        prtCur->job = nullptr;
    } else if (!prtCur->dest.empty()) {
        open_dest(prtCur->dest.c_str(), mode);
    } else if (prtCur->name[0]) {
        prtEntry e;
        if (prtFind(prtCur->name, &e) != 0) {
            seterr(68, 0, prtCur->name);
            return nullptr;
        }
        int append = 0;
        std::string dest = dest_marks(e.dest, &append);
        prtCur->append = append;
        prtCur->dest = dest;
        open_dest(dest.c_str(), append ? "a" : "w");
    }
    if (!prtJobOpen(prtCur)) {
        errsub = 0;
        errnum = -1;
        return nullptr;
    }
    if (prtCur->stream)
        prtCur->timeout = write_timeout_ms();
    if (prtCur->job) {
        prtCur->spooled = 1;
    } else if (prtCur->stream != stdout && prtIsDevice(prtCur->dest.c_str())) {
        if (is_chardev(prtCur->stream)) {
            if (is_remote_path(ftab_name(fileno(prtCur->stream))))
                prtCur->spooled = 1;
            else if (!prtCur->device)
                std::setvbuf(prtCur->stream, nullptr, _IONBF, 0);
        } else {
            prtCur->spooled = 1;
        }
    }
    // A spooled job ends its own pages and the screen has none; the record
    // may hold the mark from a job it opened before.
    prtCur->eject = !prtCur->spooled && !prtCur->screen;
    prtCur->page = 1;
    send_init();
    return opened();
}

namespace {

// The error of a write that failed before (failed), else of the close.
void close_failed(int handle, const std::string& name, int failed)
{
    int e = failed ? failed : errno;
    seterr(-1, handle, name.c_str());
    errno = e;
}

// Closes the spooler job or the stream; false with the error state set when
// a write had failed (failed, its error) or the last bytes or the job did not
// get through. The post-print command runs only for a disk file written whole.
bool end_output(FILE* stream, spoolJob* job, const std::string& dest, int failed)
{
    if (job) {
        bool ok = spool_close(job) == 0 && !failed;
        if (!ok)
            close_failed(0, dest, failed);
        return ok;
    }
    int fd = fileno(stream);
    const char* path = ftab_name(fd);
    std::string name = path ? path : "";
    struct stat st;
    bool disk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bool written = !std::ferror(stream) && !failed;
    ftab_del(fd);
    bool ok = xfclose(stream) == 0 && written;
    if (!ok)
        close_failed(fd, name, failed);
    else if (disk && !prtIsDevice(name.c_str()))
        prtPostPrint(name.c_str());
    return ok;
}

// The job's last page, its screen pause and its reset code; false when a
// write failed and left through the abort point.
bool finish_job(bool detach)
{
    try {
        if (prtCur->eject)
            prtNewPage();
        if (prtCur->screen) {
            prtPause(1);
            pj.screenlines = 0;
        }
        prtFlush();
        if (!detach) {
            send_reset();
            prtFlush();
        }
    } catch (const AbortJump&) {
        // The job is closed all the same; the failure is its result.
        return false;
    }
    return true;
}

// Marks a record whose close is under way. The end can begin at a wait
// inside it and close the record again: that close leaves the finishing to
// the one under way and only lets the output go.
class Closing {
public:
    explicit Closing(prtRec* rec) : rec_(rec) { rec_->closing = 1; }
    ~Closing() { rec_->closing = 0; }
    Closing(const Closing&) = delete;
    Closing& operator=(const Closing&) = delete;

private:
    prtRec* rec_;
};

} // namespace

int prtClose()
{
    if (!prtCur || !prtJobOpen(prtCur))
        return 0;
    prtRec* rec = prtCur;
    bool detach = rec->screen || rec->keepopen;
    bool ok = true;
    if (!rec->closing) {
        Closing closing(rec);
        ok = finish_job(detach);
    }
    if (!detach) {
        // A shared output keeps its failure for the level that closes it.
        int failed = take_failure(rec);
        FILE* stream = rec->stream;
        spoolJob* job = rec->job;
        // The record lets go of its output before the waits of the close
        // (the print command's end, the post-print command): a close that
        // comes meanwhile finds nothing left to close.
        prtForgetJob(rec);
        if (!rec->local) {
            ok = end_output(stream, job, rec->dest, failed) && ok;
        } else if (failed) {
            close_failed(STDOUT_FILENO, "", failed);
            ok = false;
        }
    }
    prtForgetJob(rec);
    return ok ? 0 : -1;
}

void prtChar(unsigned char c)
{
    prtRec* r = prtCur;
    if (!r)
        return;
    if (prtCancel) {
        if (c == '\n')
            ++r->line;
        else if (c == '\f')
            r->line = r->plen;
        return;
    }
    if (r->screen) {
        screen_char(c);
        return;
    }
    if (r->line == 0 && r->col == 0 && r->hdrfunc && r->hdron && !pj.inheader)
        call_header();
    if (c == '\n') {
        if (r->line >= r->lpp && !r->nopage) {
            prtNewPage();
            return;
        }
        ++r->line;
        r->col = 0;
        switch (r->eolmode) {
        case 2:
            prtChar('\r');
            return;
        case 3:
            break;
        case 4:
            prtChar('\\');
            break;
        default:
            prtChar('\r');
            break;
        }
    }
    if (prtCancel)
        return;
    write_byte(c);
    // A line end brings the column back to 0: its own carriage return or
    // backslash would else count as a column of the next line.
    if (c == '\b')
        --r->col;
    else if (c == '\r' || c == '\n')
        r->col = 0;
    else
        ++r->col;
}

void prtNewLine() { prtChar('\n'); }

void prtString(const char* text)
{
    for (; *text; ++text)
        prtChar(static_cast<unsigned char>(*text));
}

void prtBytes(const char* bytes, int n)
{
    for (int i = 0; i < n; ++i)
        prtChar(static_cast<unsigned char>(bytes[i]));
}

void prtMsgBuf() { prtString(msgbuf); }

void prtRawChar(unsigned char c)
{
    if (!prtCur || prtCur->screen || prtCancel)
        return;
    write_byte(c);
}

void prtFlush()
{
    if (prtCur && prtCur->stream && !output_failed(prtCur) && std::fflush(prtCur->stream) != 0)
        write_failed(fileno(prtCur->stream));
}

void prtForgetJob(prtRec* rec)
{
    rec->stream = nullptr;
    rec->job = nullptr;
    rec->spooled = 0;
    rec->device = 0;
}

void prtNewPage()
{
    prtRec* r = prtCur;
    BrkContext ctx;
    brk_set_handler(brk_handler);
    try {
        // A partial line on line 0 has begun the page as well.
        bool begun = r->line > 0 || (r->line == 0 && r->col > 0);
        if (!r->nopage && begun) {
            r->line %= page_length();
            // The screen has no page to eject: its page only ends.
            if (!r->screen && (r->line != 0 || r->col > 0)) {
                if (r->useff) {
                    prtChar('\f');
                } else {
                    int n = page_length() - r->line;
                    r->line = -n - 1;
                    for (int i = 0; i < n; ++i)
                        prtChar('\n');
                }
            }
        } else if (!r->nopage) {
            return;
        }
    } catch (const BreakJump&) {
        brk_mark();
    }
    r->line = 0;
    r->col = 0;
    ++r->page;
    ctx.pop();
}

int prtHeader(const char* title)
{
    prtRec* r = prtCur;
    if (r->line > 0 && r->line < r->lpp)
        return 0;
    prtNewPage();
    std::string text = std::string(title) + "   Page " + std::to_string(r->page) + "\n\n";
    prtString(text.c_str());
    return 1;
}

int prtEnd()
{
    int result = 0;
    if (prtCur->spooled || prtCur->screen || getsetting("QXPOSTPRINT"))
        result = prtClose();
    else if (prtCur->eject && prtJobOpen(prtCur))
        prtNewPage();
    prtCancel = 0;
    return result;
}

void prtInit() { send_init(); }
void prtReset() { send_reset(); }
void prtUncancel() { prtCancel = 0; }
void prtCopy(prtRec* rec) { *rec = *prtCur; }

void prtPageCopy(const prtRec* rec)
{
    if (!prtJobOpen(rec))
        return;
    prtCur->nopage = rec->nopage;
    prtCur->pageset = rec->pageset;
    prtCur->lpp = rec->lpp;
    prtCur->plen = rec->plen;
    prtCur->width = rec->width;
}

void prtSave()
{
    prtSetup();
    pj.save = *prtCur;
}

prtRec* prtSetCode(int command, const char* text)
{
    prtSetup();
    const char* t = text ? text : "";
    while (*t == ' ')
        ++t;
    if (command != 6) {
        prtClose();
        for (int slot : {SLOT_PRINTER, SLOT_DEST, SLOT_LOCAL, SLOT_SCREEN})
            prtSet(slot, 6, nullptr);
    }
    switch (command) {
    case 0:
    case 1:
        prtSet(SLOT_DEST, 6, t);
        break;
    case 2:
        prtSet(SLOT_LOCAL, 6, "1");
        break;
    case 3:
        prtSet(SLOT_SCREEN, 6, "1");
        break;
    case 4:
    case 5:
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            const prtSlot& saved = pj.save.slots[slot];
            prtCur->slots[slot].level = -1;
            prtSet(slot, saved.level, saved.text.empty() ? nullptr : saved.text.c_str());
        }
        break;
    case 6:
        if (!prtJobOpen(prtCur)) {
            prtSet(SLOT_DICT, 6, t);
        } else if (int r = prtLoadCodes(t, 1, prtCodes); r != 0) {
            prtDictWarning(t, r);
            prtDropCodes();
            prtCur->dict[0] = '\0';
        } else {
            prtSet(SLOT_DICT, 6, t);
            std::snprintf(prtCur->dict, sizeof prtCur->dict, "%s", t);
        }
        break;
    case 7:
        prtSelect(t, 6);
        break;
    default:
        break;
    }
    if (command == 5 || command == 6)
        return prtCur;
    return prtOpen();
}

void prtPrinting(int row)
{
    centermsg(" Printing ... ", row);
    scrflush();
}

void prtPause(int final)
{
    if (pj.exiting)
        return;
    clreol(SCR_LASTROW);
    if (final) {
        while (pollkey() != 0) {
        }
        showmsg(" \\r End \\r ", SCR_LASTROW, 0);
    }
    const char* prompt = " \\r Press any key to continue \\r ";
    showmsg(prompt, SCR_LASTROW, (SCR_COLS - msglen(prompt)) / 2);
    int key = getkey_cursor();
    pj.screenlines = key == 13 ? PAGE_LINES - 1 : 0;
    cursor_to(SCR_LASTROW, 0);
    tfunc(K_CLEL);
    scrflush();
}

int prtNotReady()
{
    // Nobody is asked once the end runs: the job counts as cancelled.
    if (sig_end_running()) {
        prtCancel = 1;
        return 1;
    }
    ringbell();
    char text[160];
    std::snprintf(text, sizeof text, "%s\n\n%s", "        \\r Printer not ready \\r",
                  "Do you wish to cancel the printing?");
    static const int keys[] = {'Y', 'N', 0};
    int key = msgbox(text, -1, -1, keys, "Press \\{Y} or \\{N} ", nullptr, WIN_ERROR);
    if (upcase(key) == 'Y') {
        prtCancel = 1;
        return 1;
    }
    return 0;
}

void prtPostPrint(const char* path)
{
    const char* cmd = getsetting("QXPOSTPRINT");
    if (!cmd)
        return;
    bool blank = true;
    for (const char* p = cmd; *p; ++p)
        blank = blank && *p == ' ';
    if (blank || (cmd[0] == '\\' && cmd[1] == '/'))
        return;
    bool verbose = cmd[0] == '@';
    if (verbose)
        ++cmd;
    std::string cmdline = std::string(cmd) + " " + proc_quote(path);
    BrkCritical hold;
    cursor_to(22, 0);
    tfunc(K_CRON);
    scrflush();
    console_reset();
    if (verbose)
        con_puttext(("\r\nQXPOSTPRINT:\r\ncmdline: " + cmdline + "\r\n").c_str());
    long code = 0;
    run_postprint(cmdline.c_str(), &code);
    con_overwritten();
    if (verbose) {
        char text[48];
        std::snprintf(text, sizeof text, "exitvalue: %ld\r\n", code);
        con_puttext(text);
        con_puttext("Press any key to continue . . . ");
        // The full repaint comes after the key: the operator reads the
        // command's lines first.
        con_setmodes();
        getkey();
    }
    console_prog();
    tfunc(K_COFF);
    scrredraw();
    hold.pop();
}

int prtIsDevice(const char* name)
{
    if (prefix_eqi(name, "/DEV/") || prefix_eqi(name, "\\DEV\\"))
        return 1;
    if (ustreq(name, "PRN") || ustreq(name, "LPT"))
        return 1;
    return prefix_eqi(name, "LPT") && name[3] >= '1' && name[3] <= '9' && name[4] == '\0';
}

int prtIsRemote(int handle) { return is_remote_path(ftab_name(handle)); }

void prtLocal(int on)
{
    if (!remote_dialogs() || !prtCur || !prtCur->local)
        return;
    std::fflush(stdout);
    tfunc(on ? 290 : 291);
    std::fflush(stdout);
}

// The errors of a printer that may come back: not ready, off line, timed out.
int prt_error_ok()
{
    int e = errno;
    switch (e) {
    case EAGAIN:
    case EBUSY:
    case EIO:
    case ENXIO:
    case ENODEV:
    case ETIMEDOUT:
        return 1;
    default:
        break;
    }
    if (getyesno("QXNTPRTERR", 0)) {
        char text[64];
        std::snprintf(text, sizeof text, "Printer error %ld", static_cast<long>(e));
        errpopup(text);
    }
    // The failure's error, not that of the settings lookup, is reported.
    errno = e;
    return 0;
}

void prt_set_exiting(int on) { pj.exiting = on; }
void prt_set_runsys(PrtRunHook hook) { pj.runsys = hook; }

void prtjob_reset_for_test()
{
    prtCancel = 0;
    pj = PrtJob();
}

std::vector<StateBytes> prtjob_state_for_test() { return {state_bytes("prtCancel", prtCancel), state_bytes("pj", pj)}; }
