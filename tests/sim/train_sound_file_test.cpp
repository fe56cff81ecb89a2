// Reading the motor tables of a train file: line endings and a byte order mark, the section names
// that may become files of the temp folder, and the end of a table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "sim/sound_fixture.h"
#include "sim/train_sound_file.h"
#include "velmora_source_paths.h"
#include "shown_path.h"

// Found by the vector comparisons through the row's own namespace.
static bool operator==(const MotorRow& a, const MotorRow& b) {
    return a.slot == b.slot && a.pitch == b.pitch && a.volume == b.volume;
}

namespace {

using soundsim::SoundTest;
using ::testing::ElementsAre;

std::string FixtureBytes(const char* name) {
    std::string bytes;
    std::string program;
    EXPECT_TRUE(plat::FromOsPath(std::string(VELMORA_TEST_DATA) + "/train_sound/" + name, &program));
    EXPECT_TRUE(plat::ReadFileBytes(program.c_str(), &bytes)) << name;
    return bytes;
}

// The fixture's tables: {slot, pitch, volume} per row, zero past the rows the file has.
std::vector<std::vector<MotorRow>> FixtureTables() {
    const std::vector<std::vector<MotorRow>> rows = {
        {{0, 0, 0}, {1, 100, 32}, {1, 104, 31}, {2, 108, 30}},
        {{0, 0, 0}, {0, 0, 0}, {3, 90, 16}, {3, 95, 17}, {4, 99, 18}},
        {{0, 0, 0}, {5, 120, 28}, {5, 118, 27}},
        {{0, 0, 0}, {6, 60, 8}, {7, 65, 9}, {8, 70, 10}},
    };
    std::vector<std::vector<MotorRow>> out;
    for (auto t : rows) {
        t.resize(kMotorRows, MotorRow{0, 0, 0});
        out.push_back(t);
    }
    return out;
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : plat::FindFiles((folder + "*").c_str()))
        if (!e.isFolder) names.insert(e.name);
    return names;
}

TEST_F(SoundTest, TheFixtureReadsAlikeWithEitherLineEndAndAByteOrderMark) {
    const std::string lf = FixtureBytes("train_lf.dat");
    const std::string crlf = FixtureBytes("train_crlf.dat");
    const std::string bom = FixtureBytes("train_bom.dat");
    ASSERT_NE(std::string::npos, crlf.find("\r\n"));
    ASSERT_EQ("\xEF\xBB\xBF", bom.substr(0, 3));
    // Without the header line the mark stands right before the first section's name.
    const std::string bomFirst = "\xEF\xBB\xBF" + lf.substr(lf.find('#'));
    const struct {
        const char* what;
        std::string text;
    } cases[] = {{"LF", lf}, {"CR LF", crlf}, {"BOM", bom}, {"BOM before #MOTOR_P1", bomFirst}};
    const auto want = FixtureTables();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChooseTrainFile(c.text);
        sound_.LoadBveSoundSet();
        ASSERT_TRUE(sound_.IsBveSoundSetLoaded());
        for (int k = 0; k < kMotorTableCount; ++k)
            EXPECT_TRUE(g_motorTables[k] == want[k]) << kMotorTableNames[k];
        EXPECT_TRUE(Messages().empty());
        sound_.StopDirectSound();
    }
}

