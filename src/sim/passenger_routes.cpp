#include "sim/passenger_routes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/accident.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/passenger_setting.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/train.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "services/window_title.h"
#include "sim/passenger_index.h"
#include "sim/running_helpers.h"
#include "sim/sim_records.h"
#include "sim/simulation_control.h"
#include "sim/train_state.h"

using passenger::DiagramView;
using passenger::kNoArrival;
using passenger::TimetableIndex;

namespace {

constexpr int kUnreached = INT_MAX;

void Caption(const char* text) {
    if (g_windowTitle) g_windowTitle->SetCaption(text);
}

bool RouteSearchModel() { return g_passengerSetting.model != 0; }

int Stations() { return g_stationCount > 0 ? std::min(g_stationCount, g_stationCapacity - 1) : 0; }

bool CarriesPassengers(const Diagram& d) {
    return d.dType >= 0 && d.dType < kDTypeSlots && g_dTypes[d.dType].passengerService != 0;
}

// Held by the dispatcher and not told to go: suspended without a place, or on notice running
// without the path clear.
inline bool IsHeld(const Train& t) {
    if (t.departureOrder != 0) return false;
    return (t.order == kOrderSuspend && t.suspendTarget == 0) || (t.order == kOrderNotice && t.noticeClear == 0);
}

bool HasStoppingFailure(const Train& t) {
    return IsAccidentUnitIndex(t.unitAccident) && g_accidentUnits[t.unitAccident].speedLimit == 0;
}

__attribute__((always_inline)) inline const Train* TrainOfUnit(int u) {
    if (!IsUnitIndex(u)) return nullptr;
    const int t = g_units[u].train;
    return IsTrainIndex(t) ? &g_trains[t] : nullptr;
}

bool InTable(int d, int n) { return d >= 1 && d <= n; }

int ClampCost(std::int64_t v) {
    if (v >= kUnreached) return kUnreached;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// The check's second run: every station and ride, as if the timetable were one network.
bool g_wholeTimetable = false;
bool g_networkCheck = false;
PassengerNetworkCheck g_networkCheckCounts;
unsigned long long g_diagramsWalked = 0;
unsigned long long g_memoUnitsWalked = 0;
unsigned long long g_networkSegmentsWalked = 0;
unsigned long long g_routeStationsTouched = 0;
unsigned long long g_rideSegmentsTaken = 0;
unsigned long long g_rideSourcesCompared = 0;

using Runs = std::vector<std::pair<int, int>>;

// The stations a ride boarded at `at` can arrive at, as runs of station numbers.
const Runs& Reach(const TimetableIndex& index, int at) {
    if (g_wholeTimetable) {
        // Taken anew only when the count changed: a pass may ask while another's rounds walk it.
        static Runs all;
        const int n = std::max(0, g_stationCount);
        if (all.size() != 1 || all[0].second != n) all.assign(1, {1, n});
        return all;
    }
    return index.NetworkRuns(index.NetworkOf(at));
}

// ==== the route search ====

// What one search needs besides the table: the index of its diagram table and, in chain mode,
// the order in which the units' chains offer their diagrams.
struct SearchContext {
    Diagram* diagrams = nullptr;
    int n = 0;
    const TimetableIndex* index = nullptr;
    // chain mode: (rank) per occurrence of a diagram in the units' chains, rank = order of the walk
    std::vector<std::vector<int>> ranks;
    std::vector<int> rankDiagram;
    int maxDelayAddition = 0;
};

SearchContext* g_search = nullptr;  // set while SearchPassengerRoutes runs

const TimetableIndex* IndexFor(Diagram* diagrams, int n) {
    if (diagrams == g_diagrams) return &passenger::LiveTimetable();
    if (diagrams && diagrams == g_initialDiagrams) return &passenger::InitialTimetable();
    (void)n;
    return nullptr;
}

// Visits the diagrams of every unit's chain from its current diagram, in order.
template <class Visit>
void ForEachChainDiagram(Diagram* diagrams, int n, Visit visit) {
    for (int u = 1; IsUnitIndex(u); ++u) {
        int d = g_units[u].diagram;
        int steps = 0;
        while (InTable(d, n) && steps++ <= n) {
            visit(d);
            d = diagrams[d].nextDiagram;
        }
    }
}

// Delay addition and penalty of the train running d; false when no train runs it.
bool TrainPenalties(const Diagram& d, int* delay, int* penalty) {
    const Train* t = TrainOfUnit(d.unit);
    if (!t) return false;
    *delay = t->delay > 0 ? t->delay + 1 : 0;
    if (HasStoppingFailure(*t) || t->diagram < 0) *penalty = 1800;
    else if (IsHeld(*t)) *penalty = 600;
    else *penalty = 0;
    return true;
}

// d is the diagram the unit of e runs next (through the front of a coupling).
bool Continues(Diagram* diagrams, int n, int e, int d) {
    int next = diagrams[e].nextDiagram;
    int steps = 0;
    while (InTable(next, n) && diagrams[next].frontCoupled != 0 && steps++ < n) next = diagrams[next].frontCoupled;
    return next == d;
}

// aboard: the passengers ride the train of d already, standing at s: its departure there is
// theirs whatever the delay counted so far says (the train's stop search runs in the train's
// step before its delay is brought up to the second, so a late train would seem to have left
// without them, and they would be sent off it to wait for another).
void RelaxAlong(PassengerRouteEntry* T, int g, int s, int chain, int d, Diagram* diagrams, int n, bool aboard = false) {
    if (!InTable(d, n) || !diagrams[d].events) return;
    const Diagram& dg = diagrams[d];
    const int ts = T[s].arrivalTime;
    int D = 0, P = 0;
    if (chain && !TrainPenalties(dg, &D, &P)) return;
    PassengerSetting& ps = g_passengerSetting;
    if (!(static_cast<std::int64_t>(ts) <= static_cast<std::int64_t>(dg.lastTime) + D)) return;
    if (static_cast<std::int64_t>(dg.firstTime) - ts + D > ps.searchHorizon) return;
    if (!IsPassengerDiagram(dg)) return;
    const int stations = Stations();
    bool boarded = false, improved = false;
    int boardingTime = 0;
    for (int p = 0; p < dg.eventCapacity && dg.events[p].kind != DEV_END; ++p) {
        const DEvent& e = dg.events[p];
        const int station = sim::RailStation(e.rail);
        if (!boarded) {
            if (e.kind != DEV_DEPARTURE) continue;
            if (static_cast<std::int64_t>(e.time) - ts + D > ps.searchHorizon) break;
            if (station == s) {
                const std::int64_t bt = static_cast<std::int64_t>(e.time) + D;
                if (bt <= ts && !aboard) break;
                boardingTime = ClampCost(bt);
                boarded = true;
            }
            continue;
        }
        const int arrival = passenger::EventArrival(dg, p);
        if (arrival == kNoArrival || station < 1 || station > stations) continue;
        const std::int64_t A = static_cast<std::int64_t>(arrival) + D;
        if (A - ts > ps.searchHorizon) break;
        // Entry s is read afresh: on a timetable whose times run backwards the walk can improve s.
        const int e0 = T[s].diagram;
        const bool changing = e0 != 0 && e0 != d;
        std::int64_t change = 0;
        if (changing && !(InTable(e0, n) && Continues(diagrams, n, e0, d))) {
            change = ps.transferCost[g];
            if (InTable(e0, n) && diagrams[e0].direction != dg.direction) change += ps.reverseCost[g];
        }
        const std::int64_t cost = (static_cast<std::int64_t>(T[s].cost) - ts) + A + P + change;
        if (cost < T[station].cost) {
            if (T[station].cost == kUnreached) ++ps.reachedCount;
            PassengerRouteEntry& b = T[station];
            b.cost = ClampCost(cost);
            b.boardingTime = changing && T[s].boardingTime != 0 ? T[s].boardingTime : boardingTime;
            b.arrivalTime = ClampCost(A);
            b.diagram = d;
            b.prevStation = s;
            improved = true;
        }
    }
    if (improved && ps.reachedCount >= stations) {
        int largest = INT_MIN;
        for (int b = 1; b <= stations; ++b) largest = std::max(largest, T[b].cost);
        ps.searchHorizon = largest;
    }
}

// The diagrams whose first departure at s could board after ts within the horizon, in the order
// the plain walk meets them (table order, or the units' chain order).
void Candidates(const SearchContext& c, int s, int ts, int chain, std::vector<std::pair<int, int>>* out) {
    out->clear();
    if (!c.index) return;
    const auto& deps = c.index->DeparturesAt(s);
    const std::int64_t low = static_cast<std::int64_t>(ts) - (chain ? c.maxDelayAddition : 0);
    const std::int64_t high = static_cast<std::int64_t>(ts) + g_passengerSetting.searchHorizon;
    auto it = std::upper_bound(deps.begin(), deps.end(), low,
                               [](std::int64_t x, const passenger::DepartureRef& r) { return x < r.time; });
    for (; it != deps.end() && it->time <= high; ++it) {
        if (!chain) {
            out->emplace_back(it->diagram, it->diagram);
        } else if (it->diagram < static_cast<int>(c.ranks.size())) {
            for (int r : c.ranks[static_cast<std::size_t>(it->diagram)]) out->emplace_back(r, it->diagram);
        }
    }
    std::sort(out->begin(), out->end());
}

void Expand(PassengerRouteEntry* T, int g, int s, int chain) {
    SearchContext& c = *g_search;
    std::vector<std::pair<int, int>> candidates;
    Candidates(c, s, T[s].arrivalTime, chain, &candidates);
    for (const auto& k : candidates) RelaxAlong(T, g, s, chain, k.second, c.diagrams, c.n);
}

// ==== the conventional model, live ====

// Which diagrams one pass has met: a pass number per diagram, so that no pass clears them.
struct DiagramMarks {
    std::vector<unsigned> at;
    unsigned pass = 0;
    void Next(int n) {
        if (at.size() < static_cast<std::size_t>(n) + 1) at.resize(static_cast<std::size_t>(n) + 1, 0);
        if (++pass == 0) {
            std::fill(at.begin(), at.end(), 0u);
            pass = 1;
        }
    }
    // true the first time in the pass
    bool Mark(int d) {
        unsigned& m = at[static_cast<std::size_t>(d)];
        if (m == pass) return false;
        m = pass;
        return true;
    }
    bool Marked(int d) const { return at[static_cast<std::size_t>(d)] == pass; }
};

// The first of the time-ordered stops later than t.
std::size_t StopsAfter(const std::vector<passenger::StopRef>& stops, std::int64_t t) {
    return static_cast<std::size_t>(
        std::upper_bound(stops.begin(), stops.end(), t,
                         [](std::int64_t x, const passenger::StopRef& r) { return x < r.time; }) -
        stops.begin());
}

struct Segment {
    int diagram;
    int start;
};

struct UnitRide {
    bool reset = false;
    int firstUnit = 0;
    int first = 0;  // its segments: Rides::segments[first, last), with room for `room` of them
    int last = 0;
    int room = 0;
    std::uint64_t version = 0;  // a new one each time its segments are taken afresh
    int cutStamp = 0;  // the pass cutSegment belongs to
    int cutSegment = INT_MAX;  // counted from first
};

// Lists kept by key (a network, a station), each worked out again when first asked for under
// another version than the one it was taken for (a version is never given twice).
template <typename T>
class ListsByKey {
public:
    // The list of key k, and whether it must be worked out (it has been emptied).
    std::vector<T>& Take(int k, std::uint64_t version, bool* fresh) {
        const std::size_t at = static_cast<std::size_t>(k);
        if (at >= lists_.size()) {
            lists_.resize(at + 1);
            taken_.resize(at + 1, 0u);
        }
        std::vector<T>& list = lists_[at];
        *fresh = taken_[at] != version;
        if (*fresh) {
            taken_[at] = version;
            list.clear();
        }
        return list;
    }

private:
    std::vector<std::vector<T>> lists_;
    std::vector<std::uint64_t> taken_;  // lists_[k] holds for version taken_[k] (0: none)
};

// Where every unit rides from now on, taken once per ConventionalRoutesFrom: the units do not
// move while the passes run. The arrays are flat and kept from one origin to the next, so that
// taking the rides at every stop allocates nothing once they have grown. Between two searches
// only the units whose source changed are taken afresh, and only the lists of the networks their
// segments leave or join are worked out again: a search costs what its own network holds. Each
// unit's segments lie side by side with room behind them; one that outgrows its room moves to the
// end, and every unit is laid out afresh once the room left behind outgrows the segments.
struct Rides {
    std::vector<UnitRide> units;
    std::vector<Segment> segments;  // each unit's side by side (not in unit order)
    std::vector<int> segmentUnit;   // segment -> unit (0: room not in use)
    // Diagram d's segments, in no order: the change passes may take them in any.
    std::vector<std::vector<int>> diagramSegments;
    bool anyReset = false;
    std::vector<int> heldUnits;  // the units whose trains take their routes back, in unit order
    int stamp = 0;
    // Counts the times every unit's rides were taken afresh.
    unsigned structure = 0;
    // Taken once: nothing edits the timetable while the passes of one origin run.
    const TimetableIndex* index = nullptr;

    // The units with a segment whose diagram belongs to the network, in unit order, for the
    // segments and index as they are: only these can board anything in a search from a station
    // of it (a diagram stops only at stations of its network). Worked out for a network when
    // first asked for after its segments or the index changed, from its own segments: a search
    // looks at its own network only.
    const std::vector<int>& UnitsOfNetwork(int network) const {
        static const std::vector<int> none;
        if (!index || network < 1 || network > index->Networks()) return none;
        TakeSegmentNetworks();
        bool fresh = false;
        std::vector<int>& list = networkUnits.Take(network, NetworkVersion(network), &fresh);
        if (fresh) {
            // In unit order.
            for (const int j : networkSegments[static_cast<std::size_t>(network)]) {
                ++g_networkSegmentsWalked;
                const int u = segmentUnit[static_cast<std::size_t>(j)];
                if (list.empty() || list.back() != u) list.push_back(u);
            }
        }
        if (g_networkCheck && list != PlainUnitsOfNetwork(network)) ++g_networkCheckCounts.misses;
        return list;
    }
    // The same from every unit's segments, for the check.
    std::vector<int> PlainUnitsOfNetwork(int network) const {
        std::vector<int> plain;
        const int count = index->Count();
        for (std::size_t u = 1; u < units.size(); ++u)
            for (int j = units[u].first; j < units[u].last; ++j) {
                const int d = segments[static_cast<std::size_t>(j)].diagram;
                if (d >= 1 && d <= count && index->DiagramNetwork(d) == network) {
                    plain.push_back(static_cast<int>(u));
                    break;
                }
            }
        return plain;
    }
    mutable ListsByKey<int> networkUnits;  // by network, for its version

    void Build() {
        index = &passenger::LiveTimetable();
        const bool sameLinks = TakeLinks();
        const int units = std::max(0, g_unitCount);
        // Between two searches mostly only the trains' places in their diagrams moved on: with
        // the links and a unit's source as before, its rides are those kept, but for where its
        // first one starts. The others are taken afresh, unless they are many (or the room left
        // behind is): then every unit is.
        changed.clear();
        if (sameLinks && built && this->units.size() == static_cast<std::size_t>(units) + 1 && stamp < kStampLimit &&
            segments.size() <= 2 * liveSegments + kRoomLeft && Retake(units) &&
            changed.size() * 2 <= static_cast<std::size_t>(units)) {
            for (const int u : changed) RetakeUnit(u);
            anyReset = !heldUnits.empty();
            if (g_networkCheck) CheckWithPlain();
            return;
        }
        TakeAll(units);
    }

    // A segment whose diagram stops at a station, and the diagram's first stop there: where a
    // segment ridden from its diagram's start boards at any time.
    struct StopsThere {
        int segment;
        const passenger::StopPos* first;
    };
    // The segments whose diagram stops at station x, in unit order (each unit's in its order):
    // a pass that boards at x can board only these. Taken for a station when a pass first asks
    // for it, again after the segments of its network or the index changed: between two such
    // times only a few of the stations are origins of a search.
    const std::vector<StopsThere>& SegmentsAt(int x) {
        static const std::vector<StopsThere> none;
        TakeSegmentNetworks();
        const int* row = index->StopRow(x);
        if (!row) return none;
        // Only a segment of x's network can stop at x.
        const int network = index->NetworkOf(x);
        bool fresh = false;
        std::vector<StopsThere>& list = segmentsAt.Take(x, NetworkVersion(network), &fresh);
        if (fresh) {
            static const std::vector<int> noSegments;
            static std::vector<int> all;
            const std::vector<int>* own = OwnSegments(network);
            if (g_wholeTimetable) AllSegments(&all);
            const std::vector<int>& walk = g_wholeTimetable ? all : own ? *own : noSegments;
            g_diagramsWalked += static_cast<unsigned long long>(walk.size());
            const passenger::StopPos* stops = index->StopList();
            const SegmentSlot* slots = segmentSlots.data();
            for (const int j : walk) {
                // Only the whole-timetable walk meets segments of other networks.
                if (slots[j].network != network) continue;
                const int slot = slots[j].slot;
                const int from = row[slot];
                if (row[slot + 1] != from) list.push_back(StopsThere{j, stops + from});
            }
        }
        return list;
    }

    // Each segment's network and stop slot (none for a diagram the index does not hold), and the
    // segments of each network in unit order, for the segments and index as they are: taken for
    // every unit after either was taken afresh, and brought up for a unit taken afresh.
    void TakeSegmentNetworks() const {
        if (NetworksSynced()) return;
        networksStructure = structure;
        networksIndex = index;
        networksBuilds = index->builds();
        const std::size_t networks = static_cast<std::size_t>(std::max(index->Networks(), 0));
        segmentSlots.resize(segments.size());
        for (std::vector<int>& list : networkSegments) list.clear();
        networkSegments.resize(networks + 1);
        networkVersion.resize(networks + 1);
        for (std::uint64_t& v : networkVersion) v = ++versions;
        for (std::size_t u = 1; u < units.size(); ++u)
            for (int j = units[u].first; j < units[u].last; ++j) {
                ++g_rideSegmentsTaken;
                const int network = Slot(j);
                if (network >= 1 && static_cast<std::size_t>(network) <= networks)
                    networkSegments[static_cast<std::size_t>(network)].push_back(j);
            }
    }
    // The segments of the network (as TakeSegmentNetworks took them), in unit order; null for
    // none.
    const std::vector<int>* OwnSegments(int network) const {
        if (network < 1 || static_cast<std::size_t>(network) >= networkSegments.size()) return nullptr;
        return &networkSegments[static_cast<std::size_t>(network)];
    }

    // One diagram of the ride from `start` (none where the train's place lies outside its list);
    // false where riding ends (a diagram coupled behind another).
    bool Add(std::vector<Segment>& out, int d, bool inList, int start) {
        if (!IsDiagramIndex(d)) return true;
        const Link& l = links[static_cast<std::size_t>(d)];
        if (l.ride == Link::kEnds) return false;
        if (l.ride == Link::kSkipped || !inList) return true;
        out.push_back(Segment{d, start});
        return true;
    }

private:
    // What a unit's rides are taken from, but for where its train stands in its diagram.
    struct UnitSource {
        int train = 0;  // none: the unit rides nothing
        int firstUnit = 0;
        bool reset = false;  // held or failed: the unit takes its routes back instead
        int diagram = 0;     // the train's
        bool standsIn = false;  // the train's place lies in that diagram's list
        int unitDiagram = 0;    // where the unit's chain goes on from
        bool firstRide = false;  // the unit's first segment is the train's diagram (derived)
        // The train's diagram's array and capacity when the source was taken (not compared).
        const DEvent* events = nullptr;
        int capacity = 0;
        bool operator==(const UnitSource& o) const {
            return train == o.train && firstUnit == o.firstUnit && reset == o.reset && diagram == o.diagram &&
                   standsIn == o.standsIn && unitDiagram == o.unitDiagram;
        }
    };
    // The stamps of the kept rides go on from one search to the next; before they could wrap
    // the rides are taken afresh.
    static constexpr int kStampLimit = INT_MAX / 2;
    // The room left behind by moved units that is let be before every unit is laid out afresh,
    // over as much as the segments in use.
    static constexpr std::size_t kRoomLeft = 256;

    // Every unit's rides afresh, side by side in unit order.
    void TakeAll(int units) {
        built = true;
        ++structure;
        this->units.assign(static_cast<std::size_t>(units) + 1, UnitRide{});
        sources.assign(static_cast<std::size_t>(units) + 1, UnitSource{});
        segments.clear();
        segmentUnit.clear();
        heldUnits.clear();
        for (std::vector<int>& list : trainUnits) list.clear();
        for (int u = 1; u <= units && IsUnitIndex(u); ++u) {
            UnitRide& r = this->units[static_cast<std::size_t>(u)];
            r.first = static_cast<int>(segments.size());
            TakeUnit(u, segments);
            r.last = static_cast<int>(segments.size());
            r.room = r.last - r.first;
            r.version = ++versions;
            segmentUnit.resize(segments.size(), u);
        }
        anyReset = !heldUnits.empty();
        liveSegments = segments.size();
        for (std::vector<int>& list : diagramSegments) list.clear();
        diagramSegments.resize(static_cast<std::size_t>(std::max(0, g_diagramCount)) + 2);
        for (std::size_t k = 0; k < segments.size(); ++k) ListByDiagram(static_cast<int>(k));
        stamp = 0;
        sourcesBuilds = index ? index->builds() : -1;
        trainNotes.Skip();
        unitNotes.Skip();
        LookedAtAll();
    }

    // Unit u's source and rides, the rides put after what `out` holds.
    void TakeUnit(int u, std::vector<Segment>& out) {
        ++g_rideSegmentsTaken;
        UnitRide& r = units[static_cast<std::size_t>(u)];
        UnitSource& source = sources[static_cast<std::size_t>(u)];
        const std::size_t from = out.size();
        int start = 0;
        const int wasTrain = source.train;
        source = SourceOf(u, &start);
        if (wasTrain != source.train) ListByTrain(u, wasTrain, source.train);
        r.reset = false;
        r.firstUnit = 0;
        if (source.train) {
            r.firstUnit = source.firstUnit;
            if (source.reset) {
                r.reset = true;
                heldUnits.insert(std::lower_bound(heldUnits.begin(), heldUnits.end(), u), u);
            } else {
                // The train's diagram from where it is, then the unit's following ones.
                const bool goesOn = Add(out, source.diagram, source.standsIn, start);
                source.firstRide = out.size() > from;
                if (goesOn) {
                    int d = source.unitDiagram;
                    for (int steps = 0; IsDiagramIndex(d) && steps <= g_diagramCount; ++steps) {
                        d = links[static_cast<std::size_t>(d)].next;
                        if (!IsDiagramIndex(d) || !Add(out, d, true, 0)) break;
                    }
                }
            }
        }
        g_rideSegmentsTaken += out.size() - from;
    }

    // Unit u's rides afresh (its source changed): in its room, or at the end where they outgrow
    // it; out of the lists of its old segments and into those of its new ones.
    void RetakeUnit(int u) {
        UnitRide& r = units[static_cast<std::size_t>(u)];
        const bool synced = NetworksSynced();
        if (synced)
            for (int j = r.first; j < r.last; ++j) Unlist(segmentSlots[static_cast<std::size_t>(j)].network, u);
        for (int j = r.first; j < r.last; ++j) {
            std::vector<int>& list = diagramSegments[static_cast<std::size_t>(segments[static_cast<std::size_t>(j)].diagram)];
            auto at = std::find(list.begin(), list.end(), j);
            if (at != list.end()) {
                *at = list.back();
                list.pop_back();
            }
            segmentUnit[static_cast<std::size_t>(j)] = 0;
        }
        if (r.reset) heldUnits.erase(std::lower_bound(heldUnits.begin(), heldUnits.end(), u));
        liveSegments -= static_cast<std::size_t>(r.last - r.first);
        taken.clear();
        TakeUnit(u, taken);
        const int n = static_cast<int>(taken.size());
        if (n > r.room) {
            r.first = static_cast<int>(segments.size());
            r.room = n;
            segments.resize(segments.size() + taken.size());
            segmentUnit.resize(segments.size(), 0);
        }
        r.last = r.first + n;
        std::copy(taken.begin(), taken.end(), segments.begin() + r.first);
        for (int j = r.first; j < r.last; ++j) {
            segmentUnit[static_cast<std::size_t>(j)] = u;
            ListByDiagram(j);
        }
        liveSegments += taken.size();
        r.version = ++versions;
        r.cutStamp = 0;
        r.cutSegment = INT_MAX;
        if (!synced) return;
        if (segmentSlots.size() < segments.size()) segmentSlots.resize(segments.size());
        // After the segments of the units before u in each list: u's own go in their order.
        for (int j = r.first; j < r.last; ++j) {
            const int network = Slot(j);
            if (network < 1 || static_cast<std::size_t>(network) >= networkSegments.size()) continue;
            std::vector<int>& list = networkSegments[static_cast<std::size_t>(network)];
            const auto at = std::upper_bound(list.begin(), list.end(), u,
                                             [&](int unit, int k) { return unit < segmentUnit[static_cast<std::size_t>(k)]; });
            list.insert(at, j);
            networkVersion[static_cast<std::size_t>(network)] = ++versions;
        }
    }
    // Unit u's segments out of the network's list.
    void Unlist(int network, int u) {
        if (network < 1 || static_cast<std::size_t>(network) >= networkSegments.size()) return;
        std::vector<int>& list = networkSegments[static_cast<std::size_t>(network)];
        const auto from = std::lower_bound(list.begin(), list.end(), u,
                                           [&](int k, int unit) { return segmentUnit[static_cast<std::size_t>(k)] < unit; });
        auto to = from;
        while (to != list.end() && segmentUnit[static_cast<std::size_t>(*to)] == u) ++to;
        if (from == to) return;
        list.erase(from, to);
        networkVersion[static_cast<std::size_t>(network)] = ++versions;
    }
    void ListByDiagram(int j) {
        const std::size_t d = static_cast<std::size_t>(segments[static_cast<std::size_t>(j)].diagram);
        if (d >= diagramSegments.size()) diagramSegments.resize(d + 1);
        diagramSegments[d].push_back(j);
    }
    // Segment j's slot taken from the index; its network.
    int Slot(int j) const {
        const int d = segments[static_cast<std::size_t>(j)].diagram;
        const int held = d >= 1 && d <= index->Count() ? d : 0;
        const int network = index->DiagramNetwork(held);
        segmentSlots[static_cast<std::size_t>(j)] = SegmentSlot{network, index->StopSlot(held)};
        return network;
    }
    bool NetworksSynced() const {
        return networksStructure == structure && networksIndex == index && networksBuilds == index->builds();
    }
    // The version of a network's segments (out of the table: of all of them).
    std::uint64_t NetworkVersion(int network) const {
        if (network >= 1 && static_cast<std::size_t>(network) < networkVersion.size())
            return networkVersion[static_cast<std::size_t>(network)];
        return networkVersion.empty() ? 0 : networkVersion[0];
    }
    // Every unit's segments, in unit order.
    void AllSegments(std::vector<int>* all) const {
        all->clear();
        for (std::size_t u = 1; u < units.size(); ++u)
            for (int j = units[u].first; j < units[u].last; ++j) all->push_back(j);
    }

    // The check: the rides as a fresh set takes them, every unit's afresh, against those kept.
    void CheckWithPlain() const {
        const unsigned long long taken0 = g_rideSegmentsTaken;
        Rides plain;
        plain.Build();
        g_rideSegmentsTaken = taken0;
        bool same = plain.units.size() == units.size() && plain.heldUnits == heldUnits && plain.anyReset == anyReset;
        auto sameSegment = [](const Segment& x, const Segment& y) { return x.diagram == y.diagram && x.start == y.start; };
        for (std::size_t u = 1; same && u < units.size(); ++u) {
            const UnitRide& k = units[u];
            const UnitRide& p = plain.units[u];
            same = k.reset == p.reset && k.firstUnit == p.firstUnit && k.last - k.first == p.last - p.first &&
                   std::equal(segments.begin() + k.first, segments.begin() + k.last, plain.segments.begin() + p.first,
                              sameSegment);
        }
        // The lists by diagram, as the units and places in them they name.
        auto named = [](const Rides& rides, std::size_t d) {
            std::vector<std::pair<int, int>> list;
            if (d < rides.diagramSegments.size())
                for (const int j : rides.diagramSegments[d]) {
                    const int u = rides.segmentUnit[static_cast<std::size_t>(j)];
                    list.emplace_back(u, j - rides.units[static_cast<std::size_t>(u)].first);
                }
            std::sort(list.begin(), list.end());
            return list;
        };
        const std::size_t diagrams = std::max(diagramSegments.size(), plain.diagramSegments.size());
        for (std::size_t d = 0; same && d < diagrams; ++d) same = named(*this, d) == named(plain, d);
        if (!same) ++g_networkCheckCounts.misses;
    }

    // Unit u's source and the train's place in its diagram.
    __attribute__((always_inline)) static UnitSource SourceOf(int u, int* start) {
        UnitSource k;
        const Train* t = TrainOfUnit(u);
        if (!t) return k;
        k.train = static_cast<int>(t - g_trains);
        k.firstUnit = t->firstUnit;
        k.reset = HasStoppingFailure(*t) || t->diagram < 0 || IsHeld(*t);
        if (k.reset) return k;
        k.diagram = t->diagram;
        k.unitDiagram = g_units[u].diagram;
        if (IsDiagramIndex(t->diagram)) {
            const Diagram& dg = g_diagrams[t->diagram];
            k.events = dg.events;
            k.capacity = dg.eventCapacity;
        }
        k.standsIn = PlaceIn(*t, k.events, k.capacity, start);
        return k;
    }
    // Whether the train's place lies in its diagram's list (array and capacity given), and where;
    // a train without a place rides its diagram from the start.
    __attribute__((always_inline)) static bool PlaceIn(const Train& t, const DEvent* events, int capacity, int* start) {
        if (!t.event) return true;
        if (!IsDiagramIndex(t.diagram)) return false;
        const std::ptrdiff_t p = t.event - events;
        const bool in = events && p >= 0 && p < capacity;
        if (in) *start = static_cast<int>(p);
        return in;
    }
    // Whether unit u's source is the kept one, judged with the array and capacity kept of the
    // train's diagram: for an index built as when they were read, which holds every array and
    // capacity as then. Leaves out the diagram record, which lies far from the train's.
    // The tables and their counts are the caller's, taken once for every unit (the stores of
    // the starts would have them read again at every unit).
    struct Tables {
        const Train* trains;
        int trainCount;
        const AccidentUnit* accidents;
        int accidentCount;
        bool diagrams;  // the diagram table is there
        int diagramCount;
    };
    static Tables TablesNow() {
        return Tables{g_trains, g_trainCount, g_accidentUnits, g_accidentUnitCount, g_diagrams != nullptr, g_diagramCount};
    }
    // As SourceOf and PlaceIn judge, from the tables given.
    __attribute__((always_inline)) static bool SameSource(const Unit& unit, const Tables& tables,
                                                          const UnitSource& kept, int* start) {
        const int t = unit.train;
        if (!tables.trains || t < 1 || t > tables.trainCount) return kept.train == 0;
        const Train& tr = tables.trains[t];
        if (kept.train != t || kept.firstUnit != tr.firstUnit) return false;
        const int a = tr.unitAccident;
        const bool failed = tables.accidents && a >= 1 && a <= tables.accidentCount && tables.accidents[a].speedLimit == 0;
        const bool reset = failed || tr.diagram < 0 || IsHeld(tr);
        if (reset != kept.reset) return false;
        if (reset) return true;
        if (tr.diagram != kept.diagram || unit.diagram != kept.unitDiagram) return false;
        if (!tr.event) return kept.standsIn;
        if (!tables.diagrams || tr.diagram < 1 || tr.diagram > tables.diagramCount) return !kept.standsIn;
        const std::ptrdiff_t p = tr.event - kept.events;
        const bool in = kept.events && p >= 0 && p < kept.capacity;
        if (in) *start = static_cast<int>(p);
        return in == kept.standsIn;
    }

    // The kept rides brought to where the trains stand now, and the units whose source is not the
    // kept one listed in `changed` (their rides are the caller's to take); false where the trains'
    // table cannot be walked. Every unit is compared, but inside a stretch with the tables as when
    // they all were last: then only the units the writers noted can differ, with those of the
    // trains on a hold order (whether they are held reads words the path updates write all the
    // time). The check compares every unit there too and counts one that differs unnoted.
    bool Retake(int units) {
        if (units > 0 && !IsUnitIndex(units)) return false;
        const bool arraysKept = index && index->builds() == sourcesBuilds && index->Count() == g_diagramCount;
        const bool noted = NotedUnits(arraysKept, units);
        const Unit* const unitTable = g_units;
        const Tables tables = TablesNow();
        const bool check = g_networkCheck;
        UnitSource* const kepts = sources.data();
        Segment* const rides = segments.data();
        const UnitRide* const rideRanges = this->units.data();
        auto retake = [&](int u) __attribute__((always_inline)) {
            ++g_rideSourcesCompared;
            int start = 0;
            UnitSource& kept = kepts[u];
            if (arraysKept) {
                bool same = SameSource(unitTable[u], tables, kept, &start);
                if (check) {
                    // The check: the source as the records give it, gone by, and counted where
                    // the kept array and capacity judged otherwise.
                    int plainStart = 0;
                    const bool plainSame = SourceOf(u, &plainStart) == kept;
                    if (plainSame != same || (same && plainStart != start)) ++g_networkCheckCounts.misses;
                    same = plainSame;
                    start = plainStart;
                }
                if (!same) {
                    changed.push_back(u);
                    return;
                }
            } else {
                const UnitSource now = SourceOf(u, &start);
                if (!(now == kept)) {
                    changed.push_back(u);
                    return;
                }
                kept.events = now.events;
                kept.capacity = now.capacity;
            }
            if (kept.firstRide) rides[rideRanges[u].first].start = start;
        };
        if (noted) ++g_networkCheckCounts.noted;
        if (noted && !check) {
            for (const int u : candidates) retake(u);
        } else {
            for (int u = 1; u <= units; ++u) {
                if (noted && candidateMarks[static_cast<std::size_t>(u)] != candidatePass) {
                    int start = 0;
                    const UnitSource& kept = kepts[u];
                    if (!(SourceOf(u, &start) == kept) || (kept.firstRide && rides[rideRanges[u].first].start != start))
                        ++g_networkCheckCounts.misses;
                }
                retake(u);
            }
            LookedAtAll();
        }
        sourcesBuilds = index ? index->builds() : -1;
        return true;
    }

    // The tables the notes of the trains and units hold for: as when every unit was last compared.
    struct Look {
        const Train* trains = nullptr;
        int trainCount = -1;
        const Unit* units = nullptr;
        int unitCount = -1;
        const AccidentUnit* accidents = nullptr;
        int accidentCount = -1;
        const Diagram* diagrams = nullptr;
        int diagramCount = -1;
        unsigned riderWrites = 0;
        bool operator==(const Look& o) const {
            return trains == o.trains && trainCount == o.trainCount && units == o.units && unitCount == o.unitCount &&
                   accidents == o.accidents && accidentCount == o.accidentCount && diagrams == o.diagrams &&
                   diagramCount == o.diagramCount && riderWrites == o.riderWrites;
        }
    };
    static Look LookNow() {
        return Look{g_trains,       g_trainCount,  g_units,         g_unitCount,      g_accidentUnits,
                    g_accidentUnitCount, g_diagrams, g_diagramCount, g_riderCountWrites};
    }
    static bool OnHoldOrder(const Train& t) { return t.order == kOrderSuspend || t.order == kOrderNotice; }
    // Every unit was compared with the tables as they are: the notes hold from here.
    void LookedAtAll() {
        looked = LookNow();
        holdOrders.clear();
        onHoldOrder.assign(static_cast<std::size_t>(std::max(0, g_trainCount)) + 1, 0);
        for (int t = 1; IsTrainIndex(t); ++t)
            if (OnHoldOrder(g_trains[t])) {
                onHoldOrder[static_cast<std::size_t>(t)] = 1;
                holdOrders.push_back(t);
            }
    }
    // Whether the notes can be trusted (the reader is up to date after this either way); then
    // the units they name, with those of the trains on a hold order, in `candidates` in unit order
    // (marked in candidateMarks with candidatePass).
    bool NotedUnits(bool arraysKept, int units) {
        const int* trainsFrom = nullptr;
        const int* trainsTo = nullptr;
        const int* unitsFrom = nullptr;
        const int* unitsTo = nullptr;
        const bool trainsNoted = trainNotes.Changed(&trainsFrom, &trainsTo);
        const bool unitsNoted = unitNotes.Changed(&unitsFrom, &unitsTo);
        if (!arraysKept || !trainsNoted || !unitsNoted || !(looked == LookNow()) ||
            units != static_cast<int>(sources.size()) - 1)
            return false;
        candidates.clear();
        if (candidateMarks.size() != sources.size()) candidateMarks.assign(sources.size(), 0u);
        if (++candidatePass == 0) {
            std::fill(candidateMarks.begin(), candidateMarks.end(), 0u);
            candidatePass = 1;
        }
        auto add = [&](int u) {
            if (u < 1 || u > units || candidateMarks[static_cast<std::size_t>(u)] == candidatePass) return;
            candidateMarks[static_cast<std::size_t>(u)] = candidatePass;
            candidates.push_back(u);
        };
        auto addTrain = [&](int t) {
            if (static_cast<std::size_t>(t) < trainUnits.size())
                for (const int u : trainUnits[static_cast<std::size_t>(t)]) add(u);
        };
        for (const int* u = unitsFrom; u != unitsTo; ++u) add(*u);
        for (const int* at = trainsFrom; at != trainsTo; ++at) {
            const int t = *at;
            if (!IsTrainIndex(t)) continue;
            const char on = OnHoldOrder(g_trains[t]) ? 1 : 0;
            char& was = onHoldOrder[static_cast<std::size_t>(t)];
            if (on != was) {
                was = on;
                if (on) holdOrders.push_back(t);
                else holdOrders.erase(std::find(holdOrders.begin(), holdOrders.end(), t));
            }
            addTrain(t);
        }
        for (const int t : holdOrders) addTrain(t);
        std::sort(candidates.begin(), candidates.end());
        return true;
    }
    // Unit u's kept source went from train `was` to train `now`.
    void ListByTrain(int u, int was, int now) {
        if (was >= 1 && static_cast<std::size_t>(was) < trainUnits.size()) {
            std::vector<int>& list = trainUnits[static_cast<std::size_t>(was)];
            const auto at = std::find(list.begin(), list.end(), u);
            if (at != list.end()) {
                *at = list.back();
                list.pop_back();
            }
        }
        if (now < 1) return;
        if (static_cast<std::size_t>(now) >= trainUnits.size()) trainUnits.resize(static_cast<std::size_t>(now) + 1);
        trainUnits[static_cast<std::size_t>(now)].push_back(u);
    }
    ChangeNoteReader trainNotes{g_trainNotes};
    ChangeNoteReader unitNotes{g_unitNotes};
    Look looked;  // as when every unit was last compared (none yet: never the tables')
    std::vector<std::vector<int>> trainUnits;  // by train: the units whose kept source names it
    std::vector<char> onHoldOrder;  // by train, as last seen
    std::vector<int> holdOrders;    // the trains on a hold order, as last seen
    std::vector<int> candidates;    // the units NotedUnits found
    std::vector<unsigned> candidateMarks;
    unsigned candidatePass = 0;
    int sourcesBuilds = -1;  // the index's build the kept arrays of the sources belong to

    // What a unit's walk reads of a diagram: its next one, and whether riding it ends the walk
    // (coupled behind another), skips it (no passenger service or no events) or rides it.
    struct Link {
        enum : unsigned char { kSkipped, kRides, kEnds };
        int next;
        unsigned char ride;
    };
    // Taken in one sweep of the table: the walks along the chains then read this small copy
    // instead of following nextDiagram through the large diagram records one miss at a time.
    // Whether a diagram has events is read from the index just synced, which holds every
    // diagram's array pointer side by side; the records' own field lies on another cache line.
    // The sweep is left out where nothing the links are made of can have changed since the last
    // one: the index just synced compared every diagram's next diagram, front coupling, type and
    // array with those it had seen (its link serial counts each difference), and the passenger
    // service of the types is kept here per slot. True when every link is the one kept.
    bool TakeLinks() {
        const int n = std::max(0, g_diagramCount);
        const bool sized = links.size() == static_cast<std::size_t>(n) + 1;
        bool typesSame = sized && typesTaken;
        for (int k = 0; k < kDTypeSlots; ++k) {
            const unsigned char c = g_dTypes[k].passengerService != 0;
            if (c != carries[static_cast<std::size_t>(k)]) typesSame = false;
            carries[static_cast<std::size_t>(k)] = c;
        }
        typesTaken = true;
        const bool synced = index && index->Count() == n;
        if (g_diagrams && synced && typesSame && linksTaken && linkSerial == index->LinkSerial()) return true;
        linksTaken = synced;
        linkSerial = synced ? index->LinkSerial() : 0;
        bool same = g_diagrams && sized;
        links.resize(static_cast<std::size_t>(n) + 1);
        for (int d = 1; d <= n && IsDiagramIndex(d); ++d) {
            const Diagram& dg = g_diagrams[d];
            const bool events = synced ? index->EventsOf(d) != nullptr : dg.events != nullptr;
            Link& l = links[static_cast<std::size_t>(d)];
            const int next = dg.nextDiagram;
            const unsigned char ride =
                dg.frontCoupled != 0 ? Link::kEnds : CarriesPassengers(dg) && events ? Link::kRides : Link::kSkipped;
            same = same && l.next == next && l.ride == ride;
            l.next = next;
            l.ride = ride;
        }
        return same;
    }
    std::array<unsigned char, kDTypeSlots> carries{};
    bool typesTaken = false;
    bool linksTaken = false;  // the links were swept after a sync of the index, at linkSerial
    unsigned linkSerial = 0;

    ListsByKey<StopsThere> segmentsAt;  // by station, for its network's version
    // Each segment's diagram's network and its column in the stop rows of that network's stations.
    struct SegmentSlot {
        int network;
        int slot;
    };
    mutable std::vector<SegmentSlot> segmentSlots;
    // Network n's segments, in unit order (each unit's in its order), and the version of each
    // list (a new one whenever it changes).
    mutable std::vector<std::vector<int>> networkSegments;
    mutable std::vector<std::uint64_t> networkVersion;
    mutable std::uint64_t versions = 0;  // the last version given
    // The segments and index the ones above were taken for.
    mutable unsigned networksStructure = 0;
    mutable const TimetableIndex* networksIndex = nullptr;
    mutable int networksBuilds = -1;
    std::size_t liveSegments = 0;  // the segments in use (the others are room)
    std::vector<int> changed;      // the units whose source Retake found changed
    std::vector<Segment> taken;    // a unit's rides as RetakeUnit takes them
    std::vector<Link> links;
    bool built = false;
    std::vector<UnitSource> sources;  // per unit, what the kept rides were taken from
};

Rides* g_rides = nullptr;  // set while ConventionalRoutesFrom runs

// The live arrays of the origin and the bounds that tell which rides can still improve them.
// The bounds are taken over the stations the pass's rides can arrive at (its boarding station's
// network): the others can be neither improved nor reached, and where there are more than 64
// stations their bits would stand for stations of the network that are reached.
struct Targets {
    int* next;
    int* best;
    int stations;
    int exclude;  // a station no ride of this pass can improve (the origin once a change is made)
    const Runs* reach;
    int maxFinite = INT_MIN;
    std::uint64_t unreached = 0;
    void Bounds() {
        maxFinite = INT_MIN;
        unreached = 0;
        bool excluded = false;
        for (const auto& run : *reach) {
            const int to = std::min(run.second, stations);
            if (run.first <= exclude && exclude <= to) excluded = true;
            Over(run.first, to);
        }
        if (!excluded || best[exclude] != kUnreached) return;
        // Stations 64 apart share a bit: it stays for another unreached one.
        for (const auto& run : *reach) {
            const int to = std::min(run.second, stations);
            for (int o = run.first + ((exclude - run.first) % 64 + 64) % 64; o <= to; o += 64)
                if (o != exclude && best[o] == kUnreached) return;
        }
        unreached &= ~passenger::StationBit(exclude);
    }
    void Over(int b, int to) {
#if defined(__SSE2__)
        // Four stations at a time: their unreached bits, rotated to where their stations' bits
        // lie, and the greatest of the others.
        const __m128i none = _mm_set1_epi32(kUnreached);
        const __m128i least = _mm_set1_epi32(INT_MIN);
        __m128i most = least;
        bool any = false;
        for (; b + 3 <= to; b += 4) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(best + b));
            const __m128i open = _mm_cmpeq_epi32(x, none);
            const __m128i finite = _mm_or_si128(_mm_andnot_si128(open, x), _mm_and_si128(open, least));
            const __m128i greater = _mm_cmpgt_epi32(finite, most);
            most = _mm_or_si128(_mm_and_si128(greater, finite), _mm_andnot_si128(greater, most));
            const std::uint64_t bits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(open)));
            const unsigned r = static_cast<unsigned>(b) & 63u;
            unreached |= r == 0 ? bits : (bits << r) | (bits >> (64u - r));
            any = true;
        }
        if (any) {
            alignas(16) int lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), most);
            for (int lane : lanes) maxFinite = std::max(maxFinite, lane);
        }
