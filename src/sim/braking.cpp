#include "sim/braking.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/detail.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "model/train.h"
#include "services/quiet_stretch.h"
#include "sim/consist.h"
#include "sim/rail_access.h"
#include "sim/signal_aspects.h"

using namespace simrail;

namespace {

// ---- Details by rail ----
// The look-ahead asks for the Details of every rail it passes, for every train each second; the
// table is scanned once into per-rail runs (in table order, so ties resolve as a scan would).
struct DetailIndex {
    const DetailTable* table = nullptr;
    const Detail* records = nullptr;
    int count = -1;
    int capacity = -1;
    int rails = -1;
    bool built = false;
    std::vector<int> start;  // rails + 2 entries: the run of rail r is items[start[r] .. start[r + 1])
    std::vector<int> items;
    std::vector<int> recordRail;  // per record 0..Last: the rail it was indexed on, 0 = none

    bool Fresh() const {
        return built && table == g_detailTable && table && records == table->records && count == table->count &&
               capacity == table->capacity && rails == g_railCount;
    }

    int Last() const { return std::min(count, capacity - 1); }
    bool OnTable(int r) const { return r >= 1 && r <= rails; }

    // Fresh, and no record moved to another rail since the build: every indexed record is still
    // on its rail and no other record came onto one. Asked every second: records byte for byte
    // as last seen are that at once, in one block compare; only after an edit are the rails
    // compared one by one (and the records, when their rails stayed, seen as they are now).
    // The records are written only where the map is loaded or edited, never in the seconds the
    // simulation runs on its own: once compared (or indexed) in a quiet stretch they are as seen
    // for the rest of it, and are not compared again until the stretch ends or is broken.
    bool Current() {
        if (!Fresh()) return false;
        const unsigned stretch = QuietStretchId();
        const bool trusted = stretch != 0 && stretch == seenIn_;
        if (trusted && !check) return true;
        const int last = Last();
        if (last < 1) {
            seenIn_ = stretch;
            return true;
        }
        const std::size_t bytes = static_cast<std::size_t>(last) * sizeof(Detail);
        if (seen_.size() == static_cast<std::size_t>(last) && std::memcmp(seen_.data(), records + 1, bytes) == 0) {
            seenIn_ = stretch;
            return true;
        }
        if (trusted) ++counts.misses;  // written inside the stretch: the trust would have missed it
        for (int i = 1; i <= last; ++i) {
            const int r = records[i].rail;
            if ((OnTable(r) ? r : 0) != recordRail[static_cast<std::size_t>(i)]) return false;
        }
        Remember();
        seenIn_ = stretch;
        return true;
    }

    void Remember() {
        const int last = Last();
        if (last < 1) seen_.clear();
        else seen_.assign(records + 1, records + 1 + last);
    }

    void Build() {
        built = false;
        table = g_detailTable;
        if (!table || !table->records) return;
        records = table->records;
        count = table->count;
        capacity = table->capacity;
        rails = g_railCount > 0 ? g_railCount : 0;
        start.assign(static_cast<std::size_t>(rails) + 2, 0);
        const int last = Last();
        for (int i = 1; i <= last; ++i) {
            int r = records[i].rail;
            if (OnTable(r)) ++start[static_cast<std::size_t>(r) + 1];
        }
        for (int r = 1; r <= rails + 1; ++r) start[static_cast<std::size_t>(r)] += start[static_cast<std::size_t>(r) - 1];
        items.assign(static_cast<std::size_t>(start[static_cast<std::size_t>(rails) + 1]), 0);
        recordRail.assign(static_cast<std::size_t>(std::max(last, 0)) + 1, 0);
        std::vector<int>& fill = fill_;
        fill.assign(start.begin(), start.end());
        for (int i = 1; i <= last; ++i) {
            int r = records[i].rail;
            if (!OnTable(r)) continue;
            const std::size_t k = static_cast<std::size_t>(fill[static_cast<std::size_t>(r)]++);
            items[k] = i;
            recordRail[static_cast<std::size_t>(i)] = r;
        }
        built = true;
        Remember();
        seenIn_ = QuietStretchId();
    }

    std::vector<int> fill_;
    std::vector<Detail> seen_;  // records 1..Last as at the build or the last full compare
    unsigned seenIn_ = 0;       // the quiet stretch of that build or compare, 0 = none
    bool check = false;         // compare in a stretch too, counting what the trust missed
    DetailIndexCheck counts;
};

DetailIndex g_detailIndex;

}  // namespace

