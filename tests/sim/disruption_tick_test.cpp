/*
 * Checks how the accident lists turn into effects from one simulated second to the next: marks on
 * rails, units, trains, stations and points, then messages, log lines, popups and active counts.
 * Tests append records to the global lists, move the clock with Tick or by hand, and compare the
 * globals afterwards. Records are numbered from 1 and a mark holds the number of the record in
 * force, so the order of the Add calls decides the expected values. A record is in force from its
 * start second up to, but not including, its end second. The last tests run the whole simulated
 * second to see what trains make of the marks.
 */
#include "sim/disruption_tick.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "model/random.h"
#include "sim/disruption_fixture.h"
#include "sim/simulation_control.h"
#include "storage/sections.h"
#include "storage/snapshot.h"
#include "sim/train_state.h"

namespace simtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// 6:00:00 in seconds since midnight. Tick advances the clock before it looks at the lists, so a
// start at kNow + 1 takes effect in the first Tick and is logged as 6:00:01.
constexpr int kNow = 6 * 3600;
constexpr int kDeparture = 6 * 3600 + 60;

class TickTest : public DisruptionTest {
protected:
    // The base fixture is set up first, so the clock value assigned here is the one each test
    // begins with.
    void SetUp() override {
        DisruptionTest::SetUp();
        g_simTime = kNow;
    }

    // Train 101 from station 1 to 3, standing at its first platform.
    int MakeTrain() {
        // Leaves at 6:01:00, reaches station 2 at 6:04:00, leaves it at 6:05:00 and arrives at
        // station 3 at 6:08:00.
        const int d = AddDiagram("101", {{PlatformRail(1), kDeparture, DEV_DEPARTURE},
                                         {PlatformRail(2), kDeparture + 180, DEV_ARRIVAL},
                                         {PlatformRail(2), kDeparture + 240, DEV_DEPARTURE},
                                         {PlatformRail(3), kDeparture + 420, DEV_ARRIVAL}});
        const int t = AddTrain(d, PlatformRail(1));
        Settle();
        return t;
    }

    // The argument order differs from AddAccidentRail, which takes stop before limit. The schedule
    // is a by-value parameter that dies on return, while tests read it through the list later, so
    // a record must not keep this pointer. A group of 0 makes the record its own head; otherwise
    // it is the number of the head record.
    static int Rail(int rail, int limit, AccidentSchedule s, int stop = 0, int group = 0, AccidentTexts* texts = nullptr) {
        return AddAccidentRail(rail, stop, limit, group, 0, kAccidentPlanned, &s, texts);
    }
    static int Unit(int unit, int limit, AccidentSchedule s, AccidentTexts* texts = nullptr) {
        return AddAccidentUnit(unit, limit, 0, kAccidentPlanned, &s, texts);
    }
    // Returns a copy, so a test can pass the address of its own texts and leave the global
    // template unchanged.
    static AccidentTexts Template(int slot) { return g_accidentTemplates[slot]; }
};

TEST_F(TickTest, StartAndEndAreAnnouncedWithTheirTextsAndLogged) {
    AccidentTexts texts = Template(24);
    // In force for 60 seconds, from 6:00:01 through 6:01:00. The first Tick begins it, the 59 in
    // the loop stay inside it, and the next one reaches 6:01:01, the end.
    Rail(2, 0, Schedule(kNow + 1, kNow + 61, kNow + 1800), 1, 0, &texts);
    Tick();
    EXPECT_EQ(1, g_rails[2].accident);
    EXPECT_THAT(Messages(), ElementsAre("線路2（上り）で信号機故障が発生しました。"));
    EXPECT_THAT(boxes_.beeps(), ElementsAre(0u));
    for (int k = 0; k < 59; ++k) Tick();
    EXPECT_EQ(1, g_rails[2].accident);
    EXPECT_EQ(1u, Messages().size());
    Tick();  // the end second: no longer in force, and its end said
    EXPECT_EQ(0, g_rails[2].accident);
    EXPECT_THAT(Messages(), ElementsAre("線路2（上り）で信号機故障が発生しました。", "線路2（上り）の信号機故障が復旧しました。"));
    EXPECT_THAT(LogLines(), ElementsAre(" 6:00:01 線路2（上り）で信号機故障が発生しました。",
                                        " 6:01:01 線路2（上り）の信号機故障が復旧しました。"));
}