#endif
        for (; b <= to; ++b) {
            if (best[b] == kUnreached) unreached |= passenger::StationBit(b);
            else maxFinite = std::max(maxFinite, best[b]);
        }
    }
    bool CanImprove(int suffixMin, std::uint64_t suffixMask) const {
        return suffixMin < maxFinite || (suffixMask & unreached) != 0;
    }
};

// Earlier than every event time: FirstStopAt with it takes a stop at any time.
constexpr std::int64_t kAnyTime = std::int64_t{INT_MIN} - 1;

// First stop of the view at station x from position `from` on whose time is later than tv
// (any time with kAnyTime); null when none.
const passenger::StopPos* FirstStopAt(const TimetableIndex& index, int d, int x, int from, std::int64_t tv) {
    int n = 0;
    const passenger::StopPos* stops = index.StopsOf(d, x, &n);
    for (int k = 0; k < n; ++k)
        if (stops[k].pos >= from && stops[k].time > tv) return &stops[k];
    return nullptr;
}

// The stops of one station are in list order: only the last can tell.
bool StopAtAfter(const TimetableIndex& index, int d, int x, int after) {
    int n = 0;
    const passenger::StopPos* stops = index.StopsOf(d, x, &n);
    return n && stops[n - 1].pos > after;
}

// Rides d from its boarding stop. With a change station set the ride ends at a stop at the
// origin a; returns true then (the unit's work is over).
bool Ride(const TimetableIndex& index, int d, const passenger::StopPos& board, int a, int v1, int d1, Targets& tg) {
    const int p = board.pos;
    if (!tg.CanImprove(board.suffixMin, board.suffixMask)) return v1 != 0 && StopAtAfter(index, d, a, p);
    const DiagramView& v = index.View(d);
    // With a change station the ride ends before the first stop at the origin after p.
    const passenger::StopPos* cut = v1 != 0 ? FirstStopAt(index, d, a, p + 1, kAnyTime) : nullptr;
    const int end = cut ? cut->pos : INT_MAX;
    bool improved = false;
    const std::size_t count = v.arrivals.size();
    for (std::size_t k = static_cast<std::size_t>(v.arrivalAfter[static_cast<std::size_t>(p)]);
         k < count && v.arrivals[k].pos < end; ++k) {
        const passenger::ArrivalAt& e = v.arrivals[k];
        if (e.station > tg.stations) continue;
        if (e.arrival < tg.best[e.station]) {
            tg.next[e.station] = v1 != 0 ? d1 : d;
            tg.best[e.station] = e.arrival;
            improved = true;
        }
    }
    if (improved) tg.Bounds();
    return end != INT_MAX;
}

