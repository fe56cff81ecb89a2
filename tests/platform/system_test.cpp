/*
 * Exercises the platform layer against the real system: stored registry values, user folders,
 * command line, memory, clocks and opening with the desktop. Most tests build a scratch folder,
 * point environment variables such as HOME or XDG_CONFIG_HOME at it, call the layer and compare
 * the answer with the folder's path in internal form, which uses backslashes and CP932 text.
 * Literals marked u8 are names as the system sees them; plain literals are the internal text.
 * Environment, command line and opener program belong to the whole process, so a test that changes
 * them has to put them back or reset them before the next one runs.
 */
#include "platform/sys/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <ctime>

#include "platform/fs/path.h"
#include "platform/sys/time.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace {

using plat_test::TempDir;

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    void Set(const char* name, const char* value) {
        // Only the first Set of a name records its old value. A second Set in the same test
        // (XDG_CONFIG_HOME goes from a relative path to unset in one of them) would otherwise save
        // the test's own value and restore that.
        if (saved_.find(name) == saved_.end()) {
            const char* old = std::getenv(name);
            // The bool tells a variable that was unset from one that was set to an empty string,
            // so the destructor can restore either state.
            saved_[name] = old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string());
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvGuard() {
        for (const auto& kv : saved_) {
            if (kv.second.first) setenv(kv.first.c_str(), kv.second.second.c_str(), 1);
            else unsetenv(kv.first.c_str());
        }
        // The C library keeps the zone it worked out from TZ, so it must be told to look again
        // once TZ is back; otherwise later local times would use the test's zone.
        tzset();
    }

private:
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

std::string Internal(const std::string& os) {
    std::string in;
    EXPECT_TRUE(plat::FromOsPath(os, &in)) << os;
    return in;
}

// ---- Registry values ----------------------------------------------------------------------------

const char kKey[] = "Software\\Velmora\\鉄道運行管理シミュレータ「ヴェルモラ」";

TEST(Registry, ValuesLiveInTheConfigFolder) {
    TempDir dir;
    EnvGuard env;
    env.Set("XDG_CONFIG_HOME", dir.os().c_str());
    using plat::RegistryRoot;
    // Filled beforehand so the check below shows that a failed read empties the output and doesn't
    // leave the old text in it.
    std::string v = "stale";
    EXPECT_FALSE(plat::RegReadString(RegistryRoot::kCurrentUser, kKey, "DataPathInfo", &v));
    EXPECT_EQ("", v);

    const std::string ini = "\\home\\u\\ヴェルモラ\\Path.ini";
    ASSERT_TRUE(plat::RegWriteString(RegistryRoot::kCurrentUser, kKey, "DataPathInfo", ini.c_str()));
    EXPECT_TRUE(dir.Exists("velmora/registry.ini"));
    // Written as DataPathInfo and read in lower case: value names match without regard to case.
    ASSERT_TRUE(plat::RegReadString(RegistryRoot::kCurrentUser, kKey, "datapathinfo", &v));
    EXPECT_EQ(ini, v);
    // The same key and name under the other root finds nothing, so the two roots must stay apart
    // in storage.
    EXPECT_FALSE(plat::RegReadString(RegistryRoot::kLocalMachine, kKey, "DataPathInfo", &v));

    // Stored exactly, quotes and all.
    ASSERT_TRUE(plat::RegWriteString(RegistryRoot::kCurrentUser, kKey, "Quoted", "\"x\""));
    ASSERT_TRUE(plat::RegReadString(RegistryRoot::kCurrentUser, kKey, "Quoted", &v));
    EXPECT_EQ("\"x\"", v);
    // A value with a blank at an end keeps it.
    ASSERT_TRUE(plat::RegWriteString(RegistryRoot::kCurrentUser, kKey, "Blank", "\\home\\u\\data \\Path.ini "));
    ASSERT_TRUE(plat::RegReadString(RegistryRoot::kCurrentUser, kKey, "Blank", &v));
    EXPECT_EQ("\\home\\u\\data \\Path.ini ", v);
    // Read again after two more values were added to the key: a write must keep the values already
    // there.
    ASSERT_TRUE(plat::RegReadString(RegistryRoot::kCurrentUser, kKey, "DataPathInfo", &v));
    EXPECT_EQ(ini, v);

    std::string file;
    ASSERT_TRUE(plat::GetRegistryFile(&file));
    EXPECT_EQ(Internal(dir.os()) + "\\velmora\\registry.ini", file);
}

TEST(Registry, ProgramFilesFolder) {
    TempDir dir;
    EnvGuard env;
    env.Set("XDG_CONFIG_HOME", dir.os().c_str());
    std::string folder;
    // With an empty config folder nothing is stored yet, so this is the built-in default; the
    // value written next under the empty key of the local machine root takes its place.
    ASSERT_TRUE(plat::GetProgramFilesFolder(&folder));
    EXPECT_EQ("\\usr", folder);
    ASSERT_TRUE(plat::RegWriteString(plat::RegistryRoot::kLocalMachine, "", "ProgramFilesDir", "\\opt"));
    ASSERT_TRUE(plat::GetProgramFilesFolder(&folder));
    EXPECT_EQ("\\opt", folder);
}

TEST(Registry, RelativeConfigHomeIsIgnored) {
    TempDir dir;
    EnvGuard env;
    env.Set("HOME", dir.os().c_str());
    // The XDG rules accept only absolute paths here. A relative one gives the same result as an
    // unset variable, .config under HOME, as the second half of the test confirms.
    env.Set("XDG_CONFIG_HOME", "relative/config");
    std::string folder;
    ASSERT_TRUE(plat::GetConfigFolder(&folder));
    EXPECT_EQ(Internal(dir.os()) + "\\.config\\velmora", folder);
    env.Set("XDG_CONFIG_HOME", nullptr);
    ASSERT_TRUE(plat::GetConfigFolder(&folder));
    EXPECT_EQ(Internal(dir.os()) + "\\.config\\velmora", folder);
}

// ---- Folders ------------------------------------------------------------------------------------

class UserFolders : public ::testing::Test {
protected:
    void SetUp() override {
        env.Set("HOME", home.os().c_str());
        // Unset, so that the config folder is .config under the scratch HOME, which is where the
        // tests put user-dirs.dirs.
        env.Set("XDG_CONFIG_HOME", nullptr);
        home.MakeFolder(".config");
    }
    std::string Documents() {
        std::string f;
        EXPECT_TRUE(plat::GetDocumentsFolder(&f));
        return f;
    }
    TempDir home;
    // Declared after home and so destroyed first: the environment is restored before the folder it
    // points to goes away.
    EnvGuard env;
};

// Only .config exists in this home, so both lookups end at the home folder itself.
TEST_F(UserFolders, FallBackToHome) {
    EXPECT_EQ(Internal(home.os()), Documents());
    std::string desk;
    ASSERT_TRUE(plat::GetDesktopFolder(&desk));
    EXPECT_EQ(Internal(home.os()), desk);
    std::string h;
    ASSERT_TRUE(plat::GetHomeFolder(&h));
    EXPECT_EQ(Internal(home.os()), h);
}

TEST_F(UserFolders, DocumentsInHome) {
    home.MakeFolder("Documents");
    home.MakeFolder("Desktop");
    EXPECT_EQ(Internal(home.Os("Documents")), Documents());
    std::string desk;
    ASSERT_TRUE(plat::GetDesktopFolder(&desk));
    EXPECT_EQ(Internal(home.Os("Desktop")), desk);
}

TEST_F(UserFolders, UserDirsFile) {
    // Present as well as the folder named in the file, so the first check shows that the file's
    // entry wins, and the later ones have a fallback that differs from home.
    home.MakeFolder("Documents");
    home.MakeFolder(u8"文書");
    home.MakeFolder(u8"デスク トップ");
    home.Write(".config/user-dirs.dirs",
               "# written by the desktop\n"
               u8"XDG_DOCUMENTS_DIR=\"$HOME/文書\"\n"
               u8"XDG_DESKTOP_DIR=\"$HOME/デスク トップ/\"\n");
    EXPECT_EQ(Internal(home.Os(u8"文書")), Documents());
    std::string desk;
    ASSERT_TRUE(plat::GetDesktopFolder(&desk));
    // The entry in the file ends with a slash; the folder comes back without it.
    EXPECT_EQ(Internal(home.Os(u8"デスク トップ")), desk);

    // An entry naming a missing folder, or home itself (switched off), falls back.
    home.Write(".config/user-dirs.dirs", u8"XDG_DOCUMENTS_DIR=\"$HOME/gone\"\n");
    EXPECT_EQ(Internal(home.Os("Documents")), Documents());
    home.Write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
    EXPECT_EQ(Internal(home.Os("Documents")), Documents());
    // An entry may also be a full path with no $HOME in it. The new answer after each rewrite also
    // means the file's content can't be remembered between calls.
    home.Write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + home.os() + "/" + u8"文書" + "\"\n");
    EXPECT_EQ(Internal(home.Os(u8"文書")), Documents());
}

