// Route states of the edited dia and the rebuilding of an event list along the rails.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/dia_edit/dia_edit_common.h"
#include "app/dia_edit/dia_edit_controller.h"
#include "model/dia_check.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/event_routing.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/target.h"
#include "model/track_conflict.h"
#include "platform/sys/message_box.h"
#include "services/run_state.h"
#include "sim/running_helpers.h"

using namespace diaedit;

namespace {

int PointOfRail(int rail) {
    if (!IsRailIndex(rail)) return 0;
    const int p = g_rails[rail].pRail;
    if (!IsPRailIndex(p)) return 0;
    const int point = g_pRails[p].point;
    return IsPointIndex(point) ? point : 0;
}

int Forward(int rail) {
    if (!IsRailIndex(rail)) return 0;
    const int n = std::abs(g_rails[rail].nextRail);
    return IsRailIndex(n) ? n : 0;
}

int Backward(int rail) { return IsRailIndex(rail) ? std::abs(g_rails[rail].prevRail) : 0; }

// Whether the rail behind the point's rails changes with its position: prev occurs with both signs
// among the per-position backward links.
bool ChoosesBranch(int point, int prev) {
    const Point& pt = g_points[point];
    bool open = false, closed = false;
    for (int s = 0; s < kPointRails; ++s)
        for (int k = 0; k < kPointPositions; ++k) {
            if (pt.prevLinks[s][k] == prev) open = true;
            else if (pt.prevLinks[s][k] == -prev) closed = true;
        }
    return open && closed;
}

bool IsPointKind(int kind) { return kind == DEV_POINT_BRANCH || kind == DEV_POINT_PASSAGE; }

}  // namespace

// One build: the entries written after the start entry, the rails met and the room of the list.
struct RouteBuild {
    const DiaEditController* controller;
    int dType;
    int velocity;
    std::vector<DEvent> out;
    std::vector<char> seen;   // rails walked in this build
    std::vector<char> tried;  // rails tried as another branch
    size_t room;              // entries that may still be written
};

namespace {

// Walks on from rail p, writing entries. Stops at a missing link, a Target with state 12, a rail
// already walked in this build (a closed loop) or when the list is full.
void WalkForward(RouteBuild& b, int p) {
    const DiaEditController& c = *b.controller;
    int n = Forward(p);
    while (n != 0 && b.out.size() < b.room) {
        if (b.seen[n]) {
            if (std::any_of(b.out.begin(), b.out.end(), [n](const DEvent& e) { return e.rail == n; }))
                NoteRailLoopFault(n);
            return;
        }
        b.seen[n] = 1;
        int used = n;
        if (g_rails[n].stopPosition == 0) {
            if (const int point = PointOfRail(n)) {
                const int kind = ChoosesBranch(point, p) ? DEV_POINT_BRANCH : DEV_POINT_PASSAGE;
                const int stored = c.pointRouteRail(point);
                if (kind == DEV_POINT_BRANCH && IsRailIndex(stored) && Backward(stored) == p) used = stored;
                b.out.push_back(DEvent{used, c.pointRouteTime(point), kind});
            }
        } else {
            const int target = g_rails[n].target;
            const int time = c.targetRouteTime(target);
            switch (c.targetRouteState(target)) {
            case 1: b.out.push_back(DEvent{n, time, DEV_DEPARTURE}); break;
            case 7: b.out.push_back(DEvent{n, time, DEV_OPERATIONAL_STOP}); break;
            case 10:
            case 11: {
                if (b.out.size() + 1 >= b.room) return;
                // Until the following times are corrected the arrival keeps the stop time before
                // the departure.
                const int st = StandardStop(n, b.dType, b.velocity);
                b.out.push_back(DEvent{n, time > st ? time - st : time, DEV_ARRIVAL});
                b.out.push_back(DEvent{n, time, c.targetRouteState(target) == 10 ? DEV_DEPARTURE : DEV_OPERATIONAL_STOP});
                break;
            }
            case 12: b.out.push_back(DEvent{n, time, DEV_ARRIVAL}); return;
            case 3: b.out.push_back(DEvent{n, time, DEV_PASS}); break;
            default:
                b.out.push_back(DEvent{n, time, StandardStop(n, b.dType, b.velocity) > 0 ? DEV_DEPARTURE : DEV_PASS});
                break;
            }
        }
        p = used;
        n = Forward(p);
    }
}

// Writes from rail p on; when the route dies behind a point the other branches of that point are
// tried in cyclic rail order, each rail at most once per build. True when something that is not
// a point passage was written after base.
bool ContinueRoute(RouteBuild& b, int p) {
    const size_t base = b.out.size();
    WalkForward(b, p);
    if (b.out.size() > base && IsPointKind(b.out.back().kind) && b.out.size() < b.room) {
        const DEvent last = b.out.back();
        const size_t keep = b.out.size();
        const int behind = Backward(last.rail);
        for (int step = 1; step < g_railCount; ++step) {
            const int r = (last.rail - 1 + step) % g_railCount + 1;
            if (b.tried[r] || Backward(r) != behind || r == last.rail) continue;
            b.tried[r] = 1;
            b.out.back().rail = r;
            b.seen[r] = 1;
            if (ContinueRoute(b, r)) return true;
            b.out.resize(keep);
            b.out.back() = last;
        }
    }
    while (b.out.size() > base && IsPointKind(b.out.back().kind)) b.out.pop_back();
    return b.out.size() > base;
}

}  // namespace

