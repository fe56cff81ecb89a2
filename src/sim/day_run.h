// A run of the loaded data without a display: the simulation started as the Start command does,
// then the timer's simulation half fired back to back, one simulated second a firing, up to a
// target time, with the trains watched for the run's summary. Used by the developer tool, the
// benchmarks and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ViewManager;

// The end of the operating day (27:00:00).
constexpr int kEndOfOperatingDay = 27 * 3600;
// A train that has not moved for this long outside a planned stop is stuck.
constexpr int kStuckSeconds = 30 * 60;

struct StuckTrain {
    int train;
    std::string number;  // the train number of its diagram (CP932)
    std::string place;   // the rail it stands on, and its station (CP932)
    int state;
    int since;           // the second it came to a stand
};

struct DayRunResult {
    int startTime = 0;
    int endTime = 0;
    int simulatedSeconds = 0;
    int trains = 0;
    int finishedDias = 0;  // diagrams a train ran to their end
    int dias = 0;          // diagrams in use that a unit runs
    int maxDelay = 0;
    std::int64_t trainUpdates = 0;  // trains stepped, summed over the seconds
    long long accidentsStarted = 0;  // disruptions that began during the run
    long long accidentsEnded = 0;    // and those that ended
    bool started = false;           // the start was not refused or cancelled
    bool stopped = false;           // the clock stopped before the target (the simulation error)
    std::vector<StuckTrain> stuck;
};

struct SimPhaseTimes;

// Starts the simulation through the view manager (owner: the window the boxes belong to) and
// runs it to the target time; with phases, the wall time of each phase of the seconds is added
// to them.
DayRunResult RunDay(ViewManager& vm, int target, void* owner = nullptr, SimPhaseTimes* phases = nullptr);

// "H:MM:SS" or "H:MM" as seconds of the operating day (hours past 24 allowed; a time before
// 3:00 is the next day's); -1 for anything else.
int ParseDayTime(const std::string& text);
