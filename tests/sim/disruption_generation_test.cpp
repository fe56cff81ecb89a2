/*
 * Checks how disruptions are created: scheduling and speed limits first, then the search for rails
 * between two stations, the add operations and finally the generators for each kind. With
 * randomness off every draw takes its middle value, so exact rails, times and texts can be
 * expected; seeded runs check ranges and coverage instead. Generators append entries to global
 * one-based lists and read the marks on rails, points, trains and stations to see what is still
 * free. A new entry starts at a later second, so a test that needs it in force has to run a tick
 * or set the mark by hand.
 */
#include "sim/disruption_generation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <utility>

#include "model/random.h"
#include "sim/disruption_fixture.h"
#include "sim/train_state.h"

namespace simtest {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// 6:00 in the morning, 21600 s. The clock times in the expected texts count from here: kNow + 900
// reads as 6:15.
constexpr int kNow = 6 * 3600;

// Runs on the fixture's small line of three stations with the clock at kNow, so a disruption
// generated without an explicit start begins at kNow + 1.
class GenerationTest : public DisruptionTest {
protected:
    void SetUp() override {
        DisruptionTest::SetUp();
        g_simTime = kNow;
    }
    // Lets one test generate several times from empty lists. Counts and capacities go to zero
    // together with the free, so the next add does not count on room in arrays that are gone. The
    // clock, the message list and the marks set by hand are not reset here; tests that repeat a
    // case do that themselves.
    void ClearLists() {
        FreeAllAccidentLists();
        g_accidentBetweenCount = g_accidentRailCount = g_accidentPointCount = g_accidentUnitCount =
            g_accidentStationCount = 0;
        g_accidentBetweenCapacity = g_accidentRailCapacity = g_accidentPointCapacity = g_accidentUnitCapacity =
            g_accidentStationCapacity = 0;
    }
    // The train stands at station 1 with a run to station 3 that departs a minute after kNow.
    // Generators that need a moving train find none until the test sets its state to running.
    int MakeTrain() {
        const int d = AddDiagram("101", {{PlatformRail(1), kNow + 60, DEV_DEPARTURE},
                                         {PlatformRail(3), kNow + 600, DEV_ARRIVAL}});
        const int t = AddTrain(d, PlatformRail(1));
        Settle();
        return t;
    }
    // Entries are filled from index 1, which is why the count is raised before it is used as the
    // index. The first key given becomes point 1.
    static void MakePoints(std::initializer_list<const char*> keys) {
        AllocPointTable(static_cast<int>(keys.size()));
        g_pointCount = 0;
        for (const char* k : keys) plat::CopyText(g_points[++g_pointCount].key, k);
    }
    static std::string Title(const AccidentTexts* t) { return t ? t->text[kAccidentTitle] : "<none>"; }
    static std::string Text(const AccidentTexts* t, int i) { return t ? t->text[i] : "<none>"; }
    // Every rail's signal set 0 but these.
    static void SignalsOnly(std::initializer_list<int> rails) {
        for (int r = 1; r <= g_railCount; ++r) g_rails[r].signalSet = 0;
        for (int r : rails) g_rails[r].signalSet = 1;
    }
};

// ---- schedules and limits ----------------------------------------------------------------------

TEST_F(GenerationTest, SchedulesWithoutRandomnessTakeTheMiddleValues) {
    // With 30 %, the duration is 180 s, so the end is 1 + 180 = 181. The announced recovery lies
    // 162 s later at 343, and the intermediate time is halfway from start to that recovery, 1 +
    // 342 / 2 = 172. A start of 0 stands for the next second of the clock; any other start is
    // taken as given.
    struct Case {
        int percent, start;
        AccidentSchedule expected;  // start, intermediate, expected, end
    };
    // Base 600 s: the duration is percent % of it, the recovery announced 90 % of it later.
    const Case cases[] = {
        {100, 0, {kNow + 1, kNow + 571, kNow + 1141, kNow + 601}},
        {30, 0, {kNow + 1, kNow + 172, kNow + 343, kNow + 181}},
        {200, kNow + 50, {kNow + 50, kNow + 1190, kNow + 2330, kNow + 1250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        AccidentSchedule s{};
        // The return value is the intermediate time, the same one that is stored in the schedule.
        EXPECT_EQ(c.expected.intermediate, ScheduleAccident(c.percent, c.start, &s));
        EXPECT_EQ(c.expected.start, s.start);
        EXPECT_EQ(c.expected.end, s.end);
        EXPECT_EQ(c.expected.expected, s.expected);
        EXPECT_EQ(c.expected.intermediate, s.intermediate);
    }
}

TEST_F(GenerationTest, TheAnnouncedRecoveryIsAlwaysAfterTheRealEnd) {
    g_useRandom = 1;
    model::SeedRandom(99);
    for (int level : {1, 2, 3}) {
        g_accidentRepairLevel = level;
        const int base = g_accidentRepair[level];
        for (int k = 0; k < 300; ++k) {
            AccidentSchedule s{};
            const int percent = k % 2 ? 30 : 200;
            ScheduleAccident(percent, 0, &s);
            const long long duration = s.end - s.start;
            // The duration is drawn from half up to, but not including, one and a half times the
            // nominal value. For base 600 and 30 % that is 90 to 269 s. The products are widened
            // to long long before they are multiplied.
            EXPECT_GE(duration, static_cast<long long>(percent) * base / 2 / 100);
            EXPECT_LT(duration, static_cast<long long>(percent) * base * 3 / 2 / 100);
            EXPECT_GT(s.expected, s.end);
            EXPECT_GE(s.intermediate, s.start);
            EXPECT_LE(s.intermediate, s.expected);
        }
    }
    // Also for a base too short to leave a margin of its own.
    g_accidentRepair[1] = 2;
    // With a base of 2 the duration is one or two seconds, and 90 % of one second is 0 in
    // integers. The recovery must still come out later than the end.
    g_accidentRepairLevel = 1;
    AccidentSchedule s{};
    ScheduleAccident(100, 0, &s);
    EXPECT_GT(s.expected, s.end);
    // The duration table is global and the fixture's TearDown resets only the level, so later
    // tests would see the short base if it stayed.
    g_accidentRepair[1] = 600;
}

TEST_F(GenerationTest, ADurationLevelOutsideTheTableGivesNoDuration) {
    for (int level : {-1, 4, 1000}) {
        g_accidentRepairLevel = level;
        AccidentSchedule s{};
        ScheduleAccident(100, 0, &s);
        // An index beyond the table must not be used to read it; the schedule then has zero
        // length.
        EXPECT_EQ(s.start, s.end) << level;
    }
}

TEST_F(GenerationTest, LimitsAreAspectsOfSignalSetOne) {
    // Set 1 shows 0, 25, 45, 75 and 120.
    EXPECT_EQ(25, RandomLimitSpeed(50, 1));  // the middle of 0..59
    // The draw is rounded down to an aspect of the set: the middle of 25..59 is 42, which gives
    // 25, and the middle of 25..119 is 72, which gives 45.
    EXPECT_EQ(25, RandomLimitSpeed(50, 0));  // the middle of 25..59
    EXPECT_EQ(45, RandomLimitSpeed(100, 0));  // the middle of 25..119
    g_useRandom = 1;
    model::SeedRandom(5);
    std::set<int> withZero, withoutZero;
    for (int k = 0; k < 400; ++k) {
        withZero.insert(RandomLimitSpeed(50, 1));
        withoutZero.insert(RandomLimitSpeed(50, 0));
    }
    // Draws for 50 stay below 60, so 75 and 120 can't come up. A stop appears only when the second
    // argument allows zero.
    EXPECT_EQ((std::set<int>{0, 25, 45}), withZero);
    EXPECT_EQ((std::set<int>{25, 45}), withoutZero);
}

// ---- the rails between two places --------------------------------------------------------------

// A double line A - B - C (rails 1..5 one way, their twins 10..6 back) with a point before C:
// rail 4 leads to C's platform 5 or, thrown, to a dead-end spur 11.
class BetweenTest : public GenerationTest {
protected:
    void SetUp() override {
        GenerationTest::SetUp();
        // The fixture's line has to go before the tables are allocated again with other sizes.
        FreeLine();
        AllocRailTable(11);
        g_railCount = 11;
        AllocPRailTable(6);
        g_pRailCount = 6;
        for (int i = 1; i <= 10; ++i) {
            Rail& r = g_rails[i];
            r.direction = i <= 5 ? 1 : 2;
            r.length = 500;
            r.nextRail = (i == 5 || i == 10) ? 0 : i + 1;
            r.prevRail = (i == 1 || i == 6) ? 0 : i - 1;
            // Twins add up to 11: rail 1 pairs with 10 and rail 5 with 6. Both rails of a pair
            // share one pRail, so ten rails need five of them and the spur takes the sixth.
            r.twinRail = 11 - i;
            r.pRail = i <= 5 ? i : 11 - i;
        }
        for (int i : {1, 10}) g_rails[i].target = 1;
        for (int i : {3, 8}) g_rails[i].target = 2;
        for (int i : {5, 6}) g_rails[i].target = 3;
        g_rails[11].direction = 1;
        g_rails[11].pRail = 6;
        g_rails[11].prevRail = -4;
        for (int p = 1; p <= 6; ++p) g_pRails[p].open = 1;
        AllocPointTable(1);
        g_pointCount = 1;
        // Position 0 joins rail 4 to 5 and rail 6 to 7; position 1 joins rail 4 to the spur 11.
        // Rails 4 and 11 are therefore connected only through the second index of the link arrays.
        Point& pt = g_points[1];
        pt.railCount = 3;
        pt.positions = 2;
        pt.rails[0] = 5;
        pt.prevLinks[0][0] = 4;
        pt.rails[1] = 6;
        pt.nextLinks[1][0] = 7;
        pt.rails[2] = 11;
        pt.prevLinks[2][1] = 4;
        g_pRails[5].point = g_pRails[6].point = 1;
        AllocTargetTable(3);
        g_targetCount = 3;
    }
};

TEST_F(BetweenTest, BothDirectionsAreCollectedAndDeadEndsLeftOut) {
    std::vector<int> rails;
    EXPECT_EQ(10, CollectRailsBetween(1, 3, &rails));
    EXPECT_THAT(rails, UnorderedElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    // The vector is reused without clearing: each call replaces its contents, and a search that
    // finds nothing leaves it empty.
    EXPECT_EQ(6, CollectRailsBetween(1, 2, &rails));
    EXPECT_THAT(rails, UnorderedElementsAre(1, 2, 3, 8, 9, 10));
    EXPECT_EQ(6, CollectRailsBetween(3, 2, &rails));  // from either end
    EXPECT_THAT(rails, UnorderedElementsAre(3, 4, 5, 6, 7, 8));
    EXPECT_EQ(0, CollectRailsBetween(1, 9, &rails));
    EXPECT_TRUE(rails.empty());
}

TEST_F(BetweenTest, ALoopWithoutTheOtherPlaceEnds) {
    // C's side closes into a circle through the point: 5 -> 11 -> 4 ... never reaching target 9.
    g_rails[5].nextRail = 11;
    // Links are changed on both sides, in the rails and in the point, so the circle is closed
    // whichever way it is walked. The call returning at all is part of the check, since a walk
    // that did not notice rails already visited would go round without end.
    g_rails[11].nextRail = 4;
    g_rails[4].prevRail = 11;
    g_points[1].prevLinks[2][1] = 5;
    std::vector<int> rails;
    EXPECT_EQ(0, CollectRailsBetween(1, 9, &rails));
    // The loop's rail now joins C's platform to the line as well.
    EXPECT_EQ(11, CollectRailsBetween(1, 3, &rails));
}

TEST_F(GenerationTest, StationPairsAreTwoConnectedStations) {
    int a = -1, b = -1;
    PickStationPair(&a, &b, 1);
    EXPECT_EQ(2, a);  // the middle draws: station 2, then 2 of the other two, which is 3
    EXPECT_EQ(3, b);
    g_useRandom = 1;
    model::SeedRandom(17);
    std::set<std::pair<int, int>> pairs;
    for (int k = 0; k < 200; ++k) {
        PickStationPair(&a, &b, k % 2);
        ASSERT_NE(a, b);
        ASSERT_TRUE(a >= 1 && a <= 3 && b >= 1 && b <= 3);
        pairs.insert({a, b});
    }
    // Three stations give 3 * 2 = 6 ordered pairs, so each pair has to turn up in both orders.
    EXPECT_EQ(6u, pairs.size());
    // Station 2's platform cut off both ways: no two stations are joined any more.
    const int middle = PlatformRail(2);
    // Both the next and the previous link are cut on each side of the platform, so a walk in
    // either direction stops there. With no joined pair left, both results are set to 0 rather
    // than left at their old values.
    g_rails[middle - 1].nextRail = g_rails[middle].prevRail = 0;
    g_rails[middle].nextRail = g_rails[middle + 1].prevRail = 0;
    PickStationPair(&a, &b, 1);
    EXPECT_EQ(0, a);
    EXPECT_EQ(0, b);
}

// ---- the Add operations ------------------------------------------------------------------------

TEST_F(GenerationTest, TheAddOperationsFillThePlaceholders) {
    // The real end, 6:16:40, differs from both announced times, 6:15 and 6:30, so a text that gave
    // it away would fail the comparisons.
    const AccidentSchedule s{kNow + 1, kNow + 900, 6 * 3600 + 30 * 60, kNow + 1000};
    AllocPointTable(1);
    g_pointCount = 1;
    plat::CopyText(g_points[1].key, "21");
    MakeTrain();

    // A copy of the template is passed, here and below, so whatever the call does to the text the
    // shared table keeps its placeholders.
    AccidentTexts rail = g_accidentTemplates[25];
    AddAccidentRail(PlatformRail(2), 1, 0, 0, 0, kAccidentGenerated, &s, &rail);
    const AccidentTexts* r = g_accidentRails[1].texts;
    EXPECT_EQ("非常停止装置　第2駅", Title(r));
    EXPECT_EQ("第2駅（線路4（上り））で非常停止です。", Text(r, kAccidentStatusText));
    EXPECT_EQ(" 6:30の復旧見込です。", Text(r, kAccidentExpectedText));

    AccidentTexts point = g_accidentTemplates[28];
    AddAccidentPoint(1, 0, kAccidentGenerated, &s, &point);
    EXPECT_EQ("21でポイント故障が発生しました。", Text(g_accidentPoints[1].texts, kAccidentStartText));

    AccidentTexts unit = g_accidentTemplates[30];
    AddAccidentUnit(1, 45, 0, kAccidentGenerated, &s, &unit);
    EXPECT_EQ("車両故障　01　45km/h", Title(g_accidentUnits[1].texts));
    // The train placeholder is still unfilled at this point. It is replaced only when a message is
    // issued, because it tells where the train is at that time; the recovery message in the
    // breakdown test shows it filled in.
    EXPECT_EQ("<編成情報>が車両故障です。45km/hまでしか出せません。車庫に収容して下さい。",
              Text(g_accidentUnits[1].texts, kAccidentStatusText));

    AccidentTexts station = g_accidentTemplates[35];
    AddAccidentStation(2, 7, 0, kAccidentGenerated, &s, &station);
    // A surge names its intermediate time, not the expected recovery.
    EXPECT_EQ(" 6:15の終了見込です。", Text(g_accidentStations[1].texts, kAccidentExpectedText));
    EXPECT_EQ(7, g_accidentStations[1].surgeFactor);

    // Texts are optional: an entry without them keeps a null pointer but has its schedule all the
    // same. This second unit also makes the list grow, and the last two checks make sure that the
    // first entry survives it.
    AddAccidentUnit(1, 0, 0, kAccidentPlanned, &s, nullptr);
    EXPECT_EQ(nullptr, g_accidentUnits[2].texts);
    EXPECT_EQ(kAccidentPlanned, g_accidentUnits[2].origin);
    EXPECT_EQ(kNow + 1000, g_accidentUnits[2].schedule->end);
    EXPECT_EQ(kAccidentGenerated, g_accidentUnits[1].origin);  // kept through the growth
    EXPECT_EQ(45, g_accidentUnits[1].speedLimit);
}

TEST_F(GenerationTest, ABetweenDisruptionCoversItsRailsAsOneGroup) {
    const AccidentSchedule s{kNow + 1, INT_MAX, INT_MAX, kNow + 900};
    AccidentTexts texts = g_accidentTemplates[4];
    // The place entry is backed by one rail entry per covered rail. The first rail entry leads the
    // group: it alone has the texts and the link back to the place entry, while the others point
    // to it with group link 1.
    const int b = AddAccidentBetween(1, 3, 0, 45, 0, kAccidentGenerated, &s, &texts);
    EXPECT_EQ(1, b);
    EXPECT_EQ("速度規制　大雨　45km/h　第1駅－第3駅", Title(g_accidentBetweens[1].texts));
    ASSERT_EQ(LastRail(), g_accidentRailCount);
    std::set<int> rails;
    for (int i = 1; i <= g_accidentRailCount; ++i) {
        const AccidentRail& r = g_accidentRails[i];
        rails.insert(r.rail);
        EXPECT_EQ(45, r.speedLimit);
        EXPECT_EQ(0, r.stopFlag);
        EXPECT_EQ(i == 1 ? b : 0, r.betweenLink);
        EXPECT_EQ(i == 1 ? 0 : 1, r.groupLink);
        EXPECT_EQ(i == 1, r.texts != nullptr);
    }
    EXPECT_EQ(static_cast<std::size_t>(LastRail()), rails.size());
    EXPECT_EQ("第1駅－第3駅間で大雨による45km/hの速度規制です。", Text(g_accidentRails[1].texts, kAccidentStatusText));
    // The clock has to reach the start before anything counts as active. The whole group then
    // counts as one disruption, however many rails it has.
    g_simTime = kNow + 1;
    EXPECT_EQ(1, CountActiveAccidents());
}

// ---- the generators ----------------------------------------------------------------------------

TEST_F(GenerationTest, TrackFailuresPickOnlyFittingRails) {
    struct Case {
        int device;
        void (*generate)();
        std::vector<int> rails;  // of the group made
        int stopFlag;
        const char* title;
    };
    // Rails 2 and 5 are the only candidates: every other rail is disrupted already, rail 5 has no
    // signal and rail 2's connection carries a point.
    const Case cases[] = {
        {0, GenerateSignalFailure, {5}, 1, "信号機故障　線路5（上り）"},
        {1, GenerateSignalFailure, {2}, 1, "信号機故障　線路2（上り）"},
        {1, GenerateRailBreak, {2}, 1, "線路破断　線路2（上り）"},
    };
    AllocPointTable(1);
    g_pointCount = 1;
    g_pRails[2].point = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ClearLists();
        g_mapSetting.SafetyDevice = c.device;
        SignalsOnly({1, 2, 3, 4, 6, 7});
        // Any value other than 0 marks a rail as disrupted; 99 refers to no entry in the lists.
        for (int r = 1; r <= g_railCount; ++r) g_rails[r].accident = (r == 2 || r == 5) ? 0 : 99;
        c.generate();
        ASSERT_EQ(static_cast<int>(c.rails.size()), g_accidentRailCount);
        EXPECT_EQ(c.rails[0], g_accidentRails[1].rail);
        EXPECT_EQ(c.stopFlag, g_accidentRails[1].stopFlag);
        EXPECT_EQ(kAccidentGenerated, g_accidentRails[1].origin);
        EXPECT_EQ(c.title, Title(g_accidentRails[1].texts));
    }
    // No candidate: nothing.
    ClearLists();
    for (int r = 1; r <= g_railCount; ++r) g_rails[r].accident = 99;
    // With no rail left to choose, a generator returns without adding anything.
    GenerateSignalFailure();
    GenerateRailBreak();
    GenerateEmergencyStop();
    EXPECT_EQ(0, g_accidentRailCount);
}

TEST_F(GenerationTest, AnEmergencyStopHoldsItsPlatformAndTheRailAfterItOpenEnded) {
    struct Case {
        int device, stopFlag;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 0}}) {
        SCOPED_TRACE(c.device);
        ClearLists();
        g_mapSetting.SafetyDevice = c.device;
        // Only station 2's platform is free; its rail leads on to rail 5 (this line has no twins).
        for (int r = 1; r <= g_railCount; ++r) g_rails[r].accident = r == PlatformRail(2) ? 0 : 99;
        // The rail after the platform is marked 99 too and still joins the group: only the
        // platform rail itself has to be free.
        GenerateEmergencyStop();
        ASSERT_EQ(2, g_accidentRailCount);
        EXPECT_EQ(PlatformRail(2), g_accidentRails[1].rail);
        EXPECT_EQ(PlatformRail(2) + 1, g_accidentRails[2].rail);
        EXPECT_EQ(1, g_accidentRails[2].groupLink);
        EXPECT_EQ(nullptr, g_accidentRails[2].texts);
        for (int i : {1, 2}) EXPECT_EQ(c.stopFlag, g_accidentRails[i].stopFlag);
        const AccidentSchedule& s = *g_accidentRails[1].schedule;
        // INT_MAX in both announced times leaves the recovery time open, although the real end
        // below is fixed.
        EXPECT_EQ(INT_MAX, s.intermediate);
        EXPECT_EQ(INT_MAX, s.expected);
        EXPECT_EQ(kNow + 1 + 180, s.end);  // 30 % of the middle base
        EXPECT_EQ("第2駅で非常停止装置が扱われました。", Text(g_accidentRails[1].texts, kAccidentStartText));
    }
}

TEST_F(GenerationTest, PointFailuresTakeAFreePoint) {
    MakePoints({"11", "12"});
    g_points[1].disruptionMark = 5;
    GeneratePointFailure();
    ASSERT_EQ(1, g_accidentPointCount);
    EXPECT_EQ(2, g_accidentPoints[1].point);
    EXPECT_EQ("ポイント故障　12", Title(g_accidentPoints[1].texts));
    // Generating only adds an entry; the mark is set by hand because no tick runs here. With both
    // points marked, the next call must add nothing.
    g_points[2].disruptionMark = 1;
    GeneratePointFailure();
    EXPECT_EQ(1, g_accidentPointCount);
}

TEST_F(GenerationTest, ABreakdownWithALimitNeverEndsByItself) {
    MakeTrain();
    GenerateTrainBreakdownLimit();
    ASSERT_EQ(1, g_accidentUnitCount);
    const AccidentUnit& u = g_accidentUnits[1];
    EXPECT_EQ(25, u.speedLimit);
    EXPECT_EQ(INT_MAX, u.schedule->end);
    EXPECT_EQ("車両故障　01　25km/h", Title(u.texts));
    // The jump passes over the start second, so the start message is never issued, but the next
    // tick still puts the breakdown in force. That is why the recovery message is the only one
    // expected below.
    g_simTime = 26 * 3600;
    Tick();
    EXPECT_EQ(1, g_trains[1].unitAccident);
    // Restoring returns the current clock time. The train is released and the message issued by
    // the tick that follows.
    EXPECT_EQ(26 * 3600 + 1, RestoreAllAccidents());
    Tick();
    EXPECT_EQ(0, g_trains[1].unitAccident);
    EXPECT_THAT(Messages(), ElementsAre("線路1停車中の101（普通 終点）編成の車両故障が復旧しました。"));

    ClearLists();
    GenerateTrainBreakdownStop();
    ASSERT_EQ(1, g_accidentUnitCount);
    EXPECT_EQ(0, g_accidentUnits[1].speedLimit);
    // The middle duration of 600 s, counted from the next second: 1 + 600.
    EXPECT_EQ(g_simTime + 601, g_accidentUnits[1].schedule->end);
}

TEST_F(GenerationTest, AbnormalNoiseComesInItsThreeOutcomes) {
    MakeTrain();
    g_trains[1].state = kStateRunning;
    g_useRandom = 1;
    std::set<std::string> seen;
    // Seeds are tried until each outcome has been seen; the bound keeps a missing outcome from
    // looping forever and lets the count at the end fail instead.
    for (unsigned seed = 1; seed < 200 && seen.size() < 3; ++seed) {
        ClearLists();
        model::SeedRandom(seed);
        GenerateAbnormalNoise();
        ASSERT_GE(g_accidentUnitCount, 1);
        const AccidentUnit& noise = g_accidentUnits[1];
        EXPECT_EQ(0, noise.speedLimit);
        if (g_accidentUnitCount == 1) {
            EXPECT_EQ("<編成情報>の異音の安全確認が終了しました。", Text(noise.texts, kAccidentEndText));
            seen.insert("checked");
            continue;
        }
        ASSERT_EQ(2, g_accidentUnitCount);
        EXPECT_EQ("", Text(noise.texts, kAccidentEndText));  // the failure's start follows at once
        const AccidentUnit& failure = g_accidentUnits[2];
        // The failure begins in the very second the noise ends, so the train is not free in
        // between. It is an entry of its own and no group member, so it has its own texts and end.
        EXPECT_EQ(noise.schedule->end, failure.schedule->start);
        EXPECT_EQ(0, failure.groupLink);
        if (failure.speedLimit > 0) {
            EXPECT_EQ(INT_MAX, failure.schedule->end);
            EXPECT_EQ("車両故障　01　" + std::to_string(failure.speedLimit) + "km/h", Title(failure.texts));
            seen.insert("limit");
        } else {
            EXPECT_LT(failure.schedule->end, INT_MAX);
            EXPECT_EQ("車両故障　01", Title(failure.texts));
            seen.insert("stop");
        }
    }
    EXPECT_EQ(3u, seen.size());
    // Only units of moving trains hear noises.
    ClearLists();
    g_trains[1].state = kStateReady;
    GenerateAbnormalNoise();
    EXPECT_EQ(0, g_accidentUnitCount);
}

TEST_F(GenerationTest, WeatherChangesItsLimitEveryPhaseAlsoWithoutRandomness) {
    // Without randomness every draw gives the same limit: a new one is still found.
    GenerateWeatherAccident(1);
    ASSERT_EQ(6, g_accidentBetweenCount);  // phases: the middle of 1..10
    const char* const titles[] = {"速度規制　大雨　25km/h　第2駅－第3駅", "運転見合わせ　大雨　第2駅－第3駅",
                                  "速度規制　大雨　25km/h　第2駅－第3駅", "運転見合わせ　大雨　第2駅－第3駅",
                                  "速度規制　大雨　25km/h　第2駅－第3駅", "運転見合わせ　大雨　第2駅－第3駅"};
    const char* const starts[] = {"第2駅－第3駅間で大雨による25km/hの速度規制です。",
                                  "第2駅－第3駅間は大雨による運転見合わせに変わりました。",
                                  "第2駅－第3駅間は大雨による25km/hの速度規制に変わりました。",
                                  "第2駅－第3駅間は大雨による運転見合わせに変わりました。",
                                  "第2駅－第3駅間は大雨による25km/hの速度規制に変わりました。",
                                  "第2駅－第3駅間で大雨による運転見合わせです。"};
    // The phases must join without a gap: each start equals the end before it, and the first is
    // the next second after kNow.
    int previousEnd = kNow + 1;
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const AccidentBetween& b = g_accidentBetweens[k];
        EXPECT_EQ(titles[k - 1], Title(b.texts));
        EXPECT_EQ(starts[k - 1], Text(b.texts, kAccidentStartText));
        // Only the last phase tells that the weather is over. The earlier ones end silently
        // because the start text of the next phase already announces the change.
        EXPECT_EQ(k == 6 ? "第2駅－第3駅間で大雨による運転見合わせが解除されました。" : "",
                  Text(b.texts, kAccidentEndText));
        EXPECT_EQ(previousEnd, b.schedule->start);
        EXPECT_EQ(INT_MAX, b.schedule->expected);
        previousEnd = b.schedule->end;
        if (k > 1) {
            EXPECT_NE(g_accidentBetweens[k - 1].speedLimit, b.speedLimit);
        }
    }