int DiaEditController::pointRouteTime(int point) const {
    return point >= 0 && point < static_cast<int>(pointTimes_.size()) ? pointTimes_[point] : 0;
}

void DiaEditController::SetTargetRouteState(int rail, int code, int time) {
    const int t = RailTarget(rail);
    if (t <= 0 || t > g_targetCount) return;
    // The tables may have grown since the last reset (a load, a new target).
    if (t >= static_cast<int>(targetStates_.size())) {
        targetStates_.resize(static_cast<size_t>(g_targetCount) + 1, 0);
        targetTimes_.resize(targetStates_.size(), 0);
    }
    targetStates_[t] = code;
    targetTimes_[t] = time;
}

void DiaEditController::SetPointRouteRail(const DEvent* event) {
    if (!event) return;
    const int point = PointOfRail(event->rail);
    if (point <= 0) return;
    if (point >= static_cast<int>(pointRails_.size())) {
        pointRails_.resize(static_cast<size_t>(g_pointCount) + 1, 0);
        pointTimes_.resize(pointRails_.size(), 0);
    }
    pointRails_[point] = event->rail;
    pointTimes_[point] = event->time;
}

void DiaEditController::ComputeRouteDisplayStates(int d) {
    ResetRouteDisplay();
    if (!InUse(d)) return;
    Diagram& dg = g_diagrams[d];
    for (DEvent* e = dg.events; e->kind != DEV_END; ++e) {
        switch (e->kind) {
        case DEV_DEPARTURE: SetTargetRouteState(e->rail, FindArrivalEvent(e, &dg) ? 10 : 1, e->time); break;
        case DEV_ARRIVAL:
            if (IsAtLastPlace(e)) SetTargetRouteState(e->rail, 12, e->time);
            break;
        case DEV_PASS: SetTargetRouteState(e->rail, 3, e->time); break;
        case DEV_POINT_BRANCH:
        case DEV_POINT_PASSAGE: SetPointRouteRail(e); break;
        case DEV_OPERATIONAL_STOP: SetTargetRouteState(e->rail, FindArrivalEvent(e, &dg) ? 11 : 7, e->time); break;
        default: break;
        }
    }
    routeNextDia_ = dg.nextDiagram;
}

