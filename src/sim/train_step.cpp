#include "sim/train_step.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "model/detail.h"
#include "model/dia_type.h"
#include "model/settings.h"
#include "model/random.h"
#include "sim/auto_route.h"
#include "sim/braking.h"
#include "sim/consist.h"
#include "sim/diagram_end.h"
#include "sim/passenger_flow.h"
#include "sim/passenger_routes.h"
#include "sim/point_control.h"
#include "sim/route_requests.h"
#include "model/run_record.h"
#include "services/run_state.h"
#include "sim/running_helpers.h"
#include "sim/sim_error.h"
#include "sim/sim_records.h"
#include "services/quiet_stretch.h"
#include "sim/simulation_tick.h"
#include "sim/sound_output.h"
#include "sim/train_state.h"

namespace {

using i64 = std::int64_t;

int Clamp(i64 v) { return static_cast<int>(std::min<i64>(std::max<i64>(v, INT_MIN), INT_MAX)); }

// Trains by head rail, kept up to date as they move, so the rear of two trains on one rail is
// found without a pass over every train.
class HeadRailIndex {
public:
    void Rebuild() {
        if (static_cast<int>(first_.size()) < g_railCapacity + 1) first_.assign(g_railCapacity + 1, 0);
        for (int r : used_) first_[r] = 0;
        used_.clear();
        const std::size_t trains = static_cast<std::size_t>(std::max(g_trainCapacity, 1));
        next_.assign(trains, 0);
        prev_.assign(trains, 0);
        at_.assign(trains, 0);
        trains_ = g_trains;
        count_ = g_trainCount;
        railCapacity_ = g_railCapacity;
        railCount_ = g_railCount;
        for (int i = 1; IsTrainIndex(i); ++i) Insert(i, g_trains[i].headRail);
        stretch_ = QuietStretchId();
    }

    // At the start of a step: whole again when the train or rail table changed, else only the
    // entries of trains whose head rail is not the one indexed (moved by work between the
    // steps). The order within a rail's list then differs from a rebuild's; its one reader
    // does not depend on it.
    void Sync() {
        if (g_trains != trains_ || g_trainCount != count_ || g_railCapacity != railCapacity_ ||
            g_railCount != railCount_) {
            Rebuild();
            return;
        }
        for (int i = 1; IsTrainIndex(i); ++i) {
            const int rail = g_trains[i].headRail;
            const int indexed = IsRailIndex(rail) && rail < static_cast<int>(first_.size()) ? rail : 0;
            if (at_[i] != indexed) Move(i, rail);
        }
        stretch_ = QuietStretchId();
    }

    // Inside the quiet stretch of the last sync, the tables as indexed: no writer but the train
    // step moves a head there, and it keeps the index as it does.
    bool Holds() const {
        const unsigned s = QuietStretchId();
        return s != 0 && s == stretch_ && g_trains == trains_ && g_trainCount == count_ &&
               g_railCapacity == railCapacity_ && g_railCount == railCount_;
    }

    // After work that may have added, removed or turned trains: whole again when the table
    // changed, else only train i's entry.
    void Resync(int i) {
        if (g_trains != trains_ || g_trainCount != count_) {
            Rebuild();
            return;
        }
        if (IsTrainIndex(i) && at_[i] != g_trains[i].headRail) Move(i, g_trains[i].headRail);
    }

    void Move(int i, int rail) {
        Remove(i);
        Insert(i, rail);
    }

    template <class F>
    void ForEachOnRail(int rail, F f) const {
        if (!IsRailIndex(rail) || rail >= static_cast<int>(first_.size())) return;
        for (int j = first_[rail]; j != 0; j = next_[j]) f(j);
    }

private:
    void Insert(int i, int rail) {
        if (!IsRailIndex(rail) || rail >= static_cast<int>(first_.size())) {
            at_[i] = 0;
            return;
        }
        if (first_[rail] == 0) used_.push_back(rail);
        at_[i] = rail;
        prev_[i] = 0;
        next_[i] = first_[rail];
        if (next_[i]) prev_[next_[i]] = i;
        first_[rail] = i;
    }

    void Remove(int i) {
        const int rail = at_[i];
        if (rail == 0) return;
        if (prev_[i]) next_[prev_[i]] = next_[i];
        else first_[rail] = next_[i];
        if (next_[i]) prev_[next_[i]] = prev_[i];
        at_[i] = prev_[i] = next_[i] = 0;
    }

