// The stop-list edits of the dia edit window on the two-station point map: time steps and the
// adjustment entry, the point choice and its end when no branch gives a route, and the names of
// a new dia pattern.
#include <gtest/gtest.h>

#include "app/dia_edit/dia_patterns.h"
#include "app/dia_edit/stop_list_edits.h"
#include "controller_fixture.h"
#include "model/event_routing.h"
#include "platform/text/cp932.h"

namespace ctltest {
namespace {

class StopListEdits : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        g_diaSetting.unit = 15;
        SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 3630, DEV_POINT_PASSAGE},
                         DEvent{DB1, 3690, DEV_POINT_BRANCH}, DEvent{B1, 3720, DEV_ARRIVAL}});
        g_diagrams[1].velocity = 1;
        g_diagrams[1].dType = 1;
        controller_.SetRouteDisplayDia(1);
        // Pure dia-edit mode: following times are corrected without a question.
        controller_.SetAutoFixAsked(1);
        controller_.SetAutoFixTimes(0);
    }
    DEvent* At(int i) { return &g_diagrams[1].events[i]; }
    // From A1 L is reached in 50 s passing and in 60 s stopping; DB1 in 90 s through, 20 s from L.
    static void StoreRunningTimesOverL() {
        StoreRequireTime(A1, MA1, DEV_POINT_PASSAGE, 1, 30);
        StoreRequireTime(A1, L, DEV_ARRIVAL, 1, 60);
        StoreRequireTime(A1, L, DEV_PASS, 1, 50);
        StoreRequireTime(A1, DB1, DEV_POINT_BRANCH, 1, 90);
        StoreRequireTime(L, DB1, DEV_POINT_BRANCH, 1, 20);
    }
};

TEST_F(StopListEdits, TimeStepsRoundTowardsZeroToTheDiaUnit) {
    At(0)->time = 100;
    EXPECT_EQ(diaedit::StepDeparture(controller_, 1, At(0), Owner(), 0, +1), 1);
    EXPECT_EQ(At(0)->time, 105);  // 100 + 15, down to a multiple of 15
    EXPECT_EQ(diaedit::StepDeparture(controller_, 1, At(0), Owner(), 0, -1), 1);
    EXPECT_EQ(At(0)->time, 90);
    EXPECT_EQ(g_dataModified, 1);
}

TEST_F(StopListEdits, AStepAwayFromAStopAddsOneAdjustmentAndAStepBackRemovesIt) {
    ASSERT_EQ(diaedit::StepDeparture(controller_, 1, At(1), Owner(), 0, +1), 1);
    EXPECT_EQ(KindsOf(1), (std::vector<int>{DEV_DEPARTURE, DEV_ADJUSTMENT, DEV_POINT_PASSAGE, DEV_POINT_BRANCH,
                                            DEV_ARRIVAL, DEV_END}));
    EXPECT_EQ(At(1)->time, 3630);  // the computed time stays with the adjustment
    EXPECT_EQ(At(2)->time, 3645);
    // A second step moves the same adjustment on; no second entry is made.
    ASSERT_EQ(diaedit::StepDeparture(controller_, 1, At(2), Owner(), 0, +1), 1);
    EXPECT_EQ(At(2)->time, 3660);
    EXPECT_EQ(EventsOf(1).size(), 6u);
    ASSERT_EQ(diaedit::StepDeparture(controller_, 1, At(2), Owner(), 0, -1), 1);
    ASSERT_EQ(diaedit::StepDeparture(controller_, 1, At(2), Owner(), 0, -1), 1);
    EXPECT_EQ(KindsOf(1), (std::vector<int>{DEV_DEPARTURE, DEV_POINT_PASSAGE, DEV_POINT_BRANCH, DEV_ARRIVAL, DEV_END}));
    EXPECT_EQ(At(1)->time, 3630);
}

TEST_F(StopListEdits, AStepAtAPlaceInNoYardAdjustsThatPlaceAlone) {
    // Both points lie in no yard: a step at the second leaves the first where it was.
    ASSERT_EQ(diaedit::StepDeparture(controller_, 1, At(2), Owner(), 0, +1), 1);
    EXPECT_EQ(KindsOf(1), (std::vector<int>{DEV_DEPARTURE, DEV_POINT_PASSAGE, DEV_ADJUSTMENT, DEV_POINT_BRANCH,
                                            DEV_ARRIVAL, DEV_END}));
    EXPECT_EQ(At(1)->time, 3630);
    EXPECT_EQ(At(2)->time, 3690);
    EXPECT_EQ(At(3)->time, 3705);
}