int DiaEditController::BuildRouteEvents(int d, DEvent* start) {
    const int si = IndexOf(d, start);
    if (si < 0 || !IsRailIndex(start->rail)) return 0;
    RouteBuild b{this, g_diagrams[d].dType, g_diagrams[d].velocity, {}, {}, {}, 0};
    b.seen.assign(static_cast<size_t>(g_railCount) + 1, 0);
    b.tried.assign(b.seen.size(), 0);
    b.seen[start->rail] = 1;
    // A list holds at most the map's list capacity: the start, the written entries and an end.
    const int capacity = std::max(CurrentDEventListCapacity(), si + 3);
    b.room = static_cast<size_t>(capacity - si - 2);
    const DEvent s = *start;
    const bool built = ContinueRoute(b, s.rail);

    Diagram& dg = g_diagrams[d];
    ReserveDEventList(&dg, si + 1 + static_cast<int>(b.out.size()) + 1);
    DEvent* list = g_diagrams[d].events;
    int k = si;
    for (const DEvent& e : b.out) list[++k] = e;
    list[k + 1] = DEvent{list[k].rail, list[k].time, DEV_END};
    if (!built) return 0;

    // The route ends at a stop: a last departure or pass becomes the arrival of its place.
    DEvent& c = list[k];
    if (c.kind == DEV_DEPARTURE || c.kind == DEV_PASS) {
        if (k > 0 && list[k - 1].kind == DEV_ARRIVAL && list[k - 1].rail == c.rail) {
            c.kind = DEV_END;
            c.time = list[k - 1].time;
        } else {
            if (c.time != 0) c.time -= LookupStopTime(g_stopTimes, 0, c.rail, 0);
            c.kind = DEV_ARRIVAL;
            list[k + 1].time = c.time;
        }
    }
    UpdateOperationLinks(d, routeNextDia_);
    AutoFixFollowingTimes(d, &g_diagrams[d].events[si]);
    return 1;
}

int DiaEditController::ExtendRouteAtEnd(DEvent* a, PtrIntPair owner) {
    const int d = routeDisplayDia_;
    const int ai = IndexOf(d, a);
    if (ai < 0 || a->kind != DEV_ARRIVAL || g_diagrams[d].events[ai + 1].kind != DEV_END) return 0;
    const DEvent arrival = *a;
    int departure = arrival.time + LookupStopTime(g_stopTimes, 0, arrival.rail, 0);
    if (g_simStarted) departure = std::max(departure, RoundToDiaUnit(g_simTime, 1));
    g_diagrams[d].events[ai + 1] = DEvent{arrival.rail, departure, DEV_DEPARTURE};
    if (!BuildRouteEvents(d, &g_diagrams[d].events[ai + 1])) {
        g_diagrams[d].events[ai + 1] = DEvent{arrival.rail, arrival.time, DEV_END};
        MessageBoxUnderBusyLock("これ以上の経路が見つかりません。", "経路エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
        return 0;
    }
    SetTargetRouteState(arrival.rail, 2, departure);
    CheckUnitLengths(d, owner);
    UpdateDestination(d);
    MarkDataModified(0);
    return 1;
}

int DiaEditController::TrimToStartRail(int d, int r) {
    if (!InUse(d) || !IsRailIndex(r)) return 0;
    Diagram& dg = g_diagrams[d];
    const bool header = dg.events[0].kind == DEV_HEADER;
    if (header) RemoveDEventAt(&dg.events[0]);
    const int target = g_rails[r].target;
    while (!(dg.events[0].kind == DEV_DEPARTURE && RailTarget(dg.events[0].rail) == target)) {
        if (dg.events[0].kind == DEV_END) return 0;
        RemoveDEventAt(&dg.events[0]);
        dg.appliedPattern = 0;
    }
    if (header) EnsureDEventHeader(&g_diagrams[d]);
    DEvent* first = FirstDEvent(g_diagrams[d].events);
    if (!IsRailIndex(first->rail)) return 0;
    if (first->rail != r) {
        if (g_rails[first->rail].direction != g_rails[r].direction) {
            r = Twin(r);
            if (!r) return 0;
        }
        if (first->rail != r && !RouteDiagramEvents(d, first, r)) return 0;
    }
    return 1;
}
