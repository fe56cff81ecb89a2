// The running values of a state read from a file, held to the ranges the simulation works in:
// a damaged or hand-made file may hold any int where a train's speed, place or riders stand,
// and the simulation would take it as it stands (a train two thousand kilometres along a rail
// of a few hundred metres runs off the end of the line at its next step).
#pragma once

#include <functional>
#include <string>

#include "storage/snapshot.h"

// A value found outside its range and the end of the range it was set to.
struct HeldValue {
    std::string field;
    int value;
    int low;
    int high;
    int held;
};
using HeldReport = std::function<void(const HeldValue&)>;

// A train's row of s (its units are those of s; its head rail one of the live map, already
// checked): the delay, speeds, head position and riders. Every value held is handed to report.
void HoldTrainRunningValues(const Snapshot& s, Train& t, const HeldReport& report);
// The riders of the train per destination station 1..stations and per group.
void HoldTrainPassengers(const Snapshot& s, Train& t, int stations, const HeldReport& report);
