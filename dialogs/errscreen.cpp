#include "dialogs/errscreen.h"
#include "dialogs/modreset.h"

#include "base/abortpt.h"
#include "base/basehooks.h"
#include "base/casetab.h"
#include "base/errreport.h"
#include "base/errstate.h"
#include "base/settings.h"
#include "base/syshelp.h"
#include "base/xfile.h"
#include "terminal/conlayer.h"
#include "terminal/keyinput.h"
#include "terminal/keystr.h"
#include "terminal/keytab.h"
#include "terminal/prthooks.h"
#include "dialogs/msgbox.h"
#include "dialogs/remote.h"
#include "dialogs/prompt.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The whole-screen popup of one report, announced to the client.
class PopupGuard {
public:
    explicit PopupGuard(RemoteDialogs* remote) : remote_(remote)
    {
        if (remote_)
            remote_->popup_rect(0, 0, SCR_COLS, SCR_ROWS, true);
    }
    ~PopupGuard()
    {
        if (remote_)
            remote_->popup_rect(0, 0, SCR_COLS, SCR_ROWS, false);
    }
    PopupGuard(const PopupGuard&) = delete;
    PopupGuard& operator=(const PopupGuard&) = delete;

private:
    RemoteDialogs* remote_;
};

struct ErrScreen {
    int errkey = -1; // the QXERRKEY character once read; 0 when unset
    char prompt[96];
};

ErrScreen es;

void to_screen(const char* text) { tputstr(text); }

// Typed-ahead keys may be a password: the log notes each one without its value.
void discard_keys_logged()
{
    while (pollkey() != 0)
        errlog(" *");
}

int popup_errbox(const char* text)
{
    keystr_parse(nullptr, -1);
    flushin();
    return errpopup(text);
}

int operator_answer(const char* msg, int allow_cancel)
{
    const char* prompt = errkey_prompt(allow_cancel);
    errlog(allow_cancel ? "getkey 1 loop to clear input" : "getkey 0 loop to clear input");
    discard_keys_logged();
    errlog("done");
    for (;;) {
        showmsg(prompt, SCR_LASTROW, 1);
        errlog("waiting for input");
        for (;;) {
            int k = getkey_cursor();
            if (k < 0 && !con_input_alive())
                return 0; // the terminal is gone: nobody can answer
            k = errkey_map(upcase(mapanswer(k, nullptr)));
            if (isenterkey(k))
                return allow_cancel ? 1 : 0;
            if (k == 'X' && allow_cancel)
                return 0;
            if (k == 'H') {
                errhardcopy(msg);
                break;
            }
        }
    }
}

int unattended()
{
    errlog("isatty is false");
    tputstr("\nStandard Input Redirected\n");
    if (scrimage.scrlive)
        scrflush();
    errlog("sleeping for 10 seconds");
    sleep_ms(10000);
    errlog("done");
    return 0;
}

} // namespace

void errscreen_install()
{
    basehooks().report = errreport_screen;
    basehooks().screen_out = to_screen;
    basehooks().errpopup = popup_errbox;
}

int errreport_screen(const char* msg, int allow_cancel)
{
    RemoteDialogs* remote = remote_dialogs();
    // Every report closes the popup it opened, also a nested one.
    PopupGuard popup(remote);
    if (remote)
        errlog("scraper active");
    if (!errstate.noflush) {
        errlog("calling flushin()");
        flushin();
        errlog("done");
        tfunc(K_CLSC);
        std::fflush(stdout);
    }
    errlog("ringbell");
    ringbell();
    errlog("calling showerr");
    showerr(stderr, msg);
    errlog("done");
    return (is_chardev(stdin) || remote) ? operator_answer(msg, allow_cancel) : unattended();
}

void errkey_init()
{
    const char* v = getsetting("QXERRKEY");
    es.errkey = v && v[0] ? static_cast<unsigned char>(v[0]) : 0;
}

