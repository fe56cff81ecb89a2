// Without randomness ("/norand") a dia file runs the same way every time: two runs of one file
// give the same run records, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "sim/day_run.h"
#include "sim/sim_control_fixture.h"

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

    // Loads the file and runs it to 7:00; returns the records.
    std::string Run(const std::string& file) {
        EXPECT_EQ(1, vm_.OpenDataFile(file.c_str(), nullptr, nullptr, &owner_));
        const DayRunResult r = RunDay(vm_, 7 * 3600, &owner_);
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(2, r.finishedDias);
        return RecordBytes();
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

}  // namespace