// Only the stations of the origin's network can name a diagram.
void ResetHeld(const UnitRide& r, Targets& tg, const Runs& written) {
    bool changed = false;
    for (const auto& run : written)
        for (int b = std::max(run.first, 1); b <= std::min(run.second, tg.stations); ++b) {
            const int nd = tg.next[b];
            if (IsDiagramIndex(nd) && g_diagrams[nd].unit == r.firstUnit) {
                tg.next[b] = 0;
                tg.best[b] = kUnreached;
                changed = true;
            }
        }
    if (changed) tg.Bounds();
}

void ConnectionsPass(Rides& rides, int a, int v, int d1, int tv) {
    if (!IsStationIndex(a)) return;
    Station& st = g_stations[a];
    if (!st.nextDiagram || !st.bestArrival) return;
    const TimetableIndex& index = *rides.index;
    // The bounds are taken where a pass first needs them: many passes find nothing to ride.
    const int boardAt = v != 0 ? v : a;
    Targets tg{st.nextDiagram, st.bestArrival, Stations(), v != 0 ? a : 0, &Reach(index, boardAt)};
    const std::int64_t after = v != 0 ? static_cast<std::int64_t>(tv) : kAnyTime;
    auto boarding = [&](const Segment& s) -> const passenger::StopPos* {
        if (s.diagram > index.Count()) return nullptr;
        return FirstStopAt(index, s.diagram, boardAt, s.start, after);
    };
    if (v == 0 || rides.anyReset) {
        // In unit order, as the plain pass: the first of equal arrivals names the diagram, and
        // the held trains' resets fall where they fall.
        // Only the segments whose diagram stops at boardAt can board: the others are passed over.
        // From the origin (any time) a segment ridden from its diagram's start boards at the first
        // stop there, and a ride that can improve nothing ends no unit's work.
        tg.Bounds();
        // The units with a segment listed there and the held ones, in unit order: no other
        // unit does anything in the pass.
        // At a change station not reached nothing boards (no stop is later than unreached).
        static const std::vector<Rides::StopsThere> nothing;
        const auto& at = v != 0 && after == kUnreached ? nothing : rides.SegmentsAt(boardAt);
        const std::vector<int>& held = rides.heldUnits;
        // Inside a search the origin's routes lie in its network; a pass asked for by itself
        // may find them anywhere.
        const bool inSearch = g_rides == &rides;
        const Runs everywhere(inSearch || held.empty() ? 0 : 1, {1, tg.stations});
        const Runs& written = inSearch && !held.empty() ? Reach(index, a) : everywhere;
        std::size_t k = 0, h = 0;
        while (k < at.size() || h < held.size()) {
            const int next = k < at.size() ? rides.segmentUnit[static_cast<std::size_t>(at[k].segment)] : INT_MAX;
            if (h < held.size() && held[h] < next) {
                ResetHeld(rides.units[static_cast<std::size_t>(held[h++])], tg, written);
                continue;
            }
            const UnitRide& r = rides.units[static_cast<std::size_t>(next)];
            // A unit's segments lie side by side.
            auto ownSegment = [&](std::size_t i) { return at[i].segment >= r.first && at[i].segment < r.last; };
            for (; k < at.size() && ownSegment(k); ++k) {
                const Segment& s = rides.segments[static_cast<std::size_t>(at[k].segment)];
                const passenger::StopPos* b = v == 0 && s.start == 0 ? at[k].first : boarding(s);
                if (!b) continue;
                if (v == 0 && !tg.CanImprove(b->suffixMin, b->suffixMask)) continue;
                if (Ride(index, s.diagram, *b, a, v, d1, tg)) break;
            }
            while (k < at.size() && ownSegment(k)) ++k;
        }
        return;
    }
    // Nothing stops later than an unreached change station's arrival.
    if (!IsStationIndex(v) || tv == kUnreached) return;
    // With a change station every improvement names d1, and a ride only lowers arrivals, so the
    // rides may be taken in any order: each at the stop it boards at, in the time order of the
    // stops at v after tv, until none left can improve anything. A stop whose own arrivals after
    // it can improve nothing now boards no ride that could.
    ++rides.stamp;
    const auto& stops = index.StopsAt(v);
    const auto& minFrom = index.StopsMinFrom(v);
    const auto& maskFrom = index.StopsMaskFrom(v);
    auto k = StopsAfter(stops, after);
    if (k == stops.size()) return;
    tg.Bounds();
    for (; k < stops.size() && tg.CanImprove(minFrom[k], maskFrom[k]); ++k) {
        ++g_diagramsWalked;
        const passenger::StopRef& stop = stops[k];
        if (!tg.CanImprove(stop.suffixMin, stop.suffixMask)) continue;
        const int d = stop.diagram;
        if (d < 0 || d >= static_cast<int>(rides.diagramSegments.size())) continue;
        for (const int slot : rides.diagramSegments[static_cast<std::size_t>(d)]) {
            const Segment& s = rides.segments[static_cast<std::size_t>(slot)];
            // A segment boarding at another of the diagram's stops is taken at that one.
            const passenger::StopPos* b = boarding(s);
            if (!b || b->pos != stop.pos) continue;
            UnitRide& r = rides.units[static_cast<std::size_t>(rides.segmentUnit[static_cast<std::size_t>(slot)])];
            if (r.cutStamp != rides.stamp) {
                // The first segment whose ride from v meets the origin ends the unit's work.
                r.cutStamp = rides.stamp;
                r.cutSegment = INT_MAX;
                for (int j = r.first; j < r.last; ++j) {
                    const Segment& o = rides.segments[static_cast<std::size_t>(j)];
                    const passenger::StopPos* ob = boarding(o);
                    if (ob && StopAtAfter(index, o.diagram, a, ob->pos)) {
                        r.cutSegment = j - r.first;
                        break;
                    }
                }
            }
            if (slot - r.first > r.cutSegment) continue;
            Ride(index, d, *b, a, v, d1, tg);
        }
    }
}

