/*
 * Narrows a table of dias by mode, unit, direction and search text and lets the user pick one. The
 * criteria live in selection_; a changed filter updates it and calls Rebuild, which refills the
 * dia list together with shown_ and then calls FillStops for the stop list together with rowDias_.
 * Line i of a list belongs to entry i of its vector, so the two must be refilled together. OK
 * leaves the choice in result_ and closes, except in mode 2, where it clears the dia and stays
 * open.
 */
#include "dialogs/dia_select_dialog.h"

#include "model/diagram.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/dia_edit_dialog_ids.h"

namespace {

// Texts and enabled controls for one mode. kModes is indexed by the mode itself, so its entry 0 is
// only a filler.
struct ModeLook {
    const char* caption;
    const char* ok;
    bool unitFilter, directionFilter, firstDia, firstTrains;
};

const ModeLook kModes[8] = {
    {"", "", false, false, false, false},
    {"ダイヤ編集", "編集", true, true, true, false},
    {"臨時ダイヤ削除", "削除", false, true, false, false},
    {"初期ダイヤ選択", "選択", false, false, false, false},
    {"ダイヤ表示", "表示", true, true, true, false},
    {"運用変更", "選択", false, true, false, false},
    {"次運用選択", "選択", false, false, false, true},
    {"併合選択", "選択", false, false, false, false},
};

}  // namespace

DiaSelectDialog::DiaSelectDialog(plat::Window* parent, Diagram* table, int count, int mode, int train, int referenceDia,
                                 int direction, const DEvent* referenceEvents)
    : plat::Dialog(IDD_DIA_SELECT, parent) {
    selection_.table = table;
    selection_.count = count;
    // A mode outside 1 to 7 is treated as 1, which keeps the index into kModes in range.
    selection_.mode = mode >= 1 && mode <= 7 ? mode : 1;
    selection_.train = train;
    selection_.referenceDia = referenceDia;
    selection_.direction = direction;
    selection_.referenceEvents = referenceEvents;
}

bool DiaSelectDialog::OnInitDialog() {
    const ModeLook& look = kModes[selection_.mode];
    SetWindowText(look.caption);
    SetDlgItemText(1, look.ok);
    SetDlgItemText(2, "終了");
    plat::ComboBox units = GetComboBox(IDC_SEL_UNIT_FILTER);
    units.ResetContent();
    if (look.unitFilter) {
        units.AddString("列車限定なし");
        for (int u = 1; u <= g_unitCount; ++u) units.AddString(plat::Format("%s編成", g_units[u].name));
    } else {
        units.AddString("列車限定");
    }
    units.SetCurSel(0);
    EnableDlgItem(IDC_SEL_UNIT_FILTER, look.unitFilter);
    plat::ComboBox dirs = GetComboBox(IDC_SEL_DIRECTION_FILTER);
    dirs.ResetContent();
    if (look.directionFilter)
        for (const char* s : {"方向限定", "上り限定", "下り限定"}) dirs.AddString(s);
    else
        dirs.AddString("方向限定なし");
    dirs.SetCurSel(0);
    EnableDlgItem(IDC_SEL_DIRECTION_FILTER, look.directionFilter);
    EnableDlgItem(IDC_SEL_FIRST_DIA, look.firstDia);
    EnableDlgItem(IDC_SEL_FIRST_TRAINS, look.firstTrains);
    if (look.firstTrains) CheckDlgButton(IDC_SEL_FIRST_TRAINS, plat::BST_CHECKED);
    // Must be set before Rebuild, which reads it and may turn it off again in mode 6.
    selection_.firstTrainsOnly = look.firstTrains;
    Rebuild();
    if (shown_.empty()) {
        plat::MessageBox(this, "該当するダイヤは見つかりませんでした。\n", "該当なし", plat::MB_OK | plat::MB_ICONINFORMATION);
        // result_ is still 0 here, so the caller finds no dia selected.
        EndDialog(plat::IDCANCEL);
    }
    return true;
}

void DiaSelectDialog::Rebuild() {
    // The search text is read from the edit on each call, so a caller only has to change the edit.
    selection_.search = GetDlgItemText(IDC_SEL_SEARCH);
    // No first train at the end of the reference dia: every dia that departs there, and the box
    // says so.
    if (selection_.mode == 6 && selection_.firstTrainsOnly && selection_.Candidates().empty()) {
        selection_.firstTrainsOnly = false;
        CheckDlgButton(IDC_SEL_FIRST_TRAINS, plat::BST_UNCHECKED);
    }
    // Mode 2 offers the direction filter but lists every candidate.
    const int direction = selection_.directionFilter;
    if (selection_.mode == 2) selection_.directionFilter = 0;
    shown_ = selection_.Shown();
    // Put back so that the filter still agrees with the combo box after the list was made without
    // it.
    selection_.directionFilter = direction;
    plat::ComboBox list = GetComboBox(IDC_SEL_DIAS);
    list.ResetContent();
    for (int d : shown_) list.AddString(DiaChoiceText(selection_.table[d]));
    list.SetCurSel(shown_.empty() ? -1 : 0);
    // Control 1 is the OK button; with an empty list there is nothing to confirm.
    EnableDlgItem(1, !shown_.empty());
    FillStops();
}