IndexedDetails IndexedDetailsOf(int rail) {
    const DetailTable* t = g_detailTable;
    if (!t || !t->records || !IsRailIndex(rail)) return {};
    if (!g_detailIndex.Fresh()) g_detailIndex.Build();
    if (!g_detailIndex.built) return {};
    const int* items = g_detailIndex.items.data();
    return {t->records, items + g_detailIndex.start[static_cast<std::size_t>(rail)],
            items + g_detailIndex.start[static_cast<std::size_t>(rail) + 1]};
}

DetailRuns::DetailRuns() {
    const DetailTable* t = g_detailTable;
    if (!t || !t->records) return;
    if (!g_detailIndex.Fresh()) g_detailIndex.Build();
    if (!g_detailIndex.built) return;
    records_ = t->records;
    items_ = g_detailIndex.items.data();
    start_ = g_detailIndex.start.data();
}

namespace {

// Details of the head rail that cover the head position.
template <class Visit>
void ForEachCoveringDetail(const Train& t, Visit visit) {
    ForEachDetailOnRail(t.headRail, [&](const Detail& d) {
        if (d.start <= t.headPosition && t.headPosition < d.end) visit(d);
    });
}

// ---- trains by tail rail ----
// Built with the tails of the start of the train step (at the first read after it); valid while
// the train table is the one it was built from. Every entry is checked again when read, so a tail moved off a rail is not
// counted there; a tail moved onto one needs InvalidateBrakingIndexes.
struct TailIndex {
    const Train* base = nullptr;
    int trains = -1;
    int rails = -1;
    bool built = false;
    std::vector<int> first;  // per rail: first train, 0 = none
    std::vector<int> next;   // per train: next train on the same tail rail
    std::vector<int> used;   // the rails with a first train, cleared at the next build

    bool Fresh() const { return built && base == g_trains && trains == g_trainCount && rails == g_railCount; }

    void Build() {
        base = g_trains;
        trains = g_trainCount > 0 ? g_trainCount : 0;
        const int n = g_railCount > 0 ? g_railCount : 0;
        if (n != rails || first.size() != static_cast<std::size_t>(n) + 1) {
            first.assign(static_cast<std::size_t>(n) + 1, 0);
        } else {
            for (int r : used) first[static_cast<std::size_t>(r)] = 0;
        }
        rails = n;
        used.clear();
        next.assign(static_cast<std::size_t>(trains) + 1, 0);
        // Filled backwards so each list runs in train order.
        for (int u = trains; u >= 1; --u) {
            if (!IsTrainIndex(u)) continue;
            int r = g_trains[u].tailRail;
            if (r < 1 || r > rails) continue;
            if (first[static_cast<std::size_t>(r)] == 0) used.push_back(r);
            next[static_cast<std::size_t>(u)] = first[static_cast<std::size_t>(r)];
            first[static_cast<std::size_t>(r)] = u;
        }
        built = true;
    }
};

TailIndex g_tailIndex;

template <class Visit>
void ForEachTrainWithTailOn(int rail, Visit visit) {
    if (!IsRailIndex(rail)) return;
    // A train table that changed within the step (a train deleted) is indexed again from the
    // tails as they stand.
    if (!g_tailIndex.Fresh()) g_tailIndex.Build();
    for (int u = g_tailIndex.first[static_cast<std::size_t>(rail)]; u != 0; u = g_tailIndex.next[static_cast<std::size_t>(u)])
        if (IsTrainIndex(u) && g_trains[u].tailRail == rail) visit(u);
}

// The (a x 7200) >> 10 of the braking formulas; a value below 1 brakes as 1.
std::int64_t BrakeDivisor(int decel) {
    std::int64_t k = (static_cast<std::int64_t>(decel) * 7200) >> 10;
    return k < 1 ? 1 : k;
}

int MarginFor(int targetFine, int marginKind) {
    if (marginKind == 1) return targetFine > 0 ? g_mapSetting.BreakSpareDist : g_mapSetting.StopSpareDist;
    return targetFine > 0 ? g_mapSetting.LimitSpareDist : 0;
}

int BrakingSpeedAt(int decel, std::int64_t distFine, int targetFine, int marginKind) {
    std::int64_t d = distFine - static_cast<std::int64_t>(MarginFor(targetFine, marginKind)) * 1024;
    if (d < 0) d = 0;
    double r = static_cast<double>(targetFine) * targetFine + static_cast<double>(d) * decel * 7.2;
    if (!(r > 0)) r = 0;
    return TruncToInt(std::sqrt(r));
}

// Fine metres covered in one second at the previous second's speed.
std::int64_t SecondOfTravel(const Train& t) { return static_cast<std::int64_t>(t.prevSpeedFine) * 1000 / 3600; }

// The deceleration the digital ATC pattern is drawn with.
int AtcDeceleration(const Train& t) { return t.atcBrake; }

bool HasUnsetLeverRoute(int rail) {
    int lever = g_rails[rail].routeLever;
    if (lever == 0) return false;
    if (!IsRouteLeverIndex(lever)) return false;
    return g_routeLevers[lever].setButton == 0;
}

}  // namespace

