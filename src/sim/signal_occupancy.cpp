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

// The bodies of the trains under interlocking, kept from pass to pass. A body covers the same
// rails while its head stays on its rail, the rails' links stay, and the length left past the head
// stays within the two sums of rail lengths where the walk would stop a rail sooner or later. So a
// new pass walks only the bodies that left those bounds (most trains, running or standing, do
// not in a second), and a rail's occupant, the last train in order whose body covers it, changes
// only where a body moved or a record was read again.
class Bodies {
public:
    // Occupy for a new pass under interlocking; the bodies are walked and recorded afresh when
    // none are kept for this pass.
    int Run();
    // Nothing is kept.
    void Forget() { valid_ = false; }

    bool check = false;
    long kept = 0, walked = 0, mismatches = 0;

private:
    struct Body {
        int head = 0;  // 0: the train is on no rail
        int tail = 0;
        std::int64_t lo = 0, hi = 0;  // the same rails while lo < length - position <= hi
        std::vector<int> rails;       // from the head back
    };
    // Train i's body (head valid) walked back from its head, its rails listed as they are
    // reached; false when it runs off its line (the rails up to there listed).
    static bool Walk(int i, int length, Body& out);
    int Full(int trains);
    // The trains covering rail r, in order.
    std::pair<const int*, const int*> On(int r) const { return on_.Of(r); }
    int Occupant(int r) const { return on_.Empty(r) ? 0 : on_.Back(r); }
    void Insert(int r, int i) { on_.Insert(r, i); }
    void Erase(int r, int i) { on_.Erase(r, i); }
    void ClearOn(int r) { on_.Clear(r); }
    void Check(int trains);

public:
    void TrainsOn(int r, std::vector<int>& out) const {
        out.clear();
        if (!valid_ || static_cast<std::size_t>(r) >= on_.size()) return;
        const std::pair<const int*, const int*> on = On(r);
        out.assign(on.first, on.second);
    }

private:

    std::vector<Body> bodies_;           // per train
    TrainsOnRails on_;  // per rail: the trains whose body covers it
    std::vector<std::uint8_t> stale_;    // per train: a rail of its body changed its links
    std::vector<std::pair<int, Body>> moved_;
    RailList touched_;
    std::vector<int> net_;  // per rail, while a moved body is put: covered now less covered before
    RailList netRails_;
    Body walk_;
    std::vector<int> plain_;
    bool valid_ = false;
    int rails_ = -1, trains_ = -1;
    std::uint32_t otherPasses_ = 0;
};

Bodies g_bodies;

bool Bodies::Walk(int i, int length, Body& out) {
    const RailIndex& x = g_index;
    const Train& t = g_trains[i];
    int r = t.headRail;
    out.rails.clear();
    out.rails.push_back(r);
    out.head = r;
    const std::int64_t left = static_cast<std::int64_t>(length) - t.headPosition;
    std::int64_t sum = 0;
    std::int64_t lo = INT64_MIN;
    for (int steps = 0; left - sum > 0; ++steps) {
        lo = std::max(lo, sum);
        const int p = x.At(r).prev;
        if (!x.Valid(p) || steps >= x.rails) return false;
        r = p;
        out.rails.push_back(r);
        sum += x.At(r).length;
    }
    out.lo = lo;
    out.hi = sum;
    out.tail = r;
    return true;
}

// Every body walked and recorded, each rail occupied as the walk reaches it.
int Bodies::Full(int trains) {
    RailIndex& x = g_index;
    BodyTails& tails = g_bodyTails;
    for (std::size_t i = 1; i < bodies_.size(); ++i) {
        for (int r : bodies_[i].rails)
            if (static_cast<std::size_t>(r) < on_.size()) ClearOn(r);
        bodies_[i] = Body{};
    }
    if (on_.size() != static_cast<std::size_t>(x.rails) + 1) on_.Assign(static_cast<std::size_t>(x.rails) + 1);
    bodies_.resize(static_cast<std::size_t>(trains) + 1);
    valid_ = false;
    tails.heads = true;
    for (int i = 1; i <= trains; ++i) {
        int& tail = tails.tail[static_cast<std::size_t>(i)];
        Body& b = bodies_[static_cast<std::size_t>(i)];
        const int head = g_trains[i].headRail;
        tails.head[static_cast<std::size_t>(i)] = x.Valid(head) ? head : 0;
        if (!x.Valid(head)) {
            tail = 0;
            continue;
        }
        ++walked;
        const bool walkedOff = !Walk(i, TrainBodyLength(i), b);
        for (int r : b.rails) x.Occupy(r, i);
        if (walkedOff) {
            RaiseSimError(i);
            tail = -1;
            tails.upTo = i + 1;
            return 0;
        }
        tail = b.tail;
        for (int r : b.rails) Insert(r, i);
    }
    tails.upTo = trains + 1;
    valid_ = true;
    rails_ = x.rails;
    trains_ = trains;
    otherPasses_ = g_otherPasses;
    return 1;
}