// A fast simulation runs to its target without popups or sounds: a disruption starting on the way
// is logged, but neither beeps nor stops the clock. Once the target is reached it is announced.
TEST_F(TickTest, ADisruptionDuringAFastSimulationIsLoggedButRaisesNothing) {
    // Start and end get different kinds of warning, so the fast run has to hold back both a popup
    // and a beep for the test to pass.
    g_warningSettings[WE_ACC_ON] = WarningSetting{kWarnPopup, 0, "", ""};
    g_warningSettings[WE_ACC_OFF] = WarningSetting{kWarnBeepHand, 0, "", ""};
    AccidentTexts texts = Template(24);
    Rail(2, 0, Schedule(kNow + 1, kNow + 3, kNow + 1800), 1, 0, &texts);
    // Starts exactly at the target second, which shows that the target itself already counts as
    // normal running.
    Rail(2, 0, Schedule(kNow + 10, kNow + 20, kNow + 1800), 1, 0, &texts);
    g_fastSimTarget = kNow + 10;
    g_simRunning = 1;
    for (int k = 0; k < 9; ++k) Tick();  // up to one second short of the target
    EXPECT_EQ(0, g_rails[2].accident);  // started and ended on the way
    EXPECT_TRUE(popups_.empty());
    EXPECT_THAT(boxes_.beeps(), IsEmpty());
    EXPECT_EQ(1, g_simRunning);
    EXPECT_THAT(LogLines(), ElementsAre(" 6:00:01 線路2（上り）で信号機故障が発生しました。",
                                        " 6:00:03 線路2（上り）の信号機故障が復旧しました。"));
    Tick();  // the target second: running normally again
    ASSERT_EQ(1u, popups_.size());
    EXPECT_THAT(popups_[0]->lines, ElementsAre("線路2（上り）で信号機故障が発生しました。"));
    // The popup has stopped the clock, which the silent start at 6:00:01 did not do.
    EXPECT_EQ(0, g_simRunning);
    // The settings dialog's test button shows its popup whenever it is pressed.
    g_fastSimTarget = g_simTime + 100;
    WarningManager test(nullptr, 1);
    test.Raise(g_warningSettings[WE_ACC_ON], "ここに警告内容が表示されます。");
    ASSERT_EQ(2u, popups_.size());
    EXPECT_THAT(popups_[1]->lines, ElementsAre("ここに警告内容が表示されます。"));
    test.Close();
    g_fastSimTarget = 0;
}

// The state is changed by hand between the two reports of a single record. The start text says the
// train is standing and the end text says it is running, so the train's description has to be
// worked out at each report and not stored when the record is added.
TEST_F(TickTest, AUnitDisruptionNamesItsTrainAtReportTime) {
    MakeTrain();
    AccidentTexts texts = Template(29);
    Unit(1, 0, Schedule(kNow + 1, kNow + 2), &texts);
    Tick();
    EXPECT_THAT(Messages(), ElementsAre("線路1停車中の101（普通 終点）で車両故障が発生しました。"));
    g_trains[1].state = kStateRunning;
    Tick();
    EXPECT_THAT(Messages().back(), "線路1走行中の101（普通 終点）編成の車両故障が復旧しました。");
}

TEST_F(TickTest, OnlyHeadsOfGroupsWithALengthAndTextsAreReported) {
    AccidentTexts a = Texts("a始", "a終"), b = Texts("b始", "b終"), c = Texts("", "c終");
    const int head = Rail(2, 0, Schedule(kNow + 1, kNow + 3), 1, 0, &a);
    // Its own texts differ from the head's, so a report made from the linked record would show up
    // as an extra message.
    Rail(3, 0, Schedule(kNow + 1, kNow + 3), 1, head, &b);  // linked: lives and speaks by its head
    // With start equal to end no second satisfies start <= now < end, so neither text is ever due.
    Rail(5, 0, Schedule(kNow + 1, kNow + 1), 1, 0, &b);     // start and end coincide
    Rail(6, 0, Schedule(kNow + 1, kNow + 2), 1, 0, &c);     // empty start text
    Rail(5, 0, Schedule(kNow + 1, kNow + 2), 1, 0, nullptr);
    for (int k = 0; k < 3; ++k) Tick();
    // The first second gives only the start of a. Record 4 ends in the second one and says its end
    // text although its start text was empty. The head ends in the third.
    EXPECT_THAT(Messages(), ElementsAre("a始", "c終", "a終"));
    EXPECT_EQ(3u, LogLines().size());
}

