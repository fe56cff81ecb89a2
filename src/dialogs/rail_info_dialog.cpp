/*
 * Fills the controls once from the global rail, signal, target and point tables, then works only
 * on details_. The list lines carry no record number, so each action turns the selected line back
 * into a record by counting the chosen rail's records in table order. The side box decides which
 * rail that is. SetDetails belongs before the dialog opens, since OnInitDialog already lists the
 * table.
 */
#include "dialogs/rail_info_dialog.h"

#include <cstdlib>
#include <string>

#include "model/dia_check.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/signal_set.h"
#include "model/target.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"

// Places the rail and its twin by direction, whichever of the two was asked for: direction 1 goes
// left, anything else right. Index 0 stands for no rail, so a missing twin leaves its side 0 and a
// bad rail index leaves both 0.
RailInfoDialog::RailInfoDialog(plat::Window* parent, int rail) : plat::Dialog(IDD_RAIL_INFO, parent), rail_(rail) {
    if (const Rail* r = RailAt(rail)) {
        const int twin = IsRailIndex(r->twinRail) ? r->twinRail : 0;
        if (r->direction == 1) {
            left_ = rail, right_ = twin;
        } else {
            right_ = rail, left_ = twin;
        }
    }
}

namespace {

// The leading entry takes position 0, so a target's number is also its position in the box: target
// 3 sits at position 3. A selected value that is no target falls back to the leading entry.
void FillTargets(plat::ComboBox box, int selected) {
    box.ResetContent();
    box.AddString("（駅外）");
    for (int t = 1; IsTargetIndex(t); ++t) box.AddString(g_targets[t].name);
    box.SetCurSel(IsTargetIndex(selected) ? selected : 0);
}

}  // namespace

