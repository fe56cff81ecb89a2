#include "sim/signal_aspects.h"

#include "sim/signal_aspects_internal.h"

using namespace signal_pass;

namespace signal_pass {

// Counts the outer passes and single steps that are not block signalling: they may write the
// aspects between two passes of it.
std::uint32_t g_otherPasses = 0;

}  // namespace signal_pass

namespace {

// The index, its state and the walk log serve one pass. A public function called on its own
// (outside a pass) reads the rails as they stand, works on them the same way and writes back.
int g_passDepth = 0;

class PassScope {
public:
    explicit PassScope(RailIndex::Start start = RailIndex::kAsTheyStand) : outer_(g_passDepth++ == 0) {
        if (!outer_) return;
        if (start != RailIndex::kBlockSignals) ++g_otherPasses;
        g_index.Build(start);
        // Block signalling starts its walk log itself: it may go back to one a former pass kept.
        if (start != RailIndex::kBlockSignals) g_walks.BeginPass(g_index.rails);
    }
    ~PassScope() {
        --g_passDepth;
        if (outer_) g_index.Store();
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    bool outer_;
};

void ApplyPointAndYardStops() {
    const RailIndex& x = g_index;
    const int device = x.device;
    for (int k = 1; k <= x.rails; ++k) {
        if (!x.Is(k, kOpen)) continue;
        int s = k;
        bool stopped = false;
        const int point = x.At(k).point;
        if (point != 0) {
            const int n = x.At(k).next;
            if (AspectAt(k) == 0) {
                stopped = true;
                s = SourceAt(k);
            } else if (x.Valid(n) && device == kAtc && AspectAt(n) == 0) {
                s = SourceAt(n);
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
        if (AspectAt(k) == 0) {
            const int p = x.At(k).prev;
            bool restricted = false;
            if (!x.useArea)
                restricted = device == kAtc && x.Valid(p) && x.At(p).point != 0;
            else if (device == kAtc)
                restricted = x.Is(k, kHasYard) && x.Valid(p) && !x.Is(p, kHasTarget);
            else if (device == kAts)
                restricted = x.Is(k, kHasYard) && !x.Is(k, kHasTarget);
            if (restricted) {
                stopped = true;
                s = SourceAt(k);
            }
        }
        if (!stopped) continue;
        const int p = x.At(k).prev;
        if (!x.Valid(p)) continue;
        Stop(p, s);
        if (x.version == 1121) {
            int y = x.At(p).prev;
            for (int steps = 0; x.Valid(y) && !x.Signal(y) && steps <= x.rails; ++steps) {
                Stop(y, s);
                y = x.At(y).prev;
            }
        }
        WalkBack(p, 0, s, 1);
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
// point passage nor followed by an event within a single-track or held section (the train goes
// on through that section: its way ends beyond it).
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

int TrainBodyLength(int train) {
    if (!IsTrainIndex(train)) return 0;
    // Every unit of the chain: a coupled train's rear units hold rails and points as its first
    // does. Series lengths come from files as any int; the sum stops at the ends of the range.
    int u = g_trains[train].firstUnit;
    if (!IsUnitIndex(u)) return 0;
    if (!IsUnitIndex(g_units[u].nextUnit)) {  // one unit, as most trains run: no sum to take
        const int s = g_units[u].series;
        return s >= 0 && s < kSeriesMax ? g_series[s].length : 0;
    }
    std::int64_t length = 0;
    for (int steps = 0; IsUnitIndex(u) && steps < g_unitCount; ++steps, u = g_units[u].nextUnit) {
        const int s = g_units[u].series;
        if (s >= 0 && s < kSeriesMax) length = std::clamp<std::int64_t>(length + g_series[s].length, INT_MIN, INT_MAX);
    }
    return static_cast<int>(length);
}

void SetSignalIndexCheck(bool on) {
    g_index.check = on;
    g_index.patched = g_index.mismatches = g_index.railsSeen = 0;
}

SignalIndexCheck SignalIndexCheckCounts() {
    return SignalIndexCheck{g_index.patched, g_index.mismatches, g_index.railsSeen};
}

void SetSignalNotesCheck(bool on) {
    g_notesCheck.on = on;
    g_notesCheck.counts = SignalNotesCheck{};
}

SignalNotesCheck SignalNotesCheckCounts() { return g_notesCheck.counts; }

void SetSignalStopsCheck(bool on) {
    g_stops.check = on;
    g_stops.reruns = g_stops.restarts = g_stops.railsRerun = g_stops.mismatches = g_stops.leverRails = 0;
}

SignalStopsCheck SignalStopsCheckCounts() {
    return SignalStopsCheck{g_stops.reruns, g_stops.restarts, g_stops.railsRerun, g_stops.mismatches,
                            g_stops.leverRails};
}

void SetSignalTrainStopsCheck(bool on) {
    g_trainStops.check = on;
    g_trainStops.reruns = g_trainStops.restarts = g_trainStops.trainsRerun = g_trainStops.mismatches = 0;
    g_trainStops.relinks = g_trainStops.coversLooked = g_trainStops.relinkTrains = g_trainStops.inputsLooked = 0;
    g_trainStops.groupTrainsLooked = g_trainStops.staleSetBack = 0;
}

SignalTrainStopsCheck SignalTrainStopsCheckCounts() {
    return SignalTrainStopsCheck{g_trainStops.reruns, g_trainStops.restarts, g_trainStops.trainsRerun,
                                 g_trainStops.mismatches, g_trainStops.relinks, g_trainStops.coversLooked,
                                 g_trainStops.relinkTrains, g_trainStops.inputsLooked, g_trainStops.groupTrainsLooked,
                                 g_trainStops.staleSetBack};
}

int RailStopDisruption(int rail) { return IsRailIndex(rail) && StopsForDisruption(g_rails[rail]) ? 1 : 0; }

int PropagateOccupancy() {
    PassScope scope;
    return Occupy();
}

int ComputeSignalAspect(int aspectAhead, int rail) {
    PassScope scope;
    return SignalAspectFor(aspectAhead, rail, -1);
}

void PropagateAspectsBack(int rail, int aspect, int source, int mode) {
    PassScope scope;
    WalkBack(rail, aspect, source, mode);
}

void LeverStopCheck(int rail, int* stop, int* source) {
    PassScope scope;
    const RailIndex& x = g_index;
    if (!x.Valid(rail)) return;
    const int lever = x.leverBehind[static_cast<std::size_t>(rail)];
    if (lever && LeverRouteUnset(x.At(lever).lever)) {
        if (stop) *stop = 1;
        if (source) *source = lever;
    }
}

int OrderControlStop(int rail, int point) {
    if (!IsRailIndex(rail) || !IsPointIndex(point)) return 0;
    PassScope scope;
    const Point& p = g_points[point];
    for (int i = 0; i < kPointRequestSlots; ++i)
        if ((p.requestState[i] == kRequestSet || p.requestState[i] == kRequestPassing) && p.requestRail[i] == rail)
            return 0;
    Stop(rail, rail);
    return 1;
}

int NoticeControlStop(int rail, int point) {
    if (!IsRailIndex(rail) || !IsPointIndex(point)) return 0;
    PassScope scope;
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
    const int device = g_mapSetting.SafetyDevice;
    int x = t.headRail;
    for (int steps = 0; steps <= WalkLimit(); ++steps) {
        if (SignalSetOf(x) != 0 && AspectAt(x) == 0 && (device == kAtc || (device == kAts && x != target)))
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
    PassScope scope(RailIndex::kDigitalAtc);
    RailIndex& x = g_index;
    Occupy();
    for (int k = 1; k <= x.rails; ++k) {
        bool stopped = !x.Is(k, kOpen) || x.Is(k, kDisrupted);
        if (!x.interlocking) {
            const int n = x.At(k).next;
            stopped = stopped || x.St(k).claim < 0 || (x.At(k).point != 0 && x.Valid(n) && x.St(n).claim < 0);
        }
        if (stopped) Stop(k, k);
    }
    x.keepClaims = true;
}

void BlockSignalPass() {
    PassScope scope(RailIndex::kBlockSignals);
    RailIndex& x = g_index;
    Occupy();
    g_stops.Run();
    if (x.interlocking) {
        if (!g_trainStops.Run(g_stops.trackKept)) return;
    } else {
        g_trainStops.Forget();
        if (!StopBehindTrains()) return;
        if (x.version > 39) ApplyPointAndYardStops();
    }
    x.keepClaims = true;
}

void UpdateSignals() {
    if (g_mapSetting.SafetyDevice == kDigitalAtc)
        DigitalAtcPass();
    else
        BlockSignalPass();
}
