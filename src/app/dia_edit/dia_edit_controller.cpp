// The controller's life, links, undo, focus, automatic time correction, the time recomputation
// and dia pattern application.
#include "app/dia_edit/dia_edit_controller.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/dia_edit/dia_edit_common.h"
#include "model/dia_check.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/event_routing.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/settings.h"
#include "model/point.h"
#include "model/target.h"
#include "model/track_conflict.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/busy_lock.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/diagram_end.h"
#include "storage/snapshot.h"


int MessageBoxUnderBusyLock(const char* text, const char* caption, unsigned type, PtrIntPair owner) {
    if (!owner.first) {
        // Nobody to ask; an error still reaches the user through the message list.
        if ((type & plat::MB_TYPEMASK) == plat::MB_OK && g_messageList) {
            std::string line = std::string(caption ? caption : "") + ": " + (text ? text : "");
            for (char& c : line)  // '\n' is never a trail byte
                if (c == '\n') c = ' ';
            while (!line.empty() && line.back() == ' ') line.pop_back();
            g_messageList->AddMessage(diaedit::CutToField(line, 255).c_str());
        }
        return 0;
    }
    BusyHold hold(diaedit::LockFor(owner.second), owner.second);
    return plat::MessageBox(owner.first, text, caption, type);
}

bool AskYes(const char* text, const char* caption, PtrIntPair owner) {
    return MessageBoxUnderBusyLock(text, caption, plat::MB_YESNO | plat::MB_ICONQUESTION, owner) == plat::IDYES;
}

namespace diaedit {

std::string CutToField(const std::string& text, int maxBytes) {
    if (static_cast<int>(text.size()) <= maxBytes) return text;
    int keep = 0;
    for (int i = 0; i < static_cast<int>(text.size());) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int len = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
        if (i + len > maxBytes) break;
        i += len;
        keep = i;
    }
    return text.substr(0, keep);
}

void CopyField(char* dst, int size, const char* src) {
    const std::string cut = CutToField(src ? src : "", size - 1);
    std::memcpy(dst, cut.c_str(), cut.size() + 1);
}

bool InUse(int d) { return IsDiagramIndex(d) && g_diagrams[d].direction != 0 && g_diagrams[d].events; }

int IndexOf(int d, const DEvent* e) {
    if (!InUse(d) || !e) return -1;
    const Diagram& dg = g_diagrams[d];
    if (e < dg.events || e >= dg.events + dg.eventCapacity) return -1;
    return static_cast<int>(e - dg.events);
}

bool IsStopKind(int kind) { return kind == DEV_DEPARTURE || kind == DEV_OPERATIONAL_STOP; }
bool IsTimedKind(int kind) { return (kind >= DEV_DEPARTURE && kind <= DEV_POINT_PASSAGE) || kind == DEV_OPERATIONAL_STOP; }

int RailTarget(int rail) { return IsRailIndex(rail) ? g_rails[rail].target : 0; }
int Twin(int rail) {
    if (!IsRailIndex(rail)) return 0;
    const int t = g_rails[rail].twinRail;
    return IsRailIndex(t) ? t : 0;
}

int StandardStop(int rail, int dType, int velocity) {
    return LookupStopTimeFor(g_stopTimes, 0, rail, 0, dType, velocity);
}

BusyLock* LockFor(int ownerKind) {
    return g_busyLock && ownerKind > 0 && !g_busyLock->IsBusy() ? g_busyLock : nullptr;
}

}  // namespace diaedit

using namespace diaedit;

DiaEditController::DiaEditController(void* mainWindow, ViewManager* viewManager)
    : mainWindow_(mainWindow), viewManager_(viewManager) {
    ResetRouteDisplay();
}

DiaEditController::~DiaEditController() {
    FreeRouteDisplay();
    DestroySnapshot(undo_);
}

void* DiaEditController::MainHandle() const {
    if (mainWindow_) return mainWindow_;
    return viewManager_ ? viewManager_->owner() : nullptr;
}

void DiaEditController::SendMain(unsigned message) const { SendWindowMessage(MainHandle(), message); }

void DiaEditController::SetWindows(DiagramWindowBase* diagram, DiaEditWindowBase* diaEdit,
                                   TimetableWindowBase* timetable) {
    diagramWindow_ = diagram;
    diaEditWindow_ = diaEdit;
    timetableWindow_ = timetable;
}

