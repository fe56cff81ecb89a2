/*
 * Edits stop and turnaround times on a private copy of the global stop-time list, which OK
 * installs and Cancel throws away. The mode box and the type or velocity choice determine which
 * entries the line list shows, and the selected line determines what the two time boxes show. Data
 * flows in that order, so a change at one stage refills the ones after it: FillTypeLists, then
 * FillLineList, then ShowLine. A choice in a time box runs the other way, into the copy and back
 * into the line list.
 */
#include "dialogs/station_stop_time_dialog.h"

#include "model/dia_type.h"
#include "model/rail.h"
#include "model/settings.h"
#include "model/target.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/dia_dialog_ids.h"

namespace {

constexpr int kLongestTime = 3600;

// No entry means the standard time applies, which is shown in brackets. An entry of 0 seconds
// means passing for a stop, but for a turnaround it is printed as a plain time.
std::string TimeText(const StopTime* e, int standard, bool stop) {
    if (!e) return plat::Format("標準（%3ld秒）", static_cast<long>(standard));
    if (stop && e->seconds == 0) return "通過";
    return plat::Format("%3ld秒", static_cast<long>(e->seconds));
}

}  // namespace

StationStopTimeDialog::StationStopTimeDialog(plat::Window* parent, DiaSetting* setting)
    : plat::Dialog(IDD_STATION_STOP_TIME, parent), setting_(setting) {}

// Frees the copy if the dialog goes away without OK or Cancel. Both of those set copy_ to null,
// and deleting null does nothing.
StationStopTimeDialog::~StationStopTimeDialog() { delete[] copy_; }

