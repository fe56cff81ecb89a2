#include "sim/point_control.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/diagram.h"
#include "platform/text/cp932.h"
#include "services/quiet_stretch.h"
#include "sim/interlocking_messages.h"
#include "sim/running_helpers.h"
#include "sim/signal_aspects.h"
#include "sim/table_bounds.h"
#include "sim/sim_records.h"
#include "sim/timetable_walk.h"
#include "sim/track_networks.h"
#include "sim/train_body.h"
#include "sim/train_state.h"


namespace {

int RailSlots(const Point& pt) {
    return pt.railCount < 0 ? 0 : (pt.railCount > kPointRails ? kPointRails : pt.railCount);
}
int Positions(const Point& pt) {
    return pt.positions < 0 ? 0 : (pt.positions > kPointPositions ? kPointPositions : pt.positions);
}
int Wrap(int q, int n) { return ((q % n) + n) % n; }

int SlotOfRail(const Point& pt, int rail) {
    for (int j = 0; j < RailSlots(pt); ++j)
        if (pt.rails[j] == rail) return j;
    return -1;
}
bool Passable(const Point& pt, int rail, int q) {
    const int j = SlotOfRail(pt, rail);
    return j >= 0 && q >= 0 && q < Positions(pt) && pt.passable[j][q] != 0;
}
// No position of the point opens both rails.
bool NeverTogether(const Point& pt, int a, int b) {
    for (int q = 0; q < Positions(pt); ++q)
        if (Passable(pt, a, q) && Passable(pt, b, q)) return false;
    return true;
}
bool SamePRail(int a, int b) { return IsRailIndex(a) && IsRailIndex(b) && g_rails[a].pRail == g_rails[b].pRail; }

const char* RailName(int r) {
    if (!IsRailIndex(r)) return "";
    return g_rails[r].displayName ? g_rails[r].displayName : g_rails[r].name;
}

bool ServesRequestOrNotice(int mode) { return mode == kPointRequest || mode == kPointNotice; }
bool ServesOrder(int mode) { return mode == kPointOrder || mode == kPointCombined; }

// ---- the recomputation after a throw ----

int g_batchDepth = 0;
bool g_refreshPending = false;

void RefreshAfterThrow() {
    UpdateSignals();
    UpdateAllTrainPaths();
}

// ---- the consist-length warning ----

// The stand a silent call warned about last, per point: the automatic control asks every second,
// and the warning is worth one line per stand.
struct LengthWarning {
    int train;
    int rail;
    int stopTime;
};
std::vector<LengthWarning> g_lengthWarnings;

}  // namespace

void ForgetConsistLengthWarnings() { g_lengthWarnings.clear(); }

