/*
 * Produces the operator's error report. qxerror copies the error state and errno into er.saved and
 * logs the message. Inside a break context, it hands the message to the report hook or prints it
 * to standard error with showerr, then clears the error state. showerr lays out the report from
 * that copy and the live error state and ends with the matching text from the errmsg file, found
 * by marker. All output passes through emit into msgbuf and then errout, which routes it to the
 * screen hook, the print hook or a file.
 */
#include "base/errreport.h"
#include "base/modreset.h"

#include "base/basehooks.h"
#include "base/brkctx.h"
#include "base/errstate.h"
#include "base/lineio.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "base/syshelp.h"
#include "base/xfile.h"
#include "base/xmem.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// What the report shows, copied before it does any I/O.
struct Saved {
    int sys_errno;
    int errnum;
    int errsub;
    char errfile[512];
    int platform_code;
    char* platform_text; // fetched only when the system error has no errno form
};

struct ErrReport {
    FILE* log;
    Saved saved;
    std::string msgfile;
    int depth; // reports in progress
    // Result buffer of errtext; each call overwrites it.
    char errtextbuf[256];
    char datebuf[16], timebuf[16], datetimebuf[24];
};

ErrReport er = {};

// Indexed by errstate.function in the error 41 layout; slot 0 is unused.
const char* const program_names[14] = {
    "", "Define", "Input", "Update", "Report", "Query", "Sort", "Index",
    "Import", "Export", "Reorganise", "Restore", "Backup", "Utility",
};

void save_state()
{
    Saved& s = er.saved;
    // errno is read first, before any call below can change it.
    s.sys_errno = errno;
    s.errnum = errstate.errnum;
    s.errsub = errstate.errsub;
    std::memcpy(s.errfile, errstate.errfile, sizeof s.errfile);
    s.errfile[sizeof s.errfile - 1] = '\0';
    s.platform_code = last_error();
    // The text from the previous report is freed before the slot is refilled.
    xfree(s.platform_text);
    s.platform_text = s.sys_errno == -1 ? last_error_text(s.platform_code) : nullptr;
}

