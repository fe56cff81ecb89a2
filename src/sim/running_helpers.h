// What the train step and the train windows share about a running train: the search for its
// next stop point, the delay, the suspend-at order, the terminal message, the two run totals,
// the manual stop, the automatic running-time measurement and small tests on events and rail
// disruptions. Trains are table indices; an index that is not a train does nothing.
#pragma once

struct AccidentRail;
struct DEvent;

// From the head rail along the rails as the points lie: Train.stopRail, stopDistance,
// stopDistanceFine, clearRun and noticeClear. A train within 10 m of its stop keeps counting its
// fine distance down, so it stops smoothly. The walk ends after every rail once.
void UpdateTrainPath(int train);
// UpdateTrainPath of every train, in table order (see below for the ones it passes by).
void UpdateAllTrainPaths();

// The walk of a train on its timetable is kept with what it read of each rail, and taken again
// by a later walk from the same start that finds those rails as read. Forget drops every kept
// walk (the next search of each train walks). With the check on, a walk that would be taken
// again is walked all the same and the two results compared.
void ForgetKeptPaths();
struct KeptPathCheck {
    int reused = 0;   // walks taken again (check off)
    int checked = 0;  // walks that would have been taken again, walked (check on)
    int misses = 0;   // of those, the walks whose result differed
    int passedBy = 0;  // trains the refresh after a throw passed by, searched (check on)
};
void SetKeptPathCheck(bool on);
KeptPathCheck KeptPathCheckCounts();

// Inside a quiet stretch the refresh after a throw searches only the trains whose search may
// come out otherwise than it did: a note names the train, its words differ from what its last
// search left though the train step ran it since, or its kept walk is stale or not taken from
// its kept start. The writers of the words a search reads or writes of a train (its head, event,
// state, diagram, order and what the search sets) outside the train step note the train; the
// step tells where it is (TrainStepsForPaths), and notes every train when the table's numbers
// move.
void NoteTrainPathWords(int train);
void NoteEveryTrainPath();
// How many times every train was noted: a reader of trains by number takes them anew.
unsigned EveryTrainNotes();
// Held over the train step's pass over the table; At names the train it runs, which the refresh
// searches whatever it finds (its words change under it).
class TrainStepsForPaths {
public:
    TrainStepsForPaths();
    ~TrainStepsForPaths();
    TrainStepsForPaths(const TrainStepsForPaths&) = delete;
    TrainStepsForPaths& operator=(const TrainStepsForPaths&) = delete;
    void At(int train);
};
// The trains the last refresh after a throw searched.
int TrainsLookedAtByLastRefresh();

// Suspend at the target, or cancel that same order.
void ToggleSuspendAt(int train, int target);
// Clears a suspend-at target that is reached (the train is suspended there from now on) or that
// no later stop of the train lies at any more.
void HandleStopTarget(int train);
// The arrival message at the terminal and, for a passenger train, its delay in whole minutes
// added to the terminal delay total.
void ReportTerminalArrival(int train);
// One second more in the signal stop total, for a passenger train on its diagram.
void CountStopOutsideSignal(int train);
// Train.delay from its next timed stop: a standing train is as late as the clock is past it, a
// moving train's delay only grows.
void UpdateTrainDelay(int train);
// Takes the train off its diagram (the diagram number kept negated, its chain out of the point
// orders); a standing train then waits (state 5).
void ManualStopTrain(int train);
// Stores the measured running time to the current event when the timetable gives it no time
// and the velocity type has none yet.
void MeasureRunningTime(int train);

// Seconds rounded down (up with up set) to a multiple of the dia time unit.
int RoundToDiaUnit(int seconds, int up);
// The rail after `rail` on the train's way: its forward neighbour, or at a point the rail of the
// first point branch (kind 4) of the list from e at that point.
int FindDEventAtPoint(int rail, const DEvent* e);
// 1 when the stop rail's target is the head rail's target or yard target.
int StopPointInHeadTarget(int train);
// 1 when the disrupted rails ahead of the train end inside the head rail's target.
int DisruptionEndsInTarget(int train);
// km/h a train may run on a disrupted rail: the record's limit, else 25 inside the station where
// a speed-0 disruption ends, else 0.
int DisruptedRailSpeed(const AccidentRail& record, int train);
// 1 when e's place is a stop: it has a departure there, or it is the last place.
int IsStopEvent(const DEvent* e);
// 1 when the train stands at a stop of its current event in a station and carries passengers
// (a passenger type, or anyone on board).
int IsPassengerStop(int train);
// 1 when the train's diagram is of a type that carries passengers.
int IsPassengerTrain(int train);

// The two run totals (kept with the rollback stack; 0 without one).
int SignalStopSeconds();
int TerminalDelaySeconds();
