// Train warnings: every simulated second each train is looked at for a condition that needs the
// dispatcher (waiting at a signal, for a route or a notice, a stop aspect ahead, no route ahead, a
// lever to operate, a dead section); once it has lasted its setting's delay it is signalled one of
// eight ways (popup list, beeps, a wave file, a message-list line) and written to the warning log.
// Disruption starts and ends go out the same way (sim/disruption_tick.h).
#pragma once

#include <cstddef>
#include <vector>

#include "services/child_windows.h"

// Warning events: index into the settings table; the settings ini sections bear these names.
enum WarningEvent : int {
    WE_NONE = 0,
    WE_ACC_ON = 1,   // a disruption starts
    WE_ACC_OFF = 2,  // a disruption ends
    WE_REP = 3,      // state 6, waiting at a signal
    WE_ROUTE = 4,    // state 7 waiting for a route, 8 wrong electrification
    WE_NOTICE = 5,   // state 10, waiting for the notice
    WE_ATC = 6,      // moving towards a stop aspect
    WE_TARGET = 7,   // moving with no stop rail ahead
    WE_LEVER = 8,    // a lever has to be operated
    WE_DEAD = 9,     // standing in a dead section
    WE_REPEAT = 10,  // a settings entry only
    kWarningEventCount = 11
};

// Output types.
enum WarningOutput : int {
    kWarnOff = 0,
    kWarnPopup = 1,
    kWarnBeep = 2,
    kWarnBeepHand = 3,
    kWarnBeepQuestion = 4,
    kWarnBeepExclamation = 5,
    kWarnBeepAsterisk = 6,
    kWarnWave = 7,
};

struct WarningSetting {
    int type;           // WarningOutput
    int delay;          // seconds the condition must last
    char wav_file[256]; // the wave file of type 7
    char name[24];      // the entry's display name (settings dialog)
};

// Entries 1..10 are read from the settings ini at every load of dia data; entry 0 holds nothing.
extern WarningSetting g_warningSettings[kWarningEventCount];
// Events after WE_NONE that the popup's release commands change.
extern int g_warningSettingCount;
// Entries 1..10 from the warning sections of the settings ini.
void LoadWarningSettings(const char* iniPath);

// The display name of the rail each lever starts at: one pass over the rails on first use,
// however many trains ask while the holder lives (a second's check, one status block).
class LeverRailNames {
public:
    const char* NameOf(int lever);

private:
    bool built_ = false;
    std::vector<int> rails_;  // by lever
};

// The message of a train's warning event; where is the train's TrainWhereText. WE_ROUTE says
// "wrong electrification" for a train in state 8. "" for an event without a train message.
void TrainWarningMessage(char* out, std::size_t size, int event, int train, const char* where,
                         LeverRailNames& levers);
// A moving train runs towards a stop aspect: cab speed 0 under ATC, or under ATS with the signal
// nearer than the stop point, and no coupling partner within reach (never under digital ATC).
// reachable stands in for CouplingPartnerReachable when given.
bool StopSignalAhead(int train, int (*reachable)(int train) = nullptr);
// The warning event a train is in this second, WE_NONE for none.
int TrainWarningEvent(int train);

// The holder of the popup warning window, one per main window (and one in test mode for the
// warning settings dialog). The popup is made through the view manager's factory; without one
// (headless) no popup shows, the rest of the outputs work.
class WarningManager {
public:
    // owner: parent of the popup; testMode goes to the popup at creation.
    explicit WarningManager(void* owner = nullptr, int testMode = 0);
    ~WarningManager();
    WarningManager(const WarningManager&) = delete;
    WarningManager& operator=(const WarningManager&) = delete;

    // Makes and shows the popup when there is none, at the rectangle it had when last closed.
    void Show();
    // Remembers the popup's rectangle and destroys it.
    void Close();
    // Popup topmost or not.
    void SetTopMost(bool on);
    // The per-second check of every train; allow 0 (fast simulation) writes the log only and
    // leaves every train's popup text empty.
    void CheckTrainWarnings(int allow);
    // One warning by its setting: type 1 shows the popup, beeps and adds the text; others Emit.
    // Nothing during a fast simulation, except for the settings dialog's test holder.
    void Raise(const WarningSetting& s, const char* text);
    // Types 2..6 beep, 7 plays the wave file; 2..7 then add the text to the message list.
    void Emit(const WarningSetting& s, const char* text);

    PopupWarningWindowBase* popup() const { return popup_; }

private:
    void* owner_;
    PopupWarningWindowBase* popup_ = nullptr;
    WindowRect rect_;
    bool rectUnset_ = true;
    int testMode_;
};

// "warning.log" in the temp folder of the data-folder table; "" while that folder is not known.
const char* WarningLogPath();

// One line of the warning log: with withTime the clock ("%s " of FormatClock) first, then the
// text and a line break. newFile starts the file anew, else the line is appended. A file that
// cannot be opened is skipped without a word.
void WriteWarningLog(const char* path, const char* text, int withTime, int newFile);