// Formats one report line into msgbuf and writes it; a line longer than
// msgbuf goes out in msgbuf-sized pieces rather than being cut.
void emit(FILE* target, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // The first vsnprintf consumes ap, so a copy is kept to format the whole line a second time.
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(msgbuf, sizeof msgbuf, fmt, ap);
    va_end(ap);
    // n >= sizeof msgbuf means the text was cut. With a 100-byte msgbuf, a 250-character line goes
    // out as pieces of 99, 99 and 52.
    if (n >= 0 && static_cast<size_t>(n) >= sizeof msgbuf) {
        std::string whole(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(whole.data(), whole.size(), fmt, again);
        for (size_t at = 0; at < static_cast<size_t>(n); at += sizeof msgbuf - 1) {
            std::snprintf(msgbuf, sizeof msgbuf, "%s", whole.c_str() + at);
            errout(target);
        }
    } else if (n > 0) {
        // Only a non-empty line is written; an empty result or a formatting error writes nothing.
        errout(target);
    }
    va_end(again);
}

bool is_screen(FILE* target) { return target == nullptr || target == stderr; }

const char* path_of(int handle)
{
    // Handles of 0 and below name no file, so callers fall back to errfile.
    const char* p = handle > 0 ? ftab_name(handle) : nullptr;
    return p;
}

// "On File:" naming the errfile first, or the file behind errsub first.
void file_line(FILE* target, bool errfile_first)
{
    const Saved& s = er.saved;
    const char* sub = path_of(s.errsub);
    const char* path;
    if (errfile_first)
        path = s.errfile[0] ? s.errfile : (sub ? sub : "");
    else
        path = sub ? sub : s.errfile;
    emit(target, "\nOn File: %s\n", path);
}

void system_part(FILE* target)
{
    const Saved& s = er.saved;
    // Without a context the system text is prefixed by the file. With a context, the context comes
    // first; when a file is also named, this layout returns before the open-file list.
    if (!errstate.ctxflag) {
        const char* sub = path_of(s.errsub);
        showerr_syserr(target, sub ? sub : s.errfile);
        showerr_detail(target);
    } else if (s.errfile[0]) {
        emit(target, "\nOn File: %s\n", s.errfile);
        showerr_context(target);
        showerr_detail(target);
        emit(target, "\n");
        showerr_syserr(target, nullptr);
        return;
    } else {
        showerr_context(target);
        emit(target, "\n\n");
        showerr_syserr(target, nullptr);
    }
    // When descriptors run out, the report lists every file the program holds open.
    if (s.sys_errno == EMFILE)
        showerr_openfiles(target);
}

void own_part(FILE* target)
{
    const Saved& s = er.saved;
    // The error numbers are grouped by which parts of the layout they show; every group ends with
    // the message text below.
    switch (s.errnum) {
    case 1: case 2: case 19: case 21: case 33: case 60:
        // Error 19 may carry its own text in errstate.err19, shown ahead of the file line.
        if (s.errnum == 19 && errstate.err19 && errstate.err19[0])
            emit(target, "\n%s\n", errstate.err19);
        file_line(target, true);
        if (errstate.ctxflag)
            showerr_context(target);
        showerr_detail(target);
        break;
    case 6:
        showerr_context(target);
        showerr_detail(target);
        break;
    case 27:
        if (errstate.argv && errstate.argc > 0) {
            emit(target, "\nCommand Line: ");
            for (int i = 0; i < errstate.argc; ++i)
                emit(target, "%s ", errstate.argv[i] ? errstate.argv[i] : "");
            emit(target, "\n");
        }
        if (errstate.argtext && errstate.argtext[0])
            emit(target, "Argument = %s\n", errstate.argtext);
        break;
    case 34: case 35: case 40:
        if (errstate.erredit && errstate.erredit[0])
            emit(target, "\nEdit Name: %s\n", errstate.erredit);
        showerr_detail(target);
        break;
    case 41:
        // The program's name is shown only for function numbers that have an entry in
        // program_names.
        if (errstate.function >= 1 && errstate.function <= 13)
            emit(target, "\n%s Function Running On This File\n", program_names[errstate.function]);
        showerr_detail(target);
        break;
    default:
        file_line(target, false);
        if (errstate.ctxflag)
            showerr_context(target);
        showerr_detail(target);
        break;
    }
    emit(target, "\n");
    // When the message file has no text for the number, the bare number is shown instead.
    if (!errmsgtext(target, s.errnum, 0))
        emit(target, "\nZarnel Error Number: %d\n", s.errnum);
}

void openfile_entry(int, const char* path, void* arg)
{
    // The pair holds the target and the count so far. The count numbers entries from 1 and decides
    // the separator, so on the screen the second entry reads ",  2 : path".
    auto* st = static_cast<std::pair<FILE*, int>*>(arg);
    if (st->second > 0)
        emit(st->first, is_screen(st->first) ? ",  " : "\n");
    ++st->second;
    emit(st->first, "%d : %s", st->second, path ? path : "");
}

const char* msgfile_path()
{
    // Built once from progdir() and kept, so later reports reuse the same path.
    if (er.msgfile.empty())
        er.msgfile = std::string(progdir()) + "/zr/lib/errmsg";
    return er.msgfile.c_str();
}

bool begins_marker(const char* line)
{
    return (line[0] == '#' && line[1] == '#') || (line[0] == '$' && line[1] == '$') ||
           (line[0] == '^' && line[1] == '^');
}

const char* ctime_now()
{
    std::time_t t = std::time(nullptr);
    // Static, so every caller shares the result until the next call.
    static char buf[32];
    std::tm tm;
    localtime_r(&t, &tm);
    // Follows ctime's fixed layout with a space-padded day, so datestr and datetimestr can cut
    // fields at fixed offsets.
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y\n", &tm);
    return buf;
}

// A report raised while a report runs keeps the outer report's state: it
// only goes to the log and the standard error stream.
int nested_report(const char* msg)
{
    errlog(msg ? msg : "");
    std::fprintf(stderr, "\n%s\n", msg ? msg : "");
    std::fflush(stderr);
    // The direct write to stderr bypasses the screen image, so the overwritten hook is called.
    if (basehooks().overwritten)
        basehooks().overwritten();
    return 0;
}

} // namespace

int qxerror(const char* msg, int allow_cancel)
{
    // A report raised during another one, as from a hook, takes the short path, so er.saved keeps
    // the outer report's copy.
    if (er.depth > 0)
        return nested_report(msg);
    // The depth is held by an object, so it drops even when the report hook throws.
    struct Depth {
        Depth() { ++er.depth; }
        ~Depth() { --er.depth; }
    } depth;
    save_state();
    std::string message = msg ? msg : ""; // msg may live in msgbuf, which the report reuses
    errlog_open();
    errlog(message.c_str());
    int answer = 0;
    {
        // When the push succeeds, breaks stay ignored while the report runs. The destructor pops
        // quietly, restoring the earlier disposition without delivering a break.
        BrkContext section;
        if (basehooks().report) {
            answer = basehooks().report(message.c_str(), allow_cancel);
        } else {
            errlog("ringbell");
            ringbell();
            errlog("calling showerr");
            showerr(stderr, message.c_str());
            errlog("done");
        }
        // The error state is cleared only after the report has read it.
        errstate_clear();
    }
    return answer;
}

