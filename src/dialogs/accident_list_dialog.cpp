/*
 * Shows the disruptions in a list box and adds, deletes or ends them. The model keeps rails,
 * points, units and stations in four separate tables; ViewOf reduces a record of each to the same
 * few fields, so the rest of the code is written once. FillList fills the list box and rows_ in
 * step, and Selected uses rows_ to get from the chosen row back to table and index. Add, Delete
 * and Recover change the model and then call FillList, since indices and states may have changed.
 */
#include "dialogs/accident_list_dialog.h"

#include "dialogs/accident_dialog.h"
#include "model/accident.h"
#include "model/operation.h"
#include "model/time_texts.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"
#include "services/child_windows.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "sim/disruption_tick.h"

namespace {

// The origin Add gives to a disruption set up while the simulation runs.
constexpr int kManual = 2;

// The fields the list reads of any record kind.
struct RecordView {
    int origin;
    int link;  // the head of its group; 0 for a head
    // Can be null, so it is tested before use. It points to the record's own schedule: Recover
    // writes through it.
    AccidentSchedule* schedule;
    AccidentTexts* texts;
};

// Copies origin and link but shares schedule and texts with the record. The index must be live,
// and a list number other than 0 to 2 means stations.
RecordView ViewOf(int list, int i) {
    switch (list) {
        case 0: {
            const AccidentRail& r = g_accidentRails[i];
            return {r.origin, r.groupLink, r.schedule, r.texts};
        }
        case 1: {
            const AccidentPoint& r = g_accidentPoints[i];
            return {r.origin, r.groupLink, r.schedule, r.texts};
        }
        case 2: {
            const AccidentUnit& r = g_accidentUnits[i];
            return {r.origin, r.groupLink, r.schedule, r.texts};
        }
        default: {
            const AccidentStation& r = g_accidentStations[i];
            return {r.origin, r.groupLink, r.schedule, r.texts};
        }
    }
}

int ListCount(int list) {
    switch (list) {
        case 0: return g_accidentRailCount;
        case 1: return g_accidentPointCount;
        case 2: return g_accidentUnitCount;
        default: return g_accidentStationCount;
    }
}

bool IsLiveRecord(int list, int i) {
    switch (list) {
        case 0: return IsAccidentRailIndex(i);
        case 1: return IsAccidentPointIndex(i);
        case 2: return IsAccidentUnitIndex(i);
        default: return IsAccidentStationIndex(i);
    }
}

// Every member of the group headed by record head, from the last one down (so that deleting
// them keeps the lower indices).
template <class F>
void ForEachMember(int list, int head, F f) {
    // Stops above head, so it relies on members lying after their head. With head 2 and members 3
    // and 5 it visits 5, then 3; deleting 5 does not move 3.
    for (int i = ListCount(list); i > head; --i)
        if (IsLiveRecord(list, i) && ViewOf(list, i).link == head) f(i);
}

void DeleteRecord(int list, int i) {
    switch (list) {
        case 0: DeleteAccidentRailAt(i); break;
        case 1: DeleteAccidentPointAt(i); break;
        case 2: DeleteAccidentUnitAt(i); break;
        default: DeleteAccidentStationAt(i); break;
    }
}

bool IsListed(const RecordView& v) {
    // A member of a group gets no row of its own: its head stands for the whole group.
    if (v.link != 0 || !v.schedule) return false;
    if (v.origin == kManual || v.origin == kAccidentPlanned) return true;
    const AccidentSchedule& s = *v.schedule;
    // An automatic disruption is listed only while in force, both ends included. One recovered at
    // 1000 ends at 1001, so it is still listed at 1001 and gone at 1002.
    return s.start <= g_simTime && g_simTime <= s.end && s.end >= s.start;
}

}  // namespace

AccidentListDialog::AccidentListDialog(plat::Window* parent) : plat::Dialog(IDD_ACCIDENT_LIST, parent) {}

std::string AccidentListDialog::StateText(int origin, const AccidentSchedule& s) {
    const int now = g_simTime;
    const char* who = origin == kManual ? "手動設定" : origin == kAccidentPlanned ? "初期設定" : "自動設定";
    const char* state;
    // The order of the tests matters. With now at 1000, an end of 999 is over, and an end of 1001
    // is the value Recover sets and reads as being restored; only then does the start count. An
    // automatic disruption has no text for over or planned.
    if (s.end < now) state = origin == kManual || origin == kAccidentPlanned ? "復帰済" : "支障中";
    else if (s.end == now + 1) state = "復帰扱";
    else if (s.start > now) state = origin == kManual || origin == kAccidentPlanned ? "予定扱" : "支障中";
    else state = "支障中";
    return plat::Format("%s　%s", who, state);
}

bool AccidentListDialog::OnInitDialog() {
    FillList();
    return true;
}

