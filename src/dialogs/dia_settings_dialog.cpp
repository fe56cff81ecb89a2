/*
 * Edits an existing dia, or gathers the values for a new one, with defaults taken from the
 * previous dia where there is one. The setters must be called before OnInitDialog, which settles
 * from them whether the start rail is fixed or chosen and which record supplies the defaults. For
 * a chosen rail, FillPositions rebuilds choices_ and its list whenever a filter changes, and OnOK
 * turns the selected line back into a rail. Start rail, start time and the stop/pass choice go
 * back to the caller through the getters, the rest into the record.
 */
#include "dialogs/dia_settings_dialog.h"

#include <cstdlib>
#include <cstring>

#include "app/dia_edit/dia_edit_common.h"
#include "dialogs/dialog_numbers.h"
#include "dialogs/time_fields.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/station.h"
#include "model/target.h"
#include "model/track_conflict.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "resources/dia_edit_dialog_ids.h"
#include "services/run_state.h"

namespace {
}

DiaSettingsDialog::DiaSettingsDialog(plat::Window* parent)
    : plat::Dialog(IDD_DIA_SETTINGS, parent), choices_(g_railCount) {}

void DiaSettingsDialog::SetDiagram(int dia) {
    dia_ = dia;
    // An existing dia starts where its first event is. The non-zero rail later makes OnInitDialog
    // lock the position controls.
    if (diaedit::InUse(dia)) startRail_ = FirstDEvent(g_diagrams[dia].events)->rail;
}

// A dia with a pattern template keeps its train number and destination: OnInitDialog restricts
// those controls and OnOK skips the fields.
bool DiaSettingsDialog::IsPatternModel() const { return diaedit::InUse(dia_) && g_diagrams[dia_].patternTemplate != 0; }

