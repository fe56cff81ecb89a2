// The checks and repairs that run after a dia file was read, on small maps and timetables built
// in code, with scripted message boxes.
#include "storage/load_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "services/main_window_messages.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "services/window_title.h"
#include "model/dia_fixture.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/map_fixture.h"
#include "model/point.h"
#include "model/series.h"
#include "services/shell_settings.h"
#include "model/settings.h"
#include "model/signal_set.h"
#include "model/train.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "storage/sections.h"
#include "storage/snapshot.h"
#include "scripted_shell.h"
#include "storage_fixture.h"

namespace {

using plat::IDABORT;
using plat::IDIGNORE;
using plat::IDNO;
using plat::IDRETRY;
using plat::IDYES;
using Ev = std::tuple<int, int, int>;  // rail, time, kind
using storage_test::Crlf;

// The last line of a box text: the rail check puts its record numbers there.
std::string Detail(const std::string& text) {
    // One trailing newline is dropped first, since otherwise the last line would come out empty. A
    // box text "A\n dist error 7:1000 8:999\n" gives " dist error 7:1000 8:999"; the leading blank
    // stays, so the expected strings in the tests begin with one too.
    std::size_t end = text.size();
    if (end && text[end - 1] == '\n') --end;
    // With end at 0 the search starts at 0, because end - 1 would wrap round to the largest size.
    // A text without a newline gives npos and is returned whole from position 0.
    std::size_t start = text.rfind('\n', end ? end - 1 : 0);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end - start);
}

// Copies the events of diagram d up to and including its DEV_END, so a comparison also covers
// where a list ends. A diagram without an event array gives an empty vector, and a list that lacks
// DEV_END stops at eventCapacity.
std::vector<Ev> Events(int d) {
    std::vector<Ev> v;
    const Diagram& dg = g_diagrams[d];
    for (int k = 0; dg.events && k < dg.eventCapacity; ++k) {
        v.emplace_back(dg.events[k].rail, dg.events[k].time, dg.events[k].kind);
        if (dg.events[k].kind == DEV_END) break;
    }
    return v;
}

// Puts all slots back to their initial state, not just the counted ones, since tests set
// g_seriesCount and fill slots by hand. Called from both SetUp and TearDown, so series data does
// not leak between tests.
void ResetSeries() {
    for (int i = 0; i < kSeriesMax; ++i) InitSeries(&g_series[i]);
    g_seriesCount = 0;
}

// Messages sent to window handles, for the Abort of the rail check.
struct SentMessages {
    std::vector<std::pair<void*, unsigned>> sent;
    WindowOps previous;
    // Installs a sendMessage that records window and message number and answers 0. The lambda
    // holds this, so the object must stay where it was built for as long as its ops are installed;
    // the tests keep it as a local in a block of its own.
    SentMessages() {
        WindowOps ops;
        ops.sendMessage = [this](void* w, unsigned m, std::uintptr_t, std::intptr_t) -> std::intptr_t {
            sent.emplace_back(w, m);
            return 0;
        };
        previous = SetWindowOps(std::move(ops));
    }
    // Puts back the ops that were active before, so each block that declares a SentMessages counts
    // its own messages.
    ~SentMessages() { SetWindowOps(std::move(previous)); }
};

// Fixture for the checks: a three station map without faults, settings that trigger no repair
// question, and scripted boxes in place of real ones. A test then breaks exactly the value it is
// about, so that a box shown can be traced to that change.
class LoadCheckTest : public diatest::DiaTest {
protected:
    void SetUp() override {
        // Saved before the base SetUp and the map builder run, so that TearDown puts back the
        // values from before the test.
        savedMapCode_ = g_mapCode, savedPosCheck_ = g_mapPosCheck, savedMap_ = g_mapSetting;
        diatest::DiaTest::SetUp();
        maptest::BuildThreeStationMap();
        // Every rail signalled, so that only the faults a test makes are reported.
        for (int i = 1; i <= g_railCount; ++i) g_rails[i].signalSet = 1;
        g_mapPosCheck = 1;
        g_mapCode = 0;
        DefaultMapSetting(&g_mapSetting);
        // RightDown and ViewDirec are both 1, so RepairOldMap has no direction question to ask
        // unless a test clears them.
        g_mapSetting.RightDown = 1;
        g_mapSetting.ViewDirec = 1;
        ResetSeries();
        // Derived fixtures must install their own hooks after calling this SetUp, because these
        // two lines clear them.
        storage::g_loadCheckHooks = {};
        g_recalcTrainPerformanceHook = nullptr;
    }
    // Takes down in reverse: the map and point tables and the hooks go first, then the base
    // fixture, and the saved globals come back last, after the base TearDown can no longer change
    // them.
    void TearDown() override {
        maptest::FreeMap();
        FreePointTable();
        g_pointCount = 0;
        ResetSeries();
        storage::g_loadCheckHooks = {};
        g_recalcTrainPerformanceHook = nullptr;
        diatest::DiaTest::TearDown();
        g_mapCode = savedMapCode_, g_mapPosCheck = savedPosCheck_, g_mapSetting = savedMap_;
    }

    // One detail line for each box shown, in the order shown, so a single comparison checks the
    // number, order and content of the reported faults.
    std::vector<std::string> Details() const {
        std::vector<std::string> out;
        for (const auto& b : boxes_.shown()) out.push_back(Detail(b.text));
        return out;
    }

    int savedMapCode_ = 0, savedPosCheck_ = 0;
    MapSetting savedMap_{};
    // Stands for the main window: its address is the handle given to vm_, and the Abort test
    // compares that address with the target of the message. It is declared before vm_, which takes
    // the address when it is constructed.
    int owner_ = 0;
    ViewManager vm_{&owner_, nullptr, nullptr};
    plat::ScriptedMessageBoxes boxes_;
};

// ---- rail check ----------------------------------------------------------------------------------

TEST_F(LoadCheckTest, SoundMapPassesWithoutABox) {
    // The check writes its progress to the title. The global is cleared again right after the call
    // because title is a local object and the pointer would outlive it.
    WindowTitle title(nullptr);
    g_windowTitle = &title;
    EXPECT_EQ(1, storage::CheckRailData(vm_, nullptr));
    g_windowTitle = nullptr;
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ("データチェック中", title.caption());
}

TEST_F(LoadCheckTest, EndRailWithoutSignalIsOfferedSetOne) {
    g_rails[2].signalSet = 0;  // the end of direction 2
    g_rails[5].signalSet = 0;  // the end of direction 1
    g_rails[3].signalSet = 0;  // has a next rail: not asked
    // The boxes come in ascending rail number, so Yes goes to rail 2 and No to rail 5. A No leaves
    // the signal at 0, yet the check still returns 1 and loading goes on.
    boxes_.Answer(IDYES).Answer(IDNO);
    EXPECT_EQ(1, storage::CheckRailData(vm_, nullptr));
    ASSERT_EQ(2u, boxes_.shown().size());
    EXPECT_EQ(plat::MB_YESNO, boxes_.shown()[0].type & plat::MB_TYPEMASK);
    EXPECT_EQ("ファイル読み込み警告", boxes_.shown()[0].caption);
    EXPECT_EQ(std::string("レールデータが不正です。\n") + g_rails[2].displayName +
                  "の信号設定を自動修正します。\nよろしいですか？\n",
              boxes_.shown()[0].text);
    EXPECT_NE(std::string::npos, boxes_.shown()[1].text.find(g_rails[5].displayName));
    EXPECT_EQ(1, g_rails[2].signalSet);
    EXPECT_EQ(0, g_rails[5].signalSet);
    EXPECT_EQ(0, g_rails[3].signalSet);
}

