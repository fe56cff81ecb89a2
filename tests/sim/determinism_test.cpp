// Without randomness ("/norand") a dia file runs the same way every time: two runs of one file
// give the same run records, byte for byte, and a run goes on from its restored states as it
// would have without them.
#include <gtest/gtest.h>

#include <string>

#include "model/random.h"
#include "platform/fs/path.h"
#include "sim/day_run.h"
#include "sim/passenger_index.h"
#include "sim/passenger_routes.h"
#include "sim/point_control.h"
#include "sim/route_requests.h"
#include "sim/running_helpers.h"
#include "sim/signal_aspects.h"
#include "sim/sim_control_fixture.h"
#include "sim/track_networks.h"
#include "sim/train_state.h"
#include "velmora_source_paths.h"

namespace {

using simtest::ControlTest;
using simtest::kDeparture;
using simtest::PlatformRail;

class Determinism : public ControlTest {
protected:
    // Every unit's run records as raw bytes, then the log window's ring.
    static std::string RecordBytes() {
        std::string bytes;
        for (int u = 1; u <= g_unitCount; ++u) {
            const RunRecord* begin = nullptr;
            const int n = UnitRunRecords(g_units[u], &begin);
            bytes.append(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(n) * sizeof(RunRecord));
        }
        bytes.append(reinterpret_cast<const char*>(g_logEntries), sizeof g_logEntries);
        return bytes;
    }

    // The days the checks below run as the headless tool runs them: the shipped sample line's
    // whole day and the benchmark line's first hours.
    struct CheckedDay {
        const char* file;
        int until;
    };
    static constexpr CheckedDay kCheckedDays[] = {
        {"/data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb", 24 * 3600 - 1},
        {"/data/dia_data/VelmoraBenchmarkLine.kqb", 6 * 3600 + 1800}};
    // Opens a shipped file without randomness, its arrival rollback points written to files.
    void OpenForDayRun(const char* file) {
        std::string path;
        ASSERT_TRUE(plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + file, &path));
        g_useRandom = 0;
        ASSERT_EQ(1, vm_.OpenDataFile(path.c_str(), nullptr, nullptr, &owner_));
        stack_.RollBackFile = 1;
        stack_.RollBackTrain = 1;
    }

    // Loads the file and runs it to 7:00; returns the records.
    std::string Run(const std::string& file) {
        EXPECT_EQ(1, vm_.OpenDataFile(file.c_str(), nullptr, nullptr, &owner_));
        const DayRunResult r = RunDay(vm_, 7 * 3600, &owner_);
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(2, r.finishedDias);
        return RecordBytes();
    }

    // The running state as the snapshot text gives it (with run records), the station rows down
    // to their passenger totals: their routes are searched again from a restored time.
    static std::string RunningState() {
        Snapshot* s = NewSnapshot(1);
        CaptureSnapshot(s);
        std::string text = Fingerprint(s);
        DestroySnapshot(s);
        const std::size_t stations = text.find("\r\nstation,"), rails = text.find("\r\nrail,");
        EXPECT_NE(std::string::npos, stations);
        EXPECT_NE(std::string::npos, rails);
        if (stations != std::string::npos && rails != std::string::npos && stations < rails) text.erase(stations, rails - stations);
        for (int st = 1; st <= g_stationCount; ++st)
            text += plat::Format("%d %lld %lld %lld\n", st, static_cast<long long>(g_stations[st].waitingTotal),
                                 static_cast<long long>(g_stations[st].generatedTotal),
                                 static_cast<long long>(g_stations[st].alightedTotal));
        return text;
    }

    // Restores of the shipped line's own states find nothing to hold, clear or cut.
    bool RestoreWarned() const {
        for (const auto& b : boxes_.shown())
            if (b.caption == "ファイル読み込み警告") return true;
        return false;
    }