// ==== the conventional model, planned ====

std::vector<unsigned> g_plannedLegWrites;  // per station: PlannedLegWrites

void NotePlannedLegWrite(int a) {
    if (a < 0) return;
    if (static_cast<std::size_t>(a) >= g_plannedLegWrites.size())
        g_plannedLegWrites.resize(static_cast<std::size_t>(a) + 1, 0u);
    ++g_plannedLegWrites[static_cast<std::size_t>(a)];
}

void InitialPass(const TimetableIndex& index, int a, int v, int d1, int tv, int tb) {
    if (!IsStationIndex(a) || (v != 0 && v == a)) return;
    NotePlannedLegWrite(a);
    Station& st = g_stations[a];
    if (!st.firstLegDiagram || !st.plannedArrival || !st.firstLegBoarding) return;
    Diagram* diagrams = g_initialDiagrams;
    const int n = diagrams ? g_initialDiagramCount : 0;
    if (index.Count() != n) return;
    const int boardAt = v != 0 ? v : a;
    Targets tg{st.firstLegDiagram, st.plannedArrival, Stations(), 0, &Reach(index, boardAt)};
    auto ride = [&](int d, const passenger::StopPos& board) {
        if (!tg.CanImprove(board.suffixMin, board.suffixMask)) return;
        const DiagramView& view = index.View(d);
        const int boardTime = board.time;
        bool improved = false;
        for (std::size_t k = static_cast<std::size_t>(view.arrivalAfter[static_cast<std::size_t>(board.pos)]);
             k < view.arrivals.size(); ++k) {
            const passenger::ArrivalAt& e = view.arrivals[k];
            if (e.station > tg.stations) continue;
            if (e.arrival < tg.best[e.station]) {
                tg.best[e.station] = e.arrival;
                tg.next[e.station] = v != 0 ? d1 : d;
                st.firstLegBoarding[e.station] = v != 0 ? tb : boardTime;
                improved = true;
            }
        }
        if (improved) tg.Bounds();
    };
    auto usable = [&](int d) { return IsPassengerDiagram(diagrams[d]) && diagrams[d].lastTime >= tv; };
    static DiagramMarks marks;
    marks.Next(n);
    if (v == 0) {
        // Only a diagram with a stop at a after tv can be boarded. Taken in table order, each
        // station would go to the first diagram of its least arrival (a ride replaces only a
        // later arrival): so the pass takes them in the time order of their stops at a, and a
        // ride also takes an equal arrival from a later diagram of the table. A diagram is met
        // first at its earliest stop after tv, so every stop it can be boarded at lies at or
        // after that entry: once no stop from an entry on can lower or equal a finite arrival
        // or reach a station not reached, no diagram met from there on changes anything.
        tg.Bounds();
        const auto& stops = index.StopsAt(a);
        const auto& minFrom = index.StopsMinFrom(a);
        const auto& maskFrom = index.StopsMaskFrom(a);
        auto reaches = [&](int suffixMin, std::uint64_t suffixMask) {
            return suffixMin <= tg.maxFinite || (suffixMask & tg.unreached) != 0;
        };
        for (auto k = StopsAfter(stops, tv); k < stops.size() && reaches(minFrom[k], maskFrom[k]); ++k) {
            ++g_diagramsWalked;
            const int d = stops[k].diagram;
            if (d < 1 || d > n || !marks.Mark(d) || !usable(d)) continue;
            const passenger::StopPos* b = FirstStopAt(index, d, boardAt, 0, tv);
            if (!b || !reaches(b->suffixMin, b->suffixMask)) continue;
            const DiagramView& view = index.View(d);
            bool improved = false;
            for (std::size_t j = static_cast<std::size_t>(view.arrivalAfter[static_cast<std::size_t>(b->pos)]);
                 j < view.arrivals.size(); ++j) {
                const passenger::ArrivalAt& e = view.arrivals[j];
                if (e.station > tg.stations) continue;
                const int best = tg.best[e.station];
                if (e.arrival < best || (e.arrival == best && best != kUnreached && d < tg.next[e.station])) {
                    tg.best[e.station] = e.arrival;
                    tg.next[e.station] = d;
                    st.firstLegBoarding[e.station] = b->time;
                    improved = true;
                }
            }
            if (improved) tg.Bounds();
        }
        return;
    }
    // As in the live passes: every improvement names d1 and tb, so each diagram is taken at the
    // stop it boards at, and only where that stop's arrivals after it can improve something.
    if (!IsStationIndex(v) || tv == kUnreached) return;
    const auto& stops = index.StopsAt(v);
    const auto& minFrom = index.StopsMinFrom(v);
    const auto& maskFrom = index.StopsMaskFrom(v);
    auto k = StopsAfter(stops, tv);
    if (k == stops.size()) return;
    tg.Bounds();
    for (; k < stops.size() && tg.CanImprove(minFrom[k], maskFrom[k]); ++k) {
        ++g_diagramsWalked;
        const passenger::StopRef& stop = stops[k];
        if (!tg.CanImprove(stop.suffixMin, stop.suffixMask)) continue;
        const int d = stop.diagram;
        const passenger::StopPos* b = FirstStopAt(index, d, boardAt, 0, tv);
        if (!b || b->pos != stop.pos || !usable(d)) continue;
        ride(d, *b);
    }
}

}  // namespace