int BrakeRate() {
    if (g_mapSetting.SignalVersion >= 1042)
        return ClampToInt(static_cast<std::int64_t>(g_mapSetting.HandleATC) * 1024 / 100);
    return g_defaultBrakeRate;
}

int BrakingReach(int speedKmh, int decel) {
    // Any speed a train runs at: its square times 1000 stays well inside 64 bits.
    if (speedKmh > -2000000 && speedKmh < 2000000) {
        const std::int64_t w = speedKmh;
        return ClampToInt(w * w * 1000 / BrakeDivisor(decel));
    }
    // 128 bits: a speed limit from a file may be any int, and its square times 1000 leaves 64.
    const __int128 v = speedKmh;
    return ClampWideToInt(v * v * 1000 / BrakeDivisor(decel));
}

int BrakingDistance(int train) {
    if (!IsTrainIndex(train)) return 0;
    const int v = g_trains[train].speed;
    std::int64_t d = static_cast<std::int64_t>(BrakingReach(v, BrakeRate())) + 2;
    if (v > 0) d += g_mapSetting.BreakSpareDist;
    d += static_cast<std::int64_t>(v) * 1000 / 3600;
    return ClampToInt(d);
}

int BrakingSpeed(int decel, int distFine, int targetFine, int marginKind) {
    return BrakingSpeedAt(decel, distFine, targetFine, marginKind);
}

int RailSpeed(int rail) {
    if (!IsRailIndex(rail) || g_rails[rail].speedLimit == 0) return g_mapSetting.MaxSpeed;
    return g_rails[rail].speedLimit;
}

int CurveSpeedLimit(int train, int radius) {
    if (radius == 0 || g_mapSetting.UseCharacteristic == 0 || !IsTrainIndex(train)) return 0;
    const SeriesPair* p = g_trains[train].curveLimitTable;
    if (!p) return 0;
    const std::int64_t r = Abs64(radius);
    std::int64_t previous = kNoSpeedLimit;
    for (; !(p->x == 0 && p->y == 0); ++p) {
        if (p->x <= r && r < previous) return p->y;
        previous = p->x;
    }
    return 0;
}

int DetailSpeedLimit(int train, const Detail& detail) {
    const int a = detail.speedLimit;
    const int b = CurveSpeedLimit(train, detail.curveRadius);
    if (a == 0) return b;
    if (b == 0) return a;
    return std::min(a, b);
}

int SpeedLimitAt(int train) {
    if (!IsTrainIndex(train)) return 0;
    const Train& t = g_trains[train];
    int v = RailSpeed(t.headRail);
    ForEachCoveringDetail(t, [&](const Detail& d) {
        int l = DetailSpeedLimit(train, d);
        if (l != 0 && l < v) v = l;
    });
    return v;
}

int GradientAt(int train) {
    if (!IsTrainIndex(train)) return 0;
    const Train& t = g_trains[train];
    int g = IsRailIndex(t.headRail) ? g_rails[t.headRail].gradient : 0;
    ForEachCoveringDetail(t, [&](const Detail& d) {
        if (Abs64(d.gradient) > Abs64(g)) g = d.gradient;
    });
    return g;
}

int CurveAt(int train) {
    if (!IsTrainIndex(train)) return 0;
    const Train& t = g_trains[train];
    int c = IsRailIndex(t.headRail) ? g_rails[t.headRail].curveRadius : 0;
    ForEachCoveringDetail(t, [&](const Detail& d) {
        if (d.curveRadius != 0 && (c == 0 || Abs64(c) > Abs64(d.curveRadius))) c = d.curveRadius;
    });
    return c;
}