TEST_F(TickTest, WithoutAWarningManagerMarksAreSetButNothingIsSaid) {
    AccidentTexts a = Texts("始", "終");
    Rail(2, 0, Schedule(kNow + 1, kNow + 3), 1, 0, &a);
    // The clock is moved by hand because AccidentTick is called directly here, without the warning
    // manager.
    ++g_simTime;
    AccidentTick(nullptr);
    EXPECT_EQ(1, g_rails[2].accident);
    EXPECT_THAT(Messages(), IsEmpty());
    EXPECT_THAT(LogLines(), IsEmpty());
}

// Rail 3 gets records 1 to 4 with limits 60, 30, 30 and 0. At first record 3 wins, being the later
// of the two at 30. Once the clock reaches kNow + 50, record 4 with limit 0 takes over.
TEST_F(TickTest, OnOneRailTheLowestLimitIsInForceTheLaterOnEqualLimits) {
    const AccidentSchedule on = Schedule(kNow + 1, kNow + 100), later = Schedule(kNow + 50, kNow + 100);
    Rail(3, 60, on);
    Rail(3, 30, on);
    Rail(3, 30, on);
    Rail(3, 0, later);
    const int head = Rail(4, 70, on);
    // By its own schedule this record would start at kNow + 60, yet its mark is expected in the
    // first second, when its head starts.
    Rail(2, 80, Schedule(kNow + 60, kNow + 61), 0, head);  // linked: the head's schedule counts
    Tick();
    EXPECT_EQ(3, g_rails[3].accident);
    EXPECT_EQ(5, g_rails[4].accident);
    EXPECT_EQ(6, g_rails[2].accident);
    // One second short of the start of record 4, since Tick adds the last one.
    g_simTime = kNow + 49;
    Tick();
    EXPECT_EQ(4, g_rails[3].accident);
    g_simTime = kNow + 99;
    Tick();  // the end: marks last one second and are gone
    for (int r = 1; r <= g_railCount; ++r) EXPECT_EQ(0, g_rails[r].accident) << r;
}

// The choice is made twice. Each unit first settles on one of its own records, here 1 for unit 1
// and 4 for unit 2. The train then takes the lower limit of its units, 0 against 50, and so
// carries mark 1.
TEST_F(TickTest, ATrainKeepsTheMostRestrictiveFailureOfItsUnits) {
    const int t = MakeTrain();
    // A second unit in the same train.
    GrowUnitTable(2);
    g_unitCount = 2;
    InitUnit(&g_units[2]);
    g_units[2].train = t;
    const AccidentSchedule on = Schedule(kNow + 1, kNow + 100);
    Unit(1, 0, on);   // must stop
    Unit(2, 50, on);  // may run at 50
    Unit(2, 70, on);  // the unit keeps its lower 50
    Unit(2, 50, on);  // equal: the later one
    Tick();
    EXPECT_EQ(1, UnitAccidentMark(1));
    EXPECT_EQ(4, UnitAccidentMark(2));
    EXPECT_EQ(1, g_trains[t].unitAccident);
    g_simTime = kNow + 99;
    Tick();
    EXPECT_EQ(0, UnitAccidentMark(1));
    EXPECT_EQ(0, g_trains[t].unitAccident);
}

TEST_F(TickTest, StationsTakeTheLargestSurgeAndPointsTheLastRecord) {
    const AccidentSchedule on = Schedule(kNow + 1, kNow + 100);
    AllocPointTable(2);
    g_pointCount = 2;
    // Records 1 to 4 carry 5, 9, 9 and 3. The largest is 9, and on a tie the later record wins,
    // hence mark 3.
    for (int f : {5, 9, 9, 3}) AddAccidentStation(2, f, 0, kAccidentPlanned, &on, nullptr);
    AddAccidentPoint(2, 0, kAccidentPlanned, &on, nullptr);
    AddAccidentPoint(2, 0, kAccidentPlanned, &on, nullptr);
    Tick();
    EXPECT_EQ(3, g_stations[2].surgeMark);
    EXPECT_EQ(0, g_stations[1].surgeMark);
    EXPECT_EQ(2, g_points[2].disruptionMark);
    EXPECT_EQ(0, g_points[1].disruptionMark);
}

