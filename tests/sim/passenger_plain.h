// The passenger searches as plain walks over every diagram and unit, each step as the rules
// state it, with no index: the indexed searches must give the same tables.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "model/accident.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/passenger_setting.h"
#include "model/passenger.h"
#include "model/rail.h"
#include "model/random.h"
#include "model/station.h"
#include "model/train.h"
#include "sim/passenger_routes.h"
#include "sim/running_helpers.h"
#include "sim/train_state.h"

namespace plain {

// Works out passenger routes, average travel times and arrival counts by scanning whole event
// lists, as a yardstick for the indexed searches. The conventional walks make one pass for direct
// rides and two rounds of changes, carrying the first leg along. Search instead settles stations
// in order of cost, Run calling Expand and Expand calling Relax for each ride. All read the global
// tables directly and keep results in their own vectors indexed by station from 1. Improvements
// must be strict, so on a tie the ride met first stays and the scan order is part of the result.
constexpr int kNone = INT_MIN;

inline int Station(int rail) { return IsRailIndex(rail) ? g_rails[rail].station : 0; }

// A departure stands for an arrival one standard stop earlier: 21900 with a 30 s stop gives 21870.
// Passes and arrival entries that are no stop give kNone, which callers must test before comparing
// times.
inline int Arrival(const DEvent& e) {
    if (e.kind == DEV_DEPARTURE) return e.time - g_rails[e.rail].standardStopTime;
    if (e.kind == DEV_ARRIVAL && IsStopEvent(&e)) return e.time;
    return kNone;
}

inline bool Carries(const Diagram& d) { return g_dTypes[d.dType].passengerService != 0; }

// A nonzero departureOrder releases the train whatever its order says.
inline bool Held(const Train& t) {
    return t.departureOrder == 0 && ((t.order == 2 && t.suspendTarget == 0) || (t.order == 3 && t.noticeClear == 0));
}
inline bool Failed(const Train& t) {
    return IsAccidentUnitIndex(t.unitAccident) && g_accidentUnits[t.unitAccident].speedLimit == 0;
}

// ---- conventional, live ----
struct Live {
    // next holds the first diagram to board at the origin, 0 for none; best holds the arrival
    // time, INT_MAX while unreached.
    std::vector<int> next, best;
};

// With v 0 the ride boards at origin a, whatever the time, since the walk starts at the train's
// place; otherwise it boards at v strictly after tv. The boarding entry itself is never taken as
// an arrival.
inline void RideDiagram(Live& r, int a, int v, int d1, int tv, int d, int from, bool* endUnit) {
    const Diagram& dg = g_diagrams[d];
    bool boarded = false;
    for (int p = from; dg.events[p].kind != DEV_END; ++p) {
        const DEvent& e = dg.events[p];
        const int b = Station(e.rail);
        if (!boarded) {
            if (IsStopEvent(&e) && ((v && b == v && e.time > tv) || (!v && b == a))) boarded = true;
            continue;
        }
        // On a change pass, a ride that stops at the origin again is of no further use, so the
        // unit's later diagrams are dropped too.
        if (v && b == a && IsStopEvent(&e)) {
            *endUnit = true;
            return;
        }
        const int A = Arrival(e);
        if (b != 0 && A != kNone && A < r.best[b]) {
            // After a change the route still names d1, the diagram that leaves the origin.
            r.next[b] = v ? d1 : d;
            r.best[b] = A;
        }
    }
}

inline void Connections(Live& r, int a, int v, int d1, int tv) {
    for (int u = 1; u <= g_unitCount; ++u) {
        const Train& t = g_trains[g_units[u].train];
        // Such a train offers no rides and also wipes routes whose first diagram names its
        // firstUnit, which need not be u. Units later in the same pass can lay them again, so the
        // unit order matters.
        if (Failed(t) || t.diagram < 0 || Held(t)) {
            for (int b = 1; b <= g_stationCount; ++b)
                if (r.next[b] > 0 && g_diagrams[r.next[b]].unit == t.firstUnit) {
                    r.next[b] = 0;
                    r.best[b] = INT_MAX;
                }
            continue;
        }
        bool end = false;
        if (t.diagram > 0) {
            const Diagram& dg = g_diagrams[t.diagram];
            // A front-coupled current diagram skips the whole unit, its later diagrams included.
            if (dg.frontCoupled) continue;
            // A train without a place rides its diagram from the start.
            if (Carries(dg)) RideDiagram(r, a, v, d1, tv, t.diagram, t.event ? static_cast<int>(t.event - dg.events) : 0, &end);
        }
        // The chain goes on from the unit's diagram, not the train's, and ends at the first
        // front-coupled one.
        for (int d = g_units[u].diagram > 0 ? g_diagrams[g_units[u].diagram].nextDiagram : 0; d > 0 && !end;
             d = g_diagrams[d].nextDiagram) {
            if (g_diagrams[d].frontCoupled) break;
            if (Carries(g_diagrams[d])) RideDiagram(r, a, v, d1, tv, d, 0, &end);
        }
    }
}

inline Live RoutesFrom(int a, int now) {
    Live r{std::vector<int>(g_stationCount + 1, 0), std::vector<int>(g_stationCount + 1, INT_MAX)};
    Connections(r, a, 0, 0, now);
    // Updates are made in place, so one round can chain changes at rising station numbers, while a
    // change at 3 and then at 2 needs the second. Unreached stations board nothing, as no time
    // exceeds INT_MAX, but their pass still wipes held trains' routes.
    for (int k = 0; k < 2; ++k)
        for (int v = 1; v <= g_stationCount; ++v) Connections(r, a, v, r.next[v], r.best[v]);
    return r;
}

// ---- conventional, planned ----
struct Planned {
    std::vector<int> first, best, boarding;
};

// Unlike the live walk, boarding at the origin must also be later than tv, here the time of the
// search. tb carries the first leg's boarding time through a change.
inline void Direct(Planned& r, const Diagram* ds, int n, int a, int v, int d1, int tv, int tb) {
    if (v == a) return;
    for (int d = 1; d <= n; ++d) {
        const Diagram& dg = ds[d];
        if (!IsPassengerDiagram(dg) || dg.lastTime < tv) continue;
        bool boarded = false;
        int boardTime = 0;
        for (int p = 0; dg.events[p].kind != DEV_END; ++p) {
            const DEvent& e = dg.events[p];
            const int b = Station(e.rail);
            if (!boarded) {
                if (IsStopEvent(&e) && e.time > tv && b == (v ? v : a)) {
                    boarded = true;
                    boardTime = e.time;
                }
                continue;
            }
            const int A = Arrival(e);
            if (b != 0 && A != kNone && A < r.best[b]) {
                r.first[b] = v ? d1 : d;
                r.boarding[b] = v ? tb : boardTime;
                r.best[b] = A;
            }
        }
    }
}

inline Planned RoutesFromInitial(const Diagram* ds, int n, int a, int now) {
    Planned r{std::vector<int>(g_stationCount + 1, 0), std::vector<int>(g_stationCount + 1, INT_MAX),
              std::vector<int>(g_stationCount + 1, now)};
    Direct(r, ds, n, a, 0, 0, now, 0);
    for (int k = 0; k < 2; ++k)
        for (int v = 1; v <= g_stationCount; ++v) Direct(r, ds, n, a, v, r.first[v], r.best[v], r.boarding[v]);
    return r;
}

// ---- route search ----
struct Search {
    std::vector<PassengerRouteEntry> T;
    Diagram* ds;
    int n;
    int g;
    int chain;
    // Run resets neither horizon nor reached, so each Search serves one Run. reached starts at 1
    // for the origin.
    std::int64_t horizon = INT_MAX;
    int reached = 1;

