// Starting, stopping and fast-forwarding the simulation, the return to the initial state, and
// the one-time work of the first start after a load or a reset: the crash backup, the data
// checks, the initial-data snapshot, the passenger route searches and the fresh run records.
//
// The operations are members of the view manager (app/view_manager.h: StartSimulation,
// StopSimulation, StartFastSimulation, FinishFastSimulation, ResetToInitialState, SetRunFlags),
// defined here. Every box goes through the layer's message box, parented to the window the
// command came from; the dialogs they open are the main window's (services/child_windows.h),
// answered as Cancel without one.
#pragma once

#include <functional>

#include "model/diagram.h"
#include "model/train.h"

class ViewManager;
struct Snapshot;

// The data of the first start, owned here, and views into its timetable tables (the initial
// passenger routes, the run logs and the dia file writer read them).
extern Snapshot* g_initialData;
extern Train* g_initialTrains;
extern int g_initialTrainCount;
extern Unit* g_initialUnits;
extern int g_initialUnitCount;
extern Diagram* g_initialDiagrams;
extern int g_initialDiagramCount;

// The typed command the caption shows (point keys and slash commands).
constexpr int kCommandBufferSize = 256;
extern char g_commandBuffer[kCommandBufferSize];

// What the simulation control needs of parts outside the core besides the main window's dialogs
// (the time dialog, the safety device dialog). Every member may be empty.
struct SimulationControlHooks {
    // The main window's data re-initialisation (its private message kMsgDataInit), which runs
    // ResetRunData among its window work; empty: ResetRunData alone.
    std::function<void()> dataInit;
    // The passenger setting DebugDijkstra: the end of a fast simulation reports its wall time and
    // stops the clock.
    std::function<bool()> debugDijkstra;
    // Wall-clock milliseconds (the fast simulation's elapsed time); empty: the system tick count.
    std::function<unsigned()> clockMs;
};
extern SimulationControlHooks g_simControlHooks;

// Replaces g_initialData by a fresh capture of all tables (without run records).
void SaveInitialData();
// Copies g_initialData back into the live tables.
void RestoreInitialData();
// Clears the stations' waiting passengers and totals and the rails' previous claims, sums the
// stations' hourly and per-train figures, and resizes the rollback stack for the run.
void ResetRunStatistics();
// The checks before the first start: consist lengths, electrification, diagrams passing a place
// twice, operation links, the points' passing orders and the series' deceleration margin.
// 1 = start, 0 = the user cancelled.
int CheckDataBeforeStart(void* owner);
// Empties the typed command and shows the caption.
void ClearTypedCommand();

// The run-state part of the data re-initialisation after a load or a reset: no fast
// simulation, every train in state 5 at the first event of its diagram with a fresh path and no
// passengers, no route locks, every point free and in its normal position, every lever's route
// asked for again.
void ResetTrainsAndPoints();
// ResetTrainsAndPoints, then the passenger shares rebuilt.
void ResetRunData();
// The re-initialisation as the simulation control asks for it: the hook, or ResetRunData.
void InitialiseRunData();

// The storage hooks through which a save writes the timetable of the initial data (not the
// running copy) and a load drops the initial data of the old data.
void InstallInitialDataHooks();
// Wires the storage layer's hooks to the simulation, for a program without the main window
// (tools, benchmarks, tests): those of InstallInitialDataHooks, the simulation start and stop
// around an applied running state, the signals and passenger routes after a load, the run
// records, the consist data and the data re-initialisation after reading the tables.
void InstallHeadlessSimulationHooks(ViewManager& vm);
// Frees the initial data and empties the storage hooks InstallHeadlessSimulationHooks set.
void RemoveHeadlessSimulationHooks();
