// Saves of files over and over through the one spare of their folder.
#include "platform/fs/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "temp_dir.h"

namespace {

constexpr const char* kSpare = ".saves.spare";

class ReusedAtomicFileTest : public ::testing::Test {
protected:
    void TearDown() override { plat::ReusedAtomicFile::RemoveSpares(); }

    // One save of bytes to name; false when it failed.
    bool Save(const std::string& name, const std::string& bytes) {
        plat::ReusedAtomicFile file(kSpare);
        std::FILE* f = file.Open(dir_.In(name).c_str());
        if (!f) return false;
        if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
        return file.Commit();
    }

    plat_test::TempDir dir_;
};

// Longer and shorter saves of two files in turn: each leaves exactly its bytes, the file a save
// replaced waits as the folder's one spare, and the spare goes when the saves are over.
TEST_F(ReusedAtomicFileTest, EverySaveLeavesExactlyItsBytes) {
    const std::string saves[] = {"first save, the longest of them all\n", "short\n", "", "a middle one\r\n", "x"};
    for (const std::string& bytes : saves) {
        ASSERT_TRUE(Save("a.csv", bytes));
        ASSERT_TRUE(Save("b.csv", bytes + bytes));
        EXPECT_EQ(bytes, dir_.Read("a.csv"));
        EXPECT_EQ(bytes + bytes, dir_.Read("b.csv"));
    }
    EXPECT_TRUE(dir_.Exists(kSpare));
    plat::ReusedAtomicFile::RemoveSpares();
    EXPECT_FALSE(dir_.Exists(kSpare));
    EXPECT_EQ("x", dir_.Read("a.csv"));
    EXPECT_EQ("xx", dir_.Read("b.csv"));
}

// Until it commits, a save leaves the previous file whole (as a crash mid-write would find it);
// one given up leaves it for good and takes its spare away.
TEST_F(ReusedAtomicFileTest, TheFileStaysWholeUntilTheSaveCommits) {
    ASSERT_TRUE(Save("roll.csv", "previous save, whole\n"));
    ASSERT_TRUE(Save("roll.csv", "the one before it\n"));
    {
        plat::ReusedAtomicFile file(kSpare);
        std::FILE* f = file.Open(dir_.In("roll.csv").c_str());
        ASSERT_NE(nullptr, f);
        std::fputs("half a", f);
        std::fflush(f);
        EXPECT_EQ("the one before it\n", dir_.Read("roll.csv"));
    }
    EXPECT_EQ("the one before it\n", dir_.Read("roll.csv"));
    EXPECT_FALSE(dir_.Exists(kSpare));
    ASSERT_TRUE(Save("roll.csv", "next\n"));
    EXPECT_EQ("next\n", dir_.Read("roll.csv"));
}

// A spare name that is no plain file of its own (a link, a second name of another file) is never
// written through: the save goes the ordinary way and the other file keeps its bytes.
TEST_F(ReusedAtomicFileTest, ASpareNameThatIsNoPlainFileOfItsOwnIsLeftAlone) {
    dir_.Write("other.txt", "another file\n");
    for (const bool hardLink : {false, true}) {
        SCOPED_TRACE(hardLink);
        ASSERT_TRUE(Save("roll.csv", "one\n"));
        unlink(dir_.Os(kSpare).c_str());
        const std::string other = dir_.Os("other.txt");
        const std::string spare = dir_.Os(kSpare);
        ASSERT_EQ(0, hardLink ? link(other.c_str(), spare.c_str()) : symlink(other.c_str(), spare.c_str()));
        ASSERT_TRUE(Save("roll.csv", "two\n"));
        EXPECT_EQ("two\n", dir_.Read("roll.csv"));
        EXPECT_EQ("another file\n", dir_.Read("other.txt"));
        unlink(spare.c_str());
    }
}

// The save takes the place of the file with the file's mode; a target that is a link is saved
// through to the file it names, the link staying.
TEST_F(ReusedAtomicFileTest, ModeAndLinksOfTheTargetStay) {
    ASSERT_TRUE(Save("roll.csv", "one\n"));
    ASSERT_TRUE(Save("roll.csv", "two\n"));
    ASSERT_EQ(0, chmod(dir_.Os("roll.csv").c_str(), 0600));
    ASSERT_TRUE(Save("roll.csv", "three\n"));
    struct stat st;
    ASSERT_EQ(0, stat(dir_.Os("roll.csv").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);

    dir_.Write("real.csv", "real\n");
    ASSERT_EQ(0, symlink(dir_.Os("real.csv").c_str(), dir_.Os("link.csv").c_str()));
    ASSERT_TRUE(Save("link.csv", "through the link\n"));
    EXPECT_EQ("through the link\n", dir_.Read("real.csv"));
    ASSERT_EQ(0, lstat(dir_.Os("link.csv").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A second name for a saved file: the name then holds that file itself, whatever it held before
// (nothing, a file of its own, or a name shared with a third file, which keeps its bytes), and
// nothing else is left in the folder. A name that is no plain file is left alone.
TEST_F(ReusedAtomicFileTest, ASecondNameTakesThePlaceOfWhatTheNameHeld) {
    struct Case {
        const char* name;
        void (*before)(const plat_test::TempDir&);
    };
    const Case cases[] = {
        {"nothing", [](const plat_test::TempDir&) {}},
        {"a file of its own", [](const plat_test::TempDir& d) { d.Write("second.csv", "older bytes\n"); }},
        {"a name shared with a third file",
         [](const plat_test::TempDir& d) {
             d.Write("third.csv", "third's bytes\n");
             ASSERT_EQ(0, link(d.Os("third.csv").c_str(), d.Os("second.csv").c_str()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat_test::TempDir dir;
        dir.Write("first.csv", "the save\n");
        c.before(dir);
        const bool third = dir.Exists("third.csv");
        plat::FileStamp stamp;
        ASSERT_TRUE(plat::LinkAtomically(dir.In("first.csv").c_str(), dir.In("second.csv").c_str(), &stamp));
        EXPECT_EQ("the save\n", dir.Read("second.csv"));
        struct stat a, b;
        ASSERT_EQ(0, stat(dir.Os("first.csv").c_str(), &a));
        ASSERT_EQ(0, stat(dir.Os("second.csv").c_str(), &b));
        EXPECT_EQ(a.st_ino, b.st_ino);
        EXPECT_EQ(2u, a.st_nlink);
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.os())) names.insert(e.path().filename().string());
        std::set<std::string> wanted{"first.csv", "second.csv"};
        if (third) wanted.insert("third.csv");
        EXPECT_EQ(wanted, names);
        if (third) {
            EXPECT_EQ("third's bytes\n", dir.Read("third.csv"));
        }
    }
    plat_test::TempDir dir;
    dir.Write("first.csv", "the save\n");
    dir.MakeFolder("folder");
    EXPECT_FALSE(plat::LinkAtomically(dir.In("first.csv").c_str(), dir.In("folder").c_str(), nullptr));
    struct stat st;
    ASSERT_EQ(0, lstat(dir.Os("folder").c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Saves of a process whose last saves are over only when a static object made before them is
// destroyed at exit (a stack a static environment holds): its spares still go then.
void SaveThenExitWithTheSparesRemovedLast() {
    struct FreedAtExit {
        plat_test::TempDir dir;
        ~FreedAtExit() {
            plat::ReusedAtomicFile::RemoveSpares();
            if (dir.Exists(kSpare)) std::_Exit(3);
        }
    };
    static FreedAtExit held;  // made before the first save
    for (const char* bytes : {"first\n", "second\n"}) {
        plat::ReusedAtomicFile file(kSpare);
        std::FILE* f = file.Open(held.dir.In("roll.csv").c_str());
        if (!f || std::fputs(bytes, f) < 0 || !file.Commit()) std::_Exit(2);
    }
    if (!held.dir.Exists(kSpare)) std::_Exit(4);
    std::exit(0);
}

TEST(ReusedAtomicFileAtExit, SparesAreRemovedByAStaticObjectDestroyedLast) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: its first save comes after `held`
    EXPECT_EXIT(SaveThenExitWithTheSparesRemovedLast(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
