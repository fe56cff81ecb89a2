/*
 * Tests the timetable's warnings about trains and track on a small siding: a consist too long for
 * its stop or its turnaround, track whose current the series cannot use, and a diagram that visits
 * one station twice. The tests start from the global tables that SetUp builds, usually add a
 * diagram with Standing, change a few records and compare the verdict (1 passes, 0 fails) with the
 * report text. Length reports arrive in MessageCapture when no owner window is given and as a
 * message box when there is one. Because these tables are global, they are freed both before and
 * after a test.
 */
#include "model/dia_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/diagram.h"
#include "model/event_routing.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "routing_fixture.h"

namespace {

using routetest::FreeAll;
using routetest::MessageCapture;
using routetest::SetEvents;

// A siding at one station:  end | 1 (50 m) -> 2 (50 m) -> 3 (200 m, stop position 100) -> 4
// Rails 1 to 4 run in direction 1 on PRails 1 to 4; rail 3 is at target 1, rail 4 at target 2.
class CheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeAll();
        AllocRailTable(4);
        g_railCount = 4;
        AllocPRailTable(4);
        g_pRailCount = 4;
        const int lengths[5] = {0, 50, 50, 200, 300};
        for (int r = 1; r <= 4; ++r) {
            g_rails[r].direction = 1;
            g_rails[r].length = lengths[r];
            g_rails[r].pRail = r;
            // Rail 1 gets previous rail 0, which is no rail, so a walk backwards from rail 3 ends
            // after rails 2 and 1. That leaves 50 + 50 = 100 m behind rail 3 for the overhang
            // cases.
            g_rails[r].prevRail = r - 1;
            if (r < 4) g_rails[r].nextRail = r + 1;
            plat::CopyText(g_rails[r].name, plat::Format("R%d", r).c_str());
            g_pRails[r].railA = r;
        }
        g_rails[3].target = 1;
        g_rails[3].stopPosition = 100;
        g_rails[4].target = 2;
        g_rails[4].stopPosition = 100;
        AllocTargetTable(2);
        g_targetCount = 2;
        plat::CopyText(g_targets[1].name, "東駅");
        plat::CopyText(g_targets[2].name, "西駅");
        BuildRailDirectionNames();

        AllocUnitTable(3);
        g_unitCount = 3;
        for (int u = 1; u <= 3; ++u) {
            // A unit takes its length from its series. With one series per unit, a coupled unit
            // can be given a length of its own.
            g_units[u].series = u;
            plat::CopyText(g_units[u].name, plat::Format("U%d", u).c_str());
        }
        plat::CopyText(g_series[1].name, "101系");
        AllocDiagramTable(4);
        g_diagramCount = 0;
    }
    void TearDown() override { FreeAll(); }

    // Diagram 1 of unit 1 standing at rail 3, series 1 of the given length.
    static void Standing(int length, std::initializer_list<DEvent> events) {
        // The length goes into series 1 and not into the unit, so a later call in the same test
        // changes it for whatever else uses that series.
        g_series[1].length = length;
        SetEvents(1, 1, events);
        g_diagrams[1].unit = 1;
        plat::CopyText(g_diagrams[1].trainNumber, "101M");
    }
};

// One row of the stop test. The change runs after the standard diagram is in place, so it can
// override anything set up before it; an empty one leaves the layout alone.
struct LengthCase {
    const char* name;
    int length;
    std::function<void()> change;
    int fits;
    const char* text;  // the report, "" for none
};

// The two reports name different things: the point warning gives the train number, the
// end-of-track warning gives the unit name.
const char* const kPoint = "R3の有効長が足りません。\n101Mの編成長が長いため、ポイントが転換しない可能性があります。";
const char* const kEnd = "R3の有効長が足りません。\nU1の編成長が長いため、入線出来ない可能性があります。";

class LengthTest : public CheckTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(LengthTest, AtAStop) {
    const LengthCase& c = GetParam();
    MessageCapture messages;
    Standing(c.length, {{3, 1000, DEV_DEPARTURE}, {4, 1100, DEV_ARRIVAL}});
    if (c.change) c.change();
    // Event 0 is the departure from rail 3, so the 100 m up to its stop position is the first room
    // the consist can use.
    EXPECT_EQ(CheckUnitLengthAtEvent(&g_diagrams[1].events[0], 1, nullptr), c.fits);
    auto lines = messages.Messages();
    if (*c.text) EXPECT_EQ(lines, std::vector<std::string>{c.text});
    else EXPECT_TRUE(lines.empty());
}

