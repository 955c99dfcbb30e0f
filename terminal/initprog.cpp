#include "terminal/initprog.h"
#include "terminal/modreset.h"

#include "base/basehooks.h"
#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/errreport.h"
#include "base/errstate.h"
#include "base/settings.h"
#include "base/syshelp.h"
#include "base/xmem.h"
#include "platform/signals.h"
#include "platform/term.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keyinput.h"
#include "terminal/keymap.h"
#include "terminal/keytab.h"
#include "terminal/prthooks.h"
#include "terminal/scrimage.h"
#include "terminal/termhooks.h"
#include "terminal/termstate.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

struct EndState {
    bool running = false;
    int code = 0;
    int step = 0; // the next step of the end
};

EndState ends;

// SIGTERM and SIGHUP end the program in order at the wait that notices them.
[[noreturn]] void end_by_signal(int sig) { endprog(128 + sig); }

// A lost terminal ends the program the same way, so no key loop spins on
// it; a hang-up that took the terminal away gives its own code.
void input_lost()
{
    sig_end_check();
    endprog(1);
}

void default_break() { endprog(128 + SIGINT); }

void bell()
{
    if (TermClient* client = termclient())
        client->bell();
    else
        con_bell();
}

void install_hooks()
{
    nomem_on_new();
    BaseHooks& h = basehooks();
    h.console_reset = console_reset;
    h.bell = bell;
    h.overwritten = con_overwritten;
    h.brk_default = default_break;
    if (termhooks().report_install)
        termhooks().report_install();
    set_input_lost_handler(input_lost);
    sig_startup(end_by_signal);
}

void raise_file_limit()
{
    int files = getnumber("QXFILES", 20);
    if (files <= 20)
        return;
    rlimit lim;
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0)
        return;
    rlim_t want = static_cast<rlim_t>(files);
    if (lim.rlim_max != RLIM_INFINITY && want > lim.rlim_max)
        want = lim.rlim_max;
    if (want > lim.rlim_cur) {
        lim.rlim_cur = want;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

void read_display_settings()
{
    DisplaySettings& d = display;
    d.nobox = getyesno("QXNOBOX", 0);
    d.showrowcol = getyesno("QXSHOWROWCOL", 1);
    d.dropshadow = getyesno("QXDROPSHADOW", 0);
    d.shadowattr = getnumber("QXSHADOWCOLOR", 8) & 0xFF;
    d.graphmode = getnumber("QXGRAPHMODE", 0);
    d.insertmode = getyesno("QXINSERTMODE", 0) ? 2 : 0;
    d.memoinsertmode = getyesno("QXMEMOINSERTMODE", 0);
    d.mousepath = getyesno("QXMOUSEPATH", 1);
    if (!d.dropshadow || !colorflag) {
        d.shadowcols = 0;
        d.shadowrows = 0;
    }
    if (const char* ps = getsetting("QXPS"))
        std::snprintf(d.ps, sizeof d.ps, "%s", ps);
    d.needenter = getyesno("QXME", 0);
    d.umaskval = getnumber("QXUMASK", 127);
    d.dos = getyesno("QXDOS", 0);
    std::memset(d.qual, 0, sizeof d.qual);
    if (const char* q = getsetting("QXQUAL"))
        std::strncpy(d.qual, q, sizeof d.qual);
}

void set_glyphs()
{
    int eof = getnumber("QXEOF", 17);
    if (eofcode < 32)
        linedraw[eofcode] = static_cast<unsigned char>(eof);
    linedraw[19] = static_cast<unsigned char>(getnumber("QXEOP", eof));
}

std::string* report_text = nullptr; // collects a report for standard error

void collect_report(const char* text) { *report_text += text; }

// No console to show the report on: the report is logged as every other,
// and its text goes to standard error in lines that the terminal does not
// break inside a word.
class ReportCollected {
public:
    ReportCollected() : saved_(basehooks())
    {
        report_text = &text_;
        basehooks().report = nullptr;
        basehooks().screen_out = collect_report;
    }
    ~ReportCollected()
    {
        basehooks() = saved_;
        report_text = nullptr;
    }
    ReportCollected(const ReportCollected&) = delete;
    ReportCollected& operator=(const ReportCollected&) = delete;
    const std::string& text() const { return text_; }

private:
    BaseHooks saved_;
    std::string text_;
};

void report_without_console(const char* msg)
{
    std::string text;
    {
        ReportCollected report;
        qxerror(msg, 0);
        text = report.text();
    }
    std::fprintf(stderr, "%s\n", con::wrap_words(text, con_text_width()).c_str());
}

int start(int mode)
{
    termmode = mode;
    install_hooks();
    int r = terminit();
    if (r == 0)
        return 0;
    if (r == -1 && !con_backend_open()) {
        report_without_console("Cannot initialize program: ");
        std::exit(1);
    }
    qxerror("Cannot initialize program: ", 0);
    console_reset();
    con_detach();
    std::exit(1);
}

} // namespace

