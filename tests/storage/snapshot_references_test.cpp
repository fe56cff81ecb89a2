// The running state read from a rollback file goes live only with references that name records
// of the tables as the restore leaves them: every other value is reported with its file and line
// in one box and becomes 0 before anything uses it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "run_state_fixture.h"

namespace {

using snaptest::RunStateTest;

// Puts one bad reference at a time into the live tables, saves them as a rollback point and rolls
// back, to see what the restore makes of the value. Cases() supplies the values, each with a
// function that finds its field. The first test reads the saved text through FileLines, takes the
// row number from the box with LineNamed and confirms with HasField that this row holds the value.
// The other two tests look at the state during the restore and at a file with nothing to report.
// The tests share the global tables, so Rebuild() has to run between cases.
std::vector<std::string> FileLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        // A CRLF file gives "7," for "7,\r\n". The i > start test keeps an empty first line from
        // reading before the text.
        std::size_t end = i > start && text[i - 1] == '\r' ? i - 1 : i;
        out.push_back(text.substr(start, end - start));
        start = i + 1;
    }
    return out;
}

// The line number a problem names after "<file> ", 0 when there is none.
int LineNamed(const std::string& text, const std::string& file) {
    const std::size_t at = text.find(file + " ");
    if (at == std::string::npos) return 0;
    // The 1 skips the space, and atoi stops at the first character that is no digit.
    return std::atoi(text.c_str() + at + file.size() + 1);
}

// Compares whole fields, so 9 is found in "1,9," but not in "1,99,".
bool HasField(const std::string& line, int value) {
    const std::string v = std::to_string(value);
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        if (line.substr(start, comma == std::string::npos ? std::string::npos : comma - start) == v) return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

// Scans to the capacity, not to a closing entry, and returns the first match. Cases() dereferences
// the result at once, so the time must exist in that diagram.
int* EventAtTime(int d, int time) {
    for (int k = 0; g_diagrams[d].events && k < g_diagrams[d].eventCapacity; ++k)
        if (g_diagrams[d].events[k].time == time) return &g_diagrams[d].events[k].rail;
    return nullptr;
}

// The field is found anew at each call, since the tables are rebuilt and restored between uses and
// a kept address could go stale.
struct BadIndex {
    const char* what;
    int value;                // out of its table
    std::function<int&()> field;  // the live field that holds it
};

// One value out of its table in every kind of row the file has.
const std::vector<BadIndex>& Cases() {
    // A value must not be 0, or the cleared field would look like the saved one. Negative values
    // are included because the sign can be legal: a diagram of -2 is a train taken off diagram 2,
    // while -7 names none.
    static const std::vector<BadIndex> cases = {
        {"diagram's next diagram", 70, []() -> int& { return g_diagrams[1].nextDiagram; }},
        {"diagram's unit", 9, []() -> int& { return g_diagrams[1].unit; }},
        {"event's rail", 999, []() -> int& { return *EventAtTime(1, 30060); }},
        {"train's head rail", 999, []() -> int& { return g_trains[1].headRail; }},
        {"train's first unit", 50, []() -> int& { return g_trains[2].firstUnit; }},
        {"train's stop rail, one past the last", 11, []() -> int& { return g_trains[2].stopRail; }},
        {"train's lever", 9, []() -> int& { return g_trains[1].neededLever; }},
        {"train's diagram taken off", -7, []() -> int& { return g_trains[2].diagram; }},
        {"unit's train", 77, []() -> int& { return g_units[3].train; }},
        {"unit's series", 99, []() -> int& { return g_units[2].series; }},
        {"run record's rail", 500, []() -> int& { return g_units[1].runBuffer[1].rail; }},
        {"passing order's diagram", 99, []() -> int& { return g_points[1].orderList[1].diagram; }},
        {"point's rail", 99, []() -> int& { return g_points[1].rails[1]; }},
        {"point's next link", -99, []() -> int& { return g_points[1].nextLinks[1][0]; }},
        {"point's holder", 9, []() -> int& { return g_points[1].holder; }},
        {"point's request train", 9, []() -> int& { return g_points[1].requestTrain[2]; }},
        {"lever's set button", 9, []() -> int& { return g_routeLevers[1].setButton; }},
        {"button's lever", 9, []() -> int& { return g_routeButtons[2].lever; }},
        {"station's surge", 9, []() -> int& { return g_stations[2].surgeMark; }},
        {"station's next diagram", 50, []() -> int& { return g_stations[1].nextDiagram[2]; }},
        {"rail's link", -500, []() -> int& { return g_rails[4].nextRail; }},
        {"rail's occupant", 9, []() -> int& { return g_rails[5].occupant; }},
        {"rail's disruption", 9, []() -> int& { return g_rails[6].accident; }},
        {"track section's lock", 40, []() -> int& { return g_pRails[2].routeLock; }},
        {"rail disruption's rail", 70, []() -> int& { return g_accidentRails[1].rail; }},
        {"unit disruption's unit", 9, []() -> int& { return g_accidentUnits[1].unit; }},
    };
    return cases;
}

class SnapshotReferences : public RunStateTest {
protected:
    // The two settings are made once; the case loop resets the stack again and still expects its
    // point in a file.
    void SetUp() override {
        RunStateTest::SetUp();
        ResetRollbackStack(&stack_, 2);
        stack_.RollBackFile = 1;
        stack_.MinAvailPageFile = 0;
    }
    // The line data again, as it was before the bad value.
    void Rebuild() {
        snaptest::FreeRunningLine();
        snaptest::BuildRunningLine();
    }
};

TEST_F(SnapshotReferences, EveryIndexOfARollbackFileIsCheckedAgainstItsTable) {
    for (const BadIndex& c : Cases()) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(nullptr, &c.field());
        const int good = c.field();
        c.field() = c.value;
        // Starts the stack over, so each case is entry 0 and writes roll_back_0.csv.
        ResetRollbackStack(&stack_, 2);
        ASSERT_EQ(0, AddManualRollbackPoint(&stack_));
        ASSERT_STREQ(Path("roll_back_0.csv").c_str(), stack_.entries[0].fileName);
        const std::vector<std::string> lines = FileLines(ReadRaw("roll_back_0.csv"));
        // Takes the bad value out of the live tables, so what is seen later comes from the file.
        Rebuild();
        if (good == 0) c.field() = 1;  // so that the restore is seen
        boxes_.Clear();

        // The result is 1 although a value is bad: the restore goes through with a warning.
        ASSERT_EQ(1, RollBackToEntry(&stack_, 0, this));
        EXPECT_EQ(0, c.field());
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ("ファイル読み込み警告", Boxes()[0].caption);
        const int line = LineNamed(Boxes()[0].text, "roll_back_0.csv");
        // Stops here on 0, since line - 1 is the index used below.
        ASSERT_GT(line, 0) << Boxes()[0].text;
        ASSERT_LE(line, static_cast<int>(lines.size()));
        EXPECT_TRUE(HasField(lines[line - 1], c.value)) << line << ": " << lines[line - 1];
        Rebuild();
    }
}