TEST_F(TickTest, ActiveDisruptionsAreCountedOncePerGroup) {
    const AccidentSchedule on = Schedule(kNow - 10, kNow + 100), off = Schedule(kNow + 10, kNow + 100);
    AllocPointTable(1);
    g_pointCount = 1;
    AddAccidentBetween(1, 3, 0, 0, 0, kAccidentPlanned, &on, nullptr);  // with its seven rails: one
    const int head = Rail(2, 0, on);
    Rail(3, 0, on, 0, head);
    Rail(5, 0, off);
    Rail(0, 0, on);  // names no rail
    AddAccidentPoint(1, 0, kAccidentPlanned, &on, nullptr);
    Unit(1, 0, on);
    AddAccidentStation(1, 4, 0, kAccidentPlanned, &on, nullptr);
    AddAccidentStation(1, 4, 0, kAccidentPlanned, &off, nullptr);
    // One each for the stretch with its rails, the rail group of two, the point, the unit and the
    // station. The two records that have not started and the one on rail 0 add nothing.
    EXPECT_EQ(5, CountActiveAccidents());
}

TEST_F(TickTest, TheLimitRefusesWithABoxOnlyWhenAWindowAsks) {
    const AccidentSchedule on = Schedule(kNow - 10, kNow + 100);
    g_accidentMax = 2;
    Rail(2, 0, on);
    // A result of 1 means there is room for another: one active is below the maximum of 2. With
    // two active the maximum is reached and the answer becomes 0.
    EXPECT_EQ(1, CheckAccidentLimit(nullptr));
    Rail(3, 0, on);
    EXPECT_EQ(0, CheckAccidentLimit(nullptr));
    EXPECT_TRUE(boxes_.shown().empty());
    // Only the address matters, as it is compared with the owner recorded for the box.
    int window = 0;
    EXPECT_EQ(0, CheckAccidentLimit(&window));
    ASSERT_EQ(1u, boxes_.shown().size());
    EXPECT_EQ(&window, boxes_.shown()[0].owner);
    EXPECT_EQ("同時発生数を超えました。", boxes_.shown()[0].text);
    EXPECT_EQ("同時発生数オーバー", boxes_.shown()[0].caption);
}

// Restoring moves the end of each unfinished record to the next second. For the pending record
// that puts the end, kNow + 1, before the start, kNow + 50, so it never comes into force and says
// neither its start nor its end.
TEST_F(TickTest, RestoreAllEndsEveryPendingOrActiveDisruptionWithTheNextSecond) {
    MakeTrain();
    AccidentTexts a = Texts("", "a終"), b = Texts("b始", "b終"), u = Texts("", "u終"), w = Texts("", "w終");
    Rail(2, 0, Schedule(kNow - 10, kNow + 500), 1, 0, &a);
    Rail(3, 0, Schedule(kNow + 50, kNow + 500), 1, 0, &b);  // pending: never begins
    Rail(5, 0, Schedule(kNow - 100, kNow - 5));             // over: left alone
    // With INT_MAX as its end this failure does not run out by itself during the test; the restore
    // ends it.
    Unit(1, 30, Schedule(kNow - 10, INT_MAX, INT_MAX, INT_MAX), &u);
    const AccidentSchedule weather = Schedule(kNow - 10, kNow + 900);
    AddAccidentBetween(1, 2, 0, 0, 0, kAccidentGenerated, &weather, &w);
    EXPECT_EQ(3, CountActiveAccidents());
    // The return value is the current second, not the new end, which lies one second later.
    EXPECT_EQ(kNow, RestoreAllAccidents());
    EXPECT_EQ(kNow + 1, g_accidentRails[1].schedule->end);
    EXPECT_EQ(kNow + 1, g_accidentRails[2].schedule->end);
    EXPECT_EQ(kNow - 5, g_accidentRails[3].schedule->end);
    Tick();
    EXPECT_THAT(Messages(), ElementsAre("a終", "w終", "u終"));
    EXPECT_EQ(0, CountActiveAccidents());  // the weather's own record too
    EXPECT_EQ(0, g_trains[1].unitAccident);
    // Runs past kNow + 500, the former end of both rail records, to show that nothing is said a
    // second time.
    for (int k = 0; k < 600; ++k) Tick();
    EXPECT_EQ(3u, Messages().size());
}

