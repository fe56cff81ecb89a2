/*
 * Edits the global velocity table one record at a time, switching between browsing, where editing_
 * is 0, and editing, where it holds the slot being changed. Each action sets shown_ or editing_
 * and then calls Refresh, which rebuilds every control from those two fields and the tables. Typed
 * values stay in the controls until OnApply copies them into the record, so abandoning only has to
 * clear editing_. OnDelete relies on the diagram count left by the last Refresh.
 */
#include "dialogs/velocity_type_dialog.h"

#include <cstdlib>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/series.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/dia_dialog_ids.h"
#include "services/run_state.h"

namespace {

// Slot 0 is not a type. The bound is the array size rather than g_velocityCount, so a slot being
// added, one past the count, passes as well.
bool IsVelocity(int v) { return v >= 1 && v < kVelocitySlots; }

}  // namespace

VelocityTypeDialog::VelocityTypeDialog(plat::Window* parent) : plat::Dialog(IDD_VELOCITY_TYPE, parent) {}

bool VelocityTypeDialog::OnInitDialog() {
    // The edits hold what the records hold.
    LimitDlgItemText(IDC_VELOCITY_SHORT_NAME, sizeof g_velocities[0].shortName - 1);
    LimitDlgItemText(IDC_VELOCITY_NAME, sizeof g_velocities[0].name - 1);
    shown_ = 1;
    editing_ = 0;
    Refresh();
    return true;
}

void VelocityTypeDialog::FillSeries(bool all, int selected) {
    plat::ComboBox series = GetComboBox(IDC_VELOCITY_SERIES);
    series.ResetContent();
    seriesOf_.clear();
    for (int k = 1; IsSeriesIndex(k); ++k) {
        if (!all && k != selected) continue;
        series.AddString(plat::Format("%s %d両", g_series[k].name, g_series[k].cars));
        seriesOf_.push_back(k);
        if (k == selected) series.SetCurSel(static_cast<int>(seriesOf_.size()) - 1);
    }
}

void VelocityTypeDialog::ShowType(int v) {
    const Velocity& t = g_velocities[v];
    SetDlgItemText(IDC_VELOCITY_SHORT_NAME, t.shortName);
    SetDlgItemText(IDC_VELOCITY_NAME, t.name);
    SetDlgItemText(IDC_VELOCITY_MAX_SPEED, plat::Format("%d", t.maxSpeed));
}

void VelocityTypeDialog::Refresh() {
    plat::ComboBox list = GetComboBox(IDC_VELOCITY_LIST);
    list.ResetContent();
    const bool editing = editing_ != 0;
    // Once the simulation has started no new edit, addition or deletion can begin, but an edit
    // already open keeps its apply and abandon buttons.
    const bool locked = !editing && g_simStarted;
    EnableDlgItem(plat::IDCANCEL, !editing);
    EnableDlgItem(IDC_VELOCITY_ADD, !editing && !locked);
    EnableDlgItem(IDC_VELOCITY_DELETE, !editing && !locked);
    EnableDlgItem(IDC_VELOCITY_EDIT, !editing && !locked);
    EnableDlgItem(IDC_VELOCITY_APPLY, editing);
    EnableDlgItem(IDC_VELOCITY_ABANDON, editing);
    for (int id : {IDC_VELOCITY_SHORT_NAME, IDC_VELOCITY_NAME, IDC_VELOCITY_MAX_SPEED}) SetDlgItemReadOnly(id, !editing);
    const int v = editing ? editing_ : shown_;
    // The list is cut to the edited type and disabled, so the selection cannot move to another
    // record while values are being typed.
    if (editing) {
        list.AddString(g_velocities[v].shortName);
        list.SetCurSel(0);
        EnableDlgItem(IDC_VELOCITY_LIST, false);
        FillSeries(true, g_velocities[v].measuringSeries);
    } else {
        // Line k - 1 must hold type k, because OnCommand turns a selected line back into a type by
        // adding 1.
        for (int k = 1; k <= g_velocityCount && k < kVelocitySlots; ++k) list.AddString(g_velocities[k].shortName);
        list.SetCurSel(shown_ - 1);
        EnableDlgItem(IDC_VELOCITY_LIST, true);
        if (IsVelocity(v)) FillSeries(false, g_velocities[v].measuringSeries);
    }
    if (IsVelocity(v)) ShowType(v);

    plat::ListBox dias = GetListBox(IDC_VELOCITY_DIAGRAMS);
    dias.ResetContent();
    diagramsListed_ = 0;
    for (int d = 1; d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        // Diagrams with direction 0 are left out of both the list and diagramsListed_, the number
        // that decides whether OnDelete may go on.
        if (!IsDiagramIndex(d) || dg.direction == 0 || dg.velocity != v) continue;
        const char* type = dg.dType >= 1 && dg.dType < kDTypeSlots ? g_dTypes[dg.dType].shortName : "";
        dias.AddString(plat::Format("%s %s %s", dg.trainNumber, type, dg.destText));
        ++diagramsListed_;
    }
}