// A consist needs its length plus 5 m to be strictly less than the room. On rail 3 alone the room
// is 100 m: 94 + 5 = 99 stays on it, while 95 + 5 = 100 already needs rail 2, where the point is.
// With rails 2 and 1 the room is 200 m: 194 + 5 = 199 fits and 195 + 5 = 200 does not. A previous
// rail of -2 cuts the walk off at once, so 120 m fails with 100 m of room.
INSTANTIATE_TEST_SUITE_P(
    Cases, LengthTest,
    ::testing::Values(
        LengthCase{"NoStopPositionAlwaysFits", 5000, [] { g_rails[3].stopPosition = 0; }, 1, ""},
        LengthCase{"MoreThanFiveMetresShorter", 94, [] { g_pRails[2].point = 1; }, 1, ""},
        LengthCase{"ExactlyFiveMetresShorterNeedsThePreviousRail", 95, [] { g_pRails[2].point = 1; }, 0, kPoint},
        LengthCase{"OverhangWithinThePreviousRails", 194, {}, 1, ""},
        LengthCase{"OverhangReachesTheEnd", 195, {}, 0, kEnd},
        LengthCase{"ClosedConnectionIsAnEnd", 120, [] { g_rails[3].prevRail = -2; }, 0, kEnd},
        LengthCase{"CoupledUnitsCount", 95,
                   [] {
                       // Coupled lengths add up: 95 + 100 = 195 m, the same total that just fails
                       // for a single unit. Unit 1 alone would fit at 95 m, as no point is set
                       // here.
                       g_series[2].length = 100;
                       SetEvents(2, 1, {{3, 1000, DEV_DEPARTURE}, {4, 1100, DEV_ARRIVAL}});
                       g_diagrams[2].unit = 2;
                       g_diagrams[1].rearCoupled = 2;
                   },
                   0, kEnd},
        LengthCase{"WithoutUnitNothingIsTested", 5000, [] { g_diagrams[1].unit = 0; }, 1, ""}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST_F(CheckTest, ReportGoesToTheWindowWhenThereIsOne) {
    MessageCapture messages;
    plat::ScriptedMessageBoxes boxes;
    int window = 0;
    Standing(195, {{3, 1000, DEV_DEPARTURE}, {4, 1100, DEV_ARRIVAL}});
    EXPECT_EQ(CheckUnitLengthAtEvent(&g_diagrams[1].events[0], 1, &window), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].owner, &window);
    EXPECT_EQ(boxes.shown()[0].text, kEnd);
    EXPECT_EQ(boxes.shown()[0].caption, "編成長エラー");
    // The mask leaves the button set, so the icon bits of the box are not part of this
    // expectation.
    EXPECT_EQ(boxes.shown()[0].type & plat::MB_TYPEMASK, plat::MB_OK);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CheckTest, RingWithoutLengthEnds) {
    MessageCapture messages;
    // The counter is global, so it is cleared first; otherwise the final expectation could pass on
    // a fault counted earlier.
    g_railLoopFaultCount = 0;
    g_rails[1].prevRail = 3;  // 3 <- 2 <- 1 <- 3 ...
    // With zero lengths the walk round the ring gains no room, so the missing metres are never
    // covered and length alone cannot stop it. The loop guard has to end the walk, count a fault
    // and let the check answer 0.
    g_rails[1].length = g_rails[2].length = 0;
    g_rails[3].length = 0;
    Standing(195, {{3, 1000, DEV_DEPARTURE}, {4, 1100, DEV_ARRIVAL}});
    EXPECT_EQ(CheckUnitLengthAtEvent(&g_diagrams[1].events[0], 1, nullptr), 0);
    EXPECT_EQ(CheckUnitLengthAtTurnaround(&g_diagrams[1].events[0], 1, nullptr), 0);
    EXPECT_GE(g_railLoopFaultCount, 1);
}

// Same layout as the stop cases, but judged for a train that reverses at its final arrival.
struct TurnCase {
    const char* name;
    int length;
    std::function<void()> change;
    int fits;
    const char* text;
};

class TurnTest : public CheckTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, AtTheFinalArrival) {
    const TurnCase& c = GetParam();
    MessageCapture messages;
    Standing(c.length, {{4, 900, DEV_DEPARTURE}, {3, 1000, DEV_ARRIVAL}});
    // Set before the row's change runs, because some rows take rail 2 out of the station again.
    g_rails[2].target = g_rails[1].target = 1;  // the siding belongs to the station
    if (c.change) c.change();
    EXPECT_EQ(CheckUnitLengthAtTurnaround(&g_diagrams[1].events[1], 1, nullptr), c.fits);
    // The check of the whole diagram must reach the same verdict as the check of its last event.
    // It reports once more, which is why a failing row expects two messages.
    EXPECT_EQ(CheckDiagramUnitLengths(1, nullptr), c.fits);
    auto lines = messages.Messages();
    if (*c.text) {
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.text);
    } else {
        EXPECT_TRUE(lines.empty());
    }
}