// One case of the parameterised test. make is a plain function pointer, so the lambdas that fill
// it cannot capture; they change the global map that the fixture has just built.
struct RailFault {
    const char* name;
    void (*make)();
    std::vector<std::string> withPosCheck;     // detail lines in order
    std::vector<std::string> withoutPosCheck;  // the same with MapPosCheck 0
};

class RailFaults : public LoadCheckTest, public ::testing::WithParamInterface<RailFault> {};

TEST_P(RailFaults, EachFaultNamesItsRecords) {
    // The fault is made once and checked twice. That works because the check reports these faults
    // without repairing them, so the second round, with g_mapPosCheck 0, meets the same map.
    GetParam().make();
    for (int posCheck : {1, 0}) {
        SCOPED_TRACE(posCheck);
        g_mapPosCheck = posCheck;
        boxes_.Clear();
        // Retry goes on to the next fault, so one run collects the complete list, however many
        // boxes a case produces. The result is 1 even then.
        boxes_.SetDefaultAnswer(IDRETRY);
        EXPECT_EQ(1, storage::CheckRailData(vm_, nullptr));
        EXPECT_EQ(posCheck ? GetParam().withPosCheck : GetParam().withoutPosCheck, Details());
        for (const auto& b : boxes_.shown()) {
            EXPECT_EQ(plat::MB_ABORTRETRYIGNORE, b.type & plat::MB_TYPEMASK);
            EXPECT_EQ("ファイル読み込み警告", b.caption);
        }
    }
}

// Rail 7 (direction 1, between rails 1 and 3) on a panel row with its ends meeting both
// neighbours.
void RowedRailSeven() {
    // The join lies where drawX1 of the leading rail equals drawX2 of the rail it leads to. Rail 1
    // leads to 7 at x = 100, and rail 7 leads to 3 at x = 0. The position cases below start from
    // this state and move one of these ends.
    g_rails[7].row = 1;
    g_rails[3].drawX2 = 0;
    g_rails[1].drawX1 = 100;
}

INSTANTIATE_TEST_SUITE_P(
    Links, RailFaults,
    ::testing::Values(
        RailFault{"NextRailDoesNotLinkBack", [] { g_rails[7].prevRail = 3; },
                  {" l_next i:1 l_next:7", " l_back i:7 l_back:3"},
                  {" l_next i:1 l_next:7"}},
        RailFault{"NextRailOutsideTheTable", [] { g_rails[1].nextRail = 99; },
                  {" l_next i:1 l_next:99", " l_back i:7 l_back:1"},
                  {" l_next i:1 l_next:99"}},
        RailFault{"NegativeLinksCountByAbsoluteValue",
                  [] {
                      // A negative link stands for the same rail as its positive number: -1 in
                      // rail 7 still matches rail 1, and -7 in rail 3 matches rail 7, so neither
                      // mode reports anything.
                      g_rails[7].prevRail = -1;
                      g_rails[3].prevRail = -7;
                  },
                  {}, {}},
        RailFault{"TwinOnAnotherPRail", [] { g_rails[3].twinRail = 8; },
                  {" l_pack i:3 l_dual:8"}, {" l_pack i:3 l_dual:8"}},
        RailFault{"PRailDoesNotHoldTheRail", [] { g_pRails[2].railB = 0; },
                  {" l_pack i:4 l_pack:2"}, {" l_pack i:4 l_pack:2"}},
        RailFault{"PRailOutsideTheTable", [] { g_rails[1].pRail = 1000; },
                  {" l_pack i:1 l_dual:2", " l_pack i:1 l_pack:1000", " l_pack i:2 l_dual:1",
                   " l_pack i:1 l_dual:1"},
                  {" l_pack i:1 l_dual:2", " l_pack i:1 l_pack:1000", " l_pack i:2 l_dual:1",
                   " l_pack i:1 l_dual:1"}},
        RailFault{"PRailRailsOfOtherPRails", [] { g_pRails[4].railA = 1; },
                  {" l_pack i:7 l_pack:4", " l_pack i:4 l_dual:1", " dist error 1:200 8:1000"},
                  {" l_pack i:7 l_pack:4", " l_pack i:4 l_dual:1", " dist error 1:200 8:1000"}},
        RailFault{"TwinsOfDifferentLength", [] { g_rails[8].length = 999; },
                  {" dist error 7:1000 8:999"}, {" dist error 7:1000 8:999"}},
        RailFault{"TwinsInDifferentYards", [] { g_rails[7].yardTarget = 2; },
                  {" area error 7:2 8:0"}, {" area error 7:2 8:0"}},
        RailFault{"RowedRailMeetingBothNeighbours", RowedRailSeven, {}, {}},
        RailFault{"RowedRailOffItsNextRailX",
                  [] {
                      // Rail 7 ends at 0 but rail 3 now starts at 7. The box gives the rail's own
                      // coordinate in brackets and the neighbour's after the colon. With
                      // MapPosCheck 0 the coordinates are not compared at all, hence the empty
                      // second list.
                      RowedRailSeven();
                      g_rails[3].drawX2 = 7;
                  },
                  {" row_pos_x i:7(0) l_next(3):7"}, {}},
        RailFault{"RowedRailOffItsRailBehindX",
                  [] {
                      // The same comparison at the other end: rail 7 has 100 there, while rail 1
                      // now has 8.
                      RowedRailSeven();
                      g_rails[1].drawX1 = 8;
                  },
                  {" row_pos_x i:7(100) l_back(1):8"}, {}},
        RailFault{"RowedRailOffItsNextRailY",
                  [] {
                      // Only y differs, the x ends still meet, so the fault is named row_pos_y and
                      // no row_pos_x comes with it.
                      RowedRailSeven();
                      g_rails[3].drawY2 = 5;
                  },
                  {" row_pos_y i:7(0) l_next(3):5"}, {}},
        RailFault{"RowedRailOffItsRailBehindY",
                  [] {
                      // As above for the rail behind: y 0 of rail 7 against 6 of rail 1.
                      RowedRailSeven();
                      g_rails[1].drawY1 = 6;
                  },
                  {" row_pos_y i:7(0) l_back(1):6"}, {}},
        RailFault{"UnrowedRailsAreNotCompared", [] { g_rails[3].drawY2 = 5; }, {}, {}}),
    [](const ::testing::TestParamInfo<RailFault>& info) { return std::string(info.param.name); });

