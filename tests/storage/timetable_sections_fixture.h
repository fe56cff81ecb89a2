// Fixture of the timetable, train, disruption and crew-text section tests: the map of the table
// section fixture plus signal sets, series with their tables, trains, units, a timetable that
// fills every timetable section, disruptions of all five kinds and crew texts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/dmode.h"
#include "model/passenger.h"
#include "model/signal_set.h"
#include "sections_fixture.h"
#include "storage/accident_sections.h"
#include "storage/crew_texts.h"
#include "storage/old_versions.h"
#include "storage/timetable_sections.h"
#include "storage/train_sections.h"

namespace sections_test {

// Builds on the map of SectionsTest and works in three stages: SetUp empties the tables and
// registers the section families, the Fill helpers write known records straight into the global
// tables, and Written or ReadSectionAt takes that data through a save or a registered reader. The
// records refer to each other by index, so changing a number in one helper usually means changing
// its partner in another.
class TimetableTest : public SectionsTest {
protected:
    // The lookups must come before the Register calls, since afterwards the slots would look
    // registered no matter what the driver had done.
    void SetUp() override {
        SectionsTest::SetUp();
        ClearTimetable();
        // The families of these sections, registered for the test when the driver does not
        // have them yet (and taken out again afterwards).
        for (int slot : kOwnSlots) registeredBefore_.push_back(storage::FindSection(slot) != nullptr);
        storage::RegisterTrainSections();
        storage::RegisterTimetableSections();
        storage::RegisterAccidentSections();
        storage::RegisterCrewSection();
        // Taking a slot out also takes its older-version conversions; put them back as the
        // driver attaches them.
        storage::RegisterOldVersionConversions();
    }
    void TearDown() override {
        // Entry i of registeredBefore_ belongs to kOwnSlots[i]. The loop is bounded by the
        // recorded answers, so a SetUp that stopped early takes out no slot it had not looked up.
        for (std::size_t i = 0; i < registeredBefore_.size(); ++i)
            if (!registeredBefore_[i]) storage::UnregisterSection(kOwnSlots[i]);
        // Reverse order of SetUp: the timetable data goes first, then the map fixture beneath it.
        ClearTimetable();
        SectionsTest::TearDown();
    }

    static constexpr int kOwnSlots[] = {
        kSecSignalSet,       kSecSignal,       storage::kSlotSeriesAccelerationTables,
        storage::kSlotSeriesCurveLimitTables,  kSecSeries,         kSecTrain,
        kSecUnit,            kSecDiagram,      kSecDEvent,         kSecDPattern,
        kSecDType,           kSecDMode,        kSecVelocity,       kSecRequireTime,
        kSecStopTime,        kSecPassenger,    kSecAccidentBetween, kSecAccidentRail,
        kSecAccidentPoint,   kSecAccidentUnit, kSecAccidentStation, kSecCrewMsg,
    };

    // The tables are globals that outlive a test, so this runs both before and after each one.
    // SetUp thereby copes with data left by some other fixture, and TearDown leaves none of this
    // one's.
    static void ClearTimetable() {
        ResetSignalSets();
        // Entries are released before the records are overwritten, because assigning an empty
        // Velocity would drop whatever the old record still held.
        FreeAllVelocityEntries();
        for (Velocity& v : g_velocities) v = Velocity{};
        g_velocityCount = 0;
        for (DType& d : g_dTypes) d = DType{};
        g_dTypeLast = 0;
        for (DPattern& p : g_dPatterns) p = DPattern{};
        g_dPatternCount = 0;
        ResetDModes();
        FreeStopTimes();
        FreePassengerDemands();
        std::memset(g_crewMessages, 0, sizeof g_crewMessages);
        // A hook set by one test must not be called in the next.
        storage::g_countSeriesUseHook = nullptr;
    }

    // ---- the whole data set ----

    void FillEverything() {
        // The map comes first, because the later helpers use its rails, stations, targets and
        // sounds by number. FillSeries, for one, sets only its own fields of g_series and relies
        // on the sounds already being there.
        FillEverySection();
        FillSignals();
        FillSeries();
        FillTrainsAndUnits();
        FillDiagrams();
        FillReferenceTables();
        FillAccidents();
        FillCrewTexts();
    }

