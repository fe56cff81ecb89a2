// The command line, the choice of the start-up dia file and the settings reset.
#include "app/startup_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/sys/system.h"
#include "services/message_list.h"
#include "shell_fixture.h"

namespace {

using namespace shelltest;

TEST(CommandLineTest, TokensSwitchesAndQuotes) {
    struct Case {
        const char* text;
        const char* file;  // null: no file
        int mode;
    } cases[] = {
        {"", nullptr, 0},
        {"line.kqb", "line.kqb", 0},
        {"\"\\home\\u\\My Data\\line.kqb\"", "\\home\\u\\My Data\\line.kqb", 0},
        {"/m ResetAllSetting", nullptr, kResetAllSetting},
        {"/mResetAllSetting", nullptr, 0},  // the letter after the switch is skipped
        {"/m ResetSetting", nullptr, kResetSetting},
        {"/M ResetWindowPos", nullptr, kResetWindowPos},
        {"/m resetallsetting", nullptr, 0},  // case counts
        {"/f line.kqb /m ResetWindowPos", "line.kqb", kResetWindowPos},
        {"/m ResetWindowPos line.kqb", nullptr, kResetWindowPos},  // "m" stays in force
        {"a=b.kqb", "ab.kqb", 0},
        {"/v 1.2 x.kqb", nullptr, 0},
        {"x.kqb\nother.kqb", "x.kqb", 0},  // a line feed ends the parse
        {"\"open", nullptr, 0},            // an unclosed quote at the end takes nothing
        // A switch at the very end: parsing stops there instead of reading past the text.
        {"x.kqb /", "x.kqb", 0},
        {"x.kqb /m", "x.kqb", 0},
        {"/", nullptr, 0},
    };
    for (const Case& c : cases) {
        CommandLine out;
        ParseCommandLine(c.text, &out);
        EXPECT_EQ(c.file == nullptr, out.noFile) << c.text;
        if (c.file) {
            EXPECT_EQ(c.file, out.file) << c.text;
        }
        EXPECT_EQ(c.mode, out.resetMode) << c.text;
    }
}

// Names given to the program that its command line cannot carry as they are (a double quote
// would open or close a quoted part, a line break end the line) must not come out as the name
// of another file: they stay one name, which then cannot be opened.
TEST(CommandLineTest, ArgumentsWithQuotesOrLineBreaksStayOneName) {
    struct Case {
        const char* arg;
        const char* file;
    } cases[] = {
        {"my \"best\" line.kqb", "my ?best? line.kqb"},
        {"/tmp/a\"b/x.kqb", "\\tmp\\a?b\\x.kqb"},
        {"x.kqb\nother.kqb", "x.kqb?other.kqb"},
        {"\"x.kqb", "?x.kqb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        const char* argv[] = {"velmora", c.arg, nullptr};
        plat::SetCommandLine(2, argv);
        CommandLine out;
        ParseCommandLine(plat::GetCommandLineText().c_str(), &out);
        EXPECT_FALSE(out.noFile);
        EXPECT_EQ(c.file, out.file);
    }
    // With a switch after it the name is still the one file.
    const char* argv[] = {"velmora", "/f", "a \"b.kqb", "/m", "ResetWindowPos", nullptr};
    plat::SetCommandLine(5, argv);
    CommandLine out;
    ParseCommandLine(plat::GetCommandLineText().c_str(), &out);
    EXPECT_EQ("a ?b.kqb", out.file);
    EXPECT_EQ(kResetWindowPos, out.resetMode);
    plat::SetCommandLine(1, argv);
}

TEST(CommandLineTest, ASwitchAtTheEndOfAHeapTextIsNotReadPast) {
    // The text ends exactly at the end of its allocation, so a read past it shows in the
    // sanitizer build.
    for (const char* text : {"/", "/m", "a /f"}) {
        const std::size_t n = std::strlen(text) + 1;
        std::unique_ptr<char[]> heap(new char[n]);
        std::memcpy(heap.get(), text, n);
        CommandLine out;
        ParseCommandLine(heap.get(), &out);
        EXPECT_EQ(0, out.resetMode) << text;
    }
}

TEST(CommandLineTest, ALongTokenIsCutOnACharacterBoundary) {
    std::string text(300, 'a');
    text += "表";
    CommandLine out;
    ParseCommandLine(text.c_str(), &out);
    EXPECT_EQ(255u, out.file.size());
    std::string twoByte;
    for (int i = 0; i < 200; ++i) twoByte += "表";
    ParseCommandLine(twoByte.c_str(), &out);
    EXPECT_EQ(254u, out.file.size());  // 127 whole characters
}

TEST(CommandLineTest, StartupFileKinds) {
    EXPECT_EQ(kStartupOpen, ClassifyStartupFile("a.kqb"));
    EXPECT_EQ(kStartupOpen, ClassifyStartupFile("A.KQB"));
    EXPECT_EQ(kStartupOpen, ClassifyStartupFile("x\\b.Kqp"));
    EXPECT_EQ(kStartupOpen, ClassifyStartupFile("c.kqd"));
    EXPECT_EQ(kStartupImportList, ClassifyStartupFile("list.KQI"));
    EXPECT_EQ(kStartupUnknown, ClassifyStartupFile("run.kqe"));
    EXPECT_EQ(kStartupUnknown, ClassifyStartupFile("noext"));
}

class StartupFilesTest : public TempMachine {};

TEST_F(StartupFilesTest, DefaultFileFallsBackToTheSamplesJapaneseLast) {
    const fs::path map = root_ / "system_map";
    fs::create_directories(map);
    const std::string folder = Internal(map) + "\\";
    const std::string ini = Internal(root_ / "qvex.ini");
    // Nothing there: the default name of the system's language, as it is.
    EXPECT_EQ(folder + kSampleDiaEnglish, DefaultStartupFile(ini.c_str(), true, folder.c_str()));
    EXPECT_EQ(folder + kSampleDiaJapanese, DefaultStartupFile(ini.c_str(), false, folder.c_str()));
    WriteFile(root_ / "qvex.ini", "[Path]\r\nDefaultKqb=mine.kqb\r\n");
    WriteFile(map / Os(kSampleDiaEnglish).filename(), "x");
    EXPECT_EQ(folder + kSampleDiaEnglish, DefaultStartupFile(ini.c_str(), false, folder.c_str()));
    WriteFile(Os(folder + kSampleDiaJapanese), "x");
    EXPECT_EQ(folder + kSampleDiaJapanese, DefaultStartupFile(ini.c_str(), true, folder.c_str()));
    WriteFile(map / "mine.kqb", "x");
    EXPECT_EQ(folder + "mine.kqb", DefaultStartupFile(ini.c_str(), true, folder.c_str()));
}

TEST(GreetingTest, LinesInBothLanguages) {
    for (int english : {0, 1}) {
        g_englishUi = english;
        MessageList list;
        list.AddMessage("old line");
        AddGreeting(&list, "TITLE");
        // An empty line is kept as an ideographic space; GetMessage(0) is the newest.
        const std::string blank = "　";
        const std::vector<std::string> expected = {
            blank, english ? "Please select 'Simulation' -> 'Start'" : "シミュレート開始は、シミュレート→スタートです。", blank,
            english ? "Thank you for the use" : "ご利用ありがとうございます。", blank, blank,
            "TITLE version 1.230 (beta version 03)", blank};
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_STREQ(expected[i].c_str(), list.GetMessage(static_cast<int>(expected.size() - 1 - i))) << i;
        EXPECT_STREQ("", list.GetMessage(static_cast<int>(expected.size())));  // the old line went
    }
    g_englishUi = 0;
}

class SettingsResetTest : public TempMachine {
protected:
    const std::string kIni =
        "; top\r\n[Setting]\r\nCallSpeed=9\r\n[Path]\r\nDefaultKqb=a.kqb\r\n[QVEXMainWindow]\r\nPosLeft=5\r\nPosTop=6\r\n"
        "PosRight=700\r\nPosBottom=800\r\nPosLefty=1\r\n";
    plat::LocalTime Now() {
        plat::LocalTime t;
        t.year = 2026, t.month = 3, t.day = 4, t.hour = 5, t.minute = 6, t.second = 7;
        return t;
    }
    fs::path Backup() { return Os(Internal(root_) + "\\" + SettingsBackupName(Now())); }
};

TEST_F(SettingsResetTest, EachModeRewritesTheFileAndKeepsTheBackup) {
    struct Case {
        int mode;
        std::string result;
    } cases[] = {
        {kResetAllSetting, "; top\r\n[Path]\r\nDefaultKqb=a.kqb\r\n"},
        {kResetWindowPos, "; top\r\n[Setting]\r\nCallSpeed=9\r\n[Path]\r\nDefaultKqb=a.kqb\r\n[QVEXMainWindow]\r\n"
                          "PosLeft=\r\nPosTop=\r\nPosRight=\r\nPosBottom=\r\nPosLefty=1\r\n"},
        {kResetSetting, kIni},
    };
    EXPECT_EQ("設定ファイルバックアップ20260304050607.ini", SettingsBackupName(Now()));
    for (const Case& c : cases) {
        fs::remove(Backup());
        WriteFile(root_ / "qvex.ini", kIni);
        ASSERT_TRUE(ResetSettingsFile(c.mode, Internal(root_).c_str(), Now()));
        EXPECT_EQ(c.result, ReadFile(root_ / "qvex.ini")) << c.mode;
        EXPECT_EQ(kIni, ReadFile(Backup()));
    }
}

TEST_F(SettingsResetTest, NoModeOrNoFileChangesNothing) {
    WriteFile(root_ / "qvex.ini", kIni);
    EXPECT_FALSE(ResetSettingsFile(kResetNone, Internal(root_).c_str(), Now()));
    EXPECT_EQ(kIni, ReadFile(root_ / "qvex.ini"));
    fs::remove(root_ / "qvex.ini");
    EXPECT_FALSE(ResetSettingsFile(kResetAllSetting, Internal(root_).c_str(), Now()));
    EXPECT_FALSE(fs::exists(root_ / "qvex.ini"));
    EXPECT_FALSE(fs::exists(Backup()));
}

}  // namespace