// Shows the error box itself and returns true when there is no series, so callers just return.
bool VelocityTypeDialog::SeriesMissing() {
    if (g_seriesCount > 0) return false;
    plat::MessageBox(this, "形式データが存在しないため操作できません。\n先に、形式の導入を行ってください。\n", "データエラー",
                     plat::MB_OK);
    return true;
}

void VelocityTypeDialog::OnOK() {
    if (!editing_) plat::Dialog::OnOK();
}

bool VelocityTypeDialog::OnCommand(unsigned id, int code) {
    if (id == IDC_VELOCITY_LIST) {
        if (code == plat::CBN_SELCHANGE && !editing_) {
            const int line = GetComboBox(IDC_VELOCITY_LIST).GetCurSel();
            // Without a selection the line is negative and the shown type stays as it was.
            if (line >= 0) shown_ = line + 1;
            Refresh();
        }
        return true;
    }
    if (code != plat::BN_CLICKED) return plat::Dialog::OnCommand(id, code);
    switch (id) {
        case IDC_VELOCITY_ADD: OnAdd(); return true;
        case IDC_VELOCITY_DELETE: OnDelete(); return true;
        case IDC_VELOCITY_EDIT: OnStartEditing(); return true;
        case IDC_VELOCITY_APPLY: OnApply(); return true;
        case IDC_VELOCITY_ABANDON: OnAbandon(); return true;
        default: return plat::Dialog::OnCommand(id, code);
    }
}

void VelocityTypeDialog::OnStartEditing() {
    if (SeriesMissing() || !IsVelocity(shown_)) return;
    editing_ = shown_;
    Refresh();
}

void VelocityTypeDialog::OnAdd() {
    if (SeriesMissing()) return;
    // The new record is prepared one past the end and g_velocityCount is not raised yet. With 5
    // types, slot 6 is edited; abandoning leaves the count at 5, and the next addition initialises
    // slot 6 again.
    const int n = g_velocityCount + 1;
    if (n >= kVelocitySlots) {
        plat::MessageBox(this, "これ以上は追加できません。", "操作エラー", plat::MB_OK);
        return;
    }
    InitVelocity(&g_velocities[n]);
    editing_ = n;
    Refresh();
}

void VelocityTypeDialog::OnApply() {
    if (!editing_) return;
    const double speed = std::strtod(GetDlgItemText(IDC_VELOCITY_MAX_SPEED).c_str(), nullptr);
    // "nan" reads as a number that is not below 0 either, and has no int to become.
    if (!(speed >= 0)) {
        plat::MessageBox(this, "最高速度は正の値しか指定できません。", "データエラー", plat::MB_OK);
        return;
    }
    Velocity& t = g_velocities[editing_];
    const int line = GetComboBox(IDC_VELOCITY_SERIES).GetCurSel();
    // With no line selected the record keeps its measuring series.
    if (line >= 0 && line < static_cast<int>(seriesOf_.size())) t.measuringSeries = seriesOf_[static_cast<std::size_t>(line)];
    // The cap comes before the cast, since a double beyond the range of int has no defined
    // conversion. 250000 becomes 100000, 12.7 becomes 12, and text without a number was read as 0.
    t.maxSpeed = speed > 100000 ? 100000 : static_cast<int>(speed);
    plat::CopyText(t.shortName, GetDlgItemText(IDC_VELOCITY_SHORT_NAME).c_str());
    plat::CopyText(t.name, GetDlgItemText(IDC_VELOCITY_NAME).c_str());
    // True only for an added type; this is the moment it becomes part of the table.
    if (editing_ > g_velocityCount) g_velocityCount = editing_;
    shown_ = editing_;
    editing_ = 0;
    changed_ = true;
    Refresh();
}

void VelocityTypeDialog::OnAbandon() {
    editing_ = 0;
    Refresh();
}

void VelocityTypeDialog::OnDelete() {
    // At least one type has to remain, which also makes shown_ = 1 valid after the deletion.
    if (g_velocityCount <= 1) {
        plat::MessageBox(this, "これ以上は削除できません。", "操作エラー", plat::MB_OK);
        return;
    }
    if (diagramsListed_ > 0) {
        plat::MessageBox(this, "この速度種別を適用しているダイヤがあるため、削除できません。", "操作エラー", plat::MB_OK);
        return;
    }
    if (!IsVelocity(shown_)) return;
    const std::string question =
        plat::Format("現在のデータ(%s)を削除します。\nよろしいですか？", g_velocities[shown_].name);
    if (plat::MessageBox(this, question.c_str(), "操作確認", plat::MB_OKCANCEL) != plat::IDOK) return;
    DeleteVelocityAt(shown_);
    changed_ = true;
    shown_ = 1;
    Refresh();
}