    void OpenSampleLine() {
        std::string path;
        ASSERT_TRUE(plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb", &path));
        g_useRandom = 0;
        ASSERT_EQ(1, vm_.OpenDataFile(path.c_str(), nullptr, nullptr, &owner_));
    }
};

TEST_F(Determinism, TwoRunsOfOneFileWithoutRandomnessGiveTheSameRunRecords) {
    // Four stations. The first train is due to leave station 2 when it arrives there, so its
    // dwell (boarding, bell, doors) decides its departure; a second train leaves station 3 ahead
    // of it and ends at station 4.
    simtest::FreeLine();
    simtest::LinePlan plan;
    plan.stations = 4;
    simtest::BuildLine(plan);
    const int first = simtest::AddDiagram("101", {{PlatformRail(1), kDeparture, DEV_DEPARTURE},
                                                  {PlatformRail(2), kDeparture + 100, DEV_ARRIVAL},
                                                  {PlatformRail(2), kDeparture + 100, DEV_DEPARTURE},
                                                  {PlatformRail(3), kDeparture + 300, DEV_ARRIVAL}});
    const int second = simtest::AddDiagram("201", {{PlatformRail(3), kDeparture + 30, DEV_DEPARTURE},
                                                   {PlatformRail(4), kDeparture + 250, DEV_ARRIVAL}});
    simtest::AddTrain(first, PlatformRail(1));
    simtest::AddTrain(second, PlatformRail(3));
    simtest::Settle();
    g_startTime = kDeparture - 300;
    g_simTime = g_startTime;
    const std::string file = temp_.In("line.kqp");
    ASSERT_EQ(1, vm_.SaveDiaData(file.c_str(), nullptr, 0, nullptr, &owner_));

    g_useRandom = 0;
    const std::string once = Run(file);
    const std::string again = Run(file);
    ASSERT_GT(once.size(), sizeof g_logEntries);
    EXPECT_EQ(once, again);

    // With randomness the dwell varies, and so do the records: the comparison above can fail.
    g_useRandom = 1;
    model::SeedRandom(1);
    const std::string seeded = Run(file);
    model::SeedRandom(2);
    EXPECT_NE(seeded, Run(file));
}

// The shipped sample line in its morning rush: on from 7:00 to 7:30 straight, then from the
// rollback point taken at 7:00 (written to its file and read back, as the rollback dialog restores
// it), then from executed data saved at 7:00 and opened again. Every train, unit, dia, point,
// lever, rail and disruption and every run record is as the straight run left them; of the
// stations, whose passengers' routes are searched again from the restored time on both ways
// back, the passenger totals.
TEST_F(Determinism, ARunGoesOnFromItsRestoredStatesAsWithoutThem) {
    OpenSampleLine();
    vm_.StartSimulation(&owner_);
    ASSERT_EQ(1, g_simRunning);
    const int at = 7 * 3600, until = at + 1800;
    while (g_simTime < at) RunSimulatedSecond(&vm_);
    stack_.RollBackFile = 1;
    const int point = AddManualRollbackPoint(&stack_);
    ASSERT_GE(point, 0);
    ASSERT_NE('\0', stack_.entries[point].fileName[0]);
    Snapshot* now = NewSnapshot(1);
    CaptureSnapshot(now);
    const std::string executed = temp_.In("rush.kqe");
    ASSERT_EQ(1, vm_.SaveDiaData(temp_.In("rush.kqp").c_str(), executed.c_str(), 0, now, &owner_));
    DestroySnapshot(now);

    // The state at `until`.
    auto runOn = [&] {
        while (g_simTime < until && !g_simError) RunSimulatedSecond(&vm_);
        return RunningState();
    };
    const std::string straight = runOn();
    ASSERT_EQ(until, g_simTime);

    ASSERT_EQ(1, RollBackToEntry(&stack_, point, &owner_));
    ASSERT_EQ(at, g_simTime);
    SearchCurrentPassengerRoutes(&vm_);
    UpdateSignals();
    EXPECT_EQ(straight, runOn());

    ASSERT_EQ(1, vm_.OpenDataFile(executed.c_str(), nullptr, nullptr, &owner_));
    ASSERT_EQ(at, g_simTime);
    vm_.StartSimulation(&owner_);
    EXPECT_EQ(straight, runOn());
    EXPECT_FALSE(RestoreWarned());
}

// The points taken as trains arrive at the end of their dias in the sample line's morning: the
// run goes on from each of them (read back from its file) to 7:30 as it went on without the
// rollback. The point holds the state of the whole second the train arrived in, every train
// moved in it, and the arriving train on its way to its next dia.
TEST_F(Determinism, ARunGoesOnFromItsArrivalRollbackPointsAsWithoutThem) {
    OpenSampleLine();
    stack_.RollBackFile = 1;
    stack_.RollBackTrain = 1;
    vm_.StartSimulation(&owner_);
    ASSERT_EQ(1, g_simRunning);
    const int until = 7 * 3600 + 1800;
    while (g_simTime < until) RunSimulatedSecond(&vm_);
    const std::string straight = RunningState();
    // The runs from the points take no points of their own: each goes from its point as taken.
    stack_.RollBackTrain = 0;
    int tried = 0;
    for (int i = 0; i < stack_.count; ++i) {
        const RollbackEntry& e = stack_.entries[i];
        if (e.kind != kRollbackArrival) continue;
        SCOPED_TRACE(e.label);
        ASSERT_NE('\0', e.fileName[0]);
        const int subject = e.subject, at = e.time;
        ASSERT_EQ(1, RollBackToEntry(&stack_, i, &owner_));
        ASSERT_EQ(at, g_simTime);
        // The arriving train is already on its next dia (or waits for its coupling partner).
        const Train& arrived = g_trains[subject];
        EXPECT_TRUE(arrived.event->kind != DEV_END || arrived.state == kStateCoupleWait);
        SearchCurrentPassengerRoutes(&vm_);
        UpdateSignals();
        while (g_simTime < until && !g_simError) RunSimulatedSecond(&vm_);
        EXPECT_EQ(straight, RunningState());
        ++tried;
    }
    EXPECT_GE(tried, 8);
    EXPECT_FALSE(RestoreWarned());
}

// Days run as the headless tool runs them, in one quiet stretch, with the arrival rollback points
// written to their files. The timetable index and the points' captures trust the diagrams' notes
// (and the captures the trains' and stations' stamps) there; with their checks on they also compare
// everything, and find nothing the notes missed.
TEST_F(Determinism, TheDiagramNotesOfARunDayMissNothing) {
    passenger::TimetableIndex::CheckNotes(true);
    CheckCaptureNotes(true);
    for (const CheckedDay& day : kCheckedDays) {
        SCOPED_TRACE(day.file);
        ASSERT_NO_FATAL_FAILURE(OpenForDayRun(day.file));
        const unsigned long long indexMissed = passenger::TimetableIndex::NoteMisses();
        const unsigned long long captureMissed = CaptureNoteMisses();
        const unsigned long long trains = CapturedTrains(), copied = CapturedTrainEntries();
        const unsigned long long kinds = CapturedStationKinds(), arrays = CapturedStationEntries();
        const DayRunResult r = RunDay(vm_, day.until, &owner_);
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.stopped);
        EXPECT_GT(r.finishedDias, 0);
        EXPECT_EQ(indexMissed, passenger::TimetableIndex::NoteMisses());
        EXPECT_EQ(captureMissed, CaptureNoteMisses());
        // The trains' rider stamps were trusted for some of the records, and checked there.
        EXPECT_LT(CapturedTrainEntries() - copied, CapturedTrains() - trains);
        // So were the stations' stamps, kind by kind.
        EXPECT_LT(CapturedStationEntries() - arrays, CapturedStationKinds() - kinds);
    }
    passenger::TimetableIndex::CheckNotes(false);
    CheckCaptureNotes(false);
}

