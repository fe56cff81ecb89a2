#include "sim/consist.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "model/dia_check.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/series.h"
#include "model/train.h"
#include "sim/disruption_tick.h"
#include "sim/point_control.h"
#include "sim/rail_access.h"
#include "sim/route_requests.h"

using namespace simrail;

int g_defaultBrakeRate = 0;

namespace {

bool IsSeries(int s) { return s >= 0 && s < kSeriesMax; }

// Puts a first unit whose links were stored the wrong way round right, then returns the head
// of its chain. Walks are bounded by the unit count, so a looped chain cannot hang.
int NormalisedFirstUnit(int first) {
    if (!IsUnitIndex(first)) return first;
    Unit& f = g_units[first];
    if (IsUnitIndex(f.nextUnit) && g_units[f.nextUnit].nextUnit == first)
        std::swap(f.prevUnit, f.nextUnit);
    else if (IsUnitIndex(f.prevUnit) && g_units[f.prevUnit].prevUnit == first)
        std::swap(f.prevUnit, f.nextUnit);
    int head = first;
    for (int steps = 0; IsUnitIndex(g_units[head].prevUnit) && steps < g_unitCount; ++steps) head = g_units[head].prevUnit;
    return head;
}

void ResetConsist(Train& t) {
    t.carCount = t.consistLength = t.doorCount = t.capacity = 0;
    t.doorWidth = t.maxLoadPercent = 0;
    t.maxSpeed = INT_MAX;
    for (int& e : t.electrification) e = 1;
    t.gauge = 0;
    for (int k = 0; k < 3; ++k) t.reverseTime[k] = t.coupleTime[k] = t.splitTime[k] = INT_MIN;
    t.acceleration = t.atcBrake = t.emergencyBrake = INT_MAX;
    for (int& b : t.serviceBrake) b = INT_MAX;
    t.characteristic = 0;
    t.accelScaleDenominator = t.accelScaleNumerator = 0;
    t.inertia = t.resistanceA = t.resistanceB = t.resistanceC = t.resistanceD = t.curveResistance = 0.0;
    t.accelTable = t.curveLimitTable = nullptr;
}

void RecalcTrain(Train& t) {
    ResetConsist(t);
    const int first = NormalisedFirstUnit(t.firstUnit);
    if (first != t.firstUnit) NoteTrainWrite(&t);
    t.firstUnit = first;
    std::int64_t widthSum = 0;
    std::int64_t loadSum = 0;
    // Series data from a file may hold any int: a sum stops at the ends of the int range.
    auto add = [](int& sum, int v) { sum = ClampToInt(static_cast<std::int64_t>(sum) + v); };
    int u = t.firstUnit;
    for (int steps = 0; IsUnitIndex(u) && steps < g_unitCount; ++steps, u = g_units[u].nextUnit) {
        const int si = g_units[u].series;
        if (!IsSeries(si)) continue;
        const Series& s = g_series[si];
        add(t.carCount, s.cars);
        add(t.consistLength, s.length);
        add(t.doorCount, s.doorCount);
        widthSum += static_cast<std::int64_t>(s.doorWidth) * s.doorCount;
        add(t.capacity, s.capacity);
        loadSum += static_cast<std::int64_t>(s.maxLoadRate) * s.capacity;
        t.maxSpeed = std::min(t.maxSpeed, s.maxSpeed);
        for (int k = 0; k < 6; ++k) t.electrification[k] = t.electrification[k] && s.electrification[k] ? 1 : 0;
        t.gauge = s.gauge;
        for (int k = 0; k < 3; ++k) {
            t.reverseTime[k] = std::max(t.reverseTime[k], s.turnaroundTime[k]);
            t.coupleTime[k] = std::max(t.coupleTime[k], s.couplingTime[k]);
            t.splitTime[k] = std::max(t.splitTime[k], s.splittingTime[k]);
            t.serviceBrake[k] = std::min(t.serviceBrake[k], s.serviceBrake[k]);
        }
        t.acceleration = std::min(t.acceleration, s.acceleration);
        t.atcBrake = std::min(t.atcBrake, s.atcBrake);
        t.emergencyBrake = std::min(t.emergencyBrake, s.emergencyBrake);
        t.characteristic = s.useCharacteristic;
        add(t.accelScaleDenominator, s.trainMass);
        add(t.accelScaleNumerator, s.motorCount);
        t.inertia = s.inertiaFactor;
        t.resistanceA = s.resistanceA;
        t.resistanceB = s.resistanceB;
        t.resistanceC = s.resistanceC;
        t.resistanceD = s.resistanceD;
        t.curveResistance = s.curveResistance;
        t.accelTable = s.accelerationTable;
        t.curveLimitTable = s.curveLimitTable;
    }
    // Every series has doors and capacity; a consist without either keeps its mean at 0.
    if (t.doorCount != 0) t.doorWidth = ClampToInt(widthSum / t.doorCount);
    if (t.capacity != 0) t.maxLoadPercent = ClampToInt(loadSum / t.capacity);
}

bool IsStopKind(int kind) { return kind == DEV_DEPARTURE || kind == DEV_OPERATIONAL_STOP || kind == DEV_ARRIVAL; }

int FirstVelocityMeasuring(int series) {
    for (int v = 1; v <= g_velocityCount && v < kVelocitySlots; ++v)
        if (g_velocities[v].measuringSeries == series) return v;
    return 0;
}

// ElectriType 2: along the track from e's rail, taking the timetabled rail at every point.
int TrackAccepts(int train, const DEvent* e) {
    const DEvent* next = e + 1;
    if (next->kind == DEV_END) return 1;
    int r = NextAbs(e->rail);
    for (int steps = 0; steps <= WalkLimit(); ++steps) {
        if (!IsRailIndex(r)) return 1;
        const int point = PointOf(r);
        if (point != 0 && point == PointOf(next->rail)) r = next->rail;
        if (!RailAcceptsSeries(train, r)) return 0;
        if (r == next->rail) {
            for (; next->kind != DEV_END && next->rail == r; ++next)
                if (IsStopKind(next->kind)) return 1;
            if (next->kind == DEV_END) return 1;
        }
        r = NextAbs(r);
    }
    return 1;
}

}  // namespace