// A stop or pass moved by hand keeps its move when it becomes a pass or a stop: the adjustment in
// front of it takes the time the new kind gives, and the entry stays its seconds after it.
TEST_F(StopListEdits, AMovedPlaceKeepsItsMoveWhenItBecomesAPassOrAStop) {
    struct Case {
        int kind, becomes;
        int (*edit)(DiaEditController&, int, DEvent*, PtrIntPair);
        int adjustment, entry;  // their times after the edit
    };
    // A1 3600 on; L is reached in 50 s passing, in 60 s stopping, and 45 s is the stop there.
    const Case cases[] = {
        {DEV_DEPARTURE, DEV_PASS, diaedit::MakePassAt, 3650, 3665},         // moved 15 s
        {DEV_PASS, DEV_DEPARTURE, diaedit::MakeStandardStopAt, 3705, 3715},  // moved 10 s (rounded)
    };
    controller_.SetAutoFixTimes(1);
    StoreRunningTimesOverL();
    for (const Case& c : cases) {
        SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 0, DEV_POINT_PASSAGE}, DEvent{L, 0, c.kind},
                         DEvent{DB1, 0, DEV_POINT_BRANCH}, DEvent{B1, 0, DEV_ARRIVAL}});
        AutoMeasureEventTimes(At(1), 1, 1);
        ASSERT_EQ(diaedit::StepDeparture(controller_, 1, At(2), Owner(), 0, +1), 1) << c.kind;
        ASSERT_EQ(KindsOf(1), (std::vector<int>{DEV_DEPARTURE, DEV_POINT_PASSAGE, DEV_ADJUSTMENT, c.kind,
                                                DEV_POINT_BRANCH, DEV_ARRIVAL, DEV_END}));
        const int move = At(3)->time - At(2)->time;
        ASSERT_GT(move, 0);
        ASSERT_EQ(c.edit(controller_, 1, At(3), Owner()), 1) << c.kind;
        EXPECT_EQ(At(3)->kind, c.becomes);
        EXPECT_EQ(At(2)->time, c.adjustment) << c.kind;
        EXPECT_EQ(At(3)->time, c.entry) << c.kind;
        EXPECT_EQ(At(3)->time - At(2)->time, move) << c.kind;
    }
}

// A stop whose departure was moved by hand keeps that departure when 着 or 運 gives it an arrival:
// the adjustment moves in front of the arrival with the same move; and 運 on a stop with an arrival
// keeps a departure time set there by hand. The times after the departure stay as they were.
TEST_F(StopListEdits, ADepartureMovedOrSetByHandStaysWhenTheStopGetsAnArrival) {
    struct Case {
        bool withArrival;  // the stop had its arrival already and its departure was set later
        int (*edit)(DiaEditController&, int, DEvent*, PtrIntPair);
        int becomes;
    };
    const Case cases[] = {
        {false, diaedit::MakeArrivalStop, DEV_DEPARTURE},
        {false, diaedit::MakeOperationalStop, DEV_OPERATIONAL_STOP},
        {true, diaedit::MakeOperationalStop, DEV_OPERATIONAL_STOP},
    };
    controller_.SetAutoFixTimes(1);
    // A1 3600 on: L is reached in 60 s and left 45 s later (3705) unless moved; its departure
    // goes 15 s later (3720), so the points after it and B1 are 15 s later too.
    StoreRequireTime(A1, MA1, DEV_POINT_PASSAGE, 1, 30);
    StoreRequireTime(A1, L, DEV_ARRIVAL, 1, 60);
    StoreRequireTime(L, DB1, DEV_POINT_BRANCH, 1, 20);
    StoreRequireTime(L, B1, DEV_ARRIVAL, 1, 50);
    for (const Case& c : cases) {
        if (c.withArrival)
            SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 0, DEV_POINT_PASSAGE}, DEvent{L, 0, DEV_ARRIVAL},
                             DEvent{L, 0, DEV_DEPARTURE}, DEvent{DB1, 0, DEV_POINT_BRANCH}, DEvent{B1, 0, DEV_ARRIVAL}});
        else
            SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 0, DEV_POINT_PASSAGE}, DEvent{L, 0, DEV_DEPARTURE},
                             DEvent{DB1, 0, DEV_POINT_BRANCH}, DEvent{B1, 0, DEV_ARRIVAL}});
        AutoMeasureEventTimes(At(1), 1, 0);
        ASSERT_EQ(At(c.withArrival ? 3 : 2)->time, 3705) << c.withArrival;
        ASSERT_EQ(diaedit::StepDeparture(controller_, 1, At(c.withArrival ? 3 : 2), Owner(), 0, +1), 1);
        // The departure, behind its arrival or the adjustment the step made.
        ASSERT_EQ(At(2)->kind, c.withArrival ? DEV_ARRIVAL : DEV_ADJUSTMENT);
        ASSERT_EQ(At(3)->time, 3720) << c.withArrival;
        ASSERT_EQ(c.edit(controller_, 1, At(3), Owner()), 1) << c.withArrival;
        if (c.withArrival)
            ASSERT_EQ(KindsOf(1), (std::vector<int>{DEV_DEPARTURE, DEV_POINT_PASSAGE, DEV_ARRIVAL, c.becomes,
                                                    DEV_POINT_BRANCH, DEV_ARRIVAL, DEV_END}));
        else
            ASSERT_EQ(KindsOf(1), (std::vector<int>{DEV_DEPARTURE, DEV_POINT_PASSAGE, DEV_ADJUSTMENT, DEV_ARRIVAL,
                                                    c.becomes, DEV_POINT_BRANCH, DEV_ARRIVAL, DEV_END}));
        const int last = c.withArrival ? 5 : 6;
        EXPECT_EQ(At(last - 2)->time, 3720) << c.withArrival;  // the departure
        EXPECT_EQ(At(last - 1)->time, 3740) << c.withArrival;
        EXPECT_EQ(At(last)->time, 3770) << c.withArrival;
        if (!c.withArrival) {
            // The adjustment holds the arrival's computed time; the arrival shows the 15 s.
            EXPECT_EQ(At(2)->time, 3660);
            EXPECT_EQ(At(3)->time, 3675);
        }
    }
}