bool IsPassengerDiagram(const Diagram& d) {
    return d.direction != 0 && d.unit != 0 && d.frontCoupled == 0 && d.patternTemplate == 0 && CarriesPassengers(d);
}

// ---- route search ----

namespace {

// Per route table, where its last search reached (RouteTableSpan).
struct TableSpan {
    unsigned stretch = 0;
    unsigned writes = 0;
    int stations = -1;
    int first = 1, last = 0;
};
std::unordered_map<const PassengerRouteEntry*, TableSpan> g_tableSpans;

// What a search leaves in the table: the stations it reached, inside the stretch.
void KeepTableSpan(const PassengerRouteEntry* table) {
    const unsigned stretch = QuietStretchId();
    if (stretch == 0) {
        g_tableSpans.erase(table);
        return;
    }
    const int stations = Stations();
    TableSpan span{stretch, g_riderCountWrites, stations, INT_MAX, 0};
    for (int b = 1; b <= stations; ++b)
        if (table[b].cost != kUnreached) {
            span.first = std::min(span.first, b);
            span.last = b;
        }
    g_tableSpans[table] = span;
}

}  // namespace

void RouteTableSpan(const PassengerRouteEntry* table, int* first, int* last) {
    const int stations = Stations();
    *first = 1;
    *last = stations;
    if (!table) return;
    const auto it = g_tableSpans.find(table);
    if (it == g_tableSpans.end()) return;
    const TableSpan& k = it->second;
    const unsigned stretch = QuietStretchId();
    if (stretch == 0 || k.stretch != stretch || k.writes != g_riderCountWrites || k.stations != stations) return;
    *first = k.first;
    *last = k.last;
}

