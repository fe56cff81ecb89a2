// Passenger routes: which trains the waiting and riding passengers take to their destinations.
//
// Two models (PassengerSetting.model): the conventional one keeps per origin station the earliest
// arrival at every other station with at most two changes and the diagram to board first; the
// route search keeps per origin and passenger group a cost-ordered route table over all diagrams,
// with change penalties and, over the current diagrams, delay and disruption penalties. Each keeps
// a planned set over the diagrams of the first start (it shapes the demand) and a live set over
// the current diagrams and trains (it decides who boards).
//
// The searches read per-station indexes of the timetable (sim/passenger_index.h) instead of
// walking every diagram from every station; their results are those of the plain walks.
#pragma once

#include <vector>

struct Diagram;
struct PassengerRouteEntry;
class ViewManager;

// Live routes of every station and train at the current time (caption "乗客数現在経路探索中");
// after it, when a started simulation's clock is stopped, the caption and every view are redrawn.
void SearchCurrentPassengerRoutes(ViewManager* vm);
// After a train order (from a track panel, the board or the Operation menu): the live routes are
// searched again and every view shows the order at once, also while nothing else redraws them
// (before a start, or with the clock stopped).
void TrainOrderGiven(ViewManager* vm);
// Planned routes of every station over the diagrams of the first start ("乗客数初期経路探索中").
void SearchInitialPassengerRoutes();
// A run whose first start left the passengers out (SPAvoid) has searched no route: once they are
// switched on, the live and planned routes and the average travel times are found from now, as
// a first start finds them, and the caption shows the clock again. Nothing before a start.
void ResumePassengerRoutes(ViewManager* vm);
// ComputeAverageTravelTimes under the caption "平均所要時間算出中".
void RunAverageTravelTimeCalculation();
// Station.travelTime: the mean of the timetabled trips between every ordered pair of stations.
void ComputeAverageTravelTimes();

// ---- the conventional model ----
void ConventionalRoutesNow();
void ConventionalRoutesInitial();
// Live: Station.nextDiagram and bestArrival of the origin, from the trains where they are now.
void ConventionalRoutesFrom(int station);
// The stations whose entries of a's live routes (nextDiagram, bestArrival) the last live search
// from a could write, as [*first, *last]: no ride leaves the origin's network, and nothing else
// writes them inside the quiet stretch that search ran in. Every station (1 to the station count)
// where no search of this stretch is kept. stretch: QuietStretchId(), taken by the caller.
void LiveRouteSpan(int a, unsigned stretch, int* first, int* last);
// Planned: Station.firstLegDiagram, plannedArrival and firstLegBoarding over the first start's
// diagrams, boarding later than now.
void ConventionalRoutesFromInitial(int station);
// Counts the writes of station a's planned first legs (firstLegDiagram, plannedArrival,
// firstLegBoarding) by the searches above, so that what is kept of them can tell it still holds.
unsigned PlannedLegWrites(int station);
// The same counts by station, for a look at every station (shorter than the table where the
// stations after it were never written).
const std::vector<unsigned>& PlannedLegWriteCounts();
// One relaxation pass of the live routes of origin a: boarding at a (change station v 0) or at v
// later than tv, the improved destinations then boarding first-leg diagram d1.
void ConventionalConnections(int a, int v, int d1, int tv);
// The same over the first start's diagrams; tb is the first leg's boarding time.
void FindDirectConnectionsInitial(int a, int v, int d1, int tv, int tb);

// ---- the route search ----
// Fills table (one entry per station) for passenger group g from origin o at time t over
// diagrams[1..n]; with a train, from its place on board. chain 1: the current diagrams, ridden
// along each unit's chain and with the trains' penalties; chain 0: every diagram of the table.
void SearchPassengerRoutes(PassengerRouteEntry* table, int g, int o, int train, int t, int chain,
                           Diagram* diagrams, int n);
// The stations a route table may hold a route to (an entry not unreached), as [*first, *last]:
// those the last search into it reached, inside the quiet stretch it ran in, while no train
// record was copied, moved or given new arrays (g_riderCountWrites). Every station (1 to the
// station count) where nothing is kept.
void RouteTableSpan(const PassengerRouteEntry* table, int* first, int* last);
void RelaxAllDiagrams(PassengerRouteEntry* table, int g, int s, int chain, Diagram* diagrams, int n);
void RelaxUnitDiagramChains(PassengerRouteEntry* table, int g, int s, int chain, Diagram* diagrams);
void RelaxAlongDiagram(PassengerRouteEntry* table, int g, int s, int chain, int d, Diagram* diagrams);

// The search made when a train starts boarding or sounds its bell at a station: the train's
// group route tables in the route-search model, ConventionalRoutesFrom in the conventional one.
void SearchStopPassengerRoutes(int train, int station);

// A search from a station looks only at the stations and rides of its network (the stations the
// diagrams link to it): no ride arrives anywhere else. With the check on, every conventional
// search from a station runs again over the whole timetable as one network, and the searches
// whose routes differ are counted (the whole timetable's routes are kept). It also counts, as
// misses, a live search that found a route outside the span its last search could write, and a
// train's place judged by the array kept of its diagram otherwise than by the diagram's record
// (going by the record), and rides kept from one search to the next (only the changed units'
// taken afresh) that are not those a fresh set takes. Inside a quiet stretch the rides are
// brought up for the trains and units their writers noted only (noted counts those searches):
// there every unit is compared too, and one whose source changed unnoted is a miss.
void SetPassengerNetworkCheck(bool on);
struct PassengerNetworkCheck {
    int checked = 0;
    int misses = 0;
    int noted = 0;
};
PassengerNetworkCheck PassengerNetworkCheckCounts();
// Counts the diagrams the conventional searches look at: rides listed at a station, and the
// stops at a station walked for rides to board.
unsigned long long PassengerDiagramsWalked();
// Counts the units whose rides an origin's kept live routes are checked against and taken from.
unsigned long long PassengerKeptRouteUnitsWalked();
// Counts the segments walked for the units of a network, and the stations' entries a live
// search clears, copies from and keeps of its routes.
unsigned long long PassengerNetworkSegmentsWalked();
unsigned long long PassengerRouteStationsTouched();
// Counts the units whose rides the live searches take afresh and the segments they lay out for
// them (their networks' lists too).
unsigned long long PassengerRideSegmentsTaken();
// Counts the units whose sources the live searches compare with those their rides were taken from.
unsigned long long PassengerRideSourcesCompared();

// Passenger diagram: in use, run by a unit, not coupled behind another, not a pattern template,
// and of a type that carries passengers.
bool IsPassengerDiagram(const Diagram& d);
