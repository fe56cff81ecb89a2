// Operation chains (運用: the diagrams one unit runs, linked by Diagram.nextDiagram), coupled
// diagrams (Diagram.frontCoupled / rearCoupled) and what is derived from them, the recorded
// diagrams of actual runs, the day fold of times and the data-modified flag.
#pragma once

#include <vector>

struct Diagram;
struct DEvent;
struct Train;

// Diagrams actually run, rebuilt from the units' run records; records 0..count, 0 is no run.
extern Diagram* g_recordedDiagrams;
extern int g_recordedDiagramCount;

// 1 after an edit of map or dia data since the last save.
extern int g_dataModified;

int FindFirstDiagramOfChain(int d);
// window: the owner of the message boxes; null shows none.
int FindPreviousOperation(int d, void* window);

// The chains indexed once for the passes that ask of every diagram where its chain begins or what
// ran before it: each answer is the one the walk for that diagram gives, the whole index is built
// in time linear in the diagrams and units. It reads the chains, the units' diagrams and
// Diagram.unit as they are when it is made; a change to them makes it stale.
class ChainStarts {
public:
    ChainStarts();
    // FindFirstDiagramOfChain(d).
    int FirstOf(int d) const;

private:
    std::vector<int> first_;  // by diagram: the first of its chain, 0 none, kCircle on a circle
};

class UnitChains {
public:
    UnitChains();
    // The unit RecomputeDiagramUnits gives d: the last unit whose chain reaches it, 0 none.
    int UnitOf(int d) const;
    // FindPreviousOperation(d, none).
    int PreviousOf(int d) const;
    // Whether d is on some unit's chain.
    bool Reached(int d) const { return UnitOf(d) != 0; }
    // Notes the chains that ran in a circle or out of the table (NoteDiagramLinkFault).
    void NoteCutChains() const;

private:
    std::vector<int> unit_;      // by diagram
    std::vector<int> previous_;  // by diagram: the one before it on its unit's chain
    std::vector<int> cut_;       // first diagrams of the units whose chains were cut
};
// The last diagram reached from d through link (d itself when the link is empty).
int LastLinkedDiagram(int d, int Diagram::*link);
int FrontmostCoupledDiagram(int d);
int RearmostCoupledDiagram(int d);
void RecomputeDiagramUnits();
int DuplicateDiagram(int d);
void LinkCoupledDiagrams(int a, int b);
int DuplicateCoupledDiagram(int d);
void AssignStartDiagram(Train* train, int d);
void DuplicateCoupledChain(int d, int n, bool rearwards);
void UnlinkCoupledDiagrams(int d);
void SwapCoupledOrder(int d);
void DeriveCouplingMarks();
bool ArrivesAfterCouplingPartner(const DEvent* e, int d);
void SyncCoupledDiagrams(int d);
void ComputeDiagramMeanTimes();
void AssignDiagramSerialOrder(int baseTarget);
// Entry k = the first diagram whose serial number is k + 1, else 0; max(g_diagramCount, 1) entries.
std::vector<int> BuildSerialOrderIndex();
// out holds outSize bytes (256 for the train's fields).
void BuildTrainDisplayName(const Train* train, char* out, int outSize);
void UpdateTrainDisplayName(Train* train);
void UpdateAllTrainDisplayNames();
void BuildRecordedDiagrams();
void FreeRecordedDiagrams();
// Day fold: a time below 3:00 counts as the next day (+86400); 0 stays unset unless WinDIA time
// mode is on.
int NormalizeDayTime(int t);
// A time of day typed for a moment still to come (a fast simulation's target, the start of a
// disruption): one before 3:00 that the clock now has passed is the next day's (+86400), as the
// operating day runs on to 27:00; any other time stands as typed.
int UpcomingDayTime(int t, int now);
// A time typed for a dia: one before 3:00 is the next day's (+86400), as the timetable and the
// diagram show it and as the simulation must run the train by it; 0 (not set) stays.
int TypedDiaTime(int t);
// Every edit of map or dia data: sets g_dataModified (with always clear, only while no simulation
// has been started) and, before a start, clears the rollback stack's two run totals.
void MarkDataModified(int always);
// The simulation control and the rollback stack live outside the record tables; their owners set
// these (null: no simulation started, no totals to clear).
extern void (*g_resetRunTotalsHook)();
// Called when MarkDataModified turns g_dataModified on: the main window's caption shows the
// edited mark at once, also while no tick redraws it (null: nothing shows it).
extern void (*g_dataMarkedHook)();