void RelaxAlongDiagram(PassengerRouteEntry* table, int g, int s, int chain, int d, Diagram* diagrams) {
    if (!table || !diagrams || g < 0 || g >= kPassengerGroups || !IsStationIndex(s)) return;
    if (!g_search) g_tableSpans.erase(table);  // written outside a search
    const int n = g_search ? g_search->n : (diagrams == g_diagrams ? g_diagramCount
                                                : diagrams == g_initialDiagrams ? g_initialDiagramCount : 0);
    RelaxAlong(table, g, s, chain, d, diagrams, n);
}

void RelaxAllDiagrams(PassengerRouteEntry* table, int g, int s, int chain, Diagram* diagrams, int n) {
    if (!table || !diagrams || g < 0 || g >= kPassengerGroups || !IsStationIndex(s)) return;
    if (!g_search) g_tableSpans.erase(table);  // written outside a search
    if (g_search && g_search->diagrams == diagrams && !chain) {
        Expand(table, g, s, 0);
        return;
    }
    for (int d = 1; d <= n; ++d) RelaxAlong(table, g, s, chain, d, diagrams, n);
}

void RelaxUnitDiagramChains(PassengerRouteEntry* table, int g, int s, int chain, Diagram* diagrams) {
    if (!table || !diagrams || g < 0 || g >= kPassengerGroups || !IsStationIndex(s)) return;
    if (!g_search) g_tableSpans.erase(table);  // written outside a search
    if (g_search && g_search->diagrams == diagrams && chain) {
        Expand(table, g, s, 1);
        return;
    }
    const int n = diagrams == g_diagrams ? g_diagramCount : diagrams == g_initialDiagrams ? g_initialDiagramCount : 0;
    ForEachChainDiagram(diagrams, n, [&](int d) { RelaxAlong(table, g, s, chain, d, diagrams, n); });
}

void SearchPassengerRoutes(PassengerRouteEntry* table, int g, int o, int train, int t, int chain,
                           Diagram* diagrams, int n) {
    if (!table || g < 0 || g >= kPassengerGroups) return;
    for (int b = 0; b < g_stationCapacity; ++b) table[b] = PassengerRouteEntry{kUnreached, 0, 0, 0, 0};
    if (!IsStationIndex(o) || o > Stations() || !diagrams || n < 0) {
        KeepTableSpan(table);
        return;
    }
    PassengerRouteEntry& origin = table[o];
    origin.cost = 0;
    origin.boardingTime = t;
    origin.arrivalTime = t;
    const Train* tr = IsTrainIndex(train) ? &g_trains[train] : nullptr;
    if (tr) {
        origin.diagram = tr->diagram;
        origin.boardingTime = 0;
    }
    g_passengerSetting.searchHorizon = INT_MAX;
    g_passengerSetting.reachedCount = 1;

    SearchContext context;
    context.diagrams = diagrams;
    context.n = n;
    context.index = IndexFor(diagrams, n);
    if (context.index && context.index->Count() != n) context.index = nullptr;
    if (chain) {
        context.ranks.assign(static_cast<std::size_t>(n) + 1, {});
        int rank = 0;
        ForEachChainDiagram(diagrams, n, [&](int d) { context.ranks[static_cast<std::size_t>(d)].push_back(rank++); });
        for (int k = 1; IsTrainIndex(k); ++k)
            context.maxDelayAddition = std::max(context.maxDelayAddition, g_trains[k].delay > 0 ? g_trains[k].delay + 1 : 0);
    }
    SearchContext* outer = g_search;
    g_search = context.index ? &context : nullptr;

    if (tr) RelaxAlong(table, g, o, chain, tr->diagram, diagrams, n, true);
    const int stations = Stations();
    int c = 0;
    for (;;) {
        for (int s = 1; s <= stations; ++s) {
            if (table[s].cost != c) continue;
            if (chain) RelaxUnitDiagramChains(table, g, s, chain, diagrams);
            else RelaxAllDiagrams(table, g, s, chain, diagrams, n);
        }
        int nextCost = kUnreached;
        for (int s = 1; s <= stations; ++s)
            if (table[s].cost > c && table[s].cost < nextCost) nextCost = table[s].cost;
        if (nextCost == kUnreached) break;
        c = nextCost;
    }
    g_search = outer;
    KeepTableSpan(table);
}

// ---- conventional ----

// What a change station's pass is given: its first leg's diagram, the arrival there and (planned
// routes) the first leg's boarding time.
using Given = std::array<int, 3>;

// The two rounds of change passes of one origin. A change station's second pass given what its
// first was given finds nothing: the first left every station at most what the rides from there
// offer (a ride it passed over could lower nothing), and the passes only lower values, so it is
// left out, unless everyPass (something between the passes may raise values).
// Without everyPass only the stations of `reach` are taken (the origin's network, after every
// destination was made unreached): no pass reaches another, and a pass given an unreached
// change station does nothing.
template <class Take, class Pass>
void ChangeRounds(int stations, bool everyPass, const Runs& reach, Take take, Pass pass) {
    const Runs all(everyPass ? 1 : 0, {1, stations});
    const Runs& order = everyPass ? all : reach;
    // What the first round gave, in the order of the stations taken (as many as there are).
    std::size_t taken = 0;
    for (const auto& run : order) taken += static_cast<std::size_t>(std::max(0, std::min(run.second, stations) - std::max(run.first, 1) + 1));
    std::vector<Given> first(taken);
    for (int round = 0; round < 2; ++round) {
        std::size_t k = 0;
        for (const auto& run : order)
            for (int v = std::max(run.first, 1); v <= std::min(run.second, stations); ++v) {
                const Given now = take(v);
                Given& given = first[k++];
                if (round == 0) given = now;
                else if (!everyPass && given == now) continue;
                pass(v, now);
            }
    }
}

// The kept rides, or a fresh set where the kept one is in use (a search started inside another).
template <class Use>
void WithRides(Use use) {
    static Rides kept;
    if (g_rides == &kept) {
        Rides own;
        use(own);
    } else {
        use(kept);
    }
}

void ConventionalConnections(int a, int v, int d1, int tv) {
    if (IsStationIndex(a)) NoteStationEntries(g_stations[a], kStationLive);
    if (g_rides) {
        ConnectionsPass(*g_rides, a, v, d1, tv);
        return;
    }
    WithRides([&](Rides& rides) {
        rides.Build();
        ConnectionsPass(rides, a, v, d1, tv);
    });
}

