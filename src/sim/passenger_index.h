// Indexes the passenger simulation keeps over the timetable and the demand list, so that the
// per-second work and the route searches touch only what can matter to them: per station the
// stops and first departures of the diagrams, per diagram its events reduced to what the
// passengers see, and per station pair the demand curve with a cursor. Each index notices by
// itself when the table it was built from changed and builds itself again.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/diagram.h"
#include "model/passenger.h"
#include "model/rail.h"
#include "services/quiet_stretch.h"

namespace passenger {

constexpr int kNoArrival = INT_MIN;

// One event as the passengers see it.
struct EventView {
    int station;  // 0 none
    int time;
    int kind;
    int arrival;  // arrival at the station by this event, kNoArrival for none
    bool stop;    // IsStopEvent
};

// A stop event of a diagram: its position in the list, its time, and the view's suffixMin and
// suffixMask there, so that a ride boarded at it can be judged without a look at the view.
struct StopPos {
    int pos;
    int time;
    int suffixMin;
    std::uint64_t suffixMask;
};

// An event that arrives at a station (a departure or a stopping arrival).
struct ArrivalAt {
    int pos;
    int station;  // never 0
    int arrival;
};

struct DiagramView {
    std::vector<EventView> events;  // up to End, End excluded
    std::vector<int> suffixMin;     // least arrival after position p (INT_MAX for none)
    std::vector<std::uint64_t> suffixMask;  // StationBit of every station arrived at after p
    // The events a ride can improve a destination by, in list order, and for each position p
    // the first of them after p: the rides walk these instead of every event.
    std::vector<ArrivalAt> arrivals;
    std::vector<int> arrivalAfter;
    // The stations it stops at (each once, in the order of their first stops).
    std::vector<int> stopStations;
};

// A stop event of one diagram at one station.
struct StopRef {
    int time;
    int diagram;
    int pos;
    int suffixMin;
    std::uint64_t suffixMask;
};

// A station's bit in the masks: stations that share a bit are told apart by the exact test.
inline std::uint64_t StationBit(int s) { return std::uint64_t{1} << (static_cast<unsigned>(s) & 63u); }

// First departure (list order) of a diagram at a station.
struct DepartureRef {
    int time;
    int diagram;
};

// Arrival at the station of e as the routes count it: a departure's time less its rail's
// standard stop time, a stopping arrival's time; kNoArrival for everything else.
int EventArrival(const Diagram& d, int pos);

class TimetableIndex {
public:
    // Brings the index up to the table (diagrams 1..count); cheap when nothing changed. A forced
    // check also compares every event.
    void Sync(const Diagram* table, int count, bool force);
    // On an index told to watch them, counts up whenever a check (or a build) finds some
    // diagram's next diagram, front coupling or type other than the check before it saw: the
    // rides along the units' chains, which are made of these, need a look at the table only then.
    void WatchLinks() { watchLinks_ = true; }
    unsigned LinkSerial() const { return linkSerial_; }
    // An index over g_diagrams told to follow the notes trusts them inside a quiet stretch: its
    // checks look only at the diagrams noted since (services/quiet_stretch.h), and compare the
    // whole table as before where the notes cannot be trusted.
    void FollowNotes() { notes_ = std::make_unique<ChangeNoteReader>(g_diagramNotes); }
    // An index over a table nothing the simulation runs writes (the diagrams of the first start)
    // skips its cheap checks inside a quiet stretch, after its first look there; its full checks
    // compare as before.
    void TrustInStretch() { stretch_ = std::make_unique<ChangeNoteReader>(g_diagramNotes); }
    // With the check on, every check that trusts the notes also compares the whole table, goes by
    // what that finds, and counts the checks at which the notes missed a change.
    static void CheckNotes(bool on);
    static unsigned long long NoteMisses();
    // The diagram records the whole-table comparisons have looked at, over every index.
    static unsigned long long RecordsCompared();

