// Display targets (named sets of station tracks the timetable views show) and the extraction
// filter of the diagram window.
#include <cstring>
#include <string>

#include "app/dia_edit/dia_edit_common.h"
#include "app/dia_edit/dia_edit_controller.h"
#include "model/diagram.h"
#include "model/dmode.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/target.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/busy_lock.h"

using namespace diaedit;

namespace {

// Row position of target t in display target k (1..10).
int& Membership(int t, int k) { return g_targets[t].axisPosition[k - 1]; }

// The hold lasts until run has returned, so the owner's lock covers the whole time the dialog is
// open and is released on every way out.
int RunUnderLock(PtrIntPair owner, const std::function<int()>& run) {
    BusyHold hold(LockFor(owner.second), owner.second);
    return run();
}

}  // namespace

void DiaEditController::ApplyDisplayTargets() {
    if (timetableWindow_) timetableWindow_->ApplyDisplayTarget();
    SendMain(kMsgPassengerDemandChanged);
    RedrawAllViews();
}

// The dialog works on a copy, so the caller's index stays as it was unless the dialog ends with
// OK.
int DiaEditController::SwitchDisplayTarget(int* index, PtrIntPair owner) {
    if (!index || !dialogs_.displayTargetSwitch) return 0;
    int chosen = *index;
    const int result = RunUnderLock(owner, [&] { return dialogs_.displayTargetSwitch(owner, &chosen); });
    if (result != plat::IDOK) return 0;
    *index = chosen;
    return 1;
}

// The views are refreshed whatever the dialog returns, even when no dialog is installed.
int DiaEditController::EditDisplayTarget(int* index, PtrIntPair owner) {
    if (!index) return 0;
    int result = 0;
    if (dialogs_.displayTargetEdit)
        result = RunUnderLock(owner, [&] { return dialogs_.displayTargetEdit(owner, *index); });
    ApplyDisplayTargets();
    return result;
}

int DiaEditController::AddDisplayTargetCopy(int* index, PtrIntPair owner) {
    if (!index) return 0;
    // Display targets are numbered from 1, so slot kDModeMax is the last one that can be filled.
    if (g_dModeCount >= kDModeMax) {
        MessageBoxUnderBusyLock("これ以上増やせません。\n", "サイズエラー", plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
        return 0;
    }
    const int i = *index;
    if (!IsLiveDModeIndex(i)) return 0;
    const int n = g_dModeCount + 1;
    // Row positions live in the targets, one column per display target, so copying a display
    // target means copying its column in each target, entry 0 included.
    for (int t = 0; t <= g_targetCount && g_targets; ++t) Membership(t, n) = Membership(t, i);
    DMode& m = g_dModes[n];
    InitDMode(m);
    m.crossSectionTarget = 0;
    m.editProtected = 0;
    // A long name is cut so that the mark of the copy still fits, on a character boundary.
    CopyField(m.name, sizeof m.name, (std::string(g_dModes[i].name) + "（コピー）").c_str());
    // The count goes up after the new slot is complete.
    g_dModeCount = n;
    *index = n;
    MarkDataModified(0);
    ApplyDisplayTargets();
    return 1;
}

void DiaEditController::RemoveDisplayTarget(int n) {
    if (!IsLiveDModeIndex(n)) return;
    // The count drops first and then names the last slot that stays. Deleting 2 of 4 makes it 3:
    // slots 2 and 3 take over from 3 and 4, and slot 4 is reset. Going upwards reads each slot
    // before it is overwritten.
    --g_dModeCount;
    // Deleting the last one moves nothing. Its column in the targets stays behind until
    // AddDisplayTargetCopy overwrites it.
    if (n > g_dModeCount) {
        InitDMode(g_dModes[n]);
        return;
    }
    for (int k = n; k <= g_dModeCount; ++k) {
        for (int t = 0; t <= g_targetCount && g_targets; ++t) Membership(t, k) = Membership(t, k + 1);
        CopyDMode(g_dModes[k], g_dModes[k + 1]);
    }
    InitDMode(g_dModes[g_dModeCount + 1]);
}

int DiaEditController::DeleteDisplayTarget(int* index, PtrIntPair owner) {
    if (!index) return 0;
    const int i = *index;
    if (!IsLiveDModeIndex(i)) return 0;
    if (g_dModes[i].editProtected) {
        MessageBoxUnderBusyLock("この表示対象は保護されているため、削除できません。\n", "保護エラー",
                                plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
        return 0;
    }
    // The views need one display target to show.
    if (g_dModeCount <= 1) {
        MessageBoxUnderBusyLock("最後の表示対象は削除できません。\n", "削除エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION, owner);
        return 0;
    }
    const std::string text = plat::Format("現在の表示対象「%s」を削除します。よろしいですか？\n", g_dModes[i].name);
    if (!AskYes(text.c_str(), "削除確認", owner)) return 0;
    RemoveDisplayTarget(i);
    *index = (i - 1) % g_dModeCount + 1;
    MarkDataModified(0);
    ApplyDisplayTargets();
    return 1;
}

// Target and mode are taken over together on OK. This changes what is shown and not the data, so
// nothing is marked as modified.
int DiaEditController::ShowExtraction(PtrIntPair owner) {
    if (!dialogs_.extractDisplay) return 0;
    int target = extractionTarget_, mode = extractionMode_;
    const int result = RunUnderLock(owner, [&] { return dialogs_.extractDisplay(owner, &target, &mode); });
    if (result == plat::IDOK) {
        extractionTarget_ = target;
        extractionMode_ = mode;
        RedrawAllViews();
    }
    return result;
}

// A dia not in use is judged as one without events, which passes mode 0 and the even modes.
bool DiaEditController::ExtractionShowsDia(int d) const {
    return ExtractionShowsEvents(InUse(d) ? g_diagrams[d].events : nullptr);
}

// Odd modes want something at the extraction target and even modes want its absence: 1 and 2 look
// at any entry, 3 and 4 at stops and arrivals, 5 and 6 at passes. The first fitting entry decides.
// Reaching the end means nothing was found, which is a yes for 2, 4 and 6.
bool DiaEditController::ExtractionShowsEvents(const DEvent* events) const {
    const int mode = extractionMode_;
    if (mode == 0) return true;
    if (events) {
        for (const DEvent* e = events; e->kind != DEV_END; ++e) {
            if (RailTarget(e->rail) != extractionTarget_) continue;
            if (mode == 1) return true;
            if (mode == 2) return false;
            if (e->kind == DEV_DEPARTURE || e->kind == DEV_ARRIVAL || e->kind == DEV_OPERATIONAL_STOP) {
                if (mode == 3) return true;
                if (mode == 4) return false;
            }
            if (e->kind == DEV_PASS) {
                if (mode == 5) return true;
                if (mode == 6) return false;
            }
        }
    }
    return mode == 2 || mode == 4 || mode == 6;
}