const char* errkey_prompt(int allow_cancel)
{
    if (es.errkey < 0)
        errkey_init();
    if (!es.errkey)
        return allow_cancel
                   ? "\\{}Press \\{H::Hardcopy}-Hardcopy \\{X::Cancel}-Cancel \\{\\KZ:[ENTR]:Continue}-Continue "
                   : "\\{}Press \\{H::Hardcopy}-Hardcopy \\{\\KZ:[ENTR]:Continue}-Continue ";
    if (allow_cancel)
        std::snprintf(es.prompt, sizeof es.prompt,
                      "Press \\R H \\R For Hardcopy, \\R X \\R To Cancel, \\R %c \\R To Continue ", es.errkey);
    else
        std::snprintf(es.prompt, sizeof es.prompt, "Press \\R H \\R For Hardcopy, \\R %c \\r To Continue ",
                      es.errkey);
    return es.prompt;
}

int errkey_map(int key)
{
    if (es.errkey < 0)
        errkey_init();
    if (!es.errkey)
        return key;
    if (isenterkey(key))
        return 0;
    if (upcase(key) == upcase(es.errkey))
        return 13;
    return key;
}

void flushin()
{
    while (pollkey() != 0) {
    }
}

namespace {

// A print job for the hardcopy. A failed write while it opens (the printer's
// init code) leaves through the abort point: a printer that did not open,
// whose job is closed.
bool open_print_job()
{
    AbortPoint armed;
    try {
        return prthook_open();
    } catch (const AbortJump&) {
        prthook_close();
        return false;
    }
}

// The report on its destination; false when the printer failed, and the
// rest of the report is not printed.
bool print_report(FILE* target, const char* msg)
{
    AbortPoint armed;
    try {
        if (errstate.hcheading && errstate.hcheading[0]) {
            std::snprintf(msgbuf, sizeof msgbuf, "%s - ", errstate.hcheading);
            errout(target);
        }
        std::snprintf(msgbuf, sizeof msgbuf, "%.5s %s\n", timestr(), datestr());
        errout(target);
        showerr(target, msg);
    } catch (const AbortJump&) {
        return false;
    }
    return true;
}

void hardcopy_message(const char* text)
{
    tputstr(text);
    scrflush();
    sleep_ms(5000);
}

} // namespace

void errhardcopy(const char* msg)
{
    clreol(SCR_LASTROW);
    scrputs(" Printing ... ", 14, SCR_LASTROW, 1);
    if (!errstate.stdout_released && saved_emfile())
        stdout_release();
    FILE* dest = nullptr;
    bool job = false;
    if (const char* spool = getsetting("QXSPOOL"))
        dest = xfopen_text(spool, "w");
    else
        job = open_print_job();
    if (!dest && !job) {
        hardcopy_message("Cannot Open Printer");
    } else {
        // A print job takes the report through errout; any stream but the
        // screen's stands for it.
        errstate.printing = job;
        bool printed = print_report(job ? stdout : dest, msg);
        if (job) {
            printed = prthook_close() && printed;
        } else {
            bool written = !std::ferror(dest);
            printed = xfclose(dest) == 0 && written && printed;
        }
        if (!printed)
            hardcopy_message("Hardcopy Failed");
    }
    errstate.printing = 0;
    stdout_reopen();
    clreol(SCR_LASTROW);
}

// Only the descriptor is closed; the stream stays valid for the reopen.
// A client link on standard output is never cut.
void stdout_release()
{
    RemoteDialogs* remote = remote_dialogs();
    if (remote && remote->owns_stdout())
        return;
    std::fflush(stdout);
    close(STDOUT_FILENO);
    errstate.stdout_released = 1;
}

void stdout_reopen()
{
    if (!errstate.stdout_released)
        return;
    errstate.stdout_released = 0;
    int fd = open(errstate.noflush ? "/dev/null" : "/dev/tty", O_WRONLY);
    if (fd >= 0 && fd != STDOUT_FILENO) {
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    if (fd < 0) {
        std::fputs("Cannot Open Standard Output", stderr);
        std::fflush(stderr);
        con_overwritten();
        sleep_ms(5000);
    }
}

void errscreen_reset_for_test() { es = ErrScreen{}; }

std::vector<StateBytes> errscreen_state_for_test() { return {state_bytes("es", es)}; }