void UpdateTrainTails() {
    for (int i = 1; IsTrainIndex(i); ++i) {
        Train& t = g_trains[i];
        // The walk back writes no table: the rail found in the table is not looked up again for
        // its length, and the tail is written once it is found.
        int tail = t.headRail;
        std::int64_t pos = static_cast<std::int64_t>(t.headPosition) - TrainBodyLength(i);
        if (pos < 0) {
            const int limit = WalkLimit();
            for (int steps = 0; pos < 0 && steps < limit; ++steps) {
                const int p = PrevOf(tail);
                if (!IsRailIndex(p)) break;
                tail = p;
                pos += g_rails[p].length;
            }
        }
        t.tailRail = tail;
        t.tailPosition = ClampToInt(pos);
    }
    // Indexed at its first read, from these tails: only this function writes a tail, and only
    // the digital ATC reads the index (the other safety devices would never use this step's).
    g_tailIndex.built = false;
    if (!g_detailIndex.Current()) g_detailIndex.Build();
}

int TrainAheadSpeed(int decel, int train, int rail, int offsetFine) {
    int best = kNoSpeedLimit;
    if (!IsTrainIndex(train)) return best;
    const Train& t = g_trains[train];
    ForEachTrainWithTailOn(rail, [&](int u) {
        if (u == train) return;
        const Train& o = g_trains[u];
        if (rail == t.headRail && static_cast<std::int64_t>(o.tailPosition) + TrainBodyLength(u) <= t.headPosition)
            return;
        std::int64_t d = static_cast<std::int64_t>(o.tailPosition) * 1024 + offsetFine;
        best = std::min(best, BrakingSpeedAt(decel, d, 0, 1));
    });
    return best;
}

int UnsetRouteSpeed(int decel, int rail, int offsetFine) {
    if (!IsRailIndex(rail) || !HasUnsetLeverRoute(rail)) return kNoSpeedLimit;
    std::int64_t d = (static_cast<std::int64_t>(g_rails[rail].length) - 100) * 1024 + offsetFine;
    return BrakingSpeedAt(decel, d, 0, 1);
}

int PointRunBlocked(int rail) {
    if (!IsRailIndex(rail)) return 0;
    if (!g_mapSetting.UseArea) {
        if (PointOf(rail) == 0) return 0;
        int r = rail;
        for (int steps = 0; steps <= WalkLimit(); ++steps) {
            if (PointOf(r) == 0) return 0;
            if (AspectOf(r) == 0) return 1;
            r = NextOf(r);
            if (!IsRailIndex(r)) return 1;
        }
        return 1;  // a ring of point rails never reaches plain track
    }
    if (g_rails[rail].yardTarget == 0) return 0;
    int r = rail;
    for (int steps = 0; steps <= WalkLimit(); ++steps) {
        if (AspectOf(r) == 0) return 1;
        if (g_rails[r].target != 0) return 0;
        int n = NextOf(r);
        if (!IsRailIndex(n)) return 1;
        if (g_rails[n].yardTarget == 0) return 0;
        r = n;
    }
    return 1;
}

void PermittedSpeed(int train) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    const int a = AtcDeceleration(t);
    int h = t.headRail;
    if (!IsRailIndex(h)) {
        t.cabSpeed = 0;
        t.cabSpeedValid = 1;
        return;
    }
    std::int64_t v = static_cast<std::int64_t>(AspectOf(h)) * 1024;
    const std::int64_t reach = BrakingReach(AspectOf(h), a);
    const std::int64_t s = SecondOfTravel(t);
    const std::int64_t head = t.headPositionFine;

    ForEachDetailOnRail(h, [&](const Detail& d) {
        if (t.headPosition >= d.end) return;
        const std::int64_t startFine = static_cast<std::int64_t>(d.start) * 1024;
        std::int64_t dist = head < startFine ? startFine - head - s : 0;
        int limit = DetailSpeedLimit(train, d);
        if (limit != 0) v = std::min<std::int64_t>(v, BrakingSpeedAt(a, dist, ClampToInt(limit * 1024LL), 1));
    });
    const int off = ClampToInt(-(head + s));
    v = std::min<std::int64_t>(v, TrainAheadSpeed(a, train, h, off));
    v = std::min<std::int64_t>(v, UnsetRouteSpeed(a, h, off));

    std::int64_t rem = static_cast<std::int64_t>(LengthOf(h)) - (head >> 10) - (s >> 10);
    for (int steps = 0; h > 0 && steps <= WalkLimit(); ++steps) {
        const int n = NextOf(h);
        const bool ahead = IsRailIndex(n);
        bool blocked = false;
        const std::int64_t remFine = rem * 1024;
        if (ahead) {
            v = std::min<std::int64_t>(v, BrakingSpeedAt(a, remFine, ClampToInt(AspectOf(n) * 1024LL), 1));
            ForEachDetailOnRail(n, [&](const Detail& d) {
                int limit = DetailSpeedLimit(train, d);
                if (limit == 0) return;
                v = std::min<std::int64_t>(
                    v, BrakingSpeedAt(a, (static_cast<std::int64_t>(d.start) + rem) * 1024, ClampToInt(limit * 1024LL), 1));
            });
            v = std::min<std::int64_t>(v, TrainAheadSpeed(a, train, n, ClampToInt(remFine)));
            v = std::min<std::int64_t>(v, UnsetRouteSpeed(a, n, ClampToInt(remFine)));
            blocked = PointRunBlocked(n) != 0;
            if (!blocked) rem += LengthOf(n);
        }
        if (!ahead || blocked) v = std::min<std::int64_t>(v, BrakingSpeedAt(a, remFine, 0, 1));
        if (rem > reach || !ahead) break;
        h = n;
    }
    if (v < 0) v = 0;
    const int kmh = ClampToInt(v >> 10);
    t.cabSpeed = kmh / 5 * 5;
    t.cabSpeedValid = 1;
}

