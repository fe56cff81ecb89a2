/*
 * Moves dia settings into dialog controls and back into the program's data on OK. The first dialog
 * works on global text directly, the second on a DiaSetting that the caller supplies and must keep
 * alive while the dialog is open. The second has two phases: a unit is typed or picked first, then
 * the switch button rebuilds both time lists as multiples of that unit. OK is enabled only in the
 * second phase, because a list line means a time only together with the unit it was built from.
 */
#include "dialogs/dia_property_dialog.h"

#include <cstdlib>

#include "model/settings.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/dia_dialog_ids.h"

DiaPropertyDialog::DiaPropertyDialog(plat::Window* parent) : plat::Dialog(IDD_DIA_PROPERTY, parent) {}

bool DiaPropertyDialog::OnInitDialog() {
    // One byte of kSettingTextSize stays free for the terminator.
    LimitDlgItemText(IDC_DIA_COMMENT, kSettingTextSize - 1);
    SetDlgItemText(IDC_DIA_COMMENT, g_diaSetting.dia_comment);
    SetDlgItemText(IDC_DIA_MAP_NAME, g_mapName);
    SetDlgItemText(IDC_DIA_TITLE, g_diaSetting.DiaTitle);
    EnableDlgItem(IDC_DIA_MAP_NAME, false);
    EnableDlgItem(IDC_DIA_MAP_CODE, false);
    return true;
}

void DiaPropertyDialog::OnOK() {
    plat::CopyText(g_diaSetting.dia_comment, GetDlgItemText(IDC_DIA_COMMENT).c_str());
    plat::CopyText(g_mapName, GetDlgItemText(IDC_DIA_MAP_NAME).c_str());
    plat::CopyText(g_diaSetting.DiaTitle, GetDlgItemText(IDC_DIA_TITLE).c_str());
    EndDialog(plat::IDOK);
}

namespace {

const int kUnitChoices[] = {1, 2, 5, 10, 15, 20, 30, 60};
constexpr int kLongestStandardTime = 3600;

}  // namespace

DiaTimeUnitDialog::DiaTimeUnitDialog(plat::Window* parent, DiaSetting* setting)
    : plat::Dialog(IDD_DIA_TIME_UNIT, parent), setting_(setting) {}

bool DiaTimeUnitDialog::OnInitDialog() {
    plat::ComboBox unit = GetComboBox(IDC_UNIT_TIME);
    unit.ResetContent();
    unit.AddString(plat::Format("%d", setting_->unit));
    for (int u : kUnitChoices) unit.AddString(plat::Format("%d", u));
    unit.SetCurSel(0);
    SetUnitMode(true);
    return true;
}

bool DiaTimeUnitDialog::OnCommand(unsigned id, int code) {
    if (id == IDC_UNIT_SWITCH && code == plat::BN_CLICKED) {
        SetUnitMode(!unitMode_);
        return true;
    }
    return plat::Dialog::OnCommand(id, code);
}

void DiaTimeUnitDialog::SetUnitMode(bool unitMode) {
    unitMode_ = unitMode ? 1 : 0;
    EnableDlgItem(IDC_UNIT_TIME, unitMode);
    EnableDlgItem(IDC_UNIT_STOP_TIME, !unitMode);
    EnableDlgItem(IDC_UNIT_TURNAROUND_TIME, !unitMode);
    EnableDlgItem(plat::IDOK, !unitMode);
    if (!unitMode) RebuildLists();
}

long DiaTimeUnitDialog::TypedUnit() const { return std::strtol(GetDlgItemText(IDC_UNIT_TIME).c_str(), nullptr, 10); }

void DiaTimeUnitDialog::RebuildLists() {
    const long u = TypedUnit();
    plat::ComboBox stop = GetComboBox(IDC_UNIT_STOP_TIME);
    plat::ComboBox turn = GetComboBox(IDC_UNIT_TURNAROUND_TIME);
    stop.ResetContent();
    turn.ResetContent();
    stop.AddString("通過");
    if (u < 1) return;  // no step: only 通過, and OK refuses the unit
    // With a unit of 15 the stop list holds 通過, 15, 30 and so on up to 3600, the turnaround list
    // the same without 通過.
    for (long t = u; t <= kLongestStandardTime; t += u) {
        const std::string line = plat::Format("%ld秒", t);
        stop.AddString(line);
        turn.AddString(line);
    }
    stop.SetCurSel(static_cast<int>(setting_->standard / u));
    turn.SetCurSel(static_cast<int>(setting_->reverse / u - 1));
}

void DiaTimeUnitDialog::OnOK() {
    // In unit mode the lists may be unfilled or belong to an earlier unit, so their lines can't be
    // turned into times.
    if (unitMode_) return;
    const long u = TypedUnit();
    if (u < 1 || u > 100800) {
        plat::MessageBox(this, "時刻が不正です。再設定して下さい。\n", "入力データエラー", plat::MB_OK);
        return;
    }
    setting_->unit = static_cast<int>(u);
    // Each value is a multiple of the unit already, so rounding it down to the unit keeps it. A
    // list without a selected line (a unit above an hour) keeps the time it had.
    const int stopLine = GetComboBox(IDC_UNIT_STOP_TIME).GetCurSel();
    if (stopLine >= 0) setting_->standard = static_cast<int>(u * stopLine);
    const int turnLine = GetComboBox(IDC_UNIT_TURNAROUND_TIME).GetCurSel();
    if (turnLine >= 0) setting_->reverse = static_cast<int>(u * (turnLine + 1));
    EndDialog(plat::IDOK);
}
