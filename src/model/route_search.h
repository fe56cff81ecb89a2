// The timetable's first-arriving trains between two targets (先着列車抽出): for every departure
// from one target, the train or chain of trains of one direction that reaches the other first.
// The marks are left in Diagram.searchWords for the timetable window.
#pragma once

#include <vector>

// Diagram.searchWords
enum SearchWord {
    kSearchWork = 0,       // copied only
    kSearchMark = 1,       // SearchMark
    kSearchDeparture = 2,  // departure at `from` of a direct run, 0 = none
    kSearchArrival = 3,    // arrival at `to` of a direct run, 0 = none
    kSearchBegin = 4,      // target where the marked leg begins
    kSearchEnd = 5,        // target where the marked leg ends
};

enum SearchMark {
    kSearchUnmarked = 0,
    kSearchDirect = 1,       // first-arriving train without change
    kSearchLastLeg = 2,      // reaches `to` at the end of a connection with changes
    kSearchEarlierLeg = 3,   // ridden before such a last leg
};

// dep = the last departure of d at target from, arr = the time of its last event at target to (an
// arrival's time, or a departure's time less its stop time); both day-folded. 1 when both are
// nonzero.
int TravelTimesBetween(int d, int from, int to, int* dep, int* arr);

// The latest departure from `from`, later than `earliest`, of a train or chain of trains of next's
// direction (next excluded as the last one, trains marked direct or last leg left out) that
// reaches target `at` before `latest`; 0 when there is none. legs receives the trains from the one
// reaching `at` backwards, targets the target where each of them is boarded. A train is boarded
// only at a departure not later than its time where it is left, so every change narrows the
// window, also for trains whose folded times go backwards across 3:00.
int SearchConnections(std::vector<int>& legs, std::vector<int>& targets, int next, int from, int at, int earliest,
                      int latest);

// The whole search from target `from` to target `to`: clears the search words, marks the trains
// taken and shows its progress in the caption. Linear in the timetable's entries up to a log
// factor: the connections are found on an index of every train's stops, built once per search.
void SearchTimetableRoute(int from, int to);


