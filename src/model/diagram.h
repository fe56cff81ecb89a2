// Diagrams (one timetabled run of one train each) and their event lists.
#pragma once

#include <cstdint>
#include <vector>

#include "model/record_table.h"

// Kinds of an event-list entry.
enum DEventKind : int {
    DEV_END = 0,
    DEV_DEPARTURE = 1,
    DEV_ARRIVAL = 2,
    DEV_PASS = 3,
    DEV_POINT_BRANCH = 4,
    DEV_POINT_PASSAGE = 5,
    DEV_COUPLING_ARRIVAL = 6,  // running-time key only, never stored in a list
    DEV_OPERATIONAL_STOP = 7,
    DEV_ADJUSTMENT = 8,
    DEV_HEADER = 13,
};

struct DEvent {
    int rail;
    int time;
    int kind;
};

struct Diagram {
    int direction;  // 1 or 2; 0 = free slot
    int destTarget;
    int reserved2;
    int reserved3;
    int serialOrder;
    int nextDiagram;
    int crew;
    int dType;
    int patternTemplate;
    int appliedPattern;
    int patternChanged;
    int velocity;
    int reserved12;
    int coupledApplyAll;
    int frontCoupled;
    int rearCoupled;
    int reserved16;
    int carNumber;
    char trainNumber[21];
    char destText[21];
    char nickname[64];
    char remarks[258];
    int unit;
    int editLink;
    int editMark;
    int sourceDiagram;
    int editSpare;
    int splitFrom;
    int splitRear;
    int coupleOnto;
    int coupleRear;
    int firstTime;
    int lastTime;
    int meanTime;
    int sortTime;
    int searchWords[6];
    DEvent* events;     // owned; null when none
    int eventCapacity;  // entries allocated for events; travels with the list, never with the fields
};

extern Diagram* g_diagrams;
extern int g_diagramCount;
extern int g_diagramCapacity;

// ---- table family ----
void AllocDiagramTable(int n);
void FreeDiagramTable();
void GrowDiagramTable(int n);
void CopyDiagram(Diagram* dst, const Diagram* src);
void InitDiagram(Diagram* d);
// First free record (direction 0) in 1..count, else count + 1, growing the table in steps of 16
// when that index reaches the capacity (pointers into g_diagrams are stale afterwards).
int AllocDiagramSlot();
void ClearDiagram(int d);
void ClearDiagramChain(int d);

inline bool IsDiagramIndex(int d) { return model::IsLiveIndex(g_diagrams, g_diagramCount, d); }

// Notes for the readers of the live table that trust them in a quiet stretch
// (services/quiet_stretch.h): a write of d's record or its list when d is a record of g_diagrams,
// and a write of entry e of the list of whichever record of g_diagrams holds it.
void NoteDiagramWrite(const Diagram* d);
void NoteDEventWrite(const DEvent* e);
// A write of many records of g_diagrams.
void NoteDiagramsWritten();

// Walks over next-operation and coupled links are bounded: a loop read from a file (A -> B -> A)
// or a link out of the table ends the walk and is counted here, so the checks can name the
// diagram; the hook, when set, is told each time.
extern int g_diagramLinkFaultCount;
extern int g_diagramLinkFaultDiagram;  // the diagram whose walk was cut last
extern void (*g_diagramLinkFaultHook)(int diagram);
void NoteDiagramLinkFault(int diagram);

// Visits start and the diagrams reached from it through `link` (for example
// &Diagram::nextDiagram), at most g_diagramCount of them; visit(i) returns false to stop early.
// Returns false when the walk was cut by a loop or a link out of the table.
template <class Visit>
bool WalkDiagramLinks(int start, int Diagram::*link, Visit visit);

// Removing a platform track moves the events of its rails (installed as the target table's hook).
void MoveRailEvents(int fromA, int toA, int fromB, int toB);

