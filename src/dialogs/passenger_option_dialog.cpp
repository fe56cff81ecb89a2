/*
 * Shows four simulation settings as check boxes and stores them as 0 or 1 on OK. One table pairs
 * each box with its global, so loading and saving walk the same pairs.
 */
#include "dialogs/passenger_option_dialog.h"

#include "model/settings.h"
#include "resources/resource_ids.h"

namespace {

struct Option {
    int id;
    int* value;
};

// The loops over this table count to 4 themselves and must change with its size.
const Option* Options() {
    static const Option options[4] = {
        {IDC_PSIM_GRAPH, &g_spGraph}, {IDC_PSIM_HOUR, &g_spHour}, {IDC_PSIM_TRAIN, &g_spTrain}, {IDC_PSIM_OFF, &g_passengerOff}};
    return options;
}

}  // namespace

PassengerOptionDialog::PassengerOptionDialog(plat::Window* parent) : plat::Dialog(IDD_PASSENGER_OPTION, parent) {}

bool PassengerOptionDialog::OnInitDialog() {
    for (int i = 0; i < 4; ++i) CheckDlgButton(Options()[i].id, *Options()[i].value ? plat::BST_CHECKED : plat::BST_UNCHECKED);
    ApplyEnabling();
    return true;
}

void PassengerOptionDialog::ApplyEnabling() {
    // The three boxes are only disabled; their checks stay and are still stored by OnOK.
    const bool on = !IsDlgButtonChecked(IDC_PSIM_OFF);
    for (int id : {IDC_PSIM_GRAPH, IDC_PSIM_HOUR, IDC_PSIM_TRAIN}) EnableDlgItem(id, on);
}

bool PassengerOptionDialog::OnCommand(unsigned id, int) {
    if (static_cast<int>(id) != IDC_PSIM_OFF) return false;
    ApplyEnabling();
    return true;
}

void PassengerOptionDialog::OnOK() {
    for (int i = 0; i < 4; ++i) *Options()[i].value = IsDlgButtonChecked(Options()[i].id) ? 1 : 0;
    EndDialog(1);
}