int InertiaScale(int train, int value) {
    if (!IsTrainIndex(train)) return 0;
    std::int64_t k = TruncToInt((1.0 + g_trains[train].inertia) * 1000.0);
    if (k < 1) k = 1;
    return ClampToInt(static_cast<std::int64_t>(value) * 3600 / k);
}

int TableAcceleration(int train) {
    if (g_mapSetting.UseCharacteristic == 0 || !IsTrainIndex(train)) return 0;
    const Train& t = g_trains[train];
    const SeriesPair* p = t.accelTable;
    if (!p) return 0;
    for (; !(p->x == 0 && p->y == 0); ++p) {
        if (p->x > t.speedFine) {
            std::int64_t den = t.accelScaleDenominator < 1 ? 1 : t.accelScaleDenominator;
            return ClampToInt(static_cast<std::int64_t>(p->y) * t.accelScaleNumerator * 1024 / den / 1000);
        }
    }
    return 0;
}

int RunningResistance(int train) {
    if (!IsTrainIndex(train)) return 0;
    const Train& t = g_trains[train];
    const double v = t.speed;
    const double mass = t.accelScaleDenominator < 1 ? 1.0 : t.accelScaleDenominator;
    double r = t.resistanceA + t.resistanceB * v + (t.resistanceD * (t.carCount - 1) * v * v + t.resistanceC) / mass;
    r += GradientAt(train);
    const int radius = CurveAt(train);
    if (radius != 0) r += static_cast<double>(TruncToInt(t.curveResistance) / Abs64(radius));
    return TruncToInt(r * 10.0352);
}

int AtsSignalAhead(int train, int* distFine) {
    std::int64_t d = 0;
    int aspect = 0;
    if (IsTrainIndex(train)) {
        const Train& t = g_trains[train];
        int r = t.headRail;
        d = static_cast<std::int64_t>(LengthOf(r)) * 1024 - t.headPositionFine;
        if (IsRailIndex(r) && SignalSetOf(r) != 0) {
            aspect = AspectOf(r);
        } else if (IsRailIndex(r)) {
            // Every train walks this each second: one index check per rail.
            const int limit = WalkLimit();
            for (int steps = 0; steps < limit; ++steps) {
                r = AbsLink(g_rails[r].nextRail);
                if (!IsRailIndex(r)) break;  // end of track: nothing to pass, stop there
                const Rail& rail = g_rails[r];
                d += static_cast<std::int64_t>(rail.length) * 1024;
                if (rail.signalSet != 0) {
                    aspect = rail.aspect;
                    break;
                }
            }
        }
    }
    if (distFine) *distFine = ClampToInt(d);
    return aspect;
}

void SetDetailIndexCheck(bool on) {
    g_detailIndex.check = on;
    g_detailIndex.counts = DetailIndexCheck{};
}

DetailIndexCheck DetailIndexCheckCounts() { return g_detailIndex.counts; }

void InvalidateBrakingIndexes() {
    g_detailIndex.built = false;
    g_tailIndex.built = false;
}

