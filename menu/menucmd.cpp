/*
 * Prepares and runs a menu item's command and manages the menu name stack. Commands under /zr/ or
 * /qx/ become paths under the program directory, and a /zr/menus/ script is first copied into a
 * new temporary batch file that runs under /bin/sh or an interpreter named by a +name+ prefix. The
 * batch file name lives in mc.batname from menu_prepcmd until menu_delbatch removes it, which
 * menu_run calls after the command returns. mc.prepared holds the prepared command, so the pointer
 * menu_prepcmd returns stays valid until its next call. It also expands $NAME and %NAME% variables
 * from settings, and asks for menu and file names in dialogs.
 */
#include "menu/menucmd.h"
#include "menu/modreset.h"

#include "base/brkctx.h"
#include "base/casetab.h"
#include "base/errstate.h"
#include "base/lineio.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "base/xfile.h"
#include "menu/menufile.h"
#include "menu/menustate.h"
#include "menu/runcmd.h"
#include "menu/runwait.h"
#include "platform/process.h"
#include "terminal/brkhandler.h"
#include "dialogs/chooser.h"
#include "terminal/conlayer.h"
#include "terminal/keyinput.h"
#include "terminal/keytab.h"
#include "terminal/markup.h"
#include "dialogs/prompt.h"
#include "terminal/scrimage.h"
#include "terminal/scrtext.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int EXPAND_ROUNDS = 16; // a value that names itself must not expand for ever
// The number of batch names tried, $$ZR0000 to $$ZR7fff.
constexpr int BATCH_NAMES = 0x8000;

struct MenuCmd {
    std::string batname;
    std::string prepared;
    char pushname[33];
};

MenuCmd mc;

// Skips spaces only, not tabs.
const char* skip_sp(const char* p)
{
    while (*p == ' ')
        ++p;
    return p;
}

bool only_blanks(const char* p) { return *skip_sp(p) == '\0'; }

bool is_menus_prefix(const char* cmd)
{
    const char* want = "/zr/menus/";
    // Compares the first ten characters case-blind with backslash as slash; the first mismatch
    // stops the loop, so a shorter string fails at its NUL.
    for (int i = 0; i < 10; ++i) {
        char c = cmd[i];
        if (c == '\\')
            c = '/';
        if (locase(static_cast<unsigned char>(c)) != want[i])
            return false;
    }
    return true;
}

std::string temp_directory()
{
    const char* v = getsetting("QXTEMP");
    if (!v || !*v)
        v = getsetting("TEMP");
    if (!v || !*v)
        v = getsetting("TMP");
    // The first non-empty of QXTEMP, TEMP and TMP, else the current directory, so the result is
    // never empty.
    return v && *v ? v : ".";
}

// Finds a free batch file name and copies the script into it.
bool make_batch(const std::string& script)
{
    std::string dir = temp_directory();
    // dir is never empty, so back() is valid; a separator is added only when dir lacks one.
    const char* sep = (dir.back() == '/' || dir.back() == '\\') ? "" : "/";
    for (int n = 0; n < BATCH_NAMES; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "$$ZR%04x.bat", n);
        std::string path = dir + sep + name;
        if (file_exists(path.c_str()))
            continue;
        // The copy creates the file exclusively: if another process takes the name after the
        // existence check, EEXIST moves on to the next name, and any other error stops the search.
        if (menu_batchcopy(script.c_str(), path.c_str())) {
            mc.batname = path;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool interpreter_prefix(const char*& cmd, std::string& line)
{
    // Handles a leading "+name+": "+PY+ run.py" puts the PY setting and a space into line, and
    // "++" uses QXPERL or "perl". An unknown setting leaves line empty but still drops the prefix.
    // Without a closing '+' before a space or the end, nothing changes; the result is always true.
    if (*cmd != '+')
        return true;
    const char* end = cmd + 1;
    while (*end && *end != '+' && *end != ' ')
        ++end;
    if (*end != '+')
        return true; // no closing '+': the command stays as it is
    std::string name(cmd + 1, end);
    const char* value = name.empty() ? getsetting_def("QXPERL", "perl") : getsetting(name.c_str());
    if (value)
        line = std::string(value) + " ";
    cmd = end + 1;
    return true;
}

void show_loading(const char* itemtext)
{
    menu_banner();
    centermsg("Loading Program For", 12);
    centermsg(itemtext, 14);
    cursor_to(20, 0);
    scrflush();
    // Both the screen and stdout are flushed so the loading text is out before the command starts.
    std::fflush(stdout);
}

// One variable of the text: where it starts and ends, and its kind.
struct Var {
    // start npos means no variable was found.
    size_t start = std::string::npos, end = 0;
    char kind = 0;
};

// Scans the whole text and keeps the last variable; a name runs to a space or '%', and a closing
// '%' is stepped over. In "a $X b %Y%" the last is %Y at 7..9; "%%" holds no variable.
Var last_variable(const std::string& t)
{
    Var last;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] != '$' && t[i] != '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < t.size() && t[j] != ' ' && t[j] != '%')
            ++j;
        if (j > i + 1) // an empty name is no variable
            last = Var{i, j, t[i]};
        i = (t[i] == '%' && j < t.size() && t[j] == '%') ? j + 1 : j;
    }
    return last;
}

} // namespace