// ---- undo ----

void DiaEditController::TakeUndoSnapshot() {
    trainsDeletedSinceUndo_.clear();
    if (!g_useUndo) return;
    DestroySnapshot(undo_);
    undo_ = NewSnapshot(1);
    if (undo_) CaptureSnapshot(undo_);
}

void DiaEditController::RenumberUndoSeries(int deleted, int last) {
    // A unit of the undo point on the series that goes (the trainset dialog had moved the live
    // ones off it) has no series to come back to: brought back, it would run as the series that
    // takes the place, or as one past the table. Such a point is given up.
    for (int u = 1; undo_ && undo_->units && u <= undo_->unitCount; ++u)
        if (undo_->units[u].series == deleted) {
            DestroySnapshot(undo_);
            undo_ = nullptr;
            return;
        }
    RenumberSnapshotSeries(undo_, deleted, last);
}

void DiaEditController::RenumberUndoVelocities(int deleted, int last) {
    // The velocity type dialog deletes only a type no live dia uses; a dia of the undo point still
    // on it (the dia settings had moved it off) has no type to come back to. Such a point is given up.
    for (int d = 1; undo_ && undo_->diagrams && d <= undo_->diagramCount; ++d)
        if (undo_->diagrams[d].direction != 0 && undo_->diagrams[d].velocity == deleted) {
            DestroySnapshot(undo_);
            undo_ = nullptr;
            return;
        }
    RenumberSnapshotVelocities(undo_, deleted, last);
}

void DiaEditController::NoteTrainDeleted(int deleted) {
    if (undo_ && deleted > 0) trainsDeletedSinceUndo_.push_back(deleted);
}

void DiaEditController::Undo() {
    if (!g_useUndo || !undo_) return;
    const FollowedTrains followed(viewManager_);
    if (RestoreSnapshot(undo_, MainHandle())) {
        // The trains deleted since come back and the ones behind them move up again: the board,
        // the train information window, the sound and the track panels keep their trains
        // (a train added since is gone, and so followed by none).
        const std::vector<int> deleted = std::move(trainsDeletedSinceUndo_);
        trainsDeletedSinceUndo_.clear();
        followed.RestoreMapped([&deleted](int t) {
            for (auto it = deleted.rbegin(); it != deleted.rend(); ++it)
                if (t >= *it) ++t;
            return t;
        });
        ResetRouteDisplay();
        if (routeDisplayDia_) ComputeRouteDisplayStates(routeDisplayDia_);
        MarkDataModified(0);
    }
    RedrawAllViews();
}

// ---- focus and views ----

void DiaEditController::OpenDiaEditWindow() {
    if (!diaEditWindow_) SendMain(kMsgOpenDiaEditWindow);
}

void DiaEditController::ShowDiaForEdit(int dia) {
    if (diaEditWindow_) diaEditWindow_->OpenDia(dia);
    // Only the mark: the diagram's own selection would open the dia again and ask its questions twice.
    if (diagramWindow_) diagramWindow_->SetSelectedDia(dia);
    RedrawAllViews();
}

void DiaEditController::SetRouteDisplayDia(int dia) {
    // The same index in data loaded since is another dia, with route states of its own; a dia
    // selected before the run and again during it is an edit of the run, whose undo point is not
    // the tables from before the start.
    const int started = g_simStarted ? 1 : 0;
    if (dia != routeDisplayDia_ || routeDisplayStamp_ != CurrentSnapshotDataStamp() || routeDisplayStarted_ != started) {
        routeDisplayDia_ = dia;
        routeDisplayStamp_ = CurrentSnapshotDataStamp();
        routeDisplayStarted_ = started;
        if (dia) {
            TakeUndoSnapshot();
            ComputeRouteDisplayStates(dia);
        }
    }
    RedrawAllViews();
}

void DiaEditController::FocusTrain(int dia) {
    focusedDia_ = dia;
    if (diagramWindow_) diagramWindow_->FocusDia(dia);
    if (timetableWindow_) timetableWindow_->ScrollToDia(dia);
}

void DiaEditController::RedrawAllViews() {
    if (viewManager_) viewManager_->RedrawAllViews();
}

// ---- automatic time correction ----