    // Follows the unit's next diagram through front couplings to the one that really runs, so
    // riders who stay aboard are not charged for a change.
    bool Continues(int e, int d) const {
        int x = ds[e].nextDiagram;
        while (x > 0 && ds[x].frontCoupled) x = ds[x].frontCoupled;
        return x == d;
    }

    // aboard: the riders of the given train, at its own departure from where it stands.
    void Relax(int s, int d, bool aboard = false) {
        const Diagram& dg = ds[d];
        const int ts = T[s].arrivalTime;
        // D shifts all the train's times when it is late: a delay of 120 gives 121. P only makes
        // the ride dearer and leaves the arrival time alone.
        std::int64_t D = 0, P = 0;
        if (chain) {
            if (dg.unit <= 0 || dg.unit > g_unitCount) return;
            const Train& t = g_trains[g_units[dg.unit].train];
            D = t.delay > 0 ? t.delay + 1 : 0;
            P = Failed(t) || t.diagram < 0 ? 1800 : Held(t) ? 600 : 0;
        }
        if (!(ts <= dg.lastTime + D) || dg.firstTime - ts + D > horizon || !IsPassengerDiagram(dg)) return;
        bool boarded = false, improved = false;
        std::int64_t bt = 0;
        for (int p = 0; dg.events[p].kind != DEV_END; ++p) {
            const DEvent& e = dg.events[p];
            const int b = Station(e.rail);
            if (!boarded) {
                if (e.kind != DEV_DEPARTURE) continue;
                if (e.time - ts + D > horizon) break;
                if (b == s) {
                    bt = e.time + D;
                    // Only the first departure from s counts: if it has gone, a later call of the
                    // same diagram there is not tried. Riders already aboard are exempt.
                    if (bt <= ts && !aboard) break;
                    boarded = true;
                }
                continue;
            }
            const int arr = Arrival(e);
            if (arr == kNone || b == 0) continue;
            const std::int64_t A = arr + D;
            if (A - ts > horizon) break;
            // Adds waiting and riding to the cost so far: reaching s at 21860 with cost 860 and
            // arriving at 22800 gives 1800 before penalties. The 64-bit sum keeps delays and
            // penalties from overflowing midway.
            std::int64_t cost = (static_cast<std::int64_t>(T[s].cost) - ts) + A + P;
            const int e0 = T[s].diagram;
            const bool changing = e0 != 0 && e0 != d;
            if (changing && !Continues(e0, d)) {
                cost += g_passengerSetting.transferCost[g];
                if (ds[e0].direction != dg.direction) cost += g_passengerSetting.reverseCost[g];
            }
            if (cost < T[b].cost) {
                if (T[b].cost == INT_MAX) ++reached;
                // A change keeps the time of the first boarding. Riders starting on a train have a
                // diagram but boarding time 0, so their first ride fills it in.
                T[b] = PassengerRouteEntry{static_cast<int>(cost),
                                           changing && T[s].boardingTime != 0 ? T[s].boardingTime : static_cast<int>(bt),
                                           static_cast<int>(A), d, s};
                improved = true;
            }
        }
        // Once every station is reached, a ride taking longer than the largest cost can improve
        // nothing, as costs so far and penalties are not negative. The breaks above rely on event
        // times rising along the list.
        if (improved && reached == g_stationCount) {
            int largest = INT_MIN;
            for (int b = 1; b <= g_stationCount; ++b) largest = std::max(largest, T[b].cost);
            horizon = largest;
        }
    }

