/*
 * Edits the entries of g_dPatterns in two dialogs and supplies the combo helpers both share. A
 * combo is always paired with an items vector that gives the pattern of each entry;
 * FillDiaPatternCombo builds the two together and SelectedDiaPattern reads them back. The list
 * dialog opens the settings dialog for one pattern and refills its combo after an OK. Changes go
 * straight into the global tables and are followed by MarkDataModified.
 */
#include "dialogs/dia_pattern_dialog.h"

#include <cstdlib>

#include "app/dia_edit/dia_edit_controller.h"
#include "dialogs/dialog_numbers.h"
#include "dialogs/time_fields.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/rail.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/pattern_dialog_ids.h"

namespace {

// A pattern, or the slot after the last one that a registration fills before it counts it.
bool IsPatternSlot(int p) { return IsDiaPattern(p) || (p == g_dPatternCount + 1 && p >= 1 && p < kDPatternSlots); }

// The events belong to the pattern's template diagram. Null means the slot or the diagram is
// invalid, or the diagram has no events.
DEvent* OwnEvents(int p) {
    if (!IsPatternSlot(p)) return nullptr;
    const int d = g_dPatterns[p].templateDiagram;
    return IsDiagramIndex(d) ? g_diagrams[d].events : nullptr;
}

// 0 stands for no target and covers a null event, the end marker and an invalid rail alike.
int TargetOf(const DEvent* e) { return e && e->kind != DEV_END && IsRailIndex(e->rail) ? g_rails[e->rail].target : 0; }

}  // namespace

bool IsDiaPattern(int p) { return IsDPatternIndex(p); }

void FillDiaPatternCombo(plat::ComboBox combo, std::vector<int>* items, int chosen, const std::function<bool(int p)>& keep) {
    combo.ResetContent();
    // Item 0 is pattern 0, matching the "none" entry added next.
    items->assign(1, 0);
    combo.AddString("パターンなし");
    combo.SetCurSel(0);
    for (int p = 1; IsDiaPattern(p); ++p) {
        // Skipping makes item and pattern numbers differ: if only 2 and 5 are kept, items is {0,
        // 2, 5} and pattern 5 is item 2.
        if (keep && !keep(p)) continue;
        combo.AddString(DiaPatternLabel(p));
        items->push_back(p);
        // If the chosen pattern was filtered out or does not exist, the selection stays on the
        // first item.
        if (p == chosen) combo.SetCurSel(static_cast<int>(items->size()) - 1);
    }
}

int SelectedDiaPattern(plat::ComboBox combo, const std::vector<int>& items) {
    const int i = combo.GetCurSel();
    return i >= 0 && i < static_cast<int>(items.size()) ? items[i] : 0;
}

std::string DiaPatternLabel(int p) {
    if (!IsDiaPattern(p)) return "";
    return plat::Format("<%s> %s", g_dPatterns[p].shortName, g_dPatterns[p].name);
}

int DiaPatternStartTarget(int p) { return TargetOf(FirstDEvent(OwnEvents(p))); }
int DiaPatternEndTarget(int p) { return TargetOf(LastDEvent(OwnEvents(p))); }

// ---- ダイヤパターン設定 ----

DiaPatternDialog::DiaPatternDialog(int pattern, plat::Window* parent)
    : plat::Dialog(IDD_DIA_PATTERN, parent), pattern_(pattern) {}

bool DiaPatternDialog::OnInitDialog() {
    // The slot after the last pattern is accepted too, so a pattern being registered can be edited
    // before it is counted.
    if (!IsPatternSlot(pattern_)) {
        EndDialog(plat::IDCANCEL);
        return true;
    }
    const DPattern& p = g_dPatterns[pattern_];
    LimitDlgItemText(IDC_DP_SHORT_NAME, static_cast<int>(sizeof p.shortName) - 1);
    // One less than the 256 bytes OnOK copies, leaving room for the terminator.
    LimitDlgItemText(IDC_DP_NAME, 255);
    SetDlgItemText(IDC_DP_SHORT_NAME, p.shortName);
    SetDlgItemText(IDC_DP_NAME, p.name);
    // The interval is held in seconds: 125 is shown as 02 and 05.
    SetDlgItemText(IDC_DP_INTERVAL_MINUTES, plat::Format("%02d", p.interval / 60));
    SetDlgItemText(IDC_DP_INTERVAL_SECONDS, plat::Format("%02d", p.interval % 60));
    SetTimeFields(*this, IDC_PT_HOURS, IDC_PT_MINUTES, IDC_PT_SECONDS, p.baseTime);
    // Only patterns that start at the target where this one ends can follow it. If the end is
    // unknown (0), only the "none" entry is offered.
    const int end = DiaPatternEndTarget(pattern_);
    FillDiaPatternCombo(GetComboBox(IDC_DP_PATTERNS), &items_, p.nextPattern,
                        [end](int i) { return end != 0 && DiaPatternStartTarget(i) == end; });
    return true;
}

