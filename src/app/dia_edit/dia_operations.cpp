// The operations that give a train or an operation new dias: create, assign, copy, fix, replace,
// next and ended operations, and the selection commands.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/dia_edit/dia_edit_common.h"
#include "app/dia_edit/dia_edit_controller.h"
#include "model/dia_check.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/event_routing.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/settings.h"
#include "model/track_conflict.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/busy_lock.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "services/window_title.h"
#include "sim/diagram_end.h"
#include "sim/running_helpers.h"
#include "sim/simulation_control.h"
#include "storage/dia_io.h"
#include "storage/snapshot.h"

using namespace diaedit;

namespace {

constexpr const char* kNoRoute = "このダイヤを設定した場合、経路が見つかりません。";

void Box(const char* text, const char* caption, PtrIntPair owner) {
    MessageBoxUnderBusyLock(text, caption, plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
}

// Shadows no other check: 0 and out-of-range numbers both mean "no train" to CreateDia and the
// commands below.
bool IsTrainIndexOk(int n) { return IsTrainIndex(n); }

// Every dia ClearDiagramChain (d) would free: d's operation chain and those of its coupled dias.
std::vector<char> ChainMembers(int d) {
    // The result is indexed by dia number, so it has one entry more than the count and entry 0
    // stays 0. A d outside the table gives a result without any member.
    std::vector<char> in(static_cast<size_t>(std::max(g_diagramCount, 0)) + 1, 0);
    if (!IsDiagramIndex(d)) return in;
    // Marks one next-dia chain. Returning false ends the walk at a dia that is already marked, so
    // a chain that runs in a circle, or joins one marked earlier, is not followed twice.
    auto chain = [&](int start) {
        WalkDiagramLinks(start, &Diagram::nextDiagram, [&](int i) {
            if (in[i]) return false;
            in[i] = 1;
            return true;
        });
    };
    chain(d);
    // The coupled dias ahead and then those behind are visited, and each one's own next chain is
    // added, because coupled dias can lead to different next dias.
    WalkDiagramLinks(g_diagrams[d].frontCoupled, &Diagram::frontCoupled, [&](int i) {
        chain(i);
        return true;
    });
    WalkDiagramLinks(g_diagrams[d].rearCoupled, &Diagram::rearCoupled, [&](int i) {
        chain(i);
        return true;
    });
    return in;
}

// Whether dia x is d or follows it along the next-dia links (bounded).
bool OnChainOf(int d, int x) {
    bool found = false;
    WalkDiagramLinks(d, &Diagram::nextDiagram, [&](int i) {
        if (i == x) found = true;
        // The walk ends as soon as x has been met.
        return !found;
    });
    return found;
}

// The order of the five entries is shared with RestoreTrainPlace; a field added to one must be
// added to the other and to the array in CreateDia.
void SaveTrainPlace(const Train& t, int* place) {
    place[0] = t.headRail;
    place[1] = t.startRail;
    place[2] = t.direction;
    place[3] = t.headPosition;
    place[4] = t.headPositionFine;
}
void RestoreTrainPlace(Train& t, const int* place) {
    t.headRail = place[0];
    t.startRail = place[1];
    t.direction = place[2];
    t.headPosition = place[3];
    t.headPositionFine = place[4];
}

}  // namespace

// Without a settings dialog installed this returns 0, which callers treat like a cancel because
// they go on only with IDOK. The busy lock is held by scope, for exactly as long as the dialog
// runs.
int DiaEditController::RunSettingsDialog(PtrIntPair owner, DiaEditDialogs::Settings& request) {
    if (!dialogs_.diaSettings) return 0;
    BusyHold hold(LockFor(owner.second), owner.second);
    return dialogs_.diaSettings(owner, request);
}

int DiaEditController::RunSelectDialog(PtrIntPair owner, DiaEditDialogs::Select& request) {
    if (!dialogs_.diaSelect) return 0;
    BusyHold hold(LockFor(owner.second), owner.second);
    return dialogs_.diaSelect(owner, request);
}

// Deletes the whole operation that starts at oldDia, unless it shares a dia with the one that
// starts at keptDia; then nothing is deleted, not even the part they don't share. With 5 followed
// by 8 as the old chain and 8 as the kept dia, both member lists hold 8 and the function returns.
// A keptDia of 0 skips the comparison.
void DiaEditController::DeleteOldOperation(int oldDia, int keptDia) {
    if (!IsDiagramIndex(oldDia)) return;
    // The kept dia and what runs with it must survive the deletion.
    if (keptDia) {
        const std::vector<char> old = ChainMembers(oldDia);
        const std::vector<char> kept = ChainMembers(keptDia);
        // Starts at 1 because 0 stands for "no dia".
        for (size_t i = 1; i < old.size() && i < kept.size(); ++i)
            if (old[i] && kept[i]) return;
    }
    ClearDiagramChain(oldDia);
}

// ---- building blocks ----

int DiaEditController::CreateDia(int r, int t, int n, const Diagram* templ, int turnOnFailure, int temporary,
                                 PtrIntPair owner) {
    // Returns the number of the new dia, or 0 when it could not be made. A valid n puts that train
    // on the new dia and its head rail replaces r; any other n makes a dia without a train.
    const bool withTrain = IsTrainIndexOk(n);
    if (withTrain) r = g_trains[n].headRail;
    if (!IsRailIndex(r)) return 0;
    // A route-display dia deleted meanwhile is forgotten: the new dia may take its slot, and
    // showing it must then take its own undo point and route states.
    if (!InUse(routeDisplayDia_)) routeDisplayDia_ = 0;
    ComputeRouteDisplayStates(0);
    Diagram work{};
    if (templ) work = *templ;  // read before the table may move
    const int countBefore = g_diagramCount;
    const int d = AllocDiagramSlot();
    // The count is the highest slot in reach, so it grows only when the new slot lies beyond it. A
    // slot freed earlier is reused without changing the count.
    if (d > g_diagramCount) g_diagramCount = d;
    // A failure leaves the slot free and the table as long as it was.
    auto giveUp = [&] {
        FreeDEventList(&g_diagrams[d]);
        InitDiagram(&g_diagrams[d]);
        if (d > countBefore) g_diagramCount = countBefore;
        return 0;
    };
    Diagram& dg = g_diagrams[d];
    InitDiagram(&dg);
    AllocDEventList(&dg);
    // Defaults for a dia without a template. A template replaces some of them below, while
    // patternChanged, reserved12 and coupledApplyAll stay 1 in either case.
    dg.destTarget = 1;
    dg.crew = 1;
    dg.patternChanged = 1;
    dg.velocity = 1;
    dg.reserved12 = 1;
    dg.coupledApplyAll = 1;
    CopyField(dg.trainNumber, sizeof dg.trainNumber, "NONE");
    CopyField(dg.destText, sizeof dg.destText, temporary ? "臨時" : "不定");
    dg.dType = temporary ? 0 : 1;
    if (templ) {
        dg.destTarget = work.destTarget;
        dg.crew = work.crew;
        dg.dType = work.dType;
        dg.velocity = work.velocity;
        dg.carNumber = work.carNumber;
        CopyField(dg.trainNumber, sizeof dg.trainNumber, work.trainNumber);
        CopyField(dg.destText, sizeof dg.destText, work.destText);
        CopyField(dg.nickname, sizeof dg.nickname, work.nickname);
        CopyField(dg.remarks, sizeof dg.remarks, work.remarks);
    }
    // A temporary dia is just an arrival on r and an end mark. No route is looked for, so this
    // branch cannot fail, and t and turnOnFailure have no effect on it.
    if (temporary) {
        ReserveDEventList(&dg, 2);
        dg.events[0] = DEvent{r, 0, DEV_ARRIVAL};
        dg.events[1] = DEvent{r, 0, DEV_END};
    } else {
        ReserveDEventList(&dg, 2);
        // The departure and the end mark on the same rail are the seed from which BuildRouteEvents
        // works out the route.
        dg.events[0] = DEvent{r, t, DEV_DEPARTURE};
        dg.events[1] = DEvent{r, t, DEV_END};
        g_diagrams[d].direction = g_rails[r].direction;  // marks the slot taken while it is built
        if (!BuildRouteEvents(d, &g_diagrams[d].events[0])) {
            // The second try starts from the other direction of the same place. It is made only if
            // the caller allows turning and the rail has a twin; otherwise the first failure is
            // final.
            const int twin = Twin(r);
            int place[5] = {};
            if (!turnOnFailure || !twin) return giveUp();
            if (withTrain) {
                // The train is moved to the twin before the second try, so its old place is kept
                // here and put back if that try fails too. A refused dia thus leaves the train
                // where it stood.
                SaveTrainPlace(g_trains[n], place);
                PlaceTrainOnRail(&g_trains[n], twin);
            }
            g_diagrams[d].events[0] = DEvent{twin, t, DEV_DEPARTURE};
            g_diagrams[d].events[1] = DEvent{twin, t, DEV_END};
            // A lone departure is no route: the second try must succeed too.
            if (!BuildRouteEvents(d, &g_diagrams[d].events[0])) {
                if (withTrain) RestoreTrainPlace(g_trains[n], place);
                return giveUp();
            }
            // From here on r is the rail the dia really starts on; the direction set further down
            // is taken from it.
            r = twin;
        }
        // Times, destination and unit lengths are worked out from the finished route, so they come
        // after both tries.
        RecomputeDiaTimes(d, 1);
        UpdateDestination(d);
        CheckUnitLengths(d, owner);
    }
    // Needed again although the route branch has set it: r may have become the twin, and a
    // temporary dia has no direction yet.
    g_diagrams[d].direction = g_rails[r].direction;
    if (withTrain) {
        Train& tr = g_trains[n];
        tr.diagram = d;
        // The train's event pointer leads into the dia's own event list, so dia and event must be
        // changed together.
        tr.event = FirstDEvent(g_diagrams[d].events);
        tr.direction = g_diagrams[d].direction;
        if (IsUnitIndex(tr.firstUnit)) g_units[tr.firstUnit].diagram = d;
        AssignStartDiagram(&tr, d);
        // Set once more, so that the train stands at the first event whatever AssignStartDiagram
        // left there.
        g_trains[n].event = FirstDEvent(g_diagrams[d].events);
    }
    RecomputeDiagramUnits();
    return d;
}

// Puts train n on the existing dia d and returns d, or 0 if refused. The snapshot is taken before
// the first change, so when no route is found, one restore undoes the new dia, the turn and any
// change to the events together.
int DiaEditController::AssignTrainDia(int n, int d, PtrIntPair owner) {
    if (!IsTrainIndexOk(n) || !InUse(d)) return 0;
    Snapshot* snap = NewSnapshot(1);
    if (snap) CaptureSnapshot(snap);
    Train& tr = g_trains[n];
    tr.diagram = d;
    tr.event = FirstDEvent(g_diagrams[d].events);
    // The train is turned first, because turning may change the head rail that the next test
    // compares with the start of the dia.
    if (tr.direction != g_diagrams[d].direction) TurnTrainAround(n, g_diagrams[d].direction);
    DEvent* first = FirstDEvent(g_diagrams[d].events);
    // A train that does not stand on the first rail of the dia needs a way there, so the events
    // are routed from its head rail. If its direction still differs from the dia's, the twin of
    // that rail is the starting point.
    if (first->rail != g_trains[n].headRail) {
        int from = g_trains[n].headRail;
        if (g_trains[n].direction != g_diagrams[d].direction && Twin(from)) from = Twin(from);
        if (!RouteDiagramEvents(d, first, from)) {
            if (snap) RestoreSnapshot(snap);
            DestroySnapshot(snap);
            Box(kNoRoute, "進路エラー", owner);
            return 0;
        }
    }
    DestroySnapshot(snap);
    // Read again from the table, since routing may have replaced the event list that the train's
    // pointer led into.
    g_trains[n].event = FirstDEvent(g_diagrams[d].events);
    AssignStartDiagram(&g_trains[n], d);
    g_trains[n].event = FirstDEvent(g_diagrams[d].events);
    SetRouteDisplayDia(d);
    RecomputeDiagramUnits();
    UpdateTrainPath(n);
    return d;
}

// Copies record i of table into a free slot of the live table and returns the new number, or 0 for
// a missing table, a bad index, a dia without events or no free slot. The next-dia and coupling
// links are not carried over, because their numbers belong to the source table; callers link the
// copies themselves.
int DiaEditController::CopyDiaFrom(const Diagram* table, int i) {
    if (!table || i <= 0) return 0;
    const Diagram src = table[i];  // the table may be the live one, which can move
    if (!src.events) return 0;
    const int n = AllocDiagramSlot();
    if (n <= 0) return 0;
    if (n > g_diagramCount) g_diagramCount = n;
    Diagram& dg = g_diagrams[n];
    InitDiagram(&dg);
    dg.direction = src.direction;
    dg.destTarget = src.destTarget;
    dg.reserved2 = src.reserved2;
    dg.reserved3 = src.reserved3;
    dg.serialOrder = src.serialOrder;
    dg.crew = src.crew;
    dg.dType = src.dType;
    dg.appliedPattern = src.appliedPattern;
    dg.patternChanged = src.patternChanged;
    dg.velocity = src.velocity;
    dg.unit = src.unit;
    CopyField(dg.trainNumber, sizeof dg.trainNumber, src.trainNumber);
    CopyField(dg.destText, sizeof dg.destText, src.destText);
    CopyField(dg.nickname, sizeof dg.nickname, src.nickname);
    CopyField(dg.remarks, sizeof dg.remarks, src.remarks);
    dg.reserved12 = 1;
    dg.coupledApplyAll = 1;
    // Remembers which record the copy came from. AskDeleteNextChain tests it for being above 0 to
    // tell such copies from other dias.
    dg.editLink = i;
    dg.editMark = 0;
    dg.editSpare = 0;
    CopyDEventList(&g_diagrams[n], src.events, src.eventCapacity);
    return n;
}

// Copies the dia at index and those that follow it along the next-dia links, and returns the first
// copy. If one copy fails the result is 0, and the copies already made stay in the live table, so
// a caller that must leave no trace needs a snapshot, as SelectNextOperation has.
int DiaEditController::CopyOperationChain(const Diagram* table, int count, int index) {
    if (!table || index < 1 || index > count) return 0;
    // A private copy of the records: copying into the live table may move it.
    std::vector<Diagram> source(table, table + count + 1);
    std::vector<char> seen(static_cast<size_t>(count) + 1, 0);
    int first = 0, prev = 0;
    // A chain that runs in a circle is copied once round.
    for (int i = index; i >= 1 && i <= count && !seen[i]; i = source[i].nextDiagram) {
        // With 3 leading to 7 and 7 back to 3, dias 3 and 7 are copied once each. The copy of 7
        // ends the new chain, as its next link stays 0.
        seen[i] = 1;
        const int c = CopyDiaFrom(source.data(), i);
        if (!c) return 0;
        g_diagrams[c].nextDiagram = 0;
        if (prev) g_diagrams[prev].nextDiagram = c;
        else first = c;
        prev = c;
    }
    return first;
}

// Cuts the next dia from d and from each dia coupled ahead of or behind it, so that no member of
// the coupled group still leads to an operation the others have left. The dias they led to are not
// deleted.
void DiaEditController::ClearNextLinks(int d) {
    if (!IsDiagramIndex(d)) return;
    g_diagrams[d].nextDiagram = 0;
    WalkDiagramLinks(g_diagrams[d].frontCoupled, &Diagram::frontCoupled, [](int i) {
        g_diagrams[i].nextDiagram = 0;
        return true;
    });
    WalkDiagramLinks(g_diagrams[d].rearCoupled, &Diagram::rearCoupled, [](int i) {
        g_diagrams[i].nextDiagram = 0;
        return true;
    });
    routeNextDia_ = 0;
}

// Moves the start of dia d to t and retimes the rest: by measuring when no pattern is applied,
// otherwise by applying the pattern again from t. The coupled dias are brought in line last, once
// the new times stand.
void DiaEditController::SetDiaStartTime(int d, int t, PtrIntPair owner) {
    if (!InUse(d)) return;
    if (g_diagrams[d].appliedPattern == 0) {
        DEvent* list = g_diagrams[d].events;
        DEvent* first = &list[0];
        first->time = t;
        // When the list opens with a header, the first real event is the entry after it and must
        // get the same time, unless the list ends there.
        if (first->kind == DEV_HEADER && list[1].kind != DEV_END) list[1].time = t;
        AutoMeasureEventTimes(FirstDEvent(list), d, 1);
    } else {
        ApplyDiaPattern(d, g_diagrams[d].appliedPattern, t, owner);
    }
    MarkPatternChanged(d);
    SyncCoupledDiagrams(d);
    MarkDataModified(0);
}

// The result has three meanings: a dia number is the operation to delete, 0 means delete nothing,
// and -1 means stop the command. Nothing is deleted here; callers do that after the new dia
// exists.
int DiaEditController::ConfirmDeleteFollowingDias(int n, PtrIntPair owner) {
    if (!IsTrainIndexOk(n)) return 0;
    // A train taken off its dia can hold the number as a negative, so the sign is dropped before
    // the lookup.
    const int d = std::abs(g_trains[n].diagram);
    // A current dia whose slot is free is none: its stale links must not lead a deletion.
    if (!InUse(d)) return 0;
    // A dia that is only an arrival is given up without asking.
    if (IsSingleArrival(&g_diagrams[d])) return d;
    const int answer = MessageBoxUnderBusyLock(
        "現在設定されている運用以降のダイヤを削除しますか？\n「いいえ」を選ぶと、臨時のダイヤとして保存されます。", "削除確認",
        plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION, owner);
    if (answer == plat::IDYES) return d;
    if (answer == plat::IDNO) return 0;
    return -1;  // cancelled, or nobody was asked
}

// ---- commands ----

void DiaEditController::FixCurrentDiagram(int n, PtrIntPair owner) {
    // One edit at a time: with the window already open, the user is told to finish that first.
    if (diaEditWindow_) {
        Box(storage::kRunEditFirstText, "操作順序エラー", owner);
        return;
    }
    OpenDiaEditWindow();
    // Tested again because opening the window may have left the pointer empty.
    if (!diaEditWindow_ || !IsTrainIndexOk(n)) return;
    diaEditWindow_->BeginEdit(n);
    if (g_messageList) {
        g_messageList->AddMessage("変更が完了したら、変更決定をして下さい");
        const int d = std::abs(g_trains[n].diagram);
        g_messageList->AddMessage(plat::Format("%sのダイヤを変更して下さい", InUse(d) ? g_diagrams[d].trainNumber : "").c_str());
    }
}

void DiaEditController::ReplaceCurrentDiagram(int n, PtrIntPair owner) {
    if (!IsTrainIndexOk(n)) return;
    // States above 13 are treated as running, and a running train may not change its operation.
    if (g_trains[n].state > 13) {
        Box("列車の走行中は運用変更はできません。\n", "運用変更不能", owner);
        return;
    }
    if (diaEditWindow_) {
        Box(storage::kRunEditFirstText, "操作順序エラー", owner);
        return;
    }
    // Held to the end of the function, so the clock also stands still while BeginReplace puts the
    // chosen dia to the train.
    SteppingHold stepping;
    DiaEditDialogs::Select request;
    request.table = g_initialDiagrams;
    request.count = g_initialDiagramCount;
    request.mode = 5;
    request.train = n;
    // The clock is held by the stepping flag. The lock keeps the other windows from loading,
    // resetting, starting or rolling back meanwhile: each of those replaces the initial dias the
    // dialog lists and its choice indexes.
    int result = 0;
    if (dialogs_.diaSelect) {
        BusyHold hold(LockFor(owner.second), owner.second);
        result = dialogs_.diaSelect(owner, request);
    }
    if (result == plat::IDOK && request.chosen) {
        OpenDiaEditWindow();
        if (diaEditWindow_) {
            // The choice is an index into the initial dias, so that table goes along with it. A
            // result above 0 is success, 0 means no route was found, and a negative one is a
            // refusal already shown to the user.
            const int replaced = diaEditWindow_->BeginReplace(g_initialDiagrams, g_initialDiagramCount, request.chosen, n);
            if (replaced <= 0) {
                SendMain(kMsgCloseDiaEditWindow);
                // A refusal was told by the window itself.
                if (replaced == 0) Box(kNoRoute, "進路エラー", owner);
            } else {
                diaEditWindow_->Redraw();
                SendMain(kMsgShowEditedDia);
            }
        }
    }
}

// Makes an operation that belongs to no train. The dialog fills in work, which then serves as the
// template, while rail and time come from the request; CreateDia may fall back to the twin of the
// chosen rail.
void DiaEditController::NewOperation(PtrIntPair owner) {
    Diagram work{};
    InitDiagram(&work);
    DiaEditDialogs::Settings request;
    request.work = &work;
    request.startTime = g_simTime;
    if (RunSettingsDialog(owner, request) == plat::IDOK) {
        const int d = CreateDia(request.chosenRail, request.chosenTime, 0, &work, 1, 0, owner);
        if (!d) {
            Box("指定位置からのダイヤを作成できません", "操作エラー", owner);
        } else {
            OpenDiaEditWindow();
            ShowDiaForEdit(d);
            MarkDataModified(0);
        }
    }
    RedrawAllViews();
}

// Gives train n a new dia starting where it stands. The question about the old operation comes
// first, so a cancel costs nothing, but the deletion comes last: if the dialog is cancelled or no
// route is found, the train keeps its old operation.
int DiaEditController::NewInitialDia(int n, PtrIntPair owner) {
    if (!IsTrainIndexOk(n)) return 0;
    const int old = ConfirmDeleteFollowingDias(n, owner);
    if (old < 0) return 0;
    Diagram work{};
    InitDiagram(&work);
    DiaEditDialogs::Settings request;
    request.work = &work;
    const int u = g_trains[n].firstUnit;
    request.series = IsUnitIndex(u) ? g_units[u].series : 0;
    request.startRail = g_trains[n].headRail;
    request.startTime = g_simTime;
    int d = 0;
    if (RunSettingsDialog(owner, request) == plat::IDOK) {
        // The rail is always the train's own; only the start time and the template are taken from
        // the dialog.
        d = CreateDia(g_trains[n].headRail, request.chosenTime, n, &work, 1, 0, owner);
        if (!d) {
            Box("現在位置からのダイヤを作成できません", "操作エラー", owner);
        } else {
            OpenDiaEditWindow();
            ShowDiaForEdit(d);
            if (old > 0) DeleteOldOperation(old, d);
            MarkDataModified(0);
        }
    }
    RedrawAllViews();
    return d;
}

// Puts train n on a dia that already exists. Here the dia is chosen before the question about the
// old operation is asked, so cancelling the list asks nothing.
int DiaEditController::SelectInitialDia(int n, PtrIntPair owner) {
    if (!IsTrainIndexOk(n)) return 0;
    DiaEditDialogs::Select request;
    request.table = g_diagrams;
    request.count = g_diagramCount;
    request.mode = 3;
    request.train = n;
    if (RunSelectDialog(owner, request) != plat::IDOK || !request.chosen) return 0;
    const int old = ConfirmDeleteFollowingDias(n, owner);
    if (old < 0) return 0;
    const int d = AssignTrainDia(n, request.chosen, owner);
    return OpenTrainsNewDia(d, old);
}

// The train's new dia goes to the dia edit window; the operation it replaces goes.
int DiaEditController::OpenTrainsNewDia(int d, int old) {
    // With d at 0 the change was refused, so the old operation stays and only the views are
    // redrawn. Choosing the dia the train already had gives old equal to d, and it must not be
    // deleted.
    if (d) {
        OpenDiaEditWindow();
        ShowDiaForEdit(d);
        if (old > 0 && old != d) DeleteOldOperation(old, d);
        MarkDataModified(0);
    }
    RedrawAllViews();
    return d;
}

int DiaEditController::NewTemporaryOperation(int n, PtrIntPair owner) {
    if (!IsTrainIndexOk(n)) return 0;
    const int old = ConfirmDeleteFollowingDias(n, owner);
    if (old < 0) return 0;
    // Rail and time can be 0, since CreateDia takes the rail from the train and a temporary dia
    // does not use the time.
    const int d = CreateDia(0, 0, n, nullptr, 1, 1, owner);
    return OpenTrainsNewDia(d, old);
}

// Whether a train or one of its units runs a dia of the operation that starts at o (a train taken
// off its dia counts: it may be put back on it).
static bool ChainIsRun(int o) {
    // The list of members is as long as the dia table, so the size test keeps a number beyond it
    // from being read. Units are checked as well as trains, because a unit holds a dia number of
    // its own.
    const std::vector<char> in = ChainMembers(o);
    auto member = [&](int dia) {
        const int i = std::abs(dia);
        return i >= 1 && static_cast<size_t>(i) < in.size() && in[static_cast<size_t>(i)];
    };
    for (int t = 1; IsTrainIndex(t); ++t)
        if (member(g_trains[t].diagram)) return true;
    for (int u = 1; IsUnitIndex(u); ++u)
        if (member(g_units[u].diagram)) return true;
    return false;
}

// Returns 1 to delete the next operation, 0 to keep it and -1 to stop. During a run nobody is
// asked: it is deleted only if d is a copy made by CopyDiaFrom and no train or unit holds a dia of
// that next operation. Callers must have checked d first.
int DiaEditController::AskDeleteNextChain(int d, PtrIntPair owner) {
    const int o = g_diagrams[d].nextDiagram;
    if (!o) return 0;
    // A dia that already left its next operation to its train keeps it: the train runs it now.
    if (g_simStarted) return g_diagrams[d].editLink > 0 && !ChainIsRun(o) ? 1 : 0;
    const int answer = MessageBoxUnderBusyLock(
        "現在設定されている次運用以降のダイヤを削除しますか？\n「いいえ」を選ぶと、臨時のダイヤとして保存されます。", "削除確認",
        plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION, owner);
    if (answer == plat::IDYES) return 1;
    if (answer == plat::IDNO) return 0;
    return -1;
}

// Links an existing operation after dia d. With s set, it continues in the same direction from the
// front of the coupled group; otherwise it goes back the opposite way from the rear. Before a
// start the chosen dia itself is linked; during a run the choice comes from the initial dias and
// copies of it are linked, so the initial table stays as it was.
void DiaEditController::SelectNextOperation(int d, int s, PtrIntPair owner) {
    if (!InUse(d)) return;
    int e = d;
    // A dia with a split at either end is taken by itself, not replaced by the end of its coupled
    // group.
    if (!(g_diagrams[d].splitFrom || g_diagrams[d].splitRear))
        e = s ? FrontmostCoupledDiagram(d) : RearmostCoupledDiagram(d);
    if (!InUse(e)) e = d;
    const int wanted = s ? g_diagrams[e].direction : OppositeDirection(g_diagrams[e].direction);
    DiaEditDialogs::Select request;
    const bool run = g_simStarted != 0;
    request.table = run ? g_initialDiagrams : g_diagrams;
    request.count = run ? g_initialDiagramCount : g_diagramCount;
    request.mode = 6;
    request.referenceDia = e;
    request.direction = wanted;
    request.referenceEvents = g_diagrams[e].events;
    if (RunSelectDialog(owner, request) != plat::IDOK || !request.chosen) return;
    int c = request.chosen;

    // Taken after the dialog and before the first change. Each way out below must either restore
    // and destroy it through fail or just destroy it.
    Snapshot* snap = NewSnapshot(1);
    if (snap) CaptureSnapshot(snap);
    auto fail = [&] {
        if (snap) RestoreSnapshot(snap);
        DestroySnapshot(snap);
        Box(kNoRoute, "進路エラー", owner);
        RedrawAllViews();
    };
    if (!run) {
        if (!InUse(c)) {
            DestroySnapshot(snap);
            return;
        }
        const int next = g_diagrams[e].nextDiagram;
        // If the chosen operation already leads to the present next dia, that dia stays in use and
        // there is nothing to ask. With 8 as the next dia and 5 chosen, where 5 leads to 8, the
        // question is skipped.
        if (next && !OnChainOf(c, next)) {
            const int answer = MessageBoxUnderBusyLock(
                "現在設定されている次運用以降のダイヤを削除しますか？\n「いいえ」を選ぶと、臨時のダイヤとして保存されます。",
                "削除確認", plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION, owner);
            if (answer != plat::IDYES && answer != plat::IDNO) {
                DestroySnapshot(snap);
                return;
            }
            if (answer == plat::IDYES) {
                // Cut before the deletion, so that e does not lead to a dia whose slot has been
                // freed.
                g_diagrams[e].nextDiagram = 0;
                DeleteOldOperation(next, c);
            }
        }
        // The frontmost dia stands for c's coupled group: walking from the rearmost to the
        // front, each member behind it loses its links and goes.
        const int front = FrontmostCoupledDiagram(c);
        int member = RearmostCoupledDiagram(c);
        // The link ahead is read before the links are cleared, or the walk would lose its way. The
        // guard ends it if the coupling links run in a circle.
        for (int guard = 0; IsDiagramIndex(member) && member != front && guard <= g_diagramCount; ++guard) {
            const int ahead = g_diagrams[member].frontCoupled;
            g_diagrams[member].frontCoupled = 0;
            g_diagrams[member].rearCoupled = 0;
            ClearDiagram(member);
            member = ahead;
        }
        if (IsDiagramIndex(front)) g_diagrams[front].rearCoupled = 0;
        c = front;
        // The next operation has to start on the rail where e ends; if it cannot be trimmed to
        // that, everything since the snapshot is undone.
        if (!TrimToStartRail(c, LastDEvent(g_diagrams[e].events)->rail)) {
            fail();
            return;
        }
        // Other dias that led to c let go of it first, so that c follows e alone. This must come
        // before the new link is set, or that link would be cleared too.
        for (int i = 1; i <= g_diagramCount; ++i)
            if (g_diagrams[i].nextDiagram == c) ClearNextLinks(i);
        g_diagrams[e].nextDiagram = c;
        DuplicateCoupledChain(e, c, s != 0);
    } else {
        const Diagram* table = g_initialDiagrams;
        const int count = g_initialDiagramCount;
        int source = c;
        int prevCopy = 0;
        std::vector<char> seen(static_cast<size_t>(std::max(g_diagramCount, 0)) + 1, 0);
        // Walks the coupled group from the chosen end to the other: rearwards with s set,
        // otherwise forwards. Each member gets its own copy of an operation, trimmed to the rail
        // where that member ends; seen stops a circle.
        for (int x = e; IsDiagramIndex(x) && !seen[x]; x = s ? g_diagrams[x].rearCoupled : g_diagrams[x].frontCoupled) {
            seen[x] = 1;
            const int copy = CopyOperationChain(table, count, source);
            if (!copy || !TrimToStartRail(copy, LastDEvent(g_diagrams[x].events)->rail)) {
                fail();
                return;
            }
            g_diagrams[x].nextDiagram = copy;
            // The copies are coupled to each other in the order of the walk, so the group stays
            // together in its next operation.
            if (prevCopy) LinkCoupledDiagrams(prevCopy, copy);
            prevCopy = copy;
            // The next copy is of the dia behind the chosen one (read from the table the copies
            // come from); without one, every further coupled dia runs on a copy of the same dia.
            const int behind = (source >= 1 && source <= count) ? table[source].rearCoupled : 0;
            // Take a group of three and chosen dia 4 with 5 behind it and nothing behind 5: the
            // members get copies of 4, 5 and 5.
            if (behind >= 1 && behind <= count) source = behind;
        }
    }
    // The last step that can refuse. The snapshot must still exist here, and is given up only
    // after this has passed.
    if (!UpdateOperationLinks(d, 0)) {
        fail();
        return;
    }
    DestroySnapshot(snap);
    RecomputeDiagramUnits();
    DeriveCouplingMarks();
    MarkDataModified(0);
    RedrawAllViews();
}

// Creates a new operation after d and returns its first dia, or 0 if cancelled or refused. s
// chooses the same or the opposite direction, as in SelectNextOperation. The old next operation is
// deleted only once the new one is linked.
int DiaEditController::NewNextOperation(int d, int s, int withDialog, PtrIntPair owner) {
    if (!InUse(d)) return 0;
    const int o = g_diagrams[d].nextDiagram;
    const int deleteOld = AskDeleteNextChain(d, owner);
    if (deleteOld < 0) return 0;
    int e = d;
    // Goes to the front or rear end of the coupled group, but not past a split or a link to a free
    // slot. The guard bounds the walk if the links form a circle.
    for (int guard = 0; guard <= g_diagramCount; ++guard) {
        const bool split = s ? g_diagrams[e].splitFrom != 0 : g_diagrams[e].splitRear != 0;
        const int link = s ? g_diagrams[e].frontCoupled : g_diagrams[e].rearCoupled;
        if (split || !InUse(link)) break;
        e = link;
    }
    const DEvent* last = LastDEvent(g_diagrams[e].events);
    int r = last->rail;
    // Going back the opposite way starts on the twin of the last rail; a rail without one is used
    // as it is.
    if (!s && Twin(r)) r = Twin(r);
    // The new dia starts after the stop at the last rail. If e ends at 1000 and the stop is 60,
    // start is 1060; during a run with a rounded clock of 1200 the next line raises it to 1200.
    int start = last->time + LookupStopTimeFor(g_stopTimes, 0, r, s ? 0 : 1, g_diagrams[d].dType, g_diagrams[d].velocity);
    if (g_simStarted) start = std::max(start, RoundToDiaUnit(g_simTime, 1));
    Diagram work{};
    InitDiagram(&work);
    Diagram* templ = nullptr;
    if (withDialog) {
        DiaEditDialogs::Settings request;
        request.work = &work;
        request.previousDia = e;
        request.startRail = r;
        request.startTime = start;
        if (RunSettingsDialog(owner, request) != plat::IDOK) return 0;
        start = request.chosenTime;
        templ = &work;
    }
    // Turning is not allowed here: the direction was already settled by s, so a route from the
    // twin would be the wrong operation.
    const int n = CreateDia(r, start, 0, templ, 0, 0, owner);
    if (!n) {
        Box("次運用のダイヤを作成できません", "操作エラー", owner);
        return 0;
    }
    g_diagrams[e].nextDiagram = n;
    RecomputeDiaTimes(n, 1);
    RecomputeDiagramUnits();
    if (deleteOld > 0 && o) {
        if (g_diagrams[e].nextDiagram == o) g_diagrams[e].nextDiagram = n;
        DeleteOldOperation(o, n);
        // Set again, so that e leads to n whatever the deletion did to its next link.
        g_diagrams[e].nextDiagram = n;
    }
    DuplicateCoupledChain(e, n, s != 0);
    MarkDataModified(0);
    if (withDialog) {
        OpenDiaEditWindow();
        ShowDiaForEdit(n);
        CheckUnitLengths(n, owner);
        MeasureIfTimesMissing(n, owner);
    }
    RedrawAllViews();
    return n;
}

// Makes the next operation without the settings dialog and then applies the chosen pattern to it
// from the requested start time.
void DiaEditController::NewNextOperationWithPattern(int d, PtrIntPair owner) {
    if (!InUse(d) || !dialogs_.applyPattern) return;
    DiaEditDialogs::ApplyPattern request;
    request.dia = d;
    request.nextOperation = 1;
    int result = 0;
    {
        BusyHold hold(LockFor(owner.second), owner.second);
        result = dialogs_.applyPattern(owner, request);
    }
    const int p = request.pattern;
    if (result != plat::IDOK || !IsDPatternIndex(p)) return;
    const int m = g_dPatterns[p].templateDiagram;
    // The direction comes from the pattern's own dia: the same as d's gives a next operation in
    // the same direction. A pattern whose dia is no longer in use counts as the opposite
    // direction.
    const int same = InUse(m) && g_diagrams[m].direction == g_diagrams[d].direction;
    // A cancelled or refused new operation leaves the next dia d had alone.
    if (!NewNextOperation(d, same, 0, owner)) return;
    // Read from d and not from the return value, since the new dia may have been linked to the end
    // of the coupled group, which need not be d.
    const int n = g_diagrams[d].nextDiagram;
    if (InUse(n)) {
        ApplyDiaPattern(n, p, request.startTime, owner);
        OpenDiaEditWindow();
        ShowDiaForEdit(n);
    }
}

// Leaves d without a next operation. The old next dia is noted before the links are cleared, as it
// could not be found afterwards.
void DiaEditController::EndOperation(int d, PtrIntPair owner) {
    if (!InUse(d)) return;
    const int o = g_diagrams[d].nextDiagram;
    const int deleteOld = AskDeleteNextChain(d, owner);
    if (deleteOld < 0) return;
    ClearNextLinks(d);
    RecomputeDiagramUnits();
    // Passing d as the kept dia matters when operations run in a circle: if 3 led to 7 and 7 leads
    // back to 3, ending at 3 finds 3 in the old chain and deletes nothing.
    if (deleteOld > 0 && o) DeleteOldOperation(o, d);
    // A next operation that joined or left another train's took its coupling with it: neither
    // end may go on waiting for the other.
    DeriveCouplingMarks();
    MarkDataModified(0);
    RedrawAllViews();
}

void DiaEditController::EditSelectDia(PtrIntPair owner) {
    // Not started while another command holds the busy lock.
    if (g_busyLock && !g_busyLock->CheckNotBusy(owner.first)) return;
    DiaEditDialogs::Select request;
    request.table = g_diagrams;
    request.count = g_diagramCount;
    request.mode = 1;
    if (RunSelectDialog(owner, request) != plat::IDOK || !request.chosen) return;
    OpenDiaEditWindow();
    ShowDiaForEdit(request.chosen);
    if (diagramWindow_) {
        // The mean times are worked out before scrolling, which is done by dia number.
        ComputeDiagramMeanTimes();
        diagramWindow_->ScrollToDia(request.chosen);
    }
}

void DiaEditController::ViewSelectDia(PtrIntPair owner) {
    DiaEditDialogs::Select request;
    request.table = g_diagrams;
    request.count = g_diagramCount;
    request.mode = 4;
    if (RunSelectDialog(owner, request) != plat::IDOK || !request.chosen) return;
    // Only a scroll: selecting a dia in the diagram would open it for editing in the middle of a run.
    if (diagramWindow_) {
        ComputeDiagramMeanTimes();
        diagramWindow_->ScrollToDia(request.chosen);
    }
}

void DiaEditController::DeleteTemporaryDia(PtrIntPair owner) {
    if (g_busyLock && !g_busyLock->CheckNotBusy(owner.first)) return;
    // Closed before the list opens, so no dia is being edited while dias may be deleted. The
    // dialog's result is not needed; the views are redrawn in either case.
    SendMain(kMsgCloseDiaEditWindow);
    DiaEditDialogs::Select request;
    request.table = g_diagrams;
    request.count = g_diagramCount;
    request.mode = 2;
    RunSelectDialog(owner, request);
    RedrawAllViews();
}

int DiaEditController::EditDiaSettings(int d, PtrIntPair owner) {
    if (!InUse(d)) return 0;
    // The dialog gets the dia's number and no separate work record, so velocity and type are noted
    // beforehand to tell afterwards whether they changed.
    const int oldVelocity = g_diagrams[d].velocity;
    const int oldType = g_diagrams[d].dType;
    DiaEditDialogs::Settings request;
    request.dia = d;
    request.startRail = FirstDEvent(g_diagrams[d].events)->rail;
    const int oldStart = FirstDEvent(g_diagrams[d].events)->time;
    request.startTime = oldStart;
    const int result = RunSettingsDialog(owner, request);
    if (result == plat::IDOK) {
        // The times are worked out again when the start moved or the velocity type changed. With
        // both as they were nothing moves: timing the dia again would clear every time typed in by
        // hand where the velocity type holds no running time, when only a name was changed.
        if (request.chosenTime != oldStart || g_diagrams[d].velocity != oldVelocity || g_diagrams[d].appliedPattern)
            SetDiaStartTime(d, request.chosenTime, owner);
        if (g_diagrams[d].appliedPattern == 0) {
            // The setting decides which key the stop times depend on. With it on, a new velocity
            // calls for new times and a new type alone does not; with it off it is the other way
            // round. A dia with a pattern is left out, as SetDiaStartTime has applied its pattern
            // already.
            const bool keyChanged = g_diaSetting.stop_time_velocity ? g_diagrams[d].velocity != oldVelocity
                                                                    : g_diagrams[d].dType != oldType;
            if (keyChanged) RecomputeDiaTimes(d, request.changeStopPass ? 1 : 0);
            MarkPatternChanged(d);
            SyncCoupledDiagrams(d);
        }
        MarkDataModified(0);
    }
    RedrawAllViews();
    return result;
}

void DiaEditController::EditTrainUnit(int train, PtrIntPair owner) {
    if (!dialogs_.trainProperty) return;
    int result = 0;
    {
        BusyHold hold(LockFor(owner.second), owner.second);
        result = dialogs_.trainProperty(owner, train, this);
    }
    // Only a nonzero result marks the data as changed, but the redraw below happens after a cancel
    // too.
    if (result) MarkDataModified(0);
    ShowCommandBuffer();  // the caption shows the edited mark at once, not at the next tick
    // Duties added or deleted renumber the trains: the board, the train information and status
    // windows show them (and map their rows to them) anew, as the track panels do; before a
    // start no tick would.
    if (viewManager_) viewManager_->RedrawAllViews();
}
