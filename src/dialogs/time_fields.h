// The hours, minutes and seconds edits of the dialogs that take a time of day.
#pragma once

namespace plat {
class Dialog;
}

void SetTimeFields(plat::Dialog& dialog, int hoursId, int minutesId, int secondsId, int seconds);
// Seconds from the three fields (an empty field counts 0).
int GetTimeFields(const plat::Dialog& dialog, int hoursId, int minutesId, int secondsId);
// The time of the three fields when it lies in low..high; otherwise the dialog says the time is
// wrong ("入力データエラー") and false is returned.
bool GetCheckedTimeFields(plat::Dialog& dialog, int hoursId, int minutesId, int secondsId, int low, int high,
                          int* seconds);