// CP932 has neither ö nor ß, so this home has no internal name. The call must fail and leave the
// output as it was, unlike a failed registry read, which empties it.
TEST_F(UserFolders, HomeCP932CannotName) {
    home.MakeFolder(u8"Größe");
    env.Set("HOME", home.Os(u8"Größe").c_str());
    std::string f = "unchanged";
    EXPECT_FALSE(plat::GetDocumentsFolder(&f));
    EXPECT_EQ("unchanged", f);
}

// ---- The program ----------------------------------------------------------------------------------

TEST(Program, OwnPath) {
    std::string p = plat::GetProgramPath();
    EXPECT_EQ("platform_tests", plat::PathName(p));
    EXPECT_EQ('\\', p[0]);
}

// The huge-page tunable is added to what the environment holds, once: a value of its own (0 too)
// is left as it is, and the program is not started again for it.
TEST(Program, HugePageTunablesAddTheirOwnOnce) {
    // current is the environment's value (null for unset), added the expected return, value the
    // expected output. With tcache_count=0 the new setting is joined on with a colon; where
    // hugetlb is already given, the result is false and the fresh string stays empty.
    const struct {
        const char* current;
        bool added;
        const char* value;
    } cases[] = {
        {nullptr, true, "glibc.malloc.hugetlb=1"},
        {"", true, "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.tcache_count=0", true, "glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", false, ""},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current ? c.current : "(unset)");
        std::string value;
        EXPECT_EQ(c.added, plat::HugePageTunables(c.current, &value));
        EXPECT_EQ(c.value, value);
    }
}