bool StationStopTimeDialog::OnInitDialog() {
    if (g_railCount <= 0) {
        plat::MessageBox(this, "駅データがないため編集できません。\n", "操作エラー", plat::MB_OK);
        EndDialog(plat::IDCANCEL);
        return true;
    }
    const int n = g_stopTimes ? StopTimeListLength(g_stopTimes) : 0;
    // The copy gets at least the capacity of the installed list, or its length if that is larger.
    // The array has one element more than capacity_ and starts zeroed, which is all it holds when
    // no list is installed.
    capacity_ = g_stopTimeCapacity > n ? g_stopTimeCapacity : n;
    delete[] copy_;
    copy_ = new StopTime[static_cast<std::size_t>(capacity_) + 1]();
    if (g_stopTimes) CopyStopTimeList(copy_, g_stopTimes);

    plat::ComboBox mode = GetComboBox(IDC_STOP_MODE);
    mode.ResetContent();
    mode.AddString("駅別指定モード");
    mode.AddString("駅内番線別指定モード");
    mode.SetCurSel(0);
    // The check boxes have to be set before the lists are filled, since FillTypeLists, TypeKey and
    // VelocityKey all read them.
    const bool byType = setting_->stop_time_velocity == 0;
    CheckDlgButton(IDC_STOP_BY_TYPE, byType ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    CheckDlgButton(IDC_STOP_BY_VELOCITY, byType ? plat::BST_UNCHECKED : plat::BST_CHECKED);
    FillTypeLists();
    FillLineList(0);
    ShowLine();
    return true;
}

bool StationStopTimeDialog::RailMode() const {
    return const_cast<StationStopTimeDialog*>(this)->GetComboBox(IDC_STOP_MODE).GetCurSel() == 1;
}

int StationStopTimeDialog::TypeKey() const {
    if (IsDlgButtonChecked(IDC_STOP_BY_TYPE) != plat::BST_CHECKED) return 0;
    const int line = const_cast<StationStopTimeDialog*>(this)->GetComboBox(IDC_STOP_TYPE_LIST).GetCurSel();
    return line > 0 ? line : 0;
}

int StationStopTimeDialog::VelocityKey() const {
    if (IsDlgButtonChecked(IDC_STOP_BY_VELOCITY) != plat::BST_CHECKED) return 0;
    const int line = const_cast<StationStopTimeDialog*>(this)->GetComboBox(IDC_STOP_VELOCITY_LIST).GetCurSel();
    return line > 0 ? line : 0;
}

void StationStopTimeDialog::FillTypeLists() {
    plat::ComboBox types = GetComboBox(IDC_STOP_TYPE_LIST);
    types.ResetContent();
    if (IsDlgButtonChecked(IDC_STOP_BY_TYPE) == plat::BST_CHECKED) {
        types.AddString("列車種別無指定");
        for (int k = 1; k <= g_dTypeLast && k < kDTypeSlots; ++k) types.AddString(g_dTypes[k].name);
    } else {
        types.AddString("列車種別指定不可");
    }
    types.SetCurSel(0);
    plat::ComboBox velocities = GetComboBox(IDC_STOP_VELOCITY_LIST);
    velocities.ResetContent();
    if (IsDlgButtonChecked(IDC_STOP_BY_VELOCITY) == plat::BST_CHECKED) {
        velocities.AddString("速度種別無指定");
        for (int k = 1; k <= g_velocityCount && k < kVelocitySlots; ++k) velocities.AddString(g_velocities[k].name);
    } else {
        velocities.AddString("速度種別指定不可");
    }
    velocities.SetCurSel(0);
}

// A rail other than 0 decides for the lookup by rail; the target is then ignored. Both lookups use
// the type and velocity keys currently chosen.
const StopTime* StationStopTimeDialog::Entry(int target, int rail, int turnaround) {
    return rail ? FindStopTimeByRail(copy_, rail, turnaround, TypeKey(), VelocityKey())
                : FindStopTimeByTarget(copy_, target, turnaround, TypeKey(), VelocityKey());
}

// Builds the lines and lineKeys_ in step, one per target or one per rail grouped by target.
// SelectedKey depends on the two having the same order. keep is the line to select afterwards, cut
// to the last line if the list became shorter.
void StationStopTimeDialog::FillLineList(int keep) {
    plat::ListBox lines = GetListBox(IDC_STOP_LINES);
    lines.ResetContent();
    lineKeys_.clear();
    const bool railMode = RailMode();
    auto add = [&](const char* name, int target, int rail) {
        const std::string stop = TimeText(Entry(target, rail, 0), setting_->standard, true);
        const std::string turn = TimeText(Entry(target, rail, 1), setting_->reverse, false);
        lines.AddString(plat::Format("%s　%s／%s", name ? name : "", stop.c_str(), turn.c_str()));
        lineKeys_.push_back(rail ? rail : target);
    };
    for (int t = 1; t <= g_targetCount; ++t) {
        if (!railMode) {
            add(g_targets[t].name, t, 0);
            continue;
        }
        for (int r = 1; r <= g_railCount; ++r)
            if (g_rails[r].target == t) add(g_rails[r].displayName ? g_rails[r].displayName : g_rails[r].name, 0, r);
    }
    const int count = static_cast<int>(lineKeys_.size());
    if (count == 0) return;
    int below = keep + 5;
    if (below > g_targetCount - 1) below = g_targetCount - 1;
    if (below > count - 1) below = count - 1;
    if (below >= 0) lines.SetCurSel(below);
    lines.SetCurSel(keep < count ? keep : count - 1);
}

// Sets exactly one of target and rail and gives 0 to the other, which is how Entry and ChooseTime
// tell the modes apart. Without a selection both are left untouched.
int StationStopTimeDialog::SelectedKey(int* target, int* rail) const {
    const int line = const_cast<StationStopTimeDialog*>(this)->GetListBox(IDC_STOP_LINES).GetCurSel();
    if (line < 0 || line >= static_cast<int>(lineKeys_.size())) return 0;
    *target = RailMode() ? 0 : lineKeys_[static_cast<std::size_t>(line)];
    *rail = RailMode() ? lineKeys_[static_cast<std::size_t>(line)] : 0;
    return 1;
}

void StationStopTimeDialog::ShowLine() {
    plat::ComboBox stop = GetComboBox(IDC_STOP_STOP_TIME);
    plat::ComboBox turn = GetComboBox(IDC_STOP_TURNAROUND_TIME);
    stop.ResetContent();
    turn.ResetContent();
    stop.AddString("標準");
    stop.AddString("通過");
    turn.AddString("標準");
    const int unit = setting_->unit;
    if (unit >= 1)  // a unit below a second has no multiples to list
        for (long s = unit; s <= kLongestTime; s += unit) {
            const std::string text = plat::Format("%ld秒", s);
            stop.AddString(text);
            turn.AddString(text);
        }
    int target = 0, rail = 0;
    if (!SelectedKey(&target, &rail)) return;
    const StopTime* s = Entry(target, rail, 0);
    const StopTime* t = Entry(target, rail, 1);
    stop.SetCurSel(!s ? 0 : unit >= 1 ? s->seconds / unit + 1 : 1);
    turn.SetCurSel(!t ? 0 : unit >= 1 ? t->seconds / unit : 0);
}

void StationStopTimeDialog::ChooseTime(bool turnaround) {
    int target = 0, rail = 0;
    if (!SelectedKey(&target, &rail)) return;
    const int line = GetComboBox(turnaround ? IDC_STOP_TURNAROUND_TIME : IDC_STOP_STOP_TIME).GetCurSel();
    if (line < 0) return;
    const int unit = setting_->unit >= 1 ? setting_->unit : 1;
    if (line == 0) {
        RemoveStopTime(copy_, target, rail, turnaround ? 1 : 0, TypeKey(), VelocityKey());
    } else {
        // Multiples of the unit: rounding them down to the unit keeps them.
        const int seconds = (turnaround ? line : line - 1) * unit;
        // The returned list replaces copy_ while capacity_ is updated through its address; OnOK
        // installs the two as a pair.
        copy_ = SetStopTime(copy_, &capacity_, target, rail, turnaround ? 1 : 0, TypeKey(), VelocityKey(), seconds);
    }
    FillLineList(GetListBox(IDC_STOP_LINES).GetCurSel());
}

// Keeps exactly one of the two boxes checked: checking one clears the other after a message, and
// clearing one checks the other. The refill then returns the type choice to its first line.
void StationStopTimeDialog::ToggleKey(int clicked) {
    const int other = clicked == IDC_STOP_BY_TYPE ? IDC_STOP_BY_VELOCITY : IDC_STOP_BY_TYPE;
    const bool clickedOn = IsDlgButtonChecked(clicked) == plat::BST_CHECKED;
    if (clickedOn && IsDlgButtonChecked(other) == plat::BST_CHECKED) {
        plat::MessageBox(this, "列車種別と速度種別の同時指定はできません。\n一方のみが有効になります。", "操作エラー",
                         plat::MB_OK);
        CheckDlgButton(other, plat::BST_UNCHECKED);
    } else if (!clickedOn) {
        CheckDlgButton(other, plat::BST_CHECKED);
    }
    FillTypeLists();
    FillLineList(0);
    ShowLine();
}

bool StationStopTimeDialog::OnCommand(unsigned id, int code) {
    switch (id) {
        case IDC_STOP_MODE:
        case IDC_STOP_TYPE_LIST:
        case IDC_STOP_VELOCITY_LIST:
            if (code == plat::CBN_SELCHANGE) {
                FillLineList(0);
                ShowLine();
            }
            return true;
        case IDC_STOP_LINES:
            if (code == plat::LBN_SELCHANGE) ShowLine();
            return true;
        case IDC_STOP_STOP_TIME:
        case IDC_STOP_TURNAROUND_TIME:
            if (code == plat::CBN_SELCHANGE) ChooseTime(id == IDC_STOP_TURNAROUND_TIME);
            return true;
        case IDC_STOP_BY_TYPE:
        case IDC_STOP_BY_VELOCITY:
            if (code == plat::BN_CLICKED) ToggleKey(static_cast<int>(id));
            return true;
        default:
            return plat::Dialog::OnCommand(id, code);
    }
}

void StationStopTimeDialog::OnOK() {
    // The old list is freed before its pointer is overwritten. Ownership of the copy passes to the
    // global, and clearing copy_ keeps the destructor from deleting the installed list.
    FreeStopTimes();
    g_stopTimes = copy_;
    g_stopTimeCapacity = capacity_;
    copy_ = nullptr;
    setting_->stop_time_velocity = IsDlgButtonChecked(IDC_STOP_BY_TYPE) == plat::BST_CHECKED ? 0 : 1;
    EndDialog(plat::IDOK);
}

void StationStopTimeDialog::OnCancel() {
    delete[] copy_;
    copy_ = nullptr;
    EndDialog(plat::IDCANCEL);
}