void showerr(FILE* target, const char* msg)
{
    const Saved& s = er.saved;
    // A saved errnum of -1 marks a system error and picks its header and layout. An errnum of 0,
    // or a negative other than -1, shows only the header and texts.
    emit(target, "\n\n*** %s Error Has Occurred ***\n", s.errnum == -1 ? "A System" : "A Zarnel");
    if (msg && msg[0])
        emit(target, "\n%s\n", msg);
    if (errstate.extra)
        emit(target, "\n%s\n", errstate.extra);
    if (s.errnum == -1)
        system_part(target);
    else if (s.errnum > 0)
        own_part(target);
}

void errout(FILE* target)
{
    if (is_screen(target)) {
        if (basehooks().screen_out)
            basehooks().screen_out(msgbuf);
        else
            std::fputs(msgbuf, stderr);
        std::fflush(stdout);
        return;
    }
    // Off the screen, text goes to the print job while printing is set and a print hook exists;
    // otherwise it goes straight to the target.
    if (errstate.printing && basehooks().print_out) {
        basehooks().print_out(msgbuf);
        return;
    }
    std::fputs(msgbuf, target);
    std::fflush(target);
}

const char* errtext(int num)
{
    // Known errno values use the C library's description; unknown or negative ones fall back to
    // the saved platform code and text.
    const char* known = num >= 0 ? strerrordesc_np(num) : nullptr;
    if (known)
        return known;
    const Saved& s = er.saved;
    const char* text = s.platform_text ? s.platform_text : "";
    std::snprintf(er.errtextbuf, sizeof er.errtextbuf, "Error Number %d\nSystem error #%ld%c\n%s\n", num,
                  static_cast<long>(s.platform_code), s.platform_text ? ':' : '.', text);
    return er.errtextbuf;
}

void showerr_syserr(FILE* target, const char* path)
{
    const Saved& s = er.saved;
    if (path)
        emit(target, "%s: %s\n", path, errtext(s.sys_errno));
    else
        emit(target, "%s\n", errtext(s.sys_errno));
    // The platform error is added only when the QXSHOWWINERROR setting answers yes; it defaults to
    // no.
    if (getyesno("QXSHOWWINERROR", 0))
        emit(target, "\nLast system error was %ld%c\n%s\n", static_cast<long>(s.platform_code),
             s.platform_text ? ':' : '.', s.platform_text ? s.platform_text : "");
}

void showerr_openfiles(FILE* target)
{
    emit(target, "\n\nOpen files:\n");
    std::pair<FILE*, int> st{target, 0};
    ftab_each(openfile_entry, &st);
    emit(target, "\n");
}

void showerr_context(FILE* target)
{
    static const char* const kinds[4] = {nullptr, "\nAutomatic Processing", "\nInput Processing",
                                         "\nOutput Processing"};
    if (errstate.kind >= 1 && errstate.kind <= 3)
        emit(target, "%s", kinds[errstate.kind]);
    if (errstate.lineno)
        emit(target, "\nLine Number: %d", errstate.lineno);
    const char* line = errstate.linetext ? errstate.linetext : "";
    emit(target, "\n\n%s\n", line);
    int len = static_cast<int>(std::strlen(line));
    // The caret is clamped to the line, and one at or past the end moves back to the last
    // non-space character. For the line "ABC  " and caret 9 it lands under 'C', after two spaces.
    int caret = errstate.caret < 0 ? 0 : (errstate.caret > len ? len : errstate.caret);
    if (caret == len && len > 0) {
        caret = len - 1;
        while (caret > 0 && line[caret] == ' ')
            --caret;
    }
    emit(target, "%*s^", caret, "");
}

void showerr_detail(FILE* target)
{
    if (errstate.detail && errstate.detail[0])
        emit(target, "\n%s\n", errstate.detail);
}

void errlog_open()
{
    const char* name = std::getenv("QXERRORLOGFILE");
    // The file is opened once, with close-on-exec; later calls only add a new header.
    if (name && !er.log)
        er.log = std::fopen(name, "we");
    if (er.log) {
        std::fputs("==========\n", er.log);
        std::fputs(ctime_now(), er.log);
        std::fputs("\n", er.log);
        std::fflush(er.log);
    }
}

