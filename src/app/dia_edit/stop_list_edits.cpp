#include "app/dia_edit/stop_list_edits.h"

#include <algorithm>
#include <cstdlib>

#include "app/dia_edit/dia_edit_common.h"
#include "app/dia_edit/dia_edit_controller.h"
#include "model/diagram.h"
#include "model/dia_type.h"
#include "model/event_routing.h"
#include "model/operation.h"
#include "model/settings.h"
#include "model/rail.h"
#include "model/track_conflict.h"
#include "model/train.h"
#include "model/point.h"
#include "model/target.h"
#include "platform/sys/message_box.h"
#include "model/route_lever.h"
#include "sim/braking.h"
#include "sim/route_requests.h"
#include "services/busy_lock.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "sim/running_helpers.h"
#include "storage/snapshot.h"

namespace diaedit {

namespace {

DEvent& Ev(int dia, int i) { return g_diagrams[dia].events[i]; }
Diagram& Dg(int dia) { return g_diagrams[dia]; }

constexpr int kMovingState = 13;

// The rest of a successful edit, from the pattern mark on.
void FinishEdit(DiaEditController& c, int dia) {
    c.MarkPatternChanged(dia);
    SyncCoupledDiagrams(dia);
    MarkDataModified(0);
    c.RedrawAllViews();
}

// Where the times are worked out again once entry index has a new kind: at the adjustment in
// front of it when it was moved by hand, which then takes the time the new kind gives while the
// entry keeps its move after it (from the entry itself the adjustment would keep the old kind's
// time and the move shown would change by the difference).
int RetimeStart(int dia, int index) {
    const bool moved = index > 0 && Ev(dia, index - 1).kind == DEV_ADJUSTMENT && Ev(dia, index - 1).rail == Ev(dia, index).rail;
    return moved ? index - 1 : index;
}

// The whole common tail: route state of the place, times after it, then FinishEdit.
void CommonTail(DiaEditController& c, int dia, int index, int code, int time, PtrIntPair owner) {
    c.SetTargetRouteState(Ev(dia, index).rail, code, time);
    c.ConfirmAutoFixTimes(dia, &Ev(dia, RetimeStart(dia, index)), owner);
    FinishEdit(c, dia);
}

// A time edit's own tail: the pattern applied again, or the times after the entry corrected.
void AfterTimeEdit(DiaEditController& c, int dia, int index, PtrIntPair owner) {
    Diagram& d = Dg(dia);
    if (d.appliedPattern) {
        c.ApplyDiaPattern(dia, d.appliedPattern, d.events[0].time, owner);
    } else {
        c.SetTargetRouteState(Ev(dia, index).rail, 2, Ev(dia, index).time);
        if (Ev(dia, index).kind != DEV_END && Ev(dia, index + 1).kind != DEV_END)
            c.ConfirmAutoFixTimes(dia, &Ev(dia, index + 1), owner);
        SyncHeaderWithDeparture(dia, &Ev(dia, index));
    }
    FinishEdit(c, dia);
}

int PlaceStart(int dia, int i) {
    while (i > 0 && Ev(dia, i - 1).rail == Ev(dia, i).rail) --i;
    return i;
}

void RemoveAt(int dia, int i) { RemoveDEventAt(&Ev(dia, i)); }

// Duplicates entry i; -1 when the list could not take it.
int DuplicateAt(int dia, int i) {
    DEvent* e = InsertDEventAt(&Dg(dia), &Ev(dia, i));
    return e ? i : -1;
}

// Removes the arrival paired with the departure of i's place (with i itself when the place has
// none); the index of the place's departure afterwards (the arrival's when there is none), or -1
// when there is no arrival. An adjustment may stand between the arrival and the departure: the
// departure stays the entry, its adjustment in front of it.
int RemoveArrivalAtPlace(int dia, int i) {
    const int dep = DepartureAtPlace(dia, i, true);
    const int a = IndexOf(dia, FindArrivalEvent(&Ev(dia, dep < 0 ? i : dep), &Dg(dia)));
    if (a < 0) return -1;
    // A stop moved by hand has its adjustment in front of the arrival, as far before it as the
    // stop was moved; with the arrival gone it stands that far before the departure.
    if (a > 0 && dep > a && Ev(dia, a - 1).kind == DEV_ADJUSTMENT && Ev(dia, a - 1).rail == Ev(dia, a).rail &&
        Ev(dia, a - 1).time != 0 && Ev(dia, a).time != 0 && Ev(dia, dep).time != 0)
        Ev(dia, a - 1).time = Ev(dia, dep).time - (Ev(dia, a).time - Ev(dia, a - 1).time);
    RemoveAt(dia, a);
    return dep > a ? dep - 1 : a;
}

int UnitTrain(int dia) {
    const int u = Dg(dia).unit;
    return IsUnitIndex(u) ? g_units[u].train : 0;
}

}  // namespace

bool HasCouplingPartner(int dia) { return Dg(dia).coupleOnto != 0 || Dg(dia).coupleRear != 0; }

bool HasArrivalAtPlace(int dia, int index) {
    for (int k = PlaceStart(dia, index); Ev(dia, k).kind != DEV_END && Ev(dia, k).rail == Ev(dia, index).rail; ++k)
        if (Ev(dia, k).kind == DEV_ARRIVAL) return true;
    return false;
}

int DepartureAtPlace(int dia, int index, bool withOperationalStop) {
    for (int k = PlaceStart(dia, index); Ev(dia, k).kind != DEV_END && Ev(dia, k).rail == Ev(dia, index).rail; ++k)
        if (Ev(dia, k).kind == DEV_DEPARTURE || (withOperationalStop && Ev(dia, k).kind == DEV_OPERATIONAL_STOP))
            return k;
    return -1;
}

bool AtFirstPlace(int dia, int index) { return PlaceStart(dia, index) == 0; }
bool AtLastPlace(int dia, int index) { return IsAtLastPlace(&Ev(dia, index)); }

bool UnitTrainStands(int dia) {
    const int t = UnitTrain(dia);
    return IsTrainIndex(t) && g_trains[t].state < kMovingState;
}

int FindFirstEditableEvent(int dia, int train) {
    if (!g_simStarted || !InUse(dia) || !IsTrainIndex(train)) return -1;
    const int front = FrontmostCoupledDiagram(dia);
    const Train& t = g_trains[train];
    if (t.diagram != front || !InUse(front) || !t.event) return -1;
    Diagram& fd = Dg(front);
    const int current = IndexOf(front, t.event);
    if (current < 0) return -1;
    // How far the train runs before it can stop: the rail it reaches at its braking distance.
    int reach = 0;
    const bool moving = t.state >= kMovingState && IsRailIndex(t.headRail);
    if (moving) {
        int rail = t.headRail;
        int d = BrakingDistance(train) + (t.headPosition - g_rails[rail].length);
        for (int step = 0; d > 0 && step < g_railCount; ++step) {
            if (rail == t.stopRail) break;
            const int next = std::abs(g_rails[rail].nextRail);
            if (!IsRailIndex(next)) break;
            rail = next;
            d -= g_rails[rail].length;
        }
        // No stop there (no target, or its stop position is already within the braking way): the
        // reach is the next rail on that has a target.
        if (rail != t.stopRail &&
            (g_rails[rail].target == 0 || g_rails[rail].stopPosition <= g_rails[rail].length + d)) {
            int step = 0;
            do {
                const int next = std::abs(g_rails[rail].nextRail);
                rail = IsRailIndex(next) ? next : 0;
            } while (IsRailIndex(rail) && g_rails[rail].target == 0 && ++step < g_railCount);
        }
        reach = IsRailIndex(rail) ? rail : 0;
    }
    auto pointOf = [](int rail) {
        const int pr = g_rails[rail].pRail;
        return IsPRailIndex(pr) ? g_pRails[pr].point : 0;
    };
    // A point whose rails lie beyond the reach rail along the forward links.
    auto pointAhead = [&](int point) {
        int rail = reach;
        for (int step = 0; IsRailIndex(rail) && step < g_railCount; ++step) {
            const int next = std::abs(g_rails[rail].nextRail);
            if (!IsRailIndex(next)) return false;
            rail = next;
            if (pointOf(rail) == point) return true;
        }
        return false;
    };
    int stop = -1;
    // A standing train can still change everything from its current entry on.
    if (!moving) stop = current;
    for (int k = current; stop < 0 && k < fd.eventCapacity && fd.events[k].kind != DEV_END; ++k) {
        const int rail = fd.events[k].rail;
        if (!IsRailIndex(rail)) continue;
        const int point = pointOf(rail);
        if (point == 0) {
            const int pr = g_rails[rail].pRail;
            const bool sameTrack = reach ? pr == g_rails[reach].pRail : pr == 0;
            const bool sameTarget = reach && g_rails[reach].target != 0 && g_rails[rail].target == g_rails[reach].target;
            if (sameTrack || sameTarget) {
                stop = k;
                break;
            }
        } else if (reach && pointAhead(point)) {
            stop = k;
            break;
        }
    }
    if (stop < 0) stop = DEventListLength(&fd) - 1;
    // The entry at the same position of the dia's own list.
    const int length = DEventListLength(&Dg(dia));
    return std::min(stop, std::max(length - 1, 0));
}

int SwitchToSiblingTrack(DiaEditController& c, DEvent* event) {
    const int d = c.routeDisplayDia();
    int moved = 0;
    if (event && IsRailIndex(event->rail) && InUse(d)) {
        const int from = event->rail;
        const int to = FindSiblingRail(from);
        if (IsRailIndex(to))
            for (int k = 0; k < Dg(d).eventCapacity && Dg(d).events[k].kind != DEV_END; ++k)
                if (Dg(d).events[k].rail == from) {
                    Dg(d).events[k].rail = to;
                    moved = 1;
                }
    }
    MarkDataModified(0);
    c.RedrawAllViews();
    return moved;
}

int RequestRoutesAhead(int train) {
    if (!IsTrainIndex(train)) return 0;
    const Train& t = g_trains[train];
    const DEvent* events = InUse(t.diagram) ? t.event : nullptr;
    int rail = t.headRail;
    int walked = 0;
    for (; events && IsRailIndex(rail) && walked < g_railCount; ++walked) {
        const int lever = g_rails[rail].routeLever;
        if (IsRouteLeverIndex(lever)) {
            if (g_routeLevers[lever].targetButton == 0) break;
            // A route another train already runs in stays: giving it up would free its rails
            // and points under and ahead of that train.
            if (g_routeLevers[lever].setButton != 0 && FindTrainInLeverRoute(lever) == 0) RequestLeverRoute(lever);
        }
        const int next = FindDEventAtPoint(rail, events);
        if (!IsRailIndex(next) || (g_rails[next].occupant != 0 && g_rails[next].occupant != train)) break;
        rail = next;
    }
    return walked;
}

void SyncHeaderWithDeparture(int dia, DEvent* event) {
    const int i = IndexOf(dia, event);
    if (i < 0 || !AtFirstPlace(dia, i) || Ev(dia, 0).kind != DEV_HEADER) return;
    const int dep = DepartureAtPlace(dia, 1, true);
    if (dep < 0) return;
    Ev(dia, 0).rail = Ev(dia, dep).rail;
    Ev(dia, 0).time = Ev(dia, dep).time;
}

int StepDeparture(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner, int train, int sign) {
    int i = IndexOf(dia, event);
    if (i < 0) return 0;
    const int unit = g_diaSetting.unit;
    if (HasArrivalAtPlace(dia, i)) {
        i = DepartureAtPlace(dia, i, true);
    } else if (!AtFirstPlace(dia, i)) {
        return ShiftFirstDeparture(c, train, sign * unit, dia, event, owner);
    }
    if (i < 0) return 0;
    Ev(dia, i).time = RoundToDiaUnit(Ev(dia, i).time + sign * unit, 0);
    AfterTimeEdit(c, dia, i, owner);
    return 1;
}

int ShiftFirstDeparture(DiaEditController& c, int /*train*/, int seconds, int dia, DEvent* event, PtrIntPair owner) {
    if (IndexOf(dia, event) < 0 || Dg(dia).appliedPattern) return 0;
    int g = IndexOf(dia, FindFirstEventOfRailGroup(event, &Dg(dia)));
    if (g < 0) return 0;
    if (Ev(dia, g).kind != DEV_ADJUSTMENT) {
        // During a run the computed times are the running train's: no new adjustment.
        if (g_simStarted) return 0;
        if (DuplicateAt(dia, g) < 0) return 0;
        Ev(dia, g).kind = DEV_ADJUSTMENT;
    }
    int fixed = g + 1;
    Ev(dia, fixed).time = RoundToDiaUnit(Ev(dia, fixed).time + seconds, 0);
    if (Ev(dia, fixed).time == Ev(dia, g).time) {
        RemoveAt(dia, g);
        fixed = g;
    }
    c.ConfirmAutoFixTimes(dia, &Ev(dia, fixed), owner);
    SyncHeaderWithDeparture(dia, &Ev(dia, fixed));
    FinishEdit(c, dia);
    return 1;
}

int SetDepartureTimeAt(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner) {
    int i = IndexOf(dia, event);
    if (i < 0) return 0;
    if (AtLastPlace(dia, i)) {
        if (!c.ExtendRouteAtEnd(event, owner)) return 0;
        i = DepartureAtPlace(dia, i, true);
    } else if (AtFirstPlace(dia, i) && !HasArrivalAtPlace(dia, i)) {
        // the clicked entry itself
    } else if (HasArrivalAtPlace(dia, i)) {
        // Also a first place that has an arrival: the time asked for is its departure's.
        i = DepartureAtPlace(dia, i, true);
    } else {
        return 0;
    }
    if (i < 0) return 0;
    MainWindowBase* shell = ShellWindow();
    int ok = 0;
    {
        BusyHold hold(LockFor(owner.second), owner.second);
        if (shell) ok = shell->EventTimeDialog(owner.first, &Ev(dia, i));
    }
    if (ok != 1) return 0;
    // The operating day runs on to 27:00: a time typed before 3:00 is the next day's.
    Ev(dia, i).time = TypedDiaTime(Ev(dia, i).time);
    AfterTimeEdit(c, dia, i, owner);
    return 1;
}

int MakeStandardStopAt(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner) {
    int i = IndexOf(dia, event);
    if (i < 0) return 0;
    if (AtLastPlace(dia, i)) {
        if (HasCouplingPartner(dia)) {
            MessageBoxUnderBusyLock("延長した場合に、併結できません。", "併結エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION,
                                    owner);
            return 0;
        }
        if (!c.ExtendRouteAtEnd(event, owner)) return 0;
        const int at = i;
        RemoveAt(dia, at);
        i = DepartureAtPlace(dia, at, true);
    } else if (AtFirstPlace(dia, i) && !g_simStarted) {
        return 0;
    } else if (AtFirstPlace(dia, i) && !HasArrivalAtPlace(dia, i)) {
        // the clicked entry
    } else if (HasArrivalAtPlace(dia, i)) {
        // Also a first place that has an arrival: its arrival made a departure would stand
        // before the departure it has.
        i = RemoveArrivalAtPlace(dia, i);
        if (i < 0) return 0;
    } else {
        if (DepartureAtPlace(dia, i, false) >= 0) return 0;
        if (Ev(dia, i).kind != DEV_PASS && Ev(dia, i).kind != DEV_OPERATIONAL_STOP) return 0;
    }
    if (i < 0) return 0;
    Ev(dia, i).kind = DEV_DEPARTURE;
    c.SetTargetRouteState(Ev(dia, i).rail, 1, Ev(dia, i).time);
    c.ConfirmAutoFixTimes(dia, &Ev(dia, RetimeStart(dia, i)), owner);
    c.MarkPatternChanged(dia);
    SyncCoupledDiagrams(dia);
    c.CheckUnitLengthAt(dia, &Ev(dia, i), owner);
    MarkDataModified(0);
    c.RedrawAllViews();
    return 1;
}

int MakeArrivalStop(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner) {
    int i = IndexOf(dia, event);
    if (i < 0 || AtLastPlace(dia, i)) return 0;
    if (AtFirstPlace(dia, i) && (!g_simStarted || UnitTrainStands(dia))) return 0;
    // A first place with an arrival takes the rule of the other places: a second arrival before
    // its departure is refused.
    if (!AtFirstPlace(dia, i) || HasArrivalAtPlace(dia, i)) {
        const bool arrival = HasArrivalAtPlace(dia, i);
        const int dep = DepartureAtPlace(dia, i, true);
        if (arrival) {
            int op = -1;
            for (int k = PlaceStart(dia, i); Ev(dia, k).kind != DEV_END && Ev(dia, k).rail == Ev(dia, i).rail; ++k)
                if (Ev(dia, k).kind == DEV_OPERATIONAL_STOP) op = k;
            if (op < 0) return 0;
            i = IndexOf(dia, FindArrivalEvent(&Ev(dia, op), &Dg(dia)));
            if (i < 0) return 0;
        } else if (dep < 0 && Ev(dia, i).kind != DEV_PASS) {
            return 0;
        }
        if (arrival || dep < 0) {
            if (!MakeStandardStopAt(c, dia, &Ev(dia, i), owner)) return 0;
        }
    }
    const int d = DepartureAtPlace(dia, i, true);
    if (d < 0 || DuplicateAt(dia, d) < 0) return 0;
    DEvent& arr = Ev(dia, d);
    const DEvent& depCopy = Ev(dia, d + 1);
    arr.kind = DEV_ARRIVAL;
    if (depCopy.time != 0) arr.time = depCopy.time - LookupStopTime(g_stopTimes, 0, arr.rail, 0);
    // A departure moved by hand keeps its time: its adjustment, now in front of the arrival, takes
    // the arrival's computed time with the arrival as far after it as the departure was moved, and
    // the times are worked out from there, which leaves the departure as it stands.
    int from = d + 1;
    if (d > 0 && Ev(dia, d - 1).kind == DEV_ADJUSTMENT && Ev(dia, d - 1).rail == arr.rail && Ev(dia, d - 1).time != 0 &&
        depCopy.time != 0) {
        DEvent& adjustment = Ev(dia, d - 1);
        adjustment.time = arr.time - (depCopy.time - adjustment.time);
        from = d - 1;
    }
    c.SetTargetRouteState(depCopy.rail, 10, depCopy.time + g_diaSetting.standard);
    c.ConfirmAutoFixTimes(dia, &Ev(dia, from), owner);
    FinishEdit(c, dia);
    return 1;
}

int MakeOperationalStop(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner) {
    const int i = IndexOf(dia, event);
    if (i < 0 || AtFirstPlace(dia, i) || AtLastPlace(dia, i)) return 0;
    const bool hadArrival = HasArrivalAtPlace(dia, i);
    if (!hadArrival) {
        if (DepartureAtPlace(dia, i, false) < 0 && Ev(dia, i).kind != DEV_PASS) return 0;
        if (!MakeArrivalStop(c, dia, &Ev(dia, i), owner)) return 0;
    }
    const int d = DepartureAtPlace(dia, i, hadArrival);
    if (d < 0) return 0;
    Ev(dia, d).kind = DEV_OPERATIONAL_STOP;
    // It stops and runs as the stop did: a departure time it has (set by hand after its arrival,
    // or kept with its move) stays, and only the times after it are worked out again.
    c.SetTargetRouteState(Ev(dia, d).rail, 11, Ev(dia, d).time + g_diaSetting.standard);
    c.ConfirmAutoFixTimes(dia, &Ev(dia, Ev(dia, d).time != 0 ? d + 1 : d), owner);
    FinishEdit(c, dia);
    return 1;
}

int MakePassAt(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner) {
    int i = IndexOf(dia, event);
    if (i < 0) return 0;
    const int kind = Ev(dia, i).kind;
    if ((kind != DEV_DEPARTURE && kind != DEV_ARRIVAL && kind != DEV_OPERATIONAL_STOP) || AtLastPlace(dia, i)) return 0;
    if (AtFirstPlace(dia, i) && (!g_simStarted || UnitTrainStands(dia))) return 0;
    if (AtFirstPlace(dia, i) && !HasArrivalAtPlace(dia, i)) {
        // the clicked entry
    } else if (HasArrivalAtPlace(dia, i)) {  // a first place with an arrival too
        i = RemoveArrivalAtPlace(dia, i);
        if (i < 0) return 0;
    } else {
        i = DepartureAtPlace(dia, i, true);
        if (i < 0) return 0;
    }
    Ev(dia, i).kind = DEV_PASS;
    CommonTail(c, dia, i, 3, Ev(dia, i).time, owner);
    return 1;
}

int MakeTerminal(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner) {
    int i = IndexOf(dia, event);
    if (i < 0) return 0;
    if (HasCouplingPartner(dia)) {
        MessageBoxUnderBusyLock("終着にした場合に、併結できません。", "併結エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION,
                                owner);
        return 0;
    }
    if (AtLastPlace(dia, i)) return 0;
    const bool first = AtFirstPlace(dia, i);
    // A first place with an arrival (a temporary dia given a departure after its one arrival)
    // ends at that arrival: its departure made a second arrival would stand behind the first.
    int firstArrival = -1;
    for (int k = 0; first && firstArrival < 0 && Ev(dia, k).kind != DEV_END && Ev(dia, k).rail == Ev(dia, i).rail; ++k)
        if (Ev(dia, k).kind == DEV_ARRIVAL) firstArrival = k;
    if (firstArrival >= 0) {
        i = firstArrival;
    } else if (!first) {
        if (!HasArrivalAtPlace(dia, i)) {
            if (DepartureAtPlace(dia, i, true) < 0) return 0;
            if (!MakeArrivalStop(c, dia, &Ev(dia, i), owner)) return 0;
        }
        const int dep = DepartureAtPlace(dia, i, true);
        i = IndexOf(dia, FindArrivalEvent(&Ev(dia, dep < 0 ? i : dep), &Dg(dia)));
        if (i < 0) return 0;
    }
    if (!c.CheckUnitLengthAt(dia, &Ev(dia, i), owner)) return 0;
    // The first place becomes the arrival only once the consist fits there: a refusal leaves the
    // list as it was.
    if (first) Ev(dia, i).kind = DEV_ARRIVAL;  // an arrival already where it has one
    Ev(dia, i + 1) = DEvent{Ev(dia, i).rail, Ev(dia, i).time, DEV_END};
    c.SetTargetRouteState(Ev(dia, i).rail, 12, Ev(dia, i).time);
    // The next dia the edited dia had when its route states were taken, as a route rebuild
    // links it: the edited dia itself would become its own next dia.
    UpdateOperationLinks(dia, dia == c.routeDisplayDia() ? c.routeDisplayNextDia() : 0);
    UpdateDestination(dia);
    FinishEdit(c, dia);
    return 1;
}

int SwitchPointRoute(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner) {
    const int i = IndexOf(dia, event);
    if (i < 0 || !IsRailIndex(Ev(dia, i).rail)) return 0;
    if (Dg(dia).appliedPattern) {
        MessageBoxUnderBusyLock("ダイヤパターンが適用されているダイヤのポイントの変更はできません。", "操作エラー",
                                plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
        return 0;
    }
    Snapshot* kept = nullptr;
    int lastRail = 0;
    if (HasCouplingPartner(dia)) {
        lastRail = LastDEvent(Dg(dia).events)->rail;
        kept = NewSnapshot(1);
        CaptureSnapshot(kept);
    }
    const int r0 = Ev(dia, i).rail;
    auto backLink = [](int r) { return g_rails[r].prevRail < 0 ? -g_rails[r].prevRail : g_rails[r].prevRail; };
    // Each branch with the same predecessor is tried once; when none gives a route the walk ends
    // on the rail it started from.
    int r = r0;
    for (int step = 0; step < g_railCount; ++step) {
        r = r % g_railCount + 1;
        if (r != r0 && backLink(r) != backLink(r0)) continue;
        Ev(dia, i).rail = r;
        if (c.BuildRouteEvents(dia, &Ev(dia, i)) || r == r0) break;
    }
    if (Ev(dia, i).rail != r0 && r == r0) Ev(dia, i).rail = r0;
    if (kept) {
        const bool broke = LastDEvent(Dg(dia).events)->rail != lastRail;
        if (broke) RestoreSnapshot(kept);
        DestroySnapshot(kept);
        if (broke) {
            MessageBoxUnderBusyLock("ポイントを切り替えた場合に、併結できません。", "併結エラー",
                                    plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
            return 0;
        }
    }
    c.SetPointRouteRail(&Ev(dia, i));
    if (Ev(dia, i).rail != r0) {
        c.ConfirmAutoFixTimes(dia, &Ev(dia, i), owner);
        return 1;
    }
    MessageBoxUnderBusyLock("ポイントを切り替えた場合に、経路が見つかりません。", "ポイントエラー",
                            plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
    return 0;
}

}  // namespace diaedit