    std::vector<int> first_;  // per rail
    std::vector<int> used_;   // rails whose first_ entry may be set
    std::vector<int> next_, prev_, at_;  // per train
    const Train* trains_ = nullptr;
    int count_ = -1;
    int railCapacity_ = -1;
    int railCount_ = -1;
    unsigned stretch_ = 0;  // of the last sync, 0 outside a stretch
};

HeadRailIndex g_headIndex;

bool AtPlace(const Train& t, const DEvent& e) {
    const int station = sim::RailStation(t.headRail);
    if (station != 0) return sim::RailStation(e.rail) == station;
    return t.headRail == e.rail;
}

inline const AccidentUnit* UnitFailure(const Train& t) {
    return IsAccidentUnitIndex(t.unitAccident) ? &g_accidentUnits[t.unitAccident] : nullptr;
}
// The disruption of a rail record (null for none); of rail `rail`.
inline const AccidentRail* DisruptionOf(const Rail* x) {
    return x && IsAccidentRailIndex(x->accident) ? &g_accidentRails[x->accident] : nullptr;
}
inline const AccidentRail* RailDisruption(int rail) { return DisruptionOf(IsRailIndex(rail) ? &g_rails[rail] : nullptr); }
inline bool RunningForbidden(const Train& t) {
    const AccidentUnit* f = UnitFailure(t);
    return f && f->speedLimit == 0;
}

// A plain suspension: held where it stands, not at a place ahead.
bool PlainSuspension(const Train& t) {
    return t.order == kOrderSuspend && t.suspendTarget == 0 && t.departureOrder == kDepartByTimetable;
}

// The terminal: no later stop at a station, and e's rail in one.
bool IsTerminal(const DEvent* e) {
    if (sim::RailStation(e->rail) == 0) return false;
    for (const DEvent* p = e + 1; p->kind != DEV_END; ++p)
        if ((p->kind == DEV_DEPARTURE || p->kind == DEV_ARRIVAL) && sim::RailStation(p->rail) != 0) return false;
    return true;
}

// 1. The cab signal under the map's safety device.
void CabSignal(int i) {
    Train& t = g_trains[i];
    t.prevCabSpeed = t.cabSpeed;
    t.prevSpeedFine = t.speedFine;
    switch (g_mapSetting.SafetyDevice) {
    case 0:
        t.cabSpeed = simrail::AspectOf(t.headRail);
        t.cabSpeedValid = 1;
        break;
    case 1: {
        int dist = 0;
        const int aspect = AtsSignalAhead(i, &dist);
        t.signalDistanceFine = dist;
        if ((dist >> 10) < g_mapSetting.SignalFindDist) {
            t.cabSpeed = aspect;
            t.cabSpeedValid = 1;
        } else {
            // Out of sight of a signal the train keeps what the last one showed. A stop kept from
            // a signal it has run past (stopping beyond it), or from a train ahead on its rail
            // that has gone, would hold it for good: no signal in sight would ever clear it.
            // Standing on such a stop, it goes by the signal ahead.
            if (t.cabSpeed == 0 && t.speedFine == 0) t.cabSpeed = aspect;
            t.cabSpeedValid = 0;
        }
        break;
    }
    case 2:
        PermittedSpeed(i);
        break;
    default:
        break;
    }
    // The rear of two trains on one rail always stops.
    g_headIndex.ForEachOnRail(t.headRail, [&](int j) {
        if (j != i && g_trains[j].headPositionFine > t.headPositionFine) {
            t.cabSpeed = 0;
            t.cabSpeedValid = 1;
        }
    });
}

// 2. A train off its timetable stops wherever its stop point lies and leaves when its doors close.
void StepOffTimetable(int i) {
    Train& t = g_trains[i];
    if (t.speedFine == 0 && IsMovingState(t.state) && t.stopDistanceFine < 2048) {
        if (sim::RailStation(t.headRail) != 0) {
            RecordTrainEvent(&t, kRecordOffTimetableArrival);
            g_diagramDirty = 1;
            SetTrainState(i, kStateBoarding);
        } else {
            SetTrainState(i, kStateReady);
        }
        t.stopTime = g_simTime;
        UpdateTrainPath(i);
    }
    if (t.state == kStateDoorsClosing && t.stateTime <= g_simTime) {
        RecordTrainEvent(&t, kRecordOffTimetableDeparture);
        g_diagramDirty = 1;
        SetTrainState(i, kStateAccelerating);
        t.departureTime = 0;
    }
}

// Arrival at the place of e (stopped there this second): the common part of kinds 1, 7 and 2.
void Arrive(int i, const DEvent* e, int how, bool passEvent) {
    Train& t = g_trains[i];
    RecordTrainEvent(&t, how);
    g_diagramDirty = 1;
    HandleStopTarget(i);
    MeasureRunningTime(i);
    t.guidance = 0;
    SetTrainState(i, IsPassengerStop(i) ? kStateBoarding : kStateReady);
    t.stopTime = g_simTime;
    if (passEvent) NoteTrainWrite(&t);
    if (passEvent) t.event = const_cast<DEvent*>(e) + 1;
    UpdateTrainPath(i);
    if (IsTerminal(e)) ReportTerminalArrival(i);
}

void Depart(int i, DEvent* e) {
    Train& t = g_trains[i];
    RecordTrainEvent(&t, kRecordCurrentEvent);
    g_diagramDirty = 1;
    SetTrainState(i, kStateAccelerating);
    NoteTrainWrite(&t);
    t.event = e + 1;
    ConventionalRoutesFrom(sim::RailStation(e->rail));
    UpdateTrainPath(i);
    t.departureTime = g_simTime;
}

// The departure rule of a stop (kinds 1 and 7): readiness by the order, the standing state
// before the departure, the bell, and the departure itself.
void DepartureRule(int i, DEvent* e) {
    Train& t = g_trains[i];
    if (t.suspendTarget != 0) HandleStopTarget(i);  // without a target it has nothing to do
    // 64 bits: a station's melody and door times are any int a file or the station dialog gave.
    const i64 now = g_simTime;
    i64 soonMargin = 20, bellMargin = 0;
    const int station = sim::RailStation(t.headRail);
    if (station != 0 && station == sim::RailStation(e->rail) && IsStationIndex(station)) {
        const i64 x = i64{g_stations[station].melodyTime} + g_stations[station].doorCloseMid;
        soonMargin = x + 20;
        bellMargin = x + 3;
    }

    bool soon, bell, due;
    const i64 T = e->time;
    const i64 o = t.departureOffset;
    if (t.departureOrder == kDepartNow) {
        soon = bell = due = true;
    } else if (t.departureOrder == kDepartWithOffset && o >= 1) {
        const i64 late = T + o, held = t.stopTime + o;
        soon = late <= now + soonMargin && held <= now + soonMargin;
        bell = late <= now + bellMargin && held <= now + bellMargin;
        due = late <= now && held <= now;
    } else {
        const i64 at = t.departureOrder == kDepartWithOffset ? T + o : T;
        soon = at <= now + soonMargin;
        bell = at <= now + bellMargin;
        due = at <= now;
    }

    bool blocked = RunningForbidden(t);
    if (const AccidentRail* a = RailDisruption(t.headRail))
        if (!(a->stopFlag == 0 && (a->speedLimit != 0 || DisruptionEndsInTarget(i)))) blocked = true;
    if (blocked) {
        if (t.state >= kStateReady && t.state <= kStateDoorsClosing) SetTrainState(i, kStateReady);
        return;
    }

    if (soon && t.state >= kStateReady && t.state <= kStateBell) {
        if (t.clearRun && !PlainSuspension(t) && t.headRail == e->rail) {
            if (!g_mapSetting.UseInterlocking) ClaimPointsAhead(i);
            else if (g_rails[t.headRail].aspectSource != 0) AutoRouteForTrain(i);
        }
        bool clear = t.cabSpeed != 0;
        const int n = simrail::NextOf(t.headRail);
        if (clear && n > 0) {
            if (g_mapSetting.SafetyDevice == 0) clear = simrail::AspectOf(n) != 0;
            else if (g_mapSetting.SafetyDevice == 2) clear = PointRunBlocked(n) == 0;
        }
        if (t.guidance) clear = true;
        int next = t.state;
        if (PlainSuspension(t)) next = kStateSuspended;
        else if (t.order == kOrderNotice && t.noticeClear == 0 && t.departureOrder == kDepartByTimetable)
            next = kStateNoticeWait;
        else if (!clear) next = kStateSignalWait;
        else if (t.stopRail == 0 && !t.clearRun) next = kStateRouteWait;
        else if (!CanEnterRail(i, e)) next = kStateWrongElectric;
        else if (t.state <= kStateNoticeWait) next = kStateReady;
        SetTrainState(i, next);
    }
    if (bell && t.state == kStateReady && IsPassengerStop(i)) SetTrainState(i, kStateBell);
    if (due) {
        const bool passengers = IsPassengerStop(i) != 0;
        if ((!passengers && t.state == kStateReady) ||
            (passengers && t.state == kStateDoorsClosing && t.stateTime <= now))
            Depart(i, e);
    }
}

// 3. The current event of a train on its diagram.
void StepEvent(int i, ViewManager* vm) {
    Train& t = g_trains[i];
    const Diagram* d = sim::TrainDiagram(t);
    DEvent* e = t.event;
    const bool moving = IsMovingState(t.state);
    switch (e->kind) {
    case DEV_END: {
        const DEvent* before = e > d->events ? e - 1 : nullptr;
        if (before && t.headRail == before->rail && t.state == kStateReady && t.stateTime <= g_simTime &&
            t.speedFine == 0) {
            HandleDiagramEnd(i, vm);
            g_headIndex.Resync(i);
        }
        break;
    }
    case DEV_DEPARTURE:
    case DEV_OPERATIONAL_STOP:
        if (moving && AtPlace(t, *e)) {
            if (t.speedFine == 0 && t.stopDistanceFine < 2048) Arrive(i, e, kRecordArrivalAtDeparture, false);
        } else {
            DepartureRule(i, e);
        }
        break;
    case DEV_ARRIVAL:
        if (t.state < kStateUnused) {
            NoteTrainWrite(&t);
            t.event = e + 1;
        } else if (moving && AtPlace(t, *e) && t.speedFine == 0 && t.stopDistanceFine < 2048) {
            if (e->time != 0) t.delay = g_simTime - e->time;
            Arrive(i, e, kRecordCurrentEvent, true);
        }
        break;
    case DEV_PASS:
        if (AtPlace(t, *e)) {
            MeasureRunningTime(i);
            RecordTrainEvent(&t, kRecordCurrentEvent);
            g_diagramDirty = 1;
            NoteTrainWrite(&t);
            t.event = e + 1;
            UpdateTrainPath(i);
        }
        break;
    default:
        break;
    }
    if (IsTrainIndex(i)) UpdateTrainDelay(i);
}

// ---- the end of the way ----
// The braking curve to a stop point places the stop only to within about half a metre: a train
// that accelerates onto the curve runs farther in that second than the curve allows for, and in
// its last second of braking it still runs half a second at the speed it began with. Before a
// station stop that is of no account; at the end of the way as the points lie (the end of the
// track, or a point set against the train) the train would run onto the point or off the
// track. So the speed a train takes is held to one from which it can still stand before that
// end, braking by its service brake second by second as the movement counts the metres.

// Fine metres run in a second from speed v to speed w, as the movement counts them.
i64 SecondRun(i64 v, i64 w) { return ((v + w) * 1000 / 2) / 3600; }

// The speed one second of full service braking leaves (a crawl counts as standing).
i64 BrakedOnce(i64 w, i64 a) { return w - a < 64 ? 0 : w - a; }

// Fine metres from speed w to a stand under full service braking; -1 when the brake is too
// weak for the count (damaged data).
i64 StoppingRun(i64 w, i64 a) {
    i64 d = 0;
    for (int seconds = 0; w > 0; ++seconds) {
        if (seconds > 4097) return -1;
        const i64 n = BrakedOnce(w, a);
        d += SecondRun(w, n);
        w = n;
    }
    return d;
}

// Fine metres the head may still run before the end of the way, when that end lies within
// `reach`; -1 when it lies beyond. The way ends where a rail has no next rail, where the link
// onward is closed, and before a rail whose connection the points do not lead over. A head at
// the very end of a rail is on the next one, so the last fine metre before the end is the most.
i64 WayEndWithin(const Train& t, i64 reach) {
    int r = t.headRail;
    i64 d = static_cast<i64>(simrail::LengthOf(r)) * 1024 - t.headPositionFine - 1;
    sim::RailWalkBound bound;
    while (d <= reach && bound.Next()) {
        const int n = simrail::NextOf(r);
        if (n < 1 || !IsRailIndex(n) || !simrail::IsOpen(n)) return std::max<i64>(d, 0);
        r = n;
        d += static_cast<i64>(g_rails[r].length) * 1024;
    }
    return -1;
}

// The new speed w of a train that runs at v, held down so that the train can still stand before
// the end of the way. Only a train that can still stand there with full service braking is held
// (it then always can again in the next second); one that came too near is left to its brakes.
i64 HoldShortOfWayEnd(const Train& t, i64 v, i64 w) {
    const i64 a = t.serviceBrake[2];
    if (w <= 0 || a <= 0 || w / a > 4096) return w;
    auto need = [&](i64 x) {
        const i64 run = StoppingRun(x, a);
        return run < 0 ? run : SecondRun(v, x) + run;
    };
    // Braking from w runs at most w^2 / 7.2a + a / 28.8 fine metres (the part beyond the curve
    // is that of the last second, at most a quarter of a over 7.2): the end matters only nearer.
    const double reach = static_cast<double>(SecondRun(v, w)) + (static_cast<double>(w) * w / a + a / 4.0) / 7.2 + 16;
    const i64 end = WayEndWithin(t, static_cast<i64>(reach));
    if (end < 0) return w;
    const i64 needed = need(w);
    if (needed < 0 || needed <= end) return w;
    i64 lo = BrakedOnce(v, a);
    if (lo >= w) return w;
    const i64 least = need(lo);
    if (least < 0 || least > end) return w;
    // The fastest speed between lo and w from which the train still stands in time.
    i64 hi = w;
    while (hi - lo > 1) {
        const i64 mid = lo + (hi - lo) / 2;
        if (need(mid) <= end) lo = mid;
        else hi = mid;
    }
    return lo;
}

// A braking curve down to target, at a deceleration of at least 0, lies nowhere below target
// (the distance after the margin is never negative); below 2^26 the square and its root are
// exact in double, so the truncated curve speed is target or more: one at or above V leaves V
// as it is, and the square root need not be drawn.
bool CurveCannotLower(int decel, int target, i64 V) { return decel >= 0 && target >= 0 && target < (1 << 26) && target >= V; }

// SpeedLimitAt(i), read through the runs the look-ahead reads.
// The head rail's record hr, null when the head is not on a rail of the table.
int HeadSpeedLimit(int i, const Train& t, const Rail* hr, const DetailRuns& details) {
    int v = hr && hr->speedLimit != 0 ? hr->speedLimit : g_mapSetting.MaxSpeed;
    if (!hr) return v;
    details.ForEachOnTableRail(t.headRail, [&](const Detail& d) {
        if (d.start <= t.headPosition && t.headPosition < d.end) {
            const int l = DetailSpeedLimit(i, d);
            if (l != 0 && l < v) v = l;
        }
    });
    return v;
}

// 7. Acceleration or braking against the most restrictive speed ahead (fine units).
void SpeedControl(int i) {
    Train& t = g_trains[i];
    const MapSetting& m = g_mapSetting;
    const int head = t.headRail;
    const i64 v = t.speedFine;
    const i64 u = static_cast<i64>(t.prevSpeedFine) * 1000 / 3600;  // last second's run, fine
    const i64 cab = static_cast<i64>(t.cabSpeed) * 1024;
    const int a = t.serviceBrake[2];
    // Nothing the speed control calls writes a rail: the head rail is looked up once.
    const Rail* const hr = IsRailIndex(head) ? &g_rails[head] : nullptr;
    const i64 headLength = hr ? hr->length : 0;
    i64 P, V;

    // 1. Protection and target speed.
    if (m.SafetyDevice == 1) {
        const i64 d = std::max<i64>(0, (headLength - 10) * 1024 - t.headPositionFine - u);
        P = BrakingCurveSpeed(BrakeRate(), Clamp(d), Clamp(static_cast<i64>(m.MaxSpeed) * 1024));
        if (!t.cabSpeedValid) {
            V = cab;
        } else {
            i64 d2 = std::max<i64>(0, t.signalDistanceFine - u);
            d2 -= static_cast<i64>(t.cabSpeed > 0 ? m.LimitSpareDist : m.StopSpareDist) * 1024;
            const i64 C = BrakingCurveSpeed(a, Clamp(std::max<i64>(d2, 0)), Clamp(cab));
            // Hold a speed above the aspect while still under the curve. Towards a stop a train
            // may first come up to the guidance speed: held at what it had gained in its first
            // second it would creep hundreds of metres at 3 km/h.
            const bool creeping = t.cabSpeed == 0 && v < static_cast<i64>(m.GuidanceSpeed) * 1024;
            V = cab < v && v <= C && !creeping ? v : C;
        }
        V = std::min(V, P);
    } else {
        P = V = cab;
    }
    // 2. Track limit, guidance.
    const DetailRuns details;
    V = std::min<i64>(V, static_cast<i64>(HeadSpeedLimit(i, t, hr, details)) * 1024);
    if (t.guidance) {
        const i64 g = static_cast<i64>(m.GuidanceSpeed) * 1024;
        P = std::max(P, g);
        V = std::max(V, g);
    }
    // 3. A rail disruption that lets trains run.
    if (const AccidentRail* r = DisruptionOf(hr))
        if (r->stopFlag == 0) V = std::min<i64>(V, static_cast<i64>(DisruptedRailSpeed(*r, i)) * 1024);

    // 4. Look-ahead over the braking distance from V.
    const i64 reach = BrakingReach(Clamp(V >> 10), a);
    i64 rem = headLength - (t.headPositionFine >> 10) - (u >> 10);
    if (hr) details.ForEachOnTableRail(head, [&](const Detail& dt) {
        if (t.headPosition >= dt.end) return;
        const i64 dist = t.headPosition >= dt.start ? 0 : static_cast<i64>(dt.start) * 1024 - t.headPositionFine - u;
        const int limit = DetailSpeedLimit(i, dt);
        if (limit == 0) return;
        const int target = Clamp(static_cast<i64>(limit) * 1024);
        if (!CurveCannotLower(a, target, V)) V = std::min<i64>(V, BrakingSpeed(a, Clamp(dist), target, 0));
    });
    // Along the rails as the points lie. Nothing the look-ahead calls writes a rail, so the record
    // of the rail passed is held, and a rail found in the table is not looked up again.
    if (head > 0) {
        const Rail* x = hr;
        sim::RailWalkBound bound;
        while (rem < reach && bound.Next()) {
            const int r = x ? x->nextRail : 0;
            if (r < 1 || !IsRailIndex(r)) {
                V = std::min<i64>(V, BrakingCurveSpeed(a, Clamp(std::max<i64>(0, rem * 1024)), 0));
                break;
            }
            x = &g_rails[r];
            int S = x->speedLimit == 0 ? m.MaxSpeed : x->speedLimit;  // RailSpeed(r)
            if (x->accident != 0)
                if (const AccidentRail* ar = DisruptionOf(x))
                    if (ar->stopFlag == 0) S = std::min(S, DisruptedRailSpeed(*ar, i));
            const int railTarget = Clamp(static_cast<i64>(S) * 1024);
            if (!CurveCannotLower(a, railTarget, V)) V = std::min<i64>(V, BrakingSpeed(a, Clamp(rem * 1024), railTarget, 0));
            details.ForEachOnTableRail(r, [&](const Detail& dt) {
                const int limit = DetailSpeedLimit(i, dt);
                if (limit == 0) return;
                const int target = Clamp(static_cast<i64>(limit) * 1024);
                if (!CurveCannotLower(a, target, V)) V = std::min<i64>(V, BrakingSpeed(a, Clamp((dt.start + rem) * 1024), target, 0));
            });
            rem += x->length;
        }
    }
    // 5. The stop point.
    V = std::min<i64>(V, t.stopDistanceFine < 64
                             ? 0
                             : BrakingCurveSpeed(a, Clamp(std::max<i64>(0, t.stopDistanceFine - u)), 0));
    // 6. Maximum speed of the consist and of the diagram's velocity type; a vehicle failure's limit.
    int maxSpeed = t.maxSpeed;
    if (const Diagram* d = sim::TrainDiagram(t))
        if (d->velocity >= 1 && d->velocity < kVelocitySlots) maxSpeed = std::min(maxSpeed, g_velocities[d->velocity].maxSpeed);
    V = std::min<i64>(V, static_cast<i64>(maxSpeed) * 1024);
    const AccidentUnit* failure = UnitFailure(t);
    if (failure && failure->speedLimit != 0) V = std::min<i64>(V, static_cast<i64>(failure->speedLimit) * 1024);

    // 7. Acceleration.
    i64 delta = 0, lo = INT_MIN, hi = INT_MAX;
    const bool characteristic = m.UseCharacteristic && t.characteristic;
    if (failure && failure->speedLimit == 0) {
        t.state = kStateEmergency;
        delta = -t.emergencyBrake;
    } else if (P < v) {
        t.state = kStateSafetyBrake;
        delta = -t.atcBrake;
        lo = P;
    } else if (V < v - 2 * static_cast<i64>(t.serviceBrake[2])) {
        t.state = kStateEmergency;
        delta = -t.emergencyBrake;
    } else if (V < v - t.serviceBrake[1]) {
        t.state = kStateBraking;
        delta = -t.serviceBrake[2];
    } else if (V < v - t.serviceBrake[0]) {
        t.state = kStateBraking;
        delta = -t.serviceBrake[1];
    } else if (V < v) {
        t.state = kStateBraking;
        delta = -t.serviceBrake[0];
    } else if (V > v) {
        bool allowed = t.state == kStateAccelerating || t.state == kStateRunning;
        if (V < 4096 && ((simrail::AspectOf(head) == 0 && head != t.stopRail) || t.stopRail == 0 || t.speed != 0))
            allowed = false;
        if (characteristic && t.state == kStateRunning && V < static_cast<i64>(m.ReAccelSpeed) * 1024 + v)
            allowed = false;  // coasting until the speed has fallen ReAccelSpeed below the target
        const PRail* connection = simrail::ConnectionOf(head);
        const bool deadSection = m.ElectriType && connection && connection->electrification == 6;
        if (allowed && !deadSection) {
            t.state = kStateAccelerating;
            delta = characteristic ? InertiaScale(i, TableAcceleration(i)) : t.acceleration;
            hi = V;
        } else {
            t.state = kStateRunning;
        }
    } else {
        t.state = kStateRunning;
    }
    // 8. Running resistance.
    if (characteristic) delta -= InertiaScale(i, RunningResistance(i));
    // 9. - 11. The new speed; a crawl counts as standing.
    t.speedFine = Clamp(std::min(std::max(v + delta, lo), hi));
    if (const i64 held = HoldShortOfWayEnd(t, v, t.speedFine); held < t.speedFine) {
        t.speedFine = Clamp(held);
        t.state = held < v ? kStateBraking : kStateRunning;
    }
    if (t.speedFine < 64) {
        t.speedFine = 0;
        if (CouplingPartnerReachable(i)) t.guidance = 1;
        else if (t.stopRail == 0 || (simrail::AspectOf(head) == 0 && head != t.stopRail)) CountStopOutsideSignal(i);
    }
    if (t.cabSpeed == 0 && t.speedFine < 1024) t.speedFine = 0;
}

// 8. Movement; false after the simulation error.
bool Move(int i) {
    Train& t = g_trains[i];
    t.speed = t.speedFine >> 10;
    const i64 s = ((static_cast<i64>(t.prevSpeedFine) + t.speedFine) * 1000 / 2) / 3600;
    t.headPositionFine = Clamp(t.headPositionFine + s);
    t.headPosition = t.headPositionFine >> 10;
    t.stopDistanceFine = Clamp(t.stopDistanceFine - s);
    t.stopDistance = t.stopDistanceFine >> 10;
    // Rails without length would be crossed without end: more of them in a row than there are
    // rails means a loop of such rails in the data.
    int emptyCrossings = 0;
    while (t.headPosition >= simrail::LengthOf(t.headRail)) {
        const int length = simrail::LengthOf(t.headRail);
        if (length <= 0 && ++emptyCrossings > g_railCount) {
            RaiseSimError(i);
            return false;
        }
        if (length > 0) emptyCrossings = 0;
        t.odometer += length;
        t.headPositionFine -= length * 1024;
        t.headPosition = t.headPositionFine >> 10;
        const int n = simrail::NextOf(t.headRail);
        if (n < 1 || !IsRailIndex(n)) {
            RaiseSimError(i);
            return false;
        }
        if (g_mapSetting.SafetyDevice == 1 && g_rails[n].signalSet == 0) t.cabSpeedValid = 0;
        t.headRail = n;
        g_headIndex.Move(i, n);
        const int button = g_rails[n].routeButton;
        if (IsRouteButtonIndex(button)) {
            const int lever = g_routeButtons[button].lever;
            if (IsRouteLeverIndex(lever) && g_routeLevers[lever].controlMode != 0) RequestLeverRoute(lever);
        }
        if (!sim::TrainDiagram(t) || !t.event) continue;
        DEvent* e = t.event;
        if (e->kind == DEV_PASS && AtPlace(t, *e)) {
            MeasureRunningTime(i);
            RecordTrainEvent(&t, kRecordCurrentEvent);
            g_diagramDirty = 1;
            NoteTrainWrite(&t);
            t.event = e + 1;
            UpdateTrainPath(i);
        } else if (e->kind == DEV_POINT_BRANCH || e->kind == DEV_POINT_PASSAGE) {
            const int point = simrail::PointOf(n);
            if (point == 0) continue;
            for (DEvent* p = e; p->kind != DEV_END; ++p) {
                if (simrail::PointOf(p->rail) != point) continue;
                MeasureRunningTime(i);
                NoteTrainWrite(&t);
                t.event = p + 1;
                UpdateTrainPath(i);
                RequestLivePoint(point, i, n);
            }
        }
    }
    return true;
}

// 11. What the train asks of the interlocking or the points ahead.
void RequestsAhead(int i) {
    const Train& t = g_trains[i];
    if (RunningForbidden(t)) return;
    const MapSetting& m = g_mapSetting;
    const bool moving = IsMovingState(t.state);
    const bool waiting = t.state == kStateSignalWait || t.state == kStateRouteWait || t.state == kStateNoticeWait;
    const bool restricted = IsRailIndex(t.headRail) && g_rails[t.headRail].aspectSource != 0;
    if (!m.UseInterlocking) {
        if (waiting) {
            ClaimPointsAhead(i);
        } else if (moving) {
            if (t.stopRail == 0 && t.stopDistance < m.RouteWarningDist) ClaimPointsAheadWarning(i);
            else if (restricted) PointRequestsAhead(i);
            else if (t.cabSpeed == 0 && (m.SafetyDevice == 0 || m.SafetyDevice == 2)) ClaimPointsAheadWarning(i);
            else if (m.SafetyDevice == 1 && t.headRail != t.stopRail && t.cabSpeed == 0 && t.speed == 0)
                ClaimPointsAheadWarning(i);
        }
        return;
    }
    if (waiting || (moving && (restricted || t.stopDistance < m.RouteWarningDist))) AutoRouteForTrain(i);
}

// One train's second; false after the simulation error.
bool StepTrain(int i, ViewManager* vm) {
    CabSignal(i);
    Train* t = &g_trains[i];
    const bool onDiagram = sim::TrainDiagram(*t) && t->event;
    if (!onDiagram) StepOffTimetable(i);
    else StepEvent(i, vm);
    if (!IsTrainIndex(i)) return true;
    t = &g_trains[i];

    // 4. Passengers.
    const int done = g_autoMeasuring ? 1 : ExchangePassengers(i);
    // 5. Timed states.
    switch (t->state) {
    case kStateBoarding:
        if (t->stateTime <= g_simTime && done) SetTrainState(i, kStateReady);
        break;
    case kStateCoupling:
    case kStateSplitting:
    case kStateTurning:
        if (t->stateTime <= g_simTime) {
            SetTrainState(i, kStateReady);
            t->stopTime = g_simTime;
        }
        break;
    case kStateNoticeWait:
        UpdateTrainPath(i);
        break;
    case kStateBell:
        if (BellEnds(t->stateTime, g_simTime, done, t->loadPercent, t->maxLoadPercent))
            SetTrainState(i, kStateDoorsClosing);
        break;
    default:
        break;
    }
    // 6., 7.
    if (!IsMovingState(t->state)) {
        if (CouplingPartnerReachable(i)) t->guidance = 1;
    } else {
        SpeedControl(i);
    }
    // 8.
    if (!Move(i)) return false;
    // 9. Adjustment entries, one a second.
    if (sim::TrainDiagram(*t) && t->event && t->event->kind == DEV_ADJUSTMENT) ++t->event;
    // 10.
    if (g_mapSetting.SafetyDevice == 0 && t->cabSpeed != t->prevCabSpeed && g_soundManager)
        g_soundManager->PlayAtcSound(i);
    // 11.
    RequestsAhead(i);
    return true;
}

}  // namespace

