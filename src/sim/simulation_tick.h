// The simulated second and the simulation half of the main window's timer: the phases of each
// second in their fixed order, fast simulation in steps of one simulated minute, the automatic
// text log, the redraw throttle and the stop on a simulation error. The main window's timer
// (id 12) calls SimulationTimerTick on every firing; it needs no window itself, so tools and
// tests drive it directly.
#pragma once

class ViewManager;

// The simulation timer of the main window.
constexpr int kSimTimerId = 12;
extern int g_timerId;
// Milliseconds of timer period per simulated second, from the speed ratio.
extern int g_timerInterval;
// 0..15: the sixteen firings of one simulated second in the detailed sound mode.
extern int g_subTickCounter;
// Timer milliseconds since the last redraw of the child windows, and the drawing frequency: the
// windows are redrawn when the elapsed time exceeds it (0 Full, 9 High, 99 Middle, 999 Low).
extern int g_redrawElapsed;
extern int g_redrawThreshold;
// Set by the train step at every recorded arrival, departure and pass: the diagram window
// follows the clock at the next redraw.
extern int g_diagramDirty;

// The speed ratios 1..16 (0.5x .. 960x) as timer intervals, 2000 ms down to 1 ms; 1000 ms for
// any other index.
int SpeedRatioInterval(int index);
// The period the timer runs at for an interval: a sixteenth of it in the detailed sound mode,
// never below 1 ms (a timer of 0 ms would never fire as one).
int SimTimerPeriod(int interval, bool detailedSound);

// Wall time spent in each phase of the simulated second, summed over the seconds run with it;
// for the benchmarks, which show where a day's time goes.
struct SimPhaseTimes {
    enum Phase { kDisruptions, kPoints, kRetries, kSignals, kPassengers, kTrains, kPhases };
    static const char* Name(int phase);
    double microseconds[kPhases] = {};
    long long seconds = 0;  // simulated seconds timed
};

// One simulated second: clock + 1, then disruptions, automatic point control, pending route
// requests, signal aspects, passengers and train movement, in that order; with times, each
// phase's wall time is added to them.
void RunSimulatedSecond(ViewManager* vm, SimPhaseTimes* times = nullptr);

// The simulation error (sim/sim_error.h) as the user learns of it: the box naming the train
// (under the busy lock of the main window), the return to the initial state, the error cleared.
void ReportSimulationError(ViewManager& vm);

// What the main window tells the tick besides the shared run state.
struct SimTimerSettings {
    int secondsPerTick = 1;
    bool autoLog = false;  // "auto.log" rewritten every simulated minute
    SimPhaseTimes* phaseTimes = nullptr;  // the phases timed into it, when given
};

// One firing of the simulation timer (after the main window's own first-firing start-up).
// Returns the period in milliseconds to arm the timer with, or 0 to leave it as it runs.
int SimulationTimerTick(ViewManager& vm, const SimTimerSettings& settings);