    static void FillSignals() {
        g_signalSetCount = 3;
        const char* names[3][2] = {{"５現示", "５現示信号機"}, {"入換", "入換信号機"}, {"３現示", "３現示信号機"}};
        // Records count from 1 while the names array counts from 0, hence k - 1. The codes become
        // 10, 20 and 30, so a code mistaken for an index shows up.
        for (int k = 1; k <= 3; ++k) {
            g_signalSets[k].code = 10 * k;
            SetText(g_signalSets[k].name, sizeof g_signalSets[k].name, names[k - 1][0]);
            SetText(g_signalSets[k].secondName, sizeof g_signalSets[k].secondName, names[k - 1][1]);
        }
        // Rows are added set by set, from the highest range down. In set 1 the ranges join without
        // a gap: 75 to 1023, 45 to 75, 25 to 45 and 0 to 25. Set 2 has a single row with both
        // bounds 0.
        SignalSetFiller f;
        f.Begin();
        f.Row(1, 75, 1023, 0, 255, 0, "進行", "Signal____G.bmp");
        f.Row(1, 45, 75, 0, 200, 80, "減速", "Signal_Y__G.bmp");
        f.Row(1, 25, 45, 255, 255, 0, "注意", "Signal___Y_.bmp");
        f.Row(1, 0, 25, 255, 0, 0, "停止", "Signal__R__.bmp");
        f.Row(2, 0, 0, 255, 0, 0, "停止", "Shunt_R.bmp");
        f.Row(3, 110, 1023, 0, 255, 0, "進行", "Signal____G.bmp");
        f.Row(3, 0, 110, 255, 0, 0, "停止", "Signal__R__.bmp");
    }

    // Returns a new[] array with one element more than the pairs given, closed by a {0, 0} pair.
    // The caller stores the pointer in a series and sets the count itself, without the closing
    // pair: three pairs make four elements and a count of 3.
    static SeriesPair* Pairs(std::initializer_list<SeriesPair> pairs) {
        auto* t = new SeriesPair[pairs.size() + 1];
        std::copy(pairs.begin(), pairs.end(), t);
        t[pairs.size()] = SeriesPair{0, 0};
        return t;
    }

    // Two series (their sounds come from the map fixture), with tables.
    static void FillSeries() {
        // Most values derive from i so that the two series differ. Series 1 gets 4 cars, length
        // 160, 12 doors and capacity 560; series 2 gets 6 cars, length 240, 18 doors and capacity
        // 840.
        for (int i = 1; i <= 2; ++i) {
            Series& s = g_series[i];
            s.dataVersion = 1230;
            s.cars = 2 + 2 * i;
            s.length = 40 * s.cars;
            s.doorCount = 3 * s.cars;
            s.doorWidth = 1300;
            s.capacity = 140 * s.cars;
            s.maxLoadRate = 250;
            s.maxSpeed = 100 + 10 * i;
            s.electrification[3] = 1;
            s.electrification[5] = i - 1;
            s.gauge = 1067;
            // Three groups of three: turnaround, coupling, splitting. Only splitting adds i,
            // giving 46, 66, 86 for series 1 and 47, 67, 87 for series 2.
            const int times[9] = {30, 60, 75, 40, 60, 80, 45, 65, 85};
            for (int k = 0; k < 3; ++k) {
                s.turnaroundTime[k] = times[k];
                s.couplingTime[k] = times[3 + k];
                s.splittingTime[k] = times[6 + k] + i;
            }
            s.acceleration = 2867;
            s.serviceBrake[0] = 1024, s.serviceBrake[1] = 2048, s.serviceBrake[2] = 3584;
            s.atcBrake = 3072;
            s.emergencyBrake = 4608 + i;
            s.useCharacteristic = 1;
            s.trainMass = 140;
            s.motorCount = 8;
            s.inertiaFactor = 0.09;
            s.resistanceA = 1.32;
            s.resistanceB = 0.0164;
            s.resistanceC = 0.028;
            s.resistanceD = 0.0078;
            s.curveResistance = 800.0;
            s.keepCount = i;
            // Only the last part differs between the series, 31 against 32, so mixed-up stamps are
            // noticed.
            const int stamp[6] = {2023, 4, 1, 9, 5, 30 + i};
            for (int k = 0; k < 6; ++k) s.fileTime[k] = stamp[k];
            s.runningSoundSpeed = 90;
            SetText(s.shortName, sizeof s.shortName, i == 1 ? "V10" : "V20");
            SetText(s.name, sizeof s.name, i == 1 ? "V10形" : "V20形");
            SetText(s.image, sizeof s.image, i == 1 ? "v10.bmp" : "v20.bmp");
            SetText(s.image16, sizeof s.image16, i == 1 ? "v10_16.bmp" : "");
        }
        // Series 2 is given a curve limit table but no acceleration table, which covers a series
        // that has only one of the two. Each count must match the pairs listed beside it.
        g_series[1].accelerationTable = Pairs({{10240, 300}, {51200, 200}, {112640, 100}});
        g_series[1].accelerationCount = 3;
        g_series[1].curveLimitTable = Pairs({{400, 70}, {800, 95}});
        g_series[1].curveLimitCount = 2;
        g_series[2].curveLimitTable = Pairs({{300, 60}});
        g_series[2].curveLimitCount = 1;
    }