// The arrival 着 gave a stop moved by hand goes again with 発 or 通: the move stays with the
// departure or the pass, as before the arrival came.
TEST_F(StopListEdits, AMovedStopKeepsItsMoveWhenItsArrivalGoesAgain) {
    struct Case {
        int (*edit)(DiaEditController&, int, DEvent*, PtrIntPair);
        int becomes, adjustment, entry;
    };
    // A1 3600 on: L is reached in 50 s passing, 60 s stopping, and 45 s is the stop there.
    const Case cases[] = {
        {diaedit::MakeStandardStopAt, DEV_DEPARTURE, 3705, 3720},
        {diaedit::MakePassAt, DEV_PASS, 3650, 3665},
    };
    controller_.SetAutoFixTimes(1);
    StoreRunningTimesOverL();
    StoreRequireTime(L, B1, DEV_ARRIVAL, 1, 50);
    for (const Case& c : cases) {
        SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 0, DEV_POINT_PASSAGE}, DEvent{L, 0, DEV_DEPARTURE},
                         DEvent{DB1, 0, DEV_POINT_BRANCH}, DEvent{B1, 0, DEV_ARRIVAL}});
        AutoMeasureEventTimes(At(1), 1, 0);
        ASSERT_EQ(diaedit::StepDeparture(controller_, 1, At(2), Owner(), 0, +1), 1);
        ASSERT_EQ(At(3)->time, 3720);
        ASSERT_EQ(diaedit::MakeArrivalStop(controller_, 1, At(3), Owner()), 1);
        ASSERT_EQ(At(3)->kind, DEV_ARRIVAL);
        ASSERT_EQ(c.edit(controller_, 1, At(4), Owner()), 1) << c.becomes;
        ASSERT_EQ(KindsOf(1), (std::vector<int>{DEV_DEPARTURE, DEV_POINT_PASSAGE, DEV_ADJUSTMENT, c.becomes,
                                                DEV_POINT_BRANCH, DEV_ARRIVAL, DEV_END}));
        EXPECT_EQ(At(2)->time, c.adjustment) << c.becomes;
        EXPECT_EQ(At(3)->time, c.entry) << c.becomes;
    }
}

TEST_F(StopListEdits, DuringARunNoAdjustmentIsMade) {
    g_simStarted = 1;
    const TableCopy before = CopyTables();
    EXPECT_EQ(diaedit::StepDeparture(controller_, 1, At(1), Owner(), 0, +1), 0);
    EXPECT_TRUE(CopyTables() == before);
}

