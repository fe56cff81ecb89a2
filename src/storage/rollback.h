// The rollback stack: the points of a run the dispatcher can return to (taken by hand, when a fast
// simulation starts and when a train reaches the end of its diagram), each with its snapshot held
// in memory or written to a file of the temp folder. It also carries the two run totals of the
// simulation, which snapshots keep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fs/file.h"
#include "storage/snapshot.h"

enum RollbackKind {
    kRollbackManual = 1,
    kRollbackFastSimulation = 2,
    kRollbackArrival = 3,
};

constexpr int kRollbackTextSize = 256;

struct RollbackEntry {
    Snapshot* snapshot;                // owned; null once written to a file
    char fileName[kRollbackTextSize];  // the snapshot file; empty while held in memory only
    int kind;
    int subject;  // the train of an arrival point, else 0
    int time;
    int rollbacksSince;  // rollbacks applied since the point was taken
    char label[kRollbackTextSize];
    // The file as this program wrote it (empty when not known): another run of the program on
    // the same temp folder writes files of the same names, whose state is not this run's.
    plat::FileStamp fileStamp;
};

struct RollbackStack {
    RollbackEntry* entries;  // 0..count-1 in use
    int count;
    int capacity;
    int RollBackFile;   // write every new point's snapshot to a file
    int RollBackTrain;  // take a point at every arrival at a diagram's end
    int RollBackFast;   // take a point when a fast simulation starts
    // Free memory a new point needs, in bytes. 64-bit: a tenth of today's page file does not fit
    // 32 bits.
    std::uint64_t MinAvailPhys;
    std::uint64_t MinAvailPageFile;
    int signalStopSeconds;
    int terminalDelaySeconds;
};

// The one stack, created by the main window (null until then). Snapshots take their run totals
// from it.
extern RollbackStack* g_rollbackStack;

// Empty stack, options on, MinAvailPhys 0, MinAvailPageFile a tenth of the page file. Also lets
// the data-modified mark clear the run totals of g_rollbackStack before a run has started.
void InitRollbackStack(RollbackStack* stack);
// Frees the entries and makes room for n + 1 (count 0). Called when a run starts.
void ResetRollbackStack(RollbackStack* stack, int n);
// Destroys every entry's snapshot and the array; files already written stay.
void FreeRollbackStack(RollbackStack* stack);
void GrowRollbackStack(RollbackStack* stack, int n);
void InitRollbackEntry(RollbackEntry* entry);
// All fields; the snapshot pointer is copied, not the snapshot.
void CopyRollbackEntry(RollbackEntry* dst, const RollbackEntry* src);

// The options and memory minimums of section [Setting] of the settings file (minimums in
// megabytes; a key that is missing keeps the current value).
void ReadRollbackSettings(RollbackStack* stack, const char* iniPath);
void WriteRollbackSettings(const RollbackStack* stack, const char* iniPath);

// 1 when the free physical memory and page file reach both minimums.
int HasRollbackMemory(const RollbackStack* stack);

// Index of a new entry, or -1 after the memory message when memory is short.
int AddRollbackEntry(RollbackStack* stack);
// The existing fast-simulation entry (or the train's arrival entry), else a new one; -1 when
// memory is short.
int ReuseFastSimulationEntry(RollbackStack* stack);
int ReuseArrivalEntry(RollbackStack* stack, int train);

// Take a point now. Each returns the entry index, or -1 when none was taken (option off, memory
// short).
int AddManualRollbackPoint(RollbackStack* stack);
int AddFastSimulationRollbackPoint(RollbackStack* stack);
// An arrival point with its label as the train stood when it arrived (null: as it stands now).
int AddArrivalRollbackPoint(RollbackStack* stack, int train, const char* label = nullptr);
// The arrival points of the trains that ended their dias in this second, taken once every train
// has moved in it, in this order: one state, so it is captured once and written once, while the
// simulation goes on (SettleRollbackWrites), and the files of the other points are second names
// of that file (each written whole where that cannot be).
struct ArrivalPoint {
    int train;
    const char* label;  // as the train stood when it arrived (null: as it stands now)
};
void AddArrivalRollbackPoints(RollbackStack* stack, const ArrivalPoint* points, std::size_t n);
// "%s編成 %s到着時": the label of an arrival point of the train as it stands now.
void ArrivalRollbackLabel(int train, char* out, std::size_t size);

// Writes entry i's snapshot to "roll_back_<i>.csv" of the temp folder and drops it from memory.
// 1 when written (or nothing to write); 0 on failure, after a message box when owner is given;
// the entry then keeps its snapshot in memory.
int SaveRollbackFile(RollbackStack* stack, int i, void* owner);
// Waits for the files of the last arrival points, which are written while the simulation goes
// on (their entries name them at once), and settles their entries: a file that could not be
// written leaves its entry the snapshot in memory instead, and the crash backup's key names the
// last file written. Every function here that uses the entries does it first; whoever opens the
// files itself, or needs an entry's snapshot or stamp, calls it. The points of a second that
// comes while the last second's file is still being written are captured into a second snapshot
// without waiting for it; only when that one's write waits as well does the next point wait.
void SettleRollbackWrites();
// Tests: called on the writer's thread before each background write starts.
extern void (*g_rollbackWriteStartHook)();
// Bytes of the rollback files that their saves left as the file written over held them (the
// text of the last saved file is kept, and where its long texts went in each file).
unsigned long long RollbackBytesLeftInPlace();
// Makes entry i's snapshot available in memory (reads its file when it has one). 0 when reading
// failed: the entry then holds no snapshot, so nothing can be restored from it.
int LoadRollbackEntry(RollbackStack* stack, int i, void* owner);

// The rollback itself: loads entry i, restores it and counts the rollback in every entry. A
// snapshot read back from its file has its indices checked by the restore (problems shown on
// owner) and is dropped again afterwards (the file stays), so memory keeps at most the points
// that were never written. 1 when restored; 0 when nothing was restored, after a message box when
// owner is given (a failed read reports its own error).
int RollBackToEntry(RollbackStack* stack, int i, void* owner);

// Other data loaded or new data made: the points of the old data are dropped and every snapshot
// taken so far is refused from now on. Loaders call it before they replace the tables.
void DiscardRunStateOfOldData();

// The settings file that records the last rollback file for the crash backup (key "stack" of
// section "BackupFile"), or null while the backup option is off. Installed by the main window;
// null hook: nothing recorded.
extern const char* (*g_backupSettingsFileHook)();
