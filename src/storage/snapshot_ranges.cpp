#include "storage/snapshot_ranges.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "model/diagram.h"
#include "model/rail.h"
#include "model/series.h"
#include "platform/text/cp932.h"

namespace {

// A day either way: the clock of a run and the timetable's times lie within one day of each
// other, so a train is never more than that late (or early).
constexpr int kMostDelay = 86400;
// A train's head may stand behind the start of its rail (the rear part of a split, put behind
// the front) as far as its fine place (metres x 1024) reaches.
constexpr int kFarthestBehind = INT_MAX / 1024;
// Boarding stops at the consist's maximum load rate, a coupling or a split keeps the rate: the
// load is held below ten times the capacity, or twice that rate where it is higher, and a train
// may hold ten thousand riders whatever its series say.
constexpr int kMostLoadPercent = 1000;
constexpr int kFewestRidersHeld = 10000;

int ClampToInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }
int FineOf(std::int64_t metres) { return ClampToInt(metres * 1024); }

// What the consist recalculation makes of the train's units: their series' slowest maximum
// speed, their capacity and its mean maximum load rate.
struct Consist {
    bool anySeries = false;
    int maxSpeed = INT_MAX;
    std::int64_t capacity = 0;
    int maxLoadPercent = 0;
};

Consist ConsistOf(const Snapshot& s, const Train& t) {
    Consist c;
    std::int64_t loadSum = 0;
    int u = t.firstUnit;
    for (int steps = 0; s.units && u >= 1 && u <= s.unitCount && steps < s.unitCount; ++steps) {
        const Unit& unit = s.units[u];
        // A unit of no series of the data (one the check of its row will clear) adds nothing.
        if (IsSeriesIndex(unit.series)) {
            const Series& series = g_series[unit.series];
            c.anySeries = true;
            c.maxSpeed = std::min(c.maxSpeed, series.maxSpeed);
            c.capacity += series.capacity;
            loadSum += static_cast<std::int64_t>(series.maxLoadRate) * series.capacity;
        }
        u = unit.nextUnit;
    }
    if (c.capacity != 0) c.maxLoadPercent = ClampToInt(loadSum / c.capacity);
    return c;
}

// No train runs faster than the slowest series of its consist; one without a series, than the
// fastest series of the data.
int SpeedLimitOf(const Consist& c) {
    if (c.anySeries) return std::max(0, c.maxSpeed);
    int fastest = 0;
    for (int i = 1; IsSeriesIndex(i); ++i) fastest = std::max(fastest, g_series[i].maxSpeed);
    return fastest;
}

int LoadLimitOf(const Consist& c) {
    return ClampToInt(std::max<std::int64_t>(kMostLoadPercent, 2 * static_cast<std::int64_t>(c.maxLoadPercent)));
}

int RidersLimitOf(const Consist& c) {
    return ClampToInt(std::max<std::int64_t>(kFewestRidersHeld, std::max<std::int64_t>(0, c.capacity) * LoadLimitOf(c) / 100));
}

// The field is named only when held (the names of array entries are made for the message).
template <class Name>
void HoldNamed(int& v, int low, int high, Name field, const HeldReport& report) {
    if (v >= low && v <= high) return;
    const int held = v < low ? low : high;
    report(HeldValue{field(), v, low, high, held});
    v = held;
}
void Hold(int& v, int low, int high, const char* field, const HeldReport& report) {
    HoldNamed(v, low, high, [field] { return std::string(field); }, report);
}

}  // namespace

void HoldTrainRunningValues(const Snapshot& s, Train& t, const HeldReport& report) {
    Hold(t.delay, -kMostDelay, kMostDelay, "delay", report);

    const Consist c = ConsistOf(s, t);
    const int speed = SpeedLimitOf(c);
    const int fineSpeed = ClampToInt(std::int64_t{speed} * 1024 + 1023);
    Hold(t.speed, 0, speed, "speed", report);
    Hold(t.speedFine, 0, fineSpeed, "speedFine", report);
    Hold(t.prevSpeedFine, 0, fineSpeed, "prevSpeedFine", report);

    // Within its rail: a step moves the head on to the next rail once it reaches the rail's end;
    // a train placed on a rail stands at its stop position.
    const int rail = IsRailIndex(t.headRail) ? t.headRail : 0;
    const int length = rail ? std::max(g_rails[rail].length, RailStartPosition(rail)) : 0;
    const int farthest = std::max(0, length);
    Hold(t.headPosition, -kFarthestBehind, farthest, "headPosition", report);
    Hold(t.headPositionFine, FineOf(-kFarthestBehind), ClampToInt(std::int64_t{FineOf(farthest)} + 1023),
         "headPositionFine", report);

    Hold(t.onBoard, 0, RidersLimitOf(c), "onBoard", report);
    Hold(t.loadPercent, 0, LoadLimitOf(c), "loadPercent", report);
}

void HoldTrainPassengers(const Snapshot& s, Train& t, int stations, const HeldReport& report) {
    const int riders = RidersLimitOf(ConsistOf(s, t));
    const int last = std::min(stations, t.stationSlots - 1);
    for (int k = 1; k <= last; ++k) {
        if (t.stationPassengers)
            HoldNamed(t.stationPassengers[k], 0, riders, [k] { return plat::Format("stationPassengers[%d]", k); }, report);
        for (int g = 0; g < kPassengerGroups; ++g)
            if (t.groupPassengers[g])
                HoldNamed(t.groupPassengers[g][k], 0, riders,
                          [g, k] { return plat::Format("groupPassengers[%d][%d]", g, k); }, report);
    }
}
