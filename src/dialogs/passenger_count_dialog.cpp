#include "dialogs/passenger_count_dialog.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/text/cp932.h"
#include "resources/resource_ids.h"

PassengerCountDialog::PassengerCountDialog(plat::Window* parent) : plat::Dialog(IDD_PASSENGER_COUNT, parent) {}

bool PassengerCountDialog::OnInitDialog() {
    SetDlgItemText(IDC_PASSENGER_COUNT, plat::Format("%d", count_));
    return true;
}

void PassengerCountDialog::OnOK() {
    // At most 20 characters are read; text that does not start with a number keeps the count.
    const std::string text = GetDlgItemText(IDC_PASSENGER_COUNT).substr(0, 20);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end != text.c_str()) count_ = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    EndDialog(1);
}
