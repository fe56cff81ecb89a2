// Coupling of two waiting trains and the reach of a waiting partner (the diagram end's other
// half, sim/diagram_end.h).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/operation.h"
#include "model/point.h"
#include "services/view_manager.h"
#include "sim/consist.h"
#include "sim/diagram_end.h"
#include "sim/passenger_flow.h"
#include "sim/running_helpers.h"
#include "sim/sim_error.h"
#include "sim/sim_records.h"
#include "sim/train_state.h"
#include "sim/unit_chain.h"

namespace {

unsigned g_couplingWalkSteps = 0;

const Diagram* DiagramAt(int d) { return d > 0 && IsDiagramIndex(d) ? &g_diagrams[d] : nullptr; }

// The train of coupling partner d's unit while it waits to couple; 0 otherwise.
int WaitingTrainOf(int d) {
    const Diagram* x = DiagramAt(d);
    if (!x || !IsUnitIndex(x->unit)) return 0;
    const int t = g_units[x->unit].train;
    return IsTrainIndex(t) && g_trains[t].state == kStateCoupleWait ? t : 0;
}

// Both heads on one track section (the same connection, or the same rail outside any).
bool OnSameSection(const Train& a, const Train& b) {
    const PRail* p = simrail::ConnectionOf(a.headRail);
    if (!p) return IsRailIndex(a.headRail) && a.headRail == b.headRail;
    return p == simrail::ConnectionOf(b.headRail);
}

bool LeverRequested(int r) {
    const int l = g_rails[r].routeLever;
    return IsRouteLeverIndex(l) && g_routeLevers[l].targetButton != 0;
}

// Along the rails ahead from r's next: whether the walk reaches the partner's head rail goal (or
// its twin) before a train, a requested route or the end of the track. Out of line: most callers
// have no waiting partner and return before it.
__attribute__((noinline)) int WalkReachesPartner(int r, int goal) {
    // Each step depends on the rail alone: a walk back on a rail it passed goes round the same
    // rails until the bound, finding nothing, and ends there instead (a loop of free track would
    // otherwise be walked round as often as the whole table has rails). Most walks end within a
    // few rails: the rails are marked only after the first kUnmarked.
    constexpr int kUnmarked = 64;
    auto step = [&]() {  // 1 reached, 0 the walk ends, -1 it goes on
        r = simrail::NextOf(r);
        if (r < 1 || !IsRailIndex(r)) return 0;
        if (r == goal || simrail::TwinOf(r) == goal) return 1;
        if (g_rails[r].occupant != 0 || LeverRequested(r)) return 0;
        return -1;
    };
    int left = simrail::WalkLimit();  // as sim::RailWalkBound counts
    for (int first = std::min(left, kUnmarked); first > 0; --first, --left)
        if (const int s = step(); s >= 0) return s;
    static std::vector<unsigned> passed;
    static unsigned walk = 0;
    if (passed.size() < static_cast<std::size_t>(g_railCount) + 1) passed.resize(static_cast<std::size_t>(g_railCount) + 1, 0);
    if (++walk == 0) {
        std::fill(passed.begin(), passed.end(), 0u);
        walk = 1;
    }
    for (; left > 0; --left) {
        if (const int s = step(); s >= 0) return s;
        unsigned& mark = passed[static_cast<std::size_t>(r)];
        if (mark == walk) return 0;
        mark = walk;
        ++g_couplingWalkSteps;
    }
    return 0;
}

// j's units are now k's: the rails j covers or claims and the points it stands on are k's until
// the next signal and point passes mark them again, so that nothing takes them for free
// meanwhile.
void HandMarksOver(int j, int k) {
    auto hand = [j, k](int& r) {
        if (r == j) r = k;
        else if (r == -j) r = -k;
    };
    for (int r = 1; IsRailIndex(r); ++r) {
        hand(g_rails[r].claim);
        hand(g_rails[r].previousClaim);
        hand(g_rails[r].occupant);
    }
    for (int p = 1; IsPointIndex(p); ++p)
        for (int* r : {&g_points[p].claimant, &g_points[p].occupant, &g_points[p].occupant1, &g_points[p].occupant2})
            hand(*r);
}

// The passengers still aboard j ride on in k, with their destinations (and groups).
void HandPassengersOver(Train& j, Train& k) {
    const int slots = std::min(j.stationSlots, k.stationSlots);
    auto add = [slots](int* to, const int* from) {
        if (!to || !from) return;
        for (int s = 0; s < slots; ++s) to[s] = simrail::ClampToInt(static_cast<std::int64_t>(to[s]) + from[s]);
    };
    ++g_riderCountWrites;
    add(k.stationPassengers, j.stationPassengers);
    for (int g = 0; g < kPassengerGroups; ++g) add(k.groupPassengers[g], j.groupPassengers[g]);
    NoteRiderEntries(k);
    k.onBoard = simrail::ClampToInt(static_cast<std::int64_t>(k.onBoard) + j.onBoard);
}

}  // namespace