TEST_F(StopListEdits, ThePointChoiceTakesTheOtherBranchAndRebuildsTheRoute) {
    ASSERT_EQ(diaedit::SwitchPointRoute(controller_, 1, At(2), Owner()), 1);
    EXPECT_EQ(RailsOf(1), (std::vector<int>{A1, MA1, DB2, B2, B2}));
    EXPECT_EQ(controller_.pointRouteRail(2), DB2);
    // And back again.
    ASSERT_EQ(diaedit::SwitchPointRoute(controller_, 1, At(2), Owner()), 1);
    EXPECT_EQ(RailsOf(1), (std::vector<int>{A1, MA1, DB1, B1, B1}));
}

TEST_F(StopListEdits, APointChoiceWithoutAnyRouteEndsAfterOneRoundWithItsMessage) {
    // Neither branch leads anywhere now: every candidate is tried once and the walk ends.
    Next(DB1, 0);
    Next(DB2, 0);
    EXPECT_EQ(diaedit::SwitchPointRoute(controller_, 1, At(2), Owner()), 0);
    EXPECT_EQ(At(2)->rail, DB1);
    ASSERT_FALSE(boxes_.shown().empty());
    EXPECT_EQ(boxes_.shown().back().text, "ポイントを切り替えた場合に、経路が見つかりません。");
    EXPECT_EQ(boxes_.shown().back().caption, "ポイントエラー");
}

TEST_F(StopListEdits, APointOfAPatternDiaIsNotChanged) {
    g_diagrams[1].appliedPattern = 1;
    const TableCopy before = CopyTables();
    EXPECT_EQ(diaedit::SwitchPointRoute(controller_, 1, At(2), Owner()), 0);
    EXPECT_TRUE(CopyTables() == before);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "操作エラー");
}

TEST_F(StopListEdits, TerminalAndPassRefusalsLeaveTheListAlone) {
    const TableCopy before = CopyTables();
    // The first place before a start, the last place, a point passage: nothing changes.
    EXPECT_EQ(diaedit::MakePassAt(controller_, 1, At(0), Owner()), 0);
    EXPECT_EQ(diaedit::MakePassAt(controller_, 1, At(3), Owner()), 0);
    EXPECT_EQ(diaedit::MakeTerminal(controller_, 1, At(3), Owner()), 0);
    EXPECT_EQ(diaedit::MakeArrivalStop(controller_, 1, At(1), Owner()), 0);
    EXPECT_TRUE(CopyTables() == before);
    // A consist too long for the first track: 終 there is refused after its warning, and the
    // first departure stays a departure.
    AllocUnitTable(2);
    g_unitCount = 1;
    InitUnit(&g_units[1]);
    g_units[1].diagram = 1;
    g_units[1].series = 1;
    g_series[1].length = 150;
    RecomputeDiagramUnits();
    const TableCopy withUnit = CopyTables();
    EXPECT_EQ(diaedit::MakeTerminal(controller_, 1, At(0), Owner()), 0);
    ASSERT_FALSE(boxes_.shown().empty());
    EXPECT_NE(boxes_.shown().back().text.find("有効長が足りません"), std::string::npos);
    EXPECT_TRUE(CopyTables() == withUnit);
    g_diagrams[1].coupleRear = 2;
    EXPECT_EQ(diaedit::MakeStandardStopAt(controller_, 1, At(3), Owner()), 0);
    ASSERT_FALSE(boxes_.shown().empty());
    EXPECT_EQ(boxes_.shown().back().text, "延長した場合に、併結できません。");
}

// During a run a dia may begin with an arrival before its first departure (a train that stood
// there first). 発, 着 and 通 on either entry of that place leave it one arrival before one
// departure, or a pass alone: never two departures, two arrivals or a pass behind the arrival.
TEST_F(StopListEdits, AFirstPlaceWithAnArrivalKeepsOneArrivalBeforeItsDeparture) {
    g_simStarted = 1;
    using Edit = int (*)(DiaEditController&, int, DEvent*, PtrIntPair);
    struct Case {
        const char* name;
        Edit edit;
        int entry;
    };
    const Case cases[] = {{"発 on the arrival", diaedit::MakeStandardStopAt, 0},
                          {"発 on the departure", diaedit::MakeStandardStopAt, 1},
                          {"着 on the arrival", diaedit::MakeArrivalStop, 0},
                          {"着 on the departure", diaedit::MakeArrivalStop, 1},
                          {"通 on the arrival", diaedit::MakePassAt, 0},
                          {"通 on the departure", diaedit::MakePassAt, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetEvents(1, 1, {DEvent{A1, 3540, DEV_ARRIVAL}, DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 3630, DEV_POINT_PASSAGE},
                         DEvent{DB1, 3690, DEV_POINT_BRANCH}, DEvent{B1, 3720, DEV_ARRIVAL}});
        c.edit(controller_, 1, At(c.entry), Owner());
        std::vector<int> place;
        for (int k = 0; At(k)->kind != DEV_END && At(k)->rail == A1; ++k) place.push_back(At(k)->kind);
        const bool stop = place == std::vector<int>{DEV_ARRIVAL, DEV_DEPARTURE} || place == std::vector<int>{DEV_DEPARTURE};
        EXPECT_TRUE(stop || place == std::vector<int>{DEV_PASS}) << ::testing::PrintToString(place);
        EXPECT_EQ(RailsOf(1).back(), B1);
    }
}