    static void FillTrainsAndUnits() {
        AllocTrainTable(2);
        g_trainCount = 2;
        g_trains[1].diagram = 1, g_trains[1].headRail = 1, g_trains[1].firstUnit = 1;
        SetText(g_trains[1].name, sizeof g_trains[1].name, "1列車");
        // The negative diagram number covers the signed form of the reference: its magnitude is
        // diagram 4, which FillDiagrams creates later.
        g_trains[2].diagram = -4, g_trains[2].headRail = 4, g_trains[2].firstUnit = 3;
        SetText(g_trains[2].name, sizeof g_trains[2].name, "回送");

        AllocUnitTable(3);
        g_unitCount = 3;
        // Element 0 is a placeholder so that indexes match g_units. Units 1 and 2 name each other
        // in their third and fourth values (0, 2 and 1, 0), while unit 3 has 0 in both; the
        // trains' firstUnit values 1 and 3 are the heads of these two chains.
        const Unit units[4] = {{}, {1, 1, 0, 2, 1, "V1編成", 0, nullptr, nullptr},
                               {2, 1, 1, 0, 2, "V2編成", 0, nullptr, nullptr},
                               {4, 2, 0, 0, 1, "V3編成", 0, nullptr, nullptr}};
        for (int u = 1; u <= 3; ++u) CopyUnit(&g_units[u], &units[u]);
    }

    // Copies the events in the order given into the list allocated for diagram d. Nothing is
    // appended and the length is not checked, so the caller must supply the closing DEV_END and
    // stay within the size AllocDEventList provides.
    static void SetEvents(int d, std::initializer_list<DEvent> events) {
        DEvent* list = AllocDEventList(&g_diagrams[d]);
        int k = 0;
        for (const DEvent& e : events) list[k++] = e;
    }