    TimetableIndex() = default;
    TimetableIndex(const TimetableIndex&) = delete;
    TimetableIndex& operator=(const TimetableIndex&) = delete;

    const DiagramView& View(int d) const { return diagrams_[static_cast<std::size_t>(d)]; }
    // The stop events of diagram d at a station, in list order. The searches ask this for every
    // ride, so it is a lookup in one flat table, not a search.
    const StopPos* StopsOf(int d, int station, int* n) const {
        const int network = NetworkOf(station);
        if (network == 0 || DiagramNetwork(d) != network) {
            *n = 0;
            return nullptr;
        }
        const std::size_t k = stopRowStart_[static_cast<std::size_t>(station)] +
                              static_cast<std::size_t>(diagramSlot_[static_cast<std::size_t>(d)]);
        const int from = stopStart_[k];
        *n = stopStart_[k + 1] - from;
        return stopList_.data() + from;
    }
    // Where the stops of the diagrams of a station's network begin, by StopSlot (stopSlots + 1
    // entries: diagram d's stops at it are StopRow(station)[slot + 1] - StopRow(station)[slot]
    // of them, slot = StopSlot(d), none for slot 0); null for a station no diagram names. For
    // sweeps over many diagrams at one station; a diagram of another network has no slot there.
    const int* StopRow(int station) const {
        if (NetworkOf(station) == 0) return nullptr;
        return stopStart_.data() + stopRowStart_[static_cast<std::size_t>(station)];
    }
    // Diagram d's column in the rows of its network's stations (1..), 0 for none.
    int StopSlot(int d) const {
        return d >= 1 && d < static_cast<int>(diagramSlot_.size()) ? diagramSlot_[static_cast<std::size_t>(d)] : 0;
    }
    const StopPos* StopList() const { return stopList_.data(); }
    std::size_t StopTableEntries() const { return stopStart_.size(); }
    int Count() const { return count_; }
    // Diagram d's event array as the last Sync saw it: after a Sync, the table's own pointer.
    const DEvent* EventsOf(int d) const {
        return d >= 1 && d < static_cast<int>(kept_.size()) ? kept_[static_cast<std::size_t>(d)].events : nullptr;
    }
    // Stops at the station, in time order, with the least suffixMin from each entry on.
    const std::vector<StopRef>& StopsAt(int s) const;
    const std::vector<int>& StopsMinFrom(int s) const;
    const std::vector<std::uint64_t>& StopsMaskFrom(int s) const;
    // First departures at the station, in time order.
    const std::vector<DepartureRef>& DeparturesAt(int s) const;
    int builds() const { return builds_; }
    // Networks: the stations some diagram links, directly or through others (a diagram links
    // every station it has an event at). A ride boarded at a station arrives only at stations of
    // its network, so a search looks at no other. 0 for a station no diagram names, and for a
    // diagram that names none; networks are numbered 1..Networks().
    int NetworkOf(int station) const {
        return station >= 1 && station < static_cast<int>(stationNetwork_.size()) ? stationNetwork_[static_cast<std::size_t>(station)] : 0;
    }
    int DiagramNetwork(int d) const {
        return d >= 1 && d < static_cast<int>(diagramNetwork_.size()) ? diagramNetwork_[static_cast<std::size_t>(d)] : 0;
    }
    int Networks() const { return static_cast<int>(networkRuns_.size()) - 1; }
    // The network's stations as runs [first, last] of consecutive numbers, in station order.
    const std::vector<std::pair<int, int>>& NetworkRuns(int network) const {
        static const std::vector<std::pair<int, int>> none;
        return network >= 1 && network < static_cast<int>(networkRuns_.size()) ? networkRuns_[static_cast<std::size_t>(network)] : none;
    }

private:
    void BuildNetworks(int count, int stations);
    void BuildStopTable(int count, int stations);
    void Build(const Diagram* table, int count);
    // Whether the tables still are the ones the index was built from: the arrays (cheap, every
    // call), or also every event and the stations and stop times of the rails they name (forced checks).
    bool SameTables(const Diagram* table, int count) const;
    // Both also take the links of the diagrams they pass (see LinkSerial).
    bool SameShape(const Diagram* table, int count);
    bool SameContents(const Diagram* table, int count);
    // The parts of SameContents after the shape: the rails the events name, and every event.
    bool SameRailStops() const;
    bool SameEvents(int count) const;
    // Whether the diagram's kept events are its events (with its array and capacity the kept ones).
    bool SameEventsOf(int d) const;
    // Sync by the notes, for an index that follows them.
    void SyncNoted(const Diagram* table, int count, bool force);
    void ForgetPending();
    void KeepSource(const Diagram* table, int count);

