#include "sim/diagram_end.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/operation.h"
#include "model/series.h"
#include "model/train.h"
#include "services/view_manager.h"
#include "sim/consist.h"
#include "sim/passenger_flow.h"
#include "sim/running_helpers.h"
#include "sim/sim_records.h"
#include "sim/sound_output.h"
#include "sim/train_state.h"
#include "sim/unit_chain.h"
#include "storage/rollback.h"

namespace {

const Diagram* DiagramAt(int d) { return d > 0 && IsDiagramIndex(d) ? &g_diagrams[d] : nullptr; }

// The next diagram of d's unit; 0 for none or a link out of the table.
int NextDiagramOf(int d) {
    const Diagram* x = DiagramAt(d);
    return x && DiagramAt(x->nextDiagram) ? x->nextDiagram : 0;
}

int SeriesLength(int u) {
    const int s = g_units[u].series;
    return s >= 0 && s < kSeriesMax ? g_series[s].length : 0;
}

int FirstUnitDiagram(const Train& t) { return IsUnitIndex(t.firstUnit) ? g_units[t.firstUnit].diagram : 0; }

// The farthest a split part's head is put behind the front: as far as its fine place (metres
// x 1024) reaches. Series lengths come from files as any int.
constexpr std::int64_t kFarthestBehind = INT_MAX / 1024;

// Cuts the chain in front of u and makes it, with the units behind it, a new train copied from
// the train of the unit before it, its head `behind` metres behind the head of `split`.
int SplitOffAt(int u, int split, std::int64_t behind) {
    const int before = g_units[u].prevUnit;
    const int from = IsUnitIndex(before) && IsTrainIndex(g_units[before].train) ? g_units[before].train : split;
    const int n = g_trainCount + 1;
    GrowTrainTable(n);
    g_trainCount = n;
    Train& made = g_trains[n];
    InitTrain(&made);
    CopyTrain(&made, &g_trains[from]);
    made.headPosition = simrail::ClampToInt(std::max(g_trains[split].headPosition - behind, -kFarthestBehind));
    made.headPositionFine = simrail::FineOf(made.headPosition);
    made.firstUnit = u;
    if (IsUnitIndex(before)) g_units[before].nextUnit = 0;
    g_units[u].prevUnit = 0;
    unitchain::SetTrain(u, n);
    RecalcTrainPerformance();
    UpdateTrainDisplayName(&g_trains[from]);
    UpdateTrainDisplayName(&g_trains[n]);
    return n;
}

// The copies of a split carry the riders of the train they were copied from: the riders are
// spread over the parts by their capacity instead (the front part keeping what the shares leave),
// so that nobody rides twice.
void ShareRiders(int train, const std::vector<int>& parts) {
    Train& whole = g_trains[train];
    std::int64_t capacity = std::max(whole.capacity, 0);
    int slots = whole.stationSlots;
    for (int p : parts) {
        capacity += std::max(g_trains[p].capacity, 0);
        slots = std::min(slots, g_trains[p].stationSlots);
    }
    std::vector<std::int64_t> moved(parts.size(), 0);
    ++g_riderCountWrites;
    // array(t): one of t's per-destination rider counts
    auto share = [&](auto array) {
        int* from = array(whole);
        for (int s = 0; from && s < slots; ++s) {
            const std::int64_t riders = from[s];
            std::int64_t given = 0;
            for (std::size_t k = 0; k < parts.size(); ++k) {
                Train& part = g_trains[parts[k]];
                int* to = array(part);
                if (!to) continue;
                const std::int64_t n = capacity > 0 ? riders * std::max(part.capacity, 0) / capacity : 0;
                to[s] = static_cast<int>(n);
                given += n;
                moved[k] += n;
            }
            from[s] = static_cast<int>(riders - given);
        }
    };
    share([](Train& t) { return t.stationPassengers; });
    for (int g = 0; g < kPassengerGroups; ++g) share([g](Train& t) { return t.groupPassengers[g]; });
    NoteRiderEntries(whole);
    for (int p : parts) NoteRiderEntries(g_trains[p]);
    std::int64_t left = whole.onBoard;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        g_trains[parts[k]].onBoard = simrail::ClampToInt(moved[k]);
        left -= moved[k];
    }
    whole.onBoard = simrail::ClampToInt(left);
    for (int p : parts) UpdateLoadPercent(g_trains[p]);
    UpdateLoadPercent(whole);
}