void RecalcTrainPerformance() {
    // Every restore of running state ends here, and it brings the disruption marks it kept,
    // trains that may stand again where they were warned about and levers that may wait for
    // their routes.
    ForgetDisruptionMarks();
    ForgetConsistLengthWarnings();
    ForgetRestingRetries();
    if (!g_trains) return;
    for (int i = 1; IsTrainIndex(i); ++i) RecalcTrain(g_trains[i]);
    if (g_trainCount >= 1 && IsTrainIndex(1)) {
        int low = INT_MAX;
        for (int i = 1; IsTrainIndex(i); ++i) low = std::min(low, g_trains[i].atcBrake);
        g_defaultBrakeRate = low;
    }
}

void CountSeriesUse() {
    CountUnitsPerSeries();
    for (int i = 1; IsSeriesIndex(i);) {
        if (g_series[i].useCount == 0 && g_series[i].keepCount == 0)
            DeleteSeriesAt(i);  // the next series moves into i: look at it again
        else
            ++i;
    }
}

void MergeSeries(int a, int b) {
    if (a == b || !IsSeriesIndex(a) || !IsSeriesIndex(b)) return;
    const int va = FirstVelocityMeasuring(a);
    const int vb = FirstVelocityMeasuring(b);
    if (va != 0 && vb != 0 && va != vb) {
        NoteDiagramsWritten();
        for (int d = 1; g_diagrams && d <= g_diagramCount && d < g_diagramCapacity; ++d)
            if (g_diagrams[d].velocity == vb) g_diagrams[d].velocity = va;
        DeleteVelocityAt(vb);
    }
    for (int u = 1; IsUnitIndex(u); ++u)
        if (g_units[u].series == b) g_units[u].series = a;
    // A velocity type still measuring with b would name the series that moves into b's place.
    for (int v = 1; v <= g_velocityCount && v < kVelocitySlots; ++v)
        if (g_velocities[v].measuringSeries == b) g_velocities[v].measuringSeries = a;
    g_series[a].keepCount += g_series[b].keepCount;
    g_series[a].useCount += g_series[b].useCount;  // b's units are a's now
    DeleteSeriesAt(b);
}

void MergeDuplicateSeries() {
    for (int i = 1; IsSeriesIndex(i); ++i) {
        for (int j = i + 1; IsSeriesIndex(j);) {
            if (SeriesIdentical(&g_series[i], &g_series[j]))
                MergeSeries(i, j);  // the next series moves into j
            else
                ++j;
        }
    }
}

int CanEnterRail(int train, const DEvent* e) {
    if (!e || e->kind == DEV_END) return 1;
    switch (g_mapSetting.ElectriType) {
    case 1:
        for (const DEvent* p = e + 1; p->kind != DEV_END; ++p) {
            if (!RailAcceptsSeries(train, p->rail)) return 0;
            if (IsStopKind(p->kind)) return 1;
        }
        return 1;
    case 2:
        return TrackAccepts(train, e);
    default:
        return 1;
    }
}
