#include "dialogs/target_choice_dialogs.h"

#include "model/target.h"
#include "platform/sys/message_box.h"
#include "platform/ui/ui_types.h"
#include "resources/target_dialog_ids.h"

namespace {

int TargetCount() { return g_targets && g_targetCount > 0 ? g_targetCount : 0; }

// Every target's station name in index order, target `selected` chosen (none when out of range).
void FillTargets(plat::ComboBox combo, int selected) {
    combo.ResetContent();
    for (int t = 1; t <= TargetCount(); ++t) combo.AddString(g_targets[t].name);
    combo.SetCurSel(selected >= 1 && selected <= TargetCount() ? selected - 1 : -1);
}

// The chosen target, 0 with none.
int ChosenTarget(plat::ComboBox combo) {
    const int line = combo.GetCurSel();
    return line >= 0 && line < TargetCount() ? line + 1 : 0;
}

}  // namespace

// ---- 抽出設定 ----

const char* const ExtractDisplayDialog::kKindTexts[7] = {"抽出表示なし",   "対象経由列車",   "対象非経由列車",
                                                         "対象停車列車",   "対象非停車列車", "対象通過列車",
                                                         "対象非通過列車"};

ExtractDisplayDialog::ExtractDisplayDialog(plat::Window* parent) : plat::Dialog(IDD_EXTRACT_DISPLAY, parent) {}

bool ExtractDisplayDialog::OnInitDialog() {
    EnableDlgItem(plat::IDOK, TargetCount() > 0);
    FillTargets(GetComboBox(IDC_EX_TARGET), target_);
    plat::ComboBox kinds = GetComboBox(IDC_EX_KIND);
    kinds.ResetContent();
    for (const char* text : kKindTexts) kinds.AddString(text);
    kinds.SetCurSel(kind_ >= 0 && kind_ < 7 ? kind_ : -1);
    return true;
}

void ExtractDisplayDialog::OnOK() {
    // Enter reaches here with 設定 disabled. A filter on target 0 would match no dia at all.
    if (TargetCount() == 0) return;
    const int target = ChosenTarget(GetComboBox(IDC_EX_TARGET));
    const int kind = GetComboBox(IDC_EX_KIND).GetCurSel();
    if (kind < 0 || (!target && kind != 0)) return;
    if (target) target_ = target;
    kind_ = kind;
    EndDialog(plat::IDOK);
}

// ---- 先着列車抽出 ----

FirstArrivalExtractDialog::FirstArrivalExtractDialog(plat::Window* parent)
    : plat::Dialog(IDD_FIRST_ARRIVAL_EXTRACT, parent) {}

bool FirstArrivalExtractDialog::OnInitDialog() {
    EnableDlgItem(plat::IDOK, TargetCount() > 0);
    FillTargets(GetComboBox(IDC_FA_START), start_);
    FillTargets(GetComboBox(IDC_FA_END), end_);
    return true;
}

void FirstArrivalExtractDialog::OnOK() {
    // The search between target 0 and a station would mark dias on rails of no station.
    const int start = ChosenTarget(GetComboBox(IDC_FA_START)), end = ChosenTarget(GetComboBox(IDC_FA_END));
    if (!start || !end) return;
    start_ = start;
    end_ = end;
    EndDialog(plat::IDOK);
}

// ---- 基準駅選択 ----

BaseStationDialog::BaseStationDialog(plat::Window* parent) : plat::Dialog(IDD_BASE_STATION, parent) {}

bool BaseStationDialog::OnInitDialog() {
    EnableDlgItem(plat::IDOK, TargetCount() > 0);
    FillTargets(GetComboBox(IDC_BS_TARGET), base_);
    return true;
}

void BaseStationDialog::OnOK() {
    if (TargetCount() == 0) return;  // Enter with 設定 disabled
    base_ = ChosenTarget(GetComboBox(IDC_BS_TARGET));
    EndDialog(plat::IDOK);
}
