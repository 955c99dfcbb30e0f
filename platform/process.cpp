#include "platform/process.h"

#include "platform/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char default_shell[] = "/bin/sh";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool ends_with_bat(const std::string& word)
{
    if (word.size() < 4)
        return false;
    const char* tail = word.c_str() + word.size() - 4;
    return strcasecmp(tail, ".bat") == 0;
}

std::string interpreter()
{
    const char* comspec = std::getenv("COMSPEC");
    return comspec && comspec[0] == '/' ? comspec : default_shell;
}

std::vector<char*> pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (const std::string& t : texts)
        out.push_back(const_cast<char*>(t.c_str()));
    out.push_back(nullptr);
    return out;
}

std::vector<char*> block_pointers(const char* block)
{
    std::vector<char*> out;
    for (const char* p = block; *p; p += std::strlen(p) + 1)
        out.push_back(const_cast<char*>(p));
    out.push_back(nullptr);
    return out;
}

// Waits until a running child has ended, as every wait of dalvo's does (a
// termination signal ends dalvo instead); waitpid takes its code then.
// Without a process descriptor waitpid waits alone.
void wait_for_end(pid_t pid)
{
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return;
    pollfd p{fd, POLLIN, 0};
    while (sig_poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    close(fd);
}

// Waits for a child whose exit code no one wants.
void reap(pid_t pid)
{
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void unblock_all()
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// What a child gets besides its arguments.
struct ChildSetup {
    char* const* envp;
    int input = -1;           // becomes standard input when set
    int output = -1;          // becomes standard output and error when set
    bool search_path = false; // a first word without a slash is looked up on PATH
    int errors = -1;          // becomes standard error when set, else output does
};

// In the child between fork and exec: only async-signal-safe calls. What
// dalvo set for itself (ignored SIGPIPE and SIGQUIT, the interrupt handler,
// blocked signals) is undone, so the child behaves as if started from a
// shell; glibc's posix_spawn would leave its own internal signals ignored.
[[noreturn]] void exec_child(char* const* argv, const ChildSetup& setup, int report_fd)
{
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr);
    unblock_all();
    if (setup.input >= 0)
        dup2(setup.input, STDIN_FILENO);
    if (setup.output >= 0) {
        dup2(setup.output, STDOUT_FILENO);
        dup2(setup.errors >= 0 ? setup.errors : setup.output, STDERR_FILENO);
    }
    if (setup.search_path)
        execvpe(argv[0], argv, setup.envp);
    else
        execve(argv[0], argv, setup.envp);
    int err = errno;
    ssize_t w;
    do
        w = write(report_fd, &err, sizeof err);
    while (w < 0 && errno == EINTR);
    _exit(127);
}

// The exec failure the child sent back; 0 when the exec went through.
int read_exec_error(int fd)
{
    int err = 0;
    ssize_t r;
    do
        r = read(fd, &err, sizeof err);
    while (r < 0 && errno == EINTR);
    return r == static_cast<ssize_t>(sizeof err) ? err : 0;
}

// Forks and execs; the child's id, or -1 with errno. An exec that fails is
// reported back through a close-on-exec pipe, so a missing program fails the
// start and not only the wait.
pid_t spawn(const std::vector<std::string>& args, const ChildSetup& setup)
{
    if (args.empty()) {
        errno = EINVAL;
        return -1;
    }
    std::vector<char*> argv = pointers(args);
    int report[2];
    if (pipe2(report, O_CLOEXEC) < 0)
        return -1;
    // No handler of dalvo's may run in the child before exec.
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    pid_t pid = fork();
    if (pid == 0)
        exec_child(argv.data(), setup, report[1]);
    int fork_err = errno;
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    close(report[1]);
    int err = pid < 0 ? fork_err : read_exec_error(report[0]);
    close(report[0]);
    if (pid > 0 && err != 0) {
        reap(pid);
        pid = -1;
    }
    if (pid < 0)
        errno = err;
    return pid;
}

} // namespace