void AccidentListDialog::FillList() {
    plat::ListBox list = GetListBox(IDC_ACCLIST_LIST);
    list.ResetContent();
    rows_.clear();
    for (int l = 0; l < 4; ++l)
        for (int i = 1; i <= ListCount(l) && IsLiveRecord(l, i); ++i) {
            const RecordView v = ViewOf(l, i);
            if (!IsListed(v)) continue;
            list.AddString(plat::Format("%s %s %s", StateText(v.origin, *v.schedule).c_str(),
                                        FormatClock(v.schedule->start, 1).c_str(),
                                        v.texts ? v.texts->text[kAccidentTitle] : ""));
            // Pushed only together with a string, so row n of the list box is rows_[n].
            rows_.push_back({l, i});
        }
    // The selection goes back to the first row after each refill, whatever was selected before.
    if (!rows_.empty()) list.SetCurSel(0);
    UpdateButtons();
}

// Null without a selection or when the record is no longer live. The result points into rows_, so
// it holds only until the next FillList; Delete and Recover copy the row first.
const AccidentListDialog::Row* AccidentListDialog::Selected() const {
    const int s = const_cast<AccidentListDialog*>(this)->GetListBox(IDC_ACCLIST_LIST).GetCurSel();
    if (s < 0 || s >= static_cast<int>(rows_.size())) return nullptr;
    const Row* row = &rows_[static_cast<std::size_t>(s)];
    return IsLiveRecord(row->list, row->index) ? row : nullptr;
}

void AccidentListDialog::UpdateButtons() {
    bool canDelete = false, canRecover = false;
    if (const Row* row = Selected()) {
        const RecordView v = ViewOf(row->list, row->index);
        // Initial disruptions can be neither deleted nor ended once the simulation has started.
        const bool lockedInitial = v.origin == kAccidentPlanned && g_simStarted;
        if (!lockedInitial && v.schedule) {
            const AccidentSchedule& s = *v.schedule;
            // Both tests split at the start: one starting this very second can be ended but no
            // longer deleted.
            canDelete = s.start > g_simTime;
            // Only a disruption in force can end; one already over would be revived.
            canRecover = s.start <= g_simTime && g_simTime < s.end;
        }
    }
    EnableDlgItem(IDC_ACCLIST_DELETE, canDelete);
    EnableDlgItem(IDC_ACCLIST_RECOVER, canRecover);
}

void AccidentListDialog::Add() {
    MainWindowBase* shell = ShellWindow();
    int chosen = 0;
    // Proposes one hour from now. Without a main window, or when the time is cancelled, nothing is
    // added.
    if (!shell || shell->TimeDialog(static_cast<plat::Window*>(this), "発生時刻入力", g_simTime + 3600, &chosen) != 1)
        return;
    // Before the simulation starts the new disruption counts as an initial one, afterwards as a
    // manual one.
    AccidentDialog dialog(this, g_simStarted ? kManual : kAccidentPlanned, chosen);
    dialog.DoModal();
    FillList();
}

void AccidentListDialog::Delete() {
    const Row* row = Selected();
    if (!row) return;
    const Row r = *row;
    // Members go first and the head last: the head has the lowest index of the group, so r.index
    // is still right when its turn comes.
    ForEachMember(r.list, r.index, [&](int i) { DeleteRecord(r.list, i); });
    DeleteRecord(r.list, r.index);
    MarkDataModified(0);  // the initial disruptions are saved with the dia
    FillList();
}

void AccidentListDialog::Recover() {
    const Row* row = Selected();
    if (!row) return;
    const Row r = *row;
    // A weather of several phases ends whole, saying so, as with a restore of all; before the
    // phase's end moves, which tells its chain.
    if (r.list == 0) EndWeatherWithPhase(r.index);
    // Ends one second ahead, not now, which is the value StateText recognises as being restored.
    auto end = [](AccidentSchedule* s) {
        if (s) s->end = g_simTime + 1;
    };
    end(ViewOf(r.list, r.index).schedule);
    ForEachMember(r.list, r.index, [&](int i) { end(ViewOf(r.list, i).schedule); });
    // Rails closed between two places also hang on a record with a schedule of its own, which has
    // to end with them. The list is tested first because r.index is a rail index only in list 0.
    if (r.list == 0 && IsAccidentBetweenIndex(g_accidentRails[r.index].betweenLink))
        end(g_accidentBetweens[g_accidentRails[r.index].betweenLink].schedule);
    MarkDataModified(0);
    FillList();
}

bool AccidentListDialog::OnCommand(unsigned id, int code) {
    switch (static_cast<int>(id)) {
        case IDC_ACCLIST_LIST:
            if (code == plat::LBN_SELCHANGE) UpdateButtons();
            return true;
        case IDC_ACCLIST_ADD: Add(); return true;
        case IDC_ACCLIST_DELETE:
            // A command for a disabled button is ignored, so the conditions in UpdateButtons hold
            // here too.
            if (IsDlgItemEnabled(IDC_ACCLIST_DELETE)) Delete();
            return true;
        case IDC_ACCLIST_RECOVER:
            if (IsDlgItemEnabled(IDC_ACCLIST_RECOVER)) Recover();
            return true;
        default: return false;
    }
}
