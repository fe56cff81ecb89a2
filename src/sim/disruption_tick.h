// Disruptions in the run, phase 1 of every simulated second: a random disruption drawn, then the
// marks the rest of the second reads rebuilt from the lists (rail, point, unit and its train,
// station), and every disruption that starts or ends this second announced. Also the count of
// active disruptions against the limit, the restore-all command and the cut back to the planned
// records.
#pragma once

#include "model/accident.h"

class WarningManager;

// Phase 1 of the simulated second. Without a warning manager nothing is announced.
void AccidentTick(WarningManager* warnings);
// Announces a start (WE_ACC_ON) or an end (WE_ACC_OFF) that falls on this second, with the train
// of the unit (0 none) in place of "<編成情報>"; written to the warning log too. Nothing without
// texts or a warning manager, or for a schedule whose end is not after its start.
void ReportAccident(WarningManager* warnings, const AccidentSchedule& schedule, const AccidentTexts* texts, int unit);
// Active disruptions, each group once.
int CountActiveAccidents();
// 1 while fewer than g_accidentMax are active; else 0, after a message box when a window is given.
int CheckAccidentLimit(void* window);
// Every pending or active disruption ends with the next second. Returns now.
int RestoreAllAccidents();
// When rail record i heads the phase in force of a weather of several phases: the phase says with
// its end that the weather is over, and the later phases end with the next second too, never
// starting. Called before the phase's own end is moved.
void EndWeatherWithPhase(int i);
// Each list cut to the planned records before the first one of another origin.
void TruncateAccidentLists();

// Marks may have been written from outside the tick (running state restored): the next tick
// clears every record's mark instead of only those it set itself.
void ForgetDisruptionMarks();

// The AccidentUnit in force on a unit this second, 0 for none.
int UnitAccidentMark(int unit);

// Disruptions (groups) that started and ended since the program began, for run summaries.
struct AccidentTally {
    long long started = 0;
    long long ended = 0;
};
const AccidentTally& AccidentTallies();