    // Diagrams 1, 2 (coupled to 1), 4 and 5 (a pattern's template); 3 is a working copy of the
    // dia editing, which a save leaves out.
    static void FillDiagrams() {
        AllocDiagramTable(5);
        g_diagramCount = 5;
        for (int d = 1; d <= 5; ++d) {
            Diagram& g = g_diagrams[d];
            // Diagrams 1 to 3 get direction 1, 4 and 5 get direction 2. These shared values are
            // set first so that the blocks below can override single fields, such as d2.velocity
            // or d4.crew.
            g.direction = d <= 3 ? 1 : 2;
            g.crew = 1, g.patternChanged = 1, g.velocity = 1, g.reserved12 = 1, g.coupledApplyAll = 1;
            g.dType = d == 4 ? 2 : 1;
        }
        Diagram& d1 = g_diagrams[1];
        // The coupling is stored on both sides: rearCoupled = 2 here and frontCoupled = 1 in
        // diagram 2. Change them together.
        d1.destTarget = 2, d1.serialOrder = 1, d1.nextDiagram = 4, d1.rearCoupled = 2;
        SetText(d1.trainNumber, sizeof d1.trainNumber, "101M");
        SetText(d1.destText, sizeof d1.destText, "中");
        SetText(d1.nickname, sizeof d1.nickname, "快速号");
        // The comma is part of the text, so a section that separates fields with commas has to
        // keep it from splitting the row.
        SetText(d1.remarks, sizeof d1.remarks, "備考,コンマ");
        Diagram& d2 = g_diagrams[2];
        // The reserved fields get distinct values, 1, 2 and 7, so that a swapped or dropped column
        // is visible.
        d2.frontCoupled = 1, d2.velocity = 2, d2.reserved2 = 1, d2.reserved3 = 2, d2.reserved16 = 7;
        SetText(d2.trainNumber, sizeof d2.trainNumber, "101M");
        Diagram& d3 = g_diagrams[3];
        d3.editLink = -1;
        SetText(d3.trainNumber, sizeof d3.trainNumber, "作業");
        Diagram& d4 = g_diagrams[4];
        d4.appliedPattern = 1, d4.carNumber = 3, d4.destTarget = -1, d4.crew = 0, d4.serialOrder = 2;
        SetText(d4.trainNumber, sizeof d4.trainNumber, "102M");
        SetText(d4.destText, sizeof d4.destText, "東");
        Diagram& d5 = g_diagrams[5];
        // Shares editLink = -1 with the working copy in diagram 3; patternTemplate is what sets
        // the two apart.
        d5.patternTemplate = 1, d5.editLink = -1, d5.patternChanged = 0;
        SetText(d5.trainNumber, sizeof d5.trainNumber, "P01");

        // Includes a header event at the same time as the departure and a point passage with time
        // 0, so times in a list do not simply rise.
        SetEvents(1, {{1, 21600, DEV_HEADER}, {1, 21600, DEV_DEPARTURE}, {3, 0, DEV_POINT_PASSAGE},
                      {3, 21780, DEV_ARRIVAL}, {3, 21840, DEV_DEPARTURE}, {5, 22000, DEV_ARRIVAL},
                      {5, 22000, DEV_END}});
        SetEvents(2, {{1, 21600, DEV_DEPARTURE}, {3, 21800, DEV_PASS}, {5, 22000, DEV_ARRIVAL}, {5, 22000, DEV_END}});
        SetEvents(3, {{2, 100, DEV_DEPARTURE}, {2, 100, DEV_END}});
        // Times are seconds from midnight and run on past 86400: 90000 is 25:00, an hour into the
        // next day.
        SetEvents(4, {{6, 90000, DEV_DEPARTURE}, {4, 90300, DEV_OPERATIONAL_STOP}, {2, 90600, DEV_ARRIVAL},
                      {2, 90600, DEV_END}});
        SetEvents(5, {{2, 30000, DEV_DEPARTURE}, {6, 30600, DEV_ADJUSTMENT}, {6, 30660, DEV_ARRIVAL},
                      {6, 30660, DEV_END}});
    }

    static void SetDType(int i, int service, int pen, int width, std::uint32_t colour, const char* letter,
                         const char* shortName, const char* name, const char* extra1, const char* extra2) {
        DType& d = g_dTypes[i];
        d.passengerService = service;
        d.lineStyle.nPenStyle = pen;
        d.lineStyle.nPointWidth = width;
        d.lineStyle.colour = colour;
        SetText(d.letterName, sizeof d.letterName, letter);
        SetText(d.shortName, sizeof d.shortName, shortName);
        SetText(d.name, sizeof d.name, name);
        SetText(d.extraName1, sizeof d.extraName1, extra1);
        SetText(d.extraName2, sizeof d.extraName2, extra2);
    }

