#include "sim/diagram_end.h"

#include <vector>

#include "model/operation.h"
#include "model/series.h"
#include "sim/consist.h"
#include "sim/running_helpers.h"
#include "sim/sim_records.h"
#include "sim/train_state.h"
#include "storage/rollback.h"

namespace {

Diagram* DiagramOf(int d) { return IsDiagramIndex(d) ? &g_diagrams[d] : nullptr; }

int UnitLength(int u) {
    const int s = IsUnitIndex(u) ? g_units[u].series : 0;
    return s >= 0 && s < kSeriesMax ? g_series[s].length : 0;
}

// Visits the units of a chain from u on, at most as many as there are.
template <class Visit>
void ForEachUnitFrom(int u, Visit visit) {
    for (int n = 0; IsUnitIndex(u) && n < g_unitCount; ++n) {
        const int next = g_units[u].nextUnit;
        visit(u);
        u = next;
    }
}

int LastUnitOf(int train) {
    int last = 0;
    ForEachUnitFrom(g_trains[train].firstUnit, [&](int u) { last = u; });
    return last;
}

// The units from u on belong to the train.
void GiveUnitsTo(int u, int train) {
    ForEachUnitFrom(u, [&](int x) { g_units[x].train = train; });
}

// The train of the unit that runs diagram d, when that train waits to couple.
int WaitingTrainOf(int d) {
    const Diagram* dg = DiagramOf(d);
    if (!dg || !IsUnitIndex(dg->unit)) return 0;
    const int t = g_units[dg->unit].train;
    return IsTrainIndex(t) && g_trains[t].state == kStateCoupleWait ? t : 0;
}

template <int Diagram::*Link, int Diagram::*Mark>
int HasSplitAlong(int d) {
    bool found = false;
    WalkDiagramLinks(d, Link, [&](int x) {
        found = g_diagrams[x].*Mark != 0;
        return !found;
    });
    return found ? 1 : 0;
}

// A train split off in front of unit u: a copy of the train holding the unit before it, its head
// at `head` metres.
int SplitOff(int u, int head) {
    const int from = g_units[g_units[u].prevUnit].train;
    const int n = g_trainCount + 1;
    GrowTrainTable(n);
    g_trainCount = n;
    Train& t = g_trains[n];
    CopyTrain(&t, &g_trains[from]);
    t.headPosition = head;
    t.headPositionFine = t.headPosition * 1024;
    t.firstUnit = u;
    g_units[g_units[u].prevUnit].nextUnit = 0;
    g_units[u].prevUnit = 0;
    GiveUnitsTo(u, n);
    return n;
}

void Restart(int train) {
    AdvanceUnitsToNextDiagram(g_trains[train].firstUnit);
    StartNextDiagram(train, 0);
}

}  // namespace

void HandleDiagramEnd(int train, ViewManager*) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    const Diagram* d = sim::TrainDiagram(t);
    if (!d || !IsDiagramIndex(d->nextDiagram)) {
        t.delay = 0;
        t.stopRail = 0;
        return;
    }
    const int dia = t.diagram;
    AddArrivalRollbackPoint(g_rollbackStack, train);
    if (d->coupleOnto != 0 || d->coupleRear != 0) {
        SetTrainState(train, kStateCoupleWait);
        return;
    }
    if (!FrontCoupledHasSplit(dia) && !RearCoupledHasSplit(dia)) {
        Restart(train);
        return;
    }
    // The train splits in front of every unit whose diagram leaves it at the front.
    std::vector<int> parts;
    const int head = g_trains[train].headPosition;
    int behind = UnitLength(g_trains[train].firstUnit);
    ForEachUnitFrom(g_units[g_trains[train].firstUnit].nextUnit, [&](int u) {
        const Diagram* ud = DiagramOf(g_units[u].diagram);
        if (ud && ud->splitFrom != 0) {
            const int n = SplitOff(u, head - behind);
            RecalcTrainPerformance();
            parts.push_back(n);
            UpdateTrainDisplayName(&g_trains[train]);
            UpdateTrainDisplayName(&g_trains[n]);
        }
        behind += UnitLength(u);
    });
    parts.push_back(train);
    for (int p : parts) {
        Restart(p);
        SetTrainState(p, kStateSplitting);
    }
}

void StartNextDiagram(int train, int diagram) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    if (diagram == 0) diagram = IsUnitIndex(t.firstUnit) ? g_units[t.firstUnit].diagram : 0;
    t.delay = 0;
    t.diagram = diagram;
    ResetTrainEventPointer(train, diagram);
    const Diagram* d = DiagramOf(diagram);
    TurnTrainAround(train, d ? d->direction : 0);
    UpdateTrainPath(train);
}

void AdvanceUnitsToNextDiagram(int unit) {
    ForEachUnitFrom(unit, [](int u) {
        const Diagram* d = DiagramOf(g_units[u].diagram);
        g_units[u].diagram = d ? d->nextDiagram : 0;
    });
}

void ResetTrainEventPointer(int train, int diagram) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    t.event = diagram > 0 && IsDiagramIndex(diagram) ? FirstDEvent(g_diagrams[diagram].events) : nullptr;
}