TEST_F(LoadCheckTest, RailFaultTextNamesTheAuthor) {
    // Rails 7 and 8 are twins of length 1000. Shortening one gives a single fault, so one scripted
    // answer is enough and the whole text can be compared, not just its detail line.
    g_rails[8].length = 999;
    boxes_.Answer(IDRETRY);
    EXPECT_EQ(1, storage::CheckRailData(vm_, nullptr));
    ASSERT_EQ(1u, boxes_.shown().size());
    EXPECT_EQ("双方向レールデータが不正です。正しく動作しない可能性があります。\nマップ製作者にお問い合わせ下さい。\n"
              " dist error 7:1000 8:999\n",
              boxes_.shown()[0].text);
}

TEST_F(LoadCheckTest, AbortFreesEverythingAndIgnoreStopsChecking) {
    // The changed back link is reported from both sides, as l_next of rail 1 and as l_back of rail
    // 7. The second of these needs g_mapPosCheck 1, which the fixture sets.
    g_rails[7].prevRail = 3;    // two faults
    g_rails[8].length = 999;    // and a third
    {
        SentMessages messages;
        // Abort at the first fault ends the check with 0 and sends one kMsgFreeAll to the main
        // window. The two remaining faults are not shown.
        boxes_.Answer(IDABORT);
        EXPECT_EQ(0, storage::CheckRailData(vm_, nullptr));
        EXPECT_EQ(1u, boxes_.shown().size());
        ASSERT_EQ(1u, messages.sent.size());
        EXPECT_EQ(static_cast<void*>(&owner_), messages.sent[0].first);
        EXPECT_EQ(kMsgFreeAll, messages.sent[0].second);
    }
    {
        SentMessages messages;
        boxes_.Clear();
        // Ignore also ends the check at the first box, but with 1 and without a message: the map
        // is kept as it is.
        boxes_.Answer(IDIGNORE);
        EXPECT_EQ(1, storage::CheckRailData(vm_, nullptr));
        EXPECT_EQ(1u, boxes_.shown().size());
        EXPECT_TRUE(messages.sent.empty());
    }
    {
        boxes_.Clear();
        // Abort on the last fault counts just as much as on the first: two Retry answers before it
        // do not turn the result into 1, and the message is still sent once.
        boxes_.Answer(IDRETRY).Answer(IDRETRY).Answer(IDABORT);
        SentMessages messages;
        EXPECT_EQ(0, storage::CheckRailData(vm_, nullptr));
        EXPECT_EQ((std::vector<std::string>{" l_next i:1 l_next:7", " l_back i:7 l_back:3",
                                            " dist error 7:1000 8:999"}),
                  Details());
        EXPECT_EQ(1u, messages.sent.size());
    }
}

// ---- repairs of older maps -----------------------------------------------------------------------

TEST_F(LoadCheckTest, NothingIsRepairedInWinDiaMode) {
    // Each setting below would give RepairOldMap something to ask on its own: map code 99999 with
    // ViewDirec 0, and a velocity measured by series 5 when there is one series. With g_wdiaMode
    // set it returns 1 before touching either, and no box is shown.
    g_wdiaMode = 1;
    g_mapCode = 99999;
    g_mapSetting.ViewDirec = 0;
    g_seriesCount = 1;
    g_velocityCount = 1;
    g_velocities[1].measuringSeries = 5;
    EXPECT_EQ(1, storage::RepairOldMap(nullptr));
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(5, g_velocities[1].measuringSeries);
    EXPECT_EQ(0, g_mapSetting.ViewDirec);
    g_velocityCount = 0;
}

TEST_F(LoadCheckTest, OldSignalVersionOfMapFiveIsRaisedOnYes) {
    struct Case {
        int mapCode, version, answer, expected;
        bool asked;
    };
    // Map code 5 with 1121 is asked about, and Yes raises it to 1126. At 1126 there is nothing
    // left to raise, and map code 6 keeps its 1121 without a question. Cases that expect no box
    // still script a Yes, so a wrong question would change the version and be noticed.
    for (const Case& c : {Case{5, 1121, IDYES, 1126, true}, Case{5, 1121, IDNO, 1121, true},
                          Case{5, 1126, IDYES, 1126, false}, Case{6, 1121, IDYES, 1121, false}}) {
        SCOPED_TRACE(c.mapCode * 10000 + c.version);
        g_mapCode = c.mapCode;
        g_mapSetting.SignalVersion = c.version;
        // Drops the boxes of the case before, so the count below belongs to this case alone.
        boxes_.Clear();
        boxes_.Answer(c.answer);
        storage::RepairOldMap(nullptr);
        EXPECT_EQ(c.expected, g_mapSetting.SignalVersion);
        ASSERT_EQ(c.asked ? 1u : 0u, boxes_.shown().size());
        if (c.asked) {
            EXPECT_EQ("自動修正確認", boxes_.shown()[0].caption);
        }
    }
}

