#include "sim/signal_aspects_internal.h"

namespace signal_pass {

// ---- occupancy and claims ----

namespace {

// A claim that is free or train i's own (either sign).
bool FreeOrOwn(int claim, int i) { return claim == 0 || claim == i || claim == -i; }
bool FreeOrOwnBoth(int r, int i) {
    const RailState& x = g_index.St(r);
    return FreeOrOwn(x.previousClaim, i) && FreeOrOwn(x.claim, i);
}

void ClaimTwin(int r, int n) {
    const int w = g_index.twin[static_cast<std::size_t>(r)];
    if (w) g_index.Claim(w, n);
}

// Trains listed by the connection of their head rail, for the same-track test of the claims.
struct TrainsByConnection {
    std::vector<int> first;
    std::vector<int> next;
};
TrainsByConnection g_byConnection;

void IndexTrainsByConnection() {
    const int connections = g_pRailCount > 0 ? g_pRailCount : 0;
    g_byConnection.first.assign(static_cast<std::size_t>(connections) + 1, 0);
    g_byConnection.next.assign(static_cast<std::size_t>(g_trainCount > 0 ? g_trainCount : 0) + 1, 0);
    for (int j = g_trainCount; j >= 1; --j) {
        if (!IsTrainIndex(j) || !ConnectionOf(g_trains[j].headRail)) continue;
        int p = g_rails[g_trains[j].headRail].pRail;
        g_byConnection.next[static_cast<std::size_t>(j)] = g_byConnection.first[static_cast<std::size_t>(p)];
        g_byConnection.first[static_cast<std::size_t>(p)] = j;
    }
}

// Another train heads on the same track (either direction) and is due there earlier.
bool EarlierTrainOnTrack(int i) {
    const Train& t = g_trains[i];
    if (!t.event || !ConnectionOf(t.headRail)) return false;
    const int p = g_rails[t.headRail].pRail;
    for (int j = g_byConnection.first[static_cast<std::size_t>(p)]; j != 0; j = g_byConnection.next[static_cast<std::size_t>(j)]) {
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
    RailIndex& x = g_index;
    const Train& t = g_trains[i];
    int r = t.headRail;
    x.Occupy(r, i);
    std::int64_t rem = static_cast<std::int64_t>(TrainBodyLength(i)) - t.headPosition;
    *onHeadOnly = rem <= 0;
    for (int steps = 0; rem > 0; ++steps) {
        const int p = x.At(r).prev;
        if (!x.Valid(p) || steps >= x.rails) {
            RaiseSimError(i);
            return 0;
        }
        r = p;
        x.Occupy(r, i);
        if (claims) {
            x.Claim(r, i);
            ClaimTwin(r, -i);
        }
        rem -= x.At(r).length;
    }
    return r;
}

bool OccupyWithoutInterlocking(int i) {
    RailIndex& x = g_index;
    const Train& t = g_trains[i];
    const int n = -i;
    const int h = t.headRail;
    const bool conflict = x.Is(h, kHasTarget) && EarlierTrainOnTrack(i);

    std::int64_t d = static_cast<std::int64_t>(BrakingDistance(i)) + t.headPosition - x.At(h).length;
    if (x.St(h).claim >= 0) x.Claim(h, i);
    if (!conflict) ClaimTwin(h, n);

    int r = x.At(h).next;
    for (int steps = 0; x.Valid(r) && d > 0 && steps < x.rails; ++steps) {
        d -= x.At(r).length;
        if (x.St(r).claim >= 0) x.Claim(r, i);
        ClaimTwin(r, n);
        r = x.At(r).next;
    }

    if (x.Valid(r) && x.twin[static_cast<std::size_t>(r)] && x.Is(r, kOpen) && x.At(r).point == 0) {
        const bool standing = t.state <= 12;
        if (!standing || x.version < 1126 || StandingTrainLeavesSoon(t)) ClaimTwin(r, n);
    }

    // A single-track section is claimed against the other direction as a whole.
    int y = x.Is(h, kSection) ? h : r;
    for (int steps = 0; x.Valid(y) && steps < x.rails; ++steps) {
        if (!x.Is(y, kSection) || !FreeOrOwnBoth(y, i)) break;
        ClaimTwin(y, n);
        const int z = x.At(y).next;
        if (!x.Valid(z) || !FreeOrOwnBoth(z, i)) break;
        if (x.At(z).point != 0) ClaimTwin(z, n);
        y = z;
    }

    bool onHeadOnly = false;
    const int tail = CoverBody(i, true, &onHeadOnly);
    if (!tail) return false;

    // Sections of kind 2 stay held behind the train.
    y = onHeadOnly ? x.At(h).prev : tail;
    for (int steps = 0; x.Valid(y) && steps < x.rails; ++steps) {
        if (!x.Is(y, kSectionHeld) || !FreeOrOwnBoth(y, i)) break;
        x.Claim(y, n);
        const int z = x.At(y).prev;
        if (!x.Valid(z) || !FreeOrOwnBoth(z, i)) break;
        if (x.At(z).point != 0) x.Claim(z, n);
        y = z;
    }
    return true;
}

}  // namespace

BodyTails g_bodyTails;

// PropagateOccupancy within the pass.
int Occupy() {
    const RailIndex& x = g_index;
    BodyTails& b = g_bodyTails;
    b.upTo = 0;
    if (!x.interlocking) {
        IndexTrainsByConnection();
        for (int i = 1; IsTrainIndex(i); ++i)
            if (x.Valid(g_trains[i].headRail) && !OccupyWithoutInterlocking(i)) return 0;
        return 1;
    }
    int i = 1;
    for (; IsTrainIndex(i); ++i) {
        if (static_cast<std::size_t>(i) >= b.tail.size()) b.tail.resize(static_cast<std::size_t>(i) * 2);
        int& tail = b.tail[static_cast<std::size_t>(i)];
        if (!x.Valid(g_trains[i].headRail)) {
            tail = 0;
            continue;
        }
        bool onHeadOnly = false;
        tail = CoverBody(i, false, &onHeadOnly);
        if (!tail) {
            tail = -1;
            b.upTo = i + 1;
            return 0;
        }
    }
    b.upTo = i;
    return 1;
}

}  // namespace signal_pass
