// Every walk as written first: to the signal ahead and back over the blocks, step by step, each
// time it is needed. TrainBodyLength and RailStopDisruption are the pass's own.
#include "sim/signal_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/accident.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "model/signal_set.h"
#include "model/station.h"
#include "model/train.h"
#include "sim/braking.h"
#include "sim/rail_access.h"
#include "services/run_state.h"
#include "sim/sim_error.h"

using namespace simrail;

namespace reference {

namespace {

enum SafetyDevice { kAtc = 0, kAts = 1, kDigitalAtc = 2 };

int Device() { return g_mapSetting.SafetyDevice; }
int Version() { return g_mapSetting.SignalVersion; }

// Aspects read from the signal-set table stay within the table's speeds, whatever a file put
// into an entry, so an aspect can always index the table again.
int Bounded(int v) { return v < 0 ? 0 : (v > kSignalTopSpeed ? kSignalTopSpeed : v); }
int EntryAspect(int set, int speed) { return Bounded(SignalAspect(set, speed)); }
int EntryBehind(int set, int speed) { return Bounded(SignalAspectBehind(set, speed)); }
int ClearAspectOf(int set) { return Bounded(SignalClearAspect(set)); }

bool HasLever(int r) { return IsRailIndex(r) && g_rails[r].routeLever != 0; }
bool HasSignal(int r) { return SignalSetOf(r) != 0; }
int TargetOf(int r) { return IsRailIndex(r) ? g_rails[r].target : 0; }
int YardTargetOf(int r) { return IsRailIndex(r) ? g_rails[r].yardTarget : 0; }

// 1 when the rail's lever exists and has no route set.
bool LeverRouteUnset(int r) {
    int lever = g_rails[r].routeLever;
    if (!IsRouteLeverIndex(lever)) return false;
    return g_routeLevers[lever].setButton == 0;
}

void Stop(int r, int source) {
    g_rails[r].aspect = 0;
    g_rails[r].aspectSource = source;
}

// A claim that is free or train i's own (either sign).
bool FreeOrOwn(int claim, int i) { return claim == 0 || claim == i || claim == -i; }
bool FreeOrOwnBoth(int r, int i) { return FreeOrOwn(g_rails[r].previousClaim, i) && FreeOrOwn(g_rails[r].claim, i); }

void ClaimTwin(int r, int n) {
    int w = TwinOf(r);
    if (w) g_rails[w].claim = n;
}

// ---- reused buffers: the pass allocates only when the tables grow ----
struct PassBuffers {
    std::vector<int> setAhead;  // ATS: the first signal set forward of a rail, -1 unknown
    std::vector<int> path;
    std::vector<int> firstOnConnection;  // trains by the connection of their head rail
    std::vector<int> nextOnConnection;
};
PassBuffers g_buffers;

// ATS start aspect of a rail without a set: the clear aspect of the first set found forward.
// Memoised for the pass, since every rail of a run of signal-less rails finds the same set.
int SetAhead(int r) {
    std::vector<int>& memo = g_buffers.setAhead;
    std::vector<int>& path = g_buffers.path;
    path.clear();
    int found = 0;
    int x = r;
    for (int steps = 0; steps <= WalkLimit(); ++steps) {
        if (!IsRailIndex(x)) break;
        if (HasSignal(x)) {
            found = SignalSetOf(x);
            break;
        }
        int m = memo[static_cast<std::size_t>(x)];
        if (m >= 0) {
            found = m;
            break;
        }
        memo[static_cast<std::size_t>(x)] = 0;  // on the path: a ring ends here with no set
        path.push_back(x);
        x = NextAbs(x);
    }
    for (int p : path) memo[static_cast<std::size_t>(p)] = found;
    return found;
}

void ResetRails(bool blockSignals) {
    const bool ats = blockSignals && Device() == kAts;
    if (ats) g_buffers.setAhead.assign(static_cast<std::size_t>(g_railCount > 0 ? g_railCount : 0) + 1, -1);
    for (int r = 1; IsRailIndex(r); ++r) {
        Rail& x = g_rails[r];
        if (ats)
            x.aspect = ClearAspectOf(HasSignal(r) ? x.signalSet : SetAhead(r));
        else
            x.aspect = RailSpeed(r);
        x.claim = 0;
        x.aspectSource = 0;
        x.occupant = 0;
    }
}

void KeepClaims() {
    for (int r = 1; IsRailIndex(r); ++r) g_rails[r].previousClaim = g_rails[r].claim;
}

// Trains listed by the connection of their head rail, for the same-track test of the claims.
void IndexTrainsByConnection() {
    const int connections = g_pRailCount > 0 ? g_pRailCount : 0;
    g_buffers.firstOnConnection.assign(static_cast<std::size_t>(connections) + 1, 0);
    g_buffers.nextOnConnection.assign(static_cast<std::size_t>(g_trainCount > 0 ? g_trainCount : 0) + 1, 0);
    for (int j = g_trainCount; j >= 1; --j) {
        if (!IsTrainIndex(j) || !ConnectionOf(g_trains[j].headRail)) continue;
        int p = g_rails[g_trains[j].headRail].pRail;
        g_buffers.nextOnConnection[static_cast<std::size_t>(j)] = g_buffers.firstOnConnection[static_cast<std::size_t>(p)];
        g_buffers.firstOnConnection[static_cast<std::size_t>(p)] = j;
    }
}

// Another train heads on the same track (either direction) and is due there earlier.
bool EarlierTrainOnTrack(int i) {
    const Train& t = g_trains[i];
    if (!t.event || !ConnectionOf(t.headRail)) return false;
    const int p = g_rails[t.headRail].pRail;
    for (int j = g_buffers.firstOnConnection[static_cast<std::size_t>(p)]; j != 0;
         j = g_buffers.nextOnConnection[static_cast<std::size_t>(j)]) {
        if (j == i || !g_trains[j].event) continue;
        if (g_trains[j].event->time < t.event->time) return true;
    }
    return false;
}

// SignalVersion 1126: a standing train claims the opposite track beyond its braking distance
// only when it is about to leave.
bool StandingTrainLeavesSoon(const Train& t) {
    if (t.diagram <= 0 || !t.event || IsAtLastPlace(t.event)) return false;
    const DEvent* dep = nullptr;
    for (const DEvent* p = t.event; p->kind != DEV_END; ++p)
        if (IsDepartureEvent(p, true)) {
            dep = p;
            break;
        }
    if (!dep) return true;
    // 64 bits: the station's times are any int a file or the station dialog gave.
    std::int64_t margin = 20;
    const int st = IsRailIndex(t.headRail) ? g_rails[t.headRail].station : 0;
    if (st != 0 && IsRailIndex(t.event->rail) && g_rails[t.event->rail].station == st && IsStationIndex(st))
        margin += std::int64_t{g_stations[st].melodyTime} + g_stations[st].doorCloseMid;
    return dep->time <= g_simTime + margin;
}

// The body from the head backwards: occupant i on every rail, and with claims (i on the rail,
// -i on its twin) when asked. Returns the tail rail, 0 after raising the simulation error.
int CoverBody(int i, bool claims, bool* onHeadOnly) {
    const Train& t = g_trains[i];
    int r = t.headRail;
    g_rails[r].occupant = i;
    std::int64_t rem = static_cast<std::int64_t>(TrainBodyLength(i)) - t.headPosition;
    *onHeadOnly = rem <= 0;
    for (int steps = 0; rem > 0; ++steps) {
        int p = PrevOf(r);
        if (!IsRailIndex(p) || steps >= WalkLimit()) {
            RaiseSimError(i);
            return 0;
        }
        r = p;
        g_rails[r].occupant = i;
        if (claims) {
            g_rails[r].claim = i;
            ClaimTwin(r, -i);
        }
        rem -= g_rails[r].length;
    }
    return r;
}

bool OccupyWithoutInterlocking(int i) {
    const Train& t = g_trains[i];
    const int n = -i;
    const int h = t.headRail;
    const bool conflict = TargetOf(h) != 0 && EarlierTrainOnTrack(i);

    std::int64_t d = static_cast<std::int64_t>(BrakingDistance(i)) + t.headPosition - LengthOf(h);
    if (g_rails[h].claim >= 0) g_rails[h].claim = i;
    if (!conflict) ClaimTwin(h, n);

    int r = NextOf(h);
    for (int steps = 0; IsRailIndex(r) && d > 0 && steps < WalkLimit(); ++steps) {
        d -= g_rails[r].length;
        if (g_rails[r].claim >= 0) g_rails[r].claim = i;
        ClaimTwin(r, n);
        r = NextOf(r);
    }

    if (IsRailIndex(r) && TwinOf(r) && IsOpen(r) && PointOf(r) == 0) {
        const bool standing = t.state <= 12;
        if (!standing || Version() < 1126 || StandingTrainLeavesSoon(t)) ClaimTwin(r, n);
    }

    // A single-track section is claimed against the other direction as a whole.
    int x = SectionKindOf(h) != 0 ? h : r;
    for (int steps = 0; IsRailIndex(x) && steps < WalkLimit(); ++steps) {
        if (SectionKindOf(x) == 0 || !FreeOrOwnBoth(x, i)) break;
        ClaimTwin(x, n);
        int y = NextOf(x);
        if (!IsRailIndex(y) || !FreeOrOwnBoth(y, i)) break;
        if (PointOf(y) != 0) ClaimTwin(y, n);
        x = y;
    }

    bool onHeadOnly = false;
    int tail = CoverBody(i, true, &onHeadOnly);
    if (!tail) return false;

    // Sections of kind 2 stay held behind the train.
    x = onHeadOnly ? PrevOf(h) : tail;
    for (int steps = 0; IsRailIndex(x) && steps < WalkLimit(); ++steps) {
        if (SectionKindOf(x) != 2 || !FreeOrOwnBoth(x, i)) break;
        g_rails[x].claim = n;
        int y = PrevOf(x);
        if (!IsRailIndex(y) || !FreeOrOwnBoth(y, i)) break;
        if (PointOf(y) != 0) g_rails[y].claim = n;
        x = y;
    }
    return true;
}

// Whether r begins a run whose aspects are restricted to a stop (points, or a yard entry).
bool StartsRestrictedRun(int r) {
    if (AspectOf(r) != 0) return false;
    if (!g_mapSetting.UseArea) return PointOf(r) != 0;
    if (Device() == kAtc) {
        int p = PrevOf(r);
        return YardTargetOf(r) != 0 && IsRailIndex(p) && TargetOf(p) == 0;
    }
    if (Device() == kAts) return YardTargetOf(r) != 0 && TargetOf(r) == 0;
    return false;
}

// The stop is carried back over the rails without a signal, up to and including the first
// signal rail; returns that rail, 0 when the chain ends first.
int StopBackToSignal(int from, int* source) {
    int x = from;
    for (int steps = 0; IsRailIndex(x) && steps <= WalkLimit(); ++steps) {
        if (g_mapSetting.UseInterlocking && HasLever(x)) *source = x;
        Stop(x, *source);
        if (HasSignal(x)) return x;
        x = PrevOf(x);
    }
    return 0;
}

void StopRailsBehind(int k) {
    int s = k;
    const bool closed = !IsOpen(k);
    const bool claimedAgainst = !g_mapSetting.UseInterlocking && g_rails[k].claim < 0;
    const bool disrupted = RailStopDisruption(k) != 0;
    bool stopped = closed || NextOf(k) == 0 || disrupted || claimedAgainst;
    if (g_mapSetting.UseInterlocking) {
        int stop = stopped ? 1 : 0;
        LeverStopCheck(k, &stop, &s);
        stopped = stop != 0;
    }
    if (!stopped) return;
    Stop(k, s);

    int start = k;
    if (closed || g_rails[k].claim < 0 || disrupted) {
        const int p = PrevOf(k);
        if (g_rails[k].claim < 0 || disrupted || (closed && !HasSignal(k) && Version() >= 1110)) {
            start = StopBackToSignal(p, &s);
        } else {
            start = 0;
            if (IsRailIndex(p)) {
                if (g_mapSetting.UseInterlocking && HasLever(p)) s = p;
                Stop(p, s);
                start = p;
            }
        }
    }
    if (start) PropagateAspectsBack(start, 0, s, 0);
}

// Every train: the signal behind its tail shows stop, and the signals behind that follow.
bool StopBehindTrains() {
    for (int i = 1; IsTrainIndex(i); ++i) {
        const Train& t = g_trains[i];
        if (!IsRailIndex(t.headRail)) continue;
        int r = t.headRail;
        std::int64_t rem = static_cast<std::int64_t>(TrainBodyLength(i)) - t.headPosition;
        for (int steps = 0; rem > 0; ++steps) {
            r = PrevOf(r);
            if (!IsRailIndex(r) || steps >= WalkLimit()) return false;
            rem -= g_rails[r].length;
        }
        int x = PrevOf(r);
        int signal = 0;
        for (int steps = 0; IsRailIndex(x) && steps <= WalkLimit(); ++steps) {
            Stop(x, t.headRail);
            if (HasSignal(x)) {
                signal = x;
                break;
            }
            x = PrevOf(x);
        }
        if (signal) PropagateAspectsBack(signal, 0, t.headRail, 0);
    }
    return true;
}

void StopOpposingUpToLever() {
    for (int i = 1; IsTrainIndex(i); ++i) {
        const int twin = TwinOf(g_trains[i].headRail);
        int x = twin;
        for (int steps = 0; IsRailIndex(x) && !HasLever(x) && steps <= WalkLimit(); ++steps) {
            Stop(x, twin);
            x = PrevOf(x);
        }
    }
}

void ApplyPointAndYardStops() {
    const int device = Device();
    for (int k = 1; IsRailIndex(k); ++k) {
        if (!IsOpen(k)) continue;
        int s = k;
        bool stopped = false;
        const int point = PointOf(k);
        if (point != 0) {
            const int n = NextOf(k);
            if (AspectOf(k) == 0) {
                stopped = true;
                s = g_rails[k].aspectSource;
            } else if (IsRailIndex(n) && device == kAtc && AspectOf(n) == 0) {
                s = g_rails[n].aspectSource;
                Stop(k, s);
                stopped = true;
            } else if (IsPointIndex(point)) {
                const int mode = g_points[point].controlMode;
                if (mode == kPointNotice)
                    stopped = NoticeControlStop(k, point) != 0;
                else if (mode == kPointOrder || mode == kPointCombined)
                    stopped = OrderControlStop(k, point) != 0;
            }
        }
        if (AspectOf(k) == 0) {
            const int p = PrevOf(k);
            bool restricted = false;
            if (!g_mapSetting.UseArea)
                restricted = device == kAtc && PointOf(p) != 0;
            else if (device == kAtc)
                restricted = YardTargetOf(k) != 0 && IsRailIndex(p) && TargetOf(p) == 0;
            else if (device == kAts)
                restricted = YardTargetOf(k) != 0 && TargetOf(k) == 0;
            if (restricted) {
                stopped = true;
                s = g_rails[k].aspectSource;
            }
        }
        if (!stopped) continue;
        const int p = PrevOf(k);
        if (!IsRailIndex(p)) continue;
        Stop(p, s);
        if (Version() == 1121) {
            int x = PrevOf(p);
            for (int steps = 0; IsRailIndex(x) && !HasSignal(x) && steps <= WalkLimit(); ++steps) {
                Stop(x, s);
                x = PrevOf(x);
            }
        }
        PropagateAspectsBack(p, 0, s, 1);
    }
}

// The rail T's timetable takes through the point: the first of its events from `from` on whose
// rail belongs to that point; 0 when none does.
int TimetabledRailAt(const DEvent* from, int point) {
    for (const DEvent* e = from; e && e->kind != DEV_END; ++e)
        if (IsRailIndex(e->rail) && PointOf(e->rail) == point) return e->rail;
    return 0;
}

// Notice control: the rail of T's first timetable event beyond the point that is neither a
// point passage nor followed by an event within a single-track or held section.
int NoticeTargetRail(const Train& t, int point) {
    if (!t.event) return 0;
    const DEvent* e = t.event;
    if (t.state <= 12 && e->kind != DEV_END) ++e;
    bool beyond = false;
    for (; e->kind != DEV_END; ++e) {
        if (IsRailIndex(e->rail) && PointOf(e->rail) == point) {
            beyond = true;
            continue;
        }
        if (!beyond || e->kind == DEV_POINT_BRANCH || e->kind == DEV_POINT_PASSAGE) continue;
        const DEvent* f = e + 1;
        if (f->kind != DEV_END && SectionKindOf(f->rail) != 0) continue;
        return e->rail;
    }
    return 0;
}

}  // namespace



int PropagateOccupancy() {
    if (!g_mapSetting.UseInterlocking) IndexTrainsByConnection();
    for (int i = 1; IsTrainIndex(i); ++i) {
        if (!IsRailIndex(g_trains[i].headRail)) continue;
        if (g_mapSetting.UseInterlocking) {
            bool onHeadOnly = false;
            if (!CoverBody(i, false, &onHeadOnly)) return 0;
        } else if (!OccupyWithoutInterlocking(i)) {
            return 0;
        }
    }
    return 1;
}

int ComputeSignalAspect(int aspectAhead, int rail) {
    if (!IsRailIndex(rail)) return 0;
    std::int64_t len = g_rails[rail].length;
    const int p = PrevOf(rail);
    if (!IsRailIndex(p)) return 0;
    int set = SignalSetOf(p);
    const int speed = RailSpeed(p);
    if (set == 0) {
        // Find the signal ahead; one past a point keeps the aspect it has.
        bool pastPoint = false;
        int c = p;
        int found = 0;
        for (int steps = 0; steps <= WalkLimit(); ++steps) {
            c = NextAbs(c);
            if (!IsRailIndex(c)) return 0;
            if (PointOf(c) != 0) pastPoint = true;
            if (HasSignal(c)) {
                found = c;
                break;
            }
        }
        if (!found) return 0;
        if (pastPoint) return g_rails[found].aspect;
        set = g_rails[found].signalSet;
    }
    if (!HasSignal(rail)) {
        int x = NextOf(rail);
        for (int steps = 0; IsRailIndex(x) && !HasSignal(x) && steps < WalkLimit(); ++steps) {
            len += g_rails[x].length;
            x = NextOf(x);
        }
    }
    if (aspectAhead == 0 && Version() >= 1000) len -= g_mapSetting.BreakSpareDist;
    const std::int64_t lc = std::max<std::int64_t>(len, 0);

    const double a2 = static_cast<double>(aspectAhead) * aspectAhead;
    const double rate = BrakeRate();
    auto indexFor = [&](std::int64_t dist) {
        double r = a2 + rate * static_cast<double>(dist) * 0.00703125;
        return TruncToInt(std::sqrt(r > 0 ? r : 0.0));
    };
    const int w = std::min(indexFor(lc), kSignalTopSpeed);
    const int first = EntryAspect(set, w);
    if (Version() < 1042) return first;

    const std::int64_t lc2 = std::max<std::int64_t>(lc - static_cast<std::int64_t>(first) * 2000 / 3600, 0);
    const int u = indexFor(lc2);
    const int second = EntryAspect(set, std::min(u, kSignalTopSpeed));
    int result = second;
    if (u > speed && second < speed) {
        if (Device() == kAtc)
            result = speed;
        else if (Device() == kAts)
            result = EntryAspect(set, speed) >= speed ? speed : EntryBehind(set, speed);
        else if (Device() == kDigitalAtc)
            result = u;
    }
    if (Version() >= 1100) result = std::min(result, EntryBehind(set, aspectAhead));
    return result;
}

void PropagateAspectsBack(int rail, int aspect, int source, int mode) {
    int r = rail;
    int a = aspect;
    int s = source;
    for (int steps = 0; IsRailIndex(r) && steps <= WalkLimit(); ++steps) {
        if (mode == 1 && StartsRestrictedRun(r)) {
            a = 0;
            s = g_rails[r].aspectSource;
        } else {
            a = ComputeSignalAspect(a, r);
        }
        if (mode == 1 && Version() == 1121 && a == 0 && !HasSignal(r)) {
            // The stop covers every rail back to the signal behind, which keeps its aspect; the
            // walk goes on from that signal.
            int x = r;
            for (int inner = 0; IsRailIndex(x) && !HasSignal(x) && inner <= WalkLimit(); ++inner) {
                Stop(x, s);
                x = PrevOf(x);
            }
            if (!IsRailIndex(x) || !HasSignal(x)) return;
            r = x;
            continue;
        }
        r = PrevOf(r);
        if (!IsRailIndex(r)) return;
        if (g_mapSetting.UseInterlocking && a == 0 && HasLever(r)) s = r;
        if (!HasSignal(r)) {
            g_rails[r].aspectSource = s;
            continue;
        }
        if (g_rails[r].aspect < a) return;
        g_rails[r].aspect = a;
        g_rails[r].aspectSource = s;
        if (Version() < 1114 ? RailSpeed(r) <= a : a == ClearAspectOf(g_rails[r].signalSet)) return;
    }
}

void LeverStopCheck(int rail, int* stop, int* source) {
    int x = rail;
    for (int steps = 0; IsRailIndex(x) && steps <= WalkLimit(); ++steps) {
        if (HasLever(x)) {
            if (LeverRouteUnset(x)) {
                if (stop) *stop = 1;
                if (source) *source = x;
            }
            return;
        }
        if (HasSignal(x)) return;
        x = PrevOf(x);
    }
}

int OrderControlStop(int rail, int point) {
    if (!IsRailIndex(rail) || !IsPointIndex(point)) return 0;
    const Point& p = g_points[point];
    for (int i = 0; i < kPointRequestSlots; ++i)
        if ((p.requestState[i] == kRequestSet || p.requestState[i] == kRequestPassing) && p.requestRail[i] == rail)
            return 0;
    Stop(rail, rail);
    return 1;
}

int NoticeControlStop(int rail, int point) {
    if (!IsRailIndex(rail) || !IsPointIndex(point)) return 0;
    Point& p = g_points[point];
    const int turn = p.turnTrain;
    if (!IsTrainIndex(turn)) {
        p.heldByNotice = 0;
        return 0;
    }
    const Train& t = g_trains[turn];
    const int target = NoticeTargetRail(t, point);
    if (!IsRailIndex(target) || !IsRailIndex(t.headRail)) return 0;

    bool obstructed = false;
    bool onWay = false;
    const int device = Device();
    int x = t.headRail;
    for (int steps = 0; steps <= WalkLimit(); ++steps) {
        if (HasSignal(x) && AspectOf(x) == 0 && (device == kAtc || (device == kAts && x != target)))
            obstructed = true;
        if (x == target) break;
        int n = NextAbs(x);
        if (!IsRailIndex(n)) break;
        const int pt = PointOf(n);
        if (pt != 0) {
            const int timetabled = TimetabledRailAt(t.event, pt);
            if (IsRailIndex(timetabled) && timetabled != n) {
                obstructed = true;
                n = timetabled;
            }
        }
        if (n == rail && PrevAbs(rail) == x) onWay = true;
        x = n;
    }
    if (!obstructed || !onWay) return 0;
    const bool waiting = t.state == 6 || t.state == 7 || t.state == 8;
    if (!waiting || t.departureOrder == 0) {
        p.heldByNotice = 1;
        Stop(rail, rail);
        return 1;
    }
    p.savedMode = p.controlMode;
    p.controlMode = kPointRequest;
    return 0;
}

void DigitalAtcPass() {
    ResetRails(false);
    PropagateOccupancy();
    for (int k = 1; IsRailIndex(k); ++k) {
        bool stopped = !IsOpen(k) || RailStopDisruption(k);
        if (!g_mapSetting.UseInterlocking) {
            const int n = NextOf(k);
            stopped = stopped || g_rails[k].claim < 0 || (PointOf(k) != 0 && IsRailIndex(n) && g_rails[n].claim < 0);
        }
        if (stopped) Stop(k, k);
    }
    KeepClaims();
}

void BlockSignalPass() {
    ResetRails(true);
    PropagateOccupancy();
    for (int k = 1; IsRailIndex(k); ++k) StopRailsBehind(k);
    if (!StopBehindTrains()) return;
    if (g_mapSetting.UseInterlocking)
        StopOpposingUpToLever();
    else if (Version() > 39)
        ApplyPointAndYardStops();
    KeepClaims();
}

void UpdateSignals() {
    if (Device() == kDigitalAtc)
        DigitalAtcPass();
    else
        BlockSignalPass();
}

}  // namespace reference