    // With chain set, only diagrams linked from a unit's current one are tried; otherwise the
    // whole table is.
    void Expand(int s) {
        if (!chain) {
            for (int d = 1; d <= n; ++d) Relax(s, d);
            return;
        }
        for (int u = 1; u <= g_unitCount; ++u)
            for (int d = g_units[u].diagram; d > 0; d = ds[d].nextDiagram) Relax(s, d);
    }

    // A nonzero train must be on a positive diagram, since that indexes ds. Its riders are relaxed
    // first, before other rides from the origin.
    void Run(int o, int train, int t) {
        T.assign(g_stationCapacity, PassengerRouteEntry{INT_MAX, 0, 0, 0, 0});
        T[o] = PassengerRouteEntry{0, t, t, 0, 0};
        if (train) {
            T[o].diagram = g_trains[train].diagram;
            T[o].boardingTime = 0;
            Relax(o, g_trains[train].diagram, true);
        }
        int c = 0;
        for (;;) {
            for (int s = 1; s <= g_stationCount; ++s)
                if (T[s].cost == c) Expand(s);
            // The next level is the smallest cost above c; INT_MAX means that nothing reachable is
            // left.
            int next = INT_MAX;
            for (int s = 1; s <= g_stationCount; ++s)
                if (T[s].cost > c && T[s].cost < next) next = T[s].cost;
            if (next == INT_MAX) break;
            c = next;
        }
    }
};

// ---- average travel times ----
inline std::vector<std::vector<int>> TravelTimes() {
    const int n = g_stationCount;
    std::vector<std::vector<int>> v(n + 1, std::vector<int>(n + 1, 0));
    for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b) {
            if (a == b) continue;
            std::int64_t sum = 0, count = 0;
            for (int d = 1; d <= g_diagramCount; ++d) {
                const Diagram& dg = g_diagrams[d];
                if (!IsPassengerDiagram(dg)) continue;
                bool on = false;
                int t0 = 0;
                for (int p = 0; dg.events[p].kind != DEV_END; ++p) {
                    const DEvent& e = dg.events[p];
                    const int s = Station(e.rail);
                    // Tested before the departure from a restarts the clock. Each call at b
                    // counts, and the condition admits only events for which Arrival gives a time.
                    if (on && s == b && (e.kind == DEV_DEPARTURE || (e.kind == DEV_ARRIVAL && IsStopEvent(&e)))) {
                        sum += Arrival(e) - t0;
                        ++count;
                    }
                    if (s == a && e.kind == DEV_DEPARTURE) {
                        on = true;
                        t0 = e.time;
                    }
                }
            }
            v[a][b] = count ? static_cast<int>(sum / count) : 0;
        }
    // Only pairs with trips both ways are averaged, 270 and 330 giving 300; a one-way pair keeps 0
    // for the other direction.
    for (int a = 1; a <= n; ++a)
        for (int b = a + 1; b <= n; ++b)
            if (v[a][b] && v[b][a]) v[a][b] = v[b][a] = (v[a][b] + v[b][a]) / 2;
    return v;
}

