/*
 * Shows one dia as rows of stops and turns clicks, keys and menu commands into edits, most of them
 * carried out by the controller and the diaedit functions on g_diagrams. SetDia chooses the dia.
 * Redraw settles the scroll bar, then Draw paints the rows and records in areas_ where they
 * landed, which the mouse handlers read to find what was hit. For a train in a running simulation,
 * BeginEdit or BeginReplace takes a snapshot first; CommitEdit then fits the train to its dia, or
 * CancelEdit restores the snapshot. The window asks the main window to close it.
 */
#include "views/dia/dia_edit_window.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/dia_edit/dia_edit_common.h"
#include "app/dia_edit/dia_edit_controller.h"
#include "app/dia_edit/dia_patterns.h"
#include "app/dia_edit/stop_list_edits.h"
#include "app/line_style.h"
#include "app/main_settings.h"
#include "app/main_shell.h"
#include "model/dia_check.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/event_routing.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/settings.h"
#include "model/target.h"
#include "model/track_conflict.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/dc.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "services/busy_lock.h"
#include "services/main_window_messages.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/diagram_end.h"
#include "sim/passenger_routes.h"
#include "sim/route_requests.h"
#include "sim/running_helpers.h"
#include "sim/train_state.h"
#include "storage/snapshot.h"
#include "views/common/child_window.h"
#include "views/common/line_style_ui.h"
#include "views/common/shared_keys.h"