void errlog(const char* text)
{
    if (!er.log)
        return;
    std::fprintf(er.log, "%s\n", text ? text : "");
    std::fflush(er.log);
}

void errlog_close()
{
    if (er.log)
        std::fclose(er.log);
    er.log = nullptr;
}

char* msgmarker(char* buf, int num, int cls)
{
    // A system error's marker uses the saved errno after ^^, whatever num and cls are. Otherwise
    // num 7 gives "##007" with cls 0 and "$$007" with cls 1.
    if (er.saved.errnum == -1)
        std::snprintf(buf, 16, "^^%03d", er.saved.sys_errno);
    else
        std::snprintf(buf, 16, "%s%03d", cls == 1 ? "$$" : "##", num);
    return buf;
}

int ismarker(const char* line)
{
    // Unlike begins_marker, this also counts an empty line as a marker.
    return line[0] == '\0' || begins_marker(line);
}

int errmsgtext(FILE* target, int num, int cls)
{
    // Only -1 and positive numbers have message texts.
    if (num != -1 && num <= 0)
        return 0;
    char marker[16];
    msgmarker(marker, num, cls);
    return PRMESSG(target, marker, msgfile_path());
}

int PRMESSG(FILE* target, const char* marker, const char* path)
{
    FILE* f = std::fopen(path, "re");
    if (!f) {
        emit(target, "\n\nPRMESSG : Cannot Open %s\nerrno is %d\n", path, er.saved.sys_errno);
        emit(target, "\n");
        return 0;
    }
    char line[255];
    size_t mlen = std::strlen(marker);
    // ended tells whether readln's piece reached the end of its line, since a long line arrives in
    // several pieces.
    bool at_start = true, found = false, ended;
    // Only a piece that starts a line can be a marker.
    while (readln(line, sizeof line, f, ended)) {
        bool starts = at_start;
        at_start = ended;
        if (!found) {
            // The marker line itself is not printed; the block is made of the lines after it.
            found = starts && std::strncmp(line, marker, mlen) == 0;
            continue;
        }
        // The block ends at the next line that starts with a marker, or at the end of the file;
        // the result tells whether the marker was found.
        if (starts && begins_marker(line))
            break;
        emit(target, ended ? "%s\n" : "%s", line);
    }
    std::fclose(f);
    return found;
}

const char* datestr()
{
    const char* c = ctime_now();
    // Offset 4 gives the month and day, and offset 19 the space and year, so the result reads
    // month, day, comma, space, year.
    std::snprintf(er.datebuf, sizeof er.datebuf, "%.6s,%.5s", c + 4, c + 19);
    return er.datebuf;
}

const char* timestr()
{
    std::time_t t = std::time(nullptr);
    std::tm tm;
    localtime_r(&t, &tm);
    std::snprintf(er.timebuf, sizeof er.timebuf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return er.timebuf;
}

const char* datetimestr()
{
    const char* c = ctime_now();
    // Appends the hours and minutes from offset 11, after two spaces.
    std::snprintf(er.datetimebuf, sizeof er.datetimebuf, "%.6s,%.5s  %.5s", c + 4, c + 19, c + 11);
    return er.datetimebuf;
}

bool saved_emfile() { return er.saved.errnum == -1 && er.saved.sys_errno == EMFILE; }

int errbox(const char* msg)
{
    // Unlike the report, the box reads the live errsub, errfile and errno rather than the saved
    // copy.
    const char* sub = errsub != 0 ? ftab_name(errsub) : nullptr;
    std::string text = std::string(msg ? msg : "An Error has occured") + "\n File: " + (sub ? sub : errfile);
    if (errno != 0)
        text += std::string("\nError: ") + errtext(errno);
    // The box text is cut to the shared buffer, as every report text is.
    size_t n = std::min(text.size(), sizeof scratchbuf - 1);
    std::memcpy(scratchbuf, text.data(), n);
    scratchbuf[n] = '\0';
    // Returns the popup's answer. Without a popup the text goes to stderr and the answer is 0.
    if (basehooks().errpopup)
        return basehooks().errpopup(scratchbuf);
    std::fprintf(stderr, "%s\n", scratchbuf);
    return 0;
}

void errreport_reset_for_test()
{
    // The log is closed and the platform text freed before the state is wiped, so the reset leaks
    // neither.
    errlog_close();
    xfree(er.saved.platform_text);
    er = ErrReport{};
}

std::vector<StateBytes> errreport_state_for_test() { return {state_bytes("er", er)}; }