// 終 on the dia shown for editing, once without a next dia and once with one: the dia never
// becomes its own next dia, and a next dia it had stays.
TEST_F(StopListEdits, TheTerminalKeepsTheOperationChainAsItWas) {
    for (const int next : {0, 2}) {
        SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 3630, DEV_POINT_PASSAGE},
                         DEvent{DB1, 3690, DEV_POINT_BRANCH}, DEvent{B1, 3720, DEV_ARRIVAL}});
        SetEvents(2, 2, {DEvent{Twin(A1), 4000, DEV_DEPARTURE}, DEvent{Twin(MA1), 4030, DEV_POINT_PASSAGE}});
        g_diagrams[1].nextDiagram = next;
        controller_.SetRouteDisplayDia(0);
        controller_.SetRouteDisplayDia(1);
        ASSERT_EQ(diaedit::MakeTerminal(controller_, 1, At(0), Owner()), 1) << next;
        EXPECT_EQ(KindsOf(1), (std::vector<int>{DEV_ARRIVAL, DEV_END})) << next;
        EXPECT_EQ(g_diagrams[1].nextDiagram, next);
    }
    // The route states held are another dia's, whose next dia is 2: dia 1 does not take it.
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 3630, DEV_POINT_PASSAGE},
                     DEvent{DB1, 3690, DEV_POINT_BRANCH}, DEvent{B1, 3720, DEV_ARRIVAL}});
    g_diagrams[1].nextDiagram = 0;
    SetEvents(3, 1, {DEvent{A2, 3600, DEV_DEPARTURE}, DEvent{B2, 3720, DEV_ARRIVAL}});
    g_diagrams[3].nextDiagram = 2;
    controller_.SetRouteDisplayDia(3);
    ASSERT_EQ(controller_.routeDisplayNextDia(), 2);
    ASSERT_EQ(diaedit::MakeTerminal(controller_, 1, At(0), Owner()), 1);
    EXPECT_EQ(g_diagrams[1].nextDiagram, 0);
}

TEST_F(StopListEdits, TheWalkAfterACommitEndsOnAWayThatRunsInACircle) {
    AllocTrainTable(4);
    g_trainCount = 1;
    Train& t = g_trains[1];
    t.diagram = 1;
    t.event = &g_diagrams[1].events[0];
    t.headRail = A1;
    // The line closes on itself: B1 leads back to A1 and nothing stops the walk.
    Next(B1, A1);
    const int walked = diaedit::RequestRoutesAhead(1);
    EXPECT_EQ(walked, g_railCount);
    // On the open line the walk ends where the way ends.
    Next(B1, 0);
    EXPECT_EQ(diaedit::RequestRoutesAhead(1), 4);
}