    const Diagram* table_ = nullptr;
    int count_ = -1;
    int stations_ = -1;
    const Rail* rails_ = nullptr;
    int railCount_ = -1;
    // Per diagram: its array and capacity, its links as last seen, and its kept events
    // (events_[from, from + n)).
    struct KeptDiagram {
        const DEvent* events;
        int capacity;
        int next;
        int frontCoupled;
        int dType;
        std::size_t from;
        std::size_t n;
        bool ended;  // an End follows them in the array
    };
    // The links of dg against those kept: counted when they differ, and taken.
    void NoteLinks(const Diagram& dg, KeptDiagram& kept) {
        if (!watchLinks_) return;
        if (kept.next == dg.nextDiagram && kept.frontCoupled == dg.frontCoupled && kept.dType == dg.dType) return;
        kept.next = dg.nextDiagram;
        kept.frontCoupled = dg.frontCoupled;
        kept.dType = dg.dType;
        ++linkSerial_;
        windows_[static_cast<std::size_t>(&kept - kept_.data())] = WindowsOf(dg);
    }
    std::vector<KeptDiagram> kept_;
    // The bytes of each diagram record the sweeps compare, as they were when kept: three
    // 16-byte windows of the record (its array and capacity; its next diagram and type; its
    // front coupling), with neighbouring fields that the masks of the sweeps leave out. One
    // sweep over the table XORs each record's windows with the kept ones and ORs the
    // differences together; only a difference there sends it to the field-by-field pass.
    struct alignas(16) Window {
        unsigned char bytes[16];
    };
    struct KeptWindows {
        Window array, links, coupling;
    };
    static KeptWindows WindowsOf(const Diagram& dg);
    // Whether every array and capacity is the kept one; with links, whether also every link is
    // (the links are taken field by field when some differs and the arrays do not).
    bool ArraysSame(const Diagram* table, int count, bool* linksSame) const;
    std::vector<KeptWindows> windows_;
    std::unique_ptr<ChangeNoteReader> notes_;
    // Only for whether the stretch went on unbroken since the last sync: the notes of the live
    // table are not this table's.
    std::unique_ptr<ChangeNoteReader> stretch_;
    // Following the notes: the diagrams noted since the last full check (each once, with its
    // mark), whose events the next one compares; unsure_ when some change may have gone by
    // without a note since (a check that could not trust the notes), so that it compares all.
    std::vector<int> pending_;
    std::vector<char> pendingMark_;
    bool unsure_ = true;
    unsigned linkSerial_ = 0;
    bool watchLinks_ = false;
    struct KeptRail {
        int rail;
        int station;
        int stopTime;  // standard stop time
    };
    std::vector<KeptRail> railStops_;                     // every rail the kept events name
    std::vector<DEvent> events_;                          // every diagram's events up to End
    int builds_ = 0;
    std::vector<DiagramView> diagrams_;
    // Diagram d's stops at station s: stopList_[stopStart_[k], stopStart_[k + 1]) with
    // k = stopRowStart_[s] + diagramSlot_[d]. Each station has a row over the diagrams of its
    // network only (slot 0 unused), so the table grows with the line, not with its square; the
    // diagrams of one station lie side by side: one pass asks about one or two stations, so its
    // lookups stay close together.
    std::vector<std::size_t> stopRowStart_;
    std::vector<int> diagramSlot_;
    std::vector<int> stopStart_;
    std::vector<StopPos> stopList_;
    std::vector<std::vector<StopRef>> stops_;
    std::vector<std::vector<int>> stopsMin_;
    std::vector<std::vector<std::uint64_t>> stopsMask_;
    std::vector<std::vector<DepartureRef>> departures_;
    std::vector<int> stationNetwork_;
    std::vector<int> diagramNetwork_;
    std::vector<std::vector<std::pair<int, int>>> networkRuns_;
};

// The index over the current diagrams and the one over the diagrams of the first start. The
// check of every event runs at most once a simulated second, and whenever the searches after a
// timetable change ask for it.
TimetableIndex& LiveTimetable(bool force = false);
TimetableIndex& InitialTimetable(bool force = false);
// Called as each simulated second begins: its first use of the live index checks every event.
// The clock alone cannot tell the seconds apart: a restored snapshot (an undo, a cancelled drag)
// sets it back and rewrites the event lists in place, and the second after it can be the very
// one checked last.
void BeginSimulatedSecond();
// While one is alive, the two indexes above stay as their first sync in it left them: for a loop
// of searches from many stations that runs nothing else (nothing there writes the timetable),
// which would otherwise compare the whole table once per station outside a quiet stretch. A
// forced sync still syncs; with CheckNotes on every sync runs as without the hold and a change
// found there counts as a note missed.
class HeldTimetables {
public:
    HeldTimetables();
    ~HeldTimetables();
    HeldTimetables(const HeldTimetables&) = delete;
    HeldTimetables& operator=(const HeldTimetables&) = delete;
};

// The demand list by station pair: each pair's entries in list order and a cursor on them.
class DemandIndex {
public:
    struct Pair {
        std::vector<Passenger> points;
        bool ascending = true;  // strictly ascending times: the cursor applies
        bool nonZero = false;   // some point with a non-zero count
        int cursor = 0;         // first point later than the last time asked
    };
    // Rebuilt when the list changed since the last call.
    void Sync();
    // The pair's points, null when it has none. Asked for every pair every second: inline.
    Pair* Find(int from, int to) {
        if (from < 1 || from >= width_ || to < 0 || to >= width_) return nullptr;
        const int slot = slot_[static_cast<std::size_t>(from) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(to)];
        return slot ? &pairs_[static_cast<std::size_t>(slot - 1)] : nullptr;
    }
    // The first point later than t and the one before it (0, 0 when none); false when no
    // later point exists.
    static bool Bracket(Pair& p, int t, Passenger* before, Passenger* after);
    // Per destination 0..stations, the pair from `from` to it where it has a non-zero count, else
    // null: taken once per origin and build of the index, as Find would give them.
    const std::vector<Pair*>& OwnPairsFrom(int from, int stations);
    // Whether some pair from the station to a station (not 0) has a non-zero count: without
    // one, every destination follows the curve to everywhere.
    bool OwnCurvesFrom(int from) const {
        return from >= 1 && from < static_cast<int>(ownFrom_.size()) && ownFrom_[static_cast<std::size_t>(from)] != 0;
    }

private:
    std::vector<Passenger> copy_;
    std::vector<char> ownFrom_;  // per station: OwnCurvesFrom
    int width_ = 0;
    std::vector<int> slot_;  // (from * width + to) -> pair index + 1
    std::vector<Pair> pairs_;
    // OwnPairsFrom per origin, and the stations it was taken for (-1: not taken since the build).
    std::vector<std::vector<Pair*>> ownPairs_;
    std::vector<int> ownPairsFor_;
};

DemandIndex& Demand();

}  // namespace passenger
