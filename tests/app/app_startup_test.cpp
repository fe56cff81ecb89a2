// Where the start-up puts the data folder: Path.ini beside the program, the registry stand-in, a
// new numbered folder in the documents; the language; the copy of data folders.
#include "app/app_startup.h"

#include <gtest/gtest.h>

#include "app/line_style.h"
#include "platform/sys/system.h"
#include "shell_fixture.h"

namespace {

using namespace shelltest;

const std::string kFolderName = "ヴェルモラ";

class StartupTest : public TempMachine {
protected:
    // The default is "", so a missing key shows as a plain mismatch with the expected path.
    std::string PathIniValue(const fs::path& ini, const char* section, const char* key) {
        return plat::ReadProfileString(section, key, "", Internal(ini).c_str());
    }
    // Joined in the internal form with a backslash and converted to a file system path as a whole.
    // DocFolder() is the bare name, DocFolder("01") the first numbered one.
    fs::path DocFolder(const std::string& suffix = "") { return Os(Internal(documents_) + "\\" + kFolderName + suffix); }
};

TEST_F(StartupTest, OutsideProgramFilesThePathIniBesideTheProgramNamesTheProgramFolder) {
    // The argument says whether the program lies inside Program Files; with false its own folder
    // serves as data folder.
    const StartupOutcome out = Start(false);
    EXPECT_FALSE(out.createdDataFolder);
    const fs::path ini = program_ / "Path.ini";
    ASSERT_TRUE(fs::exists(ini));
    EXPECT_EQ(Internal(program_), PathIniValue(ini, "Qvex", "DataPath"));
    EXPECT_STREQ(Internal(program_).c_str(), g_dataFolder);
    EXPECT_STREQ(Internal(ini).c_str(), g_pathIniFile);
    // All 23 keys of Path, in their order, formed with the program folder.
    const auto keys = plat::ReadProfileSection("Path", Internal(ini).c_str());
    // An ASSERT, because the loop below uses the position in keys as index into
    // kDataFolderEntries; a longer list could read past that table.
    ASSERT_EQ(23u, keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(kDataFolderEntries[i].key, keys[i].first) << i;
    // Folder entries keep their closing backslash, while CurveLimit below has none; code that
    // appends file names to these values relies on the difference.
    EXPECT_EQ(Internal(program_) + "\\system_map\\", PathIniValue(ini, "Path", "SystemMap"));
    EXPECT_EQ(Internal(program_) + "\\sound\\open\\", PathIniValue(ini, "Path", "SoundOpen"));
    EXPECT_EQ(Internal(program_) + "\\table\\curve_limit", PathIniValue(ini, "Path", "CurveLimit"));
    EXPECT_EQ(Internal(program_) + "\\Language.ini", std::string(g_languageIniFile));
}

TEST_F(StartupTest, InsideWritableProgramFilesANewNumberedFolderIsMadeInTheDocuments) {
    // The first free name: ヴェルモラ, then ヴェルモラ01, 02, ...
    fs::create_directories(DocFolder());
    fs::create_directories(DocFolder("01"));
    const StartupOutcome out = Start(true);
    EXPECT_TRUE(out.createdDataFolder);
    // Path.ini beside the program can be written here, so the place is recorded there and the
    // registry is not needed.
    EXPECT_FALSE(out.usedRegistry);
    // The bare name and 01 are taken above, so the search must pass both and stop at 02, with two
    // digits.
    const std::string made = Internal(documents_) + "\\" + kFolderName + "02";
    EXPECT_TRUE(fs::is_directory(Os(made)));
    EXPECT_STREQ(made.c_str(), g_dataFolder);
    // The program folder's Path.ini (made by the append test) points there.
    const fs::path ini = program_ / "Path.ini";
    EXPECT_EQ(made, PathIniValue(ini, "Qvex", "DataPath"));
    EXPECT_EQ(made + "\\temp\\", PathIniValue(ini, "Path", "SystemTemp"));

    // The next start reads what was recorded and makes nothing more.
    ClearGlobals();
    // The globals were cleared first, so the folder checked below can only have come from this
    // second start and not be left over from the first.
    EXPECT_FALSE(Start(true).createdDataFolder);
    EXPECT_STREQ(made.c_str(), g_dataFolder);
    // 03 is the name a second search would have taken, as 02 now exists.
    EXPECT_FALSE(fs::exists(DocFolder("03")));
}

TEST_F(StartupTest, ReadOnlyProgramFolderKeepsThePathIniInTheNewFolderThroughTheRegistry) {
    // A folder in the way of Path.ini makes it impossible to open for appending.
    fs::create_directories(program_ / "Path.ini");
    const StartupOutcome out = Start(true);
    EXPECT_TRUE(out.createdDataFolder);
    EXPECT_TRUE(out.usedRegistry);
    const std::string made = Internal(documents_) + "\\" + kFolderName;
    // Unlike the writable case, Path.ini lies inside the new data folder.
    const std::string userIni = made + "\\Path.ini";
    std::string registered;
    ASSERT_TRUE(plat::RegReadString(plat::RegistryRoot::kCurrentUser, kRegistryKey, kRegistryDataPathValue, &registered));
    // The registry holds the full path of Path.ini, not the data folder; the folder itself stands
    // in that file's DataPath, checked below.
    EXPECT_EQ(userIni, registered);
    EXPECT_STREQ(userIni.c_str(), g_pathIniFile);
    EXPECT_EQ(made, plat::ReadProfileString("Qvex", "DataPath", "", userIni.c_str()));
    EXPECT_EQ(made + "\\dia_data\\", plat::ReadProfileString("Path", "DataKqb", "", userIni.c_str()));
    EXPECT_STREQ(made.c_str(), g_dataFolder);

    // The second start finds the user's Path.ini through the registry.
    ClearGlobals();
    const StartupOutcome again = Start(true);
    EXPECT_FALSE(again.createdDataFolder);
    // usedRegistry is true both for the start that records the path and for one that reads it
    // back; createdDataFolder tells the two apart.
    EXPECT_TRUE(again.usedRegistry);
    EXPECT_STREQ(made.c_str(), g_dataFolder);
}

TEST_F(StartupTest, AnOlderSettingsFileBesideTheProgramKeepsTheProgramFolderAsDataFolder) {
    // The file's presence outweighs Start(true), which without it leads to a new folder in the
    // documents.
    WriteFile(program_ / "qvex.ini", "[Setting]\r\nCallSpeed=4\r\n");
    const StartupOutcome out = Start(true);
    EXPECT_FALSE(out.createdDataFolder);
    EXPECT_STREQ(Internal(program_).c_str(), g_dataFolder);
    // No folder was made and then left unused. fs::is_empty throws for a path that does not exist,
    // so documents_ itself must be there.
    EXPECT_TRUE(fs::is_empty(documents_));
}

TEST_F(StartupTest, AProgramWhoseFolderCannotBeNamedWritesNoPathIniAtTheRootAndIsRefused) {
    // As main gives it when the program's path holds a character CP932 cannot hold.
    const bool rootIniThere = fs::exists("/Path.ini");
    StartupMachine m;
    // programFolder stays at its default; a path formed from an empty folder name would be
    // "\Path.ini", hence the look at the root.
    m.programFolderKnown = false;
    m.programFilesFolder = Internal(root_ / "elsewhere");
    const StartupOutcome out = RunApplicationStartup(m);
    const bool rootIniMade = !rootIniThere && fs::exists("/Path.ini");
    // Removed before the checks, so a failing run leaves nothing behind at the root.
    if (rootIniMade) fs::remove("/Path.ini");
    EXPECT_FALSE(rootIniMade);
    EXPECT_TRUE(out.refused);
    EXPECT_FALSE(out.createdDataFolder);
    // A refused start leaves both paths empty, so later code has no half-formed folder to work
    // with.
    EXPECT_STREQ("", g_pathIniFile);
    EXPECT_STREQ("", g_dataFolder);
    EXPECT_TRUE(fs::is_empty(documents_));
}

TEST_F(StartupTest, LanguageIniOverridesTheSystemAndJapaneseWinsWhenBothAreSet) {
    // ini is the text of Language.ini, english the expected g_englishUi, and locale the expected
    // thread locale, 0 when the file chooses no language. The third case has English=1 on a system
    // that is not English and expects 1; the last sets both languages and expects 0 with 1041.
    struct Case {
        const char* ini;
        bool systemEnglish;
        int english;
        unsigned locale;
    } cases[] = {
        {"", true, 1, 0},
        {"", false, 0, 0},
        {"[SystemLanguage]\r\nEnglish=1\r\n", false, 1, 1033},
        {"[SystemLanguage]\r\nJapanese=1\r\n", true, 0, 1041},
        {"[SystemLanguage]\r\nEnglish=1\r\nJapanese=1\r\n", true, 0, 1041},
    };
    for (const Case& c : cases) {
        ClearGlobals();
        // Takes away the file of the case before; removing one that is not there is no error.
        fs::remove(program_ / "Language.ini");
        // An empty text stands for no file at all, not for an empty one.
        if (c.ini[0]) WriteFile(program_ / "Language.ini", c.ini);
        StartupMachine m;
        m.programFolder = Internal(program_);
        m.programFilesFolder = Internal(root_ / "elsewhere");
        m.systemEnglish = c.systemEnglish;
        const StartupOutcome out = RunApplicationStartup(m);
        EXPECT_EQ(c.english, g_englishUi) << c.ini;
        EXPECT_EQ(c.locale, out.threadLocale) << c.ini;
        // Keeps the system's language whatever the file says: in the fourth case it is 1 while
        // g_englishUi is 0.
        EXPECT_EQ(c.systemEnglish ? 1 : 0, g_systemEnglish);
    }
    // The last case leaves it at 1, which tests run later in the same process would see.
    g_systemEnglish = 0;
}

TEST_F(StartupTest, CopyingAFolderCopiesOnlyMissingFilesAndLogsEachOutcome) {
    const fs::path from = root_ / "from", to = root_ / "to";
    WriteFile(from / "a.txt", "new a");
    WriteFile(from / "b.txt", "new b");
    fs::create_directories(from / "sub");
    WriteFile(from / "sub" / "c.txt", "c");
    // Already in the target with other contents, so a.txt is the file that must not be
    // overwritten.
    WriteFile(to / "a.txt", "old a");
    const std::string log = Internal(root_ / "copy.log");
    // The source is passed with a closing backslash and the target without one; the log is
    // expected to show both without.
    CopyDataFolder((Internal(from) + "\\").c_str(), Internal(to).c_str(), log.c_str());
    EXPECT_EQ("old a", ReadFile(to / "a.txt"));
    EXPECT_EQ("new b", ReadFile(to / "b.txt"));
    // Files directly in the folder are copied; subfolders are not entered, and sub gets no line in
    // the log either.
    EXPECT_FALSE(fs::exists(to / "sub"));
    // The file that was already there is logged as a failed copy, the other as copied, and a blank
    // line closes the run.
    EXPECT_EQ("コピー元：" + Internal(from) + "\r\nコピー先：" + Internal(to) +
                  "\r\n　a.txt　のコピーに失敗しました。\r\n　b.txt　をコピーしました。\r\n\r\n",
              ReadFile(root_ / "copy.log"));

    // Moving an empty folder says there was nothing; moving a file leaves the source.
    fs::create_directories(root_ / "empty");
    MoveDataFolder(Internal(root_ / "empty").c_str(), Internal(to).c_str(), log.c_str());
    // Searched for instead of compared whole, because the copy above wrote to the same log file.
    EXPECT_NE(std::string::npos, ReadFile(root_ / "copy.log").find("　対象となるファイルはありませんでした。\r\n\r\n"));
    // b.txt is still in the source, as copying left it there. nullptr means that no log is named.
    MoveDataFile(Internal(from).c_str(), Internal(root_ / "empty").c_str(), "b.txt", nullptr);
    EXPECT_FALSE(fs::exists(from / "b.txt"));
    EXPECT_TRUE(fs::exists(root_ / "empty" / "b.txt"));
}

}  // namespace