// An origin's last routes and what they were worked out from. The passes read the rides only
// through one question: a segment's first stop at a station from its start on, later than a
// time (any time from the origin, the given arrival at a change station). Between two searches
// mostly only trains moved on: each unit's first segment starts later, or the unit's first
// segments are left behind (its train took up a following diagram of its chain). That drops
// the stops passed from the answers, and nothing else: a segment whose every stop is dropped
// answered nothing, boarded nothing and cut nothing, and the segments after it keep their order.
// Where none of the dropped stops was at the origin or at a station later than the least arrival
// a change pass there was given, every question asked had the answer it had before, so the
// passes would run as they ran and give the same routes. Without held trains only: a reset
// reads the diagrams' units, which nothing here watches.
struct RouteMemo {
    bool valid = false;
    const TimetableIndex* index = nullptr;
    int builds = 0;
    int stations = 0;
    std::vector<int> units;   // the units of the origin's network, in unit order
    std::vector<int> starts;  // per unit: its first segment's start (-1 none), for those of `units`
    // Per unit of `units`: the version of its segments, and where a copy of them lies in `was`
    // (their first start as then: `starts`).
    std::vector<std::uint64_t> versions;
    std::vector<std::pair<int, int>> ranges;
    std::vector<Segment> was;
    std::vector<int> given;   // per station: the least arrival a change pass there was given
    std::vector<int> next, best;  // from station `first` on

    static int FirstStart(const Rides& rides, std::size_t u) {
        const UnitRide& r = rides.units[u];
        return r.first < r.last ? rides.segments[static_cast<std::size_t>(r.first)].start : -1;
    }

    // Whether some stop of diagram d in [from, to) could have been an answer.
    bool Asked(int d, int from, int to, int a, int stations) const {
        if (d < 1 || d > index->Count()) return false;  // no stop of it is ever asked for
        const auto& events = index->View(d).events;
        const std::size_t end = std::min(events.size(), static_cast<std::size_t>(std::max(to, 0)));
        for (std::size_t p = static_cast<std::size_t>(std::max(from, 0)); p < end; ++p) {
            const passenger::EventView& e = events[p];
            if (!e.station || !e.stop) continue;
            if (e.station == a) return true;
            if (e.station <= stations && e.time > given[static_cast<std::size_t>(e.station)]) return true;
        }
        return false;
    }

    // Unit u's segments now against those the routes were worked out from: the same but for
    // leading ones dropped and a later start of the first, with no dropped stop asked for.
    bool UnitHolds(const Rides& rides, std::size_t u, int a, int stations) const {
        const UnitRide& r = rides.units[u];
        const int firstWas = starts[u];
        if (versions[u] == r.version) {
            const int now = FirstStart(rides, u);
            if (now == firstWas) return true;
            if (now < firstWas || firstWas < 0) return false;
            return !Asked(rides.segments[static_cast<std::size_t>(r.first)].diagram, firstWas, now, a, stations);
        }
        const int from = ranges[u].first;
        const int newCount = r.last - r.first;
        const int drop = Dropped(rides, u);
        if (drop < 0) return false;
        auto oldStart = [&](int k) { return k == 0 ? firstWas : was[static_cast<std::size_t>(from + k)].start; };
        // The first segment may only start later than the old one it is.
        if (newCount > 0 && rides.segments[static_cast<std::size_t>(r.first)].start < oldStart(drop)) return false;
        for (int k = 0; k < drop; ++k)
            if (Asked(was[static_cast<std::size_t>(from + k)].diagram, oldStart(k), INT_MAX, a, stations)) return false;
        if (newCount > 0) {
            const Segment& n = rides.segments[static_cast<std::size_t>(r.first)];
            if (Asked(n.diagram, oldStart(drop), n.start, a, stations)) return false;
        }
        return true;
    }

    // Whether the kept routes are those the passes would give now; what they were worked out
    // from is brought up when they are. Only the units of the origin's network, then and now,
    // are looked at: no other boarded, cut or could board anything in the passes from it. One
    // that is of the network now but was not then has other segments now than then (the same
    // ones but for leading ones dropped would have been of it then): the routes do not hold.
    bool Holds(const Rides& rides, int a, int stations) {
        if (!valid || index != rides.index || builds != rides.index->builds() || this->stations != stations ||
            starts.size() != rides.units.size())
            return false;
        // With every unit's segments as then, the units are those of then.
        const std::vector<int>& now = rides.UnitsOfNetwork(index->NetworkOf(a));
        if (!std::includes(units.begin(), units.end(), now.begin(), now.end())) return false;
        for (const int u : units) {
            ++g_memoUnitsWalked;
            if (!UnitHolds(rides, static_cast<std::size_t>(u), a, stations)) return false;
        }
        Taken(rides, now);
        return true;
    }
    // Unit u's segments now against those of then, but for where the first starts: the number
    // of leading ones of then dropped, or -1 where they differ otherwise (more segments now,
    // another diagram, or another start of a segment but the first).
    int Dropped(const Rides& rides, std::size_t u) const {
        const UnitRide& r = rides.units[u];
        const int from = ranges[u].first;
        const int oldCount = ranges[u].second;
        const int newCount = r.last - r.first;
        if (newCount > oldCount) return -1;
        const int dropped = oldCount - newCount;
        for (int i = 0; i < newCount; ++i) {
            const Segment& o = was[static_cast<std::size_t>(from + dropped + i)];
            const Segment& n = rides.segments[static_cast<std::size_t>(r.first + i)];
            if (o.diagram != n.diagram || (i != 0 && n.start != o.start)) return -1;
        }
        return dropped;
    }

    void Taken(const Rides& rides, const std::vector<int>& now) {
        starts.resize(rides.units.size(), -1);
        versions.resize(rides.units.size(), 0);
        ranges.resize(rides.units.size(), {0, 0});
        units = now;
        was.clear();
        for (const int u : units) {
            ++g_memoUnitsWalked;
            const std::size_t at = static_cast<std::size_t>(u);
            const UnitRide& r = rides.units[at];
            starts[at] = FirstStart(rides, at);
            versions[at] = r.version;
            ranges[at] = {static_cast<int>(was.size()), r.last - r.first};
            was.insert(was.end(), rides.segments.begin() + r.first, rides.segments.begin() + r.last);
        }
    }
    // Only the stations given last time are set back: the passes are given stations of the
    // origin's network only.
    void Begin(int stations) {
        valid = false;
        if (given.size() != static_cast<std::size_t>(stations) + 1) {
            given.assign(static_cast<std::size_t>(stations) + 1, INT_MAX);
            noted.clear();
        }
        for (const int v : noted) given[static_cast<std::size_t>(v)] = INT_MAX;
        noted.clear();
    }
    void NoteGiven(int v, int tv) {
        if (v >= 1 && static_cast<std::size_t>(v) < given.size()) {
            int& g = given[static_cast<std::size_t>(v)];
            if (g == INT_MAX) noted.push_back(v);
            g = std::min(g, tv);
        }
    }
    // The routes of the stations [from, to] the search could write: every other holds none.
    void Keep(const Rides& rides, int a, const Station& st, int stations, int from, int to) {
        valid = true;
        index = rides.index;
        builds = rides.index->builds();
        this->stations = stations;
        Taken(rides, rides.UnitsOfNetwork(index->NetworkOf(a)));
        first = from;
        const int n = std::max(0, to - from + 1);
        g_routeStationsTouched += static_cast<unsigned>(n);
        next.assign(st.nextDiagram + from, st.nextDiagram + from + n);
        best.assign(st.bestArrival + from, st.bestArrival + from + n);
    }
    std::vector<int> noted;  // the stations of `given` set
    int first = 1;           // the station of next[0] and best[0]
};

// Per station, where its last live search could write (LiveRouteSpan), and for which arrays and
// stretch.
struct RouteSpan {
    unsigned stretch = 0;
    const int* next = nullptr;
    const int* best = nullptr;
    int stations = -1;
    int first = 1, last = 0;
};
std::vector<RouteSpan> g_routeSpans;

// The stations of the runs, as one span (none for no run).
void SpanOf(const Runs& runs, int stations, int* first, int* last) {
    *first = 1;
    *last = 0;
    if (runs.empty()) return;
    *first = std::max(runs.front().first, 1);
    *last = std::min(runs.back().second, stations);
}

static void LiveRoutesFrom(int a) {
    if (g_passengerOff || !IsStationIndex(a)) return;
    Station& st = g_stations[a];
    if (!st.nextDiagram || !st.bestArrival) return;
    const int stations = Stations();
    // Whatever the search leaves, it leaves in the origin's network (the memo's routes too: they
    // were found on the same index).
    auto keepSpan = [&](int first, int last) {
        RouteSpan span;
        span.stretch = QuietStretchId();
        span.next = st.nextDiagram;
        span.best = st.bestArrival;
        span.stations = stations;
        span.first = first;
        span.last = last;
        if (g_routeSpans.size() <= static_cast<std::size_t>(a)) g_routeSpans.resize(static_cast<std::size_t>(a) + 1);
        g_routeSpans[static_cast<std::size_t>(a)] = span;
    };
    // Outside the span the last search could write, it left no route: only that span is cleared
    // while the stretch goes on. The check clears every station and counts a route found there.
    int clearFrom = 1, clearTo = stations;
    LiveRouteSpan(a, QuietStretchId(), &clearFrom, &clearTo);
    if (g_networkCheck && !g_wholeTimetable) {
        for (int b = 1; b <= stations; ++b)
            if ((b < clearFrom || b > clearTo) && (st.nextDiagram[b] != 0 || st.bestArrival[b] != kUnreached)) {
                ++g_networkCheckCounts.misses;
                break;
            }
        clearFrom = 1;
        clearTo = stations;
    }
    for (int b = std::max(clearFrom, 1); b <= std::min(clearTo, stations); ++b) {
        ++g_routeStationsTouched;
        st.nextDiagram[b] = 0;
        st.bestArrival[b] = kUnreached;
    }
    static std::vector<RouteMemo> memos;
    WithRides([&](Rides& rides) {
        rides.Build();
        int spanFirst = 1, spanLast = 0;
        SpanOf(Reach(*rides.index, a), stations, &spanFirst, &spanLast);
        keepSpan(spanFirst, spanLast);
        Rides* outer = g_rides;
        // The kept rides only (a search started inside another takes a set of its own).
        RouteMemo* memo = nullptr;
        if (g_wholeTimetable) {
            // The check's run: the memos stay as the searches left them.
        } else if (!outer && !rides.anyReset) {
            if (memos.size() <= static_cast<std::size_t>(a)) memos.resize(static_cast<std::size_t>(a) + 1);
            memo = &memos[static_cast<std::size_t>(a)];
            if (memo->Holds(rides, a, stations) && memo->first == spanFirst &&
                static_cast<int>(memo->next.size()) == std::max(0, spanLast - spanFirst + 1)) {
                g_routeStationsTouched += memo->next.size();
                std::copy(memo->next.begin(), memo->next.end(), st.nextDiagram + spanFirst);
                std::copy(memo->best.begin(), memo->best.end(), st.bestArrival + spanFirst);
                return;
            }
            memo->Begin(stations);
        } else if (!outer && static_cast<std::size_t>(a) < memos.size()) {
            memos[static_cast<std::size_t>(a)].valid = false;
        }
        g_rides = &rides;
        ConventionalConnections(a, 0, 0, g_simTime);
        // No ride offers the origin here (every arrival is a stop, and a ride ends before its
        // next stop there); a held train's reset raises values, so with one every pass runs.
        ChangeRounds(
            stations, rides.anyReset, Reach(*rides.index, a),
            [&](int v) { return Given{st.nextDiagram[v], st.bestArrival[v], 0}; },
            [&](int v, const Given& g) {
                if (memo) memo->NoteGiven(v, g[1]);
                ConventionalConnections(a, v, g[0], g[1]);
            });
        g_rides = outer;
        if (memo) memo->Keep(rides, a, st, stations, spanFirst, spanLast);
    });
}

