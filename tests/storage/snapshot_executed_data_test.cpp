// The running state of executed data as an open applies it: a stack section that cannot be read
// fails the read like any damaged section and says so even when no window owns the open.
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dia_io_fixture.h"
#include "shown_path.h"

namespace {

using diaio_test::DiaIoTest;
using ::testing::Contains;
using ::testing::HasSubstr;

class ExecutedDataOpen : public DiaIoTest {
protected:
    // The line in the middle of a run, saved as executed data; returns the running state's text.
    std::string SaveRunning(const std::string& name) {
        FillLine();
        g_simTime = 30500;
        g_trains[1].speed = 55;
        g_trains[1].event = g_diagrams[1].events + 2;
        g_rails[3].occupant = 1;
        const std::string running = snaptest::StateText();
        Snapshot* s = NewSnapshot(1);
        CaptureSnapshot(s);
        EXPECT_EQ(1, SaveAs(name, s));
        DestroySnapshot(s);
        g_simTime = 0;
        g_trains[1].speed = 0;
        messages_.Clear();
        boxes_.Clear();
        return running;
    }
    // The saved text with its stack section cut after the clock line.
    void DamageStack(const std::string& name) {
        std::string text = ReadRaw(name);
        const std::size_t at = text.find("#stack.csv\r\n");
        ASSERT_NE(std::string::npos, at);
        WriteRaw(name, text.substr(0, at) + "#stack.csv\r\n30500,\r\n");
    }
    bool Reported() const {
        for (const std::string& m : Messages())
            if (m.find("stack.csv") != std::string::npos) return true;
        return false;
    }
};

TEST_F(ExecutedDataOpen, DamagedRunningStateFailsTheReadWithoutAnOwnerWindowToo) {
    SaveRunning("run.kqp");
    DamageStack("run.kqp");
    // Abort (the default answer) frees the data and ends the open.
    EXPECT_EQ(0, vm_.OpenDataFile(Path("run.kqp").c_str(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(Reported()) << ::testing::PrintToString(Messages());
    // The message list names the section's file as the system writes paths.
    const std::string shown = "'" + testpaths::Shown(std::string(g_folderTable[kFolderSystemTemp]) + "stack.csv") + "'";
    ASSERT_EQ('/', shown[1]);
    EXPECT_THAT(Messages(), Contains(HasSubstr(shown)));
    EXPECT_THAT(Captions(), Contains("ファイル読み込み警告"));
    EXPECT_EQ(nullptr, vm_.pendingSnapshot());
    EXPECT_EQ(0, stack_.count);
}

TEST_F(ExecutedDataOpen, IgnoringADamagedRunningStateOpensTheDiaWithoutIt) {
    SaveRunning("run.kqp");
    DamageStack("run.kqp");
    boxes_.Answer(plat::IDIGNORE);
    EXPECT_EQ(1, vm_.OpenDataFile(Path("run.kqp").c_str(), nullptr, nullptr, nullptr));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_THAT(Boxes()[0].text, HasSubstr("データの読み込みに失敗しました。"));
    EXPECT_NE(30500, g_simTime);
    EXPECT_THAT(Messages(), ::testing::Not(Contains("ロールバックデータを復元しました。")));
    EXPECT_EQ(0, stack_.count);
}

TEST_F(ExecutedDataOpen, DamagedRunningStateWithAnOwnerWindowShowsBothBoxes) {
    SaveRunning("run.kqp");
    DamageStack("run.kqp");
    EXPECT_EQ(0, Open("run.kqp"));
    ASSERT_EQ(2u, Boxes().size());
    EXPECT_THAT(Boxes()[0].text, HasSubstr("stack.csv"));
    EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
    EXPECT_EQ("ファイル読み込み警告", Boxes()[1].caption);
    EXPECT_TRUE(Reported());
}

// The rail check of the open saw the map's links; the running state's links and every other index
// of it are checked once it is applied.
TEST_F(ExecutedDataOpen, IndicesOfTheRunningStateOutsideTheirTablesNeverGoLive) {
    FillLine();
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    // The map and the timetable are sound; only the running state is not.
    s->trains[1].headRail = 999;
    s->rails[3].nextRail = -500;
    ASSERT_EQ(1, SaveAs("run.kqp", s));
    DestroySnapshot(s);
    FreeTables();
    boxes_.Clear();

    ASSERT_EQ(1, Open("run.kqp"));
    EXPECT_EQ(0, g_trains[1].headRail);
    EXPECT_EQ(0, g_rails[3].nextRail);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("ファイル読み込み警告", Boxes()[0].caption);
    // Each problem names the line of the section that holds the value.
    const std::string& text = Boxes()[0].text;
    const std::string stack = ReadRaw("stack.csv");
    std::vector<std::string> lines;
    for (std::size_t start = 0, nl; (nl = stack.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(stack.substr(start, nl - start));
    int found = 0;
    for (std::size_t at = text.find("stack.csv "); at != std::string::npos; at = text.find("stack.csv ", at + 1)) {
        const int line = std::atoi(text.c_str() + at + 10);
        ASSERT_GT(line, 0);
        ASSERT_LE(line, static_cast<int>(lines.size()));
        const std::string& row = lines[line - 1];
        EXPECT_TRUE(row.find(",999,") != std::string::npos || row.rfind("-500,", 0) == 0) << row;
        ++found;
    }
    EXPECT_EQ(2, found) << text;
    EXPECT_THAT(Messages(), Contains("ロールバックデータを復元しました。"));
}

// The crash backup of a run is executed data: its running values go live within their ranges.
TEST_F(ExecutedDataOpen, RunningValuesOfTheRunningStateOutsideTheirRangesAreHeld) {
    FillLine();
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    s->trains[1].delay = 2147483647;
    s->trains[1].loadPercent = 2147483647;
    ASSERT_EQ(1, SaveAs("run.kqp", s));
    DestroySnapshot(s);
    FreeTables();
    boxes_.Clear();

    ASSERT_EQ(1, Open("run.kqp"));
    EXPECT_EQ(86400, g_trains[1].delay);
    EXPECT_EQ(1000, g_trains[1].loadPercent);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("ファイル読み込み警告", Boxes()[0].caption);
    const std::string& text = Boxes()[0].text;
    EXPECT_THAT(text, HasSubstr("delayの2147483647は-86400から86400までの範囲にないため86400にしました。"));
    EXPECT_THAT(text, HasSubstr("loadPercentの2147483647は0から1000までの範囲にないため1000にしました。"));
    // On the line of the train's row in the section.
    const std::string stack = ReadRaw("stack.csv");
    const std::size_t at = text.find("stack.csv ");
    ASSERT_NE(std::string::npos, at) << text;
    int line = std::atoi(text.c_str() + at + 10), n = 1;
    std::size_t start = 0;
    for (; n < line && start != std::string::npos; ++n) start = stack.find('\n', start) + 1;
    ASSERT_EQ(line, n);
    EXPECT_NE(std::string::npos, stack.substr(start, stack.find('\n', start) - start).find(",2147483647,"));
}

}  // namespace