    // With random draws no phase repeats the limit before it either.
    g_useRandom = 1;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        ClearLists();
        model::SeedRandom(seed);
        GenerateWeatherAccident(seed % 2);
        for (int k = 2; k <= g_accidentBetweenCount; ++k) {
            EXPECT_NE(g_accidentBetweens[k - 1].speedLimit, g_accidentBetweens[k].speedLimit) << seed;
        }
    }
}

TEST_F(GenerationTest, WeatherUnderASetOfOneAspectIsOnePhase) {
    ResetSignalSets();
    SignalSetFiller filler;
    filler.Begin();
    // The only aspect left is a stop. A second phase would need a limit different from the first,
    // and no draw could ever give one, so the weather has to stay at a single phase.
    filler.Row(1, 0, 0, 255, 0, 0, "停止", "");
    GenerateWeatherAccident(0);
    ASSERT_EQ(1, g_accidentBetweenCount);
    EXPECT_EQ("運転見合わせ　強風　第2駅－第3駅", Title(g_accidentBetweens[1].texts));
    EXPECT_EQ("第2駅－第3駅間で強風による運転見合わせが解除されました。",
              Text(g_accidentBetweens[1].texts, kAccidentEndText));
}

TEST_F(GenerationTest, AWeatherRestoredInAnyPhaseAnnouncesThatItIsOver) {
    // Restored in the first, a middle and the last of its six phases (restrictions and suspensions
    // by turns): the end is told in the words of the phase in force.
    const char* const restrictionOver = "第2駅－第3駅間で大雨による速度規制が解除されました。";
    const char* const suspensionOver = "第2駅－第3駅間で大雨による運転見合わせが解除されました。";
    const std::pair<int, const char*> cases[] = {
        {1, restrictionOver}, {4, suspensionOver}, {5, restrictionOver}, {6, suspensionOver}};
    for (auto [phase, over] : cases) {
        SCOPED_TRACE(phase);
        ClearLists();
        // Messages and clock are reset for each case, so the message count below starts at zero.
        messages_.Clear();
        g_simTime = kNow;
        GenerateWeatherAccident(1);
        ASSERT_EQ(6, g_accidentBetweenCount);
        while (g_simTime < g_accidentBetweens[phase].schedule->start + 5) Tick();
        const std::vector<std::string> before = Messages();
        // One start message per phase begun: phase 4 gives four, as the empty end texts of phases
        // 1 to 3 add nothing.
        ASSERT_EQ(static_cast<size_t>(phase), before.size());
        RestoreAllAccidents();
        for (int k = 0; k < 3; ++k) Tick();
        std::vector<std::string> expected = before;
        expected.push_back(over);
        EXPECT_EQ(expected, Messages());
        for (int r = 1; r <= g_railCount; ++r) EXPECT_EQ(0, g_rails[r].accident) << r;
        EXPECT_EQ(0, CountActiveAccidents());
        // The later phases were called off: they neither start nor end.
        for (int k = 0; k < 30000; ++k) Tick();
        EXPECT_EQ(expected, Messages());
    }
}