TEST_F(TickTest, TruncationKeepsExactlyThePlannedRecords) {
    const AccidentSchedule on = Schedule(kNow - 10, kNow + 900);
    AllocPointTable(1);
    g_pointCount = 1;
    AddAccidentBetween(1, 2, 0, 0, 0, kAccidentPlanned, &on, nullptr);
    // Taken before the second stretch is added, because a stretch appends rail records of its own
    // and those must be gone after the cut.
    const int plannedRails = g_accidentRailCount;
    AddAccidentBetween(2, 3, 0, 30, 0, kAccidentGenerated, &on, nullptr);  // a weather of the run
    // The list is cut, not filtered. With origins 3, 3, 1, 3 two points are expected to remain, so
    // the cut falls at the third record and the fourth goes with it, although its origin equals
    // that of the first two.
    for (int origin : {3, 3, 1, 3}) AddAccidentPoint(1, 0, origin, &on, nullptr);
    AddAccidentUnit(1, 0, 0, kAccidentGenerated, &on, nullptr);
    AddAccidentStation(1, 2, 0, kAccidentPlanned, &on, nullptr);
    // Two stretches, four points, one unit and one station. After the cut one stretch, two points
    // and the station are left, which makes 4.
    EXPECT_EQ(8, CountActiveAccidents());
    TruncateAccidentLists();
    EXPECT_EQ(1, g_accidentBetweenCount);
    EXPECT_EQ(plannedRails, g_accidentRailCount);
    EXPECT_EQ(2, g_accidentPointCount);
    EXPECT_EQ(0, g_accidentUnitCount);
    EXPECT_EQ(1, g_accidentStationCount);
    EXPECT_EQ(4, CountActiveAccidents());  // the generated weather no longer counts
    // Appending after a cut writes fresh records.
    const int i = AddAccidentPoint(1, 0, kAccidentGenerated, &on, nullptr);
    EXPECT_EQ(3, i);
    EXPECT_EQ(nullptr, g_accidentPoints[3].texts);
}

TEST_F(TickTest, RandomDisruptionsComeByTheFrequencyAndStopAtTheLimit) {
    MakeTrain();
    g_useRandom = 1;
    struct Case {
        int level;
        int max;
        bool some;
        int highInterval = 900;  // a settings file may hold a negative one: no draws at all
    };
    // The frequency table is global, so the entry changed by the cases is put back at the end for
    // the tests that follow.
    const int keptInterval = g_accidentFrequency[3];
    for (const Case& c : {Case{3, 10, true}, Case{0, 10, false}, Case{3, 0, false}, Case{9, 10, false},
                          Case{3, 10, false, -1}, Case{3, 10, false, -900}}) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.highInterval);
        g_accidentFrequency[3] = c.highInterval;
        FreeAllAccidentLists();
        // The counts return to 0 along with the lists, so each case starts without records and
        // counts only what it made itself.
        g_accidentBetweenCount = g_accidentRailCount = g_accidentPointCount = g_accidentUnitCount =
            g_accidentStationCount = 0;
        // The same seed for each case, so the cases differ only in their settings and not in the
        // random sequence they start from.
        model::SeedRandom(4242);
        g_accidentFrequencyLevel = c.level;
        g_accidentMax = c.max;
        g_simTime = kNow;
        for (int k = 0; k < 4 * 3600; ++k) {
            ++g_simTime;
            AccidentTick(nullptr);
        }
        const int made = g_accidentBetweenCount + g_accidentRailCount + g_accidentPointCount + g_accidentUnitCount;
        EXPECT_EQ(c.some, made > 0);
        // Only the disruptions active at the end are held to the maximum. The number made also
        // includes those already over, so it may be larger.
        EXPECT_LE(CountActiveAccidents(), c.max);
    }
    g_accidentFrequency[3] = keptInterval;
}