TEST_F(LoadCheckTest, PatternTemplatesLoseTheirAppliedPattern) {
    MakeTable(4);
    diatest::SetEvents(1, 1, {diatest::Ev(1, 100, DEV_DEPARTURE), diatest::Ev(5, 200, DEV_ARRIVAL)});
    diatest::SetEvents(2, 1, {diatest::Ev(1, 100, DEV_DEPARTURE), diatest::Ev(5, 200, DEV_ARRIVAL)});
    // Diagram 1 is a template and carries an applied pattern as well, a pair that the repair
    // resolves by clearing the pattern. Diagram 2 has a pattern but is no template and keeps it.
    // This repair runs without asking, as the empty box list shows.
    g_diagrams[1].patternTemplate = 1;
    g_diagrams[1].appliedPattern = 2;
    g_diagrams[2].appliedPattern = 1;
    storage::RepairOldMap(nullptr);
    EXPECT_EQ(0, g_diagrams[1].appliedPattern);
    EXPECT_EQ(1, g_diagrams[2].appliedPattern);
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(LoadCheckTest, VelocityMeasuredByAMissingSeriesIsAskedAbout) {
    // With two series, velocity 1 (series 3) and velocity 3 (series 9) point past the end, while
    // velocity 2 uses the last valid number and is not asked about. Yes sets the measuring series
    // to 1; No leaves the 9 in place.
    g_seriesCount = 2;
    g_velocityCount = 3;
    for (int v = 1; v <= 3; ++v) InitVelocity(&g_velocities[v]);
    g_velocities[1].measuringSeries = 3;
    plat::CopyText(g_velocities[1].shortName, "快速");
    g_velocities[2].measuringSeries = 2;
    g_velocities[3].measuringSeries = 9;
    boxes_.Answer(IDYES).Answer(IDNO);
    storage::RepairOldMap(nullptr);
    ASSERT_EQ(2u, boxes_.shown().size());
    EXPECT_EQ("速度種別快速の計測用形式データがありません。\n使用中にエラーが発生する可能性があります\n\n"
              "該当する速度種別の形式設定を自動修正します。\nよろしいですか？\n",
              boxes_.shown()[0].text);
    EXPECT_EQ(1, g_velocities[1].measuringSeries);
    EXPECT_EQ(2, g_velocities[2].measuringSeries);
    EXPECT_EQ(9, g_velocities[3].measuringSeries);

    // Without any series nothing is asked.
    g_seriesCount = 0;
    boxes_.Clear();
    storage::RepairOldMap(nullptr);
    EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(LoadCheckTest, WinDiaImportGetsItsDirectionsFixed) {
    g_mapCode = 99999;
    g_mapSetting.ViewDirec = 0;
    g_mapSetting.RightDown = 0;
    // The names are built while ViewDirec is 0, so rail 1 has no direction suffix yet. The suffix
    // found after the repair shows that the names were built anew from the changed settings,
    // without the test calling this again.
    BuildRailDirectionNames();
    ASSERT_STREQ("本線上り", g_rails[1].displayName);
    boxes_.Answer(IDYES).Answer(IDYES);
    storage::RepairOldMap(nullptr);
    ASSERT_EQ(2u, boxes_.shown().size());
    EXPECT_EQ("線路の方向表示設定が不正です。\n方向表示設定を自動修正します。\nよろしいですか？\n",
              boxes_.shown()[0].text);
    EXPECT_EQ("→方向が「上り」になっています。\n→方向が「下り」に自動修正します。\nよろしいですか？\n",
              boxes_.shown()[1].text);
    EXPECT_EQ(1, g_mapSetting.ViewDirec);
    EXPECT_EQ(1, g_mapSetting.RightDown);
    EXPECT_STREQ("本線上り（上り）", g_rails[1].displayName);

    // Shown directions already: no question at all.
    boxes_.Clear();
    // The question about RightDown depends on ViewDirec having been 0. Here the repair above has
    // set it to 1, so RightDown 0 is taken as it is and nothing is asked.
    g_mapSetting.RightDown = 0;
    storage::RepairOldMap(nullptr);
    EXPECT_TRUE(boxes_.shown().empty());
}

// ---- series upgrade ------------------------------------------------------------------------------

class SeriesUpgradeTest : public storage_test::StorageTest {
protected:
    void SetUp() override {
        storage_test::StorageTest::SetUp();
        ResetSeries();
        // Points the series folder at the test's own directory, where WriteRaw puts the files that
        // UpgradeSeriesData is to find.
        plat::CopyText(g_folderTable[kFolderDataSeries], kFolderPathSize, dir_);
    }
    void TearDown() override {
        ResetSeries();
        g_folderTable[kFolderDataSeries][0] = '\0';
        storage_test::StorageTest::TearDown();
    }
    static void Name(int i, const char* name, const char* shortName, int cars, int version) {
        plat::CopyText(g_series[i].name, name);
        plat::CopyText(g_series[i].shortName, shortName);
        g_series[i].cars = cars;
        g_series[i].dataVersion = version;
        // A marker that no file in these tests supplies. If it is still -1 afterwards, the series
        // was not read.
        g_series[i].turnaroundTime[0] = -1;
    }
};

// Three series cover the three outcomes. The first is old and has a file, so it is read and gets
// the current version. The second has a file too, but its version 1110 is new enough. The third is
// old without a file and keeps version 1000. The file names hold no series number, so a file is
// matched by its contents.
TEST_F(SeriesUpgradeTest, OldSeriesReadTheirFileAndNewOnesStay) {
    WriteRaw("a.ini", Crlf(std::string("[形式情報]\n形式名=普通電車\n略記=普電\n両数=4\nDC1500V=1\n軌間=1067\n"
                                       "折返し時間最小値=45\n分割時間最大値=90\n")));
    WriteRaw("b.ini", Crlf(std::string("[形式情報]\n形式名=急行電車\n略記=急電\n両数=6\nDC1500V=1\n")));
    g_seriesCount = 3;
    Name(1, "普通電車", "普電", 4, 1000);
    Name(2, "急行電車", "急電", 6, 1110);  // current enough: untouched
    Name(3, "特急電車", "特電", 8, 1000);  // no file
    storage::UpgradeSeriesData();

    const Series& a = g_series[1];
    EXPECT_EQ(kSeriesDataVersion, a.dataVersion);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 0, 0}), std::vector<int>(a.electrification, a.electrification + 6));
    EXPECT_EQ(1067, a.gauge);
    // The file gives just the smallest turnaround time, 45; the other two are the defaults 60 and
    // 75. Coupling is absent from the file and is all defaults, and splitting gets its largest
    // value, 90, from the file in place of 80.
    EXPECT_EQ((std::vector<int>{45, 60, 75}), std::vector<int>(a.turnaroundTime, a.turnaroundTime + 3));
    EXPECT_EQ((std::vector<int>{40, 60, 80}), std::vector<int>(a.couplingTime, a.couplingTime + 3));
    EXPECT_EQ((std::vector<int>{40, 60, 90}), std::vector<int>(a.splittingTime, a.splittingTime + 3));

    EXPECT_EQ(1110, g_series[2].dataVersion);
    // b.ini would have set this entry through its DC1500V line, so the 0 shows that the file was
    // not applied.
    EXPECT_EQ(0, g_series[2].electrification[3]);
    EXPECT_EQ(-1, g_series[2].turnaroundTime[0]);
    EXPECT_EQ(1000, g_series[3].dataVersion);
    EXPECT_EQ(-1, g_series[3].turnaroundTime[0]);
}

// ---- signal aspects ------------------------------------------------------------------------------

class SignalConversionTest : public LoadCheckTest {
protected:
    void SetUp() override {
        // Must come first: the base SetUp resets the map settings and clears both hooks, which are
        // filled in below.
        LoadCheckTest::SetUp();
        ResetSignalSets();
        g_mapSetting.SignalVersion = 1041;
        g_mapSetting.HandleATC = 50;
        g_mapSetting.BreakSpareDist = 30;
        storage::g_loadCheckHooks.defaultBrakeRate = [] { return 200; };
        // Records the handle and margin the dialog is shown, then gives the scripted answer: 1
        // confirms, 0 cancels. This is how the tests see the converted values even when they are
        // taken back afterwards.
        shell_.safetyDeviceDialog = [this](void*, MapSetting* m) {
            seen_.emplace_back(m->HandleATC, m->BreakSpareDist);
            return dialogAnswer_;
        };
        // This vm_ hides the one of LoadCheckTest and has the scripted shell as its main window.
        // The conversion is called without a view manager and reaches the dialog through
        // g_viewManager, which TearDown clears before vm_ goes.
        vm_.SetMainWindow(&shell_);
        g_viewManager = &vm_;
        g_recalcTrainPerformanceHook = [] { ++recalcs_; };
        recalcs_ = 0;
    }
    void TearDown() override {
        g_viewManager = nullptr;
        ResetSignalSets();
        LoadCheckTest::TearDown();
    }
    // Set 1: speeds below 200 show aspect 0, the rest 200; colour 3 at 0, 5 at 200, 9 elsewhere.
    static void FillSetOne() {
        // Writes colour 9 to all entries first; the two single colours are set after the loop,
        // which would otherwise overwrite them.
        for (int v = 0; v < kSignalSpeeds; ++v)
            g_signalSetTable[1][v] = SignalSetEntry{v < 200 ? 0 : 200, 0, 0, 9};
        g_signalSetTable[1][0].colour = 3;
        g_signalSetTable[1][200].colour = 5;
    }
    std::vector<std::pair<int, int>> seen_;
    int dialogAnswer_ = 1;
    ScriptedShell shell_;
    ViewManager vm_{nullptr, nullptr, nullptr};
    // Static because the hook that counts is a lambda without captures. It therefore outlives a
    // test, and SetUp sets it to 0.
    static int recalcs_;
};
int SignalConversionTest::recalcs_ = 0;

