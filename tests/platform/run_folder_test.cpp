// Scratch folders of runs: what a new run clears (folders of killed runs) and what it must leave
// (folders in use, by this process or another, and everything that is not such a folder).
#include "platform/sys/run_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "temp_dir.h"

namespace {

using plat_test::TempDir;

bool IsDir(const std::string& os) {
    struct stat st;
    return lstat(os.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A process that makes a run folder in base and then waits; Kill() ends it the hard way, so it
// removes nothing.
class OtherRun {
public:
    explicit OtherRun(const std::string& base) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            plat::RunFolder folder("velmora-test", base);
            const std::string os = folder.ok() ? folder.os() : "";
            if (write(fds[1], os.c_str(), os.size() + 1) < 0) _exit(1);
            for (;;) pause();
        }
        close(fds[1]);
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c) os_ += c;
        close(fds[0]);
    }
    ~OtherRun() { Kill(); }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    const std::string& os() const { return os_; }

private:
    pid_t pid_ = -1;
    std::string os_;
};

TEST(RunFolder, MadeLockedAndRemovedAtTheEnd) {
    TempDir base;
    std::string os;
    {
        plat::RunFolder folder("velmora-test", base.os());
        ASSERT_TRUE(folder.ok());
        os = folder.os();
        EXPECT_EQ(base.os() + "/velmora-test-", os.substr(0, os.size() - 6));
        EXPECT_TRUE(IsDir(os));
        std::string internal;
        ASSERT_TRUE(plat::FromOsPath(os + "/", &internal));
        EXPECT_EQ(internal, folder.internal());
        // In use: another run leaves it.
        EXPECT_EQ(0, plat::RemoveStaleRunFolders(base.os(), "velmora-test"));
        EXPECT_TRUE(IsDir(os));
    }
    EXPECT_FALSE(IsDir(os));
}

TEST(RunFolder, AKilledRunsFolderIsClearedByTheNextRun) {
    TempDir base;
    OtherRun killed(base.os());
    ASSERT_FALSE(killed.os().empty());
    OtherRun alive(base.os());
    ASSERT_FALSE(alive.os().empty());
    killed.Kill();
    ASSERT_TRUE(IsDir(killed.os()));  // nothing removed it

    plat::RunFolder next("velmora-test", base.os());
    ASSERT_TRUE(next.ok());
    EXPECT_FALSE(IsDir(killed.os()));
    EXPECT_TRUE(IsDir(alive.os()));  // another process still holds it
    EXPECT_TRUE(IsDir(next.os()));
}

TEST(RunFolder, OnlyStaleFoldersOfTheSamePrefixAreTouched) {
    TempDir base;
    // Stale: a folder of the prefix with a lock file nobody holds, whatever else is in it.
    base.MakeFolder("velmora-test-stale");
    base.Write("velmora-test-stale/.lock", "");
    base.MakeFolder("velmora-test-stale/sub");
    base.Write("velmora-test-stale/sub/a.csv", "a");
    ASSERT_EQ(0, symlink(base.Os("outside").c_str(), base.Os("velmora-test-stale/link").c_str()));
    base.MakeFolder("outside");
    base.Write("outside/keep.txt", "keep");

    // Not ours or not a run folder: left alone.
    base.MakeFolder("velmora-test-nolock");  // made some other way
    base.MakeFolder("velmora-other-x");
    base.Write("velmora-other-x/.lock", "");
    base.MakeFolder("velmora-testing");  // another prefix that merely starts the same
    base.Write("velmora-testing/.lock", "");
    base.Write("velmora-test-file", "a file");
    base.MakeFolder("target");
    base.Write("target/.lock", "");
    ASSERT_EQ(0, symlink(base.Os("target").c_str(), base.Os("velmora-test-link").c_str()));
    base.MakeFolder("velmora-test-linkedlock");
    ASSERT_EQ(0, symlink(base.Os("target/.lock").c_str(), base.Os("velmora-test-linkedlock/.lock").c_str()));
    base.MakeFolder("velmora-test-folderlock");
    base.MakeFolder("velmora-test-folderlock/.lock");

    EXPECT_EQ(1, plat::RemoveStaleRunFolders(base.os(), "velmora-test"));
    EXPECT_FALSE(base.Exists("velmora-test-stale"));
    EXPECT_EQ("keep", base.Read("outside/keep.txt"));
    for (const char* kept : {"velmora-test-nolock", "velmora-other-x/.lock", "velmora-testing/.lock",
                             "velmora-test-file", "velmora-test-link", "target/.lock",
                             "velmora-test-linkedlock/.lock", "velmora-test-folderlock/.lock"}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(base.Exists(kept));
    }
}

TEST(RunFolder, AForkedChildLeavesTheFolderToItsMaker) {
    TempDir base;
    plat::RunFolder folder("velmora-test", base.os());
    ASSERT_TRUE(folder.ok());
    const pid_t child = fork();
    if (child == 0) {
        folder.~RunFolder();
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(IsDir(folder.os()));
    // The child's copy of the lock went with it; the maker still holds its own.
    EXPECT_EQ(0, plat::RemoveStaleRunFolders(base.os(), "velmora-test"));
    EXPECT_TRUE(IsDir(folder.os()));
}

}  // namespace