namespace views {

namespace {

constexpr const char* kSection = "DiaEditWindow";
// Wide enough for its title with the edited dia beside the caption's buttons.
constexpr IniRect kRect{kSection, 700, 40, 1080, 450};
// A train in this state or a higher one does not count as standing in IsTrainStandingAt.
constexpr int kMovingState = 13;
constexpr unsigned kVkF5 = 0x74;

Diagram& Dg(int d) { return g_diagrams[d]; }
// True for a slot in use: a number in range, an event list and a direction. Dg does no range
// check, so the handlers ask this before they index with a dia, and 0 serves as "no dia".
bool Live(int d) { return IsDiagramIndex(d) && g_diagrams[d].events && g_diagrams[d].direction != 0; }

std::string UnitName(int d) {
    const int u = Dg(d).unit;
    return IsUnitIndex(u) ? g_units[u].name : "";
}
std::string VelocityName(int d) {
    const int v = Dg(d).velocity;
    return v >= 1 && v < kVelocitySlots ? g_velocities[v].name : "";
}
std::string PatternName(int p) { return IsDPatternIndex(p) ? g_dPatterns[p].name : ""; }

// A dialog of the window, modal under its busy lock.
template <class F>
int UnderLock(F&& run) {
    // The hold lasts until run has returned, so the lock covers the whole dialog and is gone when
    // the caller looks at the answer.
    BusyHold hold(diaedit::LockFor(kKindDiaEditWindow), kKindDiaEditWindow);
    return run();
}

}  // namespace

DiaEditWindow::DiaEditWindow(plat::Window* mainWindow, ViewManager* vm) : OperationFrame(mainWindow, vm) {
    owner_ = PtrIntPair(static_cast<plat::Window*>(this), kKindDiaEditWindow);
    conflicts_ = TrackConflictList::Init();
    // Must come before CreateFrame: creating the frame can size and draw the window, which needs
    // textHeight_. There is no menu yet, so SetFontSize skips its menu part.
    SetFontSize(ReadIniInt(kSection, "font", 3));
    CreateFrame(plat::LoadString(IDS_DIA_EDIT_WINDOW), plat::WS_OVERLAPPEDWINDOW | plat::WS_VSCROLL, ReadWindowRect(kRect),
                IDR_DIA_EDIT_MENU);
}

DiaEditWindow::~DiaEditWindow() { ReleaseBuffers(); }

// The window borrows the controller and does not delete it. Null is allowed, which is why the
// handlers test controller_ before they use it.
void DiaEditWindow::SetController(DiaEditController* controller) {
    controller_ = controller;
    if (controller_) {
        // Before a start, following times are corrected without a question.
        controller_->SetAutoFixAsked(1);
        controller_->SetAutoFixTimes(1);
    }
}

void DiaEditWindow::SaveSettings() {
    SaveWindowRect(kSection, *this);
    WriteIniInt(kSection, "font", fontIndex_);
}

// Both pointers are nulled after their release, so a second call finds nothing left to destroy.
void DiaEditWindow::ReleaseBuffers() {
    DestroySnapshot(snapshot_);
    snapshot_ = nullptr;
    if (conflicts_) TrackConflictList::Destroy(conflicts_);
    conflicts_ = nullptr;
}

// Takes the tick off the old size while fontIndex_ still holds it. The new tick is set by
// OnInitMenuPopup when a menu opens. If the old index lies outside 1 to 5, as one from the ini
// may, command 3 is unticked instead, to stay inside the table.
void DiaEditWindow::SetFontSize(int index) {
    if (index >= 1 && index <= 5)
        if (plat::Menu* m = IsWindow() ? GetMenu() : nullptr)
            m->CheckMenuItem(kDiaEditFontCommandIds[fontIndex_ >= 1 && fontIndex_ <= 5 ? fontIndex_ : 3],
                             plat::MF_UNCHECKED);
    fontIndex_ = index;
    textHeight_ = DiaEditTextHeight(index);
}

// ---- boxes and messages ----

int DiaEditWindow::Box(const char* text, const char* caption, unsigned type) {
    return MessageBoxUnderBusyLock(text, caption, type, owner_);
}

// The main window does the closing when it gets the message. Callers make this their last step and
// touch nothing of the window afterwards.
void DiaEditWindow::CloseThroughMain() {
    if (main_) SetWindowForeground(static_cast<plat::Window*>(main_));
    SendToMain(kMsgCloseDiaEditWindow);
}

// ---- opening dias ----

void DiaEditWindow::OpenDia(int dia) {
    scroll_.pos = 0;
    SetDia(dia);
}

void DiaEditWindow::ShowDia(int dia) {
    // Asking again for the dia already shown keeps the scroll position, which OpenDia would set to
    // the top.
    if (dia != dia_) OpenDia(dia);
}

void DiaEditWindow::OpenForEdit(int dia) {
    if (controller_) controller_->ShowDiaForEdit(dia);
    else OpenDia(dia);
}

bool DiaEditWindow::IsPatternDia() const { return Live(dia_) && Dg(dia_).patternTemplate != 0; }

void DiaEditWindow::SetDia(int n) {
    // A pattern's template that other dias already follow is opened only after a Yes, as a change
    // to it does not reach them. With any other answer the window keeps its present dia, rows and
    // scroll range.
    if (Live(n) && Dg(n).patternTemplate) {
        const int p = Dg(n).patternTemplate;
        bool followed = false;
        for (int d = 1; d <= g_diagramCount && !followed; ++d)
            followed = d != n && Live(d) && Dg(d).appliedPattern == p;
        if (followed &&
            Box("このダイヤパターンは既に適用させています。\nダイヤパターンの変更は、既に指定されているダイヤには適用されません。\nよろしいですか？\n",
                "ダイヤパターン編集確認", plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
            return;
    }
    detailDia_ = false;
    // A number that is not live becomes 0, for which Draw shows the guide or an empty window.
    dia_ = Live(n) ? n : 0;
    // Worked out from dia_ and train_, so both must be set by now; BeginEdit and BeginReplace set
    // train_ before they come here.
    firstEditable_ = diaedit::FindFirstEditableEvent(dia_, train_);
    if (controller_) controller_->SetRouteDisplayDia(dia_);
    if (dia_) nextDia_ = Dg(dia_).nextDiagram;
}

// The controller's edits work on its route-display dia (its route states, its undo point), which
// another window (the timetable window with the column selected there) may have put on a dia of
// its own while this window stayed on its dia.
void DiaEditWindow::FollowEditedDia() {
    if (controller_ && Live(dia_) && controller_->routeDisplayDia() != dia_) controller_->SetRouteDisplayDia(dia_);
}

// ---- run-mode edits ----

int DiaEditWindow::BeginEdit(int train) {
    if (!IsTrainIndex(train)) return 0;
    train_ = train;
    // The snapshot must be taken before the first change below. CancelEdit can bring back only
    // what was captured here, including the point entries removed next.
    DestroySnapshot(snapshot_);
    snapshot_ = NewSnapshot(1);
    CaptureSnapshot(snapshot_);
    // The train and its chain leave the point order lists while its dia may change. CommitEdit
    // rebuilds the lists and enters the train again.
    RemoveTrainFromPoints(train);
    const int current = g_trains[train].diagram;
    if (Live(current)) RemoveChainFromPointOrders(current);
    // The pattern link is dropped along the dias coupled behind, since RowClick refuses changes of
    // stops on a dia that follows a pattern. Returning true keeps the walk going.
    WalkDiagramLinks(current, &Diagram::rearCoupled, [](int d) {
        g_diagrams[d].appliedPattern = 0;
        return true;
    });
    if (controller_) {
        // The opposite of what SetController sets for the time before a start: both switches are
        // off while a run is edited. The menu offers the option again once the simulation has
        // started.
        controller_->SetAutoFixAsked(0);
        controller_->SetAutoFixTimes(0);
    }
    RecomputeDiagramUnits();
    // Going through 0 makes the controller see a change of dia even when current was already its
    // route-display dia.
    SetDia(0);
    SetDia(current);
    // Brings the rows around the first editable one into view: 30 with a page of 12 gives 18. A
    // result below zero goes through DiaEditScrollRange at the next Redraw.
    scroll_.pos = firstEditable_ - scroll_.page;
    if (vm_) vm_->RedrawAllViews();
    return current;
}

namespace {

// Clears every coupled and split link that a and b hold to each other; true when a split link went.
bool ClearLinksBetween(int a, int b) {
    bool split = false;
    // Each pair is handled both ways round, because a link is stored in both dias and one left
    // behind would point to a dia that no longer answers it.
    for (const auto& [x, y] : {std::pair<int, int>{a, b}, std::pair<int, int>{b, a}}) {
        Diagram& d = Dg(x);
        for (int Diagram::*link : {&Diagram::frontCoupled, &Diagram::rearCoupled})
            if (d.*link == y) d.*link = 0;
        // Only a split link is reported. Plain coupled links are cleared silently, so the caller's
        // walk goes on through them and ends at the place of the split.
        for (int Diagram::*link : {&Diagram::splitFrom, &Diagram::splitRear})
            if (d.*link == y) {
                d.*link = 0;
                split = true;
            }
    }
    return split;
}

// The replaced operation no longer runs with its coupling partners: the partner links go and so do
// the links between the two chains up to where they split.
void UnlinkFromCouplingPartners(int d) {
    const struct {
        int Diagram::*own, Diagram::*other;
    } sides[2] = {{&Diagram::coupleOnto, &Diagram::coupleRear}, {&Diagram::coupleRear, &Diagram::coupleOnto}};
    // The two fields mirror each other: if d couples onto p, then p names d as its rear partner.
    // Both ends are cleared, once for each side.
    for (const auto& side : sides) {
        const int p = Dg(d).*side.own;
        if (!IsDiagramIndex(p)) continue;
        Dg(p).*side.other = 0;
        Dg(d).*side.own = 0;
        // Both chains are walked in step; a bound keeps a chain that runs in a circle from looping.
        int a = d, b = p;
        // With 5 followed by 6 and its partner 8 followed by 9, the pairs are (5, 8), then (6, 9).
        // If 6 and 9 hold a split link, the walk stops there and later dias keep their links.
        for (int steps = 0; steps <= g_diagramCount && IsDiagramIndex(a) && IsDiagramIndex(b); ++steps) {
            if (ClearLinksBetween(a, b)) break;
            a = Dg(a).nextDiagram;
            b = Dg(b).nextDiagram;
        }
    }
}

}  // namespace

// Gives each unit of the train, from firstUnit along nextUnit, a copied operation and couples
// every copy behind the one before. If table dia 4 has 7 coupled behind it and 7 has none, a train
// of three units gets copies of 4, 7 and 7. The result is the first copy, which becomes the
// train's dia, or 0 on failure.
int DiaEditWindow::CopyOperationForTrain(const Diagram* table, int count, int source) {
    Train& t = g_trains[train_];
    t.diagram = 0;
    int prev = 0;
    for (int u = t.firstUnit, steps = 0; IsUnitIndex(u) && steps <= g_unitCount; u = g_units[u].nextUnit, ++steps) {
        const int n = controller_ ? controller_->CopyOperationChain(table, count, source) : 0;
        // Leaves with some units perhaps already changed. BeginReplace answers the 0 by restoring
        // its snapshot, which any other caller would have to do as well.
        if (!n) return 0;
        if (!t.diagram) t.diagram = n;
        g_units[u].diagram = n;
        Dg(n).appliedPattern = 0;
        // The first argument is the dia in front, the second the one behind it.
        if (prev) LinkCoupledDiagrams(prev, n);
        prev = n;
        // The next unit runs the dia coupled behind, read from the table the copies come from;
        // without one it runs on a copy of the same dia.
        const int behind = source >= 1 && source <= count ? table[source].rearCoupled : 0;
        if (behind >= 1 && behind <= count) source = behind;
    }
    // Waits until all copies are linked, as the marks are derived from the links.
    DeriveCouplingMarks();
    return t.diagram;
}

int DiaEditWindow::BeginReplace(Diagram* table, int count, int index, int train) {
    // index is a place in table, numbered from 1, and not necessarily a dia of g_diagrams. Nothing
    // has been changed or captured when this returns 0.
    if (!IsTrainIndex(train) || !table || index < 1 || index > count) return 0;
    train_ = train;
    firstEditable_ = -1;
    DestroySnapshot(snapshot_);
    snapshot_ = NewSnapshot(1);
    CaptureSnapshot(snapshot_);
    RemoveTrainFromPoints(train);
    // Read before CopyOperationForTrain overwrites the train's dia. The old chain is still needed
    // below to free its coupling partners.
    const int old = g_trains[train].diagram;
    if (Live(old)) RemoveChainFromPointOrders(old);
    const int n = CopyOperationForTrain(table, count, index);
    // No copy could be made: the snapshot undoes the partial work and the main window is asked to
    // close this window. Clearing train_ first leaves no train under edit.
    if (!n) {
        train_ = 0;
        RestoreSnapshot(snapshot_, WindowHandle());
        SendToMain(kMsgCloseDiaEditWindow);
        return 0;
    }
    Train& t = g_trains[train];
    // The copied operation begins where its dia begins, while the train stands somewhere along it,
    // so the part before the train's head rail has to go. If that cannot be done, the whole
    // replacement is taken back.
    if (!controller_ || !controller_->TrimToStartRail(n, t.headRail)) {
        CancelEdit();
        return 0;
    }
    // Set after the trim: routing may have moved the list.
    t.event = FirstDEvent(Dg(n).events);
    // One mark for each dia, with room for index 0 as dias count from 1. A chain that leads back
    // to a dia already visited ends the loop.
    std::vector<char> seen(static_cast<size_t>(g_diagramCount) + 1, 0);
    for (int d = old; IsDiagramIndex(d) && !seen[d]; d = Dg(d).nextDiagram) {
        seen[d] = 1;
        UnlinkFromCouplingPartners(d);
    }
    // No null test is needed from here on: without a controller the trim above has already
    // returned.
    controller_->SetAutoFixAsked(0);
    controller_->SetAutoFixTimes(0);
    RecomputeDiagramUnits();
    SetDia(0);
    SetDia(n);
    controller_->RedrawAllViews();
    return n;
}

namespace {

// 併合待 ends only in the coupling. A train given an operation whose next stop lies ahead of it,
// and one whose dia no longer names a partner (the partner's operation was replaced), would wait
// for good: they stand ready again, the first for its new dia's departure, the other to end its
// dia anew and go on to its next.
void ReleaseCouplingWaits() {
    for (int i = 1; IsTrainIndex(i); ++i) {
        const Train& t = g_trains[i];
        if (t.state != kStateCoupleWait) continue;
        // A waiting train is left alone only if it has reached the end of its dia and still has a
        // partner to couple with. If either is missing, it is made ready.
        const bool atEnd = t.event && t.event->kind == DEV_END;
        const bool partner = t.diagram > 0 && IsDiagramIndex(t.diagram) &&
                             (CoupledGroupMark(t.diagram, &Diagram::coupleOnto) != 0 ||
                              CoupledGroupMark(t.diagram, &Diagram::coupleRear) != 0);
        if (!atEnd || !partner) SetTrainState(i, kStateReady);
    }
}

}  // namespace

void DiaEditWindow::CommitEdit() {
    if (!IsTrainIndex(train_)) return;
    Train& t = g_trains[train_];
    const int d = t.diagram;
    ReleaseCouplingWaits();
    // The edit may have left the train with a dia that runs the other way. It is turned before the
    // state, the point orders and the routes are worked out from its position.
    if (Live(d) && t.direction != Dg(d).direction) TurnTrainAround(train_, Dg(d).direction);
    // States 5 to 12 are decided afresh from where the train is now: 0 at a passenger stop,
    // otherwise 5. Lower states and the moving ones from 13 up are kept.
    if (t.state >= 5 && t.state <= 12) SetTrainState(train_, IsPassengerStop(train_) ? 0 : 5);
    // The old delay was measured against times that may no longer hold, so the count starts anew.
    t.delay = 0;
    // Makes good what BeginEdit or BeginReplace took out of the points. The lists are rebuilt
    // first, then the train is entered and its routes ahead are requested.
    RebuildAllPointOrderLists();
    AddTrainToPointOrders(train_);
    diaedit::RequestRoutesAhead(train_);
    RecomputeDiagramUnits();
    UpdateTrainPath(train_);
    for (int k = 1; k <= g_diagramCount; ++k) UpdateDiagramTimeSpan(&g_diagrams[k]);
    // Runs last, when the time spans of all dias have been brought up to date.
    if (vm_) SearchCurrentPassengerRoutes(vm_);
}

// The snapshot holds series numbers too. If a series is deleted during an edit, they must be
// shifted with the live data, or a later cancel would bring the old numbers back.
void DiaEditWindow::RenumberEditSeries(int deleted, int last) { RenumberSnapshotSeries(snapshot_, deleted, last); }

void DiaEditWindow::CancelEdit() {
    // The clock stands while the window is open, but the dispatcher may still give the trains
    // orders from the other windows: the cancel takes back the edit, not those. The trains are
    // those of the edit's start (nothing couples or splits meanwhile), known by their leading unit.
    struct Orders {
        int firstUnit, order, suspendTarget, departureOrder, departureOffset;
    };
    std::vector<Orders> orders;
    // Train i is stored at orders[i - 1], since trains count from 1. This has to happen before the
    // restore overwrites the trains.
    for (int i = 1; IsTrainIndex(i); ++i) {
        const Train& t = g_trains[i];
        orders.push_back({t.firstUnit, t.order, t.suspendTarget, t.departureOrder, t.departureOffset});
    }
    if (snapshot_) RestoreSnapshot(snapshot_, WindowHandle());
    for (int i = 1; IsTrainIndex(i) && i <= static_cast<int>(orders.size()); ++i) {
        Train& t = g_trains[i];
        const Orders& o = orders[static_cast<size_t>(i - 1)];
        // A different leading unit means that the slot now holds another train, which keeps the
        // orders it had in the snapshot.
        if (t.firstUnit != o.firstUnit) continue;
        t.order = o.order;
        t.suspendTarget = o.suspendTarget;
        t.departureOrder = o.departureOrder;
        t.departureOffset = o.departureOffset;
    }
    // Worked out anew because the restore may have given the train its former dia back.
    if (IsTrainIndex(train_)) UpdateTrainPath(train_);
}

// Tells whether the edited train is waiting at the place of this event. Rails are compared by
// their target, so a train on one track matches a row planned on another track of the same target.
// RowClick uses it to refuse a pass where the train already stands.
bool DiaEditWindow::IsTrainStandingAt(int index) const {
    if (!g_simStarted || !IsTrainIndex(train_) || !Live(dia_)) return false;
    const Train& t = g_trains[train_];
    // The train may carry the dia's number negated, so the sign is dropped for the comparison.
    if (std::abs(t.diagram) != dia_ || t.state >= kMovingState) return false;
    const int rail = Dg(dia_).events[index].rail;
    return IsRailIndex(rail) && IsRailIndex(t.headRail) && g_rails[rail].target == g_rails[t.headRail].target;
}

// ---- stop times (F5) ----

void DiaEditWindow::StoreStopPattern() {
    if (!Live(dia_)) return;
    const Diagram& d = Dg(dia_);
    // Stop times are filed under the dia's type or under its velocity, as the setting says. The
    // key not in use is stored as 0.
    const bool byVelocity = g_diaSetting.stop_time_velocity != 0;
    for (int k = 0; k < d.eventCapacity && d.events[k].kind != DEV_END; ++k) {
        const DEvent& e = d.events[k];
        if (!IsRailIndex(e.rail) || g_rails[e.rail].target == 0) continue;
        if (e.kind != DEV_DEPARTURE && e.kind != DEV_PASS) continue;
        // Stores the pattern of stops and not the dia's own times: with a standard of 30, each
        // departure is filed with 30 seconds and each pass with 0. Other kinds of event and rails
        // without a target were skipped above.
        const int seconds = e.kind == DEV_DEPARTURE ? g_diaSetting.standard : 0;
        // The table is handed over with its capacity by address and comes back as the result, so
        // the returned pointer must replace the old one.
        g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, g_rails[e.rail].target, 0, 0,
                                  byVelocity ? 0 : d.dType, byVelocity ? d.velocity : 0, seconds);
    }
    MarkDataModified(0);  // the stop times are saved with the dia
}

// ---- points ----

// The switched branch is an edit of the dia whichever way it came (left or right click, typed
// key): it is marked modified, so it is not lost unasked at a close.
void DiaEditWindow::AfterPointChange() {
    {
        // The inner block releases the lock as soon as the length check is over, before the dia is
        // updated.
        BusyHold hold(diaedit::LockFor(kKindDiaEditWindow), kKindDiaEditWindow);
        CheckDiagramUnitLengths(dia_, WindowHandle());
    }
    UpdateDestination(dia_);
    if (controller_) controller_->MarkPatternChanged(dia_);
    SyncCoupledDiagrams(dia_);
    MarkDataModified(0);
}

void DiaEditWindow::SwitchPoint(int point) {
    if (!Live(dia_) || !IsPointIndex(point) || !controller_) return;
    // A point is known by its rails: each rail that belongs to it is looked for in the dia's
    // events, and the first event found that may still change is switched. Later events on the
    // point keep their branch.
    for (int r = 1; r <= g_railCount; ++r) {
        const int pr = g_rails[r].pRail;
        if (!IsPRailIndex(pr) || g_pRails[pr].point != point) continue;
        for (int k = 0; k < Dg(dia_).eventCapacity && Dg(dia_).events[k].kind != DEV_END; ++k) {
            if (Dg(dia_).events[k].rail != r) continue;
            if (firstEditable_ >= 0 && k < firstEditable_) {
                Box("既に通り過ぎているため、ポイントを切り替えることができません。", "操作エラー",
                    plat::MB_OK | plat::MB_ICONEXCLAMATION);
                // Goes on looking, since the dia may run over the same point again further down,
                // where the branch can still be changed.
                continue;
            }
            FollowEditedDia();
            if (diaedit::SwitchPointRoute(*controller_, dia_, &Dg(dia_).events[k], owner_)) AfterPointChange();
            Redraw();
            SendToMain(kMsgShowEditedDia);
            return;
        }
    }
}

void DiaEditWindow::AutoMeasureAndSet() {
    if (controller_ && Live(dia_)) controller_->AutoMeasureAndSet(dia_, owner_);
}

// ---- patterns ----

void DiaEditWindow::ApplyDiaPattern(int dia, int pattern, int time) {
    if (controller_) controller_->ApplyDiaPattern(dia, pattern, time, owner_);
    Redraw();
}

void DiaEditWindow::OnApplyDiaPattern() {
    if (!controller_ || !Live(dia_)) return;
    DiaEditDialogs::ApplyPattern request;
    request.dia = dia_;
    const auto& dialog = controller_->dialogs().applyPattern;
    // Without an installed dialog the result is 0, which counts as a cancel. The dialog fills in
    // request through the reference.
    if (UnderLock([&] { return dialog ? dialog(owner_, request) : 0; }) != plat::IDOK) return;
    // The pattern is about to be applied afresh, so the mark for departures from it is taken off
    // first.
    Dg(dia_).patternChanged = 0;
    ApplyDiaPattern(dia_, request.pattern, request.startTime);
}

void DiaEditWindow::OnClearDiaPattern() {
    // Pattern 0 at time 0 stands for no pattern: the dia is released from the one it follows.
    if (Live(dia_)) ApplyDiaPattern(dia_, 0, 0);
}

void DiaEditWindow::RegisterDiaPattern() {
    // The new pattern would take number g_dPatternCount + 1, which must stay below 100: with 98
    // patterns number 99 is still given, with 99 the request is refused.
    if (g_dPatternCount + 1 >= 100) {
        Box("ダイヤパターンはこれ以上増やせません。", "ダイヤパターンエラー", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }
    if (!controller_ || !Live(dia_)) return;
    const int c = controller_->CopyDiaFrom(g_diagrams, dia_);
    if (!Live(c)) return;
    const int p = g_dPatternCount + 1;
    // The slot is filled before the dialog, which edits it in place, but g_dPatternCount does not
    // count it until the user has agreed.
    diaedit::FillNewPattern(&g_dPatterns[p], c, dia_);
    const auto& dialog = controller_->dialogs().diaPattern;
    if (UnderLock([&] { return dialog ? dialog(owner_, p) : 0; }) != plat::IDOK) {
        // A cancelled registration leaves no copy behind.
        ClearDiagramChain(c);
        InitDiagram(&g_diagrams[c]);
        // The count shrinks only if the copy was the last dia. If it had filled a gap lower down,
        // the emptied slot simply stays a gap.
        if (c == g_diagramCount) --g_diagramCount;
        g_dPatterns[p] = DPattern{};
        Redraw();
        return;
    }
    Diagram& own = Dg(c);
    own.patternTemplate = p;
    own.appliedPattern = 0;
    own.patternChanged = 0;
    own.reserved12 = own.coupledApplyAll = 1;  // made by the editor
    // A template stands alone. If the links copied with the dia were kept, a walk from the
    // template would run into the coupled and following operations of the original.
    own.frontCoupled = own.rearCoupled = 0;
    own.unit = 0;
    own.nextDiagram = 0;
    // The dia that the pattern was taken from becomes its first follower, unchanged against it.
    Dg(dia_).appliedPattern = p;
    Dg(dia_).patternChanged = 0;
    g_dPatternCount = p;
    // Taken once the pattern, its template and the follower are all in place, so that an undo
    // point never holds half a registration.
    controller_->TakeUndoSnapshot();
    MarkDataModified(0);
    Redraw();
}

void DiaEditWindow::OnDiaPatternInfo() {
    if (!controller_ || !Live(dia_)) return;
    // A template shows the pattern it defines, any other dia the one it follows.
    const int p = Dg(dia_).patternTemplate ? Dg(dia_).patternTemplate : Dg(dia_).appliedPattern;
    const auto& dialog = controller_->dialogs().diaPattern;
    if (IsDPatternIndex(p) && dialog) UnderLock([&] { return dialog(owner_, p); });
    Redraw();
}

void DiaEditWindow::OnDiaPatternList() {
    if (!controller_) return;
    const auto& dialog = controller_->dialogs().diaPatternList;
    int chosen = 0;
    const int result = UnderLock([&] { return dialog ? dialog(owner_, dia_, controller_, &chosen) : 0; });
    if (result == plat::IDOK && IsDPatternIndex(chosen)) {
        OpenForEdit(g_dPatterns[chosen].templateDiagram);
        return;
    }
    Redraw();
}

// ---- running times ----

void DiaEditWindow::RecomputeTimes(int dia, int flag) {
    if (!controller_ || !Live(dia)) return;
    const int p = Dg(dia).appliedPattern;
    // A dia without a pattern has its times computed directly. A follower takes them from the
    // template, so the template is measured and computed first and the pattern is then applied
    // again.
    if (!IsDPatternIndex(p)) {
        controller_->RecomputeDiaTimes(dia, flag);
        return;
    }
    const int own = g_dPatterns[p].templateDiagram;
    if (Live(own) && own != dia) {
        controller_->AutoMeasure(own, nullptr, nullptr, owner_);
        // The call goes one level deep for templates made by RegisterDiaPattern, since those
        // follow no pattern themselves.
        RecomputeTimes(own, 0);
    }
    // The follower keeps its own start: if it begins at 30600 (8:30:00) it still does, and the
    // later times come from the template.
    ApplyDiaPattern(dia, p, FirstDEvent(Dg(dia).events)->time);
}

void DiaEditWindow::EditRequireTime(int dia, int index) {
    const auto& dialog = controller_ ? controller_->dialogs().requireTime : nullptr;
    // 自動計測 measures and reopens the dialog on the measured time.
    while (dialog && Live(dia)) {
        DiaEditDialogs::RequireTime request;
        request.dia = dia;
        // Looked up by index in each round, because measuring works on the event list in between
        // and an older pointer may be out of date.
        request.event = &Dg(dia).events[index];
        const int timeBefore = request.event->time;
        // Cancelling after a measurement leaves the measured times in place, as they were already
        // stored in the round before.
        if (UnderLock([&] { return dialog(owner_, request); }) != plat::IDOK) return;
        MarkDataModified(0);
        // A departure moved by hand keeps its move: its place's adjustment holds the time the
        // running time gives, and the departure stays as far after it.
        int from = index;
        // With an adjustment at 6 and the departure at 7 on the same rail, index 7 gives from = 6,
        // so the correction starts at the adjustment and includes it.
        while (from > 0 && Dg(dia).events[from - 1].kind == DEV_ADJUSTMENT &&
               Dg(dia).events[from - 1].rail == Dg(dia).events[index].rail)
            --from;
        if (!request.measure) {
            controller_->ConfirmAutoFixTimes(dia, &Dg(dia).events[from], owner_);
            controller_->MarkPatternChanged(dia);
            SyncCoupledDiagrams(dia);
            Redraw();
            return;
        }
        controller_->AutoMeasure(dia, nullptr, &Dg(dia).events[index], owner_);
        // Cleared only to be measured: with its time back the recompute moves it with its adjustment.
        if (from < index && Dg(dia).events[index].time == 0) Dg(dia).events[index].time = timeBefore;
        RecomputeTimes(dia, 0);
        Redraw();
    }
}

// ---- operations ----

void DiaEditWindow::OnPreviousOperation() {
    if (!Live(dia_)) return;
    const int p = FindPreviousOperation(dia_, WindowHandle());
    if (Live(p)) OpenForEdit(p);
}

void DiaEditWindow::OnNextOperation() {
    if (!Live(dia_)) return;
    const int n = Dg(dia_).nextDiagram;
    if (!Live(n)) {
        Box("編集する次運用が設定されていません。", "操作エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }
    OpenForEdit(n);
}

void DiaEditWindow::OnFirstOperation() {
    if (!Live(dia_)) return;
    int d = dia_;
    // Steps back until no previous operation is found. A chain that leads back to the dia on show
    // stops there, and the count bounds one that circles elsewhere.
    for (int step = 0; step < g_diagramCount; ++step) {
        const int p = FindPreviousOperation(d, nullptr);
        if (!Live(p) || p == dia_) break;
        d = p;
    }
    OpenForEdit(d);
}

void DiaEditWindow::OnLastOperation() {
    if (!Live(dia_)) return;
    OpenForEdit(LastLinkedDiagram(dia_, &Diagram::nextDiagram));
}

void DiaEditWindow::OnCoupledFormation() {
    if (!Live(dia_)) return;
    // Repeated use goes through the formation from front to rear and begins again at the front:
    // for 3, 4, 5 coupled in this order, 3 leads to 4, 4 to 5 and 5 back to 3.
    if (Live(Dg(dia_).rearCoupled)) {
        OpenForEdit(Dg(dia_).rearCoupled);
        return;
    }
    OpenForEdit(FrontmostCoupledDiagram(dia_));
}

void DiaEditWindow::OnEditInfo() {
    if (!Live(dia_) || !controller_) return;
    if (g_busyLock && !g_busyLock->CheckNotBusy(WindowHandle())) return;
    controller_->EditDiaSettings(dia_, owner_);
}

void DiaEditWindow::OnCommit() {
    CommitEdit();
    CloseThroughMain();
}

void DiaEditWindow::OnCancelEdit() {
    CancelEdit();
    CloseThroughMain();
}

// 次運用併結, 次運用分割, 併結順序変更 (the extension option is on).
void DiaEditWindow::CouplingCommand(int command) {
    Diagram& d = Dg(dia_);
    if (command == ID_DIAEDIT_NEXT_COUPLING) {
        DiaEditDialogs::Select request;
        request.table = g_diagrams;
        request.count = g_diagramCount;
        request.mode = 7;
        request.referenceDia = dia_;
        // The candidates start where the edited dia ends.
        request.referenceEvents = d.events;
        int ok = 0;
        if (controller_->dialogs().diaSelect) {
            BusyHold hold(diaedit::LockFor(kKindDiaEditWindow), kKindDiaEditWindow);
            ok = controller_->dialogs().diaSelect(owner_, request);
        }
        if (ok != plat::IDOK || !Live(request.chosen)) return;
        const int chosen = request.chosen;
        // The chosen dia stays an operation of its own. The edited dia continues on a duplicate of
        // it, and the two are then coupled.
        const int copy = DuplicateDiagram(chosen);
        if (!Live(copy)) return;
        Dg(dia_).nextDiagram = copy;
        RecomputeDiagramUnits();
        // The front dia is the first argument. In the same direction the copy goes in front of the
        // chosen dia, after a reversal behind it.
        if (Dg(chosen).direction == Dg(dia_).direction) LinkCoupledDiagrams(copy, chosen);
        else LinkCoupledDiagrams(chosen, copy);
    } else if (command == ID_DIAEDIT_NEXT_SPLIT) {
        const int n = d.nextDiagram;
        if (!Live(n)) return;
        const Diagram& nd = Dg(n);
        // unlink is the front dia of the pair to be parted: n itself if the cut lies behind it, or
        // its front neighbour if it lies ahead. With 12 in front of n and 14 behind, the same
        // direction gives 12 and a reversal gives n. With a neighbour on one side only, the cut is
        // made there.
        int unlink = 0;
        if (nd.direction != d.direction) unlink = nd.rearCoupled ? n : nd.frontCoupled;
        else unlink = nd.frontCoupled ? nd.frontCoupled : (nd.rearCoupled ? n : 0);
        if (!Live(unlink)) return;
        UnlinkCoupledDiagrams(unlink);
    } else {
        if ((!d.coupleOnto && !d.coupleRear) || !Live(d.nextDiagram)) return;
        SwapCoupledOrder(FrontmostCoupledDiagram(d.nextDiagram));
    }
    // The marks follow from the links, so they are derived again after whichever change was made
    // above.
    DeriveCouplingMarks();
    MarkDataModified(0);
    Redraw();
    SendToMain(kMsgShowEditedDia);
}

// ---- window messages ----

void DiaEditWindow::OnSize(unsigned type, int cx, int cy) {
    OperationFrame::OnSize(type, cx, cy);
    // The map from pixel lines to rows has kMappedLines entries. Rows drawn below that can be seen
    // but not clicked, hence the warning.
    if (cy >= DiaEditHitAreas::kMappedLines)
        Box("ダイヤ編集ウインドウが大きすぎます。\n正しく編集できない場合があります。", "ダイヤ編集ウインドウ　サイズエラー",
            plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void DiaEditWindow::OnClose() {
    // Before a start there is nothing to decide, as the edits already stand in the data. During a
    // run the answer chooses between keeping them and going back to the snapshot.
    if (g_simStarted) {
        const int answer = Box("運用変更を決定しますか？", "運用変更確認", plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
        if (answer == plat::IDYES) CommitEdit();
        else if (answer == plat::IDNO) CancelEdit();
        else return;  // Cancel, or no answer: the window stays
    }
    CloseThroughMain();
}

void DiaEditWindow::OnKeyDown(unsigned vk, unsigned, unsigned) {
    // Without a dia the window takes no keys at all: neither Escape nor the shared keys get
    // through.
    if (!Live(dia_)) return;
    switch (vk) {
        case plat::VK_RETURN:
            if (g_simStarted) OnCommit();
            else StoreStopPattern();
            return;
        case plat::VK_ESCAPE:
            if (g_busyLock && !g_busyLock->CheckNotBusy(WindowHandle())) return;
            if (!g_simStarted) {
                if (controller_) controller_->ShowDiaForEdit(0);
                else SetDia(0);
                CloseThroughMain();
            } else if (ReadHeldKeys().shift) {
                OnCancelEdit();
            } else {
                OnClose();
            }
            return;
        case plat::VK_LEFT:
            if (ReadHeldKeys().shift) OnFirstOperation();
            else OnPreviousOperation();
            return;
        case plat::VK_RIGHT:
            if (ReadHeldKeys().shift) OnLastOperation();
            else OnNextOperation();
            return;
        case plat::VK_UP:
        case plat::VK_DOWN:
            Scroll(vk == plat::VK_UP ? plat::SB_PAGEUP : plat::SB_PAGEDOWN, 0);
            Redraw();
            return;
        case kVkF5: StoreStopPattern(); return;
        default: break;
    }
    if (vm_) ForwardSharedKey(*vm_, vk, this);
}

void DiaEditWindow::Scroll(int code, int position) {
    // Moves the position only. The callers redraw afterwards, and Redraw fits the position to the
    // range of the dia.
    scroll_.pos = DiaEditScrollTo(code, position, scroll_.pos, scroll_.page);
}

void DiaEditWindow::OnVScroll(int code, int pos) {
    Scroll(code, pos);
    Redraw();
}

bool DiaEditWindow::OnMouseWheel(unsigned, short delta, plat::Point) {
    if (delta == 0) return true;
    // Only the sign of the turn counts: a delta of 120 and one of 360 both move by one page.
    Scroll(delta < 0 ? plat::SB_PAGEDOWN : plat::SB_PAGEUP, 0);
    Redraw();
    return true;
}

// Carries out a click on a stop row. The caller has made sure that the dia is live, a controller
// is set and the row is not the end mark. What happens depends on the column first, then on the
// kind of event and on whether the dia follows a pattern.
void DiaEditWindow::RowClick(const DiaEditClick& c, bool right) {
    Diagram& d = Dg(dia_);
    const int kind = d.events[c.index].kind;
    DEvent* e = &d.events[c.index];
    const DiaEditColumns& col = areas_.columns;
    auto ClickLeftOfTime = [](const DiaEditClick& k) { return k.column == kColName || k.leftOfTime; };
    // In this mode a left click on the name or left of the time changes the track, provided that
    // the target has platforms and a track separator. Otherwise the click is treated like any
    // other below.
    if (!right && g_wdiaMode && 0 <= c.index && 0 < col[kColTime].left && ClickLeftOfTime(c)) {
        const int target = IsRailIndex(e->rail) ? g_rails[e->rail].target : 0;
        if (IsTargetIndex(target) && g_targets[target].platformCount != 0 && g_targets[target].trackSeparator) {
            FollowEditedDia();
            diaedit::SwitchToSiblingTrack(*controller_, e);
            return;
        }
    }
    const bool pattern = d.appliedPattern != 0;
    const bool stepKind = kind == DEV_HEADER || kind == DEV_DEPARTURE || kind == DEV_PASS ||
                          kind == DEV_OPERATIONAL_STOP || kind == DEV_ADJUSTMENT;
    if (c.column == kColTime) {
        if (kind == DEV_POINT_BRANCH && !detailTimes_) {
            FollowEditedDia();
            // AfterPointChange runs only if the branch was really switched, so a refused change
            // does not mark the data as modified.
            if (diaedit::SwitchPointRoute(*controller_, dia_, e, owner_)) AfterPointChange();
        } else if (stepKind) {
            FollowEditedDia();
            // A left click steps the time forwards, a right click backwards.
            diaedit::StepDeparture(*controller_, dia_, e, owner_, train_, right ? -1 : 1);
        }
        return;
    }
    if (right) return;
    // Comes before the pattern test on purpose of order: a dia that follows a pattern can still
    // have its time typed in, as DrawPatternRows offers that cell.
    if (c.column == kColInput) {
        FollowEditedDia();
        diaedit::SetDepartureTimeAt(*controller_, dia_, e, owner_);
        return;
    }
    // The stops of a follower come from its pattern, so the columns that change a stop do nothing
    // here.
    if (pattern) return;
    if (c.column == kColPass || c.column == kColDepart || c.column == kColArrive || c.column == kColOperational ||
        c.column == kColTerminal)
        FollowEditedDia();
    switch (c.column) {
        case kColPass:
            // A pass is refused at the place where the train is standing now.
            if (!IsTrainStandingAt(c.index)) diaedit::MakePassAt(*controller_, dia_, e, owner_);
            break;
        case kColDepart: diaedit::MakeStandardStopAt(*controller_, dia_, e, owner_); break;
        case kColArrive: diaedit::MakeArrivalStop(*controller_, dia_, e, owner_); break;
        case kColOperational: diaedit::MakeOperationalStop(*controller_, dia_, e, owner_); break;
        case kColTerminal: diaedit::MakeTerminal(*controller_, dia_, e, owner_); break;
        case kColRequire: EditRequireTime(dia_, c.index); break;
        default: break;
    }
}

void DiaEditWindow::OnLButtonDown(unsigned, plat::Point p) {
    if (g_busyLock && !g_busyLock->CheckNotBusy(WindowHandle())) return;
    if (!Live(dia_) || !controller_) return;
    // Uses the positions recorded by the last Draw, so a change of layout has to be drawn before
    // clicks can match it.
    const DiaEditClick c = HitDiaEdit(areas_, p.x, p.y);
    switch (c.hit) {
        case DiaEditHit::PreviousOperation: OnPreviousOperation(); return;
        case DiaEditHit::NextOperation: OnNextOperation(); return;
        default: break;
    }
    if (c.headLine) OnEditInfo();
    // Tested again because the settings opened by a click on the head line may have left the
    // window without a live dia.
    if (!Live(dia_)) return;
    switch (c.hit) {
        case DiaEditHit::Detail:
            detailDia_ = true;
            Redraw();
            return;
        case DiaEditHit::Change: OnApplyDiaPattern(); return;
        case DiaEditHit::ClearPattern: OnClearDiaPattern(); return;
        case DiaEditHit::CoupledFormation: OnCoupledFormation(); return;
        case DiaEditHit::Row:
            if (Dg(dia_).events[c.index].kind == DEV_END) return;
            RowClick(c, false);
            break;
        default: break;
    }
    // A row edit can change what other windows show, so they are all redrawn. The cases that
    // returned above see to their own drawing.
    if (vm_) vm_->RedrawAllViews();
    Redraw();
}

void DiaEditWindow::OnRButtonDown(unsigned, plat::Point p) {
    if (g_busyLock && !g_busyLock->CheckNotBusy(WindowHandle())) return;
    if (!Live(dia_) || !controller_) return;
    const DiaEditClick c = HitDiaEdit(areas_, p.x, p.y);
    // Of all the areas, a right click acts on the time cells alone, where it steps backwards.
    if (c.hit == DiaEditHit::Row && Dg(dia_).events[c.index].kind != DEV_END && c.column == kColTime)
        RowClick(c, true);
    Redraw();
    SendToMain(kMsgShowEditedDia);
}

void DiaEditWindow::OnInitMenuPopup(plat::Menu& m, unsigned, bool) {
    // The bar keeps its items from one opening to the next and the rules only grey: every item
    // available first.
    m.EnableAllCommands();
    auto grey = [&m](std::initializer_list<int> ids) {
        for (int id : ids) m.EnableMenuItem(static_cast<unsigned>(id), plat::MF_GRAYED);
    };
    auto check = [&m](int id, bool on) {
        m.CheckMenuItem(static_cast<unsigned>(id), on ? plat::MF_CHECKED : plat::MF_UNCHECKED);
    };
    const bool live = Live(dia_);
    if (!live)
        grey({ID_DIAEDIT_INFO, ID_DIAEDIT_FIRST_OPERATION, ID_DIAEDIT_PREVIOUS_OPERATION, ID_DIAEDIT_NEXT_OPERATION,
              ID_DIAEDIT_LAST_OPERATION, ID_DIAEDIT_SELECT_NEXT_SAME, ID_DIAEDIT_SELECT_NEXT_REVERSE,
              ID_DIAEDIT_NEW_NEXT_SAME, ID_DIAEDIT_NEW_NEXT_REVERSE, ID_DIAEDIT_NEW_NEXT_PATTERN,
              ID_DIAEDIT_END_OPERATION, ID_DIAEDIT_NEXT_COUPLING, ID_DIAEDIT_NEXT_SPLIT,
              ID_DIAEDIT_SWAP_COUPLED_ORDER, ID_DIAEDIT_COMMIT, ID_DIAEDIT_CANCEL});
    for (int k = 1; k <= 5; ++k) check(kDiaEditFontCommandIds[k], k == fontIndex_);
    // Committing and cancelling need the snapshot taken for an edit during a run, so they are
    // offered only then.
    if (!g_simStarted) grey({ID_DIAEDIT_COMMIT, ID_DIAEDIT_CANCEL});
    if (!g_useUndo) grey({ID_DIAEDIT_UNDO});
    if (g_simStarted) grey({ID_DIAEDIT_PATTERN_REGISTER, ID_DIAEDIT_PATTERN_EDIT, ID_DIAEDIT_PATTERN_LIST});
    const bool follows = live && Dg(dia_).appliedPattern != 0;
    // A template has no place in a chain of operations, so the commands for previous, next and new
    // operations are greyed for it, along with those that would register or apply a pattern.
    if (!IsPatternDia()) {
        if (!follows) grey({ID_DIAEDIT_PATTERN_EDIT, ID_DIAEDIT_PATTERN_INFO});
    } else {
        grey({ID_DIAEDIT_PATTERN_REGISTER, ID_DIAEDIT_PATTERN_APPLY, ID_DIAEDIT_PATTERN_EDIT,
              ID_DIAEDIT_PREVIOUS_OPERATION, ID_DIAEDIT_NEXT_OPERATION, ID_DIAEDIT_SELECT_NEXT_SAME,
              ID_DIAEDIT_SELECT_NEXT_REVERSE, ID_DIAEDIT_NEW_NEXT_SAME, ID_DIAEDIT_NEW_NEXT_REVERSE,
              ID_DIAEDIT_NEW_NEXT_PATTERN, ID_DIAEDIT_END_OPERATION});
    }
    // The detailed rows are a choice only for a follower, as other dias show them anyway. A
    // follower's detailed times in turn need those rows to be open.
    if (!follows) grey({ID_DIAEDIT_DETAIL_DIA, ID_DIAEDIT_PATTERN_CLEAR});
    else if (!detailDia_) grey({ID_DIAEDIT_DETAIL_TIMES});
    check(ID_DIAEDIT_DETAIL_TIMES, detailTimes_);
    check(ID_DIAEDIT_DETAIL_DIA, detailDia_);
    check(ID_DIAEDIT_AUTO_FIX_TIMES, controller_ && controller_->IsAutoFixTimes());
    if (!g_simStarted) grey({ID_DIAEDIT_AUTO_FIX_TIMES});
    if (live) {
        const Diagram& d = Dg(dia_);
        // A dia that already runs coupled, or is due to couple with a partner, cannot be given
        // another coupling for its next operation.
        if (!d.frontCoupled && !d.rearCoupled) grey({ID_DIAEDIT_COUPLED_FORMATION});
        else grey({ID_DIAEDIT_NEXT_COUPLING});
        const int n = d.nextDiagram;
        if (!Live(n) || (!Dg(n).frontCoupled && !Dg(n).rearCoupled)) grey({ID_DIAEDIT_NEXT_SPLIT});
        if (!d.coupleOnto && !d.coupleRear) grey({ID_DIAEDIT_SWAP_COUPLED_ORDER});
        else grey({ID_DIAEDIT_NEXT_COUPLING});
    } else {
        grey({ID_DIAEDIT_COUPLED_FORMATION});
    }
}

bool DiaEditWindow::OnCommand(unsigned id, int) {
    const int cmd = static_cast<int>(id);
    // The command table is read from 1, so the place of a command in it is also its font index.
    for (int k = 1; k <= 5; ++k)
        if (cmd == kDiaEditFontCommandIds[k]) {
            SetFontSize(k);
            Redraw();
            return true;
        }
    // Tested here as well as in the menu rules, since a command can arrive while its item was not
    // greyed by the latest opening.
    const bool live = Live(dia_) && controller_;
    switch (cmd) {
        case ID_DIAEDIT_UNDO:
            if (controller_) controller_->Undo();
            return true;
        case ID_DIAEDIT_INFO: OnEditInfo(); return true;
        case ID_DIAEDIT_TRAIN_UNIT:
            if (live && IsUnitIndex(Dg(dia_).unit)) controller_->EditTrainUnit(g_units[Dg(dia_).unit].train, owner_);
            return true;
        case ID_DIAEDIT_AUTO_MEASURE: AutoMeasureAndSet(); return true;
        case ID_DIAEDIT_DETAIL_TIMES:
            detailTimes_ = !detailTimes_;
            Redraw();
            return true;
        case ID_DIAEDIT_DETAIL_DIA:
            detailDia_ = !detailDia_;
            Redraw();
            return true;
        case ID_DIAEDIT_AUTO_FIX_TIMES:
            if (live) controller_->ToggleAutoFixTimes(dia_);
            return true;
        case ID_DIAEDIT_PATTERN_REGISTER: RegisterDiaPattern(); return true;
        case ID_DIAEDIT_PATTERN_APPLY: OnApplyDiaPattern(); return true;
        case ID_DIAEDIT_PATTERN_CLEAR: OnClearDiaPattern(); return true;
        case ID_DIAEDIT_PATTERN_EDIT: {
            const int p = live ? Dg(dia_).appliedPattern : 0;
            if (IsDPatternIndex(p)) OpenForEdit(g_dPatterns[p].templateDiagram);
            return true;
        }
        case ID_DIAEDIT_PATTERN_INFO: OnDiaPatternInfo(); return true;
        case ID_DIAEDIT_PATTERN_LIST: OnDiaPatternList(); return true;
        case ID_DIAEDIT_PREVIOUS_OPERATION: OnPreviousOperation(); return true;
        case ID_DIAEDIT_NEXT_OPERATION: OnNextOperation(); return true;
        case ID_DIAEDIT_FIRST_OPERATION: OnFirstOperation(); return true;
        case ID_DIAEDIT_LAST_OPERATION: OnLastOperation(); return true;
        case ID_DIAEDIT_COUPLED_FORMATION: OnCoupledFormation(); return true;
        case ID_DIAEDIT_SELECT_NEXT_SAME:
        case ID_DIAEDIT_SELECT_NEXT_REVERSE:
            if (live) controller_->SelectNextOperation(dia_, cmd == ID_DIAEDIT_SELECT_NEXT_SAME, owner_);
            return true;
        case ID_DIAEDIT_NEW_NEXT_SAME:
        case ID_DIAEDIT_NEW_NEXT_REVERSE:
            if (live) controller_->NewNextOperation(dia_, cmd == ID_DIAEDIT_NEW_NEXT_SAME, 1, owner_);
            return true;
        case ID_DIAEDIT_NEW_NEXT_PATTERN:
            if (live) controller_->NewNextOperationWithPattern(dia_, owner_);
            return true;
        case ID_DIAEDIT_END_OPERATION:
            if (live) controller_->EndOperation(dia_, owner_);
            return true;
        case ID_DIAEDIT_NEXT_COUPLING:
        case ID_DIAEDIT_NEXT_SPLIT:
        case ID_DIAEDIT_SWAP_COUPLED_ORDER:
            if (!g_extensionEnabled) {
                Box("この機能は拡張機能です。\n拡張機能を使用する設定になっていない場合、設定変更は使用できません。",
                    "拡張機能エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION);
                return true;
            }
            if (live) CouplingCommand(cmd);
            return true;
        case ID_DIAEDIT_COMMIT: OnCommit(); return true;
        case ID_DIAEDIT_CANCEL: OnCancelEdit(); return true;
        // False tells the caller that the command is not one of this window's.
        default: return false;
    }
}

// ---- drawing ----

void DiaEditWindow::Redraw() {
    if (!IsWindow()) return;
    // Showing or hiding the scroll bar resizes the client, which redraws: the bar is set before
    // the buffer is drawn on, and a redraw asked for meanwhile is done once afterwards.
    if (drawing_) {
        redrawAgain_ = true;
        return;
    }
    drawing_ = true;
    do {
        redrawAgain_ = false;
        // rowHeight_ is the one measured by the last Draw, as the font is not selected yet at this
        // point.
        scroll_ = DiaEditScrollRange(dia_, detailDia_, height_, rowHeight_, scroll_.pos);
        SetScrollInfo(plat::SB_VERT,
                      plat::ScrollInfo{scroll_.min, scroll_.max, static_cast<unsigned>(scroll_.page), scroll_.pos});
        // If setting the bar changed the client size, OnSize has stored the new height_ and its
        // nested Redraw has only set redrawAgain_. Drawing is then skipped and the loop computes
        // the range again for the new height.
        if (!redrawAgain_) OperationFrame::Redraw();
    } while (redrawAgain_);
    drawing_ = false;
}

void DiaEditWindow::Band(plat::DC& dc, int top, int height, plat::COLORREF colour) {
    dc.FillSolidRect(plat::Rect{0, top, width_, top + height}, colour);
}

// Writes at the pen position (x_, y_) and moves x_ on by the width of the text and the gap, so
// that successive calls fill a line. y_ is left to the caller.
void DiaEditWindow::Text(plat::DC& dc, const std::string& text, plat::COLORREF colour, int advance) {
    dc.SetTextColor(colour);
    dc.TextOut(x_, y_, text);
    x_ += dc.GetTextExtent(text).cx + advance;
}

void DiaEditWindow::Draw(plat::DC& dc) {
    if (g_simStarted && vm_) vm_->RedrawDisplayWindows();
    // Emptied first so that a click cannot hit a row or button of the previous drawing. The areas
    // are filled in again while the parts are painted.
    areas_.Clear();
    plat::Font font;
    FontSpec spec = g_defaultFont;
    CreateFontFromSpec(&font, spec, false, textHeight_, 0, 0);
    // Each of the three ways out of this method has to select the old font back.
    const plat::Font old = dc.SelectFont(font);
    if (!Live(dia_)) {
        if (!g_simStarted) DrawGuide(dc);
        dc.SelectFont(old);
        return;
    }
    // The checks below run at every drawing, so the old messages go first or they would pile up.
    if (g_messageList) g_messageList->Clear();
    RequireTimesSet(dia_);
    // conflicts_ is handed over here, before DrawStopRows and DrawPatternRows make use of it.
    WarnPatternChanged(dia_, conflicts_);
    char shortText[256] = {};
    char longText[256] = {};
    if (!CheckDiagramElectrification(dia_, shortText, longText) && g_messageList)
        g_messageList->AddMessage(plat::Format("電化方式が違います。%s", shortText).c_str());
    const Diagram& d = Dg(dia_);
    std::string title;
    if (IsUnitIndex(d.unit))
        title = plat::Format("ダイヤ編集　%s（%s編成）　%s", d.trainNumber, UnitName(dia_).c_str(), VelocityName(dia_).c_str());
    else if (d.patternTemplate)
        title = plat::Format("ダイヤ編集　パターン編集　%s　%s", PatternName(d.patternTemplate).c_str(), VelocityName(dia_).c_str());
    else
        title = plat::Format("ダイヤ編集　%s（運用未指定）　%s", d.trainNumber, VelocityName(dia_).c_str());
    SetWindowText(title);

    // Measured with a full-width blank, so the window font must be selected by now. rowHeight_ has
    // one pixel more for the gap between rows and also serves the scroll range of the next Redraw.
    lineHeight_ = dc.GetTextExtent("　").cy;
    rowHeight_ = lineHeight_ + 1;
    areas_.columns = LayoutDiaEditColumns([&dc](const std::string& t) { return dc.GetTextExtent(t).cx; });
    x_ = 0;
    y_ = 0;
    // A template has no operations before or after it, so its rows fill the window from the top.
    if (d.patternTemplate) {
        areas_.rowsTop = 0;
        DrawStopRows(dc, dia_);
        areas_.rowsBottom = y_;
        dc.SelectFont(old);
        return;
    }
    Band(dc, 0, height_, kDeLightGrey);
    // Before a start, one previous operation is shown above the rows. During a run it is the chain
    // from the unit's present dia up to the edited one.
    if (!g_simStarted) {
        const int p = FindPreviousOperation(dia_, nullptr);
        if (Live(p)) DrawOperationLine(dc, p);
    } else if (IsUnitIndex(d.unit)) {
        int steps = 0;
        // Three things end the loop besides the edited dia: a chain that stops, a full window, and
        // the step count for a chain that circles without reaching dia_.
        for (int o = g_units[d.unit].diagram; Live(o) && o != dia_ && y_ < height_ && steps++ < g_diagramCount;
             o = Dg(o).nextDiagram)
            DrawOperationLine(dc, o);
    }
    dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, kDeGrey));
    dc.MoveTo(0, y_);
    dc.LineTo(width_, y_);
    areas_.rowsTop = y_;
    Band(dc, y_ + 1, 4, kDeWhite);
    y_ += 4;
    // A follower gets the short form with its buttons unless its details are opened.
    if (d.appliedPattern && !detailDia_) DrawPatternRows(dc, dia_);
    else DrawStopRows(dc, dia_);
    DrawCouplingLines(dc, dia_);
    Band(dc, y_, 4, kDeWhite);
    y_ += 4;
    areas_.rowsBottom = y_;
    dc.MoveTo(0, y_);
    dc.LineTo(width_, y_);
    y_ += 4;
    int steps = 0;
    // The following operations fill what is left of the window, with the same bound against a
    // circle.
    for (int n = d.nextDiagram; Live(n) && y_ < height_ && steps++ < g_diagramCount; n = Dg(n).nextDiagram)
        DrawOperationLine(dc, n);
    dc.SelectFont(old);
}

void DiaEditWindow::DrawGuide(plat::DC& dc) {
    static const char* const kLines[] = {"現在ダイヤ編集モードになっています。", "編集するダイヤを選択して下さい。",
                                         "ダイヤ編集モードを終了するには、", "シミュレートをスタートするか、",
                                         "このウインドウを閉じて下さい。"};
    dc.SetBkMode(plat::OPAQUE);
    dc.SetBkColor(kDeWhite);
    dc.SetTextColor(kDeBlack);
    int y = 0;
    for (int k = 0; k < 5; ++k) {
        dc.TextOut(0, y, kLines[k]);
        // The wider gap after the second line sets the two parts apart: with a text height of 16
        // the lines start at 0, 20, 60, 80 and 100.
        y += textHeight_ + (k == 1 ? 24 : 4);
    }
}

void DiaEditWindow::DrawHeadLine(plat::DC& dc, int dia) {
    const Diagram& d = Dg(dia);
    const int startX = 0;
    const int startY = y_;
    x_ = 0;
    dc.SetBkMode(plat::TRANSPARENT);
    const int t = d.dType;
    // A type outside the table is shown without a name and in black, so that the table is not read
    // past its end.
    const bool typeOk = t >= 0 && t < kDTypeSlots;
    const plat::COLORREF typeColour = typeOk ? g_dTypes[t].lineStyle.colour : kDeBlack;
    auto crew = [&]() {
        if (g_wdiaMode) return;
        Text(dc, d.crew == 0 ? std::string("ワンマン") : plat::Format("車掌%d人", d.crew), kDeBlack, 0);
    };
    // Asks about the edited dia, not the one being drawn; for a template the two are the same, as
    // no other operation is drawn with it.
    if (!IsPatternDia()) {
        Text(dc, d.trainNumber, kDeBlack);
        Text(dc, typeOk ? g_dTypes[t].shortName : "", typeColour);
        Text(dc, d.destText, kDeBlack);
        crew();
        x_ += 4;
        if (!d.appliedPattern)
            Text(dc, g_simStarted ? "　" : "<パターン未設定>", kDeBlack);
        else
            Text(dc, plat::Format("<%s>", PatternName(d.appliedPattern).c_str()), d.patternChanged ? kDeGrey : kDeBlack);
    } else {
        const int p = d.patternTemplate;
        Text(dc, IsDPatternIndex(p) ? g_dPatterns[p].shortName : "", kDeBlack);
        Text(dc, typeOk ? g_dTypes[t].shortName : "", typeColour);
        crew();
    }
    y_ += lineHeight_;
    // Only the edited dia's head line reacts to a click. The lines of the other operations use
    // this method too and must not replace its area.
    if (dia == dia_) areas_.head = plat::Rect{startX, startY, x_, y_};
}

void DiaEditWindow::DrawCoupledFormationLine(plat::DC& dc, int dia) {
    const Diagram& d = Dg(dia);
    if (IsPatternDia() || (!d.frontCoupled && !d.rearCoupled)) return;
    y_ += 4;
    areas_.coupledTop = y_;
    Band(dc, y_, lineHeight_, kDeWhite);
    x_ = 0;
    dc.SetBkMode(plat::TRANSPARENT);
    Text(dc, "併結運転：", kDeBlack, 0);
    auto label = [&](int o) {
        Text(dc, plat::Format("%s（%s編成）", Dg(o).trainNumber, UnitName(o).c_str()), o == dia ? kDeBlue : kDeBlack, 0);
    };
    // The chain from one end along the other link, each dia once.
    auto chain = [&](int Diagram::*toEnd, int Diagram::*along) {
        // Walks to the end on one side first, so that the list is complete whichever dia of the
        // formation is being edited.
        const int end = LastLinkedDiagram(dia, toEnd);
        bool first = true;
        WalkDiagramLinks(end, along, [&](int o) {
            if (!first) Text(dc, "＋", kDeBlack, 0);
            first = false;
            label(o);
            return true;
        });
    };
    // The arrow stands beside the front dia in both directions: with 3 in front of 4 and 5,
    // direction 1 gives "←3＋4＋5" and the other "5＋4＋3→".
    if (d.direction == 1) {
        Text(dc, "←", kDeBlack, 0);
        chain(&Diagram::frontCoupled, &Diagram::rearCoupled);
    } else {
        chain(&Diagram::rearCoupled, &Diagram::frontCoupled);
        Text(dc, "→", kDeBlack, 0);
    }
    y_ += lineHeight_;
    areas_.coupledBottom = y_;
}

void DiaEditWindow::DrawOperationLine(plat::DC& dc, int dia) {
    DrawHeadLine(dc, dia);
    x_ = 0;
    y_ += 1;
    const Diagram& d = Dg(dia);
    DEvent* first = FirstDEvent(d.events);
    DEvent* last = LastDEvent(d.events);
    // Seconds since midnight as hours, minutes and seconds: 30605 gives " 8:30:05".
    auto clock = [](int t) { return plat::Format("%2d:%02d:%02d", t / 3600, t / 60 % 60, t % 60); };
    if (first && last) {
        Text(dc, IsRailIndex(first->rail) ? g_rails[first->rail].name : "", kDeBlack);
        Text(dc, clock(first->time), kDeBlack);
        Text(dc, "→", kDeBlack);
        Text(dc, IsRailIndex(last->rail) ? g_rails[last->rail].name : "", kDeBlack);
        Text(dc, clock(last->time), kDeBlack);
    }
    x_ = 0;
    // Moves on even if the dia has no events, so that each operation takes the same height.
    y_ += lineHeight_ + 2;
}

void DiaEditWindow::DrawStopRows(plat::DC& dc, int dia) {
    Band(dc, y_, lineHeight_, kDeWhite);
    DrawHeadLine(dc, dia);
    DrawCoupledFormationLine(dc, dia);
    x_ = 0;
    y_ += 4;
    dc.SetBkMode(plat::OPAQUE);
    DiaEditRowInputs in;
    in.dia = dia;
    // The scroll position is the first row asked for, so rows above it are not built into the
    // drawing.
    in.firstShown = scroll_.pos;
    in.firstEditable = firstEditable_;
    in.detailTimes = detailTimes_;
    in.trainStandsAt = [this](int i) { return IsTrainStandingAt(i); };
    in.conflicts = conflicts_;
    static const char* const kButtonTexts[kDiaEditColumnCount] = {"", "", "", "", "通", "発", "着", "運", "終", "基"};
    for (const DiaEditRow& row : BuildDiaEditRows(in)) {
        if (y_ >= height_) break;
        Band(dc, y_, lineHeight_ + 1, kDeWhite);
        // The first four columns carry text with colours of its own. The columns from kColPass on
        // are buttons, whose captions depend on the column alone.
        for (int k = 0; k < 4; ++k) {
            const DiaEditCell& cell = row.cells[k];
            if (cell.text.empty()) continue;
            dc.SetTextColor(cell.colour);
            dc.SetBkColor(cell.back);
            // A long name stops at the time column.
            if (k == kColName) dc.SetClipRect(plat::Rect{0, y_, areas_.columns[kColTime].left, y_ + lineHeight_ + 1});
            dc.TextOut(areas_.columns[k].left, y_, cell.text);
            if (k == kColName) dc.ResetClip();
        }
        dc.SetTextColor(kDeBlack);
        dc.SetBkColor(kDeLightGrey);
        for (int k = kColPass; k < kDiaEditColumnCount; ++k)
            if (row.buttons & ButtonBit(k)) dc.TextOut(areas_.columns[k].left, y_, kButtonTexts[k]);
        if (row.clickable)
            for (int line = y_; line < y_ + lineHeight_ && line < DiaEditHitAreas::kMappedLines; ++line)
                if (line >= 0) areas_.rowMap[line] = row.index;
        y_ += lineHeight_ + 1;
    }
}

void DiaEditWindow::DrawPatternRows(plat::DC& dc, int dia) {
    Band(dc, y_, lineHeight_, kDeWhite);
    DrawHeadLine(dc, dia);
    DrawCoupledFormationLine(dc, dia);
    x_ = 0;
    y_ += 4;
    // Has to run before events[0] is read below, as the list may not start with a header yet.
    EnsureDEventHeader(&Dg(dia));
    const Diagram& d = Dg(dia);
    const DEvent& h = d.events[0];
    auto clock = [](int t) { return plat::Format("%2d:%02d:%02d", t / 3600, t / 60 % 60, t % 60); };
    dc.SetBkMode(plat::OPAQUE);
    Band(dc, y_, lineHeight_ + 1, kDeWhite);
    auto cell = [&](int column, const std::string& text, plat::COLORREF back) {
        dc.SetTextColor(kDeBlack);
        dc.SetBkColor(back);
        dc.TextOut(areas_.columns[column].left, y_, text);
    };
    // A long name stops at the time column, as on the stop rows.
    dc.SetClipRect(plat::Rect{0, y_, areas_.columns[kColTime].left, y_ + lineHeight_ + 1});
    cell(kColName, IsRailIndex(h.rail) ? g_rails[h.rail].name : "", kDeWhite);
    dc.ResetClip();
    if (h.kind == DEV_DEPARTURE || h.kind == DEV_ARRIVAL || h.kind == DEV_HEADER) {
        cell(kColTime, clock(h.time), kDeLightGrey);
        cell(kColInput, "入力", kDeLightGrey);
    } else if (h.kind == DEV_PASS) {
        cell(kColTime, "　 ↓ 　", kDeWhite);
    } else if (h.kind == DEV_POINT_BRANCH || h.kind == DEV_POINT_PASSAGE) {
        cell(kColTime, "ポイント", kDeLightGrey);
    }
    // The single row stands for event 0, so a click on its time or input cell works on the start
    // of the dia.
    for (int line = y_; line < y_ + lineHeight_ && line < DiaEditHitAreas::kMappedLines; ++line)
        if (line >= 0) areas_.rowMap[line] = 0;
    y_ += lineHeight_ + 1;

    areas_.buttonTop = y_;
    Band(dc, y_, lineHeight_ + 1, kDeWhite);
    x_ = 0;
    dc.SetBkColor(kDeWhite);
    Text(dc, "（パターン適用中）", kDeBlack);
    dc.SetBkColor(kDeLightGrey);
    auto button = [&](const char* text, PixelRange* range) {
        range->left = x_;
        Text(dc, text, kDeBlack);
        // Takes off the gap that Text has added after the caption, so that a click between two
        // buttons hits neither.
        range->right = x_ - 4;
    };
    button("詳細", &areas_.detail);
    button("切替", &areas_.change);
    button("解除", &areas_.clear);
    areas_.buttonBottom = y_ + lineHeight_;
    y_ = areas_.buttonBottom + 1;

    x_ = 0;
    Band(dc, y_, lineHeight_ + 1, kDeWhite);
    dc.SetBkColor(kDeWhite);
    Text(dc, plat::Format("　↓　<%s>", PatternName(d.appliedPattern).c_str()),
         TrackConflictList::Count(conflicts_) ? kDeRed : kDeBlack);
    y_ += lineHeight_ + 1;
    x_ = 0;
    Band(dc, y_, lineHeight_ + 1, kDeWhite);
    const DEvent* last = LastDEvent(Dg(dia).events);
    if (last) {
        Text(dc, IsRailIndex(last->rail) ? g_rails[last->rail].name : "", kDeBlack);
        Text(dc, clock(last->time), kDeBlack);
    }
    y_ += lineHeight_ + 1;
}

void DiaEditWindow::DrawCouplingLines(plat::DC& dc, int dia) {
    const Diagram& d = Dg(dia);
    dc.SetBkMode(plat::TRANSPARENT);
    auto line = [&](const std::string& text) {
        // The band is 4 pixels higher than the step to the next line, so it also whitens the space
        // below the last one.
        Band(dc, y_, lineHeight_ + 4, kDeWhite);
        x_ = 0;
        Text(dc, text, kDeBlack, 0);
        y_ += lineHeight_;
    };
    auto partner = [](const char* head, int o) {
        return plat::Format("%s：%s（%s編成）", head, Dg(o).trainNumber, UnitName(o).c_str());
    };
    if (Live(d.coupleOnto)) line(partner("併合　前方", d.coupleOnto));
    if (Live(d.coupleRear)) line(partner("併合　後方", d.coupleRear));
    // A split is announced even if the partner is not a live dia. In that case the line has the
    // heading alone.
    if (FrontCoupledHasSplit(dia)) line(Live(d.splitFrom) ? partner("分割　前方", d.splitFrom) : "分割　前方");
    if (RearCoupledHasSplit(dia)) line(Live(d.splitRear) ? partner("分割　後方", d.splitRear) : "分割　後方");
}

DiaEditWindow* OpenDiaEditWindow(plat::Window* mainWindow, ViewManager* vm) {
    auto* w = new DiaEditWindow(mainWindow, vm);
    if (vm) {
        vm->SetDiaEditWindow(w);
        // The cast gives null if the view manager's controller is of another type, and the window
        // then works as one without a controller.
        w->SetController(dynamic_cast<DiaEditController*>(vm->diaEditController()));
    }
    return w;
}

}  // namespace views