TEST_F(SignalConversionTest, MapsThatNeedNoneOrCannotAreRefused) {
    struct Case {
        int version, mapCode;
        const char* text;
    };
    // 1042 is the version a finished conversion writes, so running it again ends in the first
    // case. 999 is too old, and map code 401 is refused although its version 1041 would do.
    for (const Case& c : {Case{1042, 0, "このマップは、信号現示変換処理は必要ありません。"},
                          Case{999, 0, "このマップは、バーションが古いため信号現示変換処理は出来ません。"},
                          Case{1041, 401, "このマップは、信号現示変換処理に対応していません。"}}) {
        SCOPED_TRACE(c.version);
        boxes_.Clear();
        g_mapSetting.SignalVersion = c.version;
        g_mapCode = c.mapCode;
        EXPECT_EQ(0, storage::ConvertSignalAspects(nullptr));
        ASSERT_EQ(1u, boxes_.shown().size());
        EXPECT_EQ(c.text, boxes_.shown()[0].text);
        EXPECT_EQ("バージョンエラー", boxes_.shown()[0].caption);
        EXPECT_EQ(c.version, g_mapSetting.SignalVersion);
        EXPECT_EQ(50, g_mapSetting.HandleATC);
    }
    // A refusal comes before the dialog and before the recalculation, so neither has run in any of
    // the three cases.
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(0, recalcs_);
}

TEST_F(SignalConversionTest, CancelledDialogRestoresTheSettings) {
    dialogAnswer_ = 0;
    EXPECT_EQ(0, storage::ConvertSignalAspects(nullptr));
    // (200 x 5 - 490) x 20 / 1024 = 9.96: the dialog saw 9 and the margin less 5.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{9, 25}}), seen_);
    // The converted values were shown to the user but must not remain: handle and margin are back
    // at 50 and 30, the version is unchanged, and no train performance was recalculated.
    EXPECT_EQ(50, g_mapSetting.HandleATC);
    EXPECT_EQ(30, g_mapSetting.BreakSpareDist);
    EXPECT_EQ(1041, g_mapSetting.SignalVersion);
    EXPECT_EQ(0, recalcs_);

    // Without a dialog there is no confirmation either.
    shell_.safetyDeviceDialog = nullptr;
    EXPECT_EQ(0, storage::ConvertSignalAspects(nullptr));
    EXPECT_EQ(50, g_mapSetting.HandleATC);
}

TEST_F(SignalConversionTest, HandleIsTheSmallerValueTruncatedTowardZero) {
    struct Case {
        int rate, handle, expected;
    };
    // rate 50: (250 - 490) x 20 / 1024 = -4.69, which C truncates to -4.
    for (const Case& c : {Case{200, 50, 9}, Case{200, 5, 5}, Case{50, 50, -4}, Case{0, 50, -9}}) {
        SCOPED_TRACE(c.rate);
        storage::g_loadCheckHooks.defaultBrakeRate = [&c] { return c.rate; };
        // Needed in each round: the conversion before has set the version to 1042, and with that
        // the next one would be refused.
        g_mapSetting.SignalVersion = 1041;
        g_mapSetting.HandleATC = c.handle;
        g_mapSetting.BreakSpareDist = 30;
        EXPECT_EQ(1, storage::ConvertSignalAspects(nullptr));
        EXPECT_EQ(c.expected, g_mapSetting.HandleATC);
        EXPECT_EQ(25, g_mapSetting.BreakSpareDist);
        EXPECT_EQ(1042, g_mapSetting.SignalVersion);
    }
    // One recalculation for each of the four conversions.
    EXPECT_EQ(4, recalcs_);
}

TEST_F(SignalConversionTest, SetOneOfListedMapsGetsNewRuns) {
    FillSetOne();
    g_mapCode = 0;
    ASSERT_EQ(1, storage::ConvertSignalAspects(nullptr));
    const SignalSetEntry* e = g_signalSetTable[1];
    // Each pair below holds the first and last speed of a run. From 15 on the runs are ten speeds
    // wide and carry their first speed as aspect, so 24 still gives 15 and 25 gives 25. Below 15
    // the aspect stays 0.
    for (int v : {0, 14}) EXPECT_EQ(0, e[v].aspect) << v;
    for (int v : {15, 24}) EXPECT_EQ(15, e[v].aspect) << v;
    for (int v : {25, 34}) EXPECT_EQ(25, e[v].aspect) << v;
    for (int v : {65, 74}) EXPECT_EQ(65, e[v].aspect) << v;
    // The new runs end at 74. From 75 on the old aspects remain: 0 here, and 200 at the top of the
    // table.
    EXPECT_EQ(0, e[75].aspect);
    EXPECT_EQ(200, e[1023].aspect);
    // The colour of run 200 is carried down through the entries of lower runs up to the next
    // run start at 65.
    for (int v : {199, 100, 75, 74, 66}) EXPECT_EQ(5, e[v].colour) << v;
    for (int v : {65, 64, 15, 1, 201, 1023}) EXPECT_EQ(9, e[v].colour) << v;
    // The entries at 0 and 200 keep their own colours; 200 is the source of the colour carried
    // down, not a target.
    EXPECT_EQ(3, e[0].colour);
    EXPECT_EQ(5, e[200].colour);
}

TEST_F(SignalConversionTest, OtherMapsAndMarkedTablesKeepTheirEntries) {
    FillSetOne();
    // Map code 2 is not among those whose set 1 is rewritten. The conversion still succeeds, but
    // speed 20 keeps aspect 0 and speed 100 keeps colour 9.
    g_mapCode = 2;
    ASSERT_EQ(1, storage::ConvertSignalAspects(nullptr));
    EXPECT_EQ(0, g_signalSetTable[1][20].aspect);
    EXPECT_EQ(9, g_signalSetTable[1][100].colour);

    // A top entry above the speed range leaves the colours alone.
    FillSetOne();
    // With map code 701 the aspects do get their new runs, so speed 20 becomes 15. The 1024 in the
    // last entry holds back the second step alone, and speed 100 stays at 9 instead of taking 5
    // from the entry at 200.
    g_signalSetTable[1][1023].aspect = 1024;
    g_mapCode = 701;
    g_mapSetting.SignalVersion = 1041;
    ASSERT_EQ(1, storage::ConvertSignalAspects(nullptr));
    EXPECT_EQ(15, g_signalSetTable[1][20].aspect);
    EXPECT_EQ(9, g_signalSetTable[1][100].colour);
}

// ---- unit assignments ----------------------------------------------------------------------------

