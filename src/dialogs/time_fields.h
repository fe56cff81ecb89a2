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
