/*
 * Edits one running time stored under four keys: from rail, to rail, kind and velocity.
 * OnInitDialog works the keys out from the event's place in the dia's list, or closes the dialog
 * when the row can have no such time, so OnOK and OnAutoMeasure rely on it having run. Both of
 * them end with IDOK; measure_ tells them apart.
 */
#include "dialogs/require_time_dialog.h"

#include "dialogs/time_fields.h"
#include "model/dia_type.h"
#include "model/operation.h"
#include "model/rail.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/pattern_dialog_ids.h"

RequireTimeDialog::RequireTimeDialog(plat::Window* parent, int dia, DEvent* event)
    : plat::Dialog(IDD_REQUIRE_TIME, parent), dia_(dia), event_(event) {}

bool RequireTimeDialog::OnInitDialog() {
    DEvent* list = IsDiagramIndex(dia_) ? g_diagrams[dia_].events : nullptr;
    const long k = list && event_ ? event_ - list : -1;
    // Only the kinds a running time leads to have one: an adjustment's time follows the entry
    // after it, and a time stored under its kind would be read by nothing.
    const int kind = event_ ? event_->kind : DEV_END;
    const bool timed = (kind >= DEV_DEPARTURE && kind <= DEV_POINT_PASSAGE) || kind == DEV_OPERATIONAL_STOP;
    // A null event or a bad dia arrives here as k = -1. Row 0 is refused as well, because the time
    // needs an earlier row to start from.
    if (k < 1 || k >= DEventListLength(&g_diagrams[dia_]) || !timed || list[k - 1].kind == DEV_ARRIVAL) {
        EndDialog(plat::IDCANCEL);
        return true;
    }
    // Rows merely passed are skipped: with a departure at row 2 and passes at rows 3 and 4, the
    // time for row 4 runs from row 2.
    long s = k - 1;
    while (s >= 0 && list[s].kind != DEV_DEPARTURE && list[s].kind != DEV_OPERATIONAL_STOP) --s;
    if (s < 0) {
        EndDialog(plat::IDCANCEL);
        return true;
    }
    from_ = list[s].rail;
    to_ = event_->rail;
    kind_ = event_->kind;
    velocity_ = g_diagrams[dia_].velocity;
    // Only the key changes to the coupling kind; the event keeps its own.
    if (kind_ == DEV_ARRIVAL && ArrivesAfterCouplingPartner(event_, dia_)) kind_ = DEV_COUPLING_ARRIVAL;
    SetDlgItemText(IDC_RT_FROM, plat::Format("%s　発車", RailDisplayName(from_)));
    const char* to = kind_ == DEV_COUPLING_ARRIVAL ? "%s　併合"
                     : kind_ == DEV_PASS || kind_ == DEV_POINT_BRANCH || kind_ == DEV_POINT_PASSAGE ? "%s　通過"
                                                                                                  : "%s　到着";
    SetDlgItemText(IDC_RT_TO, plat::Format(to, RailDisplayName(to_)));
    const bool velocityOk = velocity_ >= 1 && velocity_ < kVelocitySlots;
    SetWindowText(plat::Format("基準運転時分の設定　速度種別：%s", velocityOk ? g_velocities[velocity_].shortName : ""));
    SetTimeFields(*this, IDC_PT_HOURS, IDC_PT_MINUTES, IDC_PT_SECONDS, LookupRequireTime(from_, to_, kind_, velocity_));
    return true;
}

void RequireTimeDialog::OnOK() {
    int t = 0;
    // Bad input leaves the dialog open with nothing stored. The lowest time accepted is 1, while 0
    // is what OnAutoMeasure stores to clear a time.
    if (!GetCheckedTimeFields(*this, IDC_PT_HOURS, IDC_PT_MINUTES, IDC_PT_SECONDS, 1, kLatestDialogTime, &t)) return;
    StoreRequireTime(from_, to_, kind_, velocity_, t);
    EndDialog(plat::IDOK);
}

// Declining the coupling question changes nothing and keeps the dialog open.
void RequireTimeDialog::OnAutoMeasure() {
    if (kind_ == DEV_COUPLING_ARRIVAL) {
        if (plat::MessageBox(this, "併合の自動計測はできません。\n併合なしの時間を計測しますので、手動で修正して下さい。",
                             "計測不能", plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
            return;
        StoreRequireTime(from_, to_, DEV_COUPLING_ARRIVAL, velocity_, LookupRequireTime(from_, to_, DEV_ARRIVAL, velocity_));
    } else {
        StoreRequireTime(from_, to_, kind_, velocity_, 0);
    }
    event_->time = 0;
    measure_ = true;
    EndDialog(plat::IDOK);
}

bool RequireTimeDialog::OnCommand(unsigned id, int code) {
    if (id == static_cast<unsigned>(IDC_RT_AUTO_MEASURE)) {
        OnAutoMeasure();
        return true;
    }
    return plat::Dialog::OnCommand(id, code);
}
