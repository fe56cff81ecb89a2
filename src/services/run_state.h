// The run-state flags and the clock shared by the simulation, the loaders and the commands.
#pragma once

// Simulated time of day in seconds.
extern int g_simTime;
// Target of a fast simulation; one is in progress while g_simTime < g_fastSimTarget, else 0.
extern int g_fastSimTarget;
// The tick does nothing while 0: loads, saves and snapshots clear it while they rebuild tables.
extern int g_timerEnabled;
// 1 while stepping is enabled; the tick advances the clock only then. File dialogs and file
// jobs clear it while they run and restore it.
extern int g_simActive;
// 1 while the clock runs (Start), 0 after Stop.
extern int g_simRunning;
// 1 from the first start after a load or an Initialize State until the next Initialize State.
extern int g_simStarted;
// Set while the dia editing measures running times with the train step: no run records,
// passengers or sounds.
extern int g_autoMeasuring;

inline bool IsFastSimulating() { return g_simTime < g_fastSimTarget; }

// Clears the stepping flag while a dialog or a file job runs and puts it back afterwards.
class SteppingHold {
public:
    SteppingHold() : saved_(g_simActive) { g_simActive = 0; }
    ~SteppingHold() {
        if (!kept_) g_simActive = saved_;
    }
    SteppingHold(const SteppingHold&) = delete;
    SteppingHold& operator=(const SteppingHold&) = delete;
    // A load that succeeded set the flag itself.
    void Keep() { kept_ = true; }

private:
    int saved_;
    bool kept_ = false;
};