namespace {

void WarnConsistLength(int p, int train, int rail, int silent) {
    if (g_lengthWarnings.size() <= static_cast<std::size_t>(p)) g_lengthWarnings.resize(static_cast<std::size_t>(p) + 1);
    LengthWarning& last = g_lengthWarnings[static_cast<std::size_t>(p)];
    const LengthWarning now{train, rail, g_trains[train].stopTime};
    if (silent && last.train == now.train && last.rail == now.rail && last.stopTime == now.stopTime) return;
    last = now;
    ReportNotice(plat::Format("%s編成の編成長が、%sの有効長を超えている可能性があります。", g_trains[train].displayName,
                              RailName(rail))
                     .c_str());
}

// ---- walks of the automatic control ----

// The train's way from its head rail up to the rail of its next timetable stop, the points taken
// as its timetable passes them; visit(rail) returns false to stop.
template <class Visit>
void WalkToNextStop(int train, Visit visit) {
    const Train& t = g_trains[train];
    TimetableCursor cursor(t);
    const DEvent* stop = NextTimetableStop(t);
    const int stopRail = stop ? stop->rail : 0;
    int r = t.headRail;
    sim::RailWalkBound bound;
    while (IsRailIndex(r) && bound.Next()) {
        if (!visit(r) || r == stopRail) return;
        r = cursor.Branch(simrail::NextAbs(r));
    }
}

bool ClaimedByOther(int r, int train) {
    const int c = simrail::AbsLink(g_rails[r].claim);
    return c != 0 && c != train;
}

// Request or notice control: the point works for T now; whether the turn passes to the holder H.
bool TurnPassesTo(int p, int T, int H) {
    const Point& pt = g_points[p];
    if (pt.controlMode == kPointNotice && pt.heldByNotice) return true;
    if (!IsTrainIndex(T)) return true;
    // T's way up to its next stop: a claim of H anywhere on it (beyond the point too, where T
    // would run into H) passes the turn, a point that does not work for T only before this one.
    bool blocked = false, beforePoint = true;
    WalkToNextStop(T, [&](int r) {
        const int q = simrail::PointOf(r);
        if (q == p) beforePoint = false;
        if (simrail::AbsLink(g_rails[r].claim) == H ||
            (beforePoint && r != g_trains[T].headRail && IsPointIndex(q) && g_points[q].turnTrain != T))
            blocked = true;
        return !blocked;
    });
    if (blocked) return true;
    const int ts = g_trains[T].state, hs = g_trains[H].state;
    const bool hWaitsLonger = (ts < kStateBell && IsMovingState(hs)) ||
                              (ts >= kStateSignalWait && ts <= kStateNoticeWait && hs <= kStateNoticeWait);
    if (!hWaitsLonger) return false;
    bool clear = true;
    WalkToNextStop(H, [&](int r) {
        clear = !ClaimedByOther(r, H);
        return clear;
    });
    return clear;
}

void ServeHolder(int p) {
    Point& pt = g_points[p];
    const int H = pt.holder;
    if (!ServesRequestOrNotice(pt.controlMode) || H == 0 || !IsTrainIndex(H)) return;
    if (pt.claimant != 0 && pt.claimant != H) return;
    if (pt.turnTrain == 0) pt.turnTrain = H;
    if (pt.turnTrain != H) {
        if (!TurnPassesTo(p, pt.turnTrain, H)) return;
        pt.turnTrain = H;
    }
    if (!OperatePoint(p, 1, 1, pt.holderRail)) pt.turnTrain = 0;
}

// Combined control: the train runs, its events up to the next stop pass this point and no
// other train's claim lies on their rails.
bool RunsThroughFreely(int p, int train) {
    if (!IsTrainIndex(train)) return false;
    const Train& t = g_trains[train];
    if (!IsMovingState(t.state) || !sim::TrainDiagram(t) || !t.event) return false;
    bool passes = false;
    for (const DEvent* e = t.event; e->kind != DEV_END; ++e) {
        if (IsRailIndex(e->rail) && ClaimedByOther(e->rail, train)) return false;
        if (simrail::PointOf(e->rail) == p) passes = true;
        if (e->kind == DEV_DEPARTURE || e->kind == DEV_OPERATIONAL_STOP || e->kind == DEV_PASS) break;
    }
    return passes;
}

bool OrderGrants(int p, int k) {
    const Point& pt = g_points[p];
    const int d = pt.requestDiagram[k], rail = pt.requestRail[k];
    if (pt.orderList && pt.orderCursor) {
        const PointOrder* end = pt.orderList + pt.orderCapacity;
        for (const PointOrder* e = pt.orderCursor; e < end && e->diagram != 0; ++e) {
            if (e->diagram == d) return true;
            if (SamePRail(e->rail, rail) || NeverTogether(pt, e->rail, rail)) break;
        }
    }
    if (pt.controlMode != kPointCombined) return false;
    for (int s = 0; s < kPointRequestSlots; ++s)
        if (s != k && (pt.requestState[s] == kRequestSet || pt.requestState[s] == kRequestPassing)) return false;
    return RunsThroughFreely(p, pt.requestTrain[k]);
}

// The rail a granted request needs: the train's first point passage at this point, else the
// rail it asked for.
int GrantedRail(int p, int k) {
    const Point& pt = g_points[p];
    const int train = pt.requestTrain[k];
    if (IsTrainIndex(train) && sim::TrainDiagram(g_trains[train]) && g_trains[train].event)
        for (const DEvent* e = g_trains[train].event; e->kind != DEV_END; ++e)
            if ((e->kind == DEV_POINT_BRANCH || e->kind == DEV_POINT_PASSAGE) && simrail::PointOf(e->rail) == p)
                return e->rail;
    return pt.requestRail[k];
}

// A grant has moved the point: a request set for another train earlier whose way the point no
// longer leads to asks again. Left as set it would never be served again, and the point could not
// return to normal, while its train waits in front of the point.
void AskAgainWhereMovedAway(int p, int granted) {
    Point& pt = g_points[p];
    for (int k = 0; k < kPointRequestSlots; ++k)
        if (k != granted && pt.requestState[k] == kRequestSet && !Passable(pt, GrantedRail(p, k), pt.position))
            pt.requestState[k] = kRequestAsked;
}

void ServeOrder(int p) {
    Point& pt = g_points[p];
    if (!ServesOrder(pt.controlMode)) return;
    for (int k = 0; k < kPointRequestSlots; ++k) {
        if (pt.requestState[k] != kRequestAsked || !OrderGrants(p, k)) continue;
        const int position = pt.position;
        if (!OperatePoint(p, 1, 1, GrantedRail(p, k))) continue;
        pt.requestState[k] = kRequestSet;
        if (pt.position != position) AskAgainWhereMovedAway(p, k);
    }
}

// The diagram has passed: its order entry moves to the cursor and the cursor past it.
void PassOrderEntry(int p, int diagram) {
    Point& pt = g_points[p];
    if (!pt.orderList || !pt.orderCursor) return;
    const int cursor = PointOrderCursorIndex(&pt);
    const int last = PointOrderLength(&pt) - 1;
    for (int i = cursor; i < last; ++i) {
        if (pt.orderList[i].diagram != diagram) continue;
        MovePointOrderEntry(p, cursor, i);
        pt.orderCursor = pt.orderList + cursor + 1;
        return;
    }
}

// ---- the points the second acts on ----

// Every second the control clears the claimant, occupant and seen marks of every point, serves
// the points with a holder, a request or a train that has just left, and moves the occupants on.
// Few points have any of these at a time, and the records are large and far apart: inside a quiet
// stretch the control keeps a list of the points where any of these words may be other than 0
// and walks only those. The words become other than 0 only here, where a train claims a point
// ahead (its holder) and where a request is added; those writers note the point. A load, an
// edit, a restore or a table made anew ends the stretch or moves the table, and the next second
// walks every point again and lists them anew.
bool Idle(const Point& pt) {
    int any = pt.claimant | pt.occupant | pt.occupant1 | pt.occupant2 | pt.holder;
    for (int k = 0; k < kPointRequestSlots; ++k) any |= pt.slotSeen[k] | pt.requestState[k];
    return any == 0;
}

struct LivePoints {
    sim::KeptTableBounds bounds;
    bool valid = false;
    std::vector<int> list;               // not in order: sorted where it is walked
    std::vector<unsigned char> listed;   // per point
    bool check = false;
    LivePointCheck counts;