int initprog() { return start(1); }
int initprog_plain() { return start(0); }

int terminit()
{
    if (colorflag && getyesno("QXMONO", 0))
        colorflag = 0;
    load_colors();
    const TermHooks& th = termhooks();
    if (th.client_start)
        th.client_start();
    brk_enable();
    if (th.client_init)
        th.client_init();
    struct sigaction sa = {};
    sa.sa_handler = sigbreak_handler;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGQUIT, &sa, nullptr);
    con_getsize();
    bool planes = scr_alloc(concols * conrows) == 0;
    if (con_open() < 0) {
        errnum = con_open_errnum();
        errstate.extra = con_error_text();
        errfile_set(con_device());
        return -1;
    }
    if (!planes) {
        errnum = 14;
        errstate.extra = "Cannot allocate screen image";
        return 1;
    }
    raise_file_limit();
    scrfill(' ', attrnormal, SCR_CELLS, 0, 0);
    attrcur = attrnormal;
    read_display_settings();
    prthook_setup();
    lastkeyname = nullptr;
    scrwidth = SCR_COLS;
    scrrows = SCR_ROWS;
    scrdirty(0, 0, SCR_CELLS);
    tfunc(K_COFF);
    scrhold();
    if (const char* keys = getsetting("QXKEYTAB"); keys && *keys && loadkeys(keys) != 0)
        return 4;
    if (const char* lang = getsetting("QXLANG"); lang && *lang && load_colfile(lang) != 0)
        return 5;
    set_glyphs();
    int rate = getnumber("QXREFRESHRATE", 1);
    display.refreshrate = rate < 1 ? 1 : (rate > 60 ? 60 : rate);
    errnum = 0;
    return 0;
}

namespace {

void end_leftovers()
{
    if (termhooks().leftovers)
        termhooks().leftovers();
}

void end_screen()
{
    attrnormal = 7;
    scrflush();
    if (!std::getenv("QXCF"))
        scrfilla(7, CON_CELLS, 0, 0);
    cursor_to(CON_ROWS - 1, 0);
    scrflush();
}

void end_client()
{
    if (termhooks().client_shutdown)
        termhooks().client_shutdown(ends.code);
}

void end_console()
{
    console_reset();
    con_detach();
}

void (*const end_steps[])() = {end_leftovers, prthook_pop_all, end_screen, end_client, end_console};
constexpr int END_STEPS = static_cast<int>(sizeof end_steps / sizeof end_steps[0]);

} // namespace

// Something that ends the program while the end runs (a wait the end gave
// up, a link that failed meanwhile) leaves the step it came from: the end
// goes on with the next step, with the code it began with.
void endprog(int code)
{
    if (!ends.running) {
        ends.running = true;
        ends.code = code;
    }
    while (ends.step < END_STEPS)
        end_steps[ends.step++]();
    std::exit(ends.code);
}

void initprog_reset_for_test() { ends = EndState(); }

std::vector<StateBytes> initprog_state_for_test() { return {state_bytes("ends", ends)}; }

// The break signal from outside (Ctrl-Break has no key on a terminal).
void sigbreak_handler(int)
{
    brkpending = 1;
    con::wake_input();
}