// The planned disruptions are the dia's: after a start a save takes them as they were before it,
// not cut short by a restore of all, and without the run's own.
TEST_F(TickTest, ASaveDuringARunTakesThePlannedDisruptionsAsBeforeTheStart) {
    InstallHeadlessSimulationHooks(vm_);
    AccidentSchedule planned = Schedule(kNow + 600, kNow + 1200);
    AccidentTexts texts{};
    AddAccidentStation(1, 3, 0, kAccidentPlanned, &planned, &texts);
    // Must come before the start and before the restore below, since the save is expected to
    // return the lists as they stood at this moment.
    SaveInitialData();
    g_simStarted = 1;
    AccidentSchedule run = Schedule(kNow, kNow + 60);
    AddAccidentStation(2, 5, 0, kAccidentGenerated, &run, &texts);
    RestoreAllAccidents();
    // Confirms that the live record really was cut short; otherwise the saved end of kNow + 1200
    // would prove nothing.
    ASSERT_EQ(kNow + 1, g_accidentStations[1].schedule->end);

    storage::TimetableSource t;
    ASSERT_TRUE(storage::g_diaTableHooks.initialTimetable);
    ASSERT_TRUE(storage::g_diaTableHooks.initialTimetable(&t));
    ASSERT_EQ(1, t.accidentStationCount);
    EXPECT_EQ(1, t.accidentStations[1].station);
    EXPECT_EQ(kNow + 1200, t.accidentStations[1].schedule->end);
    EXPECT_EQ(0, t.accidentRailCount);
    g_simStarted = 0;
    RemoveHeadlessSimulationHooks();
}

// The tick clears only the marks it set itself while nothing else can have set one. Against the
// marks worked out afresh from the lists, through random new records, restore-all, jumps of the
// clock, and snapshots restored (each bringing the marks it kept, also one taken in another run
// of the same second).
TEST_F(TickTest, MarksAreThoseOfTheListsThroughRestoresAndJumps) {
    InstallHeadlessSimulationHooks(vm_);
    MakeTrain();
    AllocPointTable(3);
    g_pointCount = 3;
    std::mt19937 random(77);
    // Gives 0 to n - 1, so n must be positive. The generator has a fixed seed.
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto addRecord = [&] {
        // The end is drawn independently of the start and may fall on or before it. Such a record
        // is never in force, which is a case the tick has to handle too.
        const AccidentSchedule s = Schedule(g_simTime + below(8), g_simTime + below(30));
        // About a quarter of the records go to points. Rails get limits of 0, 10, 20 or 30, few
        // enough that equal limits on one rail are common.
        if (below(4) == 0) AddAccidentPoint(1 + below(g_pointCount), 0, kAccidentPlanned, &s, nullptr);
        else AddAccidentRail(1 + below(g_railCount), 0, 10 * below(4), 0, 0, kAccidentPlanned, &s, nullptr);
    };
    auto active = [](const AccidentSchedule* s) { return s && s->start <= g_simTime && g_simTime < s->end; };
    auto expectFresh = [&](int step) {
        // One element more than the count, because rails and points are numbered from 1 and 0
        // means no mark.
        std::vector<int> rails(static_cast<std::size_t>(g_railCount) + 1, 0), points(static_cast<std::size_t>(g_pointCount) + 1, 0);
        for (int i = 1; i <= g_accidentRailCount; ++i) {
            const AccidentRail& r = g_accidentRails[i];
            if (!active(r.schedule)) continue;
            int& m = rails[static_cast<std::size_t>(r.rail)];
            // m is the number of the best record so far, and >= lets a later one win on equal
            // limits. Limits 30, 10, 10, 20 move it from 1 to 2 to 3, and the 20 leaves it there.
            if (m == 0 || g_accidentRails[m].speedLimit >= r.speedLimit) m = i;
        }
        for (int i = 1; i <= g_accidentPointCount; ++i)
            if (active(g_accidentPoints[i].schedule)) points[static_cast<std::size_t>(g_accidentPoints[i].point)] = i;
        // A failed ASSERT leaves only this lambda, so the step loop goes on; the step number in
        // the message tells the failures apart.
        for (int r = 1; r <= g_railCount; ++r) ASSERT_EQ(rails[static_cast<std::size_t>(r)], g_rails[r].accident) << "rail " << r << " step " << step;
        for (int p = 1; p <= g_pointCount; ++p)
            ASSERT_EQ(points[static_cast<std::size_t>(p)], g_points[p].disruptionMark) << "point " << p << " step " << step;
    };
    // Two independent slots, so a restore can bring back marks from a state other than the one
    // captured last.
    Snapshot* kept[2] = {NewSnapshot(1), NewSnapshot(1)};
    bool taken[2] = {false, false};
    for (int k = 0; k < 6; ++k) addRecord();
    for (int step = 0; step < 4000; ++step) {
        // Out of 100 draws about 8 capture, 8 restore, 8 add a record, 2 restore all disruptions,
        // 3 move the clock and the remaining 71 tick.
        const int what = below(100);
        if (what < 8) {
            const int slot = below(2);
            CaptureSnapshot(kept[slot]);
            taken[slot] = true;
        } else if (what < 16) {
            const int slot = below(2);
            // A slot is restored only after something has been captured into it.
            if (taken[slot]) {
                ASSERT_EQ(1, RestoreSnapshot(kept[slot]));
            }
        } else if (what < 24) {
            addRecord();
        } else if (what < 26) {
            RestoreAllAccidents();
        } else if (what < 29) {
            // Moves the clock by -10 to +9 seconds, so records can come back into force as well as
            // be skipped over.
            g_simTime += below(20) - 10;
        } else {
            Tick();
            // Compared only after a Tick, because adding a record or moving the clock leaves the
            // marks out of date until the next one.
            expectFresh(step);
        }
    }
    for (Snapshot* s : kept) DestroySnapshot(s);
}