void DiaEditController::ConfirmAutoFixTimes(int dia, DEvent* event, PtrIntPair owner) {
    if (!autoFixAsked_) {
        const int answer = MessageBoxUnderBusyLock("次駅以降の時刻を自動で修正しますか？\n", "時刻自動設定確認",
                                                   plat::MB_YESNO | plat::MB_ICONQUESTION, owner);
        if (answer == plat::IDYES) autoFixOn_ = 1;
        // Unasked (no owner) the question stays open for the next change.
        if (answer == plat::IDYES || answer == plat::IDNO) autoFixAsked_ = 1;
    }
    if (autoFixOn_ && IndexOf(dia, event) >= 0) AutoMeasureEventTimes(event, dia, 1);
}

void DiaEditController::AutoFixFollowingTimes(int dia, DEvent* event) {
    if (g_simStarted && !autoFixOn_) return;
    if (IndexOf(dia, event) >= 0) AutoMeasureEventTimes(event, dia, 1);
}

void DiaEditController::ToggleAutoFixTimes(int dia) {
    autoFixAsked_ = 1;
    autoFixOn_ = !autoFixOn_;
    if (autoFixOn_) {
        RecomputeDiaTimes(dia, 0);
        MarkDataModified(0);
        RedrawAllViews();
    }
}

// ---- stop kinds ----

void DiaEditController::MakePass(int dia, DEvent* event) {
    int i = IndexOf(dia, event);
    if (i < 0) return;
    Diagram& dg = g_diagrams[dia];
    // The arrival of the place goes; the departure becomes the pass.
    if (i > 0 && dg.events[i - 1].rail == dg.events[i].rail && dg.events[i - 1].kind == DEV_ARRIVAL) {
        RemoveDEventAt(&dg.events[i - 1]);
        --i;
    }
    dg.events[i].kind = DEV_PASS;
}

void DiaEditController::MakeStandardStop(int dia, DEvent* event) {
    const int i = IndexOf(dia, event);
    if (i < 0) return;
    // A departure alone at its place stops for the standard stop time.
    g_diagrams[dia].events[i].kind = DEV_DEPARTURE;
}

// ---- time recomputation ----

int DiaEditController::RecomputeDiaTimes(int dia, int applyStandardStops, std::vector<int>* kept) {
    if (!InUse(dia)) return 0;
    const int dType = g_diagrams[dia].dType;
    const int velocity = g_diagrams[dia].velocity;
    int missing = 0;
    int p = 0;  // last timed stop
    int a = 0;  // arrival of this place
    auto ev = [dia](int k) -> DEvent& { return g_diagrams[dia].events[k]; };
    // A running time that is not stored: before a start the time is unknown and cleared, unless it
    // was entered by hand; then it is kept and the gap is reported.
    auto noRunningTime = [&](int k) {
        ++missing;
        if (g_simStarted) return;
        if (ev(k).time != 0) {
            if (kept) kept->push_back(k);
            const std::string text = plat::Format("%s から %s までの所要時分が未設定です（時刻はそのままです）。",
                                                  g_rails[ev(p).rail].name, g_rails[ev(k).rail].name);
            if (g_messageList) g_messageList->AddMessage(CutToField(text, 255).c_str());
        }
    };
    // The time a running time gives entry k. A departure or pass moved by hand keeps its move: the
    // adjustment before it at its place takes the given time and the entry stays as far after it.
    auto setRunTime = [&](int k, int t) {
        if (k > 0 && ev(k - 1).kind == DEV_ADJUSTMENT && ev(k - 1).rail == ev(k).rail) {
            DEvent& adjustment = ev(k - 1);
            const int move = adjustment.time != 0 && ev(k).time != 0 ? ev(k).time - adjustment.time : 0;
            adjustment.time = t;
            ev(k).time = t + move;
        } else {
            ev(k).time = t;
        }
    };
    for (int k = 0; k < g_diagrams[dia].eventCapacity && ev(k).kind != DEV_END; ++k) {
        if (applyStandardStops) {
            if (IsStopKind(ev(k).kind)) {
                const int st = StandardStop(ev(k).rail, dType, velocity);
                if (ev(k).rail != ev(p).rail && (ev(k).rail == ev(a).rail || IsStopKind(ev(p).kind)) && st == 0) {
                    const bool arrivalGoes = k > 0 && ev(k - 1).rail == ev(k).rail && ev(k - 1).kind == DEV_ARRIVAL;
                    MakePass(dia, &ev(k));
                    if (arrivalGoes) {
                        --k;
                        if (a >= k) a = p;
                    }
                }
            } else if (ev(k).kind == DEV_PASS && StandardStop(ev(k).rail, dType, velocity) != 0) {
                MakeStandardStop(dia, &ev(k));
            }
        }
        DEvent& e = ev(k);
        if (IsStopKind(e.kind)) {
            int st = StandardStop(e.rail, dType, velocity);
            if (!applyStandardStops && st == 0) {
                st = LookupStopTimeFor(g_stopTimes, 0, e.rail, 0, 0, 0);
                if (st == 0) st = g_diaSetting.standard;
            }
            if (e.rail != ev(p).rail) {
                if (e.rail == ev(a).rail) {
                    if (e.time < ev(a).time + st) e.time = ev(a).time + st;
                } else if (IsStopKind(ev(p).kind)) {
                    const int r = LookupRequireTime(ev(p).rail, e.rail, e.kind, velocity);
                    if (r == 0) noRunningTime(k);
                    else setRunTime(k, ev(p).time + r + st);
                }
            }
            if (e.time != 0) p = k;
        } else if (e.kind == DEV_ARRIVAL) {
            a = k;
            if (IsStopKind(ev(p).kind) && e.rail != ev(p).rail) {
                const int kind = ArrivesAfterCouplingPartner(&e, dia) ? DEV_COUPLING_ARRIVAL : DEV_ARRIVAL;
                const int r = LookupRequireTime(ev(p).rail, e.rail, kind, velocity);
                if (r == 0) noRunningTime(k);
                else e.time = ev(p).time + r;
            }
        } else if (e.kind == DEV_PASS || e.kind == DEV_POINT_BRANCH || e.kind == DEV_POINT_PASSAGE) {
            if (IsStopKind(ev(p).kind)) {
                const int r = LookupRequireTime(ev(p).rail, e.rail, e.kind, velocity);
                if (r == 0) noRunningTime(k);
                else setRunTime(k, ev(p).time + r);
            }
        }
    }
    return missing;
}