TEST_F(SnapshotReferences, NothingUsesABadIndexBeforeItIsCleared) {
    // Static, so that the lambda can write to them without a capture. The -1 shows a hook that
    // never ran, which a start at 0 would hide.
    static int headRailSeen, firstUnitSeen;
    headRailSeen = firstUnitSeen = -1;
    g_recalcTrainPerformanceHook = [] {
        headRailSeen = g_trains[1].headRail;
        firstUnitSeen = g_trains[1].firstUnit;
    };
    g_trains[1].headRail = 999;
    g_trains[1].firstUnit = 40;
    ASSERT_EQ(0, AddManualRollbackPoint(&stack_));
    ASSERT_EQ(1, RollBackToEntry(&stack_, 0, this));
    EXPECT_EQ(0, headRailSeen);
    EXPECT_EQ(0, firstUnitSeen);
    ASSERT_EQ(1u, Boxes().size());
    // Both problems of the one file in the one box.
    const std::string& text = Boxes()[0].text;
    EXPECT_NE(text.find("999"), std::string::npos);
    EXPECT_NE(text.find("40"), std::string::npos);
}

TEST_F(SnapshotReferences, AGoodFileRestoresWithoutABox) {
    const std::string before = snaptest::StateText();
    ASSERT_EQ(0, AddManualRollbackPoint(&stack_));
    // Without this change, a restore that did nothing would pass the comparison below.
    snaptest::ChangeEverything();
    ASSERT_EQ(1, RollBackToEntry(&stack_, 0, this));
    // A valid reference wrongly reported would open a box, and one wrongly cleared would alter the
    // state text.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(before, snaptest::StateText());
}

}  // namespace