void DiaPatternDialog::OnOK() {
    // The fields are held to the range of an int, so their seconds cannot wrap into range.
    const long long interval = static_cast<long long>(dialogs::ReadNumber(*this, IDC_DP_INTERVAL_MINUTES)) * 60 +
                               dialogs::ReadNumber(*this, IDC_DP_INTERVAL_SECONDS);
    // The total is checked, not each field: 1 minute and 90 seconds give 150, shown as 02 and 30
    // next time.
    if (interval < 0 || interval > kLatestDialogTime) {
        ReportBadTime(*this);
        return;
    }
    int base = 0;
    // The last check that can fail. Nothing in the pattern is written before it, so a bad time
    // leaves the entry unchanged.
    if (!GetCheckedTimeFields(*this, IDC_PT_HOURS, IDC_PT_MINUTES, IDC_PT_SECONDS, 0, kLatestDialogTime, &base)) return;
    DPattern& p = g_dPatterns[pattern_];
    plat::CopyText(p.shortName, sizeof p.shortName, GetDlgItemText(IDC_DP_SHORT_NAME));
    plat::CopyText(p.name, 256, GetDlgItemText(IDC_DP_NAME));
    p.interval = static_cast<int>(interval);
    p.baseTime = base;
    p.nextPattern = SelectedDiaPattern(GetComboBox(IDC_DP_PATTERNS), items_);
    MarkDataModified(0);  // the patterns are saved with the dia
    EndDialog(plat::IDOK);
}

// ---- パターン一覧 ----

DiaPatternListDialog::DiaPatternListDialog(int dia, plat::Window* parent, DiaEditController* controller)
    : plat::Dialog(IDD_DIA_PATTERN_LIST, parent),
      dia_(dia),
      selected_(IsDiagramIndex(dia) ? g_diagrams[dia].appliedPattern : 0),
      parent_(parent),
      controller_(controller) {}

bool DiaPatternListDialog::OnInitDialog() {
    FillList();
    return true;
}

void DiaPatternListDialog::FillList() { FillDiaPatternCombo(GetComboBox(IDC_DP_PATTERNS), &items_, selected_); }

int DiaPatternListDialog::Chosen() {
    const int p = SelectedDiaPattern(GetComboBox(IDC_DP_PATTERNS), items_);
    // Pattern 0 is the "none" entry, so picking it gets the same message as having no selection.
    if (!p)
        plat::MessageBox(this, "情報を設定するパターンが選択されていません。\n", "パターン選択エラー",
                         plat::MB_OK | plat::MB_ICONEXCLAMATION);
    return p;
}

void DiaPatternListDialog::OnOK() {
    // Stored before the check, so selected_ follows the combo, and may become 0, even when the
    // dialog stays open.
    selected_ = SelectedDiaPattern(GetComboBox(IDC_DP_PATTERNS), items_);
    if (Chosen()) EndDialog(plat::IDOK);
}

void DiaPatternListDialog::OnInfo() {
    const int p = Chosen();
    if (!p) return;
    DiaPatternDialog info(p, this);
    // An OK may have changed the names, so the labels have to be built again.
    if (info.DoModal() == plat::IDOK) FillList();
}

void DiaPatternListDialog::OnDelete() {
    const int p = SelectedDiaPattern(GetComboBox(IDC_DP_PATTERNS), items_);
    selected_ = p;
    if (!Chosen()) return;
    // The dialog's own diagram is the template of this pattern, so deleting it would clear the
    // diagram being edited.
    if (IsDiagramIndex(dia_) && g_diagrams[dia_].patternTemplate == p) {
        plat::MessageBox(this, "このパターンは現在編集中のため削除できません。\n", "パターン選択エラー",
                         plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }
    const std::string question = plat::Format("ダイヤパターン：<%s> %sを削除します。よろしいですか？",
                                              g_dPatterns[p].shortName, g_dPatterns[p].name);
    if (plat::MessageBox(this, question.c_str(), "削除確認", plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) return;
    for (int d = 1; d <= g_diagramCount; ++d) {
        Diagram& dg = g_diagrams[d];
        if (dg.patternTemplate == p) {
            // The events are freed while the diagram still holds them; InitDiagram then resets it.
            FreeDEventList(&dg);
            InitDiagram(&dg);
        }
    }
    // References are cleared first, while the number p still means the pattern being deleted.
    ClearDPatternReferences(p);
    DeleteDPatternAt(p);
    MarkDataModified(0);
    selected_ = 0;
    // The controller may be null. The snapshot is taken after the deletion, so it records the
    // tables without the pattern.
    if (controller_) controller_->TakeUndoSnapshot();
    FillList();
}

bool DiaPatternListDialog::OnCommand(unsigned id, int code) {
    switch (id) {
        case IDC_DPL_INFO: OnInfo(); return true;
        case IDC_DPL_DELETE: OnDelete(); return true;
        // Everything but the two buttons goes to the base class.
        default: return plat::Dialog::OnCommand(id, code);
    }
}
