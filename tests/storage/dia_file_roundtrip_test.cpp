// The chain a save and a load run through: section lines and header into one text, packing,
// unpacking, splitting and reading the header back. Writing what was read gives the same bytes,
// for the plain and for the packed form.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/settings.h"
#include "platform/fs/file.h"
#include "storage/container.h"
#include "storage/dia_header.h"
#include "storage/packing.h"
#include "storage_fixture.h"

namespace {

// Runs the steps of a save and a load on small files in the test folder. WriteDiaText builds the
// sectioned text from the globals, the test splits it, and ReadBack loads the header into cleared
// globals, so that a second WriteDiaText can write only what was read. The settings changed on the
// way are put back after the test.
class DiaFileRoundTrip : public storage_test::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        savedVersion_ = g_dataVersion;
        savedMap_ = g_mapSetting;
        savedDia_ = g_diaSetting;
        savedStart_ = g_startTime;
        savedName_ = g_mapName;
    }
    void TearDown() override {
        g_dataVersion = savedVersion_;
        g_mapSetting = savedMap_;
        g_diaSetting = savedDia_;
        g_startTime = savedStart_;
        plat::CopyText(g_mapName, savedName_.c_str());
        StorageTest::TearDown();
    }

    // A sectioned dia text as the save writes it: the header first, table rows after.
    void WriteDiaText(const std::string& name) {
        // The section markers take their names from g_sectionPaths. ReadBack replaces the header
        // entry with the path the split returned, so the table is set again before each write.
        ASSERT_TRUE(SetSectionPathsForSave(dir_.c_str()));
        std::FILE* f = plat::FOpen(Path(name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        storage::StructSizes sizes;
        // A size is the highest index, not a count: Rail = 3 goes with the four rows 0 to 3
        // written below.
        sizes.Rail = 3, sizes.Diagram = 2, sizes.Train = 1, sizes.Unit = 1;
        storage::DisplayWindowWriter windows;
        // Windows 0 and 1 are open, with ScaleX 4096 and 2048. ReadBack counts these two.
        windows.isOpen = [](int i) { return i < 2; };
        windows.writeViewState = [](std::FILE* file, int i) { std::fprintf(file, "ScaleX=%d\n", 4096 >> i); };
        storage::WriteSectionMarker(f, g_sectionPaths[kSecHeader]);
        storage::WriteDiaHeader(f, sizes, true, windows);
        storage::WriteSectionMarker(f, g_sectionPaths[kSecRail]);
        for (int i = 0; i <= 3; ++i) std::fprintf(f, "%4d,%4d,%5d,%s,\n", i, i % 2 + 1, -i * 100, i ? "表示駅" : "");
        storage::WriteSectionMarker(f, g_sectionPaths[kSecSound]);
        // 表 ends in the byte 0x5C in Shift_JIS, the code of a backslash, so these texts show
        // whether a step takes half a character for a separator.
        std::fprintf(f, "[発メロ]\n表示=station.wav\n\n[ドア開]\nopen=open.wav\n\n");
        storage::WriteSectionMarker(f, g_sectionPaths[kSecStack]);
        std::fprintf(f, "%d,\n", 25 * 3600);
        ASSERT_EQ(std::fclose(f), 0);
    }

    // Reads the header the split left and checks what came back.
    void ReadBack(const char* header) {
        plat::CopyText(g_sectionPaths[kSecHeader], header);
        // The globals are cleared first so that a key lost on the way shows. HandleATC would then
        // read as 360, not as the 280 checked below.
        g_mapSetting = MapSetting{};
        g_diaSetting = DiaSetting{};
        g_startTime = 0;
        g_mapName[0] = 0;
        int opened = 0;
        storage::DiaHeaderHooks hooks;
        // The hook is called for closed windows too; adding the bool counts the open ones only.
        hooks.displayWindow = [&opened](int, bool open, const char*, const char*) { opened += open; };
        ASSERT_EQ(storage::ReadDiaHeader(hooks), 1);
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(g_startTime, 4 * 3600 + 59 * 60 + 59);
        EXPECT_STREQ(g_mapName, "表示線");
        EXPECT_EQ(g_mapSetting.HandleATC, 280);
        EXPECT_EQ(std::string(g_sectionPaths[kSecStack]), Path("stack.csv"));
        // The split leaves the rows of a section in a file of their own, without the marker line.
        EXPECT_EQ(ReadRaw("rail.csv"),
                  storage_test::Crlf("   0,   1,    0,,\n   1,   2, -100,表示駅,\n   2,   1, -200,表示駅,\n"
                                     "   3,   2, -300,表示駅,\n"));
    }

    int savedVersion_ = 0, savedStart_ = 0;
    MapSetting savedMap_{};
    DiaSetting savedDia_{};
    std::string savedName_;
};

void SetSettings() {
    DefaultMapSetting(&g_mapSetting);
    DefaultDiaSetting(&g_diaSetting);
    plat::CopyText(g_diaSetting.DiaTitle, "休日");
    plat::CopyText(g_mapName, "表示線");
    g_startTime = 4 * 3600 + 59 * 60 + 59;
}

TEST_F(DiaFileRoundTrip, PlainForm) {
    SetSettings();
    WriteDiaText("a.kqp");
    char header[storage::kPathSize];
    ASSERT_EQ(storage::SplitSectionedFile(Path("a.kqp").c_str(), header, "kqd", nullptr), 1);
    ReadBack(header);
    WriteDiaText("b.kqp");
    EXPECT_EQ(ReadRaw("b.kqp"), ReadRaw("a.kqp"));
    // Searching backwards from position 0 can match at the start of the text only, so this checks
    // the first three lines.
    EXPECT_EQ(ReadRaw("a.kqp").rfind("#temp.kqd\r\n[Q-VEX]\r\nversion=1230\r\n", 0), 0u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DiaFileRoundTrip, PackedForm) {
    SetSettings();
    WriteDiaText("a.kqp");
    ASSERT_EQ(storage::PackNibbleText(Path("a.kqp").c_str(), Path("a.kqb").c_str(), nullptr), 1);
    ASSERT_EQ(storage::UnpackNibbleText(Path("a.kqb").c_str(), Path("temp.kqp").c_str(), nullptr), 1);
    // The unpacked text is compared before the split, so that a fault in the packing is told apart
    // from one in the later steps.
    EXPECT_EQ(ReadRaw("temp.kqp"), ReadRaw("a.kqp"));
    char header[storage::kPathSize];
    ASSERT_EQ(storage::SplitSectionedFile(Path("temp.kqp").c_str(), header, "kqd", nullptr), 1);
    ReadBack(header);
    WriteDiaText("c.kqp");
    ASSERT_EQ(storage::PackNibbleText(Path("c.kqp").c_str(), Path("c.kqb").c_str(), nullptr), 1);
    EXPECT_EQ(ReadRaw("c.kqb"), ReadRaw("a.kqb"));
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
