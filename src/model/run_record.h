// Run records: every departure, arrival and pass of a train is kept once per unit of the train,
// in the unit's ring of kRunBufferRecords records (the source of the run logs and of the
// diagrams of actual runs), and once in the short ring of latest events the log window lists.
#pragma once

#include "model/train.h"

// Set while the dia editing measures running times by driving the train step: such runs are not
// real operation, so nothing is recorded.
#include "services/run_state.h"  // g_autoMeasuring

// What RecordTrainEvent records.
enum RecordHow : int {
    kRecordCurrentEvent = 0,          // the kind and time of the train's current event
    kRecordArrivalAtDeparture = 1,    // an arrival where the timetable gives only a departure
    kRecordOffTimetableDeparture = 2, // a departure of a train off its timetable
    kRecordOffTimetableArrival = 3,   // an arrival of a train off its timetable
};

// Kind of a record of an arrival at a departure or operational-stop place; its scheduled time is
// the actual one.
constexpr int kRunKindArrivalAtDeparture = 9;

// One line of the log window: the train's first unit (0 = empty, the end of the list), that
// unit's diagram, and the values of its run record.
struct LogEntry {
    int unit;
    int diagram;
    int kind;
    int rail;
    int load;
    int scheduled;
    int actual;
};
constexpr int kLogEntrySlots = 50;  // keeps the latest 49 events: one slot marks the end
extern LogEntry g_logEntries[kLogEntrySlots];
// The slot the next event goes to; null before the first InitRunRecords.
extern LogEntry* g_logWritePos;

// Records an event of the train for each of its units, from the first along the next-unit links,
// and in the log window's ring. Nothing while g_autoMeasuring is set, for a train without a
// valid first unit, or (how 0) for a train without a current event. A unit that has no buffer
// yet (added after the start) gets one, so its records are not lost.
void RecordTrainEvent(Train* train, int how);

// At the first start: shows "ログ初期化中" in the main window's caption, clears the run totals
// (g_resetRunTotalsHook) and the log window's ring, and gives every unit 1..count a fresh, empty
// buffer; slots left as initialised (below a unit at a higher index) that no train's consist
// names get none, and lose the one they had.
void InitRunRecords();
// A fresh zeroed buffer for one unit with the write pointer at its start; false when the memory
// could not be had (the unit is then left without a buffer).
bool ResetUnitRunRecords(Unit* unit);

// The records of a unit as the logs read them: from the buffer start up to the write pointer.
// Returns their number and sets *begin (null and 0 for a unit without a buffer; a write pointer
// outside the buffer counts as none written).
int UnitRunRecords(const Unit& unit, const RunRecord** begin);

// Moves on whenever a unit's records are written or reset: readers that build from the records
// (the recorded dias) rebuild only when it moved.
unsigned long long RunRecordChanges();

// The entries of the log window's ring, newest first, up to max of them; returns how many.
int RecentLogEntries(const LogEntry** out, int max);