int Bodies::Run() {
    RailIndex& x = g_index;
    BodyTails& tails = g_bodyTails;
    const int trains = g_trains && g_trainCount > 0 ? g_trainCount : 0;
    if (tails.tail.size() <= static_cast<std::size_t>(trains)) tails.tail.resize(static_cast<std::size_t>(trains) * 2 + 1);
    tails.head.resize(tails.tail.size());
    stale_.assign(static_cast<std::size_t>(trains) + 1, 0);
    if (!valid_ || rails_ != x.rails || trains_ != trains || otherPasses_ != g_otherPasses) return Full(trains);
    for (int r : x.LinksChanged()) {
        const std::pair<const int*, const int*> on = On(r);
        for (const int* i = on.first; i != on.second; ++i) stale_[static_cast<std::size_t>(*i)] = 1;
    }
    // The bodies that moved, walked before anything is written: one that runs off its line
    // leaves the pass to the full walk, which stops there.
    moved_.clear();
    // Every pass looks at every train, most of them of one unit: their length is read here,
    // with the tables taken once, and only a chain is summed by TrainBodyLength.
    const Train* const T = g_trains;
    const Unit* const U = g_units;
    const int units = U ? g_unitCount : 0;
    const Body* const B = bodies_.data();
    const std::uint8_t* const stale = stale_.data();
    for (int i = 1; i <= trains; ++i) {
        const Train& t = T[i];
        const Body& b = B[i];
        const int head = t.headRail;
        const bool on = x.Valid(head);
        int length = 0;
        if (on) {
            const int u = t.firstUnit;
            if (u >= 1 && u <= units) {
                const int next = U[u].nextUnit;
                const int s = U[u].series;
                length = next >= 1 && next <= units ? TrainBodyLength(i)
                         : s >= 0 && s < kSeriesMax ? g_series[s].length
                                                    : 0;
            }
        }
        const std::int64_t left = static_cast<std::int64_t>(length) - t.headPosition;
        // The same rails: the head on its rail, the length left past it within the bounds, no rail
        // relinked; or still on no rail.
        if (on ? b.head == head && b.lo < left && left <= b.hi && !stale[i] : b.head == 0) continue;
        if (!on) {
            moved_.emplace_back(i, Body{});
            continue;
        }
        ++walked;
        if (!Walk(i, length, walk_)) return Full(trains);
        moved_.emplace_back(i, walk_);
    }
    ++kept;
    if (touched_.marked.size() != static_cast<std::size_t>(x.rails) + 1) touched_.Reset(static_cast<std::size_t>(x.rails) + 1);
    if (net_.size() != static_cast<std::size_t>(x.rails) + 1) {
        net_.assign(static_cast<std::size_t>(x.rails) + 1, 0);
        netRails_.Reset(static_cast<std::size_t>(x.rails) + 1);
    }
    // A body that moved mostly covers the rails it covered: only the rails it left or reached
    // change their trains.
    for (auto& m : moved_) {
        const int i = m.first;
        Body& b = bodies_[static_cast<std::size_t>(i)];
        auto count = [&](const Body& body, int by) {
            if (!body.head) return;
            for (int r : body.rails) {
                net_[static_cast<std::size_t>(r)] += by;
                netRails_.Add(r);
            }
        };
        count(b, -1);
        count(m.second, 1);
        netRails_.Drain([&](int r) {
            int& n = net_[static_cast<std::size_t>(r)];
            if (n == 0) return;
            for (; n > 0; --n) Insert(r, i);
            for (; n < 0; ++n) Erase(r, i);
            touched_.Add(r);
        });
        b = std::move(m.second);
    }
    for (int r : x.OccupantsCleared()) touched_.Add(r);
    touched_.Drain([&](int r) { x.PutOccupant(r, Occupant(r)); });
    x.OccupantsPut();
    // The last occupancy was this one's full walk or kept bodies (any other forgets them): the
    // tails of the bodies that stayed are noted already.
    tails.changed.clear();
    for (const auto& m : moved_) {
        const int i = m.first;
        const Body& b = bodies_[static_cast<std::size_t>(i)];
        tails.tail[static_cast<std::size_t>(i)] = b.tail;
        tails.head[static_cast<std::size_t>(i)] = b.head;
        tails.changed.push_back(i);
    }
    tails.listed = true;
    tails.heads = true;
    tails.upTo = trains + 1;
    if (check) Check(trains);
    return 1;
}

// Every body walked afresh: the tails and the occupants of every rail as the full walk leaves them.
void Bodies::Check(int trains) {
    const RailIndex& x = g_index;
    plain_.assign(static_cast<std::size_t>(x.rails) + 1, 0);
    Body b;
    for (int i = 1; i <= trains; ++i) {
        int tail = 0;
        if (x.Valid(g_trains[i].headRail)) {
            if (!Walk(i, TrainBodyLength(i), b)) tail = -1;
            else tail = b.tail;
            for (int r : b.rails) plain_[static_cast<std::size_t>(r)] = i;
        }
        if (tail != g_bodyTails.tail[static_cast<std::size_t>(i)]) ++mismatches;
    }
    for (int r = 1; r <= x.rails; ++r)
        if (plain_[static_cast<std::size_t>(r)] != x.St(r).occupant) ++mismatches;
}

}  // namespace

}  // namespace signal_pass

void SetSignalOccupancyCheck(bool on) {
    using signal_pass::g_bodies;
    g_bodies.check = on;
    g_bodies.kept = g_bodies.walked = g_bodies.mismatches = 0;
}

SignalOccupancyCheck SignalOccupancyCheckCounts() {
    using signal_pass::g_bodies;
    return SignalOccupancyCheck{g_bodies.kept, g_bodies.walked, g_bodies.mismatches};
}

namespace signal_pass {

void TrainsOnRail(int r, std::vector<int>& out) { g_bodies.TrainsOn(r, out); }

BodyTails g_bodyTails;

// PropagateOccupancy within the pass.
int Occupy() {
    RailIndex& x = g_index;
    BodyTails& b = g_bodyTails;
    b.upTo = 0;
    ++b.serial;
    b.listed = false;
    if (!x.interlocking) {
        g_bodies.Forget();
        IndexTrainsByConnection();
        for (int i = 1; IsTrainIndex(i); ++i)
            if (x.Valid(g_trains[i].headRail) && !OccupyWithoutInterlocking(i)) return 0;
        return 1;
    }
    if (x.OccupancyFresh()) return g_bodies.Run();
    g_bodies.Forget();
    b.heads = false;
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