char* expandvars(const char* text, char* out, int size)
{
    std::string t = text ? text : "";
    // Each round replaces the last variable, so a value holding variables is expanded in later
    // rounds: with A = "x $B" and B = "y", "run $A" becomes "run x $B", then "run x y". An unset
    // name becomes one space, a closing '%' is dropped, and the text is cut to size - 1 every
    // round.
    for (int round = 0; round < EXPAND_ROUNDS; ++round) {
        Var v = last_variable(t);
        if (v.start == std::string::npos)
            break;
        std::string name = t.substr(v.start + 1, v.end - v.start - 1);
        const char* value = getsetting(name.c_str());
        size_t rest = v.end;
        if (v.kind == '%' && rest < t.size())
            ++rest;
        std::string next = t.substr(0, v.start) + (value ? value : " ") + t.substr(rest < t.size() ? rest : t.size());
        if (static_cast<int>(next.size()) > size - 1)
            next.resize(size - 1);
        t = next;
    }
    std::snprintf(out, size, "%s", t.c_str());
    return out;
}

int is_product_path(char* command)
{
    auto sep = [](char c) { return c == '/' || c == '\\'; };
    // Needs a separator, two characters and a separator, case-sensitive; a /qx/ start is rewritten
    // in place to /zr/, so the caller's buffer changes.
    if (!sep(command[0]) || !command[1] || !command[2] || !sep(command[3]))
        return 0;
    if (command[1] == 'z' && command[2] == 'r')
        return 1;
    if (command[1] == 'q' && command[2] == 'x') {
        command[1] = 'z';
        command[2] = 'r';
        return 1;
    }
    return 0;
}

int menu_batchcopy(const char* script, const char* batfile)
{
    FILE* in = xfopen_text(script, "r");
    if (!in) {
        seterr(-1, 0, script);
        return 0;
    }
    // O_EXCL makes the call fail with EEXIST on a name already taken, which make_batch relies on;
    // the file is private to the user and is not opened through a link.
    int fd = open(batfile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    FILE* out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!out) {
        // errno is saved around the closes so seterr reports the open error.
        int saved = errno;
        if (fd >= 0)
            close(fd);
        xfclose(in);
        errno = saved;
        seterr(-1, 0, batfile);
        return 0;
    }
    std::string line;
    bool joining = false;
    while (readline(in, line)) {
        // Empty lines are dropped unless they follow a '~', where they end the joined line.
        if (line.empty() && !joining)
            continue;
        // A trailing '~' joins the line with the next: "echo a~" then "b" writes "echo ab".
        if (!line.empty() && line.back() == '~') {
            line.pop_back();
            std::fputs(line.c_str(), out);
            joining = true;
            continue;
        }
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        joining = false;
    }
    // A script that ends on a '~' line still gets its final newline.
    if (joining)
        std::fputc('\n', out);
    xfclose(in);
    bool ok = std::fflush(out) == 0 && !std::ferror(out);
    int saved = errno;
    std::fclose(out);
    // On a write error the partial batch file is removed and 0 returned.
    if (!ok) {
        std::remove(batfile);
        errno = saved;
        seterr(-1, 0, batfile);
        return 0;
    }
    return 1;
}