// Step 5 of the diagram end: one new train in front of every unit whose diagram has a front
// split partner; then each part starts its units' next diagram.
void SplitTrain(int train, ViewManager* vm) {
    const FollowedTrains followed(vm);
    std::vector<int> parts;
    std::int64_t behind = 0;
    unitchain::ForEach(g_trains[train].firstUnit, [&](int u) {
        if (u != g_trains[train].firstUnit) {
            const Diagram* d = DiagramAt(g_units[u].diagram);
            if (d && d->splitFrom != 0) parts.push_back(SplitOffAt(u, train, behind));
        }
        behind += SeriesLength(u);
    });
    ShareRiders(train, parts);
    parts.push_back(train);
    for (int p : parts) {
        AdvanceUnitsToNextDiagram(g_trains[p].firstUnit);
        StartNextDiagram(p, 0);
        SetTrainState(p, kStateSplitting);
    }
    followed.Restore();
}

// Arrivals of this second waiting for their rollback points: a point taken in the middle of the
// train step would hold the trains behind the arriving one not yet moved in this second, and the
// arriving train still at its dia's end, so a run from it would lose that second for them.
struct PendingArrival {
    int train;
    char label[kRollbackTextSize];
};
std::vector<PendingArrival> g_pendingArrivals;

}  // namespace

void TakeArrivalRollbackPoints() {
    if (g_pendingArrivals.empty()) return;
    std::vector<ArrivalPoint> points;
    points.reserve(g_pendingArrivals.size());
    for (const PendingArrival& p : g_pendingArrivals) points.push_back(ArrivalPoint{p.train, p.label});
    AddArrivalRollbackPoints(g_rollbackStack, points.data(), points.size());
    g_pendingArrivals.clear();
}

void DropArrivalRollbackPoints() { g_pendingArrivals.clear(); }

void HandleDiagramEnd(int train, ViewManager* vm) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    const Diagram* d = sim::TrainDiagram(t);
    if (!d || NextDiagramOf(t.diagram) == 0) {
        t.delay = 0;
        t.stopRail = 0;
        return;
    }
    if (g_rollbackStack && g_rollbackStack->RollBackTrain) {
        PendingArrival p{train, {}};
        ArrivalRollbackLabel(train, p.label, sizeof p.label);
        g_pendingArrivals.push_back(p);
    }
    if (CoupledGroupMark(t.diagram, &Diagram::coupleOnto) || CoupledGroupMark(t.diagram, &Diagram::coupleRear)) {
        SetTrainState(train, kStateCoupleWait);
        return;
    }
    if (!FrontCoupledHasSplit(g_trains[train].diagram) && !RearCoupledHasSplit(g_trains[train].diagram)) {
        AdvanceUnitsToNextDiagram(g_trains[train].firstUnit);
        StartNextDiagram(train, 0);
        return;
    }
    SplitTrain(train, vm);
}

void StartNextDiagram(int train, int d) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    if (d == 0) d = FirstUnitDiagram(t);
    t.delay = 0;
    NoteTrainWrite(&t);
    t.diagram = d;
    ResetTrainEventPointer(train, d);
    // A diagram that is not there gives no direction to turn to.
    if (const Diagram* x = DiagramAt(d)) TurnTrainAround(train, x->direction);
    UpdateTrainPath(train);
}

void AdvanceUnitsToNextDiagram(int u) {
    unitchain::ForEach(u, [](int x) {
        NoteUnitWrite(&g_units[x]);
        g_units[x].diagram = NextDiagramOf(g_units[x].diagram);
    });
}

void ResetTrainEventPointer(int train, int diagram) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    NoteTrainWrite(&t);
    t.event = diagram > 0 && IsDiagramIndex(diagram) ? FirstDEvent(g_diagrams[diagram].events) : nullptr;
}

int TurnTrainAround(int train, int dir) {
    if (!IsTrainIndex(train)) return 0;
    Train& t = g_trains[train];
    if (t.state >= kStateUnused) return 0;
    if (!simrail::TwinOf(t.headRail)) return 0;
    if (dir != 0 && t.direction == dir) return 0;
    // Back from the head to the rail under the rear end.
    int r = t.headRail;
    std::int64_t x = static_cast<std::int64_t>(t.consistLength) - t.headPosition;
    sim::RailWalkBound bound;
    while (x >= 0) {
        const int p = simrail::PrevOf(r);
        if (p < 1 || !IsRailIndex(p) || !bound.Next()) return 0;
        r = p;
        x -= simrail::LengthOf(r);
    }
    const int twin = simrail::TwinOf(r);
    if (!twin) return 0;
    FlipTrainDirection(train);
    ReverseUnitOrder(train);
    t.headRail = twin;
    t.headPosition = simrail::ClampToInt(simrail::LengthOf(r) + x);
    t.headPositionFine = simrail::FineOf(t.headPosition);
    SetTrainState(train, kStateTurning);
    return 1;
}