bool DiaSettingsDialog::OnInitDialog() {
    // Decided once, since OnOK may overwrite startRail_; 0 means that no rail was given and the
    // user picks one.
    railGiven_ = startRail_ != 0;
    const Diagram* dia = diaedit::InUse(dia_) ? &g_diagrams[dia_] : nullptr;
    // Source of the defaults for type, crew and velocity: the dia itself, otherwise the previous
    // one, otherwise none. Destination, nickname and remarks come only from the dia itself.
    const Diagram* model = dia ? dia : (diaedit::InUse(previous_) ? &g_diagrams[previous_] : nullptr);
    LimitDlgItemText(IDC_DS_TRAIN_NUMBER, 20);
    if (dia && !IsPatternModel()) SetDlgItemText(IDC_DS_TRAIN_NUMBER, dia->trainNumber);
    SetDlgItemReadOnly(IDC_DS_TRAIN_NUMBER, IsPatternModel());

    // With neither a dia nor a work record there is nowhere to store these settings, so only
    // position and time are filled in.
    if (dia || work_) {
        plat::ComboBox types = GetComboBox(IDC_DS_TRAIN_TYPE);
        types.ResetContent();
        for (int t = 1; t <= g_dTypeLast && t < kDTypeSlots; ++t) types.AddString(g_dTypes[t].name);
        types.SetCurSel(model && model->dType >= 1 && model->dType <= g_dTypeLast ? model->dType - 1 : 0);

        plat::ComboBox dest = GetComboBox(IDC_DS_DESTINATION);
        dest.ResetContent();
        std::string first;
        if (dia) {
            const int t = std::abs(dia->destTarget);
            if (dia->destTarget == 0 || !IsTargetIndex(t) || std::strcmp(dia->destText, g_targets[t].shortName) != 0)
                first = dia->destText;
        }
        dest.AddString(first);
        CheckDlgButton(IDC_DS_DESTINATION_AUTO, dia && dia->destTarget == 0 ? plat::BST_UNCHECKED : plat::BST_CHECKED);
        if (!IsPatternModel())
            for (int s = 1; s <= g_stationCount; ++s) dest.AddString(g_stations[s].name);
        dest.SetCurSel(dia && dia->destTarget >= 1 && dia->destTarget < dest.GetCount() ? dia->destTarget : 0);

        plat::ComboBox crew = GetComboBox(IDC_DS_CREW);
        crew.ResetContent();
        // The crew list stays empty in this mode, so OnOK must leave the stored crew alone as
        // well.
        if (g_wdiaMode) {
            EnableDlgItem(IDC_DS_CREW, false);
        } else {
            crew.AddString("ワンマン");
            for (int c = 1; c <= 10; ++c) crew.AddString(plat::Format("車掌%d人", c));
            // The line number is the crew value itself: 0 is ワンマン, 2 is two 車掌. Without a usable
            // model the default is 1.
            crew.SetCurSel(model && model->crew >= 0 && model->crew <= 10 ? model->crew : 1);
        }

        plat::ComboBox velocity = GetComboBox(IDC_DS_VELOCITY);
        velocity.ResetContent();
        for (int v = 1; v <= g_velocityCount && v < kVelocitySlots; ++v) velocity.AddString(g_velocities[v].name);
        int v = 0;
        if (model && model->velocity >= 1 && model->velocity <= g_velocityCount) {
            v = model->velocity - 1;
        } else if (series_) {
            for (int k = 1; k <= g_velocityCount && k < kVelocitySlots; ++k)
                if (g_velocities[k].measuringSeries == series_) {
                    v = k - 1;
                    break;
                }
        }
        velocity.SetCurSel(v);
        if (dia && dia->appliedPattern) EnableDlgItem(IDC_DS_VELOCITY, false);

        const bool coupled = dia && (dia->frontCoupled || dia->rearCoupled);
        EnableDlgItem(IDC_DS_COUPLED_ALL, coupled);
        if (coupled) CheckDlgButton(IDC_DS_COUPLED_ALL, dia->coupledApplyAll ? plat::BST_CHECKED : plat::BST_UNCHECKED);
        if (dia) {
            SetDlgItemText(IDC_DS_NICKNAME, dia->nickname);
            // A number of 0 is shown as an empty edit, and ScanNumber turns an empty edit back
            // into 0.
            SetDlgItemText(IDC_DS_NICKNAME_NUMBER, dia->carNumber ? plat::Format("%d", dia->carNumber) : "");
            SetDlgItemText(IDC_DS_REMARKS, dia->remarks);
        }
    }
    // One byte less than the 64 and 256 that OnOK passes when it copies these fields.
    LimitDlgItemText(IDC_DS_NICKNAME, 63);
    LimitDlgItemText(IDC_DS_REMARKS, 255);

    plat::ComboBox targets = GetComboBox(IDC_DS_TARGET_FILTER);
    targets.ResetContent();
    targets.AddString("駅限定");
    for (int t = 1; t <= g_targetCount; ++t) targets.AddString(g_targets[t].name);
    targets.SetCurSel(0);
    plat::ComboBox directions = GetComboBox(IDC_DS_DIRECTION_FILTER);
    directions.ResetContent();
    for (const char* s : {"方向限定", "上り限定", "下り限定"}) directions.AddString(s);
    directions.SetCurSel(0);

    int time = g_simTime;
    if (dia) time = FirstDEvent(g_diagrams[dia_].events)->time;
    else if (previous_) time = startTime_;
    SetTimeFields(*this, IDC_TIME_HOURS, IDC_TIME_MINUTES, IDC_TIME_SECONDS, time);

    // The current member value serves as the default when the ini has no such key.
    changeStopPass_ = settingsIni_.empty()
                          ? changeStopPass_
                          : plat::GetPrivateProfileInt("DiagramInfo", "ChangeStopPass", changeStopPass_, settingsIni_.c_str());
    CheckDlgButton(IDC_DS_CHANGE_STOP_PASS, changeStopPass_ ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    FillPositions();
    return true;
}

void DiaSettingsDialog::FillPositions() {
    plat::ComboBox list = GetComboBox(IDC_DS_START_RAIL);
    list.ResetContent();
    // A given rail is shown as the only line and can't be changed, so the filters are disabled too
    // and choices_ isn't filled.
    if (railGiven_) {
        list.AddString(IsRailIndex(startRail_) ? g_rails[startRail_].name : "");
        list.SetCurSel(0);
        for (int id : {IDC_DS_START_RAIL, IDC_DS_TARGET_FILTER, IDC_DS_DIRECTION_FILTER}) EnableDlgItem(id, false);
        return;
    }
    choices_.CollectStartRails(targetFilter_, directionFilter_);
    for (int r : choices_.rails()) list.AddString(g_rails[r].name);
    // Keeps the list from being blank. This line has no entry in choices_, so OK is disabled below
    // before OnOK could look it up.
    if (choices_.count() == 0) list.AddString("配置可能位置なし");
    list.SetCurSel(0);
    EnableDlgItem(1, choices_.count() > 0);
}

bool DiaSettingsDialog::OnCommand(unsigned id, int code) {
    if (id == IDC_DS_TARGET_FILTER && code == plat::CBN_SELCHANGE) {
        const int sel = GetComboBox(IDC_DS_TARGET_FILTER).GetCurSel();
        targetFilter_ = sel > 0 ? sel : 0;
        FillPositions();
        return true;
    }
    if (id == IDC_DS_DIRECTION_FILTER && code == plat::CBN_SELCHANGE) {
        const int sel = GetComboBox(IDC_DS_DIRECTION_FILTER).GetCurSel();
        directionFilter_ = sel == 1 ? UpDirection() : sel == 2 ? DownDirection() : 0;
        FillPositions();
        return true;
    }
    if (id == IDC_DS_DESTINATION_AUTO && code == plat::BN_CLICKED) {
        // At once, even when the dialog is cancelled afterwards.
        if (IsDlgButtonChecked(IDC_DS_DESTINATION_AUTO) && diaedit::InUse(dia_)) {
            Diagram& dia = g_diagrams[dia_];
            const int oldTarget = dia.destTarget;
            char oldText[sizeof dia.destText];
            // Copied because the call below works on the same record; without the old values a
            // real change couldn't be told from a repeat.
            std::memcpy(oldText, dia.destText, sizeof oldText);
            AutoSetDestination(dia_);
            // The destination is saved with the dia, whatever the dialog's end.
            if (dia.destTarget != oldTarget || std::strncmp(dia.destText, oldText, sizeof oldText) != 0)
                MarkDataModified(0);
            const int t = dia.destTarget;
            plat::ComboBox dest = GetComboBox(IDC_DS_DESTINATION);
            if (t >= 0 && t < dest.GetCount()) dest.SetCurSel(t);
        }
        return true;
    }
    return plat::Dialog::OnCommand(id, code);
}

void DiaSettingsDialog::OnOK() {
    int time = 0;
    // Checked before anything is written, so a bad time leaves the record unchanged and the dialog
    // open.
    if (!GetCheckedTimeFields(*this, IDC_TIME_HOURS, IDC_TIME_MINUTES, IDC_TIME_SECONDS, 0, kLatestDialogTime, &time)) return;
    const bool existing = diaedit::InUse(dia_);
    Diagram* record = existing ? &g_diagrams[dia_] : work_;
    if (record) {
        const bool model = IsPatternModel();
        if (!model) diaedit::CopyField(record->trainNumber, sizeof record->trainNumber, GetDlgItemText(IDC_DS_TRAIN_NUMBER).c_str());
        record->dType = GetComboBox(IDC_DS_TRAIN_TYPE).GetCurSel() + 1;
        if (!model) {
            if (!IsDlgButtonChecked(IDC_DS_DESTINATION_AUTO)) {
                record->destTarget = 0;
            } else {
                const int sel = GetComboBox(IDC_DS_DESTINATION).GetCurSel();
                // The text entry: an index already negative stays so.
                if (sel <= 0) record->destTarget = record->destTarget == 0 ? 1 : -std::abs(record->destTarget);
                else record->destTarget = sel;
            }
            diaedit::CopyField(record->destText, 21, GetDlgItemText(IDC_DS_DESTINATION).c_str());
        }
        if (!g_wdiaMode) record->crew = GetComboBox(IDC_DS_CREW).GetCurSel();
        record->velocity = GetComboBox(IDC_DS_VELOCITY).GetCurSel() + 1;
        diaedit::CopyField(record->nickname, 64, GetDlgItemText(IDC_DS_NICKNAME).c_str());
        record->carNumber = dialogs::ScanNumber(GetDlgItemText(IDC_DS_NICKNAME_NUMBER));
        diaedit::CopyField(record->remarks, 256, GetDlgItemText(IDC_DS_REMARKS).c_str());
        record->coupledApplyAll = IsDlgButtonChecked(IDC_DS_COUPLED_ALL) ? 1 : 0;
    }
    // Runs after the fields are stored so that it works with the new values. A work record has no
    // dia number to pass.
    if (existing) SyncCoupledDiagrams(dia_);
    // Must come before choices_.Free() below, since the line is looked up in that list.
    if (!railGiven_) startRail_ = choices_.at(GetComboBox(IDC_DS_START_RAIL).GetCurSel());
    startTime_ = time;
    changeStopPass_ = IsDlgButtonChecked(IDC_DS_CHANGE_STOP_PASS) ? 1 : 0;
    if (!settingsIni_.empty())
        plat::WritePrivateProfileString("DiagramInfo", "ChangeStopPass", plat::Format("%d", changeStopPass_).c_str(),
                                        settingsIni_.c_str());
    choices_.Free();
    EndDialog(plat::IDOK);
}

void DiaSettingsDialog::OnCancel() {
    choices_.Free();
    EndDialog(plat::IDCANCEL);
}
