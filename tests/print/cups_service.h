// A print service of the test's own: cupsd with every directory under a
// temporary directory, listening on a local socket only, with one raw queue
// whose device is a file. The print commands reach it through CUPS_SERVER.
#pragma once
#include "support/testutil.h"

#include <string>
#include <sys/types.h>

class CupsService {
public:
    // Writes the configuration under dir/cups; nothing runs yet.
    explicit CupsService(const TempDir& dir);
    ~CupsService();
    CupsService(const CupsService&) = delete;
    CupsService& operator=(const CupsService&) = delete;

    // Starts cupsd and waits until it answers; the reason when it cannot.
    std::string start(EnvGuard& env);
    // Adds a raw queue whose device is the file out; the reason when it fails.
    std::string add_queue(const std::string& queue, const std::string& out);
    std::string set_default(const std::string& queue);
    // Waits until no job is left unfinished; false after the bound.
    bool wait_idle();
    std::string log_tail() const;

private:
    std::string run(const std::vector<std::string>& argv);

    std::string root_;
    pid_t pid_ = -1;
};