// Started again with the tunable, the program sets the environment back as it was (unset, or the
// tunables it had) and does not start again.
TEST(Program, StartedAgainOnHugePagesTheEnvironmentIsAsItWas) {
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    for (const char* before : {"", "glibc.malloc.arena_max=2"}) {
        SCOPED_TRACE(before);
        std::string value;
        // Builds the value a restarted program would find: for an empty before it is
        // glibc.malloc.hugetlb=1 alone, for the second round arena_max=2 followed by a colon and
        // that setting.
        ASSERT_TRUE(plat::HugePageTunables(before, &value));
        setenv("GLIBC_TUNABLES", value.c_str(), 1);
        setenv("VELMORA_TUNABLES_BEFORE", before, 1);
        plat::UseHugePageHeap(argv);
        EXPECT_EQ(before, plat::Env("GLIBC_TUNABLES"));
        // The marker must go too, or programs started from this one would inherit it and take
        // themselves for restarted.
        EXPECT_EQ(nullptr, std::getenv("VELMORA_TUNABLES_BEFORE"));
    }
    // The last round leaves arena_max=2 set, which child processes of later tests would inherit.
    unsetenv("GLIBC_TUNABLES");
}

TEST(Program, CommandLine) {
    const char* argv[] = {"/usr/bin/velmora", "/f", u8"/home/u/表.kqb", "data/a b.kqb",
                          "/mResetAllSetting", "a=b.kqb", "", "/m", "ResetWindowPos", nullptr};
    // The count of 9 includes the program name, which is dropped, so eight arguments remain. /f
    // and /mResetAllSetting stay switches, while /home/u/表.kqb is taken as a path and gets
    // backslashes. The second byte of 表 in CP932 is 0x5C, the code of a backslash, so code that
    // handles this text byte by byte would split the name.
    plat::SetCommandLine(9, argv);
    const std::vector<std::string> expected = {"/f", "\\home\\u\\表.kqb", "data\\a b.kqb",
                                               "/mResetAllSetting", "a=b.kqb", "", "/m",
                                               "ResetWindowPos"};
    EXPECT_EQ(expected, plat::GetCommandLineArgs());
    // In the joined text, the argument with a blank and the empty one are quoted; without quotes
    // the first would read as two arguments and the second would vanish.
    EXPECT_EQ("/f \\home\\u\\表.kqb \"data\\a b.kqb\" /mResetAllSetting a=b.kqb \"\" /m ResetWindowPos",
              plat::GetCommandLineText());
    // With only the program name both forms are empty. It also clears the arguments for the tests
    // that follow.
    plat::SetCommandLine(1, argv);
    EXPECT_TRUE(plat::GetCommandLineArgs().empty());
    EXPECT_EQ("", plat::GetCommandLineText());
}