// ---- event lists ----
// Room for a route on the map (route search buffers, the route building's limit): of the two
// sizes in use (2T+P+3 and T+2P+3) the larger bound is taken. Lists are not sized by it.
int DEventListCapacity(int targets, int points);
// Capacity for the map as it is now.
int CurrentDEventListCapacity();
// What one dia's list holds at most on a map of that size: two entries a target, one a point, and
// three (header, End and one over).
int MostDEventsOfDiagram(int targets, int points);
// Entries a new list (AllocDEventList) has room for.
constexpr int kNewDEventListRoom = 8;
// Capacity a list of `capacity` entries grows to when it must hold `needed`: doubled, but no more
// than the most a dia on the current map holds unless `needed` is more.
int GrownDEventListCapacity(int capacity, int needed);

DEvent* EnsureDEventList(Diagram* d, int capacity);
DEvent* AllocDEventList(Diagram* d);
void FreeDEventList(Diagram* d);
// Entries up to and including End (0 for no list; capacity when the list has no End).
int DEventListLength(const Diagram* d);
// Makes room for at least capacity entries keeping the entries. The list may move: trains whose
// current event points into it are re-pointed; other pointers into it are stale afterwards.
bool ReserveDEventList(Diagram* d, int capacity);
// ReserveDEventList for many lists of the live table in a row (a file's rows filling them): the
// trains are looked over once, when the batch starts, not at every list that moves. While it
// lives, lists move and trains change their entries only through it.
class DEventListBatch {
public:
    DEventListBatch();
    bool Reserve(Diagram* d, int capacity);

private:
    struct OnList {
        int diagram, train;
        long offset;
    };
    std::vector<OnList> onLists_;  // by diagram
};
// Train records looked over for the lists that moved (a measure of that work for tests; it only
// grows).
std::uint64_t DEventListTrainReads();
// Duplicates e (e and every later entry move one place down) growing the list when it is full.
// Returns the entry at e's position in the (possibly moved) list, or null when e is not in d's list.
DEvent* InsertDEventAt(Diagram* d, DEvent* e);
void RemoveDEventAt(DEvent* e);
void CopyDEvent(DEvent* dst, const DEvent* src);
// Copies src up to and including its End into d's list, growing it to fit. An unterminated src
// is read at most srcCapacity entries and closed with End.
void CopyDEventList(Diagram* d, const DEvent* src, int srcCapacity);
void CopyDEventList(Diagram* dst, const Diagram* src);
void EnsureDEventHeader(Diagram* d);

DEvent* FirstDEvent(DEvent* list);
DEvent* LastDEvent(DEvent* list);
bool IsSingleArrival(const Diagram* d);
// The Header of e's place when that place is the first of d's list; null otherwise.
DEvent* FindHeaderOfFirstPlace(DEvent* e, const Diagram* d);
bool IsAtFirstPlace(DEvent* e, const Diagram* d);
bool IsAtFirstPlaceOfDiagram(const DEvent* e, const Diagram* d);
bool IsAtLastPlace(const DEvent* e);
bool IsDepartureEvent(const DEvent* e, bool withOperationalStop);
DEvent* FindDepartureEvent(DEvent* e, bool withOperationalStop);
DEvent* FindOperationalStopEvent(DEvent* e);
DEvent* FindArrivalEvent(DEvent* e, const Diagram* d);
DEvent* FindFirstEventOfRailGroup(DEvent* e, const Diagram* d);
struct StopTime;
int EstimateArrivalTime(const DEvent* e, const Diagram* d, const StopTime* stopTimes);
void UpdateDiagramTimeSpan(Diagram* d);

struct Train;
int RailStartPosition(int rail);
void PlaceTrainOnRail(Train* train, int rail);

template <class Visit>
bool WalkDiagramLinks(int start, int Diagram::*link, Visit visit) {
    int steps = 0;
    int i = start;
    while (i != 0) {
        if (!IsDiagramIndex(i) || ++steps > g_diagramCount) {
            NoteDiagramLinkFault(start);
            return false;
        }
        if (!visit(i)) return true;
        i = g_diagrams[i].*link;
    }
    return true;
}
