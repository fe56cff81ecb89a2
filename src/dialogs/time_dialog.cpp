/*
 * Turns the hours, minutes and seconds edits into seconds and stores them where the dialog in use
 * keeps its time. The base class handles OK: it reads and tests the fields, and only a time that
 * passes goes to the derived Accept before the dialog closes. In StartTimeDialog, OnInitDialog and
 * Accept choose between the global start time and the event by the same test, so the value shown
 * is the one replaced.
 */
#include "dialogs/time_dialog.h"

#include "dialogs/time_fields.h"

#include "model/diagram.h"
#include "model/rail.h"
#include "model/settings.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/dia_dialog_ids.h"
#include "services/run_state.h"

TimeFieldsDialog::TimeFieldsDialog(plat::Window* parent) : plat::Dialog(IDD_TIME, parent) {}

void TimeFieldsDialog::OnOK() {
    const int t = GetTimeFields(*this, IDC_TIME_HOURS, IDC_TIME_MINUTES, IDC_TIME_SECONDS);
    // 27:60:00 sums to 100800 and passes. A refused time leaves the dialog open.
    if (t < 0 || t > kLatestDialogTime) {
        plat::MessageBox(this, "時刻が不正です。再設定して下さい。\n", "入力データエラー", plat::MB_OK);
        return;
    }
    Accept(t);
    EndDialog(plat::IDOK);
}

StartTimeDialog::StartTimeDialog(plat::Window* parent) : TimeFieldsDialog(parent) {}

bool StartTimeDialog::OnInitDialog() {
    if (startTimeMode_ || !event_) {
        SetDlgItemText(IDC_TIME_LABEL, "開始時刻");
        SetTimeFields(*this, IDC_TIME_HOURS, IDC_TIME_MINUTES, IDC_TIME_SECONDS, g_startTime);
        return true;
    }
    const int r = event_->rail;
    const bool named = IsRailIndex(r) && g_rails[r].displayName;
    SetDlgItemText(IDC_TIME_LABEL, named ? g_rails[r].displayName : "");
    SetTimeFields(*this, IDC_TIME_HOURS, IDC_TIME_MINUTES, IDC_TIME_SECONDS, event_->time);
    return true;
}

void StartTimeDialog::Accept(int seconds) {
    if (startTimeMode_ || !event_) {
        g_startTime = seconds;
        // The clock moves with the start time.
        g_simTime = seconds;
    } else {
        event_->time = seconds;
    }
}

AccidentTimeDialog::AccidentTimeDialog(plat::Window* parent, int seconds, const char* title, const char* label)
    : TimeFieldsDialog(parent), title_(title ? title : ""), label_(label ? label : ""), time_(seconds) {}

bool AccidentTimeDialog::OnInitDialog() {
    SetWindowText(title_);
    SetDlgItemText(IDC_TIME_LABEL, label_);
    SetTimeFields(*this, IDC_TIME_HOURS, IDC_TIME_MINUTES, IDC_TIME_SECONDS, time_);
    return true;
}