// After a commit the routes ahead are asked for again, and a lever whose set route is not its
// wanted one gives it up. A route another train already runs in is not given up under it.
TEST_F(StopListEdits, TheWalkAfterACommitLeavesTheRouteOfATrainInsideIt) {
    AllocTrainTable(4);
    g_trainCount = 2;
    Train& t = g_trains[1];
    t.diagram = 1;
    t.event = &g_diagrams[1].events[0];
    t.headRail = A1;
    AllocRouteLeverTable(1);
    g_routeLeverCount = 1;
    AllocRouteButtonTable(2);
    g_routeButtonCount = 2;
    g_rails[A1].routeLever = 1;
    g_rails[B1].routeButton = 1;
    g_rails[B2].routeButton = 2;
    // Set from A1 to B1 for the train ahead; the lever's wanted route ends at B2.
    g_routeLevers[1].targetButton = 2;
    g_routeLevers[1].setButton = 1;
    g_routeButtons[1].lever = 1;
    for (int r : {MA1, L, DB1, B1}) g_pRails[g_rails[r].pRail].routeLock = 1;
    struct Case {
        const char* what;
        int ahead;  // the rail of the train ahead, 0: none
        int setButton;
    };
    for (const Case& c : {Case{"a train inside", L, 1}, Case{"no train inside", 0, 0}}) {
        SCOPED_TRACE(c.what);
        g_trains[2].headRail = c.ahead;
        g_rails[L].occupant = c.ahead ? 2 : 0;
        diaedit::RequestRoutesAhead(1);
        EXPECT_EQ(g_routeLevers[1].setButton, c.setButton);
        EXPECT_EQ(g_routeButtons[1].lever, c.setButton);
        EXPECT_EQ(g_pRails[g_rails[L].pRail].routeLock, c.setButton);
    }
    g_rails[L].occupant = 0;
    FreeRouteLeverTable();
    g_routeLeverCount = 0;
    FreeRouteButtonTable();
    g_routeButtonCount = 0;
}

// During a run the rows up to where the train can still stop are fixed: a moving train that is
// already past a station's stop position cannot stop there, so the next station is its reach.
TEST_F(StopListEdits, TheFirstEditableEntryIsWhereTheTrainCanStillStop) {
    AllocTrainTable(4);
    g_trainCount = 1;
    g_simStarted = 1;
    const struct {
        int state, rail, position, event, stopRail, firstEditable;
    } kCases[] = {
        {13, A1, 50, 0, B1, 0},   // before A1's stop position: it can still stop there
        {13, A1, 150, 0, B1, 3},  // past it: B1 is the first place it can stop at
        {13, B1, 150, 3, 0, 4},   // past the last stop position: nothing ahead can change
        {0, A1, 150, 0, B1, 0},   // standing: everything from its current entry
    };
    for (const auto& k : kCases) {
        Train& t = g_trains[1];  // each case sets every field the search reads
        t.diagram = 1;
        t.event = At(k.event);
        t.state = k.state;
        t.headRail = k.rail;
        t.headPosition = k.position;
        t.stopRail = k.stopRail;
        EXPECT_EQ(diaedit::FindFirstEditableEvent(1, 1), k.firstEditable) << k.rail << " at " << k.position;
    }
}

// A name that runs over its field is cut before a whole character, never inside one.
TEST_F(StopListEdits, PatternNamesAreCutOnCharacterBoundaries) {
    const struct {
        const char* type;
        const char* destination;
    } kCases[] = {
        {"快速", "あいうえおかきくけ"},        // 4 + 1 + 18 = 23 bytes: the cut lands inside け
        {"A", "あいうえおかきくけこ"},          // 1 + 1 + 20: inside こ
        {"ABCDEFGHIJKLMNOPQRS", "あ"},       // 19 + 1 + 2: inside あ
    };
    for (const auto& c : kCases) {
        plat::CopyText(g_dTypes[1].shortName, sizeof g_dTypes[1].shortName, c.type);
        plat::CopyText(g_diagrams[1].destText, sizeof g_diagrams[1].destText, c.destination);
        DPattern p{};
        diaedit::FillNewPattern(&p, 1, 1);
        const std::string shortName = p.shortName;
        EXPECT_LE(shortName.size(), 20u) << c.destination;
        EXPECT_TRUE(plat::IsValidCp932(shortName)) << c.destination;
        EXPECT_EQ(std::string(plat::Format("%s %s", c.type, c.destination)).rfind(shortName, 0), 0u);
        EXPECT_EQ(p.templateDiagram, 1);
        EXPECT_EQ(p.baseTime, 3600);
    }
    // The long name: 255 bytes at most, on a boundary.
    std::string longType(19, 'x');
    plat::CopyText(g_dTypes[1].shortName, sizeof g_dTypes[1].shortName, longType.c_str());
    std::string kanji;
    while (kanji.size() < 253) kanji += "駅";
    kanji = "x" + kanji;  // "xxx...x x駅駅...": a byte cut at 255 would split a 駅
    plat::CopyText(g_targets[1].name, sizeof g_targets[1].name, kanji.c_str());
    DPattern p{};
    diaedit::FillNewPattern(&p, 1, 1);
    const std::string name = p.name;
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(plat::IsValidCp932(name));
}

}  // namespace
}  // namespace ctltest
