#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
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

// Undoes what dalvo set for itself (ignored SIGPIPE and SIGQUIT, the
// interrupt handler, blocked signals), so the child behaves as if started
// from a shell.
bool child_signals(posix_spawnattr_t* attr)
{
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    return posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0 &&
           posix_spawnattr_setsigdefault(attr, &all) == 0 && posix_spawnattr_setsigmask(attr, &none) == 0;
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
        plan.argv = {plan.interpreter, "-c", command};
    }
    return plan;
}

pid_t proc_start(const ProcPlan& plan, const char* envblock)
{
    if (plan.argv.empty()) {
        errno = EINVAL;
        return -1;
    }
    posix_spawnattr_t attr;
    int rc = posix_spawnattr_init(&attr);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    std::vector<char*> argv = pointers(plan.argv);
    std::vector<char*> envp;
    if (envblock)
        envp = block_pointers(envblock);
    pid_t pid = -1;
    if (!child_signals(&attr))
        rc = EINVAL;
    else
        rc = posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), envblock ? envp.data() : environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

bool proc_wait(pid_t pid, long* code)
{
    int status = 0;
    pid_t r;
    do
        r = waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return false;
    if (WIFSIGNALED(status))
        *code = -static_cast<long>(WTERMSIG(status));
    else
        *code = WEXITSTATUS(status);
    return true;
}