// ---- what the rest of the second makes of them -------------------------------------------------

TEST_F(TickTest, ASignalFailureHoldsTheTrainUntilItEndsAndTheWarningsSaySo) {
    MakeTrain();
    g_warningSettings[WE_REP].delay = 10;
    AccidentTexts texts = Template(24);
    Rail(PlatformRail(1) + 1, 0, Schedule(kNow + 1, kDeparture + 300, kDeparture + 600), 1, 0, &texts);
    // Stops at 6:05:50, ten seconds before the failure ends and well after the 6:01:00 departure,
    // so the train is still there because of the failure and not because of its timetable.
    RunWithWarnings(kDeparture + 290 - kNow);
    EXPECT_EQ(PlatformRail(1), g_trains[1].headRail);
    EXPECT_EQ(kStateSignalWait, g_trains[1].state);
    EXPECT_TRUE(RunUntil([] { return g_trains[1].headRail == PlatformRail(2); }, 600, &vm_));
    EXPECT_THAT(Messages(), ElementsAre("線路2（上り）で信号機故障が発生しました。",
                                        "線路1停車中の101（普通 終点）が信号待ちです。",
                                        "線路2（上り）の信号機故障が復旧しました。"));
}

// Unlike the signal failure, a unit with limit 0 leaves the train in the ready state and not
// waiting for a signal. The check comes 110 seconds after departure time and ten before the
// failure ends.
TEST_F(TickTest, AUnitThatMustStopKeepsItsTrainAtThePlatform) {
    MakeTrain();
    Unit(1, 0, Schedule(kNow + 1, kDeparture + 120));
    RunSeconds(kDeparture + 110 - kNow, &vm_);
    EXPECT_EQ(PlatformRail(1), g_trains[1].headRail);
    EXPECT_EQ(kStateReady, g_trains[1].state);
    EXPECT_TRUE(RunUntil([] { return g_trains[1].headRail != PlatformRail(1); }, 300, &vm_));
}

TEST_F(TickTest, ASpeedLimitedUnitNeverRunsFasterUntilRestored) {
    MakeTrain();
    Unit(1, 25, Schedule(kNow + 1, INT_MAX, INT_MAX, INT_MAX));
    int fastest = 0;
    for (int k = 0; k < 500; ++k) {
        RunSimulatedSecond(&vm_);
        fastest = std::max(fastest, g_trains[1].speed);
    }
    // Without this a train that never moved would pass the limit check below.
    EXPECT_GT(fastest, 0);
    EXPECT_LE(fastest, 25);
    // The maximum is carried on from the first phase, where it was at most 25, so a higher value
    // can only come from the seconds after the restore.
    RestoreAllAccidents();
    for (int k = 0; k < 200; ++k) {
        RunSimulatedSecond(&vm_);
        fastest = std::max(fastest, g_trains[1].speed);
    }
    EXPECT_GT(fastest, 25);
}

}  // namespace
}  // namespace simtest
