// Child programs: the stand-in for creating a process and taking back its
// exit code. A command line runs as one of three forms, chosen by its first
// word: a ".bat" file goes to /bin/sh, an absolute path runs directly, and
// anything else goes to the command interpreter.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// The words of a command line: blanks and tabs separate them, single and
// double quotes group (and are removed) as in the shell. Backslashes are
// ordinary characters. A quote left open runs to the end of the line.
std::vector<std::string> proc_words(const char* line);

// A text as one word of a command line that neither the shell nor
// proc_words changes: single quotes around all of it, each quote of its own
// written as "'" (the two read that form alike), so "$$" never expands.
std::string proc_quote(const std::string& text);

struct ProcPlan {
    // The program that reads the command line (the command interpreter, or
    // /bin/sh for a batch file); empty when the command names its program.
    std::string interpreter;
    // The arguments, argv[0] being the program started.
    std::vector<std::string> argv;
};

// In the first word of a command line (up to the first blank) every '\'
// becomes '/', so that a program named with backslashes is found.
void proc_first_word_slashes(char* command);

// How a command line runs. The interpreter is COMSPEC when that names an
// absolute path, else /bin/sh, which stands for the default "c:\command.com".
ProcPlan proc_plan(const char* command);

// Starts the plan with an environment block (texts "name=value", each with
// its terminator, an empty text at the end); without a block the child gets
// the process environment. The child starts with default signal
// dispositions and an empty signal mask. Returns the child's id, or -1 with
// errno telling why the program could not be started.
pid_t proc_start(const ProcPlan& plan, const char* envblock);

// A child fed through a pipe: the caller writes its standard input.
struct ProcFeed {
    pid_t pid = -1; // -1 when it could not be started
    int input = -1; // the write end of the child's standard input
};

// Starts a program with the process environment and no shell between: the
// words are its arguments, and a first word without a slash is looked up on
// PATH. Its standard input is a pipe, its output and errors go to /dev/null;
// it starts with the signals as proc_start gives them (so SIGPIPE at its
// default). A pid of -1, with errno, when the program could not be started.
ProcFeed proc_start_feed(const std::vector<std::string>& argv);

// Runs a program as proc_start_feed does, with its standard input on
// /dev/null, and takes its standard output whole. False, with errno, when it
// could not be started or waited for; else *code as proc_wait gives it.
bool proc_run_output(const std::vector<std::string>& argv, std::string* out, long* code);

// Closes the child's input and waits for it; *code as proc_wait gives it.
// False, with errno, when the close or the wait failed; the child is waited
// for either way.
bool proc_end_feed(ProcFeed& feed, long* code);

// Waits for the child, through interrupting signals. *code is its exit code,
// or -N after its death by signal N. False, with errno, when it cannot be
// waited for; once the end runs, also (ETIMEDOUT) for a child that has not
// ended within the end's wait: it is left to run on.
bool proc_wait(pid_t pid, long* code);

// Replaces this process by "/bin/sh -c -- LINE", every stdio stream flushed
// first. The shell takes the place of dalvo, so it must start with nothing
// ignored or blocked: the signals dalvo sets for itself go back to their
// defaults and the mask is emptied. Returns only when the exec failed, with
// errno telling why.
void proc_replace_sh(const char* line);
