// A running state read from a file (a crash backup, a rollback file) goes live with its running
// values within the ranges the simulation works in and its texts whole: what was held or cut is
// shown in the one box of the restore's problems, each with the file and line it came from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "run_state_fixture.h"
#include "storage/snapshot_columns.h"

namespace {

using ::testing::HasSubstr;
using snaptest::RunStateTest;

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

int LineIndex(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return static_cast<int>(i);
    ADD_FAILURE() << "no line " << line;
    return 0;
}

// Index of train j's row; its count of stations follows, then (unless 0) the line of its riders.
int TrainRow(const std::vector<std::string>& lines, int j) {
    int i = LineIndex(lines, "train,") + 2;
    for (int t = 0; t < j; ++t) i += std::atoi(lines[i + 1].c_str()) > 0 ? 3 : 2;
    return i;
}

// Index of unit j's row; its count of run records and the records follow.
int UnitRow(const std::vector<std::string>& lines, int j) {
    int i = LineIndex(lines, "unit,") + 2;
    for (int u = 0; u < j; ++u) i += 2 + std::atoi(lines[i + 1].c_str());
    return i;
}

// The field of a column in the rows of the current version.
int FieldOf(const snapshot_text::SnapshotRow& row, const std::string& column) {
    int field = 0;
    for (int i = 0; i < row.columns.size; ++i) {
        const storage::Column& c = row.columns.data[i];
        if (!c.InRows(kCurrentDataVersion)) continue;
        if (column == c.name) return field;
        ++field;
    }
    ADD_FAILURE() << "no column " << column;
    return 0;
}

// Field k of a row (every field ends in ',') replaced.
std::string WithField(const std::string& line, int k, const std::string& value) {
    std::size_t start = 0;
    for (int i = 0; i < k; ++i) start = line.find(',', start) + 1;
    const std::size_t end = line.find(',', start);
    return line.substr(0, start) + value + line.substr(end);
}

class RestoredRanges : public RunStateTest {
protected:
    // The running line's state as a file holds it.
    static std::vector<std::string> Captured() {
        Snapshot* s = NewSnapshot(1);
        CaptureSnapshot(s);
        const std::vector<std::string> lines = Split(snaptest::SnapshotText(s));
        DestroySnapshot(s);
        return lines;
    }
    // The file read and restored as the crash backup is at the next start; 1 when restored.
    int Restore(const std::vector<std::string>& lines) {
        WriteRaw("backup.csv", Join(lines));
        Snapshot* s = NewSnapshot(1);
        int restored = 0;
        if (ReadSnapshotFile(s, Path("backup.csv").c_str(), this)) restored = RestoreSnapshot(s, this);
        DestroySnapshot(s);
        return restored;
    }
    // The one box of the restore's problems.
    std::string Shown() const {
        EXPECT_EQ(1u, Boxes().size());
        if (Boxes().size() != 1) return "";
        EXPECT_EQ("ファイル読み込み警告", Boxes()[0].caption);
        return Boxes()[0].text;
    }
    static std::string At(int index, const char* section) {
        return plat::Format("backup.csv %d行目 %s", index + 1, section);
    }
    void Rebuild() {
        snaptest::FreeRunningLine();
        snaptest::BuildRunningLine();
        boxes_.Clear();
    }
};

struct OutOfRange {
    const char* column;  // of train 1's row
    const char* value;   // as the file holds it
    int held;
    std::function<int()> live;
};

// Train 1 stands on rail 3 (1000 m) with one unit of a series of 120 km/h and 150 places.
TEST_F(RestoredRanges, RunningValuesOfATrainAreHeldToWhatTheSimulationCanUse) {
    const std::vector<OutOfRange> cases = {
        {"delay", "2147483647", 86400, [] { return g_trains[1].delay; }},
        {"delay", "-2147483648", -86400, [] { return g_trains[1].delay; }},
        {"speed", "2147483647", 120, [] { return g_trains[1].speed; }},
        {"speedFine", "99999999999", 120 * 1024 + 1023, [] { return g_trains[1].speedFine; }},
        {"prevSpeedFine", "-5", 0, [] { return g_trains[1].prevSpeedFine; }},
        {"headPosition", "2147483647", 1000, [] { return g_trains[1].headPosition; }},
        {"headPosition", "-2147483647", -(INT_MAX / 1024), [] { return g_trains[1].headPosition; }},
        {"headPositionFine", "2147483647", 1000 * 1024 + 1023, [] { return g_trains[1].headPositionFine; }},
        {"onBoard", "2147483647", 10000, [] { return g_trains[1].onBoard; }},
        {"onBoard", "-3", 0, [] { return g_trains[1].onBoard; }},
        {"loadPercent", "2147483647", 1000, [] { return g_trains[1].loadPercent; }},
    };
    const std::vector<std::string> good = Captured();
    const int row = TrainRow(good, 1);
    for (const OutOfRange& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value);
        std::vector<std::string> lines = good;
        lines[row] = WithField(lines[row], FieldOf(snapshot_text::kTrainRow, c.column), c.value);
        ASSERT_EQ(1, Restore(lines));
        EXPECT_EQ(c.held, c.live());
        const std::string shown = Shown();
        EXPECT_THAT(shown, HasSubstr(At(row, "train")));
        EXPECT_THAT(shown, HasSubstr(plat::Format("%sの", c.column)));
        EXPECT_THAT(shown, HasSubstr(plat::Format("%dにしました", c.held)));
        Rebuild();
    }
}