int TurnTrainAround(int train, int direction) {
    if (!IsTrainIndex(train)) return 0;
    Train& t = g_trains[train];
    if (t.state >= kStateUnused || !simrail::TwinOf(t.headRail) || (direction != 0 && t.direction == direction))
        return 0;
    int r = t.headRail;
    int x = t.consistLength - t.headPosition;
    sim::RailWalkBound bound;
    while (x >= 0) {
        r = simrail::PrevOf(r);
        if (r < 1 || !IsRailIndex(r) || !bound.Next()) return 0;
        x -= g_rails[r].length;
    }
    const int twin = simrail::TwinOf(r);
    if (!twin) return 0;
    FlipTrainDirection(train);
    ReverseUnitOrder(train);
    t.headRail = twin;
    t.headPosition = g_rails[r].length + x;
    t.headPositionFine = t.headPosition * 1024;
    SetTrainState(train, kStateTurning);
    return 1;
}

void FlipTrainDirection(int train) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    t.direction = t.direction == 1 ? 2 : 1;
}

void ReverseUnitOrder(int train) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    ForEachUnitFrom(t.firstUnit, [&](int u) {
        Unit& unit = g_units[u];
        t.firstUnit = u;
        t.diagram = unit.diagram;
        ResetTrainEventPointer(train, unit.diagram);
        const int next = unit.nextUnit;
        unit.nextUnit = unit.prevUnit;
        unit.prevUnit = next;
    });
}

void CoupleWaitingTrains() {
    for (int i = 1; IsTrainIndex(i); ++i) {
        const Diagram* d = sim::TrainDiagram(g_trains[i]);
        if (g_trains[i].state != kStateCoupleWait || !d || d->coupleRear == 0) continue;
        const PRail* track = simrail::ConnectionOf(g_trains[i].headRail);
        for (int u = 1; IsUnitIndex(u); ++u) {
            const int j = g_units[u].train;
            // A train's units come along with its first one.
            if (j == i || !IsTrainIndex(j) || g_trains[j].firstUnit != u) continue;
            if (g_trains[j].state != kStateCoupleWait || !track || simrail::ConnectionOf(g_trains[j].headRail) != track)
                continue;
            CoupleTrains(u, j, i);
            if (j < i) --i;  // the keeping train moved down one place
            break;
        }
    }
}

void CoupleTrains(int unit, int absorbed, int keeping) {
    if (!IsUnitIndex(unit) || !IsTrainIndex(absorbed) || !IsTrainIndex(keeping) || absorbed == keeping) return;
    const Diagram* ud = DiagramOf(g_units[unit].diagram);
    const Diagram* next = ud ? DiagramOf(ud->nextDiagram) : nullptr;
    const int direction = next ? next->direction : 0;
    bool turned = false;
    if (direction != 0 && g_trains[keeping].direction != direction) {
        FlipTrainDirection(keeping);
        ReverseUnitOrder(keeping);
        turned = true;
    }
    if (direction != 0 && g_trains[absorbed].direction != direction) {
        FlipTrainDirection(absorbed);
        ReverseUnitOrder(absorbed);
        unit = g_trains[absorbed].firstUnit;  // the whole absorbed chain, in its new order
    }
    const int last = LastUnitOf(keeping);
    g_units[unit].prevUnit = last;
    if (IsUnitIndex(last)) g_units[last].nextUnit = unit;
    GiveUnitsTo(unit, keeping);
    AdvanceUnitsToNextDiagram(g_trains[keeping].firstUnit);
    RemoveTrainFromPoints(absorbed);
    DeleteTrainAt(absorbed);
    const int k = keeping > absorbed ? keeping - 1 : keeping;
    RecalcTrainPerformance();
    Train& t = g_trains[k];
    t.delay = 0;
    t.diagram = IsUnitIndex(t.firstUnit) ? g_units[t.firstUnit].diagram : 0;
    ResetTrainEventPointer(k, t.diagram);
    if (turned && simrail::TwinOf(t.headRail)) {
        const int old = t.headRail;
        t.headRail = simrail::TwinOf(old);
        t.headPosition = RailStartPosition(old);
        t.headPositionFine = t.headPosition * 1024;
    }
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
    const Diagram* d = sim::TrainDiagram(g_trains[train]);
    if (!d) return 0;
    int partner = WaitingTrainOf(d->coupleOnto);
    if (!partner) partner = WaitingTrainOf(d->coupleRear);
    if (!partner || partner == train) return 0;
    const int target = g_trains[partner].headRail;
    int r = g_trains[train].headRail;
    sim::RailWalkBound bound;
    while (bound.Next()) {
        r = simrail::NextOf(r);
        if (r < 1 || !IsRailIndex(r)) return 0;
        if (r == target || simrail::TwinOf(r) == target) return 1;
        const int lever = g_rails[r].routeLever;
        if (g_rails[r].occupant != 0 || (IsRouteLeverIndex(lever) && g_routeLevers[lever].targetButton != 0)) return 0;
    }
    return 0;
}

int FrontCoupledHasSplit(int diagram) { return HasSplitAlong<&Diagram::frontCoupled, &Diagram::splitFrom>(diagram); }

int RearCoupledHasSplit(int diagram) { return HasSplitAlong<&Diagram::rearCoupled, &Diagram::splitRear>(diagram); }