TEST_F(GenerationTest, PassengerSurgesTakeAFreeStation) {
    g_useRandom = 1;
    model::SeedRandom(3);
    for (int k = 0; k < 3; ++k) {
        GeneratePassengerSurge();
        // The tick brings the surge into force before the next draw. Without it the station would
        // still look free and could be drawn twice.
        Tick();
    }
    ASSERT_EQ(3, g_accidentStationCount);
    std::set<int> stations;
    for (int i = 1; i <= 3; ++i) {
        stations.insert(g_accidentStations[i].station);
        EXPECT_GE(g_accidentStations[i].surgeFactor, 2);
        EXPECT_LE(g_accidentStations[i].surgeFactor, 19);
    }
    EXPECT_EQ(3u, stations.size());
    GeneratePassengerSurge();  // every station has one
    EXPECT_EQ(3, g_accidentStationCount);
}

TEST_F(GenerationTest, RandomDisruptionsReachEveryKind) {
    MakeTrain();
    g_trains[1].state = kStateRunning;
    MakePoints({"11"});
    g_useRandom = 1;
    std::set<std::string> kinds;
    for (unsigned seed = 1; seed < 400; ++seed) {
        ClearLists();
        // Rails are cleared for each seed so that every kind has candidates again.
        for (int r = 1; r <= g_railCount; ++r) g_rails[r].accident = 0;
        model::SeedRandom(seed);
        GenerateRandomAccident();
        // The between list is looked at first because a disruption between stations fills the rail
        // list too. The station list is not consulted: if a seed made a passenger surge, the
        // pointer would be null and the assertion would stop the test, so surges are not expected
        // from this generator.
        const AccidentTexts* t = g_accidentBetweenCount ? g_accidentBetweens[1].texts
                                 : g_accidentRailCount  ? g_accidentRails[1].texts
                                 : g_accidentPointCount ? g_accidentPoints[1].texts
                                 : g_accidentUnitCount  ? g_accidentUnits[1].texts
                                                        : nullptr;
        ASSERT_NE(nullptr, t) << seed;
        std::string title = t->text[kAccidentTitle];
        // The kind is the title up to the first full-width space. For weather that word is only
        // the restriction or the suspension, so wind and rain are searched for separately. The key
        // for a breakdown with a limit is made up here to tell it from one that stops the train.
        kinds.insert(title.substr(0, title.find("　")));
        if (title.find("強風") != std::string::npos) kinds.insert("強風");
        if (title.find("大雨") != std::string::npos) kinds.insert("大雨");
        if (title.find("km/h") != std::string::npos && title.find("車両故障") == 0) kinds.insert("車両故障速度");
    }
    EXPECT_EQ((std::set<std::string>{"信号機故障", "非常停止装置", "線路破断", "ポイント故障", "車両故障", "車両故障速度",
                                     "異音感知", "強風", "大雨", "速度規制", "運転見合わせ"}),
              kinds);
    // Without randomness: the middle, a breakdown that stops the train.
    ClearLists();
    g_useRandom = 0;
    GenerateRandomAccident();
    ASSERT_EQ(1, g_accidentUnitCount);
    EXPECT_EQ(0, g_accidentUnits[1].speedLimit);
}