// At 150 m the train stands 50 m past the room on rail 3, so it covers rail 2. That is accepted
// while rail 2 belongs to the same station and has no point; either change makes the turnaround
// fail with its own text. At 195 m the 5 m margin uses up the whole 200 m, and the report is about
// the consist's length instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurnTest,
    ::testing::Values(
        TurnCase{"FitsInTheStation", 150, {}, 1, ""},
        TurnCase{"OutOfTheStation", 150, [] { g_rails[2].target = 0; }, 0,
                 "R3の有効長が足りません。\n101Mの編成長が長いため、折り返しができません。"},
        TurnCase{"OverAPoint", 150, [] { g_pRails[2].point = 1; }, 0, kPoint},
        TurnCase{"LongerThanTheTrack", 195, {}, 0, "編成長が長すぎます。"},
        // A next diagram in the same direction: no reversal, the ordinary stop test.
        TurnCase{"NoReversalTakesTheStopTest", 195,
                 [] {
                     // Diagram 2 leaves in direction 1, the direction in which diagram 1 arrived.
                     // With rail 2 outside the station a reversal would be refused with a
                     // different text, so getting kEnd shows that the stop test was used.
                     SetEvents(2, 1, {{3, 1100, DEV_DEPARTURE}, {4, 1200, DEV_ARRIVAL}});
                     g_diagrams[1].nextDiagram = 2;
                     g_rails[2].target = 0;
                 },
                 0, kEnd}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST_F(CheckTest, EveryDiagramOfATrain) {
    MessageCapture messages;
    Standing(94, {{3, 1000, DEV_DEPARTURE}, {4, 1100, DEV_ARRIVAL}});
    SetEvents(2, 1, {{3, 1200, DEV_DEPARTURE}, {4, 1300, DEV_ARRIVAL}});
    g_diagrams[2].unit = 1;
    g_diagrams[1].nextDiagram = 2;
    // A 94 m train now reaches back from rail 4 onto rail 3, which belongs to another station.
    // Diagram 2 has no successor, so its last arrival counts as a turnaround and fails; the check
    // gets there through diagram 1's nextDiagram.
    g_rails[4].stopPosition = 50;  // the final arrival no longer fits
    AllocTrainTable(2);
    g_trainCount = 2;
    g_trains[1].diagram = 1;
    g_trains[2].diagram = 0;
    EXPECT_EQ(CheckAllUnitLengths(1, nullptr), 0);
    // Train 2 has no diagram, so there is nothing to fail.
    EXPECT_EQ(CheckAllUnitLengths(2, nullptr), 1);
    g_rails[4].stopPosition = 100;
    // The two diagrams now follow each other endlessly. The check must still return, and with the
    // stop position back at 100 m both of them fit.
    g_diagrams[2].nextDiagram = 1;  // a ring read from a file
    EXPECT_EQ(CheckAllUnitLengths(1, nullptr), 1);
}

// ---- electrification ----

struct ElectricCase {
    const char* name;
    int electriType;
    int kind;          // of rail 4's PRail
    int seriesFlag;    // the series' flag for that kind
    int fits;
};

// Runs the check over a diagram whose other rails have kind 3, which the series supports, so the
// verdict depends on rail 4.
class ElectricTest : public CheckTest, public ::testing::WithParamInterface<ElectricCase> {};

TEST_P(ElectricTest, EveryRailOfTheDiagram) {
    const ElectricCase& c = GetParam();
    g_mapSetting.ElectriType = c.electriType;
    for (int p = 1; p <= 4; ++p) g_pRails[p].electrification = 3;
    g_pRails[4].electrification = c.kind;
    g_series[1].electrification[3] = 1;
    // Kinds 6 and 9 set no flag, so those rows pass because of the kind itself and not because the
    // series supports it. Kind 3 is left out to keep the flag set just above.
    if (c.kind >= 0 && c.kind <= 5 && c.kind != 3) g_series[1].electrification[c.kind] = c.seriesFlag;
    Standing(94, {{3, 1000, DEV_DEPARTURE}, {4, 1100, DEV_ARRIVAL}});
    // The buffers start with junk so that a passing check has to empty them, not merely leave them
    // untouched.
    char shortText[256] = "junk", longText[256] = "junk";
    EXPECT_EQ(CheckDiagramElectrification(1, shortText, longText), c.fits);
    if (c.fits) {
        EXPECT_STREQ(shortText, "");
        EXPECT_STREQ(longText, "");
    } else {
        std::string line = std::string("101M(101系 U1編成)はR4(") + ElectrificationName(c.kind) + ")から先に入れません。";
        EXPECT_EQ(shortText, line);
        EXPECT_EQ(longText, "電化方式が違います。\n" + line);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElectricTest,
    ::testing::Values(ElectricCase{"CheckOffPassesAll", 0, 5, 0, 1}, ElectricCase{"SeriesCanRunOnIt", 1, 5, 1, 1},
                      ElectricCase{"WrongCurrent", 1, 5, 0, 0}, ElectricCase{"NonElectrified", 1, 0, 0, 0},
                      ElectricCase{"DeadSectionAlwaysFits", 1, 6, 0, 1}, ElectricCase{"UnknownKindFits", 1, 9, 0, 1}),
    [](const ::testing::TestParamInfo<ElectricCase>& info) { return std::string(info.param.name); });

TEST_F(CheckTest, ElectrificationOfSeriesAndTrains) {
    g_pRails[2].electrification = 4;
    g_series[1].electrification[4] = 1;
    EXPECT_EQ(SeriesFitsElectrification(1, 2), 1);
    EXPECT_EQ(SeriesFitsElectrification(2, 2), 0);
    EXPECT_EQ(SeriesFitsElectrification(kSeriesMax, 2), 1);  // out of the table: not tested
    // Rail 99 is beyond the four rails, and this too counts as not tested.
    EXPECT_EQ(SeriesFitsElectrification(2, 99), 1);
    AllocTrainTable(1);
    g_trainCount = 1;
    // Series 1 already has the flag for kind 4, yet the answer is 0 until train 1 gets it. The
    // first argument is a train index, and the flags read are the train's own.
    EXPECT_EQ(RailAcceptsSeries(1, 2), 0);
    g_trains[1].electrification[4] = 1;
    EXPECT_EQ(RailAcceptsSeries(1, 2), 1);
    EXPECT_STREQ(ElectrificationName(3), "直流 1500[V]");
    EXPECT_STREQ(ElectrificationName(7), "");
}

// ---- passing a station twice ----

TEST_F(CheckTest, PassesTwice) {
    plat::ScriptedMessageBoxes boxes;
    Standing(94, {{3, 1000, DEV_ARRIVAL}, {3, 1010, DEV_DEPARTURE}, {4, 1100, DEV_ARRIVAL}, {4, 1110, DEV_DEPARTURE}});
    EXPECT_EQ(CheckDiagramPassesTwice(1, 1), 1);  // an arrival and a departure on one rail: one visit

    g_rails[2].target = 1;  // the rail behind the platform belongs to the same station
    // Rails 3 and 2 are both at target 1 with rail 4 at target 2 between them, so the train leaves
    // the station and comes back.
    Standing(94, {{3, 1000, DEV_DEPARTURE}, {4, 1100, DEV_PASS}, {2, 1200, DEV_ARRIVAL}});
    EXPECT_EQ(CheckDiagramPassesTwice(1, 0), 0);
    auto shown = [](int r) { return std::string(g_rails[r].displayName ? g_rails[r].displayName : g_rails[r].name); };
    // Rail 2 is listed before rail 3 although the diagram visits rail 3 first.
    const std::string text = "101Mは東駅を２回通ります。\n正常に動作しない可能性があります。\n\n\n" + shown(2) + "\n" +
                             shown(3) + "\n";
    EXPECT_EQ(g_checkText, text);
    EXPECT_TRUE(boxes.shown().empty());

    int window = 0;
    // The second argument decides whether a box is shown; with 0 above, the text was left in
    // g_checkText and no box appeared.
    EXPECT_EQ(CheckDiagramPassesTwice(1, 1, &window), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "ダイヤ重複エラー");
    EXPECT_EQ(boxes.shown()[0].owner, &window);

    g_diagrams[1].frontCoupled = 2;  // the follower of a coupled train is not examined
    EXPECT_EQ(CheckDiagramPassesTwice(1, 1), 1);
    // The coupling is cleared so that the next result comes from the freed unit table and not from
    // the follower rule.
    g_diagrams[1].frontCoupled = 0;
    FreeUnitTable();
    EXPECT_EQ(CheckDiagramPassesTwice(1, 1), 1);
}

}  // namespace