// An argument CP932 cannot hold is not turned into other names: the lossy form would make ¥ a
// separator, and a path left with its '/' would be read as switches and dropped.
TEST(Program, ArgumentsCp932CannotHoldStayOneName) {
    // Each character that can't be kept becomes one question mark, even the emoji with its four
    // UTF-8 bytes. The last path holds a real backslash, legal in a Linux file name; it is
    // replaced as well, since in internal form it would look like a separator.
    const char* argv[] = {"velmora", u8"/home/u/a¥b/x.kqb", u8"a¥b.kqb", u8"/tmp/\U0001F600 d/x.kqb",
                          "/tmp/a\\b/x.kqb", nullptr};
    plat::SetCommandLine(5, argv);
    const std::vector<std::string> expected = {"\\home\\u\\a?b\\x.kqb", "a?b.kqb", "\\tmp\\? d\\x.kqb",
                                               "\\tmp\\a?b\\x.kqb"};
    EXPECT_EQ(expected, plat::GetCommandLineArgs());
    EXPECT_EQ("\\home\\u\\a?b\\x.kqb a?b.kqb \"\\tmp\\? d\\x.kqb\" \\tmp\\a?b\\x.kqb", plat::GetCommandLineText());
    plat::SetCommandLine(1, argv);
}

// ---- Memory and time --------------------------------------------------------------------------------

TEST(Memory, MatchesTheKernel) {
    plat::MemoryStatus m;
    ASSERT_TRUE(plat::GetMemoryStatus(&m));
    uint64_t pages = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES));
    uint64_t pageSize = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(pages * pageSize, m.totalPhys);
    EXPECT_GT(m.availPhys, 0u);
    EXPECT_LE(m.availPhys, m.totalPhys);
    // The page file figures count physical memory plus swap, so they can't be below the physical
    // ones, and are equal on a machine without swap.
    EXPECT_GE(m.totalPageFile, m.totalPhys);
    EXPECT_GE(m.availPageFile, m.availPhys);
    EXPECT_LE(m.memoryLoad, 100u);
    EXPECT_GT(m.availVirtual, 0u);
    EXPECT_LT(m.availVirtual, m.totalVirtual);
}

TEST(Time, LocalTimeIsTheClockOfItsMoment) {
    // The clock is read between two readings of the system clock, so it matches one of the seconds
    // between them, whatever boundary (second, midnight, year) falls in between. Not std::time:
    // that may read a coarser clock which is still in the last second when this one is not.
    auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<std::time_t>(ts.tv_sec);
    };
    std::time_t before = now();
    plat::LocalTime t = plat::GetLocalTime();
    std::time_t after = now();
    // If the clock were set back between the readings, the loop below would have no second to try;
    // this stops the test with the real cause.
    ASSERT_LE(before, after);
    bool matched = false;
    for (std::time_t s = before; s <= after && !matched; ++s) {
        std::tm tm{};
        localtime_r(&s, &tm);
        // The C structure counts years from 1900 and months from 0, while LocalTime holds the
        // calendar numbers.
        matched = tm.tm_year + 1900 == t.year && tm.tm_mon + 1 == t.month && tm.tm_mday == t.day &&
                  tm.tm_hour == t.hour && tm.tm_min == t.minute && tm.tm_sec == t.second &&
                  tm.tm_wday == t.dayOfWeek;
    }
    EXPECT_TRUE(matched) << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute
                         << ":" << t.second;
    EXPECT_GE(t.milliseconds, 0);
    EXPECT_LT(t.milliseconds, 1000);
}