    bool Holds(unsigned s) const { return valid && bounds.Holds(s); }
    void Add(int p) {
        if (!valid || p < 1 || static_cast<std::size_t>(p) >= listed.size() || listed[static_cast<std::size_t>(p)]) return;
        listed[static_cast<std::size_t>(p)] = 1;
        list.push_back(p);
    }
    void Build(unsigned s) {
        valid = false;
        list.clear();
        listed.assign(static_cast<std::size_t>(g_points ? g_pointCount : 0) + 1, 0);
        if (s == 0) return;
        bounds.Take(s);
        valid = true;
        for (int p = 1; IsPointIndex(p); ++p)
            if (!Idle(g_points[p])) Add(p);
    }
    // The points that have become idle leave the list.
    void Prune() {
        std::size_t kept = 0;
        for (const int p : list) {
            if (Idle(g_points[p])) listed[static_cast<std::size_t>(p)] = 0;
            else list[kept++] = p;
        }
        list.resize(kept);
    }
};
LivePoints g_livePoints;

// The point under the train (head rail, then the body) is occupied by it; its slot is passing.
void MarkOccupied(int p, int train, bool head) {
    Point& pt = g_points[p];
    pt.occupant = train;
    g_livePoints.Add(p);
    for (int k = 0; k < kPointRequestSlots; ++k)
        if (pt.requestState[k] != kRequestFree && pt.requestTrain[k] == train) {
            pt.slotSeen[k] = 1;
            pt.requestState[k] = kRequestPassing;
            return;
        }
    if (!head) return;
    for (int k = 0; k < kPointRequestSlots; ++k)
        if (pt.requestState[k] == kRequestFree) {
            pt.requestDiagram[k] = g_trains[train].diagram;
            pt.requestTrain[k] = train;
            pt.requestRail[k] = g_trains[train].headRail;
            pt.requestState[k] = kRequestPassing;
            // Seen: the train is on the point now, it has not passed it.
            pt.slotSeen[k] = 1;
            return;
        }
}

// The point of every rail (0 off the points) from the kept list of the points' rails, valid in
// this stretch; null where the list does not hold.
const int* KeptPointOfRail();
bool KeptPointRailsChecked();
void CountKeptPointOfRail(bool same);

void MarkTrainsOnPoints() {
    // Marking writes fields of point records only: the tables' bounds are read once.
    const Rail* const rails = g_rails;
    const int railCount = rails ? g_railCount : 0;
    const PRail* const connections = g_pRails;
    const int connectionCount = connections ? g_pRailCount : 0;
    const int pointCount = g_points ? g_pointCount : 0;
    const Train* const trains = g_trains;
    const int trainCount = trains ? g_trainCount : 0;
    auto isRail = [railCount](int r) { return r >= 1 && r <= railCount; };
    // The point of rail r (a rail) when it names one in the table, else 0: inside a quiet stretch
    // from the kept list of the points' rails, one word per rail, else from the connection.
    auto pointOfRecord = [&](int r) {
        const int c = rails[r].pRail;
        const int p = c >= 1 && c <= connectionCount ? connections[c].point : 0;
        return p >= 1 && p <= pointCount ? p : 0;
    };
    const int* const kept = KeptPointOfRail();
    const bool check = kept && KeptPointRailsChecked();
    auto pointOf = [&](int r) {
        if (!kept) return pointOfRecord(r);
        if (!check) return kept[r];
        const int p = pointOfRecord(r);
        CountKeptPointOfRail(kept[r] == p);
        return p;
    };
    for (int i = 1; i <= trainCount; ++i) {
        const Train& t = trains[i];
        int r = t.headRail;
        if (!isRail(r)) continue;
        if (const int p = pointOf(r)) MarkOccupied(p, i, true);
        // 64 bits: a consist length from damaged series data may lie at either end of the int range.
        std::int64_t rem = static_cast<std::int64_t>(t.consistLength) - t.headPosition;
        sim::RailWalkBound bound;
        while (rem > 0 && bound.Next()) {
            r = rails[r].prevRail;
            if (!isRail(r)) break;
            if (const int p = pointOf(r)) MarkOccupied(p, i, false);
            rem -= rails[r].length;
        }
    }
}

// ---- the rails of the points ----

// The rails on connections of points, in rail order, each with its point: the claimant of a point
// is the train of its last claimed rail, and the other rails need not be looked at. Which
// connection a rail lies on, and which point a connection belongs to, change only where the map
// is loaded or edited, never in the seconds the simulation runs on its own: a list made inside a
// quiet stretch holds until the stretch ends or is broken (a load, an edit, a table made anew)
// while the tables keep their bounds. Outside a stretch every rail is looked at, as before.
//
// Few of those rails carry a claim at a time, and the signal pass notes every claim it writes:
// the list keeps which of its rails may carry one (a claim that went is dropped where it is next
// looked at), and takes in the notes each second.
struct PointRail {
    int rail;
    int point;
};

int g_pointRailsLookedAt = 0;  // in the last second, for the tests

struct PointRailList {
    sim::KeptTableBounds bounds;
    std::vector<PointRail> list;
    std::vector<const int*> claims;  // the claim word of each rail of the list, in its record
    std::vector<int> slotOfRail;     // per rail: its place in the list, -1 off the points
    std::vector<int> pointOfRail;    // per rail: its point, 0 off the points
    std::vector<int> claimed;        // places in the list that may carry a claim
    std::vector<unsigned char> mayBeClaimed;  // per place in the list
    bool check = false;
    PointClaimantCheck counts;