char* menu_prepcmd(char* command)
{
    command = const_cast<char*>(skip_sp(command));
    if (!is_product_path(command))
        return command;
    // A new product command forgets any batch file from an earlier one; other commands leave mc
    // untouched and come back as a pointer into the caller's text.
    mc.batname.clear();
    proc_first_word_slashes(command);
    if (!is_menus_prefix(command)) {
        // Example: progdir "/opt/app" and "/zr/bin/x" give "/opt/app/zr/bin/x".
        mc.prepared = std::string(progdir()) + command;
        return mc.prepared.data();
    }
    const char* end = std::strchr(command, ' ');
    std::string word(command, end ? end - command : std::strlen(command));
    std::string args = end ? end : "";
    const char* menudir = getsetting("QXMENU");
    // substr(9) keeps the '/' after "/zr/menus", so QXMENU "/home/m" and "/zr/menus/sales" give
    // "/home/m/sales". args keeps its leading space, so it follows the quoted batch name directly.
    std::string script = menudir && *menudir ? std::string(menudir) + word.substr(9) : std::string(progdir()) + word;
    if (!make_batch(script)) {
        run_report("Cannot create temp batch file");
        return nullptr;
    }
    mc.prepared = proc_quote(mc.batname) + args;
    return mc.prepared.data();
}

int menu_exec_sh(const char* line)
{
    // proc_replace_sh returns only when the replacement fails; the error, a console reset and a
    // cleared screen follow, and 127 is returned.
    proc_replace_sh(line);
    std::fprintf(stderr, "exec failed, error %d\n", errno);
    console_reset();
    tfunc(K_CLES);
    return 127;
}

int menu_run(const char* command, const char* itemtext, int c)
{
    const char* cmd = command;
    // '#' and '@' are command flags, not part of the command.
    if (c == '#')
        ++cmd;
    cmd = skip_sp(cmd);
    std::string line;
    interpreter_prefix(cmd, line);
    std::string rest = cmd;
    int result = -1;
    char* prepared = menu_prepcmd(rest.data());
    if (prepared) {
        // A batch file has no execute bit: without an interpreter the shell reads it.
        if (line.empty() && !mc.batname.empty())
            line = "/bin/sh ";
        line += prepared;
        // A line longer than RUNLINE_MAX is reported with E2BIG and not run.
        if (line.size() > RUNLINE_MAX) {
            seterr(-1, 0, line.c_str());
            errno = E2BIG;
            run_report("Command line too long");
            prepared = nullptr;
        }
    }
    if (prepared) {
        show_loading(itemtext);
        tfunc(K_CRON);
        scrflush();
        BrkSaved level; // the default disposition while the command runs
        brk_set(BrkDisp{});
        // '#' at the top menu level replaces the process; deeper down the command runs, its batch
        // file is removed, and MenuLeave ends the level.
        if (c == '#' && menus.menudepth == 0) {
            result = menu_exec_sh(line.c_str());
        } else {
            // '@' waits for Enter after the command.
            result = static_cast<int>(runcmd(line.data(), c == '@' ? "Press Enter to continue: " : nullptr));
            if (c == '#') {
                menu_delbatch();
                throw MenuLeave{};
            }
        }
    }
    revoff_flush();
    menu_delbatch();
    // -1 when nothing was run.
    return result;
}

