// The hours, minutes and seconds edits of the dialogs that take a time of day.
#pragma once

namespace plat {
class Dialog;
}

void SetTimeFields(plat::Dialog& dialog, int hoursId, int minutesId, int secondsId, int seconds);
// Seconds from the three fields (an empty field counts 0).
int GetTimeFields(const plat::Dialog& dialog, int hoursId, int minutesId, int secondsId);
