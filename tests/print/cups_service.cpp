#include "cups_service.h"

#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Bounds of the waits for the service: polls, not a time the test asserts.
constexpr int POLLS = 600;
constexpr auto POLL_STEP = std::chrono::milliseconds(50);

// A queue without a filter on a file device gets nothing in CUPS 2.4, so the
// queue's PPD names a filter that copies the raw job as it is.
const char* const PASS_FILTER = "#!/bin/sh\n[ $# -ge 6 ] && exec cat -- \"$6\"\nexec cat\n";

std::string pass_ppd(const std::string& filter)
{
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n*PCFileName: \"PASS.PPD\"\n*Manufacturer: \"Test\"\n"
           "*Product: \"(Pass)\"\n*ModelName: \"Pass\"\n*ShortNickName: \"Pass\"\n*NickName: \"Pass\"\n"
           "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
           "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
           "*cupsFilter: \"application/vnd.cups-raw 0 " +
           filter +
           "\"\n*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n*CloseUI: *PageSize\n"
           "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
           "*PaperDimension A4: \"595 842\"\n";
}

} // namespace

CupsService::CupsService(const TempDir& dir) : root_(dir.file("cups"))
{
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "home"})
        make_dirs(root_ + "/" + sub);
    // Run as root, cupsd starts the filter as its user "lp", which must reach
    // the filter and the spool through these directories.
    chmod(dir.path().c_str(), 0711);
    chmod(root_.c_str(), 0711);
    write_file(root_ + "/conf/cupsd.conf", "Listen " + root_ + "/sock\nLogLevel debug\nBrowsing No\n"
                                           "WebInterface No\nDefaultAuthType None\n"
                                           "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                           "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n"
                                           "</Policy>\n");
    write_file(root_ + "/conf/cups-files.conf",
               "FileDevice Yes\nServerRoot " + root_ + "/conf\nRequestRoot " + root_ + "/spool\nCacheDir " +
                   root_ + "/cache\nStateDir " + root_ + "/state\nAccessLog " + root_ +
                   "/log/access_log\nErrorLog " + root_ + "/log/error_log\nPageLog " + root_ + "/log/page_log\n");
    write_file(root_ + "/pass", PASS_FILTER);
    chmod((root_ + "/pass").c_str(), 0755);
    write_file(root_ + "/pass.ppd", pass_ppd(root_ + "/pass"));
}

CupsService::~CupsService()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < POLLS; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) != 0)
            return;
        std::this_thread::sleep_for(POLL_STEP);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string CupsService::start(EnvGuard& env)
{
    // The print commands ask this service only, and no user or system
    // default destination of the machine leaks in.
    env.set("CUPS_SERVER", root_ + "/sock");
    env.set("CUPS_SERVERROOT", root_ + "/conf");
    env.set("HOME", root_ + "/home");
    env.unset("LPDEST");
    env.unset("PRINTER");
    // The commands' messages, read below, untranslated.
    env.set("LC_ALL", "C");
    std::string log = root_ + "/log/cupsd";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::string conf = root_ + "/conf/cupsd.conf", files = root_ + "/conf/cups-files.conf";
    char* argv[] = {const_cast<char*>("cupsd"), const_cast<char*>("-f"), const_cast<char*>("-c"), conf.data(),
                    const_cast<char*>("-s"), files.data(), nullptr};
    int err = posix_spawnp(&pid_, "cupsd", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (err != 0) {
        pid_ = -1;
        return "cupsd cannot be started: " + std::string(std::strerror(err));
    }
    for (int i = 0; i < POLLS; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return "cupsd ended at start: " + read_file(log) + log_tail();
        }
        // "lpstat -r" succeeds also while the scheduler is not yet running.
        std::string out;
        long code = -1;
        if (proc_run_output({"lpstat", "-r"}, &out, &code) && code == 0 && out == "scheduler is running\n")
            return "";
        std::this_thread::sleep_for(POLL_STEP);
    }
    return "cupsd did not answer: " + log_tail();
}

std::string CupsService::add_queue(const std::string& queue, const std::string& out)
{
    return run({"lpadmin", "-p", queue, "-v", "file://" + out, "-P", root_ + "/pass.ppd", "-E"});
}

std::string CupsService::set_default(const std::string& queue) { return run({"lpadmin", "-d", queue}); }

bool CupsService::wait_idle()
{
    for (int i = 0; i < POLLS; ++i) {
        std::string out;
        long code = -1;
        if (proc_run_output({"lpstat", "-o"}, &out, &code) && code == 0 && out.empty())
            return true;
        std::this_thread::sleep_for(POLL_STEP);
    }
    return false;
}

std::string CupsService::log_tail() const
{
    std::string log = read_file(root_ + "/log/error_log");
    return log.size() > 4000 ? log.substr(log.size() - 4000) : log;
}

// Empty when the command succeeded, else what went wrong.
std::string CupsService::run(const std::vector<std::string>& argv)
{
    std::string out;
    long code = -1;
    if (!proc_run_output(argv, &out, &code))
        return argv[0] + ": " + std::strerror(errno);
    return code == 0 ? "" : argv[0] + " exited " + std::to_string(code) + ": " + out;
}