TEST_F(SoundTest, OnlyTheMotorTablesBecomeFilesOfTheTempFolder) {
    const std::string temp = Folder(kFolderSystemTemp);
    temp_.Write("temp/ACCELERATION", "left by someone else\n");
    std::string text = FixtureBytes("train_lf.dat");
    // Names a train file may hold besides the tables, and names that would leave the folder.
    // A name that goes on after a NUL byte is not the table's name either.
    for (const std::string& name : {std::string("ACCELERATION"), std::string("..\\escape.txt"),
                                    std::string("\\tmp\\velmora-sound-escape"), std::string("MOTOR_P1.bak"),
                                    std::string("motor_b3"), std::string("DELAY\x01"), std::string("MOTOR_B2\0old", 12)})
        text += "#" + name + "\n1,2,3\n";
    text += "#motor_b1\n9,1,1\n";  // the names are matched regardless of case
    ChooseTrainFile(text);
    sound_.LoadBveSoundSet();
    ASSERT_TRUE(sound_.IsBveSoundSetLoaded());
    EXPECT_EQ((std::set<std::string>{"ACCELERATION", "MOTOR_B1", "MOTOR_B2", "MOTOR_P1", "MOTOR_P2"}), FilesIn(temp));
    EXPECT_EQ("left by someone else\n", temp_.Read("temp/ACCELERATION"));
    EXPECT_EQ("<missing>", temp_.Read("escape.txt"));
    EXPECT_FALSE(plat::IsFile("\\tmp\\velmora-sound-escape"));
    EXPECT_EQ(10, g_motorTables[kMotorB1][0].slot) << "the last section of a name wins";
    EXPECT_TRUE(g_motorTables[kMotorB2] == FixtureTables()[kMotorB2]);
    EXPECT_THAT(Messages(), ElementsAre("セクション'ACCELERATION'は読み込みませんでした。",
                                        "セクション'..\\escape.txt'は読み込みませんでした。",
                                        "セクション'\\tmp\\velmora-sound-escape'は読み込みませんでした。",
                                        "セクション'MOTOR_P1.bak'は読み込みませんでした。",
                                        "セクション'motor_b3'は読み込みませんでした。",
                                        "セクション'DELAY?'は読み込みませんでした。",
                                        "セクション'MOTOR_B2?old'は読み込みませんでした。"));
}

TEST_F(SoundTest, ATableEndsAtItsLastRowWhateverTheFileHolds) {
    std::string text = "header\n#MOTOR_P1\n";
    for (int i = 0; i < kMotorRows + 5; ++i) text += std::to_string(i % 8) + "," + std::to_string(i) + ",7\n";
    text += soundsim::MotorSection("MOTOR_P2", 2, {{1, "3,33,3"}});
    text += soundsim::MotorSection("MOTOR_B1", 1) + soundsim::MotorSection("MOTOR_B2", 1);
    ChooseTrainFile(text);
    sound_.LoadBveSoundSet();
    ASSERT_TRUE(sound_.IsBveSoundSetLoaded());
    const auto& p1 = g_motorTables[kMotorP1];
    ASSERT_EQ(static_cast<size_t>(kMotorRows), p1.size());
    EXPECT_EQ(kMotorRows - 1, p1.back().pitch);
    EXPECT_EQ((kMotorRows - 1) % 8 + 1, p1.back().slot);
    EXPECT_EQ(4, g_motorTables[kMotorP2][1].slot);
    EXPECT_EQ(33, g_motorTables[kMotorP2][1].pitch);
    // The same through the reader alone.
    std::vector<MotorRow> rows;
    ASSERT_TRUE(ReadMotorTable(MotorTablePath(kMotorP1).c_str(), &rows, nullptr));
    EXPECT_TRUE(rows == p1);
}

TEST_F(SoundTest, ATrainFileThatCannotBeReadIsReported) {
    shell_.fileDialog = [this](const FileDialogRequest&, std::string* chosen) {
        *chosen = temp_.In("missing.dat");
        return true;
    };
    plat::ScriptedMessageBoxes boxes;
    sound_.LoadBveSoundSet();
    EXPECT_FALSE(sound_.IsBveSoundSetLoaded());
    ASSERT_EQ(1u, boxes.shown().size());
    EXPECT_EQ("読み込みファイル'" + testpaths::Shown(temp_.In("missing.dat")) + "'は開けませんでした。\n", boxes.shown()[0].text);
    EXPECT_EQ("ファイル読み込みエラー", boxes.shown()[0].caption);
}

}  // namespace