TEST_F(LoadCheckTest, UnitsOfATrainGetCoupledCopiesFrontToRear) {
    // Eight slots leave room for copies beside diagrams 1 and 2. Train 1 has three units but one
    // diagram, so two more diagrams must be made.
    MakeTable(8);
    diatest::SetEvents(1, 1, {diatest::Ev(1, 100, DEV_DEPARTURE), diatest::Ev(5, 900, DEV_ARRIVAL)});
    diatest::SetEvents(2, 2, {diatest::Ev(6, 100, DEV_DEPARTURE), diatest::Ev(2, 900, DEV_ARRIVAL)});
    diatest::MakeUnits(4);
    diatest::Consist({1, 2, 3});
    g_units[3].nextUnit = 1;  // a chain read from a file that loops back
    AllocTrainTable(2);
    g_trainCount = 2;
    g_trains[1].diagram = 1;
    g_trains[1].firstUnit = 1;
    g_trains[2].diagram = 2;
    g_trains[2].firstUnit = 4;
    // The first unit of a train keeps the train's own diagram; each unit behind it gets a copy
    // coupled to the one in front. The walk along nextUnit has to notice that it is back at unit
    // 1, or it would go on making copies.
    storage::SyncUnitDiagrams();

    EXPECT_EQ(1, g_units[1].diagram);
    const int second = g_units[2].diagram;
    const int third = g_units[3].diagram;
    // The two numbers index g_diagrams below, so the test stops here if no new diagram was made.
    // Above 2 means that neither train's own diagram was reused.
    ASSERT_GT(second, 2);
    ASSERT_GT(third, 2);
    EXPECT_NE(second, third);
    EXPECT_EQ(second, g_diagrams[1].rearCoupled);
    EXPECT_EQ(1, g_diagrams[second].frontCoupled);
    EXPECT_EQ(third, g_diagrams[second].rearCoupled);
    EXPECT_EQ(second, g_diagrams[third].frontCoupled);
    EXPECT_EQ(Events(1), Events(third));
    EXPECT_EQ(2, g_units[4].diagram);
    // The link must hold in both directions: the diagram a unit names has to name that unit again,
    // for the copies as well as for the originals.
    for (int u = 1; u <= 4; ++u) EXPECT_EQ(u, g_diagrams[g_units[u].diagram].unit) << u;
}

// ---- temporary diagrams --------------------------------------------------------------------------

TEST_F(LoadCheckTest, TemporaryDiagramsGoUnlessTheUserSaysNo) {
    // Builds the table anew for both answers. Diagrams 1, 3 and 4 each have one reason to stay; 2
    // and 5 have none and are the temporary ones. Diagram 1 also names 2 as its successor, to see
    // what becomes of a link to a deleted diagram.
    auto build = [] {
        MakeTable(6);
        for (int d = 1; d <= 5; ++d)
            diatest::SetEvents(d, 1, {diatest::Ev(1, 100, DEV_DEPARTURE), diatest::Ev(5, 900, DEV_ARRIVAL)});
        g_diagrams[1].unit = 1;             // run by a unit
        g_diagrams[3].patternTemplate = 1;  // a template
        g_diagrams[4].editLink = -1;        // being edited
        g_diagrams[1].nextDiagram = 2;
    };
    build();
    boxes_.Answer(IDNO);
    storage::DeleteTemporaryDias(nullptr);
    ASSERT_EQ(1u, boxes_.shown().size());
    EXPECT_EQ("臨時ダイヤ削除確認", boxes_.shown()[0].caption);
    for (int d = 1; d <= 5; ++d) EXPECT_EQ(1, g_diagrams[d].direction) << d;

    build();
    boxes_.Clear();
    boxes_.Answer(IDYES);
    storage::DeleteTemporaryDias(nullptr);
    // Direction 0 marks a slot as emptied. The build gave all five direction 1, so the zeros at 2
    // and 5 come from the deletion.
    EXPECT_EQ((std::vector<int>{1, 0, 1, 1, 0}),
              (std::vector<int>{g_diagrams[1].direction, g_diagrams[2].direction, g_diagrams[3].direction,
                                g_diagrams[4].direction, g_diagrams[5].direction}));
    // The successor was diagram 2, so the link is cleared along with it and does not lead to an
    // empty slot.
    EXPECT_EQ(0, g_diagrams[1].nextDiagram);

    // None left: no question.
    boxes_.Clear();
    storage::DeleteTemporaryDias(nullptr);
    EXPECT_TRUE(boxes_.shown().empty());
}

// ---- point passages of old event lists -----------------------------------------------------------

class RouteListTest : public LoadCheckTest {
protected:
    void SetUp() override {
        LoadCheckTest::SetUp();
        // Points on the two stretches between the stations.
        g_pRails[4].point = 1;
        g_pRails[5].point = 2;
        MakeTable(4);
    }
};

TEST_F(RouteListTest, PassagesAreInsertedForEveryPointRailOnTheWay) {
    diatest::SetEvents(1, 1, {diatest::Ev(1, 100, DEV_DEPARTURE), diatest::Ev(5, 900, DEV_ARRIVAL)});
    diatest::SetEvents(2, 1, {diatest::Ev(1, 100, DEV_DEPARTURE), diatest::Ev(3, 500, DEV_PASS),
                              diatest::Ev(5, 900, DEV_ARRIVAL)});
    diatest::SetEvents(3, 2, {diatest::Ev(6, 100, DEV_DEPARTURE), diatest::Ev(4, 400, DEV_ARRIVAL),
                              diatest::Ev(4, 460, DEV_DEPARTURE), diatest::Ev(2, 900, DEV_ARRIVAL)});
    // Between two listed events the links are followed, and each rail with a point on the way is
    // inserted at time 0. Arrivals and departures keep their times, while the pass on rail 3 loses
    // its 500. No passage is added between the arrival and departure on rail 4, as the train does
    // not move there.
    storage::FixDiagramRouteLists();
    EXPECT_EQ((std::vector<Ev>{{1, 100, DEV_DEPARTURE}, {7, 0, DEV_POINT_PASSAGE}, {9, 0, DEV_POINT_PASSAGE},
                               {5, 900, DEV_ARRIVAL}, {5, 0, DEV_END}}),
              Events(1));
    EXPECT_EQ((std::vector<Ev>{{1, 100, DEV_DEPARTURE}, {7, 0, DEV_POINT_PASSAGE}, {3, 0, DEV_PASS},
                               {9, 0, DEV_POINT_PASSAGE}, {5, 900, DEV_ARRIVAL}, {5, 0, DEV_END}}),
              Events(2));
    EXPECT_EQ((std::vector<Ev>{{6, 100, DEV_DEPARTURE}, {10, 0, DEV_POINT_PASSAGE}, {4, 400, DEV_ARRIVAL},
                               {4, 460, DEV_DEPARTURE}, {8, 0, DEV_POINT_PASSAGE}, {2, 900, DEV_ARRIVAL},
                               {2, 0, DEV_END}}),
              Events(3));
}