void CoupleWaitingTrains() {
    for (int i = 1; IsTrainIndex(i); ++i) {
        if (g_trains[i].state != kStateCoupleWait || !sim::TrainDiagram(g_trains[i])) continue;
        // Only the train whose unit runs the rear coupling partner joins, whichever of its
        // units that is.
        const int partner = CoupledGroupMark(g_trains[i].diagram, &Diagram::coupleRear);
        const int j = WaitingTrainOf(partner);
        if (j == 0 || j == i || !OnSameSection(g_trains[i], g_trains[j])) continue;
        // The partner's unit is j's when j's first unit is not (a train and units that disagree
        // in the data).
        int u = g_trains[j].firstUnit;
        if (!IsUnitIndex(u) || g_units[u].train != j) u = g_diagrams[partner].unit;
        const int trains = g_trainCount;
        CoupleTrains(u, j, i);
        // j has gone: the trains behind it moved down one place, the keeping one too.
        if (g_trainCount < trains && i > j) --i;
    }
}

void CoupleTrains(int u, int j, int k) {
    if (j == k || !IsTrainIndex(j) || !IsTrainIndex(k) || !IsUnitIndex(u) || g_units[u].train != j) return;
    const Diagram* ud = DiagramAt(g_units[u].diagram);
    const Diagram* after = ud ? DiagramAt(ud->nextDiagram) : nullptr;
    const int dir = after ? after->direction : 0;
    bool turned = false;
    if (dir != 0 && dir != g_trains[k].direction) {
        FlipTrainDirection(k);
        ReverseUnitOrder(k);
        turned = true;
    }
    if (dir != 0 && dir != g_trains[j].direction) {
        FlipTrainDirection(j);
        ReverseUnitOrder(j);
    }
    // j's whole chain, from its head as it now runs, behind k's last unit.
    int head = g_trains[j].firstUnit;
    if (!IsUnitIndex(head) || g_units[head].train != j) head = u;
    const int last = unitchain::Last(g_trains[k].firstUnit);
    g_units[head].prevUnit = last;
    if (last) g_units[last].nextUnit = head;
    else g_trains[k].firstUnit = head;
    NoteTrainWrite(&g_trains[k]);
    unitchain::SetTrain(head, k);
    AdvanceUnitsToNextDiagram(g_trains[k].firstUnit);

    const FollowedTrains followed(g_viewManager);
    // The dispatcher's orders to the train taken in hold for the joined train, unless the keeping
    // one has orders of its own: dropped with j's record, a hold given to it would be lost.
    {
        Train& keep = g_trains[k];
        const Train& taken = g_trains[j];
        if (keep.order == kOrderNormal && keep.departureOrder == kDepartByTimetable) {
            NoteTrainWrite(&keep);
            keep.order = taken.order;
            keep.suspendTarget = taken.suspendTarget;
            keep.departureOrder = taken.departureOrder;
            keep.departureOffset = taken.departureOffset;
        }
    }
    // Its point requests and holds go with it, before the numbers move.
    HandMarksOver(j, k);
    HandPassengersOver(g_trains[j], g_trains[k]);
    RemoveTrainFromPoints(j);
    DeleteTrainAt(j);
    followed.Restore(j, k);
    // An error of this second's signal pass waits for the tick and must name the same train.
    if (g_errorTrain == j) g_errorTrain = k;
    if (g_errorTrain > j) --g_errorTrain;
    if (k > j) --k;

    RecalcTrainPerformance();
    Train& t = g_trains[k];
    t.delay = 0;
    NoteTrainWrite(&t);
    t.diagram = IsUnitIndex(t.firstUnit) ? g_units[t.firstUnit].diagram : 0;
    ResetTrainEventPointer(k, t.diagram);
    if (turned && simrail::TwinOf(t.headRail)) {
        const int old = t.headRail;
        t.headRail = simrail::TwinOf(old);
        t.headPosition = RailStartPosition(old);
        t.headPositionFine = simrail::FineOf(t.headPosition);
    }
    UpdateLoadPercent(t);
    SetTrainState(k, kStateCoupling);
    UpdateTrainPath(k);
    UpdateTrainDisplayName(&t);
}

int AreCouplingPartners(int a, int b) {
    if (!IsTrainIndex(a) || !IsTrainIndex(b)) return 0;
    const Diagram* da = sim::TrainDiagram(g_trains[a]);
    const Diagram* db = sim::TrainDiagram(g_trains[b]);
    if (!da || !db) return 0;
    return da->coupleOnto == g_trains[b].diagram || db->coupleOnto == g_trains[a].diagram ? 1 : 0;
}

int CouplingPartnerReachable(int train) {
    if (!IsTrainIndex(train)) return 0;
    const Train& t = g_trains[train];
    const Diagram* d = sim::TrainDiagram(t);
    if (!d) return 0;
    int partner = WaitingTrainOf(d->coupleOnto);
    if (partner == 0) partner = WaitingTrainOf(d->coupleRear);
    if (partner == 0 || partner == train) return 0;
    return WalkReachesPartner(t.headRail, g_trains[partner].headRail);
}

unsigned CouplingWalkSteps() { return g_couplingWalkSteps; }
