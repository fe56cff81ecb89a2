/*
 * Edits the key of the point set given by SetPoint: OnOK cuts the text to length, has it checked
 * and stores it in g_points.
 */
#include "dialogs/point_init_dialog.h"

#include <string>

#include "model/point.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"

namespace {
constexpr std::size_t kKeyChars = 20;
}  // namespace

PointInitDialog::PointInitDialog(plat::Window* parent) : plat::Dialog(IDD_POINT_INIT, parent) {}

bool PointInitDialog::OnInitDialog() {
    if (IsPointIndex(point_)) SetDlgItemText(IDC_POINT_KEY, g_points[point_].key);
    return true;
}

void PointInitDialog::OnOK() {
    if (!IsPointIndex(point_)) return EndDialog(2);
    std::string key = GetDlgItemText(IDC_POINT_KEY);
    key.resize(plat::TruncateLength(key, kKeyChars));
    // A refused key leaves the dialog open and the stored key unchanged.
    if (!CheckPointKeyUnique(point_, key.c_str(), this)) return;
    plat::CopyText(g_points[point_].key, key.c_str());
    UpdateMaxPointNameLength();
    EndDialog(1);
}