// The same days with the trains' kept paths, the networks of track and the points the control
// serves checked: every kept walk and start the notes call unchanged is walked again, every throw
// and route asks every train as well, every second every point is looked at, and nothing
// differs.
TEST_F(Determinism, TheKeptPathsAndTrackNetworksOfARunDayMissNothing) {
    for (const CheckedDay& day : kCheckedDays) {
        SCOPED_TRACE(day.file);
        ASSERT_NO_FATAL_FAILURE(OpenForDayRun(day.file));
        SetKeptPathCheck(true);
        sim::SetTrackNetworkCheck(true);
        SetLivePointCheck(true);
        SetRunningHeadCheck(true);
        SetNeededLeverCheck(true);
        const DayRunResult r = RunDay(vm_, day.until, &owner_);
        EXPECT_TRUE(r.started);
        EXPECT_GT(r.finishedDias, 0);
        EXPECT_GT(KeptPathCheckCounts().checked, 0);
        EXPECT_GT(KeptPathCheckCounts().passedBy, 0);
        EXPECT_EQ(0, KeptPathCheckCounts().misses);
        EXPECT_GT(sim::TrackNetworkCheckCounts().checked, 0);
        EXPECT_EQ(0, sim::TrackNetworkCheckCounts().misses);
        EXPECT_GT(LivePointCheckCounts().checked, 0);
        EXPECT_EQ(0, LivePointCheckCounts().misses);
        EXPECT_GT(RunningHeadCheckCounts().checked, 0);
        EXPECT_EQ(0, RunningHeadCheckCounts().misses);
        EXPECT_EQ(0, NeededLeverCheckCounts().misses);
        SetNeededLeverCheck(false);
        SetRunningHeadCheck(false);
        SetKeptPathCheck(false);
        sim::SetTrackNetworkCheck(false);
        SetLivePointCheck(false);
    }
}

// The same days with the bodies the occupancy keeps and the trains' stops checked: every pass
// that walked only the bodies that moved also walks every body, every pass that ran some trains'
// stops only also runs every train's (their opposing tracks walked afresh), and nothing differs.
TEST_F(Determinism, TheKeptBodiesAndTrainStopsOfARunDayMissNothing) {
    for (const CheckedDay& day : kCheckedDays) {
        SCOPED_TRACE(day.file);
        ASSERT_NO_FATAL_FAILURE(OpenForDayRun(day.file));
        SetSignalOccupancyCheck(true);
        SetSignalTrainStopsCheck(true);
        const DayRunResult r = RunDay(vm_, day.until, &owner_);
        EXPECT_TRUE(r.started);
        EXPECT_GT(r.finishedDias, 0);
        const SignalOccupancyCheck c = SignalOccupancyCheckCounts();
        EXPECT_GT(c.kept, 1000);
        EXPECT_EQ(0, c.mismatches);
        const SignalTrainStopsCheck t = SignalTrainStopsCheckCounts();
        EXPECT_GT(t.reruns, 100);
        EXPECT_EQ(0, t.mismatches);
        // Most passes took the inputs of the trains the occupancy walked again only, and were
        // checked against every train.
        EXPECT_LT(t.inputsLooked, r.simulatedSeconds * static_cast<long>(g_trainCount) / 2);
        SetSignalOccupancyCheck(false);
        SetSignalTrainStopsCheck(false);
    }
}

}  // namespace