// ---- dia patterns ----

void DiaEditController::ApplyDiaPattern(int d, int k, int t, PtrIntPair owner) {
    if (!InUse(d)) return;
    if (k == 0) {
        g_diagrams[d].appliedPattern = 0;
        SyncCoupledDiagrams(d);
        MarkDataModified(0);  // the pattern link is saved with the dia, as an applied one is
        RedrawAllViews();
        return;
    }
    if (!IsDPatternIndex(k)) return;
    const bool changed = g_diagrams[d].appliedPattern != k;
    if (g_diagrams[d].patternChanged && g_diagrams[d].appliedPattern == k &&
        !AskYes("このダイヤに指定されていた、ダイヤパターンは変更させています。\n変更後のパターンを再適用します。\nよろしいですか？\n",
                "ダイヤパターン適用確認", owner))
        return;
    const int m = g_dPatterns[k].templateDiagram;
    if (!InUse(m) || g_diagrams[m].direction != g_diagrams[d].direction) {
        MessageBoxUnderBusyLock("エラー", "方向エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
        return;
    }
    EnsureDEventHeader(&g_diagrams[d]);
    EnsureDEventHeader(&g_diagrams[m]);
    const int firstRail = FirstDEvent(g_diagrams[d].events)->rail;
    // Both lists now begin with their header: the pattern must start at the station the dia
    // starts at, whatever the dia's first place holds (a departure, or an arrival before it).
    const DEvent head = g_diagrams[d].events[0];
    const int firstStation = IsRailIndex(head.rail) ? g_rails[head.rail].station : 0;
    int found = -1;
    for (int i = 0; g_diagrams[m].events[i].kind != DEV_END; ++i) {
        const DEvent& me = g_diagrams[m].events[i];
        if (!IsRailIndex(me.rail)) continue;
        if (g_rails[me.rail].station == firstStation && me.kind == head.kind) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        MessageBoxUnderBusyLock("始発駅が違います。", "エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
        return;
    }
    // The failure path returns to these.
    Diagram keep = g_diagrams[d];
    keep.events = nullptr;
    keep.eventCapacity = 0;
    std::vector<DEvent> keptEvents(g_diagrams[d].events, g_diagrams[d].events + DEventListLength(&g_diagrams[d]));

    Diagram& dg = g_diagrams[d];
    const Diagram& md = g_diagrams[m];
    dg.appliedPattern = md.patternTemplate;
    dg.patternChanged = 0;
    dg.reserved2 = md.reserved2;
    dg.reserved3 = md.reserved3;
    dg.dType = md.dType;
    dg.editLink = 0;
    dg.editMark = 0;
    dg.editSpare = 0;
    dg.velocity = md.velocity;
    if (changed) {
        dg.destTarget = md.destTarget;
        dg.crew = md.crew;
        dg.carNumber = 0;
        dg.reserved12 = 1;
        dg.coupledApplyAll = 1;
        dg.reserved16 = 0;
        CopyField(dg.destText, sizeof dg.destText, md.destText);
        CopyField(dg.nickname, sizeof dg.nickname, md.nickname);
        CopyField(dg.remarks, sizeof dg.remarks, md.remarks);
    }
    const int mFirstTime = FirstDEvent(g_diagrams[m].events)->time;
    CopyDEventList(&g_diagrams[d], &g_diagrams[m]);
    const int len = DEventListLength(&g_diagrams[d]);
    for (int i = 0; i < len; ++i) g_diagrams[d].events[i].time += t - mFirstTime;
    DEvent* newFirst = FirstDEvent(g_diagrams[d].events);
    if (newFirst->rail != firstRail && !RouteDiagramEvents(d, newFirst, firstRail)) {
        DEvent* list = g_diagrams[d].events;
        const int capacity = g_diagrams[d].eventCapacity;
        g_diagrams[d] = keep;
        g_diagrams[d].events = list;
        g_diagrams[d].eventCapacity = capacity;
        CopyDEventList(&g_diagrams[d], keptEvents.data(), static_cast<int>(keptEvents.size()));
        MessageBoxUnderBusyLock("進路設定エラー", "エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
        RedrawAllViews();
        return;
    }
    ComputeRouteDisplayStates(d);
    UpdateOperationLinks(d, 0);
    if (changed) UpdateDestination(d);
    SyncCoupledDiagrams(d);
    MarkDataModified(0);
    RedrawAllViews();
}

void DiaEditController::MarkPatternChanged(int d) {
    if (!InUse(d)) return;
    const int model = g_diagrams[d].patternTemplate;
    if (model > 0) {
        for (int i = 1; i <= g_diagramCount; ++i)
            if (InUse(i) && i != d && g_diagrams[i].appliedPattern == model) g_diagrams[i].patternChanged = 1;
    }
    if (g_simStarted) g_diagrams[d].editMark = 1;
}

int DiaEditController::CheckUnitLengths(int dia, PtrIntPair owner) {
    if (!owner.first) return CheckDiagramUnitLengths(dia, nullptr);
    BusyHold hold(LockFor(owner.second), owner.second);
    return CheckDiagramUnitLengths(dia, owner.first);
}

int DiaEditController::CheckUnitLengthAt(int dia, const DEvent* event, PtrIntPair owner) {
    // Without an owner the event is tested against the dia being edited, silently.
    if (!owner.first) return CheckUnitLengthAtEvent(event, routeDisplayDia_ ? routeDisplayDia_ : dia, nullptr);
    BusyHold hold(LockFor(owner.second), owner.second);
    return CheckUnitLengthAtEvent(event, dia, owner.first);
}

// ---- route display arrays ----

void DiaEditController::ResetRouteDisplay() {
    targetStates_.assign(static_cast<size_t>(std::max(g_targetCount, 0)) + 1, 0);
    targetTimes_.assign(targetStates_.size(), 0);
    pointRails_.assign(static_cast<size_t>(std::max(g_pointCount, 0)) + 1, 0);
    pointTimes_.assign(pointRails_.size(), 0);
    routeNextDia_ = 0;
}

void DiaEditController::FreeRouteDisplay() {
    targetStates_.clear();
    targetTimes_.clear();
    pointRails_.clear();
    pointTimes_.clear();
}

int DiaEditController::targetRouteState(int target) const {
    return target >= 0 && target < static_cast<int>(targetStates_.size()) ? targetStates_[target] : 0;
}
int DiaEditController::targetRouteTime(int target) const {
    return target >= 0 && target < static_cast<int>(targetTimes_.size()) ? targetTimes_[target] : 0;
}
int DiaEditController::pointRouteRail(int point) const {
    return point >= 0 && point < static_cast<int>(pointRails_.size()) ? pointRails_[point] : 0;
}
