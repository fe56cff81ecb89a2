#include "platform/fs/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <memory>
#include <thread>

#include "platform/fs/atomic_file.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace {

using plat_test::TempDir;

std::string ReadAll(FILE* f) {
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
    return s;
}

// ---- Text mode --------------------------------------------------------------------------------

TEST(TextMode, WritesCrLfAndReadsItBack) {
    TempDir dir;
    std::string path = dir.In("表.txt");
    FILE* f = plat::FOpen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fprintf(f, "a\nソ\n\nend");
    std::fclose(f);
    EXPECT_EQ("a\r\nソ\r\n\r\nend", dir.Read(u8"表.txt"));  // the program's bytes, CP932

    f = plat::FOpen(path.c_str(), "a");
    ASSERT_NE(nullptr, f);
    std::fputs("\nmore\n", f);
    std::fclose(f);
    EXPECT_EQ("a\r\nソ\r\n\r\nend\r\nmore\r\n", dir.Read(u8"表.txt"));

    f = plat::FOpen(path.c_str(), "r");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ("a\nソ\n\nend\nmore\n", ReadAll(f));
    std::fclose(f);

    f = plat::FOpen(path.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ("a\r\nソ\r\n\r\nend\r\nmore\r\n", ReadAll(f));
    std::fclose(f);
}

TEST(TextMode, ReadTranslatesOnlyCrLf) {
    TempDir dir;
    const struct {
        std::string disk, read;
    } cases[] = {
        {"x\r\ny\nz", "x\ny\nz"},
        {"lone\rcr", "lone\rcr"},
        {"end\r", "end\r"},
        {"\r\r\n", "\r\n"},
        {std::string(8191, 'a') + "\r\n" + "b", std::string(8191, 'a') + "\nb"},  // across a refill
        {std::string(8192, 'a') + "\r", std::string(8192, 'a') + "\r"},
        // The stream reads 64 KiB at a time: a CR as the last byte of one read.
        {std::string(65535, 'a') + "\r\nb", std::string(65535, 'a') + "\nb"},
        {std::string(65535, 'a') + "\rb", std::string(65535, 'a') + "\rb"},
        {std::string(65535, 'a') + "\r\r\n", std::string(65535, 'a') + "\r\n"},
        {std::string(65536, 'a') + "\r", std::string(65536, 'a') + "\r"},
        {std::string(65534, 'a') + "\r\n\r\n", std::string(65534, 'a') + "\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read.size());
        dir.Write("t.txt", c.disk);
        FILE* f = plat::FOpen(dir.In("t.txt").c_str(), "rt");
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(c.read, ReadAll(f));
        std::fclose(f);
        // Large reads go past the stream's buffer; the whole-file reader translates in place.
        f = plat::FOpen(dir.In("t.txt").c_str(), "r");
        ASSERT_NE(nullptr, f);
        std::string big(c.disk.size() + 10, '?');
        big.resize(std::fread(&big[0], 1, big.size(), f));
        std::fclose(f);
        EXPECT_EQ(c.read, big);
        std::string whole = "old";
        EXPECT_EQ(plat::kTextRead, plat::ReadTextFile(dir.In("t.txt").c_str(), &whole));
        EXPECT_EQ(c.read, whole);
    }
    std::string whole = "old";
    EXPECT_EQ(plat::kTextNotOpened, plat::ReadTextFile(dir.In("missing.txt").c_str(), &whole));
    EXPECT_EQ("", whole);
}

TEST(TextMode, LargeWritesTurnEveryLfIntoCrLf) {
    TempDir dir;
    // Line breaks at every place around the stream's 64 KiB buffers, in one write and byte by byte.
    std::string text;
    for (int i = 0; text.size() < 300000; ++i) text += std::string(static_cast<std::size_t>(i % 97), 'x') + "\n";
    text += "\n\n\rend";
    std::string disk;
    for (char c : text) disk += c == '\n' ? std::string("\r\n") : std::string(1, c);
    FILE* f = plat::FOpen(dir.In("big.txt").c_str(), "w");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(text.size(), std::fwrite(text.data(), 1, text.size(), f));
    ASSERT_EQ(0, std::fclose(f));
    EXPECT_TRUE(dir.Read("big.txt") == disk);
    f = plat::FOpen(dir.In("small.txt").c_str(), "w");
    ASSERT_NE(nullptr, f);
    for (char c : text) std::fputc(c, f);
    ASSERT_EQ(0, std::fclose(f));
    EXPECT_TRUE(dir.Read("small.txt") == disk);
    std::string back;
    EXPECT_EQ(plat::kTextRead, plat::ReadTextFile(dir.In("big.txt").c_str(), &back));
    EXPECT_TRUE(back == text);
}

TEST(StringWriter, AppendsWhatIsWritten) {
    std::string text = "before:";
    FILE* f = plat::OpenStringWriter(&text);
    ASSERT_NE(nullptr, f);
    std::fprintf(f, "%d,%s\n", 12, "表");
    const std::string big(100000, 'z');
    std::fwrite(big.data(), 1, big.size(), f);
    ASSERT_EQ(0, std::fclose(f));
    EXPECT_TRUE(text == "before:12,表\n" + big);  // bytes as they are: no CR added
}

TEST(TextMode, SeekAndReadAgain) {
    TempDir dir;
    dir.Write("t.txt", "one\r\ntwo\r\n");
    FILE* f = plat::FOpen(dir.In("t.txt").c_str(), "r");
    ASSERT_NE(nullptr, f);
    char line[16];
    ASSERT_NE(nullptr, std::fgets(line, sizeof line, f));
    EXPECT_STREQ("one\n", line);
    ASSERT_EQ(0, std::fseek(f, 0, SEEK_SET));
    EXPECT_EQ("one\ntwo\n", ReadAll(f));
    std::fclose(f);
}

TEST(TextMode, OpenFailures) {
    TempDir dir;
    EXPECT_EQ(nullptr, plat::FOpen(dir.In("missing.txt").c_str(), "r"));
    EXPECT_FALSE(plat::LastError().empty());
    EXPECT_EQ(nullptr, plat::FOpen(dir.In("no_folder\\x.txt").c_str(), "w"));
    EXPECT_FALSE(dir.Exists("no_folder"));  // writing never creates folders
    EXPECT_EQ(nullptr, plat::FOpen(dir.path().c_str(), "r"));
    EXPECT_EQ(nullptr, plat::FOpen(dir.In("x.txt").c_str(), "q"));
}

// Opens path with mode on a thread of its own, so that a wait fails the test instead of hanging
// it, and expects the open to be refused; false when it waits (the thread is left blocked).
bool ExpectRefusedWithoutWaiting(const std::string& path, const char* mode, const char* waits) {
    struct Outcome {
        std::atomic<bool> done{false};
        bool refused = false;
    };
    auto outcome = std::make_shared<Outcome>();
    std::thread opener([outcome, path, mode] {
        FILE* f = plat::FOpen(path.c_str(), mode);
        outcome->refused = f == nullptr;
        if (f) std::fclose(f);
        outcome->done = true;
    });
    if (!testwait::WaitUntil([&] { return outcome->done.load(); })) {
        opener.detach();  // blocked for good; it holds only what it shares
        ADD_FAILURE() << waits;
        return false;
    }
    opener.join();
    EXPECT_TRUE(outcome->refused);
    return true;
}

TEST(TextMode, OnlyPlainFilesAreOpenedForReading) {
    TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.Os("pipe.kqb").c_str(), 0600));
    ASSERT_EQ(0, symlink("pipe.kqb", dir.Os("link.kqb").c_str()));
    // A writer holds the pipe open (without one, an open for reading would wait for ever), so
    // the open itself returns at once.
    const int writer = open(dir.Os("pipe.kqb").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    for (const char* name : {"pipe.kqb", "link.kqb"})
        for (const char* mode : {"r", "rb", "r+"}) {
            SCOPED_TRACE(std::string(name) + " " + mode);
            FILE* f = plat::FOpen(dir.In(name).c_str(), mode);
            EXPECT_EQ(nullptr, f);
            if (f) std::fclose(f);
        }
    std::string bytes;
    EXPECT_FALSE(plat::ReadFileBytes(dir.In("pipe.kqb").c_str(), &bytes));
    close(writer);
    // Nobody writes now: the refusal still comes instead of a wait for a writer.
    ExpectRefusedWithoutWaiting(dir.In("pipe.kqb"), "rb", "the open waits for a writer");
    // A plain file reads as before, also through a link.
    dir.Write("plain.kqb", "data");
    ASSERT_EQ(0, symlink("plain.kqb", dir.Os("plain_link.kqb").c_str()));
    FILE* f = plat::FOpen(dir.In("plain_link.kqb").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ("data", ReadAll(f));
    std::fclose(f);
}

// Writing in place never opens a pipe: one nobody reads would keep the open waiting for ever.
// Each open runs on a thread of its own, so that a wait fails the test instead of hanging it.
TEST(TextMode, PipesAreNotOpenedForWriting) {
    TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.Os("pipe.txt").c_str(), 0600));
    ASSERT_EQ(0, symlink("pipe.txt", dir.Os("link.txt").c_str()));
    for (const std::string name : {"pipe.txt", "link.txt"})
        for (const char* mode : {"w", "wb", "a"}) {
            SCOPED_TRACE(name + " " + mode);
            if (!ExpectRefusedWithoutWaiting(dir.In(name), mode, "the open waits for a reader")) return;
        }
    struct stat st;
    ASSERT_EQ(0, lstat(dir.Os("pipe.txt").c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A plain file, also through a link, is written as before.
    dir.Write("plain.txt", "");
    ASSERT_EQ(0, symlink("plain.txt", dir.Os("plain_link.txt").c_str()));
    FILE* f = plat::FOpen(dir.In("plain_link.txt").c_str(), "a");
    ASSERT_NE(nullptr, f);
    std::fputs("x\n", f);
    std::fclose(f);
    EXPECT_EQ("x\r\n", dir.Read("plain.txt"));
}

TEST(TextMode, OpenFindsFileWhateverItsCase) {
    TempDir dir;
    dir.Write(u8"Qvex.INI", "k=v");
    FILE* f = plat::FOpen(dir.In("qvex.ini").c_str(), "r");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ("k=v", ReadAll(f));
    std::fclose(f);
    f = plat::FOpen(dir.In("QVEX.ini").c_str(), "w");  // writes the existing file, no second one
    ASSERT_NE(nullptr, f);
    std::fputs("new\n", f);
    std::fclose(f);
    EXPECT_EQ("new\r\n", dir.Read(u8"Qvex.INI"));
    EXPECT_FALSE(dir.Exists(u8"QVEX.ini"));
}

// ---- Line reading -------------------------------------------------------------------------------

TEST(LineReader, LinesWithoutTheirBreaks) {
    TempDir dir;
    std::string longLine(10000, 'x');
    dir.Write("l.txt", "a\r\n\r\nb\n" + longLine + "\n表ソ\r\nlast");
    plat::LineReader r(dir.In("L.TXT").c_str());
    ASSERT_TRUE(r.IsOpen());
    const struct {
        std::string text;
        bool newline;
    } expected[] = {{"a", true}, {"", true}, {"b", true}, {longLine, true},
                    {"表ソ", true}, {"last", false}};
    for (const auto& e : expected) {
        std::string line;
        bool newline = !e.newline;
        ASSERT_TRUE(r.ReadLine(&line, &newline));
        EXPECT_EQ(e.text, line);
        EXPECT_EQ(e.newline, newline);
    }
    std::string line;
    EXPECT_FALSE(r.ReadLine(&line));

    std::vector<std::string> lines;
    ASSERT_TRUE(plat::ReadTextLines(dir.In("l.txt").c_str(), &lines));
    EXPECT_EQ(6u, lines.size());
    EXPECT_FALSE(plat::ReadTextLines(dir.In("none.txt").c_str(), &lines));
    EXPECT_EQ(6u, lines.size());  // untouched on failure
}

TEST(LineReader, BytesAreKept) {
    TempDir dir;
    // CP932 written by the program: reading gives the same bytes back.
    std::string text = std::string("表\\ソ,ア") + '\x83' + "\n";
    FILE* f = plat::FOpen(dir.In("b.csv").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    std::string bytes;
    ASSERT_TRUE(plat::ReadFileBytes(dir.In("b.csv").c_str(), &bytes));
    EXPECT_EQ(text, bytes);
}

// ---- Saving -------------------------------------------------------------------------------------

bool OnlyEntries(const TempDir& dir, std::vector<std::string> names) {
    std::vector<std::string> found;
    for (const plat::FileEntry& e : plat::FindFiles(dir.In("*").c_str())) found.push_back(e.name);
    // Temporary files start with a dot and would show up here.
    std::sort(names.begin(), names.end());
    std::sort(found.begin(), found.end());
    return names == found;
}

TEST(AtomicWrite, ReplacesTheFileWhole) {
    TempDir dir;
    std::string path = dir.In("qvex.ini");
    ASSERT_TRUE(plat::AtomicWriteLines(path.c_str(), {"[Setting]", "A=表"}));
    EXPECT_EQ("[Setting]\r\nA=表\r\n", dir.Read("qvex.ini"));
    chmod(dir.Os("qvex.ini").c_str(), 0640);
    ASSERT_TRUE(plat::AtomicWriteFile(path.c_str(), "new", false));
    EXPECT_EQ("new", dir.Read("qvex.ini"));
    struct stat st;
    ASSERT_EQ(0, stat(dir.Os("qvex.ini").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);  // a replaced file keeps its mode
    EXPECT_TRUE(OnlyEntries(dir, {"qvex.ini"}));
}

// A name of the longest a folder entry may hold (255 bytes of UTF-8, here 83 characters of
// Japanese text and "xy.kqb") is saved and copied like any other: the temporary file beside it
// must not be longer than the system allows.
TEST(AtomicWrite, TheLongestNamesCanBeSaved) {
    TempDir dir;
    std::string base;
    for (int i = 0; i < 83; ++i) base += "表";  // 249 bytes of UTF-8
    EXPECT_FALSE(plat::AtomicWriteFile(dir.In(base + "xyz.kqb").c_str(), "x", false));  // 256: too long
    const std::string name = base + "xy.kqb", copy = base + "xy.kqp";
    const std::string path = dir.In(name);
    ASSERT_TRUE(plat::AtomicWriteFile(path.c_str(), "first", false));
    ASSERT_TRUE(plat::AtomicWriteFile(path.c_str(), "second", false));
    std::string bytes;
    ASSERT_TRUE(plat::ReadFileBytes(path.c_str(), &bytes));
    EXPECT_EQ("second", bytes);
    ASSERT_TRUE(plat::CopyFile(path.c_str(), dir.In(copy).c_str(), false));
    ASSERT_TRUE(plat::ReadFileBytes(dir.In(copy).c_str(), &bytes));
    EXPECT_EQ("second", bytes);
    EXPECT_TRUE(OnlyEntries(dir, {name, copy}));
}

TEST(AtomicWrite, WithoutCommitTheOldFileStays) {
    TempDir dir;
    dir.Write("back.kqb", "old");
    {
        plat::AtomicFile f;
        FILE* out = f.Open(dir.In("BACK.kqb").c_str());
        ASSERT_NE(nullptr, out);
        std::fputs("half written\n", out);
    }  // an error path that never commits
    EXPECT_EQ("old", dir.Read("back.kqb"));
    EXPECT_TRUE(OnlyEntries(dir, {"back.kqb"}));

    plat::AtomicFile f;
    FILE* out = f.Open(dir.In("BACK.kqb").c_str());
    ASSERT_NE(nullptr, out);
    std::fputs("line\n", out);
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ("line\r\n", dir.Read("back.kqb"));
    EXPECT_FALSE(dir.Exists("BACK.kqb"));
    EXPECT_FALSE(f.Commit());  // nothing open any more
}

TEST(AtomicWrite, Failures) {
    TempDir dir;
    EXPECT_FALSE(plat::AtomicWriteFile(dir.In("missing\\x.txt").c_str(), "x"));
    EXPECT_FALSE(dir.Exists("missing"));
    dir.MakeFolder("folder");
    EXPECT_FALSE(plat::AtomicWriteFile(dir.In("folder").c_str(), "x"));
    EXPECT_TRUE(OnlyEntries(dir, {"folder"}));
}

TEST(AtomicWrite, FollowsSymbolicLink) {
    TempDir dir;
    dir.Write("real.ini", "old");
    ASSERT_EQ(0, symlink("real.ini", dir.Os("link.ini").c_str()));
    ASSERT_TRUE(plat::AtomicWriteFile(dir.In("link.ini").c_str(), "new"));
    EXPECT_EQ("new", dir.Read("real.ini"));
    struct stat st;
    ASSERT_EQ(0, lstat(dir.Os("link.ini").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// What a name is on disk: its type and device, and where a link leads.
std::string EntryKind(const std::string& os) {
    struct stat st;
    if (lstat(os.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) {
        char to[256] = {};
        const ssize_t n = readlink(os.c_str(), to, sizeof to - 1);
        const std::string target(to, n > 0 ? static_cast<size_t>(n) : 0);
        const std::string at = target[0] == '/' ? target : os.substr(0, os.rfind('/') + 1) + target;
        return "link to " + target + " (" + EntryKind(at) + ")";
    }
    if (S_ISFIFO(st.st_mode)) return "pipe";
    if (S_ISCHR(st.st_mode))
        return "device " + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
    return S_ISREG(st.st_mode) ? "file" : "other";
}

// Targets in a save's way that are no plain file: a save, copy or move must refuse each and
// leave it as it was (a replaced /dev/null would swallow nothing any more).
TEST(AtomicWrite, OnlyPlainFilesAreReplaced) {
    TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.Os("pipe.kqb").c_str(), 0600));
    ASSERT_EQ(0, symlink("pipe.kqb", dir.Os("pipe_link.kqb").c_str()));
    ASSERT_EQ(0, symlink("/dev/null", dir.Os("null.kqb").c_str()));
    std::vector<std::string> names = {"pipe.kqb", "pipe_link.kqb", "null.kqb"};
    // A device node of its own where the system lets a test make one (as root).
    if (mknod(dir.Os("device.kqb").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) names.push_back("device.kqb");
    dir.Write("source.kqb", "source");
    std::vector<std::string> before;
    for (const std::string& name : names) before.push_back(EntryKind(dir.Os(name)));
    const std::string null = EntryKind("/dev/null");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = dir.In(name);
        plat::SetLastError("");
        EXPECT_FALSE(plat::AtomicWriteFile(path.c_str(), "saved", false));
        EXPECT_NE(std::string::npos, plat::LastError().find("no plain file")) << plat::LastError();
        plat::AtomicFile file;
        EXPECT_EQ(nullptr, file.Open(path.c_str(), true));
        {
            plat::ReusedAtomicFile reused(".spare");
            EXPECT_EQ(nullptr, reused.Open(path.c_str()));
        }
        EXPECT_FALSE(plat::CopyFile(dir.In("source.kqb").c_str(), path.c_str(), false));
    }
    // A move over a link takes the link's place, as a rename does; over the others it is refused.
    for (const char* name : {"pipe.kqb", "device.kqb"}) {
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        SCOPED_TRACE(name);
        EXPECT_FALSE(plat::MoveFile(dir.In("source.kqb").c_str(), dir.In(name).c_str(), true));
    }
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(before[i], EntryKind(dir.Os(names[i]))) << names[i];
    EXPECT_EQ(null, EntryKind("/dev/null"));
    names.push_back("source.kqb");
    EXPECT_TRUE(OnlyEntries(dir, names));  // no temporary stays
}

// A save killed before its rename (kill -9) leaves its temporary; the next save of the same target
// removes it, and leaves every other name, the temporary of a save still being written included.
TEST(AtomicWrite, ASaveRemovesTheTemporariesAKilledSaveOfItsTargetLeft) {
    TempDir dir;
    dir.Write("dia.kqb", "old");
    const std::string path = dir.In("dia.kqb");
    for (int kill = 0; kill < 3; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            plat::AtomicFile f;
            FILE* out = f.Open(path.c_str(), false);
            if (out && std::fputs("half a save", out) >= 0 && std::fflush(out) == 0) raise(SIGKILL);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    const std::vector<std::string> kept = {
        "dia.kqb",
        ".dia.kqb.aB3dE9",         // no temporary of ours: the end is missing
        ".dia.kqb.aB3d.saving",    // too short
        ".dia.kqb.aB3dE-.saving",  // not of mkostemp's letters
        "dia.kqb.aB3dE9.saving",   // not hidden
        ".dia.kqp.aB3dE9.saving",  // another target's
        ".Dia.kqb.aB3dE9.saving",  // another target's (names differ in case on this system)
    };
    for (size_t i = 1; i < kept.size(); ++i) dir.Write(kept[i], "someone's");
    auto others = [&] {
        std::vector<std::string> names;
        for (const plat::FileEntry& e : plat::FindFiles(dir.In("*").c_str()))
            if (std::find(kept.begin(), kept.end(), e.name) == kept.end()) names.push_back(e.name);
        return names;
    };
    // Each killed save removed the one before it; the last one's stays until the next save.
    const std::vector<std::string> killed = others();
    EXPECT_EQ(1u, killed.size());
    // A save of the same target being written meanwhile keeps its temporary and ends well.
    plat::AtomicFile live;
    FILE* out = live.Open(path.c_str(), false);
    ASSERT_NE(nullptr, out);
    ASSERT_TRUE(plat::AtomicWriteFile(path.c_str(), "second", false));
    EXPECT_EQ("second", dir.Read("dia.kqb"));
    const std::vector<std::string> left = others();
    EXPECT_EQ(1u, left.size());
    EXPECT_NE(killed, left);
    ASSERT_EQ(5u, std::fwrite("third", 1, 5, out));
    ASSERT_TRUE(live.Commit(false));
    EXPECT_EQ("third", dir.Read("dia.kqb"));
    EXPECT_TRUE(OnlyEntries(dir, kept));
    for (size_t i = 1; i < kept.size(); ++i) EXPECT_EQ("someone's", dir.Read(kept[i])) << kept[i];
}

// ---- Wildcards and searching ------------------------------------------------------------------------

TEST(Wildcard, WindowsSemantics) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "abc", true},
        {"*.*", "abc", true},          // names without a dot too
        {"*.*", "a.b.c", true},
        {"*.kqb", "LINE.KQB", true},
        {"*.kqb", "line.kqb.bak", false},
        {"*.kq?", "x.kqe", true},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", "表.txt", true},      // a double-byte character is one character
        {"??.txt", "表.txt", false},
        {"表*", "表示.kqb", true},
        {"ア*", "ヂ.txt", false},       // trail bytes 'A' and 'a' do not fold
        {"*\\*", "表", false},          // 表's trail byte is no backslash
        {"line.*", "line", true},
        {"line.*", "line.kqb", true},
        {"*.", "noext", true},
        {"*.", "with.ext", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"", "", true},
        {"", "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(c.match, plat::MatchWildcard(c.pattern, c.name));
    }
}

class FindTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("a.txt", "12345");
        dir.Write("B.TXT", "");
        dir.Write("noext", "x");
        dir.Write(u8"表.kqb", "kqb");
        dir.Write(u8"Größe.txt", "unholdable");
        dir.MakeFolder("Sub");
        dir.Write("Sub/inner.txt", "i");
    }
    std::vector<std::string> Names(const std::string& pattern) {
        std::vector<std::string> names;
        for (const plat::FileEntry& e : plat::FindFiles(pattern.c_str())) names.push_back(e.name);
        return names;
    }
    TempDir dir;
};

TEST_F(FindTest, Patterns) {
    using V = std::vector<std::string>;
    EXPECT_EQ((V{"a.txt", "B.TXT"}), Names(dir.In("*.txt")));
    EXPECT_EQ((V{"a.txt", "B.TXT", "noext", "Sub", "表.kqb"}), Names(dir.In("*.*")));
    EXPECT_EQ((V{"noext", "Sub"}), Names(dir.In("*.")));
    EXPECT_EQ((V{"a.txt", "B.TXT"}), Names(dir.In("?.TXT")));
    EXPECT_EQ((V{"表.kqb"}), Names(dir.In("表.*")));
    EXPECT_EQ((V{"inner.txt"}), Names(dir.In("SUB\\*.*")));
    EXPECT_EQ((V{"noext"}), Names(dir.In("NOEXT")));      // the name as stored
    EXPECT_EQ((V{"Sub"}), Names(dir.In("sub")));
    EXPECT_EQ(V{}, Names(dir.In("sub\\")));                // a trailing '\' matches nothing
    EXPECT_EQ(V{}, Names(dir.In("*.wav")));
    EXPECT_EQ(V{}, Names(dir.In("missing\\*.*")));
    plat::SetLastError("");
    Names(dir.In("*.txt"));
    EXPECT_NE(std::string::npos, plat::LastError().find("Gr??e.txt"));  // left out, but said so
}

TEST_F(FindTest, EntryDetails) {
    ASSERT_TRUE(plat::SetLastWriteTime(dir.In("a.txt").c_str(), 1234567890123456789LL));
    std::vector<plat::FileEntry> found = plat::FindFiles(dir.In("*").c_str());
    ASSERT_EQ(5u, found.size());
    EXPECT_EQ("a.txt", found[0].name);
    EXPECT_FALSE(found[0].isFolder);
    EXPECT_EQ(5u, found[0].size);
    EXPECT_EQ(1234567890123456789LL, found[0].writeTime);
    EXPECT_EQ("Sub", found[3].name);
    EXPECT_TRUE(found[3].isFolder);
}

TEST_F(FindTest, Exists) {
    const struct {
        std::string pattern;
        bool file, folder;
    } cases[] = {
        {"*.txt", true, false},
        {"sub", false, true},
        {"*", true, true},
        {"a.TXT", true, false},
        {"missing", false, false},
        {"sub\\inner.txt", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string p = dir.In(c.pattern);
        EXPECT_EQ(c.file, plat::PathExists(p.c_str(), true, false));
        EXPECT_EQ(c.folder, plat::PathExists(p.c_str(), false, true));
        EXPECT_EQ(c.file || c.folder, plat::PathExists(p.c_str(), true, true));
    }
    EXPECT_TRUE(plat::IsFile(dir.In("a.txt").c_str()));
    EXPECT_FALSE(plat::IsFile(dir.In("Sub").c_str()));
    EXPECT_TRUE(plat::IsFolder(dir.In("SUB").c_str()));
    EXPECT_TRUE(plat::IsFolder(dir.path().c_str()));
}

// ---- Folders, copy, move, delete --------------------------------------------------------------------

TEST(Folders, CreateAndRemove) {
    TempDir dir;
    EXPECT_TRUE(plat::CreateFolder(dir.In("ヴェルモラ").c_str()));
    EXPECT_TRUE(dir.Exists(u8"ヴェルモラ"));
    EXPECT_FALSE(plat::CreateFolder(dir.In("ヴェルモラ").c_str()));  // exists already
    EXPECT_FALSE(plat::CreateFolder(dir.In("a\\b").c_str()));        // one level only
    EXPECT_TRUE(plat::CreateFolders(dir.In("表\\sound\\open\\").c_str()));
    EXPECT_TRUE(dir.Exists(u8"表/sound/open"));
    EXPECT_TRUE(plat::CreateFolders(dir.In("表\\SOUND").c_str()));   // there already
    EXPECT_FALSE(dir.Exists(u8"表/SOUND"));
    dir.Write("file", "x");
    EXPECT_FALSE(plat::CreateFolders(dir.In("file\\sub").c_str()));

    EXPECT_FALSE(plat::RemoveFolder(dir.In("表").c_str()));  // not empty
    EXPECT_TRUE(plat::RemoveFolder(dir.In("表\\sound\\OPEN").c_str()));
    EXPECT_FALSE(dir.Exists(u8"表/sound/open"));
    EXPECT_FALSE(plat::DeleteFile(dir.In("表\\sound").c_str()));  // folders are not files
    EXPECT_TRUE(plat::DeleteFile(dir.In("FILE").c_str()));
    EXPECT_FALSE(dir.Exists("file"));
    EXPECT_FALSE(plat::DeleteFile(dir.In("file").c_str()));
}

TEST(Copy, KeepsContentsAndTime) {
    TempDir dir;
    dir.Write(u8"ソース.wav", "RIFF");
    const int64_t stamp = 1000000000LL * 1700000000 + 123456789;
    ASSERT_TRUE(plat::SetLastWriteTime(dir.In("ソース.wav").c_str(), stamp));
    dir.MakeFolder("sound");

    ASSERT_TRUE(plat::CopyFile(dir.In("ソース.WAV").c_str(), dir.In("SOUND\\コピー.wav").c_str(), true));
    EXPECT_EQ("RIFF", dir.Read(u8"sound/コピー.wav"));
    plat::FileEntry e;
    ASSERT_TRUE(plat::GetFileEntry(dir.In("sound\\コピー.wav").c_str(), &e));
    EXPECT_EQ(stamp, e.writeTime);  // exactly, so a later import sees the same file
    EXPECT_TRUE(OnlyEntries(dir, {"sound", "ソース.wav"}));
}

TEST(Copy, ExistingTarget) {
    TempDir dir;
    dir.Write("src.txt", "new");
    dir.Write("dst.txt", "old");
    EXPECT_FALSE(plat::CopyFile(dir.In("src.txt").c_str(), dir.In("DST.txt").c_str(), true));
    EXPECT_EQ("old", dir.Read("dst.txt"));
    EXPECT_TRUE(plat::CopyFile(dir.In("src.txt").c_str(), dir.In("DST.txt").c_str(), false));
    EXPECT_EQ("new", dir.Read("dst.txt"));
    EXPECT_FALSE(dir.Exists("DST.txt"));
    EXPECT_FALSE(plat::CopyFile(dir.In("src.txt").c_str(), dir.In("SRC.TXT").c_str(), false));
    EXPECT_EQ("new", dir.Read("src.txt"));  // copying onto itself must not empty it
    EXPECT_FALSE(plat::CopyFile(dir.In("none.txt").c_str(), dir.In("x.txt").c_str(), false));
    EXPECT_FALSE(plat::CopyFile(dir.In("src.txt").c_str(), dir.In("no\\x.txt").c_str(), false));
    EXPECT_TRUE(OnlyEntries(dir, {"dst.txt", "src.txt"}));
}

TEST(Copy, OnlyPlainFilesAreCopied) {
    TempDir dir;
    dir.Write("plain.wav", "RIFF");
    dir.MakeFolder("folder.wav");
    ASSERT_EQ(0, mkfifo(dir.Os("pipe.wav").c_str(), 0600));
    ASSERT_EQ(0, symlink("pipe.wav", dir.Os("link.wav").c_str()));
    const struct {
        const char* name;
        bool regular;
    } kCases[] = {{"plain.wav", true}, {"folder.wav", false}, {"pipe.wav", false}, {"link.wav", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        plat::FileEntry e;
        ASSERT_TRUE(plat::GetFileEntry(dir.In(c.name).c_str(), &e));
        EXPECT_EQ(c.regular, e.isRegular);
    }
    // Nobody writes to the pipe: the copy must fail at once instead of waiting for a writer.
    EXPECT_FALSE(plat::CopyFile(dir.In("pipe.wav").c_str(), dir.In("copy.wav").c_str(), false));
    EXPECT_FALSE(plat::CopyFile(dir.In("link.wav").c_str(), dir.In("copy.wav").c_str(), false));
    EXPECT_FALSE(dir.Exists("copy.wav"));
}

TEST(Copy, WritesThatLinksLeadOutOfAFolder) {
    TempDir dir;
    for (const char* f : {"data", "data/image", "data/sub", "outside"}) dir.MakeFolder(f);
    dir.Write("outside/x.bmp", "x");
    dir.Write("data/sub/y.bmp", "y");
    ASSERT_EQ(0, symlink("../outside", dir.Os("data/out").c_str()));
    ASSERT_EQ(0, symlink(dir.Os("outside/x.bmp").c_str(), dir.Os("data/image/x.bmp").c_str()));
    ASSERT_EQ(0, symlink("../sub/y.bmp", dir.Os("data/image/y.bmp").c_str()));
    ASSERT_EQ(0, symlink("../../outside/none.bmp", dir.Os("data/image/dangling.bmp").c_str()));
    ASSERT_EQ(0, symlink("sub", dir.Os("data/inside").c_str()));
    const struct {
        const char* path;
        bool leaves;
    } kCases[] = {
        {"data\\image\\new.bmp", false},      {"DATA\\IMAGE\\NEW.BMP", false},
        {"data\\out\\new.bmp", true},         {"data\\image\\x.bmp", true},
        {"data\\image\\y.bmp", false},        {"data\\inside\\new.bmp", false},
        {"data\\image\\dangling.bmp", false},  // a save replaces the link itself
        {"data\\missing\\new.bmp", false},     // such a write fails by itself
        {"outside\\x.bmp", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.leaves, plat::WriteLeavesFolder(dir.In(c.path).c_str(), dir.In("data").c_str()));
    }
}

TEST(Move, FilesAndFolders) {
    TempDir dir;
    dir.Write("a.kqb", "A");
    dir.Write("b.kqb", "B");
    dir.MakeFolder("old");
    dir.Write("old/x.log", "X");

    EXPECT_FALSE(plat::MoveFile(dir.In("a.kqb").c_str(), dir.In("B.KQB").c_str()));
    EXPECT_EQ("A", dir.Read("a.kqb"));
    EXPECT_TRUE(plat::MoveFile(dir.In("a.kqb").c_str(), dir.In("B.KQB").c_str(), true));
    EXPECT_EQ("A", dir.Read("b.kqb"));
    EXPECT_FALSE(dir.Exists("a.kqb"));

    EXPECT_TRUE(plat::MoveFile(dir.In("b.kqb").c_str(), dir.In("表.kqb").c_str()));
    EXPECT_EQ("A", dir.Read(u8"表.kqb"));
    EXPECT_TRUE(plat::MoveFile(dir.In("OLD").c_str(), dir.In("新しい").c_str()));
    EXPECT_EQ("X", dir.Read(u8"新しい/x.log"));
    EXPECT_FALSE(plat::MoveFile(dir.In("missing").c_str(), dir.In("x").c_str()));
}

TEST(Move, ChangeOfCaseOnly) {
    TempDir dir;
    dir.Write("line.kqb", "L");
    EXPECT_TRUE(plat::MoveFile(dir.In("line.kqb").c_str(), dir.In("Line.KQB").c_str()));
    EXPECT_TRUE(OnlyEntries(dir, {"Line.KQB"}));
    EXPECT_TRUE(plat::MoveFile(dir.In("Line.KQB").c_str(), dir.In("Line.KQB").c_str()));
    EXPECT_EQ("L", dir.Read("Line.KQB"));
}

TEST(Move, AcrossFileSystems) {
    TempDir here;
    struct stat a, b;
    if (stat("/dev/shm", &b) != 0 || stat(here.os().c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    setenv("TMPDIR", "/dev/shm", 1);
    TempDir there;
    unsetenv("TMPDIR");
    here.Write("f.txt", "data");
    ASSERT_TRUE(plat::SetLastWriteTime(here.In("f.txt").c_str(), 42000000000LL));
    ASSERT_TRUE(plat::MoveFile(here.In("f.txt").c_str(), there.In("g.txt").c_str()));
    EXPECT_EQ("data", there.Read("g.txt"));
    EXPECT_FALSE(here.Exists("f.txt"));
    plat::FileEntry e;
    ASSERT_TRUE(plat::GetFileEntry(there.In("g.txt").c_str(), &e));
    EXPECT_EQ(42000000000LL, e.writeTime);
}

TEST(Times, LastWriteTimeIsLocal) {
    TempDir dir;
    dir.Write("t.txt", "x");
    std::tm tm{};
    tm.tm_year = 2023 - 1900;
    tm.tm_mon = 3;
    tm.tm_mday = 5;
    tm.tm_hour = 6;
    tm.tm_min = 7;
    tm.tm_sec = 8;
    tm.tm_isdst = -1;
    int64_t ns = static_cast<int64_t>(std::mktime(&tm)) * 1000000000 + 250000000;
    ASSERT_TRUE(plat::SetLastWriteTime(dir.In("T.TXT").c_str(), ns));
    plat::LocalTime t;
    ASSERT_TRUE(plat::GetLastWriteTime(dir.In("t.txt").c_str(), &t));
    EXPECT_EQ(2023, t.year);
    EXPECT_EQ(4, t.month);
    EXPECT_EQ(5, t.day);
    EXPECT_EQ(6, t.hour);
    EXPECT_EQ(7, t.minute);
    EXPECT_EQ(8, t.second);
    EXPECT_EQ(250, t.milliseconds);
    EXPECT_EQ(3, t.dayOfWeek);  // a Wednesday
    EXPECT_FALSE(plat::GetLastWriteTime(dir.In("none").c_str(), &t));
}

}  // namespace
