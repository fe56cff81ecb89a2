/*
 * Offers the electrification kinds in a list whose line number is the kind itself, so OnOK needs
 * no lookup.
 */
#include "dialogs/electrification_dialog.h"

#include "model/dia_check.h"
#include "platform/sys/message_box.h"
#include "resources/dia_dialog_ids.h"

ElectrificationDialog::ElectrificationDialog(plat::Window* parent, int initial)
    : plat::Dialog(IDD_ELECTRIFICATION, parent), kind_(initial) {}

bool ElectrificationDialog::OnInitDialog() {
    plat::ComboBox list = GetComboBox(IDC_ELECTRIFICATION_KIND);
    list.ResetContent();
    for (int k = 0; k < kElectrificationKinds; ++k) list.AddString(ElectrificationName(k));
    list.SetCurSel(kind_ >= 0 && kind_ < kElectrificationKinds ? kind_ : 0);
    return true;
}

void ElectrificationDialog::OnOK() {
    const int sel = GetComboBox(IDC_ELECTRIFICATION_KIND).GetCurSel();
    // No selection gives kind 0.
    kind_ = sel >= 0 ? sel : 0;
    EndDialog(plat::IDOK);
}
