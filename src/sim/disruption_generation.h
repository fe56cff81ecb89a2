// Making disruption records: at random during a run (phase 1 of the simulated second), from the
// Accident menu's generators and from the disruption dialog (which calls the Add operations and
// ScheduleAccident itself). A generator picks a victim without an active disruption, draws a
// schedule from the duration level, copies its text template, fills the placeholders and appends
// one record or a linked group. No candidate: nothing happens.
#pragma once

#include <string>
#include <vector>

#include "model/accident.h"

// Base duration in seconds by duration level (index 0 unused) and the level in force (1..3).
extern int g_accidentRepair[4];
extern int g_accidentRepairLevel;
// Mean seconds between random disruptions by frequency level, and the level (0 none).
extern int g_accidentFrequency[4];
extern int g_accidentFrequencyLevel;

// The value of a level's entry; a level outside 0..3 (a damaged settings file) reads 0.
int AccidentRepairSeconds();
int AccidentFrequencySeconds();

// Fills s for a duration of about percent % of the level's base (start 0 = now + 1): the end,
// an expected recovery announced after the real end, an intermediate time between start and
// expected. Returns the intermediate time.
int ScheduleAccident(int percent, int start, AccidentSchedule* s);
// A speed limit (km/h) quantised by signal set 1, drawn below percent % of its clear aspect;
// 0 only with allowZero.
int RandomLimitSpeed(int percent, int allowZero);
// The rails between two targets (both directions), into list; returns their number.
int CollectRailsBetween(int targetA, int targetB, std::vector<int>* list);
// Two different stations (mode 1, as their targets) or targets (mode 0) with rails between them;
// both 0 when none was found in 101 attempts.
void PickStationPair(int* targetA, int* targetB, int mode);

// Append a record (texts: the block to fill and copy; null gives a record without texts) and
// return its index. A between-stations record adds one rail record per rail between: the first
// with the texts and the between link, the rest linked to it.
// "<駅間>" of a between disruption: the names of its two places.
std::string BetweenPlaceText(int targetA, int targetB);
int AddAccidentBetween(int targetA, int targetB, int reserved, int speedLimit, int groupLink, int origin,
                       const AccidentSchedule* schedule, AccidentTexts* texts);
int AddAccidentRail(int rail, int stopFlag, int speedLimit, int groupLink, int betweenLink, int origin,
                    const AccidentSchedule* schedule, AccidentTexts* texts);
int AddAccidentPoint(int point, int groupLink, int origin, const AccidentSchedule* schedule, AccidentTexts* texts);
int AddAccidentUnit(int unit, int speedLimit, int groupLink, int origin, const AccidentSchedule* schedule,
                    AccidentTexts* texts);
int AddAccidentStation(int station, int surgeFactor, int groupLink, int origin, const AccidentSchedule* schedule,
                       AccidentTexts* texts);

// The generators (origin 1).
void GenerateSignalFailure();
void GenerateEmergencyStop();
void GenerateRailBreak();
void GeneratePointFailure();
void GenerateTrainBreakdownStop();
void GenerateTrainBreakdownLimit();
void GenerateAbnormalNoise();
// weather: 0 strong wind, 1 heavy rain.
void GenerateWeatherAccident(int weather);
void GeneratePassengerSurge();
// One of the generators above by chance (a passenger surge only by hand).
void GenerateRandomAccident();

// The manual generators of the Accident menu.
enum class AccidentCommand {
    Random,
    SignalFailure,
    EmergencyStop,
    RailBreak,
    PointFailure,
    TrainBreakdownStop,
    TrainBreakdownLimit,
    AbnormalNoise,
    StrongWind,
    HeavyRain,
    PassengerSurge,
};
// The limit check with the window (which tells the user when it is reached), then the generator.
// 1 when the generator ran.
int GenerateAccidentByHand(void* window, AccidentCommand command);