    static ChangeNoteReader& Notes() {
        static ChangeNoteReader reader(g_aspectNotes);
        return reader;
    }
    bool Holds(unsigned s) const { return bounds.Holds(s); }

    void Mark(std::size_t i) {
        if (mayBeClaimed[i]) return;
        mayBeClaimed[i] = 1;
        claimed.push_back(static_cast<int>(i));
    }
    // Every rail of the list is looked at.
    void MarkAll() {
        g_pointRailsLookedAt += static_cast<int>(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            if (*claims[i] != 0) Mark(i);
    }
    void Build(unsigned s) {
        bounds.Take(s);
        list.clear();
        claims.clear();
        slotOfRail.assign(static_cast<std::size_t>(g_rails ? g_railCount : 0) + 1, -1);
        pointOfRail.assign(slotOfRail.size(), 0);
        for (int r = 1; IsRailIndex(r); ++r)
            if (const int p = simrail::PointOf(r); IsPointIndex(p)) {
                slotOfRail[static_cast<std::size_t>(r)] = static_cast<int>(list.size());
                pointOfRail[static_cast<std::size_t>(r)] = p;
                list.push_back(PointRail{r, p});
                claims.push_back(&g_rails[r].claim);
            }
        claimed.clear();
        mayBeClaimed.assign(list.size(), 0);
        Notes().Skip();
        MarkAll();
    }
    // The rails noted since the last second may carry a claim now.
    void TakeNotes() {
        const int* first;
        const int* last;
        if (!Notes().Changed(&first, &last)) {
            MarkAll();
            return;
        }
        const std::size_t rails = slotOfRail.size();
        for (const int* r = first; r != last; ++r)
            if (*r >= 1 && static_cast<std::size_t>(*r) < rails)
                if (const int i = slotOfRail[static_cast<std::size_t>(*r)]; i >= 0) Mark(static_cast<std::size_t>(i));
    }
};
PointRailList g_pointRails;

const int* KeptPointOfRail() {
    return g_pointRails.Holds(QuietStretchId()) ? g_pointRails.pointOfRail.data() : nullptr;
}
bool KeptPointRailsChecked() { return g_pointRails.check; }
void CountKeptPointOfRail(bool same) {
    if (!same) ++g_pointRails.counts.pointMisses;
}

// The claimants from the kept list (the claimants start at 0): the rails that may carry a claim,
// in rail order, so that the last claimed rail of a point names its claimant.
void TakeClaimsOfPointRails() {
    PointRailList& k = g_pointRails;
    k.TakeNotes();
    Point* const points = g_points;
    std::sort(k.claimed.begin(), k.claimed.end());
    g_pointRailsLookedAt += static_cast<int>(k.claimed.size());
    std::size_t kept = 0;
    for (const int i : k.claimed) {
        const std::size_t at = static_cast<std::size_t>(i);
        const int claim = *k.claims[at];
        if (claim == 0) {
            k.mayBeClaimed[at] = 0;
            continue;
        }
        k.claimed[kept++] = i;
        const int p = k.list[at].point;
        points[p].claimant = simrail::AbsLink(claim);
        g_livePoints.Add(p);
    }
    k.claimed.resize(kept);
}

// The claimants from every rail (the claimants start at 0). Claims are few: the rail's point is
// looked up only under one, and eight rails without a claim cost one test. The records are far
// apart, so each is asked for well before its turn. The rails are taken in rail order, so the
// last claimed rail of a point names its claimant.
void TakeClaimsOfAllRails() {
    const Rail* const rails = g_rails;
    const int railCount = rails ? g_railCount : 0;
    g_pointRailsLookedAt += railCount;
    constexpr int kAheadOfUse = 48;
    auto take = [rails](int r) {
        const int claim = rails[r].claim;
        if (claim == 0) return;
        const int p = simrail::PointOf(r);
        if (!IsPointIndex(p)) return;
        g_points[p].claimant = simrail::AbsLink(claim);
        g_livePoints.Add(p);
    };
    int r = 1;
    for (; r + 7 + kAheadOfUse <= railCount; r += 8) {
        const Rail* const at = rails + r;
        const Rail* const ahead = at + kAheadOfUse;
        __builtin_prefetch(&ahead[0].claim);
        __builtin_prefetch(&ahead[1].claim);
        __builtin_prefetch(&ahead[2].claim);
        __builtin_prefetch(&ahead[3].claim);
        __builtin_prefetch(&ahead[4].claim);
        __builtin_prefetch(&ahead[5].claim);
        __builtin_prefetch(&ahead[6].claim);
        __builtin_prefetch(&ahead[7].claim);
        const int any = at[0].claim | at[1].claim | at[2].claim | at[3].claim | at[4].claim | at[5].claim |
                        at[6].claim | at[7].claim;
        if (any == 0) continue;
        for (int k = 0; k < 8; ++k) take(r + k);
    }
    for (; r <= railCount; ++r) {
        if (r + kAheadOfUse <= railCount) __builtin_prefetch(&rails[r + kAheadOfUse].claim);
        take(r);
    }
}

void TakeClaims() {
    PointRailList& k = g_pointRails;
    const unsigned stretch = QuietStretchId();
    const bool holds = k.Holds(stretch);
    if (holds && !k.check) {
        TakeClaimsOfPointRails();
        return;
    }
    if (!holds) {
        TakeClaimsOfAllRails();
        if (stretch != 0) k.Build(stretch);
        return;
    }
    // The check: the claimants from the list against those from every rail, which count.
    std::vector<int> fromList(static_cast<std::size_t>(k.bounds.pointCount) + 1, 0);
    TakeClaimsOfPointRails();
    for (int p = 1; IsPointIndex(p); ++p) {
        fromList[static_cast<std::size_t>(p)] = g_points[p].claimant;
        g_points[p].claimant = 0;
    }
    TakeClaimsOfAllRails();
    ++k.counts.checked;
    for (int p = 1; IsPointIndex(p); ++p)
        if (fromList[static_cast<std::size_t>(p)] != g_points[p].claimant) ++k.counts.misses;
}

// The trains by the network of their head rail, in table order. Inside a quiet stretch a head
// moves only along a link, onto its twin or onto the head rail of the train it was copied from:
// it stays in its network for as long as the tables and the train table keep their bounds and
// numbers (a split adds a train at the end; a coupling takes one out, and the train step notes
// every train then).
class TrainsByNetwork {
public:
    // The trains of each network, valid while the networks are ready; false when none are kept.
    bool Sync(const sim::TrackNetworks& networks) {
        const unsigned s = QuietStretchId();
        if (s == 0) return false;
        if (!bounds_.Holds(s) || trains_ != g_trains || count_ > g_trainCount || notes_ != EveryTrainNotes()) {
            bounds_.Take(s);
            notes_ = EveryTrainNotes();
            for (const int n : used_) lists_[static_cast<std::size_t>(n)].clear();
            used_.clear();
            lists_.resize(static_cast<std::size_t>(g_rails ? g_railCount : 0) + 1);
            trains_ = g_trains;
            count_ = 0;
        }
        const int railCount = g_rails ? g_railCount : 0;
        for (int i = count_ + 1; IsTrainIndex(i); ++i) {
            const int head = g_trains[i].headRail;
            if (head < 1 || head > railCount) continue;
            std::vector<int>& list = lists_[static_cast<std::size_t>(networks.Of(head))];
            if (list.empty()) used_.push_back(networks.Of(head));
            list.push_back(i);
        }
        count_ = g_trainCount;
        return true;
    }
    const std::vector<int>& Of(int network) const { return lists_[static_cast<std::size_t>(network)]; }

private:
    sim::KeptTableBounds bounds_;
    const Train* trains_ = nullptr;
    unsigned notes_ = 0;
    int count_ = 0;  // the trains listed: 1 to count_
    std::vector<std::vector<int>> lists_;  // per network (a rail)
    std::vector<int> used_;
};
TrainsByNetwork g_trainsByNetwork;
int g_trainsAskedByThrow = 0;

// The first train (in table order) whose body covers each rail of the point. Only the trains
// of the point's networks of track can cover one.
void TrainsOnPointRails(int p, int* underTrain) {
    const Point& pt = g_points[p];
    auto visit = [&](int i, int* under) {
        sim::VisitRailsUnderTrain(i, [&](int r) {
            if (simrail::PointOf(r) == p)
                if (const int j = SlotOfRail(pt, r); j >= 0 && under[j] == 0) under[j] = i;
            return true;
        });
    };
    sim::TrackNetworks& networks = sim::Networks();
    const bool check = sim::TrackNetworkCheckOn();
    const bool ready = networks.Ready();
    if (!ready || check) {
        for (int i = 1; IsTrainIndex(i); ++i) visit(i, underTrain);
        if (!ready) return;
    }
    int nets[kPointRails];
    int netCount = 0;
    for (int j = 0; j < RailSlots(pt); ++j) {
        if (!IsRailIndex(pt.rails[j])) continue;
        const int n = networks.Of(pt.rails[j]);
        bool known = false;
        for (int k = 0; k < netCount; ++k) known = known || nets[k] == n;
        if (!known) nets[netCount++] = n;
    }
    int found[kPointRails] = {};
    int* const under = check ? found : underTrain;
    // The trains of each network in table order: a rail of the point lies in one network, and the
    // first of its trains covering the rail is the first of all.
    g_trainsAskedByThrow = 0;
    if (netCount > 0 && g_trainsByNetwork.Sync(networks))
        for (int k = 0; k < netCount; ++k)
            for (const int i : g_trainsByNetwork.Of(nets[k])) {
                ++g_trainsAskedByThrow;
                visit(i, under);
            }
    if (check) sim::CountTrackNetworkCheck(std::equal(found, found + kPointRails, underTrain));
}

}  // namespace

void SetPointClaimantCheck(bool on) {
    g_pointRails.check = on;
    g_pointRails.counts = PointClaimantCheck{};
}

PointClaimantCheck PointClaimantCheckCounts() { return g_pointRails.counts; }

int TrainsAskedByLastThrow() { return g_trainsAskedByThrow; }

PointThrowBatch::PointThrowBatch() { ++g_batchDepth; }

PointThrowBatch::~PointThrowBatch() {
    if (--g_batchDepth > 0 || !g_refreshPending) return;
    g_refreshPending = false;
    RefreshAfterThrow();
}

int OperatePoint(int p, int step, int silent, int targetRail) {
    if (!IsPointIndex(p)) return 0;
    Point& pt = g_points[p];
    const int positions = Positions(pt);
    if (positions < 1) return 0;
    if (targetRail != 0 && Passable(pt, targetRail, pt.position)) return 1;
    if (pt.disruptionMark) {
        if (!silent) ReportRefusal("指定されたポイントは故障中です。");
        return 0;
    }
    if (!silent) {
        if (pt.controlMode == kPointRequest) {
            pt.controlMode = kPointRestore;
            pt.turnTrain = 0;
            ReportNotice("ポイントの要求制御が一時的に解除されました。");
        } else if (pt.controlMode == kPointNotice) {
            pt.savedMode = kPointNotice;
            pt.controlMode = kPointRequest;
            ReportNotice("ポイントの通知制御が一時的に解除されました。");
            return 0;
        }
    }
    // A train whose head has run onto a rail of the point since the last signal pass stands on
    // it though the rail's mark does not show it yet.
    int underTrain[kPointRails] = {};
    TrainsOnPointRails(p, underTrain);
    for (int j = 0; j < RailSlots(pt); ++j) {
        const int r = pt.rails[j];
        if (!IsRailIndex(r)) continue;
        const Rail& rail = g_rails[r];
        const PRail* connection = simrail::ConnectionOf(r);
        const bool locked = rail.claim > 0 || rail.occupant != 0 || (connection && connection->routeLock != 0);
        const bool ranOnto = underTrain[j] != 0 && rail.occupant == 0 && underTrain[j] != pt.holder;
        if (!ranOnto && (!locked || (pt.holder != 0 && rail.claim == pt.holder))) continue;
        if (!silent) ReportRefusal(plat::Format("ポイント%sは鎖錠中です。", pt.key).c_str());
        if (rail.claim > 0 && IsTrainIndex(rail.claim) && g_trains[rail.claim].state <= kStateDoorsClosing)
            WarnConsistLength(p, rail.claim, r, silent);
        return 0;
    }
    const int current = Wrap(pt.position, positions);
    int next = Wrap(current + step, positions);
    if (targetRail != 0) {
        while (next != current && !Passable(pt, targetRail, next)) next = Wrap(next + step, positions);
        if (next == current) return 0;
    }
    SetPointPosition(p, next);
    if (g_batchDepth > 0)
        g_refreshPending = true;
    else
        RefreshAfterThrow();
    return 1;
}

void ReturnPointToNormal(int p) {
    if (!IsPointIndex(p)) return;
    const Point& pt = g_points[p];
    if (ServesOrder(pt.controlMode))
        for (int k = 0; k < kPointRequestSlots; ++k)
            if (pt.requestState[k] == kRequestSet || pt.requestState[k] == kRequestPassing) return;
    for (int n = 0; n < Positions(pt) && pt.position != pt.normalPosition; ++n)
        if (!OperatePoint(p, 1, 1, 0)) return;
}

namespace {

int g_pointsWalked = 0;  // in the last second, for the tests

// What the control does with point p in the second, after the marks were taken; true when it
// looked at the point's slots or holder (and so may have called out).
bool ServePoint(Point& pt, int p) {
    ++g_pointsWalked;
    // Most points have no request in a slot, and no holder or none the control serves, and
    // no train that has just left them: then nothing below acts on them.
    static_assert(kPointRequestSlots == 5, "the tests below name every slot");
    const int* const state = pt.requestState;
    const int slots = state[0] | state[1] | state[2] | state[3] | state[4];
    // No train two seconds ago, no holder, every slot free: the common case in one test.
    if ((pt.occupant2 | pt.holder | slots) == 0) return false;
    const bool justLeft = pt.occupant1 == 0 && pt.occupant2 != 0;
    if (!justLeft && slots == 0 && (pt.holder == 0 || !ServesRequestOrNotice(pt.controlMode))) return false;
    if (justLeft) {
        pt.turnTrain = pt.holder = pt.holderCopy = 0;
        pt.controlMode = pt.savedMode;
        if (pt.controlMode == kPointRestore || ServesRequestOrNotice(pt.controlMode)) ReturnPointToNormal(p);
    }
    // Most points have no train passing: their slots are not looked at one by one.
    const bool passing = (static_cast<int>(state[0] == kRequestPassing) | (state[1] == kRequestPassing) |
                          (state[2] == kRequestPassing) | (state[3] == kRequestPassing) |
                          (state[4] == kRequestPassing)) != 0;
    for (int k = 0; passing && k < kPointRequestSlots;) {
        if (pt.requestState[k] != kRequestPassing || pt.slotSeen[k] || pt.requestTrain[k] == pt.claimant) {
            ++k;
            continue;
        }
        PassOrderEntry(p, pt.requestDiagram[k]);
        RemovePointRequest(p, k);
        if (pt.claimant == 0 && ServesOrder(pt.controlMode)) ReturnPointToNormal(p);
    }
    ServeHolder(p);
    ServeOrder(p);
    return true;
}

void ClearMarks(Point& pt) {
    pt.claimant = pt.occupant = 0;
    for (int& seen : pt.slotSeen) seen = 0;
}

void MoveOccupants(Point& pt) {
    pt.occupant2 = pt.occupant1;
    pt.occupant1 = pt.occupant;
    pt.holder = 0;
}

// Serves the points from first on, every one of the table (the bounds are read again after every
// point the control acts on: its calls could in principle make the table anew; the points passed
// over call nothing).
void ServeAllFrom(int first) {
    Point* table = g_points;
    int tableCount = table ? g_pointCount : 0;
    for (int p = first; p <= tableCount; ++p) {
        if (!ServePoint(table[p], p)) continue;
        table = g_points;
        tableCount = table ? g_pointCount : 0;
    }
}

// With the check on: every point that is not idle is on the list; one missing counts and is
// served as every point would be.
void CheckLivePoints() {
    LivePoints& live = g_livePoints;
    ++live.counts.checked;
    for (int p = 1; IsPointIndex(p); ++p)
        if (!Idle(g_points[p]) && !live.listed[static_cast<std::size_t>(p)]) {
            ++live.counts.misses;
            live.Add(p);
        }
}

}  // namespace

void RequestLivePoint(int p, int train, int rail) {
    AddPointRequest(p, train, rail);
    if (g_livePoints.valid && g_livePoints.bounds.Holds(QuietStretchId())) g_livePoints.Add(p);
}

void SetLivePointCheck(bool on) {
    g_livePoints.check = on;
    g_livePoints.counts = LivePointCheck{};
}

LivePointCheck LivePointCheckCounts() { return g_livePoints.counts; }

int PointsWalkedLastSecond() { return g_pointsWalked; }
int ClaimRailsLookedAtLastSecond() { return g_pointRailsLookedAt; }

void PointControlTick() {
    g_pointsWalked = 0;
    g_pointRailsLookedAt = 0;
    LivePoints& live = g_livePoints;
    const unsigned stretch = QuietStretchId();
    if (!live.Holds(stretch)) {
        // Every point, as the records stand; the list is made anew at the end.
        live.valid = false;
        Point* const points = g_points;
        const int pointCount = points ? g_pointCount : 0;
        for (int p = 1; p <= pointCount; ++p) ClearMarks(points[p]);
        MarkTrainsOnPoints();
        TakeClaims();
        ServeAllFrom(1);
        Point* const served = g_points;
        const int servedCount = served ? g_pointCount : 0;
        for (int p = 1; p <= servedCount; ++p) MoveOccupants(served[p]);
        live.Build(QuietStretchId());
        return;
    }
    if (live.check) CheckLivePoints();
    Point* const points = g_points;
    for (const int p : live.list) ClearMarks(points[p]);
    MarkTrainsOnPoints();
    TakeClaims();
    // The listed points in order; a point the calls list on the way is served in its turn, and
    // where the table moves the rest of it is walked whole.
    std::vector<int>& list = live.list;
    std::sort(list.begin(), list.end());
    std::size_t sorted = list.size();
    int last = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int p = list[i];
        if (p <= last) continue;  // listed behind the walk: its turn has passed
        last = p;
        if (!ServePoint(g_points[p], p)) continue;
        if (!live.bounds.Holds(QuietStretchId())) {
            ServeAllFrom(p + 1);
            live.valid = false;
            break;
        }
        if (list.size() != sorted) {
            std::sort(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, list.end());
            sorted = list.size();
        }
    }
    if (!live.valid) {
        Point* const served = g_points;
        const int servedCount = served ? g_pointCount : 0;
        for (int p = 1; p <= servedCount; ++p) MoveOccupants(served[p]);
        live.Build(QuietStretchId());
        return;
    }
    for (const int p : list) MoveOccupants(g_points[p]);
    live.Prune();
}
