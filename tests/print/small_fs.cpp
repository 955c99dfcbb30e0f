/*
 * Runs a test body in a forked child that enters a new user and mount namespace, maps its own user
 * and group to root there, makes the mounts private and mounts a tmpfs of the given size over the
 * directory. The child sends its string result, or the reason setup failed, through a pipe. The
 * parent reads until end of file, waits, and sorts the outcome by exit status: NO_FS means setup
 * failed and the caller skips, while a signal or another nonzero status becomes a result naming
 * how the child ended.
 */
#include "small_fs.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit code of a child that could not make the file system.
constexpr int NO_FS = 100;

bool write_proc(const char* path, const std::string& text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A short write counts as failure, as would an error.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// In the child: a namespace where it may mount, and the tmpfs; the reason
// when it cannot.
std::string enter_small_fs(const std::string& dir, int bytes)
{
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("no user and mount namespace: ") + std::strerror(errno);
    // The kernel lets an unprivileged process write gid_map only after setgroups is denied, so the
    // order of these writes matters.
    if (!write_proc("/proc/self/setgroups", "deny") ||
        !write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
        return std::string("cannot map the user into the namespace: ") + std::strerror(errno);
    // Making every mount private keeps the tmpfs from reaching the parent's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    std::string size = "size=" + std::to_string(bytes);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) != 0)
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return "";
}

void send_all(int fd, const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t w = write(fd, p, left);
        // An interrupted write is retried; any other error or a zero-byte write gives up.
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        p += w;
        left -= static_cast<size_t>(w);
    }
}

std::string receive_all(int fd)
{
    std::string text;
    char block[512];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(block, static_cast<size_t>(n));
    }
}

} // namespace

SmallFsRun run_on_small_fs(const std::string& dir, int bytes, const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {std::string("no pipe: ") + std::strerror(errno), ""};
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {std::string("no child: ") + std::strerror(errno), ""};
    }
    if (pid == 0) {
        close(fds[0]);
        std::string why = enter_small_fs(dir, bytes);
        std::string result = why;
        if (why.empty()) {
            try {
                result = body();
            } catch (...) {
                result = "an exception left the body";
            }
        }
        // The result is sent before exiting, whether it came from the body or from a failed setup.
        send_all(fds[1], result);
        // Nothing of the test's own state is torn down twice.
        _exit(why.empty() ? 0 : NO_FS);
    }
    // The parent closes its write end so the read sees end of file once the child exits.
    close(fds[1]);
    std::string text = receive_all(fds[0]);
    close(fds[0]);
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the exit status is not lost.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == NO_FS)
        return {text, ""};
    if (WIFSIGNALED(status))
        return {"", "the child died of signal " + std::to_string(WTERMSIG(status)) + " after: " + text};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"", "the child ended with " + std::to_string(WEXITSTATUS(status)) + " after: " + text};
    return {"", text};
}
