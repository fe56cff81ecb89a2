#include "dialogs/time_dialog.h"

#include <cstdlib>

#include "model/diagram.h"
#include "model/rail.h"
#include "model/settings.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/dia_dialog_ids.h"
#include "services/run_state.h"

void SetTimeFields(int seconds, int hourId, int minuteId, int secondId, plat::Dialog* dialog) {
    dialog->SetDlgItemText(hourId, plat::Format("%02d", seconds / 3600));
    dialog->SetDlgItemText(minuteId, plat::Format("%02d", (seconds / 60) % 60));
    dialog->SetDlgItemText(secondId, plat::Format("%02d", seconds % 60));
}

namespace {

long FieldValue(const plat::Dialog* dialog, int id) {
    std::string text = dialog->GetDlgItemText(id);
    text.resize(plat::TruncateLength(text, 256));
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

int GetTimeFields(int hourId, int minuteId, int secondId, const plat::Dialog* dialog) {
    // 64 bits: a typed hour count of any size must not wrap into the accepted range.
    const long long t = static_cast<long long>(FieldValue(dialog, hourId)) * 3600 +
                        static_cast<long long>(FieldValue(dialog, minuteId)) * 60 + FieldValue(dialog, secondId);
    if (t > kLatestDialogTime) return kLatestDialogTime + 1;
    if (t < 0) return -1;
    return static_cast<int>(t);
}

TimeFieldsDialog::TimeFieldsDialog(plat::Window* parent) : plat::Dialog(IDD_TIME, parent) {}

void TimeFieldsDialog::OnOK() {
    const int t = GetTimeFields(IDC_TIME_HOURS, IDC_TIME_MINUTES, IDC_TIME_SECONDS, this);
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
        SetTimeFields(g_startTime, IDC_TIME_HOURS, IDC_TIME_MINUTES, IDC_TIME_SECONDS, this);
        return true;
    }
    const int r = event_->rail;
    const bool named = IsRailIndex(r) && g_rails[r].displayName;
    SetDlgItemText(IDC_TIME_LABEL, named ? g_rails[r].displayName : "");
    SetTimeFields(event_->time, IDC_TIME_HOURS, IDC_TIME_MINUTES, IDC_TIME_SECONDS, this);
    return true;
}

void StartTimeDialog::Accept(int seconds) {
    if (startTimeMode_ || !event_) {
        g_startTime = seconds;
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
    SetTimeFields(time_, IDC_TIME_HOURS, IDC_TIME_MINUTES, IDC_TIME_SECONDS, this);
    return true;
}