bool RailInfoDialog::OnInitDialog() {
    SetWindowText("線路情報表示（変更はできません）");
    EnableDlgItem(1, false);
    const Rail* r = RailAt(rail_);
    if (!r) return true;
    const Rail* L = RailAt(left_);
    const Rail* R = RailAt(right_);
    // The stop-target distances are offered only for a rail of a station or a target: the rail
    // the dialog is for decides it for both sides.
    const bool stopsHere = r->station != 0 || r->target != 0;
    // Fills one side's controls. A side without a rail is locked and left without values, and the
    // early return keeps the null pointer from being read.
    auto side = [this, stopsHere](const Rail* rail, int shortId, int nameId, int signalId, int stopId) {
        plat::ComboBox signal = GetComboBox(signalId);
        signal.ResetContent();
        if (!rail) {
            SetDlgItemReadOnly(shortId, true);
            SetDlgItemReadOnly(nameId, true);
            SetDlgItemReadOnly(stopId, true);
            EnableDlgItem(signalId, false);
            return;
        }
        SetDlgItemText(shortId, rail->shortName);
        SetDlgItemText(nameId, rail->name);
        // The leading entry again makes position equal to number: signalSet 0 selects it,
        // signalSet 2 selects g_signalSets[2].
        signal.AddString("（次区画参照）");
        for (int s = 1; s <= g_signalSetCount && s < kSignalSetMax; ++s) signal.AddString(g_signalSets[s].name);
        signal.SetCurSel(rail->signalSet);
        SetDlgItemInt(stopId, rail->stopPosition);
        if (!stopsHere) SetDlgItemReadOnly(stopId, true);
    };
    side(L, IDC_RAIL_LEFT_SHORT_NAME, IDC_RAIL_LEFT_NAME, IDC_RAIL_LEFT_SIGNAL, IDC_RAIL_LEFT_STOP);
    side(R, IDC_RAIL_RIGHT_SHORT_NAME, IDC_RAIL_RIGHT_NAME, IDC_RAIL_RIGHT_SIGNAL, IDC_RAIL_RIGHT_STOP);
    FillTargets(GetComboBox(IDC_RAIL_TARGET), r->target);
    FillTargets(GetComboBox(IDC_RAIL_YARD_TARGET), r->yardTarget);
    plat::ComboBox elec = GetComboBox(IDC_RAIL_ELECTRIFICATION);
    elec.ResetContent();
    for (int k = 0; k <= 6; ++k) elec.AddString(ElectrificationName(k));
    // Without a valid pRail the controls below fall back to electrification entry 0, an unchecked
    // single track and a locked point key.
    const PRail* pr = IsPRailIndex(r->pRail) ? &g_pRails[r->pRail] : nullptr;
    elec.SetCurSel(pr ? pr->electrification : 0);
    CheckDlgButton(IDC_RAIL_SINGLE_TRACK, pr && pr->sectionKind == 1 ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    CheckDlgButton(IDC_RAIL_LIMIT_CHECK, r->speedLimit ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    if (r->speedLimit)
        SetDlgItemInt(IDC_RAIL_LIMIT, r->speedLimit);
    else
        SetDlgItemReadOnly(IDC_RAIL_LIMIT, true);
    SetDlgItemInt(IDC_RAIL_LENGTH, r->length);
    // Gradient and radius are shown with the right rail's sign, so the left rail's values are
    // negated: a left gradient of 5 shows as -5. The right rail's own value is used only when
    // there is no left rail.
    SetDlgItemInt(IDC_RAIL_GRADIENT, L ? -L->gradient : (R ? R->gradient : 0));
    SetDlgItemInt(IDC_RAIL_RADIUS, L ? -L->curveRadius : (R ? R->curveRadius : 0));
    if (pr && IsPointIndex(pr->point))
        SetDlgItemText(IDC_RAIL_POINT_KEY, g_points[pr->point].key);
    else
        SetDlgItemReadOnly(IDC_RAIL_POINT_KEY, true);
    plat::ComboBox sideBox = GetComboBox(IDC_RAIL_DETAIL_SIDE);
    sideBox.ResetContent();
    sideBox.AddString("←方向の詳細設定");
    sideBox.AddString("→方向の詳細設定");
    // The left side comes first even when the dialog was opened for the right rail. The selection
    // must stand before FillDetailList, which asks ChosenRail.
    sideBox.SetCurSel(0);
    FillDetailList(-1);
    return true;
}

// Only position 1 means the right rail; no selection gives the left one. The result is 0 when that
// side has no rail.
int RailInfoDialog::ChosenRail() const {
    const int s = const_cast<RailInfoDialog*>(this)->GetComboBox(IDC_RAIL_DETAIL_SIDE).GetCurSel();
    return s == 1 ? right_ : left_;
}

int RailInfoDialog::RecordOfLine(int line) const {
    const int rail = ChosenRail();
    int n = 0;
    for (int i = 1; i <= details_.count; ++i)
        if (details_.records[i].rail == rail && n++ == line) return i;
    return 0;
}

// Rebuilds the lines and the enabled states from details_, while the edit fields keep their text.
// select is the line to mark afterwards, -1 for none.
void RailInfoDialog::FillDetailList(int select) {
    plat::ListBox list = GetListBox(IDC_RAIL_DETAIL_LIST);
    list.ResetContent();
    const int rail = ChosenRail();
    const bool present = rail != 0;
    for (int id : {IDC_RAIL_DETAIL_LIST, IDC_RAIL_DETAIL_ADD, IDC_RAIL_DETAIL_LIMIT_CHECK}) EnableDlgItem(id, present);
    for (int id : {IDC_RAIL_DETAIL_START, IDC_RAIL_DETAIL_END, IDC_RAIL_DETAIL_GRADIENT, IDC_RAIL_DETAIL_RADIUS})
        SetDlgItemReadOnly(id, !present);
    // The limit is typed only while its box is checked: an unchecked limit reads as none.
    SetDlgItemReadOnly(IDC_RAIL_DETAIL_LIMIT, !present || !IsDlgButtonChecked(IDC_RAIL_DETAIL_LIMIT_CHECK));
    if (present) {
        for (int i = 1; i <= details_.count; ++i) {
            const Detail& d = details_.records[i];
            // This filter and the table order have to match RecordOfLine, or Replace and Delete
            // would hit another record.
            if (d.rail != rail) continue;
            list.AddString(d.speedLimit ? plat::Format("%dm-%dm:%3dkm/h %d‰ %dm", d.start, d.end, d.speedLimit, d.gradient,
                                                       d.curveRadius)
                                        : plat::Format("%dm-%dm:---km/h %d‰ %dm", d.start, d.end, d.gradient, d.curveRadius));
        }
    }
    const bool selected = present && select >= 0 && select < list.GetCount();
    if (selected) list.SetCurSel(select);
    EnableDlgItem(IDC_RAIL_DETAIL_REPLACE, selected);
    EnableDlgItem(IDC_RAIL_DETAIL_DELETE, selected);
}

void RailInfoDialog::ShowSelected() {
    const int rec = RecordOfLine(GetListBox(IDC_RAIL_DETAIL_LIST).GetCurSel());
    if (!rec) return;
    const Detail& d = details_.records[rec];
    SetDlgItemInt(IDC_RAIL_DETAIL_START, d.start);
    SetDlgItemInt(IDC_RAIL_DETAIL_END, d.end);
    CheckDlgButton(IDC_RAIL_DETAIL_LIMIT_CHECK, d.speedLimit ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    SetDlgItemReadOnly(IDC_RAIL_DETAIL_LIMIT, !d.speedLimit);
    if (d.speedLimit)
        SetDlgItemInt(IDC_RAIL_DETAIL_LIMIT, d.speedLimit);
    else
        SetDlgItemText(IDC_RAIL_DETAIL_LIMIT, "");
    SetDlgItemInt(IDC_RAIL_DETAIL_GRADIENT, d.gradient);
    SetDlgItemInt(IDC_RAIL_DETAIL_RADIUS, d.curveRadius);
    EnableDlgItem(IDC_RAIL_DETAIL_REPLACE, true);
    EnableDlgItem(IDC_RAIL_DETAIL_DELETE, true);
}

bool RailInfoDialog::ReadDetail(Detail* d) {
    // An edit without a number reads as 0.
    d->start = GetDlgItemInt(IDC_RAIL_DETAIL_START);
    d->end = GetDlgItemInt(IDC_RAIL_DETAIL_END);
    // An unchecked box stores 0 whatever the limit field still holds; a record with limit 0 is
    // listed as having none.
    d->speedLimit = IsDlgButtonChecked(IDC_RAIL_DETAIL_LIMIT_CHECK) ? GetDlgItemInt(IDC_RAIL_DETAIL_LIMIT) : 0;
    d->gradient = GetDlgItemInt(IDC_RAIL_DETAIL_GRADIENT);
    d->curveRadius = GetDlgItemInt(IDC_RAIL_DETAIL_RADIUS);
    d->rail = ChosenRail();
    const int length = IsRailIndex(rail_) ? g_rails[rail_].length : 0;
    // The first failing check is the one reported. Both bounds are inclusive: with a length of
    // 200, 0 to 200 and 50 to 50 pass, while 150 to 100 fails the last check. d is filled in even
    // on failure, so callers use it only when the result is true.
    const char* error = d->start < 0        ? "開始位置は、正の値にしてください。\n"
                        : d->start > length ? "開始位置は、区間長より小さくしてください。\n"
                        : d->end < 0        ? "終了位置は、正の値にしてください。\n"
                        : d->end > length   ? "終了位置は、区間長より小さくしてください。\n"
                        : d->start > d->end ? "開始位置は、終了位置より小さくしてください。\n"
                                            : nullptr;
    if (error) plat::MessageBox(this, error, "入力データエラー", plat::MB_OK);
    return error == nullptr;
}

bool RailInfoDialog::OnCommand(unsigned id, int code) {
    plat::ListBox list = GetListBox(IDC_RAIL_DETAIL_LIST);
    switch (id) {
        case IDC_RAIL_DETAIL_SIDE:
            if (code == plat::CBN_SELCHANGE) FillDetailList(-1);
            return true;
        case IDC_RAIL_DETAIL_LIST:
            if (code == plat::LBN_SELCHANGE) ShowSelected();
            return true;
        case IDC_RAIL_LIMIT_CHECK:
            SetDlgItemReadOnly(IDC_RAIL_LIMIT, !IsDlgButtonChecked(IDC_RAIL_LIMIT_CHECK));
            return true;
        case IDC_RAIL_DETAIL_LIMIT_CHECK:
            SetDlgItemReadOnly(IDC_RAIL_DETAIL_LIMIT, !IsDlgButtonChecked(IDC_RAIL_DETAIL_LIMIT_CHECK));
            return true;
        case IDC_RAIL_DETAIL_ADD: {
            Detail d{};
            if (ReadDetail(&d)) {
                details_.Put(d);
                FillDetailList(-1);
            }
            return true;
        }
        case IDC_RAIL_DETAIL_REPLACE: {
            const int line = list.GetCurSel();
            const int rec = RecordOfLine(line);
            if (!rec) {
                plat::MessageBox(this, "置換する項目が選択されていません。\n", "操作エラー", plat::MB_OK);
                return true;
            }
            Detail d{};
            if (ReadDetail(&d)) {
                // The record is overwritten in its place and keeps the chosen rail, so it returns
                // on the same line, which can be selected again.
                details_.records[rec] = d;
                FillDetailList(line);
            }
            return true;
        }
        case IDC_RAIL_DETAIL_DELETE: {
            const int rec = RecordOfLine(list.GetCurSel());
            if (!rec) {
                plat::MessageBox(this, "削除する項目が選択されていません。\n", "操作エラー", plat::MB_OK);
                return true;
            }
            // Dropping the selection afterwards turns Replace and Delete off, so a second click
            // cannot remove the record that moved onto this line.
            details_.RemoveAt(rec);
            FillDetailList(-1);
            return true;
        }
        default:
            return false;
    }
}