std::vector<std::string> proc_words(const char* line)
{
    std::vector<std::string> words;
    std::string word;
    bool inword = false;
    char quote = 0;
    for (const char* p = line; *p; ++p) {
        char c = *p;
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (is_blank(c)) {
            if (inword)
                words.push_back(word);
            word.clear();
            inword = false;
        } else {
            inword = true;
            if (c == '\'' || c == '"')
                quote = c;
            else
                word += c;
        }
    }
    if (inword)
        words.push_back(word);
    return words;
}

std::string proc_quote(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
    return q + "'";
}

void proc_first_word_slashes(char* command)
{
    for (char* p = command; *p && *p != ' '; ++p)
        if (*p == '\\')
            *p = '/';
}

ProcPlan proc_plan(const char* command)
{
    ProcPlan plan;
    std::vector<std::string> words = proc_words(command);
    if (!words.empty() && ends_with_bat(words[0])) {
        plan.interpreter = default_shell;
        plan.argv.push_back(default_shell);
        plan.argv.insert(plan.argv.end(), words.begin(), words.end());
    } else if (!words.empty() && words[0][0] == '/') {
        plan.argv = std::move(words);
    } else {
        plan.interpreter = interpreter();
        // "--": a command that begins with '+' or '-' is no option of the interpreter.
        plan.argv = {plan.interpreter, "-c", "--", command};
    }
    return plan;
}

pid_t proc_start(const ProcPlan& plan, const char* envblock)
{
    std::vector<char*> envp = envblock ? block_pointers(envblock) : std::vector<char*>();
    return spawn(plan.argv, ChildSetup{envblock ? envp.data() : environ});
}

ProcFeed proc_start_feed(const std::vector<std::string>& argv)
{
    ProcFeed feed;
    int in[2];
    if (pipe2(in, O_CLOEXEC) < 0)
        return feed;
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ChildSetup setup{environ, in[0], null, true};
    feed.pid = spawn(argv, setup);
    int err = errno;
    close(in[0]);
    if (null >= 0)
        close(null);
    if (feed.pid < 0) {
        close(in[1]);
        errno = err;
    } else {
        feed.input = in[1];
    }
    return feed;
}

bool proc_run_output(const std::vector<std::string>& argv, std::string* out, long* code)
{
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) < 0)
        return false;
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    ChildSetup setup{environ, null, pipefd[1], true, null};
    pid_t pid = spawn(argv, setup);
    int err = errno;
    close(pipefd[1]);
    if (null >= 0)
        close(null);
    if (pid < 0) {
        close(pipefd[0]);
        errno = err;
        return false;
    }
    out->clear();
    char block[512];
    ssize_t n;
    while ((n = sig_read(pipefd[0], block, sizeof block)) > 0)
        out->append(block, static_cast<size_t>(n));
    close(pipefd[0]);
    return proc_wait(pid, code);
}

bool proc_end_feed(ProcFeed& feed, long* code)
{
    bool closed = close(feed.input) == 0;
    int err = errno;
    feed.input = -1;
    bool waited = proc_wait(feed.pid, code);
    feed.pid = -1;
    if (!closed)
        errno = err;
    return closed && waited;
}

bool proc_wait(pid_t pid, long* code)
{
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0) {
        wait_for_end(pid);
        // The end waits a while for a child, then lets it go on alone.
        int how = sig_end_running() ? WNOHANG : 0;
        while ((r = waitpid(pid, &status, how)) < 0 && errno == EINTR) {
            sig_end_check();
            how = sig_end_running() ? WNOHANG : 0;
        }
        if (r == 0) {
            errno = ETIMEDOUT;
            return false;
        }
    }
    if (r < 0)
        return false;
    if (WIFSIGNALED(status))
        *code = -static_cast<long>(WTERMSIG(status));
    else
        *code = WEXITSTATUS(status);
    return true;
}

void proc_replace_sh(const char* line)
{
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGTSTP})
        std::signal(sig, SIG_DFL);
    unblock_all();
    std::fflush(nullptr);
    execl(default_shell, "sh", "-c", "--", line, static_cast<char*>(nullptr));
}