void FlipTrainDirection(int train) {
    if (!IsTrainIndex(train)) return;
    int& d = g_trains[train].direction;
    if (d == 1 || d == 2) d = OppositeDirection(d);
}

void ReverseUnitOrder(int train) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    NoteTrainWrite(&t);
    unitchain::ForEach(t.firstUnit, [&](int u) {
        Unit& x = g_units[u];
        t.firstUnit = u;
        t.diagram = x.diagram;
        ResetTrainEventPointer(train, x.diagram);
        std::swap(x.prevUnit, x.nextUnit);
    });
}

int FrontCoupledHasSplit(int d) {
    bool found = false;
    WalkDiagramLinks(d, &Diagram::frontCoupled, [&](int i) { return !(found = g_diagrams[i].splitFrom != 0); });
    return found ? 1 : 0;
}

int RearCoupledHasSplit(int d) {
    bool found = false;
    WalkDiagramLinks(d, &Diagram::rearCoupled, [&](int i) { return !(found = g_diagrams[i].splitRear != 0); });
    return found ? 1 : 0;
}

namespace {

int Checked(int t) { return IsTrainIndex(t) ? t : 0; }

}  // namespace

FollowedTrains::FollowedTrains(ViewManager* vm) : vm_(vm) {
    if (BoardWindowBase* board = vm ? vm->boardWindow() : nullptr) board_ = Checked(board->GetTrain());
    if (g_soundManager) sound_ = Checked(g_soundManager->FollowedTrain());
    for (int i = 0; vm && i < kDisplayWindowSlots; ++i)
        if (DisplayWindowBase* w = vm->displayWindow(i)) panels_[i] = Checked(w->FollowedTrain());
}

int CoupledGroupMark(int d, int Diagram::*mark) {
    int found = 0;
    WalkDiagramLinks(FrontmostCoupledDiagram(d), &Diagram::rearCoupled, [&](int i) {
        found = g_diagrams[i].*mark;
        return found == 0;
    });
    return found;
}

void FollowedTrains::Restore(int deleted, int keeper) const {
    auto after = [&](int f) { return Checked(TrainAfterDeletion(f, deleted, keeper)); };
    if (BoardWindowBase* board = vm_ ? vm_->boardWindow() : nullptr)
        if (board->GetTrain() != after(board_)) board->SetTrain(after(board_));
    if (TrainInfoWindowBase* info = vm_ && deleted > 0 ? vm_->trainInfoWindow() : nullptr)
        info->RenumberTrains(deleted, keeper);
    if (g_soundManager && g_soundManager->FollowedTrain() != after(sound_))
        g_soundManager->LoadTrainSounds(after(sound_));
    for (int i = 0; vm_ && i < kDisplayWindowSlots; ++i)
        if (DisplayWindowBase* w = vm_->displayWindow(i))
            if (panels_[i] && w->FollowedTrain() != after(panels_[i])) w->SetFollowedTrain(after(panels_[i]));
    if (DiaEditControllerBase* c = vm_ && deleted > 0 ? vm_->diaEditController() : nullptr) c->NoteTrainDeleted(deleted);
}

TrainsByLeadingUnit::TrainsByLeadingUnit() {
    for (int t = 0; t <= g_trainCount && g_trains; ++t) units_.push_back(t > 0 ? g_trains[t].firstUnit : 0);
}

int TrainsByLeadingUnit::operator()(int t) const {
    const int u = t > 0 && t < static_cast<int>(units_.size()) ? units_[static_cast<std::size_t>(t)] : 0;
    return IsUnitIndex(u) ? g_units[u].train : 0;
}

void FollowedTrains::RestoreMapped(const std::function<int(int)>& now) const {
    auto after = [&](int f) { return f > 0 ? Checked(now(f)) : 0; };
    if (BoardWindowBase* board = vm_ ? vm_->boardWindow() : nullptr)
        if (board->GetTrain() != after(board_)) board->SetTrain(after(board_));
    if (TrainInfoWindowBase* info = vm_ ? vm_->trainInfoWindow() : nullptr) info->MapTrains(after);
    if (g_soundManager && g_soundManager->FollowedTrain() != after(sound_))
        g_soundManager->LoadTrainSounds(after(sound_));
    for (int i = 0; vm_ && i < kDisplayWindowSlots; ++i)
        if (DisplayWindowBase* w = vm_->displayWindow(i))
            if (panels_[i] && w->FollowedTrain() != after(panels_[i])) w->SetFollowedTrain(after(panels_[i]));
}