TEST_F(RouteListTest, BranchEndsAtItsPointAndTheWalkGoesOnBehindIt) {
    diatest::SetEvents(1, 1, {diatest::Ev(1, 100, DEV_DEPARTURE), diatest::Ev(7, 300, DEV_POINT_BRANCH),
                              diatest::Ev(5, 900, DEV_ARRIVAL)});
    // Rail 7 is already listed as a branch, so it gets no passage besides; its time 300 becomes 0.
    // The next stretch starts from 7 and finds 9 before it reaches 5.
    storage::FixDiagramRouteLists();
    EXPECT_EQ((std::vector<Ev>{{1, 100, DEV_DEPARTURE}, {7, 0, DEV_POINT_BRANCH}, {9, 0, DEV_POINT_PASSAGE},
                               {5, 900, DEV_ARRIVAL}, {5, 0, DEV_END}}),
              Events(1));
}

TEST_F(RouteListTest, BrokenOrLoopingLinksAddNothing) {
    diatest::SetEvents(1, 1, {diatest::Ev(1, 100, DEV_DEPARTURE), diatest::Ev(5, 900, DEV_ARRIVAL)});
    diatest::SetEvents(2, 1, {diatest::Ev(1, 100, DEV_DEPARTURE), diatest::Ev(5, 900, DEV_ARRIVAL)});
    // The walk must give up by itself and then add nothing, not even the points on rails 7 and 9
    // that it met before giving up.
    g_rails[9].nextRail = 7;  // 7 -> 3 -> 9 -> 7 ... never reaches 5
    storage::FixDiagramRouteLists();
    const std::vector<Ev> unchanged{{1, 100, DEV_DEPARTURE}, {5, 900, DEV_ARRIVAL}, {5, 0, DEV_END}};
    EXPECT_EQ(unchanged, Events(1));
    // The walk from rail 1 now ends at a number that is no rail of the table. It has to be tested
    // before it is used as an index, and the list again stays as it was.
    g_rails[9].nextRail = 1000;  // out of the table
    storage::FixDiagramRouteLists();
    EXPECT_EQ(unchanged, Events(2));
}

TEST_F(RouteListTest, LongWaysGrowTheList) {
    // Forty stretches with a point each between the two ends.
    maptest::FreeMap();
    // Rails 2 to 41 carry a point each. A list of two events and its end mark therefore grows to 1
    // + 40 + 1 + 1 = 43 entries, which makes the function enlarge the array while it fills it.
    const int n = 42;
    AllocRailTable(n);
    g_railCount = n;
    AllocPRailTable(n);
    g_pRailCount = n;
    for (int i = 1; i <= n; ++i) {
        g_rails[i].direction = 1;
        g_rails[i].pRail = i;
        // Each track holds a single rail without a twin, since the walk goes in direction 1 alone.
        // The two end rails get no point, so the passages run from 2 to n - 1.
        g_pRails[i].railA = i;
        if (i < n) maptest::Link(i, i + 1);
        if (i > 1 && i < n) g_pRails[i].point = i;
    }
    diatest::SetEvents(1, 1, {diatest::Ev(1, 100, DEV_DEPARTURE), diatest::Ev(n, 900, DEV_ARRIVAL)});
    storage::FixDiagramRouteLists();
    std::vector<Ev> expected{{1, 100, DEV_DEPARTURE}};
    for (int i = 2; i < n; ++i) expected.emplace_back(i, 0, DEV_POINT_PASSAGE);
    expected.emplace_back(n, 900, DEV_ARRIVAL);
    expected.emplace_back(n, 0, DEV_END);
    EXPECT_EQ(expected, Events(1));
}

// ---- jumps ---------------------------------------------------------------------------------------

class JumpTest : public LoadCheckTest {
protected:
    void SetUp() override {
        LoadCheckTest::SetUp();
        AllocJumpTable(4);
        g_jumpCount = 0;
        AllocPointTable(2);
        g_pointCount = 0;
        // InstallLoadChecks changes these global hooks. They are kept here and restored in
        // TearDown, so later tests do not call the rebuild by accident.
        savedHooks_ = storage::g_diaTableHooks;
    }
    void TearDown() override {
        storage::g_diaTableHooks = savedHooks_;
        LoadCheckTest::TearDown();
    }
    storage::DiaTableHooks savedHooks_;
    static void AddJump(const char* name, int generated = 0) {
        // The table is grown before the reference is taken, since growing may move the entries.
        // Jumps are numbered from 1, hence the count goes up before it is used as the index.
        GrowJumpTable(g_jumpCount + 1);
        Jump& j = g_jumps[++g_jumpCount];
        InitJump(&j);
        j.generated = generated;
        plat::CopyText(j.name, name);
    }
    static std::string NextName() {
        // Room for two characters and the terminator. The buffer starts without a zero, so
        // MakeUniqueJumpName has to write one itself, also when it has no name left to give.
        char out[3] = {'x', 'x', 'x'};
        storage::MakeUniqueJumpName(out);
        return out;
    }
    // Two rows; a track of rails (a, a + 1) in row 1 and (a + 2, a + 3) in row 2 meeting at
    // (100, y). Rail a + 1 is the one looked at (its twin has the lower number); leftward it runs
    // on into row 2 (next rail a + 3), else it comes from there (previous rail a + 3).
    static void TrackOverTwoRows(int a, int y, bool leftward) {
        Rail* r = g_rails;
        // Neighbouring numbers become twins: with a = 1, rails 1 and 2 name each other, as do 3
        // and 4. InitRail comes first, and the links are made after the loop, so it does not wipe
        // them.
        for (int k = a; k < a + 4; ++k) {
            InitRail(&r[k]);
            r[k].row = k < a + 2 ? 1 : 2;
            r[k].twinRail = (k - a) % 2 ? k - 1 : k + 1;
            r[k].drawY1 = r[k].drawY2 = y;
        }
        Rail &look = r[a + 1], &twin = r[a], &lookNext = r[a + 3], &twinNext = r[a + 2];
        // In both branches drawX1 of a linking rail equals drawX2 of the rail it leads to, here
        // 100. Leftward with a = 1 that is 2 to 4 and 3 to 1; otherwise 4 to 2 and 1 to 3. Change
        // links and coordinates together, or the rails no longer meet.
        if (leftward) {
            look.drawX1 = 100, look.drawX2 = 0;
            lookNext.drawX1 = 200, lookNext.drawX2 = 100;
            twin.drawX1 = 0, twin.drawX2 = 100;
            twinNext.drawX1 = 100, twinNext.drawX2 = 200;
            maptest::Link(a + 1, a + 3);
            maptest::Link(a + 2, a);
        } else {
            look.drawX1 = 0, look.drawX2 = 100;
            lookNext.drawX1 = 100, lookNext.drawX2 = 200;
            twin.drawX1 = 100, twin.drawX2 = 0;
            twinNext.drawX1 = 200, twinNext.drawX2 = 100;
            maptest::Link(a + 3, a + 1);
            maptest::Link(a, a + 2);
        }
    }
    static void TwoRowMap(int tracks) {
        maptest::FreeMap();
        AllocRailTable(4 * tracks);
        g_railCount = 4 * tracks;
        g_rowCount = 2;
        AllocJumpTable(4);
    }
};

