#include "menu/runcmd.h"

#include "base/brkctx.h"
#include "base/errreport.h"
#include "base/errstate.h"
#include "client/client.h"
#include "menu/runwait.h"
#include "platform/process.h"
#include "terminal/conlayer.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern char** environ;

namespace {

// A Ctrl-C typed while the child ran stays pending for the key wait after
// the run; the pause and the report of the run itself do not take it, so
// the report of a child that the break ended still waits for its key.
class BreakHeld {
public:
    BreakHeld() = default;
    ~BreakHeld()
    {
        if (held_)
            brkpending = 1;
    }
    BreakHeld(const BreakHeld&) = delete;
    BreakHeld& operator=(const BreakHeld&) = delete;
    void take()
    {
        held_ = held_ || brkpending;
        brkpending = 0;
    }

private:
    bool held_ = false;
};

struct Outcome {
    long result = 0;
    const char* operation = nullptr; // why the run failed; none for a child's exception
    long syserr = 0;
};

// Puts the console title back however the run is left, a break in the
// pause included; an end at a signal leaves it to console_reset.
class TitleKeeper {
public:
    TitleKeeper() : saved_(con_savetitle() != 0) {}
    ~TitleKeeper()
    {
        if (saved_)
            con_restoretitle();
    }
    TitleKeeper(const TitleKeeper&) = delete;
    TitleKeeper& operator=(const TitleKeeper&) = delete;

private:
    bool saved_;
};

Outcome run_child(const ProcPlan& plan)
{
    Outcome out;
    std::unique_ptr<char, decltype(&std::free)> env(mkenvblock(environ), &std::free);
    pid_t pid = proc_start(plan, env.get());
    if (pid < 0) {
        out.operation = "CreateProcess()";
        out.syserr = errno;
        out.result = -1;
        return out;
    }
    long code = 0;
    bool waited = proc_wait(pid, &code);
    if (!waited) {
        out.operation = "GetExitCodeProcess()";
        out.syserr = errno;
        out.result = -1;
        return out;
    }
    out.result = code;
    return out;
}

// The client's button depth to restore after the run; 0 for none.
int client_before()
{
    if (!client_active())
        return 0;
    int depth = std::max(client_button_save(), 0);
    client_childrun();
    return depth;
}

void client_after(const char* pause, int depth)
{
    if (pause)
        client_rawprompt(pause);
    client_resync();
    if (depth > 0)
        client_button_restore(depth);
}

void local_pause(const char* pause)
{
    con_puttext("\n\n");
    showmsg(pause, SCR_LASTROW, 0);
    run_wait_enter();
}

// Sends a text of any length to the error output, msgbuf at a time.
void errout_text(const std::string& text)
{
    const size_t step = sizeof msgbuf - 1;
    for (size_t at = 0; at < text.size(); at += step) {
        size_t n = std::min(step, text.size() - at);
        std::memcpy(msgbuf, text.data() + at, n);
        msgbuf[n] = '\0';
        errout(stderr);
    }
}

void report(const Outcome& out, const std::string& comspec, const char* command)
{
    char exception[48];
    std::snprintf(exception, sizeof exception, "Exception error %ld in process", out.result);
    const char* what = out.operation ? out.operation : exception;
    cursor_to(0, 0);
    std::snprintf(msgbuf, sizeof msgbuf, "%s failed %ld(0x%08lx)\n", what, out.syserr,
                  static_cast<unsigned long>(out.syserr));
    errout(stderr);
    errout_text("comspec=\"" + comspec + "\"\n");
    errout_text("command=\"" + std::string(command) + "\"\n");
    errout_text("Press Enter:");
    run_wait_enter();
}

} // namespace

long runcmd(const char* command, const char* pause)
{
    if (!command)
        return 0;
    std::string line = command;
    proc_first_word_slashes(line.data());
    ProcPlan plan = proc_plan(line.c_str());
    Outcome out;
    BreakHeld brk;
    {
        TitleKeeper title;
        int depth = client_before();
        out = run_child(plan);
        // What the child left on the terminal stays, but dalvo no longer knows it.
        con_overwritten();
        brk.take();
        if (client_active())
            client_after(pause, depth);
        else if (pause)
            local_pause(pause);
    }
    if (out.result < 0)
        report(out, plan.interpreter, line.c_str());
    return out.result;
}

long runsys(const char* command) { return runcmd(command, nullptr); }

char* mkenvblock(char** environment)
{
    size_t size = 1;
    for (char** e = environment; e && *e; ++e)
        size += std::strlen(*e) + 1;
    char* block = static_cast<char*>(std::malloc(size));
    if (!block)
        return nullptr;
    char* at = block;
    for (char** e = environment; e && *e; ++e) {
        size_t n = std::strlen(*e) + 1;
        std::memcpy(at, *e, n);
        at += n;
    }
    *at = '\0';
    return block;
}