// ---- arrivals from the demand list, searched whole ----
inline int Arrivals(int a, int b, int t, int g, int shareAB, int travel, int routeDiagram, int routeArrival) {
    if (a == b) return 0;
    bool own = false;
    for (int i = 0; i < g_passengerDemandCount; ++i) {
        const Passenger& p = g_passengerDemands[i];
        if (p.fromStation == a && p.toStation == b && p.count != 0) own = true;
    }
    // Without a nonzero entry of its own, the pair uses the origin's list for station 0, scaled
    // below by shareAB in thousandths.
    const int key = own ? b : 0;
    std::int64_t t0 = 0, c0 = 0, t1 = -1, c1 = 0;
    for (int i = 0; i < g_passengerDemandCount; ++i) {
        const Passenger& p = g_passengerDemands[i];
        if (p.fromStation != a || p.toStation != key) continue;
        // Relies on the entries of a pair being in time order. With no entry after t nobody
        // arrives; before the first entry the count climbs from 0 at time 0.
        if (p.time > t) {
            t1 = p.time;
            c1 = p.count;
            break;
        }
        t0 = p.time;
        c0 = p.count;
    }
    if (t1 < 0) return 0;
    // r / L is the interpolated count over 3600. With 360 at 21600 and 720 at 25200, t = 23400
    // gives 1944000 / 12960000, or 0.15.
    std::int64_t r = (t - t0) * c1 + (t1 - t) * c0;
    const std::int64_t L = (t1 - t0) * 3600;
    if (key == 0) r = r * shareAB / 1000;
    if (g >= 0) r = g_passengerSetting.behaviorRate[g] * r / 100;
    // Each second the route beats the usual travel time plus 300 adds 1000, and each second beyond
    // it takes 1000 off.
    if (routeDiagram && travel) r += (static_cast<std::int64_t>(travel) - routeArrival + t + 300) * 1000;
    // Also keeps the division below from meeting zero.
    if (r < 1) return 0;
    int n = 0;
    while (r > L) {
        r -= L;
        ++n;
    }
    // The loop leaves r between 1 and L, so the bound is at least 1; the 0.15 above draws below 6.
    // Early returns draw nothing, which matters to the shared random sequence.
    return n + (RandomBelow(static_cast<int>(L / r)) == 0 ? 1 : 0);
}

}  // namespace plain