TEST_F(JumpTest, NamesComeInTheirFixedOrder) {
    std::vector<std::string> names;
    // Each name is added before the next is asked for, as the same one would come back otherwise.
    // Seven signs with 26 letters give 182 names, numbers 0 to 181, and the last round takes the
    // first letter pair, AA.
    for (int k = 0; k <= 7 * 26; ++k) {
        names.push_back(NextName());
        AddJump(names.back().c_str(), 1);
    }
    EXPECT_EQ("*A", names[0]);
    EXPECT_EQ("*Z", names[25]);
    EXPECT_EQ("+A", names[26]);
    // The block of + starts at 26, so index 33 is its eighth letter, H.
    EXPECT_EQ("+H", names[33]);  // the 34th
    EXPECT_EQ("#A", names[52]);
    EXPECT_EQ("%A", names[78]);
    EXPECT_EQ("&A", names[104]);
    EXPECT_EQ("\\A", names[130]);
    EXPECT_EQ("@Z", names[7 * 26 - 1]);
    EXPECT_EQ("AA", names[7 * 26]);

    // Every letter pair taken but one, then that one too.
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b) {
            const char pair[3] = {a, b, 0};
            // AA was added by the loop above, and QX is left open. The search must find this one
            // gap, and once it is filled as well, the result is the empty name.
            if (std::strcmp(pair, "AA") != 0 && std::strcmp(pair, "QX") != 0) AddJump(pair, 1);
        }
    EXPECT_EQ("QX", NextName());
    AddJump("QX", 1);
    EXPECT_EQ("", NextName());
}

TEST_F(JumpTest, PointKeysAndJumpNamesAreInUseExactly) {
    // Point keys and jump names share one set of names: *A is taken by a point and *B by a jump,
    // so the next free one is *C. Case counts, and a part such as "*" does not match.
    g_pointCount = 1;
    plat::CopyText(g_points[1].key, "*A");
    AddJump("*B");
    EXPECT_EQ(1, storage::IsNameInUse("*A"));
    EXPECT_EQ(1, storage::IsNameInUse("*B"));
    EXPECT_EQ(0, storage::IsNameInUse("*a"));
    EXPECT_EQ(0, storage::IsNameInUse("*"));
    EXPECT_EQ("*C", NextName());
}

TEST_F(JumpTest, LabelsAreTheNameAndItsCharactersReversed) {
    AddJump("AB");
    // Reversing byte by byte would tear 表 apart and put its trail byte in front. The label must be
    // turned by whole characters, giving X表.
    AddJump("表X");  // the trail byte of 表 is a backslash
    AddJump("");
    storage::DeriveJumpLabels();
    EXPECT_STREQ("AB", g_jumps[1].label);
    EXPECT_STREQ("BA", g_jumps[1].reversedLabel);
    EXPECT_STREQ("表X", g_jumps[2].label);
    EXPECT_STREQ("X表", g_jumps[2].reversedLabel);
    EXPECT_STREQ("", g_jumps[3].reversedLabel);
}

TEST_F(JumpTest, GeneratedJumpIsFoundOnlyWithBothEndsAndRows) {
    AddJump("*A", 1);
    Jump& j = g_jumps[1];
    j.row1 = 2, j.row2 = 3, j.x1 = j.x2 = 40, j.y1 = j.y2 = 8;
    AddJump("XY", 0);
    // A copy with the same place but generated 0. It must not be found, which the last check shows
    // once the generated jump no longer matches.
    g_jumps[2] = j;
    g_jumps[2].generated = 0;
    EXPECT_EQ(1, storage::FindGeneratedJump(2, 40, 8));
    EXPECT_EQ(0, storage::FindGeneratedJump(1, 40, 8));
    EXPECT_EQ(0, storage::FindGeneratedJump(2, 41, 8));
    // Both ends have to lie at the place asked for. With x1 at 40 and x2 at 41 the mark no longer
    // counts.
    j.x2 = 41;
    EXPECT_EQ(0, storage::FindGeneratedJump(2, 40, 8));
}

TEST_F(JumpTest, RebuildKeepsHandDrawnMarksAndJoinsTheRows) {
    TwoRowMap(2);
    TrackOverTwoRows(1, 10, false);
    TrackOverTwoRows(5, 30, true);
    // The second track runs leftward, so its link goes from row 1 into row 2, the reverse of the
    // first. Both must give the same kind of mark, with row 1 first.
    AddJump("HD");
    g_jumps[1].row1 = 1;
    AddJump("*A", 1);   // generated before: replaced
    AddJump("LT");      // after the first generated one: cut as well
    storage::InstallLoadChecks();
    ASSERT_TRUE(static_cast<bool>(storage::g_diaTableHooks.rebuildJumps));
    // The table is cut at the first generated jump, so HD stays and LT goes although it was not
    // generated. The marks found are then appended and named; *A is free again after the cut, so
    // the names are *A and *B.
    storage::g_diaTableHooks.rebuildJumps();

    ASSERT_EQ(3, g_jumpCount);
    EXPECT_STREQ("HD", g_jumps[1].name);
    EXPECT_EQ(0, g_jumps[1].generated);
    const int ys[2] = {10, 30};
    for (int k = 0; k < 2; ++k) {
        const Jump& j = g_jumps[2 + k];
        SCOPED_TRACE(k);
        EXPECT_EQ(1, j.generated);
        EXPECT_EQ(1, j.row1);
        EXPECT_EQ(2, j.row2);
        EXPECT_EQ(100, j.x1);
        EXPECT_EQ(100, j.x2);
        EXPECT_EQ(ys[k], j.y1);
        EXPECT_EQ(ys[k], j.y2);
    }
    EXPECT_STREQ("*A", g_jumps[2].name);
    EXPECT_STREQ("*B", g_jumps[3].name);
    EXPECT_STREQ("B*", g_jumps[3].reversedLabel);
}

TEST_F(JumpTest, TwinCarriesTheLinkAndOneMarkServesOnePoint) {
    TwoRowMap(2);
    TrackOverTwoRows(1, 10, false);
    TrackOverTwoRows(5, 10, false);  // meets row 2 at the same place
    // The looked-at rail 2 has no rail behind it: its twin's next rail meets row 2.
    g_rails[2].prevRail = 0;
    // The ends that meet are now drawX2 of rail 1 and drawX1 of rail 3, both 100. The mark lies at
    // (100, 10), just where the second track has its own, and one jump serves both.
    g_rails[1].drawX1 = 0, g_rails[1].drawX2 = 100;
    g_rails[3].drawX1 = 100, g_rails[3].drawX2 = 200;
    storage::RebuildJumps();
    ASSERT_EQ(1, g_jumpCount);
    EXPECT_EQ(100, g_jumps[1].x1);
    EXPECT_EQ(10, g_jumps[1].y1);

    // Rails that do not meet get no mark.
    g_rails[3].drawY1 = 11;
    g_rails[7].drawY1 = 11, g_rails[8].drawY1 = 12;
    storage::RebuildJumps();
    EXPECT_EQ(0, g_jumpCount);
}

}  // namespace