bool BellEnds(int bellTime, int now, int done, int loadPercent, int maxLoadPercent) {
    if (now >= bellTime && done) return true;
    const bool drawn = RandomBelow(10) == 0;
    // 64 bits: the maximum load and the times may come from damaged files as any int.
    const i64 max = maxLoadPercent;
    const i64 from = loadPercent > max - 20 ? i64{bellTime} + 10
                     : loadPercent > max - 50 ? i64{bellTime} + 30
                                              : i64{bellTime} + 60;
    return now >= from && (drawn || now >= from + 10);
}

bool RunningHeadsIndexed() { return g_headIndex.Holds(); }

bool RunningHeadOnRail(int rail, int* trainsRead) {
    bool on = false;
    g_headIndex.ForEachOnRail(rail, [&](int j) {
        ++*trainsRead;
        on = on || g_trains[j].state != kStateCoupleWait;
    });
    return on;
}

void StepTrains(ViewManager* vm) {
    const int trains = g_trainCount;
    CoupleWaitingTrains();
    // A train coupled on has gone, and the ones behind it moved down a place.
    if (g_trainCount != trains) NoteEveryTrainPath();
    UpdateTrainTails();
    g_headIndex.Sync();
    TrainStepsForPaths steps;
    for (int i = 1; IsTrainIndex(i); ++i) {
        steps.At(i);
        if (!StepTrain(i, vm)) {
            DropArrivalRollbackPoints();  // the run goes back to its initial state
            return;
        }
    }
    TakeArrivalRollbackPoints();
}
