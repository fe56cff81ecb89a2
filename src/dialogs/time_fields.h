// The hours, minutes and seconds edits of the dialogs that take a time of day.
#pragma once

namespace plat {
class Dialog;
}

// "%02d" each: hours (24 and more after midnight), minutes, seconds.
void SetTimeFields(plat::Dialog& dialog, int hoursId, int minutesId, int secondsId, int seconds);
// Seconds from the three fields, each read as the C library reads a decimal (no number: 0). No
// field is range-tested on its own: 90 minutes is an hour and a half. Held within the int range.
int GetTimeFields(const plat::Dialog& dialog, int hoursId, int minutesId, int secondsId);
constexpr int kLatestDialogTime = 100800;  // 28:00:00, the latest time the dialogs take

// "時刻が不正です。再設定して下さい。" on the dialog.
void ReportBadTime(plat::Dialog& dialog);
// The time of the three fields when it lies in low..high; otherwise the dialog says the time is
// wrong ("入力データエラー") and false is returned.
bool GetCheckedTimeFields(plat::Dialog& dialog, int hoursId, int minutesId, int secondsId, int low, int high,
                          int* seconds);
