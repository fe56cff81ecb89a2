#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/temp_folder.h"
#include "model/file_exists.h"
#include "model/registry.h"
#include "model/shell_folders.h"
#include "model/shell_open.h"
#include "platform/sys/system.h"
#include "wait_until.h"

namespace {

// A folder tree with CP932 traps: names ending in the 0x5C trail byte, and names whose trail
// bytes equal ASCII letters (ア = 83 41 'A', ヂ = 83 61 'a').
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.Path().empty());
        Mkdir(u8"表");
        Mkdir(u8"ソ");
        Mkdir(u8"ソ/Data");
        Mkdir(u8"能力");
        tmp.Write(u8"表/file.txt", "x");
        tmp.Write(u8"ソ/Data/Map.KQB", "x");
        tmp.Write(u8"ア.txt", "x");
        tmp.Write(u8"readme", "x");
    }
    void Mkdir(const char* utf8) { ASSERT_EQ(0, ::mkdir((tmp.Os() + "/" + utf8).c_str(), 0755)) << utf8; }
    TempFolder tmp;
};

}  // namespace

TEST_F(FilesTest, ExistenceTests) {
    struct Case {
        const char* what;
        const char* name;  // below the temp folder, program form
        int file, dir;     // expected FileExists, DirExists
    };
    const Case cases[] = {
        {"folder ending in 0x5C", "表", 0, 1},
        {"folder ending in 0x5C, with separator", "表\\", 0, 1},
        {"other folder ending in 0x5C", "ソ", 0, 1},
        {"file below a 0x5C folder", "表\\file.txt", 1, 0},
        {"nested", "ソ\\Data\\Map.KQB", 1, 0},
        {"letter case of the file", "ソ\\data\\map.kqb", 1, 0},
        {"letter case of the folder", "ソ\\DATA", 0, 1},
        {"trail A is not folded", "ヂ.txt", 0, 0},
        {"file with trail A", "ア.txt", 1, 0},
        {"ascii letters fold", "ア.TXT", 1, 0},
        {"wildcard", "ソ\\Data\\*.kqb", 1, 0},
        {"question mark is one character", "?.txt", 1, 0},
        {"question mark is not two", "??.txt", 0, 0},
        {"star dot star matches no extension", "readm*.*", 1, 0},
        {"folder wildcard", "能*", 0, 1},
        {"missing", "missing", 0, 0},
        {"missing folder", "無い\\file.txt", 0, 0},
        {"only one separator is removed", "表\\\\", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string p = tmp.In(c.name);
        EXPECT_EQ(c.file, FileExists(p.c_str()));
        EXPECT_EQ(c.dir, DirExists(p.c_str()));
    }
    EXPECT_EQ(1, FileExistsIn((tmp.Path() + "表\\").c_str(), "file.txt"));
    EXPECT_EQ(0, FileExistsIn((tmp.Path() + "表\\").c_str(), "other.txt"));
    EXPECT_EQ(1, PathExists(tmp.In("*").c_str(), 1, 1));
    EXPECT_EQ(0, PathExists(tmp.In("表").c_str(), 0, 0));
    EXPECT_EQ(0, DirExists(""));
    EXPECT_EQ(0, DirExists(nullptr));
    EXPECT_EQ(0, FileExists(""));
}

TEST_F(FilesTest, LongPathIsNotCut) {
    // A folder test of a path longer than 255 bytes tests that path, not a copy cut to 255 bytes.
    // The folders are laid out so that the first 255 bytes end in a separator: a cut copy would
    // name an existing folder and answer yes for a missing one below it.
    std::string program = tmp.Path();
    std::string os = tmp.Os();
    auto add = [&](const std::string& name) {
        program += name + "\\";
        os += "/" + name;
        ASSERT_EQ(0, ::mkdir(os.c_str(), 0755)) << name;
    };
    int i = 0;
    while (program.size() + 10 < 255) add("folder" + std::to_string(i++));
    add(std::string(255 - program.size() - 1, 'p'));
    ASSERT_EQ(255u, program.size());
    while (program.size() < 320) add("deeper" + std::to_string(i++));
    EXPECT_EQ(1, DirExists(program.c_str()));
    EXPECT_EQ(0, DirExists((program + "missing").c_str()));
    EXPECT_EQ(0, DirExists((program + "missing\\").c_str()));
}

TEST_F(FilesTest, ShellOpenHandsOverTheFile) {
    // A stand-in opener that writes down what it was given.
    std::string log = tmp.Os() + "/opened.txt";
    std::string script = tmp.Os() + "/opener.sh";
    tmp.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n");
    ASSERT_EQ(0, ::chmod(script.c_str(), 0755));
    tmp.Write(u8"表/qvex_help.htm", "x");
    plat::SetShellOpenProgram(script.c_str());
    EXPECT_EQ(1, ShellOpenPath(tmp.Path().c_str(), "表\\qvex_help.htm"));
    EXPECT_EQ(0, ShellOpenFile(tmp.In("無い").c_str()));  // nothing to open
    // Openers run on their own: the second starts once the first has written, so the log's order
    // is the order of the calls.
    const std::string first = tmp.Os() + u8"/表/qvex_help.htm\n";
    EXPECT_TRUE(testwait::WaitUntil([&] { return tmp.Read("opened.txt") == first; }));
    EXPECT_EQ(1, ShellOpenFile(tmp.In("ソ").c_str()));
    plat::SetShellOpenProgram(nullptr);
    const std::string expected = first + tmp.Os() + u8"/ソ\n";
    EXPECT_TRUE(testwait::WaitUntil([&] { return tmp.Read("opened.txt") == expected; }));
    EXPECT_EQ(expected, tmp.Read("opened.txt"));
}

namespace {

// Points the user's configuration folder and home at the temp folder.
class EnvTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        Save("XDG_CONFIG_HOME");
        Save("HOME");
        setenv("XDG_CONFIG_HOME", (tmp.Os() + "/config").c_str(), 1);
        setenv("HOME", tmp.Os().c_str(), 1);
    }
    void TearDown() override {
        for (auto& s : saved_) {
            if (s.set) {
                setenv(s.name.c_str(), s.value.c_str(), 1);
            } else {
                unsetenv(s.name.c_str());
            }
        }
    }
    void Save(const char* name) {
        const char* v = std::getenv(name);
        saved_.push_back({name, v != nullptr, v ? v : ""});
    }
    struct Saved {
        std::string name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

}  // namespace

TEST_F(EnvTest, RegistryValues) {
    const char* key = "Software\\Nuvark\\鉄道運行管理シミュレータ「ヴェルモラ」";
    const auto user = plat::RegistryRoot::kCurrentUser;
    char out[256] = "junk";
    EXPECT_EQ(0, RegReadString(user, key, "DataPathInfo", out));
    EXPECT_STREQ("", out);  // emptied on failure
    ASSERT_TRUE(plat::RegWriteString(user, key, "DataPathInfo", "\\home\\ソ\\Path.ini"));
    EXPECT_EQ(1, RegReadString(user, key, "DataPathInfo", out));
    EXPECT_STREQ("\\home\\ソ\\Path.ini", out);
    EXPECT_EQ(0, RegReadString(user, key, "Missing", out));

    std::string longValue(400, 'v');
    ASSERT_TRUE(plat::RegWriteString(user, key, "Long", longValue.c_str()));
    EXPECT_EQ(1, RegReadString(user, key, "Long", out));
    EXPECT_EQ(longValue.substr(0, 255), out);  // the value goes through a 256-byte buffer
    char small[8];
    EXPECT_EQ(1, RegReadString(user, key, "DataPathInfo", small, sizeof small));
    EXPECT_STREQ("\\home\\", small);  // the cut does not split ソ

    char pf[260];
    EXPECT_EQ(1, GetProgramFilesDir(pf));
    EXPECT_STREQ("\\usr", pf);
}

TEST_F(EnvTest, ShellFolders) {
    char out[260];
    std::string home = tmp.Path().substr(0, tmp.Path().size() - 1);
    // No user-dirs list and no Documents folder: the home folder.
    EXPECT_EQ(1, GetMyDocumentsDir(out));
    EXPECT_EQ(home, out);
    Mkdir(u8"Documents");
    EXPECT_EQ(1, GetMyDocumentsDir(out));
    EXPECT_EQ(home + "\\Documents", out);
    Mkdir(u8"config");
    Mkdir(u8"文書");
    Mkdir(u8"デスクトップ");
    tmp.Write(u8"config/user-dirs.dirs",
              u8"# comment\nXDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\nXDG_DOCUMENTS_DIR=\"$HOME/文書\"\n");
    EXPECT_EQ(1, GetMyDocumentsDir(out));
    EXPECT_EQ(home + "\\文書", out);
    EXPECT_EQ(1, GetDesktopDir(out));
    EXPECT_EQ(home + "\\デスクトップ", out);
    char tiny[4] = "abc";
    EXPECT_EQ(0, GetDesktopDir(tiny, sizeof tiny));  // does not fit: refused, not cut
    EXPECT_STREQ("", tiny);
}