    static void FillReferenceTables() {
        g_dPatternCount = 2;
        // The leading 5 is the template diagram from FillDiagrams, and 30000 is the time of its
        // first event. Diagram 4 names this pattern through appliedPattern = 1. Pattern 2 covers
        // zeros and an empty text.
        g_dPatterns[1] = DPattern{5, 2, 600, 30000, "P1", "日中パターン"};
        g_dPatterns[2] = DPattern{0, 0, 0, 0, "P2", ""};

        g_dTypeLast = 3;
        SetDType(1, 1, 0, 250, 0x0000FF, "普", "普通", "普通列車", "L", "各停");
        SetDType(2, 1, 1, 500, 0x1E140A, "快", "快速", "快速列車", "", "");
        SetDType(3, 0, 2, 125, 0x808080, "回", "回送", "回送列車", "", "");

        g_dModeCount = 2;
        g_dModes[1] = DMode{1, 1, "全線"};
        g_dModes[2] = DMode{0, 0, "東区間"};

        g_velocityCount = 2;
        for (int v = 1; v <= 2; ++v) {
            InitVelocity(&g_velocities[v]);
            g_velocities[v].measuringSeries = v;
            g_velocities[v].maxSpeed = v == 1 ? 110 : 95;
            SetText(g_velocities[v].name, sizeof g_velocities[v].name, v == 1 ? "V10" : "V20");
            SetText(g_velocities[v].shortName, sizeof g_velocities[v].shortName, v == 1 ? "V10 4両" : "V20 6両");
        }
        // The first and last calls differ only in the fourth argument and the time, 200 against
        // 240, so losing that argument would make them collide. The others cover times above an
        // hour (3700) and above a day (90000).
        StoreRequireTime(1, 3, 2, 1, 200);
        StoreRequireTime(3, 5, 2, 1, 3700);
        StoreRequireTime(5, 7, 3, 1, 90000);
        StoreRequireTime(1, 3, 2, 2, 240);

        // The table is owned through new[], so the old one is released the same way. Records start
        // at index 0 here, and the capacity of 3 leaves out the empty fourth element at the end.
        delete[] g_stopTimes;
        g_stopTimes = new StopTime[4]{{1, 0, 0, 30, 0, 0}, {0, 3, 1, 120, 1, 2}, {2, 0, 0, 45, 2, 0}, {}};
        g_stopTimeCapacity = 3;

        ResetPassengerDemands();
        AppendPassengerEntry(Passenger{1, 2, 21600, 300});
        AppendPassengerEntry(Passenger{1, 0, 36000, 120});
        AppendPassengerEntry(Passenger{2, 1, 90000, 50});
    }

    // Returns a new object that the disruption record it is assigned to holds by pointer. The
    // parameter order is the index order of text, 0 to 4.
    static AccidentTexts* Texts(const char* title, const char* start, const char* status, const char* expected,
                                const char* end) {
        auto* t = new AccidentTexts{};
        const char* all[5] = {title, start, status, expected, end};
        for (int k = 0; k < 5; ++k) SetText(t->text[k], sizeof t->text[k], all[k]);
        return t;
    }
    // Fills just the first schedule element when given a record's array. A start of 36000 (10:00)
    // gives 36600, 37200 and 39600; 37200 is the 10:20 quoted in the text of the first disruption,
    // so the offsets and that text belong together.
    static void Schedule(AccidentSchedule* s, int start) { *s = AccidentSchedule{start, start + 600, start + 1200, start + 3600}; }