TEST_F(RestoredRanges, RidersOfATrainPerStationAreHeldOnTheirLine) {
    std::vector<std::string> lines = Captured();
    const int riders = TrainRow(lines, 1) + 2;
    ASSERT_EQ("0,0,0,0,0,0,0,6,0,0,80,0,0,0,0,", lines[riders]);
    lines[riders] = "0,0,0,0,0,0,0,6,0,0,2147483647,0,0,-1,0,";
    ASSERT_EQ(1, Restore(lines));
    EXPECT_EQ(10000, g_trains[1].stationPassengers[3]);
    EXPECT_EQ(0, g_trains[1].groupPassengers[2][3]);
    EXPECT_EQ(6, g_trains[1].groupPassengers[1][2]);
    const std::string shown = Shown();
    EXPECT_THAT(shown, HasSubstr(At(riders, "train") + " レコード1: stationPassengers[3]の2147483647"));
    EXPECT_THAT(shown, HasSubstr(At(riders, "train") + " レコード1: groupPassengers[2][3]の-1"));
}

// Every number of a train's row at the top of the int range: its references name nothing and
// become 0, its running values come back within their ranges.
TEST_F(RestoredRanges, ATrainWithEveryNumberHugeRestoresWithinItsRanges) {
    std::vector<std::string> lines = Captured();
    const int row = TrainRow(lines, 1);
    for (int i = 0; i < snapshot_text::kTrainRow.columns.size; ++i) {
        const storage::Column& c = snapshot_text::kTrainRow.columns.data[i];
        if (c.type == storage::ColumnType::Int) lines[row] = WithField(lines[row], FieldOf(snapshot_text::kTrainRow, c.name), "2147483647");
    }
    ASSERT_EQ(1, Restore(lines));
    const Train& t = g_trains[1];
    EXPECT_EQ(0, t.headRail);
    EXPECT_EQ(0, t.firstUnit);
    EXPECT_EQ(86400, t.delay);
    EXPECT_EQ(1000, t.loadPercent);
    EXPECT_EQ(10000, t.onBoard);
    // On no rail, and as fast as the fastest series of the data.
    EXPECT_EQ(0, t.headPosition);
    EXPECT_EQ(1023, t.headPositionFine);
    EXPECT_EQ(120, t.speed);
    const std::string shown = Shown();
    EXPECT_THAT(shown, HasSubstr(At(row, "train") + " レコード1: delayの2147483647"));
    EXPECT_THAT(shown, HasSubstr(At(row, "train") + " レコード1: headRailの2147483647"));
}

struct BadText {
    const char* what;
    int (*rowOf)(const std::vector<std::string>&, int);
    const snapshot_text::SnapshotRow* row;
    const char* column;
    std::string value;  // as the file holds it
    std::string kept;
    const char* why;    // in the box
    std::function<const char*()> live;
};

TEST_F(RestoredRanges, TextsAreKeptWholeAndWithinTheirFields) {
    const std::string longName(2 << 20, 'a');
    const std::vector<BadText> cases = {
        {"train name ending in a lead byte", TrainRow, &snapshot_text::kTrainRow, "name", "列車\x83", "列車",
         "nameが文字の途中で終わっているため", [] { return g_trains[1].name; }},
        {"display name of a lead byte alone", TrainRow, &snapshot_text::kTrainRow, "displayName", "\x93", "",
         "displayNameが文字の途中で終わっているため", [] { return g_trains[1].displayName; }},
        {"train name of 2 MB", TrainRow, &snapshot_text::kTrainRow, "name", longName, std::string(255, 'a'),
         "nameが255バイトを超えているため", [] { return g_trains[1].name; }},
        {"unit name beyond its field", UnitRow, &snapshot_text::kUnitRow, "name", "一二三四五六七八九十一二", "一二三四五六七八九十一",
         "nameが23バイトを超えているため", [] { return g_units[1].name; }},
    };
    const std::vector<std::string> good = Captured();
    for (const BadText& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = good;
        const int row = c.rowOf(lines, 1);
        lines[row] = WithField(lines[row], FieldOf(*c.row, c.column), c.value);
        ASSERT_EQ(1, Restore(lines));
        EXPECT_EQ(c.kept, c.live());
        const std::string shown = Shown();
        EXPECT_THAT(shown, HasSubstr(At(row, c.row->section) + " レコード1: " + c.why));
        Rebuild();
    }
}

TEST_F(RestoredRanges, AnOverlongFieldAfterARowIsReportedAndTheRowKept) {
    std::vector<std::string> lines = Captured();
    const int row = TrainRow(lines, 2);
    lines[row] += std::string(2 << 20, '9') + ",";
    const std::string before = snaptest::StateText();
    snaptest::ChangeEverything();
    ASSERT_EQ(1, Restore(lines));
    EXPECT_EQ(before, snaptest::StateText());
    EXPECT_THAT(Shown(), HasSubstr(At(row, "train") + " レコード2: 行の項目のあとに255バイトを超える項目があります。"));
}

TEST_F(RestoredRanges, TheStateAsCapturedRestoresWithoutABox) {
    // The trail byte of ＝ is a lead byte too: the name ends in a whole character.
    plat::CopyText(g_trains[1].name, "列車＝");
    ASSERT_EQ('\x81', g_trains[1].name[std::strlen(g_trains[1].name) - 1]);
    const std::vector<std::string> lines = Captured();
    const std::string before = snaptest::StateText();
    snaptest::ChangeEverything();
    ASSERT_EQ(1, Restore(lines));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(before, snaptest::StateText());
}

}  // namespace
