// Trains on the line and the units (編成) they are made of.
#pragma once

#include <cstdint>

#include "model/record_table.h"
#include "model/station.h"  // kPassengerGroups, PassengerRouteEntry, the station capacity

struct DEvent;
struct SeriesPair;

struct Train {
    int diagram;  // > 0 current diagram; 0 none; minus the diagram when taken off it
    int headRail;
    int firstUnit;
    char name[256];
    DEvent* event;   // current event in its diagram's list
    int eventIndex;  // index of event in the list, kept by snapshots
    int delay;
    int startRail;
    int tailRail;
    int tailPosition;
    int stopRail;
    int stopDistance;
    int stopDistanceFine;
    int signalDistanceFine;
    int clearRun;
    int cabSpeed;
    int prevCabSpeed;
    int cabSpeedValid;
    int guidance;
    int speed;
    int speedFine;
    int prevSpeedFine;
    int headPosition;
    int headPositionFine;
    int odometer;
    int direction;
    int state;
    int stateTime;
    int warningSeconds;
    int unitAccident;
    int noticeClear;
    int order;
    int suspendTarget;
    int departureOrder;
    int neededLever;
    int routeCheckTime;
    int departureOffset;
    int stopTime;
    int departureTime;
    int reserved1;
    int onBoard;
    int loadPercent;
    int carCount;
    int consistLength;
    int doorCount;
    int doorWidth;
    int capacity;
    int maxLoadPercent;
    int maxSpeed;
    int electrification[6];
    int gauge;
    int reverseTime[3];
    int coupleTime[3];
    int splitTime[3];
    int acceleration;
    int serviceBrake[3];
    int atcBrake;
    int emergencyBrake;
    int characteristic;
    int accelScaleDenominator;
    int accelScaleNumerator;
    int reserved2;
    double inertia;
    double resistanceA;
    double resistanceB;
    double resistanceC;
    double resistanceD;
    double curveResistance;
    SeriesPair* accelTable;  // the last unit's series' tables, not owned
    SeriesPair* curveLimitTable;
    int reserved3[6];
    int* stationPassengers;                          // owned, stationSlots entries
    int* groupPassengers[kPassengerGroups];          // owned, stationSlots entries each
    PassengerRouteEntry* groupRoutes[kPassengerGroups];  // owned, stationSlots entries each
    char displayName[256];
    char warningText[256];
    int stationSlots;  // entries of each per-station array above (0 = none allocated)
    // Taken anew at every write of the entries of the arrays above that can run inside a quiet
    // stretch (NoteRiderEntries): a copy of the record made with its entries in the stretch holds
    // the same entries while the two stamps are equal. Loaders, editors and a restore run outside
    // one (or break it) and take none. 0: not known.
    std::uint64_t riderStamp;
};

// One run record (a departure, arrival or pass of a unit).
struct RunRecord {
    int diagram;
    int kind;
    int rail;
    int load;
    int scheduled;
    int actual;
};
constexpr int kRunBufferRecords = 3000;  // 72000 bytes

struct Unit {
    int diagram;
    int train;
    int prevUnit;
    int nextUnit;
    int series;
    char name[24];
    int reserved;
    RunRecord* runBuffer;  // owned ring of kRunBufferRecords, null until given one
    RunRecord* runWrite;   // next record to write in runBuffer
};

extern Train* g_trains;
extern int g_trainCount;
extern int g_trainCapacity;
extern Unit* g_units;
extern int g_unitCount;
extern int g_unitCapacity;

// Counts the writes of trains' rider counts made anywhere but at their stops: records copied,
// moved or given new arrays, couplings, divisions. What the exchange at a stop keeps of where a
// train's riders may be holds only while this stays.
extern unsigned g_riderCountWrites;

inline bool IsTrainIndex(int t) { return model::IsLiveIndex(g_trains, g_trainCount, t); }
inline bool IsUnitIndex(int u) { return model::IsLiveIndex(g_units, g_unitCount, u); }

// ---- trains ----
void AllocTrainTable(int n);
void FreeTrainTable();
void GrowTrainTable(int n);
void CopyTrain(Train* dst, const Train* src);
// CopyTrain without the entries of the per-station arrays (dst keeps its own).
void CopyTrainRecord(Train* dst, const Train* src);
// Whether a and b hold the same entries where CopyTrain copies them.
bool SameTrainEntries(const Train& a, const Train& b);
// The entries of t's per-station arrays were (or are about to be) written.
void NoteRiderEntries(Train& t);
// Inside a quiet stretch the simulation's writers of a train's diagram, place in it (event),
// first unit, order or failure note the record, and the writers of a unit's train or diagram
// the unit: the passenger rides are taken afresh for those only. NoteTrainsWritten: any of them.
void NoteTrainWrite(const Train* t);
void NoteUnitWrite(const Unit* u);
void NoteTrainsWritten();
void InitTrain(Train* t);
void DeleteTrainAt(int i);
// The number train t has after train `deleted` went into train `keeper` (0: into none) and the
// trains behind it moved down one place; numbers from before the deletion.
inline int TrainAfterDeletion(int t, int deleted, int keeper) {
    if (deleted <= 0) return t;
    if (t == deleted) t = keeper;
    return t > deleted ? t - 1 : t;
}

// The per-station arrays of one record: n + 1 entries each, zeroed.
void AllocTrainStationArrays(Train* t, int n);
void FreeTrainStationArrays(Train* t);
void AllocAllTrainStationArrays(Train* trains, int records, int n);
void FreeAllTrainStationArrays(Train* trains, int records);
// Entries the live tables use for the per-station arrays: the station capacity (at least one).
int TrainStationSlots();
// Brings every live train's arrays to TrainStationSlots() entries, keeping the values of the
// stations both sizes hold; called after the station table was allocated anew.
void FitTrainStationArrays();

// ---- units ----
void AllocUnitTable(int n);
void FreeUnitTable();
void GrowUnitTable(int n);
void CopyUnit(Unit* dst, const Unit* src);
void InitUnit(Unit* u);
void DeleteUnitAt(int i);

// Frees the acceleration and curve-limit tables of every series record.
void FreeAllSeriesTables();

// Unit assignments of the diagrams are rebuilt after a train or a unit is deleted; the diagram code sets
// this (null: nothing to rebuild).
extern void (*g_recomputeDiagramUnitsHook)();