TEST(Time, TicksAreTheSteadyClockInMilliseconds) {
    // Bracketed by the steady clock, so no pause of the machine can put a tick outside.
    using namespace std::chrono;
    const auto ms = [] {
        return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    const uint64_t s0 = ms();
    const uint64_t a = plat::GetTickCount64();
    // Its difference from a is taken in 32 bits so that a wrap does no harm: if a's low half is
    // 0xFFFFFFFE and low is 1, the subtraction gives 3, which is still at most b - a.
    const uint32_t low = plat::GetTickCount();
    const uint64_t b = plat::GetTickCount64();
    const uint64_t s1 = ms();
    EXPECT_LE(s0, a);
    EXPECT_LE(a, b);
    EXPECT_LE(b, s1);
    // The 32-bit count is the 64-bit one's low half, read between a and b (and may wrap there).
    EXPECT_LE(static_cast<uint32_t>(low - static_cast<uint32_t>(a)), b - a);
}

TEST(Time, BeforeTheEpoch) {
    EnvGuard env;
    env.Set("TZ", "UTC");
    // localtime_r need not look at TZ again by itself, so the change is made known here.
    tzset();
    // The split into seconds must round down: -1 ns is second -1 plus 999999999 ns, giving
    // 23:59:59 and 999 ms. Division that rounds toward zero would give second 0, in 1970.
    plat::LocalTime t = plat::ToLocalTime(-1);  // one nanosecond before 1970
    EXPECT_EQ(1969, t.year);
    EXPECT_EQ(12, t.month);
    EXPECT_EQ(31, t.day);
    EXPECT_EQ(23, t.hour);
    EXPECT_EQ(59, t.second);
    EXPECT_EQ(999, t.milliseconds);
    EXPECT_EQ(3, t.dayOfWeek);
    // One day plus 5000000 ns is 2 January, 5 ms after midnight. The LL matters, as 86400 times
    // 1000000000 doesn't fit in 32 bits.
    t = plat::ToLocalTime(86400LL * 1000000000 + 5000000);
    EXPECT_EQ(2, t.day);
    EXPECT_EQ(5, t.milliseconds);
    EXPECT_EQ(5, t.dayOfWeek);  // 1970-01-02 was a Friday
}

// ---- Opening with the desktop -------------------------------------------------------------------------

class ShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Writes its argument count and arguments, one per line; renames at the end so a reader
        // never sees half a file.
        dir.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + dir.Os("out.tmp") +
                                   "\"\nmv \"" + dir.Os("out.tmp") + "\" \"" + dir.Os("out") + "\"\n");
        // The script is run as a program of its own, so it needs the execute permission.
        chmod(dir.Os("opener.sh").c_str(), 0755);
        plat::SetShellOpenProgram(dir.Os("opener.sh").c_str());
    }
    // The opener is set outside the fixture and would outlast it, still naming a script in this
    // test's folder.
    void TearDown() override { plat::SetShellOpenProgram(nullptr); }

    // The opener's record, waiting for it to appear.
    std::string Output() {
        // ShellOpen can return before the opener has finished, so the record is waited for, not
        // read at once.
        EXPECT_TRUE(testwait::WaitUntil([&] { return dir.Exists("out"); })) << "the opener never ran";
        std::string s = dir.Read("out");
        // Removed so that the next call waits for a new record and can't take this one for it.
        unlink(dir.Os("out").c_str());
        return s;
    }
    TempDir dir;
};

TEST_F(ShellOpenTest, PassesOneArgumentWithoutAShell) {
    dir.MakeFolder("help");
    dir.Write(u8"help/表 a;b $(x).htm", "<html>");
    std::string real = dir.os() + u8"/help/表 a;b $(x).htm";
    {
        // The opener is handed the path with symbolic links resolved, so the expected one is built
        // on the resolved scratch folder, which may itself lie behind a link.
        char* r = realpath(dir.os().c_str(), nullptr);
        real = std::string(r) + u8"/help/表 a;b $(x).htm";
        std::free(r);
    }
    // HELP finds the folder help, so letter case is ignored. A shell would split this name at the
    // blank and the semicolon and run $(x); a count of 1 with the name intact shows that none came
    // between.
    ASSERT_TRUE(plat::ShellOpen(dir.In("HELP\\表 a;b $(x).htm").c_str()));
    EXPECT_EQ("1\n" + real + "\n", Output());
    ASSERT_TRUE(plat::ShellOpen(("file:" + dir.In("help\\表 a;b $(x).htm")).c_str()));
    EXPECT_EQ("1\n" + real + "\n", Output());

    const char* url = "https://example.com/help?lang=ja&v=1.230";
    ASSERT_TRUE(plat::ShellOpen(url));
    EXPECT_EQ(std::string("1\n") + url + "\n", Output());
    ASSERT_TRUE(plat::ShellOpen("file:///usr/share/doc"));
    EXPECT_EQ("1\nfile:///usr/share/doc\n", Output());
}

TEST_F(ShellOpenTest, Failures) {
    EXPECT_FALSE(plat::ShellOpen(dir.In("missing.htm").c_str()));
    EXPECT_FALSE(plat::ShellOpen(""));
    EXPECT_FALSE(plat::ShellOpen("C:\\help.htm"));  // no drive letters here
    // This file exists, so the failure below can only come from the opener, which can't be
    // started; ShellOpen has to report that to its caller.
    dir.Write("x.htm", "");
    plat::SetShellOpenProgram("/nonexistent/opener");
    EXPECT_FALSE(plat::ShellOpen(dir.In("x.htm").c_str()));
    EXPECT_FALSE(dir.Exists("out"));
}

}  // namespace