// With the check on, the search again over the whole timetable; the whole one's routes are kept.
template <class Search>
void CheckedSearch(int a, std::initializer_list<int* Station::*> arrays, Search search) {
    search(a);
    if (!g_networkCheck || g_wholeTimetable || g_passengerOff || !IsStationIndex(a)) return;
    const Station& st = g_stations[a];
    const int stations = Stations();
    std::vector<std::vector<int>> found;
    for (int* Station::*array : arrays)
        if (st.*array != nullptr) found.emplace_back(st.*array + 1, st.*array + stations + 1);
    g_wholeTimetable = true;
    search(a);
    g_wholeTimetable = false;
    ++g_networkCheckCounts.checked;
    std::size_t k = 0;
    for (int* Station::*array : arrays) {
        if ((st.*array) == nullptr) continue;
        const std::vector<int>& was = found[k++];
        if (!std::equal(was.begin(), was.end(), (st.*array) + 1)) {
            ++g_networkCheckCounts.misses;
            return;
        }
    }
}

void LiveRouteSpan(int a, unsigned stretch, int* first, int* last) {
    const int stations = Stations();
    *first = 1;
    *last = stations;
    // A kept span names a station of the table: a is one.
    if (stretch == 0 || a < 1 || static_cast<std::size_t>(a) >= g_routeSpans.size()) return;
    const RouteSpan& k = g_routeSpans[static_cast<std::size_t>(a)];
    if (k.stretch != stretch || k.stations != stations) return;
    const Station& st = g_stations[a];
    if (k.next != st.nextDiagram || k.best != st.bestArrival) return;
    *first = k.first;
    *last = k.last;
}

void ConventionalRoutesFrom(int a) {
    if (IsStationIndex(a)) NoteStationEntries(g_stations[a], kStationLive);
    CheckedSearch(a, {&Station::nextDiagram, &Station::bestArrival}, LiveRoutesFrom);
}

void SetPassengerNetworkCheck(bool on) {
    g_networkCheck = on;
    g_networkCheckCounts = PassengerNetworkCheck{};
}
PassengerNetworkCheck PassengerNetworkCheckCounts() { return g_networkCheckCounts; }
unsigned long long PassengerDiagramsWalked() { return g_diagramsWalked; }
unsigned long long PassengerKeptRouteUnitsWalked() { return g_memoUnitsWalked; }
unsigned long long PassengerNetworkSegmentsWalked() { return g_networkSegmentsWalked; }
unsigned long long PassengerRouteStationsTouched() { return g_routeStationsTouched; }
unsigned long long PassengerRideSegmentsTaken() { return g_rideSegmentsTaken; }
unsigned long long PassengerRideSourcesCompared() { return g_rideSourcesCompared; }

unsigned PlannedLegWrites(int station) {
    return station >= 0 && static_cast<std::size_t>(station) < g_plannedLegWrites.size()
               ? g_plannedLegWrites[static_cast<std::size_t>(station)]
               : 0u;
}

const std::vector<unsigned>& PlannedLegWriteCounts() { return g_plannedLegWrites; }

void FindDirectConnectionsInitial(int a, int v, int d1, int tv, int tb) {
    if (IsStationIndex(a)) NoteStationEntries(g_stations[a], kStationPlanned);
    InitialPass(passenger::InitialTimetable(), a, v, d1, tv, tb);
}

static void PlannedRoutesFrom(int a) {
    if (g_passengerOff || !IsStationIndex(a)) return;
    Station& st = g_stations[a];
    if (!st.firstLegDiagram || !st.plannedArrival || !st.firstLegBoarding) return;
    const int stations = Stations();
    NotePlannedLegWrite(a);
    for (int b = 1; b <= stations; ++b) {
        st.firstLegDiagram[b] = 0;
        st.plannedArrival[b] = kUnreached;
        st.firstLegBoarding[b] = g_simTime;
    }
    const TimetableIndex& index = passenger::InitialTimetable();
    InitialPass(index, a, 0, 0, g_simTime, 0);
    ChangeRounds(
        stations, false, Reach(index, a),
        [&](int v) { return Given{st.firstLegDiagram[v], st.plannedArrival[v], st.firstLegBoarding[v]}; },
        [&](int v, const Given& g) { InitialPass(index, a, v, g[0], g[1], g[2]); });
}

void ConventionalRoutesFromInitial(int a) {
    if (IsStationIndex(a)) NoteStationEntries(g_stations[a], kStationPlanned);
    CheckedSearch(a, {&Station::firstLegDiagram, &Station::plannedArrival, &Station::firstLegBoarding},
                  PlannedRoutesFrom);
}

// The searches from every station run nothing else: the indexes are synced once for all of them.
void ConventionalRoutesNow() {
    if (g_passengerOff) return;
    passenger::HeldTimetables held;
    for (int a = 1; a <= Stations(); ++a) ConventionalRoutesFrom(a);
}

void ConventionalRoutesInitial() {
    if (g_passengerOff) return;
    passenger::HeldTimetables held;
    for (int a = 1; a <= Stations(); ++a) ConventionalRoutesFromInitial(a);
}

// ---- the entry points ----

void SearchStopPassengerRoutes(int train, int station) {
    if (g_passengerOff) return;
    if (!RouteSearchModel()) {
        ConventionalRoutesFrom(station);
        return;
    }
    if (!IsTrainIndex(train)) return;
    NoteRiderEntries(g_trains[train]);
    for (int g = 0; g < kPassengerGroups; ++g) {
        PassengerRouteEntry* table = g_trains[train].groupRoutes[g];
        if (table) SearchPassengerRoutes(table, g, station, train, g_simTime, 1, g_diagrams, g_diagramCount);
    }
}

void SearchCurrentPassengerRoutes(ViewManager* vm) {
    if (g_passengerOff) return;
    Caption("乗客数現在経路探索中");
    passenger::LiveTimetable(true);
    if (RouteSearchModel()) {
        passenger::HeldTimetables held;
        for (int s = 1; s <= Stations(); ++s)
            for (int g = 0; g < kPassengerGroups; ++g)
                if (g_stations[s].liveRoutes[g])
                    SearchPassengerRoutes(g_stations[s].liveRoutes[g], g, s, 0, g_simTime, 1, g_diagrams, g_diagramCount);
        for (int t = 1; IsTrainIndex(t); ++t) {
            const int s = sim::RailStation(g_trains[t].headRail);
            NoteRiderEntries(g_trains[t]);
            for (int g = 0; g < kPassengerGroups; ++g)
                if (g_trains[t].groupRoutes[g])
                    SearchPassengerRoutes(g_trains[t].groupRoutes[g], g, s, t, g_simTime, 1, g_diagrams, g_diagramCount);
        }
    } else {
        ConventionalRoutesNow();
    }
    if (g_simStarted && !g_simRunning) {
        ShowCommandBuffer();
        if (vm) vm->RedrawAllViews();
    }
}

void TrainOrderGiven(ViewManager* vm) {
    SearchCurrentPassengerRoutes(vm);
    if (vm) vm->RedrawAllViews();
}

void SearchInitialPassengerRoutes() {
    if (g_passengerOff) return;
    Caption("乗客数初期経路探索中");
    passenger::InitialTimetable(true);
    if (RouteSearchModel()) {
        Diagram* diagrams = g_initialDiagrams;
        const int n = diagrams ? g_initialDiagramCount : 0;
        passenger::HeldTimetables held;
        for (int s = 1; s <= Stations(); ++s)
            for (int g = 0; g < kPassengerGroups; ++g)
                if (g_stations[s].plannedRoutes[g])
                    SearchPassengerRoutes(g_stations[s].plannedRoutes[g], g, s, 0, g_simTime, 0, diagrams, n);
    } else {
        ConventionalRoutesInitial();
    }
}

void ResumePassengerRoutes(ViewManager* vm) {
    if (g_passengerOff || !g_simStarted) return;
    SearchCurrentPassengerRoutes(vm);
    SearchInitialPassengerRoutes();
    RunAverageTravelTimeCalculation();
    ShowCommandBuffer();
}

void RunAverageTravelTimeCalculation() {
    if (g_passengerOff) return;
    Caption("平均所要時間算出中");
    ComputeAverageTravelTimes();
}

void ComputeAverageTravelTimes() {
    if (g_passengerOff) return;
    NoteAllStationEntries(kStationCounts);
    const int stations = Stations();
    if (stations < 1) return;
    const std::size_t width = static_cast<std::size_t>(stations) + 1;
    // One walk per diagram: each departure at a (re)starts the trips from a; every later sample
    // event at b adds to every trip under way.
    std::vector<std::int64_t> sum(width * width, 0);
    std::vector<std::int64_t> count(width * width, 0);
    std::vector<int> start(width, 0);
    std::vector<char> started(width, 0);
    std::vector<int> open;
    for (int d = 1; IsDiagramIndex(d); ++d) {
        const Diagram& dg = g_diagrams[d];
        if (!IsPassengerDiagram(dg) || !dg.events) continue;
        for (int s : open) started[static_cast<std::size_t>(s)] = 0;
        open.clear();
        for (int p = 0; p < dg.eventCapacity && dg.events[p].kind != DEV_END; ++p) {
            const DEvent& e = dg.events[p];
            const int b = sim::RailStation(e.rail);
            if (b < 1 || b > stations) continue;
            int sample = kNoArrival;
            if (e.kind == DEV_DEPARTURE || (e.kind == DEV_ARRIVAL && IsStopEvent(&e)))
                sample = passenger::EventArrival(dg, p);
            if (sample != kNoArrival) {
                for (int a : open) {
                    if (a == b) continue;
                    const std::size_t k = static_cast<std::size_t>(a) * width + static_cast<std::size_t>(b);
                    sum[k] += static_cast<std::int64_t>(sample) - start[static_cast<std::size_t>(a)];
                    ++count[k];
                }
            }
            if (e.kind == DEV_DEPARTURE) {
                if (!started[static_cast<std::size_t>(b)]) {
                    started[static_cast<std::size_t>(b)] = 1;
                    open.push_back(b);
                }
                start[static_cast<std::size_t>(b)] = e.time;
            }
        }
    }
    for (int a = 1; a <= stations; ++a) {
        int* travel = g_stations[a].travelTime;
        if (!travel) continue;
        for (int b = 1; b <= stations; ++b) {
            const std::size_t k = static_cast<std::size_t>(a) * width + static_cast<std::size_t>(b);
            travel[b] = count[k] ? static_cast<int>(std::max<std::int64_t>(INT_MIN, std::min<std::int64_t>(INT_MAX, sum[k] / count[k]))) : 0;
        }
    }
    for (int a = 1; a <= stations; ++a)
        for (int b = a + 1; b <= stations; ++b) {
            int* ab = g_stations[a].travelTime;
            int* ba = g_stations[b].travelTime;
            if (!ab || !ba || ab[b] == 0 || ba[a] == 0) continue;
            const int mean = static_cast<int>((static_cast<std::int64_t>(ab[b]) + ba[a]) / 2);
            ab[b] = ba[a] = mean;
        }
}