int DiaSelectDialog::Selected() const {
    const int i = const_cast<DiaSelectDialog*>(this)->GetComboBox(IDC_SEL_DIAS).GetCurSel();
    // Turns the list line into a dia number; 0 stands for no selection, which callers test for.
    return i >= 0 && i < static_cast<int>(shown_.size()) ? shown_[i] : 0;
}

void DiaSelectDialog::FillStops() {
    plat::ListBox stops = GetListBox(IDC_SEL_STOPS);
    stops.ResetContent();
    // Cleared together with the list, before the early return, so that no row keeps a dia from the
    // previous selection.
    rowDias_.clear();
    const int d = Selected();
    if (!d) return;
    for (const DiaStopRow& row : DiaStopRows(selection_.table, selection_.count, d)) {
        stops.AddString(row.text);
        rowDias_.push_back(row.dia);
    }
}

bool DiaSelectDialog::OnCommand(unsigned id, int code) {
    switch (id) {
    case IDC_SEL_DIAS:
        if (code == plat::CBN_SELCHANGE) FillStops();
        return true;
    case IDC_SEL_UNIT_FILTER:
        if (code == plat::CBN_SELCHANGE) {
            const int sel = GetComboBox(IDC_SEL_UNIT_FILTER).GetCurSel();
            selection_.unitFilter = sel > 0 ? sel : 0;
            Rebuild();
        }
        return true;
    case IDC_SEL_DIRECTION_FILTER:
        if (code == plat::CBN_SELCHANGE) {
            const int sel = GetComboBox(IDC_SEL_DIRECTION_FILTER).GetCurSel();
            selection_.directionFilter = sel == 1 ? UpDirection() : sel == 2 ? DownDirection() : 0;
            Rebuild();
        }
        return true;
    case IDC_SEL_SEARCH:
        if (code == plat::EN_CHANGE) Rebuild();
        return true;
    case IDC_SEL_FIRST_TRAINS:
        if (code == plat::BN_CLICKED) {
            selection_.firstTrainsOnly = IsDlgButtonChecked(IDC_SEL_FIRST_TRAINS) != 0;
            Rebuild();
        }
        return true;
    case IDC_SEL_STOPS:
        if (code == plat::LBN_DBLCLK) {
            const int row = GetListBox(IDC_SEL_STOPS).GetCurSel();
            // A double click on a stop row jumps to the dia of that row. If the filters hide that
            // dia it isn't in shown_, and the selection stays where it is.
            if (row >= 0 && row < static_cast<int>(rowDias_.size()))
                for (size_t i = 0; i < shown_.size(); ++i)
                    if (shown_[i] == rowDias_[row]) {
                        GetComboBox(IDC_SEL_DIAS).SetCurSel(static_cast<int>(i));
                        FillStops();
                        break;
                    }
        }
        return true;
    case IDC_SEL_FIRST_DIA:
        if (code == plat::BN_CLICKED) {
            const int d = Selected();
            // Taken once, before the Rebuild below moves the selection to the first line, so that
            // the second search still looks for the same unit.
            const int unit = d ? selection_.table[d].unit : 0;
            // Selects the dia that the unit is assigned to and reports whether it was listed. A
            // unit whose diagram is 0 matches nothing.
            auto select = [&]() {
                const int current = IsUnitIndex(unit) ? g_units[unit].diagram : 0;
                for (size_t i = 0; i < shown_.size(); ++i)
                    if (shown_[i] == current && current) {
                        GetComboBox(IDC_SEL_DIAS).SetCurSel(static_cast<int>(i));
                        FillStops();
                        return true;
                    }
                return false;
            };
            bool found = IsUnitIndex(unit) && select();
            if (IsUnitIndex(unit) && !found) {
                // Not among the shown ones: every direction, no search, and once more.
                SetDlgItemText(IDC_SEL_SEARCH, "");
                GetComboBox(IDC_SEL_DIRECTION_FILTER).SetCurSel(0);
                // The field is set beside the combo box because Rebuild reads the field, not the
                // control.
                selection_.directionFilter = 0;
                Rebuild();
                found = select();
            }
            if (!found)
                plat::MessageBox(this, "このダイヤは、運用が設定されていません。", "操作エラー", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        }
        return true;
    default: break;
    }
    return plat::Dialog::OnCommand(id, code);
}

void DiaSelectDialog::OnOK() {
    result_ = Selected();
    if (selection_.mode == 2) {
        if (result_) {
            ClearDiagram(result_);
            MarkDataModified(1);
        }
        // Again in table order, without search or sort; a later change of search or filter
        // sorts again.
        selection_.sorted = false;
        SetDlgItemText(IDC_SEL_SEARCH, "");
        Rebuild();
        selection_.sorted = true;
        // No EndDialog here: the dialog stays open so that further dias can be deleted.
        return;
    }
    EndDialog(plat::IDOK);
}
