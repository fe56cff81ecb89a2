#include "dialogs/origin_destination_dialog.h"

#include "model/station.h"
#include "resources/resource_ids.h"

OriginDestinationDialog::OriginDestinationDialog(plat::Window* parent) : plat::Dialog(IDD_ORIGIN_DESTINATION, parent) {}

bool OriginDestinationDialog::OnInitDialog() {
    plat::ComboBox from = GetComboBox(IDC_OD_ORIGIN), to = GetComboBox(IDC_OD_DESTINATION);
    from.ResetContent();
    to.ResetContent();
    to.AddString("指定以外各駅");
    for (int s = 1; IsStationIndex(s); ++s) {
        from.AddString(g_stations[s].name);
        to.AddString(g_stations[s].name);
    }
    // Origin 0 gives -1, no selection.
    from.SetCurSel(origin_ - 1);
    to.SetCurSel(destination_);
    return true;
}

void OriginDestinationDialog::OnOK() {
    origin_ = GetComboBox(IDC_OD_ORIGIN).GetCurSel() + 1;
    destination_ = GetComboBox(IDC_OD_DESTINATION).GetCurSel();
    // Nothing chosen in a list reads as none.
    if (origin_ < 0) origin_ = 0;
    if (destination_ < 0) destination_ = 0;
    EndDialog(1);
}
