// Train warnings: the per-second check of the trains for conditions that need the dispatcher,
// their outputs (popup, beeps, sound, message list) and the warning log.
//
// NOT BUILT YET, except the warning log: WarningManager has only the calls the simulation
// control and the tick make, and they do nothing (no warning is checked, no popup exists).
#pragma once

class WarningManager {
public:
    // Destroys the popup; there is none yet.
    void Close();
    // The per-second check; allow 0 writes the log only (fast simulation). Checks nothing yet.
    void CheckTrainWarnings(int allow);
};

// "warning.log" in the temp folder of the data-folder table; "" while that folder is not known.
const char* WarningLogPath();

// One line of the warning log: with withTime the clock ("%s " of FormatClock) first, then the
// text and a line break. newFile starts the file anew, else the line is appended. A file that
// cannot be opened is skipped without a word.
void WriteWarningLog(const char* path, const char* text, int withTime, int newFile);