    static void FillAccidents() {
        AllocAccidentSectionList(g_accidentBetweens, g_accidentBetweenCapacity, 1);
        g_accidentBetweenCount = 1;
        AccidentBetween& b = g_accidentBetweens[1];
        b.targetA = 1, b.targetB = 2, b.speedLimit = 0, b.origin = kAccidentPlanned;
        Schedule(b.schedule, 36000);
        b.texts = Texts("運転見合わせ　東－中", "東－中間で運転見合わせです。", "東－中間で運転見合わせです。",
                        "10:20の復旧見込です。", "東－中間で運転見合わせが解除されました。");

        AllocAccidentSectionList(g_accidentRails, g_accidentRailCapacity, 2);
        g_accidentRailCount = 2;
        for (int r = 1; r <= 2; ++r) {
            AccidentRail& a = g_accidentRails[r];
            // Gives rails 3 and 4. groupLink is 0 for the first record and 1 for the second, which
            // ties it to record 1, and both point to the between-stations disruption 1 filled
            // above.
            a.rail = 2 + r, a.stopFlag = 1, a.groupLink = r - 1, a.betweenLink = 1, a.origin = kAccidentPlanned;
            Schedule(a.schedule, 36000);
        }
        // Only the first record of a group owns texts.
        g_accidentRails[1].texts = Texts("信号機故障　中1,中2", "", "", "", "");

        AllocAccidentPointList(g_accidentPoints, g_accidentPointCapacity, 1);
        g_accidentPointCount = 1;
        g_accidentPoints[1].point = 2, g_accidentPoints[1].origin = kAccidentPlanned;
        Schedule(g_accidentPoints[1].schedule, 40000);
        g_accidentPoints[1].texts = Texts("ポイント故障　ポ2", "ポ2でポイント故障が発生しました。", "", "", "復旧");

        AllocAccidentTargetList(g_accidentUnits, g_accidentUnitCapacity, 1);
        g_accidentUnitCount = 1;
        g_accidentUnits[1].unit = 2, g_accidentUnits[1].speedLimit = 45, g_accidentUnits[1].origin = kAccidentPlanned;
        Schedule(g_accidentUnits[1].schedule, 50000);
        g_accidentUnits[1].texts = Texts("車両故障　V2編成　45km/h", "<編成情報>で車両故障が発生しました。", "", "", "");

        AllocAccidentTargetList(g_accidentStations, g_accidentStationCapacity, 1);
        g_accidentStationCount = 1;
        g_accidentStations[1].station = 1, g_accidentStations[1].surgeFactor = 150;
        g_accidentStations[1].origin = kAccidentGenerated;
        Schedule(g_accidentStations[1].schedule, 60000);
        // Must follow Schedule, which overwrites the whole element. The largest 32-bit int covers
        // an end time to which nothing can be added without overflow.
        g_accidentStations[1].schedule->end = 2147483647;
        g_accidentStations[1].texts = Texts("旅客急増　東駅", "", "東駅が旅客急増です。", "", "");
    }

    // Fills scattered slots and leaves those between empty, as ClearTimetable zeroed them, so a
    // text stored under the wrong number is caught.
    static void FillCrewTexts() {
        SetText(g_crewMessages[0], storage::kCrewMessageSize, "次は<次駅>です。");
        SetText(g_crewMessages[28], storage::kCrewMessageSize, "ＡＴＣ信号が変わります");
        SetText(g_crewMessages[42], storage::kCrewMessageSize, "<延発分>分遅れて発車します。");
        SetText(g_crewMessages[47], storage::kCrewMessageSize, "ドアが閉まります。");
    }

    // The one warning box of a read, or "" when none was shown.
    std::string Warning() const {
        // Joins the texts of all boxes with the warning caption, so a second warning makes an
        // exact comparison fail. Boxes with other captions, such as errors, are ignored here.
        std::string text;
        for (const auto& b : Boxes())
            if (b.caption == "ファイル読み込み警告") text += b.text;
        return text;
    }

    // The text of the filled data, ready to be edited section by section.
    SectionedText Written() {
        FillEverything();
        return SectionedText(Lf(Save("base.kqp")));
    }

    // Changes the first occurrence only, so from must be specific enough to hit the intended row.
    // When it is not found the test is marked failed and s stays unchanged, but only this helper
    // returns; the caller carries on.
    static void Replace(std::string& s, const std::string& from, const std::string& to) {
        std::size_t at = s.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
    }

    // Reads one section file (in the folder the section paths name) at a given data version
    // through its registered reader; the problems it found go to problems_.
    bool ReadSectionAt(int slot, int version, const std::string& file, const std::string& rows) {
        // Rows are passed with plain \n and written in the on-disk form. No table is cleared
        // beforehand, so a test that needs an empty start must see to it.
        WriteRaw(file, storage_test::Crlf(rows));
        storage::ReadContext ctx(nullptr, version);
        const storage::SectionDef* def = storage::FindSection(slot);
        EXPECT_NE(def, nullptr);
        // EXPECT_NE does not stop the function, so the null check here keeps an unregistered slot
        // from being dereferenced and returns false instead.
        bool ok = def && def->read(ctx);
        problems_ = ctx.Problems();
        return ok;
    }
    // Replaced by each ReadSectionAt call, whether or not it succeeded, so check it before the
    // next read.
    std::vector<std::string> problems_;

private:
    std::vector<bool> registeredBefore_;
};

}  // namespace sections_test
