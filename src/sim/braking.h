// Braking distances, braking-curve speeds, track speed limits and the digital ATC permitted
// speed. Small functions the train step calls once per train and second, the signal pass uses
// for its claims and the running-time measurement for its braking distance.
//
// Units: speeds in km/h or "fine" km/h x 1024, distances in metres or fine metres x 1024,
// decelerations in fine km/h/s x 1024, times in seconds. Trains and rails are table indices.
// Braking follows v^2 = v0^2 + 7.2 a d; squares of fine speeds do not fit 32 bits, so curves are
// evaluated in double and truncated toward zero.
#pragma once

#include <cmath>

#include "model/detail.h"
#include "model/rail.h"
#include "sim/rail_access.h"

// Largest int: a speed without a limit.
constexpr int kNoSpeedLimit = 2147483647;

// Service deceleration the signals are computed with: HandleATC x 1024 / 100 from SignalVersion
// 1042 on, else g_defaultBrakeRate.
int BrakeRate();

// Metres to stop from the train's speed at BrakeRate, with the spare distance and one second of
// travel: v^2 x 1000 / ((b x 7200) >> 10) + 2 (+ BreakSpareDist when moving) + v x 1000 / 3600.
int BrakingDistance(int train);

// Metres a train at speedKmh needs to stop with deceleration a: speedKmh^2 x 1000 /
// ((a x 7200) >> 10), in 64 bits and clamped to the int range. A deceleration too small for
// the divisor (below 1 after the shift, a bad series or map value) brakes as the weakest
// representable one instead of dividing by zero.
int BrakingReach(int speedKmh, int decel);

// trunc(sqrt(target^2 + dist x decel x 7.2)) in fine units, in double; a negative term under the
// root counts as 0 and the result saturates at the int range.
// (Inline: the speed control draws three of these for every running train each second.)
inline int BrakingCurveSpeed(int decel, int distFine, int targetFine) {
    double r = static_cast<double>(targetFine) * targetFine + static_cast<double>(distFine) * decel * 7.2;
    if (!(r > 0)) r = 0;
    return simrail::TruncToInt(std::sqrt(r));
}

// The highest fine speed that comes down to targetFine within distFine at decel, after the
// margin: kind 1 BreakSpareDist (target > 0) or StopSpareDist (target <= 0); kind 0
// LimitSpareDist (target > 0) or none.
int BrakingSpeed(int decel, int distFine, int targetFine, int marginKind);

// The rail's speed value, or MapSetting MaxSpeed when it is 0.
int RailSpeed(int rail);

// Limit of the train's curve-limit table for the radius (km/h), 0 = no limit (straight, no
// table, UseCharacteristic off, or beyond the table).
int CurveSpeedLimit(int train, int radius);
// The smaller non-zero of the Detail's limit and its curve's limit; 0 = no limit.
int DetailSpeedLimit(int train, const Detail& detail);
// The by-rail index's run of a rail: indices into records, in table order. A record edited in
// place since the indexing may have left the rail, so a reader checks the record's rail.
struct IndexedDetails {
    const Detail* records = nullptr;
    const int* begin = nullptr;
    const int* end = nullptr;
};
IndexedDetails IndexedDetailsOf(int rail);

// Every Detail of the rail, in table order, through the by-rail index (the train step's
// look-ahead asks for the rails it passes, for every train each second: a template, so the
// visit is not a function object built per call).
template <class Visit>
void ForEachDetailOnRail(int rail, Visit visit) {
    const IndexedDetails run = IndexedDetailsOf(rail);
    for (const int* k = run.begin; k != run.end; ++k)
        if (run.records[*k].rail == rail) visit(run.records[*k]);
}

// The by-rail index brought up to date once, for a look along many rails in a row in which the
// Detail table does not change: ForEach(rail, visit) visits what ForEachDetailOnRail would.
class DetailRuns {
public:
    DetailRuns();
    template <class Visit>
    void ForEach(int rail, Visit visit) const {
        if (IsRailIndex(rail)) ForEachOnTableRail(rail, visit);
    }
    // ForEach of a rail the caller found in the rail table.
    template <class Visit>
    void ForEachOnTableRail(int rail, Visit visit) const {
        if (!records_) return;
        const int* end = items_ + start_[rail + 1];
        for (const int* k = items_ + start_[rail]; k != end; ++k)
            if (records_[*k].rail == rail) visit(records_[*k]);
    }

private:
    const Detail* records_ = nullptr;
    const int* items_ = nullptr;
    const int* start_ = nullptr;
};

// Over the Details of the head rail that cover the head position: the lowest limit (km/h), the
// gradient of largest absolute value (per mille, + uphill), the sharpest non-zero curve radius.
int SpeedLimitAt(int train);
int GradientAt(int train);
int CurveAt(int train);

// Start of the train step: every train's tail rail and tail position from its head and the
// consist length of its first unit's series. Also brings the by-rail indexes the per-train
// look-ahead of this second reads up to date (trains by tail rail, indexed from these tails at
// its first read; Details by rail, indexed again when one was added, removed or moved to
// another rail).
void UpdateTrainTails();

// Lowest BrakingSpeed(decel, tail x 1024 + offsetFine, 0, 1) over the other trains whose tail
// is on the rail (those behind the train on its own head rail skipped); kNoSpeedLimit when none.
int TrainAheadSpeed(int decel, int train, int rail, int offsetFine);
// A lever rail without a set route: stop 100 m before its end; kNoSpeedLimit otherwise.
int UnsetRouteSpeed(int decel, int rail, int offsetFine);
// 1 when the run of point (or, with UseArea, yard) rails from this rail is closed.
int PointRunBlocked(int rail);

// Digital ATC: writes the train's cab speed (multiple of 5 km/h) and sets cabSpeedValid.
void PermittedSpeed(int train);

// x x 3600 / trunc((1 + inertia) x 1000): a table acceleration or a running resistance as the
// fine speed change of one second. A divisor below 1 (bad inertia factor) counts as 1.
int InertiaScale(int train, int value);
// Acceleration of the series table at the train's fine speed, scaled by motors / mass; 0 when
// UseCharacteristic is off, no table or past its end.
int TableAcceleration(int train);
// Running resistance of a train with its running characteristic, before InertiaScale:
// trunc((A + B v + (D (cars - 1) v^2 + C) / mass + gradient + curve) x 10.0352), the gradient
// (GradientAt) and the curve term (trunc(curveResistance) / |CurveAt|) counted once. The train
// step takes Delta -= InertiaScale(train, RunningResistance(train)).
int RunningResistance(int train);

// ATS: the aspect of the next signal ahead of the train and, in *distFine, the fine distance to
// it (head-rail remainder plus the lengths of the rails up to and including the signal rail,
// point rails too: left out, they made the distance grow each time the head came onto one, and
// a train that had seen a stop aspect lost sight of it and kept it as a stale stop short of the
// signal). The walk stops at the end of the track or after every rail once; no signal found
// reads as aspect 0.
int AtsSignalAhead(int train, int* distFine);

// Drops the by-rail indexes after Details were edited in place or trains' tails were written
// outside the train step; the next lookup indexes the tables again. Added or removed Details and
// trains are noticed without it.
void InvalidateBrakingIndexes();

// With the check on, the Detail index compares the records with what it saw also inside a quiet
// stretch in which it would trust them, and counts the compares that found them written.
struct DetailIndexCheck {
    int misses = 0;
};
void SetDetailIndexCheck(bool on);
DetailIndexCheck DetailIndexCheckCounts();