int menu_push(const char* arg)
{
    // '#' replaces the current level instead of adding one, so it passes even at the depth limit.
    bool replace = *arg == '#';
    if (replace)
        ++arg;
    char asked[33] = "";
    // A blank name is asked for; an empty answer pushes nothing and returns 0.
    if (only_blanks(arg)) {
        menu_askname(asked);
        if (!asked[0])
            return 0;
        arg = asked;
    }
    if (!replace && menus.menudepth >= MENU_MAXDEPTH) {
        tfunc(K_CLSC);
        std::snprintf(msgbuf, sizeof msgbuf, "Menus nested too deep.  Maximum depth is %d.\n", MENU_MAXDEPTH);
        tputmsg();
        MsgText r = key_msg("\\{}Press \\{\\KZ:[ENTR]:Continue} To Continue");
        scrputmsg(r, static_cast<int>(std::strlen(r.text)), 3, 0);
        // The depth message waits for Enter only.
        wait_for_keys({13}, getkey_cursor);
        return 0;
    }
    if (!replace)
        ++menus.menudepth;
    arg = skip_sp(arg);
    // The new level starts with no remembered key.
    menus.lastkeys[menus.menudepth] = 0;
    char* slot = menus.menustack[menus.menudepth];
    if (!*arg) {
        std::snprintf(slot, MENU_NAMESIZE, "%s", "dzrmenu");
    } else {
        // The name ends at the first space and is cut to 32 characters; a name that is empty after
        // its spaces becomes "dzrmenu".
        size_t n = std::strcspn(arg, " ");
        if (n > 32)
            n = 32;
        std::memcpy(slot, arg, n);
        slot[n] = '\0';
    }
    menus.menuname = slot;
    menus.entered = 1;
    return 1;
}

// Names with a dot are left out of the list.
int menu_name_filter(SelList*, const char* name) { return std::strchr(name, '.') ? 0 : 1; }

int menu_askname(char* out)
{
    out[0] = '\0';
    const char* menudir = getsetting("QXMENU");
    bool set = menudir && *menudir;
    BrkContext ctx;
    brk_set_handler(brk_handler);
    try {
        screen_header("", "R U N   A   U S E R   M E N U");
        char name[33] = "";
        // The list comes from QXMENU when set, else from /zr/menus under the program directory.
        char* chosen = choosefile(3, name, 32, CHOOSE_NOOFFER, "Enter Menu Name: ", 0,
                                  set ? CHOOSE_DIR : CHOOSE_PROGDIR, set ? menudir : "/zr/menus", "Menu",
                                  menu_name_filter);
        std::snprintf(out, 33, "%s", chosen ? chosen : "");
    } catch (const BreakJump&) {
        // The break ends the dialog only: it is not passed to the level.
        out[0] = '\0';
        ctx.pop();
        return 0;
    }
    // 1 even when nothing was chosen; out is then empty.
    ctx.pop();
    return 1;
}

// An empty name takes QXNAME out of the environment rather than leaving it empty.
int menu_setfile()
{
    screen_header("", "S E T / C H A N G E   F I L E N A M E");
    BrkContext ctx;
    brk_set_handler(brk_handler);
    int result = 0;
    try {
        const char* current = getsetting("QXNAME");
        chooser_set_listalways(1);
        char name[33] = "";
        // The current value is offered only when it fits the 32-character field.
        if (current && std::strlen(current) <= 32)
            std::snprintf(name, sizeof name, "%s", current);
        if (askfile(name, 32, CHOOSE_NONE, current)) {
            if (name[0])
                env_set("QXNAME", name);
            else
                env_unset("QXNAME");
            // 1 only when askfile accepts; a break returns 0 and changes nothing.
            result = 1;
        }
    } catch (const BreakJump&) {
        ctx.pop();
        return 0;
    }
    ctx.pop();
    return result;
}

// Empty when no batch file is pending.
const char* menu_batname() { return mc.batname.c_str(); }

void menu_delbatch()
{
    if (!mc.batname.empty())
        std::remove(mc.batname.c_str());
    mc.batname.clear();
}

void menucmd_reset_for_test()
{
    // Removes any leftover batch file before the state is cleared.
    menu_delbatch();
    mc = MenuCmd{};
}

std::vector<StateBytes> menucmd_state_for_test() { return {state_bytes("mc", mc)}; }