TEST_F(GenerationTest, ByHandEveryKindIsMadeBelowTheLimitAndRefusedAtIt) {
    MakeTrain();
    g_trains[1].state = kStateRunning;
    MakePoints({"11"});
    // Only the address of this variable is used, as a window handle that is not null.
    int window = 0;
    struct Case {
        AccidentCommand command;
        int* count;
    };
    const Case cases[] = {
        {AccidentCommand::SignalFailure, &g_accidentRailCount},  {AccidentCommand::PointFailure, &g_accidentPointCount},
        {AccidentCommand::TrainBreakdownStop, &g_accidentUnitCount}, {AccidentCommand::StrongWind, &g_accidentBetweenCount},
        {AccidentCommand::PassengerSurge, &g_accidentStationCount},
    };
    for (const Case& c : cases) {
        ClearLists();
        EXPECT_EQ(1, GenerateAccidentByHand(&window, c.command));
        // At least one, not exactly one: strong wind adds an entry for each of its phases.
        EXPECT_GE(*c.count, 1);
    }
    EXPECT_TRUE(boxes_.shown().empty());
    // With a maximum of 0 the limit is reached even with empty lists, so the request is refused
    // with a message box and nothing is added. TearDown sets the maximum back to 10.
    g_accidentMax = 0;
    ClearLists();
    EXPECT_EQ(0, GenerateAccidentByHand(&window, AccidentCommand::HeavyRain));
    EXPECT_EQ(0, g_accidentBetweenCount);
    ASSERT_EQ(1u, boxes_.shown().size());
    EXPECT_EQ("同時発生数オーバー", boxes_.shown()[0].caption);
}

}  // namespace
}  // namespace simtest
