/*
 * Checks that the lock calls succeed without holding any lock. lockrgn in every mode and
 * trylockfile, on a plain descriptor and on the handle swapreg returns, must each answer 0.
 * Afterwards the descriptor's position must be 0 and the file must not have grown. A forked child
 * must still be able to take a write lock, both before and after unlockall.
 */
#include "base/qxlock.h"
#include "base/xfile.h"
#include "support/testutil.h"
#include "base/testreset.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 0 when another process can take a write lock on the probe byte.
int lockable_elsewhere(const std::string& path)
{
    // The child opens the file itself, so a lock held by this process would make its F_SETLK fail;
    // exit status 0 means the lock was granted.
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(path.c_str(), O_RDWR);
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        // The probe byte lies far past the end of the ten-byte file.
        fl.l_start = 1000000000;
        fl.l_len = 1;
        _exit(fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 when the child did not exit normally, so a crash never reads as lockable.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Locks, SucceedWithoutLocking)
{
    TempDir tmp;
    std::string p = tmp.file("locked");
    write_file(p, "0123456789");
    int fd = xopen(p.c_str(), O_RDWR);
    ASSERT_GT(fd, 2);
    for (int mode : {LK_UNLCK, LK_LOCK, LK_NBLCK, LK_RLCK, LK_NBRLCK})
        EXPECT_EQ(lockrgn(fd, mode, 10), 0) << mode;

    int handles[] = {fd, swapreg(fd, p.c_str())};
    for (int h : handles) {
        xlseek(h, 5, SEEK_SET);
        EXPECT_EQ(trylockfile(h), 0);
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0) << "the position is left at 0";
    }
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    // The probe offset is far beyond the end, so a lock call that wrote or extended the file there
    // would change this size.
    EXPECT_EQ(st.st_size, 10) << "probing far beyond the end does not grow the file";
    EXPECT_EQ(lockable_elsewhere(p), 0) << "no lock is held";
    unlockall();
    EXPECT_EQ(lockable_elsewhere(p), 0);
    EXPECT_EQ(xclose(handles[1]), 0);
    base_reset_for_test();
}

} // namespace
