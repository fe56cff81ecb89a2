/*
 * Lets the user pick a series and a name for one unit, without changing the unit itself.
 * OnInitDialog fills the combo and records in listed_ which series each item stands for; OnOK
 * translates the selection back through it. The caller fetches the series and name afterwards and
 * applies them.
 */
#include "dialogs/coupling_dialog.h"

#include <cstring>

#include "app/dia_edit/dia_edit_common.h"
#include "model/series.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/dia_edit_dialog_ids.h"

namespace {
// The unit records hold names of this many bytes (with the terminator).
constexpr int kUnitNameSize = sizeof(Unit::name);
}  // namespace

CouplingDialog::CouplingDialog(plat::Window* parent, int unit) : plat::Dialog(IDD_COUPLING, parent), unit_(unit) {}

bool CouplingDialog::OnInitDialog() {
    // The unit may be one being added, beyond the count.
    const Unit* unit = g_units && unit_ >= 0 && unit_ < g_unitCapacity ? &g_units[unit_] : nullptr;
    const int own = unit ? unit->series : 0;
    plat::ComboBox list = GetComboBox(IDC_CP_SERIES);
    list.ResetContent();
    listed_.clear();
    int selected = 0;
    for (int s = 1; IsSeriesIndex(s); ++s) {
        // The unit's own series is kept even when fully used: with keepCount 3 and useCount 3 it
        // would otherwise vanish from its own list.
        if (!(g_series[s].keepCount > g_series[s].useCount || s == own)) continue;
        // The size before push_back is the index the item is about to get.
        if (s == own) selected = static_cast<int>(listed_.size());
        list.AddString(plat::Format("%s %d両", g_series[s].name, g_series[s].cars));
        listed_.push_back(s);
    }
    LimitDlgItemText(IDC_CP_NAME, kUnitNameSize - 1);
    SetDlgItemText(IDC_CP_NAME, unit ? unit->name : "");
    // With nothing to choose from, the dialog cancels itself and series_ stays 0.
    if (listed_.empty()) {
        plat::MessageBox(this, "使用できる形式がありません。新たに形式を導入して下さい。", "形式エラー",
                         plat::MB_OK | plat::MB_ICONEXCLAMATION);
        EndDialog(plat::IDCANCEL);
        return true;
    }
    list.SetCurSel(selected);
    return true;
}

void CouplingDialog::OnOK() {
    const int i = GetComboBox(IDC_CP_SERIES).GetCurSel();
    // No selection gives series 0, which the list never contains.
    series_ = i >= 0 && i < static_cast<int>(listed_.size()) ? listed_[i] : 0;
    name_ = diaedit::CutToField(GetDlgItemText(IDC_CP_NAME), kUnitNameSize - 1);
    EndDialog(plat::IDOK);
}

void CouplingDialog::GetName(char* destination, int size) const { diaedit::CopyField(destination, size, name_.c_str()); }
