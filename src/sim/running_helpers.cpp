#include "sim/running_helpers.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>


#include "model/dia_type.h"
#include "model/settings.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "sim/passenger_routes.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"
#include "sim/sim_records.h"
#include "sim/train_state.h"
#include "storage/rollback.h"

namespace {

const DType* TypeOf(const Diagram* d) {
    return d && d->dType >= 0 && d->dType < kDTypeSlots ? &g_dTypes[d->dType] : nullptr;
}

// A stop distance within 10 m of the stop keeps its fine count.
void SetStopDistance(Train& t, int d) {
    t.stopDistance = d;
    if (!(t.stopDistanceFine <= 10240 && d <= 10)) t.stopDistanceFine = simrail::FineOf(d);
}

bool NoYardTarget(int r) { return IsRailIndex(r) && g_rails[r].yardTarget == 0; }

void PathOffTimetable(int train) {
    Train& t = g_trains[train];
    t.noticeClear = 0;
    // A running train whose stop distance is used up has been told to stop where it is (停止), or
    // is at its stop point: it keeps stopping. Every train's path is searched anew when a point is
    // thrown anywhere, and the search would send a stopped one on to the next stop position.
    if (IsMovingState(t.state) && t.stopRail != 0 && t.stopDistanceFine <= 0) return;
    int r = t.headRail;
    bool found;
    // 64 bits: rail lengths and stop positions come from files as any int.
    std::int64_t d;
    const int stopHere = RailStartPosition(r);
    if (!IsMovingState(t.state)) found = stopHere > std::int64_t{t.headPosition} + 10;
    else found = r == t.stopRail;
    d = std::int64_t{found ? stopHere : simrail::LengthOf(r)} - t.headPosition;
    if (NoYardTarget(r)) t.clearRun = 1;
    sim::RailWalkBound bound;
    while (!found) {
        r = simrail::NextOf(r);
        if (r < 1 || !IsRailIndex(r) || !bound.Next()) {
            t.stopRail = 0;
            t.stopDistance = 0;
            t.stopDistanceFine = 0;
            return;
        }
        const int p = RailStartPosition(r);
        if (p != 0) {
            found = true;
            d += p;
        } else {
            d += g_rails[r].length;
        }
        if (NoYardTarget(r)) t.clearRun = 1;
    }
    t.stopRail = r;
    SetStopDistance(t, simrail::ClampToInt(d));
}

// An event at r's place: on r itself or in r's target.
bool EventAtRail(const DEvent& e, int r) {
    if (e.rail == r) return true;
    const int target = sim::RailTarget(r);
    return target != 0 && sim::RailTarget(e.rail) == target;
}

bool IsTimedStopKind(int kind) {
    return kind == DEV_DEPARTURE || kind == DEV_OPERATIONAL_STOP || kind == DEV_ARRIVAL;
}

// The prevRail links of the events before the next stop, for the walk of PathOnTimetable.
std::vector<int> g_reversalLinks;

// ---- kept walks ----
// Every train's path is searched anew after each throw of a point (once the signal pass has run),
// while most trains' ways ahead have not changed. The walk of a train keeps what it read of each
// rail it looked at, and its result; a later walk from the same start (head, next stop,
// reversals, safety device, table bounds) that finds every one of those rails as it was read
// takes the kept result instead of walking again. Any rail read otherwise walks anew. The head's
// place on its rail steers no step of the walk: it only counts off the metres from the head, so
// the distance is kept without it and a train run on along its head rail takes its walk again.

// What the walk reads of one rail record: target, yardTarget, length, nextRail, pRail, aspect
// and claim; its connection's open word (a rail without a connection in the table reads
// kNoConnection); and the start position only at a rail of the next stop. A record holds target
// and yardTarget, and length and nextRail, side by side: each pair is compared as one word.
struct RailRead {
    std::uint64_t targets;  // target, yardTarget
    std::uint64_t run;      // length, nextRail
    int pRail, aspect, claim;
    int openWord;     // what the open word held
    const int* open;  // the connection's open word, or kNoConnection
    int rail;
    int start;  // RailStartPosition, kNotRead when the walk did not ask for it
};
constexpr int kNotRead = INT_MIN;
const int kNoConnection = 1;
static_assert(offsetof(Rail, yardTarget) == offsetof(Rail, target) + sizeof(int) &&
                  offsetof(Rail, nextRail) == offsetof(Rail, length) + sizeof(int),
              "the pairs compared as one word lie side by side");

std::uint64_t PairAt(const Rail& x, std::size_t offset) {
    std::uint64_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&x) + offset, sizeof v);
    return v;
}

// What a path search reads of the train and writes to it. A train whose words are as its last
// search left them, its kept walk fresh and taken from its kept start, comes to the same words
// once more: the refresh after a throw passes it by.
struct PathStamp {
    const DEvent* event = nullptr;
    int headRail = 0, headPosition = 0, headPositionFine = 0, state = 0, diagram = 0, order = 0;
    int noticeClear = 0, stopRail = 0, stopDistance = 0, stopDistanceFine = 0, clearRun = 0;
    static PathStamp Of(const Train& t) {
        return PathStamp{t.event,       t.headRail, t.headPosition, t.headPositionFine, t.state,
                         t.diagram,     t.order,    t.noticeClear,  t.stopRail,         t.stopDistance,
                         t.stopDistanceFine, t.clearRun};
    }
    // The train step asks this of every train each second: a running train differs in its head's
    // place, asked first; a standing one is compared word by word without a branch.
    bool Holds(const Train& t) const {
        if (t.headPositionFine != headPositionFine) return false;
        const int words = (t.headRail ^ headRail) | (t.headPosition ^ headPosition) | (t.state ^ state) |
                          (t.diagram ^ diagram) | (t.order ^ order) | (t.noticeClear ^ noticeClear) |
                          (t.stopRail ^ stopRail) | (t.stopDistance ^ stopDistance) |
                          (t.stopDistanceFine ^ stopDistanceFine) | (t.clearRun ^ clearRun);
        return words == 0 && t.event == event;
    }
};

struct KeptWalk {
    // What the refresh of every train after a throw reads of most trains' walks comes first, the
    // lists last: the few words of each train lie together.
    bool valid = false;
    // Its place in the lists of the walks that read each rail and connection (see WalkReaders).
    unsigned gen = 0;    // of this train's walks; the lists' entries of older walks are dead
    unsigned epoch = 0;  // the readers' epoch it is listed in, 0 when it is not listed
    bool stale = false;  // a rail or connection it read has been noted since
    bool diagramCleared = false;
    // The start.
    int headRail = 0, nextStopRail = 0, nextStopTarget = 0, device = 0;
    const Rail* rails = nullptr;
    int railCount = 0;
    const PRail* pRails = nullptr;
    int pRailCount = 0;  // as the walk bounds it: 0 without a table
    // What the start was found from, listed with the walk: the train's event and whether it had
    // been used yet, the rails whose links and targets the search of the next stop read, and the
    // diagram holding the events. startEvent is null when the start cannot be taken as kept.
    const DEvent* startEvent = nullptr;
    bool startUnused = false;
    int startDiagram = 0;
    // The result.
    int r = 0, mark = 0;
    std::int64_t d = 0;   // the distance with the head's position added back (fromHead)
    bool fromHead = false;  // the distance counts from the head's position
    bool timed = false, clearRun = false, wayClosed = false;
    // Where the notes that made it stale took its entries off.
    std::vector<int> clearedRails, clearedConnections;
    std::vector<int> reversals;
    std::vector<int> startRails;
    // The rails read, in the walk's order.
    std::vector<RailRead> reads;
    // The train's words its last path search read and wrote, as it left them (see PathStamp).
    PathStamp stamp;
};
std::vector<KeptWalk> g_keptWalks;  // per train
bool g_keptWalkCheck = false;
KeptPathCheck g_keptWalkCounts;

// The trains the refresh after a throw searches again inside a quiet stretch besides those the
// train notes name: the ones a note made the kept walk of stale, and the ones whose last search
// did not end in a walk the refresh could take from its kept start.
struct PathsDue {
    std::vector<int> trains;
    std::vector<char> listed;  // per train
    void Add(int train) {
        if (train < 1) return;
        const std::size_t at = static_cast<std::size_t>(train);
        if (listed.size() <= at) listed.resize(at + 1, 0);
        if (listed[at]) return;
        listed[at] = 1;
        trains.push_back(train);
    }
    void Clear() {
        for (const int t : trains) listed[static_cast<std::size_t>(t)] = 0;
        trains.clear();
    }
};
PathsDue g_pathsDue;
// The refresh searches every train next time (the kept walks were dropped, the check switched).
bool g_refreshEveryTrain = true;

// Keeps what the walk reads of rail r, and gives it back (the walk reads the open word through it).
inline const RailRead& Read(std::vector<RailRead>& reads, int r, const Rail& x, const PRail* pRails, int pRailCount) {
    const int* open = x.pRail >= 1 && x.pRail <= pRailCount ? &pRails[x.pRail].open : &kNoConnection;
    reads.push_back(RailRead{PairAt(x, offsetof(Rail, target)), PairAt(x, offsetof(Rail, length)), x.pRail, x.aspect,
                             x.claim, *open, open, r, kNotRead});
    return reads.back();
}

// ---- who read what ----
// Inside a quiet stretch the writers of the words a walk reads note what they change: the links
// (rail notes, a point thrown), the connections' open words (connection notes), the aspects and
// claims (the signal pass's notes) and the events (diagram notes). A walk made in the stretch is
// listed under every rail and connection it read, and with its start under the rails and the
// diagram the search of the next stop read; a note of one marks the walks listed there stale. A
// kept walk that is not stale holds as read without its rails being looked at again, and its
// start without its events while the train's event, standing and head are as at the start. A
// stale one is compared word by word as outside a stretch. A reader of notes that has to compare
// everything (the stretch started anew, was broken, or a writer noted a whole table) starts a new
// epoch, in which no walk of the old one is listed.
struct ReadBy {
    int train;
    unsigned gen;
};
// The walks listed under each record of a table. Most records are read by one train's walks: the
// one listed last stands in a compact array, the ones before it in a list of their own.
struct ReadByIndex {
    std::vector<ReadBy> last;              // per record; train 0 when none
    std::vector<std::vector<ReadBy>> by;   // per record: the walks listed before the last
    std::vector<unsigned> live;            // per record: entries of `by` after the last sweep

    // A new epoch: once per stretch, or after a note of a whole table.
    void Clear() {
        std::fill(last.begin(), last.end(), ReadBy{0, 0});
        for (std::vector<ReadBy>& b : by) b.clear();
        std::fill(live.begin(), live.end(), 0u);
    }
};

class WalkReaders {
public:
    // Takes in what was noted since the last call; true when the walks listed may be trusted.
    bool Sync() {
        const unsigned s = QuietStretchId();
        if (s == 0) return false;
        if (s == stretch_ && !RailNotes().Behind(s) && !AspectNotes().Behind(s) && !ConnectionNotes().Behind(s) &&
            !DiagramNotes().Behind(s))
            return true;
        const int* rails[2][2];
        const int* connections[2];
        bool trusted = RailNotes().Changed(&rails[0][0], &rails[0][1]);
        trusted = AspectNotes().Changed(&rails[1][0], &rails[1][1]) && trusted;
        trusted = ConnectionNotes().Changed(&connections[0], &connections[1]) && trusted;
        const int* diagrams[2];
        trusted = DiagramNotes().Changed(&diagrams[0], &diagrams[1]) && trusted;
        if (!trusted || s != stretch_) {
            stretch_ = s;
            if (++epoch_ == 0) ++epoch_;
            rails_.Clear();
            connections_.Clear();
            diagrams_.Clear();
            return true;
        }
        for (const auto& range : rails)
            for (const int* r = range[0]; r != range[1]; ++r) Stale(rails_, *r, &KeptWalk::clearedRails);
        for (const int* c = connections[0]; c != connections[1]; ++c)
            Stale(connections_, *c, &KeptWalk::clearedConnections);
        for (const int* i = diagrams[0]; i != diagrams[1]; ++i) Stale(diagrams_, *i, nullptr);
        return true;
    }
    // A stale walk of this epoch found as it read, from the start it was listed with: listed
    // again where the notes took its entries off. Not for a walk whose events were noted.
    bool ListAgain(int train, KeptWalk& k) {
        if (!k.valid || k.epoch != epoch_ || k.diagramCleared) return false;
        for (const int r : k.clearedRails) Add(rails_, r, train, k.gen);
        for (const int c : k.clearedConnections) Add(connections_, c, train, k.gen);
        k.clearedRails.clear();
        k.clearedConnections.clear();
        k.stale = false;
        return true;
    }
    unsigned Epoch() const { return epoch_; }
    // A walk listed in this epoch that nothing it read has been noted for since.
    bool Fresh(const KeptWalk& k) const { return k.valid && k.epoch == epoch_ && !k.stale; }
    // Lists the walk under what it read, the walk's older entries dead.
    void List(int train, KeptWalk& k) {
        k.epoch = epoch_;
        k.stale = false;
        k.clearedRails.clear();
        k.clearedConnections.clear();
        k.diagramCleared = false;
        for (const RailRead& e : k.reads) {
            Add(rails_, e.rail, train, k.gen);
            if (e.open != &kNoConnection) Add(connections_, e.pRail, train, k.gen);
        }
        if (!k.startEvent) return;
        for (const int r : k.startRails) Add(rails_, r, train, k.gen);
        Add(diagrams_, k.startDiagram, train, k.gen);
    }

private:
    // This list's own reader of each kind of notes.
    template <ChangeNotes& notes>
    static ChangeNoteReader& Reader() {
        static ChangeNoteReader reader(notes);
        return reader;
    }
    static ChangeNoteReader& RailNotes() { return Reader<g_railNotes>(); }
    static ChangeNoteReader& AspectNotes() { return Reader<g_aspectNotes>(); }
    static ChangeNoteReader& ConnectionNotes() { return Reader<g_connectionNotes>(); }
    static ChangeNoteReader& DiagramNotes() { return Reader<g_diagramNotes>(); }
    static bool Live(const ReadBy& e);
    void Stale(ReadByIndex& index, int i, std::vector<int> KeptWalk::*cleared);
    // Most entries go where the same train's walk stood last (its older walks are dead, the new
    // one takes their place), or nothing stood.
    static void Add(ReadByIndex& index, int i, int train, unsigned gen) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (i >= 0 && at < index.last.size()) {
            ReadBy& last = index.last[at];
            if (last.train == train || last.train == 0) {
                last = ReadBy{train, gen};
                return;
            }
        }
        AddBehind(index, i, train, gen);
    }
    // Out of line: the common case above stays small where it is inlined.
    __attribute__((noinline)) static void AddBehind(ReadByIndex& index, int i, int train, unsigned gen) {
        if (i < 0) return;
        const std::size_t at = static_cast<std::size_t>(i);
        if (index.last.size() <= at) {
            index.last.resize(at + 1, ReadBy{0, 0});
            index.by.resize(at + 1);
            index.live.resize(at + 1, 0);
        }
        ReadBy& last = index.last[at];
        if (last.train != train && last.train != 0) {
            std::vector<ReadBy>& by = index.by[at];
            // The dead entries are swept once they are as many as the live ones were.
            unsigned& live = index.live[at];
            if (by.size() >= 2 * std::size_t{live} + 8) {
                by.erase(std::remove_if(by.begin(), by.end(), [](const ReadBy& e) { return !Live(e); }), by.end());
                live = static_cast<unsigned>(by.size());
            }
            by.push_back(last);
        }
        last = ReadBy{train, gen};
    }

    ReadByIndex rails_, connections_, diagrams_;
    unsigned epoch_ = 1;
    unsigned stretch_ = 0;
};
WalkReaders g_walkReaders;

bool WalkReaders::Live(const ReadBy& e) {
    const std::size_t t = static_cast<std::size_t>(e.train);
    return t < g_keptWalks.size() && g_keptWalks[t].gen == e.gen && g_keptWalks[t].epoch == g_walkReaders.epoch_;
}

void WalkReaders::Stale(ReadByIndex& index, int i, std::vector<int> KeptWalk::*cleared) {
    if (i < 0 || static_cast<std::size_t>(i) >= index.last.size()) return;
    const std::size_t at = static_cast<std::size_t>(i);
    auto stale = [&](const ReadBy& e) {
        if (!Live(e)) return;
        KeptWalk& k = g_keptWalks[static_cast<std::size_t>(e.train)];
        if (!k.stale) g_pathsDue.Add(e.train);
        k.stale = true;
        if (cleared) (k.*cleared).push_back(i);
        else k.diagramCleared = true;
    };
    ReadBy& last = index.last[at];
    if (last.train == 0) return;
    stale(last);
    last = ReadBy{0, 0};
    std::vector<ReadBy>& by = index.by[at];
    for (const ReadBy& e : by) stale(e);
    by.clear();
    index.live[at] = 0;
}

// The rails of a kept walk hold, in every word the walk reads, what it read. An open word that
// differs but steers the walk as before (2 for 1) walks again: the walk comes to the same result.
bool ReadsAsBefore(const KeptWalk& k) {
    const Rail* const rails = k.rails;
    for (const RailRead& e : k.reads) {
        const Rail& x = rails[e.rail];
        const std::uint64_t pairs = (PairAt(x, offsetof(Rail, target)) ^ e.targets) | (PairAt(x, offsetof(Rail, length)) ^ e.run);
        const int words = (x.pRail ^ e.pRail) | (x.aspect ^ e.aspect) | (x.claim ^ e.claim) | (*e.open ^ e.openWord);
        if ((pairs | static_cast<unsigned>(words)) != 0) return false;
        if (e.start != kNotRead && RailStartPosition(e.rail) != e.start) return false;
    }
    return true;
}

// The rails the search of the next stop reads the links or targets of: the head's, then those of
// the events it looks at.
std::vector<int> g_startRails;

// The train's event lies in the events of its diagram, where the diagram's notes cover it.
bool EventOfDiagram(const Train& t) {
    const Diagram* d = sim::TrainDiagram(t);
    return d && d->events && t.event >= d->events && t.event < d->events + d->eventCapacity;
}

// Inlined: the refresh of every train after a throw runs it for most trains each time.
__attribute__((always_inline)) inline void ApplyPath(Train& t, int oldNotice, int r, std::int64_t d, int mark,
                                                     bool timed, bool clearRun, bool wayClosed,
                                                     bool searchRoutes = true);

// The tables and the setting a walk reads, as they stand.
struct WalkTables {
    int device;
    const Rail* rails;
    int railCount;  // 0 without a table
    const PRail* pRails;
    int pRailCount;  // 0 without a table
    static WalkTables Now() {
        return WalkTables{g_mapSetting.SafetyDevice, g_rails, g_rails ? g_railCount : 0, g_pRails,
                          g_pRails ? g_pRailCount : 0};
    }
};

// The kept walk holds from the train's start as kept, without a look at the events.
__attribute__((always_inline)) inline bool TakesKeptStart(const Train& t, const KeptWalk& kept, const WalkTables& w,
                                                          bool listed) {
    return listed && kept.headRail == t.headRail && kept.startEvent == t.event && g_walkReaders.Fresh(kept) &&
           kept.startUnused == (t.state < kStateUnused) && kept.startDiagram == t.diagram &&
           kept.device == w.device && kept.rails == w.rails && kept.railCount == g_railCount &&
           kept.pRails == w.pRails && kept.pRailCount == w.pRailCount;
}

// The kept result applied from the train's head as it stands.
__attribute__((always_inline)) inline void ApplyKept(Train& t, int oldNotice, const KeptWalk& kept,
                                                     bool searchRoutes = true) {
    ApplyPath(t, oldNotice, kept.r, kept.fromHead ? kept.d - t.headPosition : kept.d, kept.mark, kept.timed,
              kept.clearRun, kept.wayClosed, searchRoutes);
}

// The passengers' route searches set off by a notice that became clear: the search may write
// what the walks read, so a caller that took the notes in once for many trains takes them again.
unsigned g_routeSearchesOfPaths = 0;

// Whether the last search set the train's words from its kept walk, and the walks were listed.
bool g_lastPathKept = false;
bool g_lastPathListed = false;

void PathOnTimetable(int train) {
    Train& t = g_trains[train];
    g_lastPathKept = false;
    const int oldNotice = t.noticeClear;
    int mark = 0;
    t.noticeClear = 0;
    t.stopRail = 0;
    t.stopDistance = INT_MAX;
    const DEvent* p = t.event;
    if (!p) return;

    const WalkTables tables = WalkTables::Now();
    const int device = tables.device;
    const Rail* const rails = tables.rails;
    const int railCount = tables.railCount;
    const PRail* const pRails = tables.pRails;
    const int pRailCount = tables.pRailCount;
    if (g_keptWalks.size() <= static_cast<std::size_t>(train)) g_keptWalks.resize(static_cast<std::size_t>(train) + 1);
    KeptWalk& kept = g_keptWalks[static_cast<std::size_t>(train)];
    const bool listed = g_walkReaders.Sync();
    g_lastPathListed = listed;
    const bool unused = t.state < kStateUnused;
    const bool quickStart = TakesKeptStart(t, kept, tables, listed);
    if (quickStart && !g_keptWalkCheck) {
        ++g_keptWalkCounts.reused;
        g_lastPathKept = true;
        ApplyKept(t, oldNotice, kept);
        return;
    }
    std::vector<int>& startRails = g_startRails;
    startRails.clear();
    // Only rails of the table are read; for any other number only the table's bounds count.
    for (const int x : {t.headRail, p->rail})
        if (IsRailIndex(x)) startRails.push_back(x);
    if (unused && p->kind != DEV_END && EventAtRail(*p, t.headRail)) ++p;
    if (p->kind == DEV_END) {
        // The events end where the kept start had a walk.
        if (quickStart) {
            ++g_keptWalkCounts.checked;
            ++g_keptWalkCounts.misses;
        }
        return;
    }

    int r = t.headRail;
    // 64 bits: rail lengths and stop positions come from files as any int.
    std::int64_t d = 0;
    bool timed = false;
    bool stopFound = false;
    bool wayClosed = false;  // the walk ended at a closed link or before a point set against it
    // The events the search reads are the same at every rail of the walk: those up to the next
    // timed stop (the search looks no further), and of those before it only the ones whose rail
    // is entered backwards (a reversal: its prevRail is minus the rail reached). Gathered once.
    const DEvent* nextStop = nullptr;
    std::vector<int>& reversals = g_reversalLinks;
    reversals.clear();
    for (const DEvent* e = p; e->kind != DEV_END; ++e) {
        if (IsRailIndex(e->rail)) startRails.push_back(e->rail);
        if (IsTimedStopKind(e->kind)) {
            nextStop = e;
            break;
        }
        if (IsRailIndex(e->rail) && g_rails[e->rail].prevRail < 0) reversals.push_back(g_rails[e->rail].prevRail);
    }
    const int nextStopTarget = nextStop ? sim::RailTarget(nextStop->rail) : 0;
    // No rail of the walk is 0: without a next stop no rail matches it.
    const int nextStopRail = nextStop ? nextStop->rail : 0;
    // Most ways ahead hold no reversal: then the rails are not compared with the list.
    const bool anyReversal = !reversals.empty();
    // The walk writes nothing until it ends: the rails and the train are read as they stand, the
    // tables through copies of their bounds (no call of the walk changes a table).
    const int headRail = t.headRail;
    const std::int64_t headPosition = t.headPosition;
    bool clearRun = false;  // a rail of the walk that makes the run clear
    // The start this call found, kept with the walk when it is listed.
    auto keepStart = [&] {
        kept.startEvent = EventOfDiagram(t) ? t.event : nullptr;
        kept.startUnused = unused;
        kept.startDiagram = t.diagram;
        kept.startRails = startRails;
    };
    const bool sameStart = kept.valid && kept.headRail == headRail && kept.nextStopRail == nextStopRail &&
                           kept.nextStopTarget == nextStopTarget && kept.device == device && kept.rails == rails &&
                           kept.railCount == g_railCount && kept.pRails == pRails && kept.pRailCount == pRailCount &&
                           kept.reversals == reversals;
    const bool fresh = listed && sameStart && g_walkReaders.Fresh(kept);
    bool reuse;
    if (g_keptWalkCheck) {
        reuse = sameStart && ReadsAsBefore(kept);
        // A word the walk or its start read was written without a note.
        if ((fresh || quickStart) && !reuse) {
            ++g_keptWalkCounts.checked;
            ++g_keptWalkCounts.misses;
        }
    } else {
        reuse = fresh || (sameStart && ReadsAsBefore(kept));
        // Compared word by word and found as read, or found from another start: listed again
        // with this start, it is taken without comparing until a note says otherwise.
        if (reuse && listed && (!fresh || EventOfDiagram(t))) {
            const bool sameListing = !fresh && kept.startEvent == t.event && kept.startUnused == unused &&
                                     kept.startDiagram == t.diagram;
            if (!sameListing || !g_walkReaders.ListAgain(train, kept)) {
                ++kept.gen;
                keepStart();
                g_walkReaders.List(train, kept);
            }
        }
    }
    if (reuse && !g_keptWalkCheck) {
        ++g_keptWalkCounts.reused;
        r = kept.r;
        d = kept.fromHead ? kept.d - headPosition : kept.d;
        mark = kept.mark;
        timed = kept.timed;
        clearRun = kept.clearRun;
        wayClosed = kept.wayClosed;
    } else {
        std::vector<RailRead>& reads = kept.reads;
        reads.clear();
        bool fromHead = false;  // d was last set counting from the head's position
        auto isRail = [railCount](int x) { return x >= 1 && x <= railCount; };
        auto open = [pRails, pRailCount](const Rail& x) {
            return x.pRail >= 1 && x.pRail <= pRailCount ? pRails[x.pRail].open != 0 : true;
        };
        // Claimed by a train other than this one (either sign: reserved ahead of it, or against
        // its direction).
        auto claimedByOther = [train](const Rail& x) { return x.claim != 0 && simrail::AbsLink(x.claim) != train; };
        sim::RailWalkBound bound;
        while (isRail(r)) {
            const Rail& rail = rails[r];
            const bool railOpen = Read(reads, r, rail, pRails, pRailCount).openWord != 0;
            const bool head = r == headRail;
            const int length = rail.length;
            // 1. The timetable's next stop on r, or a reversal onto r's twin side.
            bool reversal = false;
            if (anyReversal)
                for (int link : reversals)
                    if (link == -r) {
                        reversal = true;
                        break;
                    }
            if (reversal) {
                d = head ? std::int64_t{length} - headPosition - 10 : d + length - 10;
                fromHead = fromHead || head;
                stopFound = true;
            } else if (r == nextStopRail || (nextStopTarget != 0 && rail.target == nextStopTarget)) {
                const int s = RailStartPosition(r);
                reads.back().start = s;
                if (s != 0) {
                    d = head ? std::int64_t{s} - headPosition : d + s;
                    fromHead = fromHead || head;
                    timed = stopFound = true;
                    if (mark == 0) mark = 1;
                }
            }
            if (rail.yardTarget == 0) clearRun = true;
            // 2. What keeps the notice from being clear (once kept, it stays so: the rest is not
            // asked).
            if (mark != -1) {
                if (device == 0) {
                    if (claimedByOther(rail) || rail.aspect == 0 || !railOpen) mark = -1;
                } else if (device == 1) {
                    if (claimedByOther(rail) || !railOpen) mark = -1;
                    if (!stopFound && rail.aspect == 0) mark = -1;
                }
            }
            if (stopFound) break;
            // 3. The whole rail lies before the stop.
            d = head ? std::int64_t{length} - headPosition : d + length;
            fromHead = fromHead || head;
            // 4. On to the next rail as the points lie.
            const int next = rail.nextRail;
            if (next == 0) {
                d = 0;
                fromHead = false;
                break;
            }
            if (next < 0 || !isRail(next)) {
                wayClosed = true;
                break;
            }
            if (!open(rails[next]) && rails[next].nextRail != 0) {
                Read(reads, next, rails[next], pRails, pRailCount);
                clearRun = true;
                if (device == 0 || device == 1) mark = -1;
                wayClosed = true;
                break;
            }
            if (!bound.Next()) {
                Read(reads, next, rails[next], pRails, pRailCount);
                break;
            }
            r = next;
        }
        if (reuse) {
            ++g_keptWalkCounts.checked;
            const std::int64_t keptD = kept.fromHead ? kept.d - headPosition : kept.d;
            if (kept.r != r || keptD != d || kept.mark != mark || kept.timed != timed || kept.clearRun != clearRun ||
                kept.wayClosed != wayClosed)
                ++g_keptWalkCounts.misses;
        }
        kept.valid = true;
        ++kept.gen;
        kept.epoch = 0;
        kept.startEvent = nullptr;
        if (listed) {
            keepStart();
            g_walkReaders.List(train, kept);
        }
        kept.headRail = headRail;
        kept.nextStopRail = nextStopRail;
        kept.nextStopTarget = nextStopTarget;
        kept.device = device;
        kept.rails = rails;
        kept.railCount = g_railCount;
        kept.pRails = pRails;
        kept.pRailCount = pRailCount;
        kept.reversals = reversals;
        kept.r = r;
        kept.d = fromHead ? d + headPosition : d;
        kept.fromHead = fromHead;
        kept.mark = mark;
        kept.timed = timed;
        kept.clearRun = clearRun;
        kept.wayClosed = wayClosed;
    }
    g_lastPathKept = true;
    ApplyPath(t, oldNotice, r, d, mark, timed, clearRun, wayClosed);
}

inline void ApplyPath(Train& t, int oldNotice, int r, std::int64_t d, int mark, bool timed, bool clearRun,
                      bool wayClosed, bool searchRoutes) {
    if (clearRun) t.clearRun = 1;
    if (timed) {
        t.stopRail = r;
        SetStopDistance(t, simrail::ClampToInt(d));
        if (mark == 1) {
            t.noticeClear = 1;
            if (oldNotice == 0 && t.order == kOrderNotice && searchRoutes) {
                ++g_routeSearchesOfPaths;
                ConventionalRoutesNow();
            }
        }
    } else {
        t.stopRail = 0;
        SetStopDistance(t, simrail::ClampToInt(d));
        // The metres count from the whole metres of the head: at the end of the way the stop
        // would lie up to a metre beyond the rail, on the point or off the track. There it
        // counts from the head itself.
        if (wayClosed) {
            const std::int64_t part = std::int64_t{t.headPositionFine} - std::int64_t{t.headPosition} * 1024;
            const std::int64_t exact = d * 1024 - std::min<std::int64_t>(std::max<std::int64_t>(part, 0), 1023);
            t.stopDistanceFine = simrail::ClampToInt(std::min<std::int64_t>(t.stopDistanceFine, std::max<std::int64_t>(exact, 0)));
        }
    }
}

// What UpdateTrainPath does after the train's path was found.
void SetClearRunByDistance(Train& t) {
    if (g_mapSetting.UseArea == 0) t.clearRun = t.stopDistance > g_mapSetting.RouteCheckDist ? 1 : 0;
}

}  // namespace

void ForgetKeptPaths() {
    for (KeptWalk& k : g_keptWalks) k.valid = false;
    g_refreshEveryTrain = true;
}

void SetKeptPathCheck(bool on) {
    g_keptWalkCheck = on;
    g_keptWalkCounts = KeptPathCheck{};
    g_refreshEveryTrain = true;
}

KeptPathCheck KeptPathCheckCounts() { return g_keptWalkCounts; }

int IsPassengerTrain(int train) {
    if (!IsTrainIndex(train)) return 0;
    const DType* type = TypeOf(sim::TrainDiagram(g_trains[train]));
    return type && type->passengerService ? 1 : 0;
}

namespace {

// The writers of the words a path search reads or writes of a train note it inside a quiet
// stretch: the train step compares each train it ran with the stamp of its last search.
ChangeNotes g_pathWordNotes;
ChangeNoteReader g_pathWordNotesRead(g_pathWordNotes);
int g_trainsLookedAt = 0;

// Where the train step is: its pass over the table and the train it runs (0 before the first,
// INT_MAX after the last). The refresh compares the trains stepped since it last looked with the
// stamps of their last search: each step is compared once at most, and only when a throw follows.
struct StepPlace {
    unsigned pass = 0;
    int at = INT_MAX;
};
StepPlace g_stepAt, g_stepSeen;

// The train's words after a search, and whether the refresh may pass it by while they hold.
void KeepPathStamp(int train, bool takenAgain) {
    const std::size_t at = static_cast<std::size_t>(train);
    if (g_keptWalks.size() <= at) g_keptWalks.resize(at + 1);
    g_keptWalks[at].stamp = PathStamp::Of(g_trains[train]);
    if (!takenAgain) g_pathsDue.Add(train);
}

// What every train's search hangs on besides its own words and its kept walk: when any of it
// differs from the last refresh, the refresh searches every train.
struct RefreshInputs {
    unsigned epoch = 0;
    int device = 0, railCount = 0, pRailCount = 0, useArea = 0, routeCheckDist = 0, diagramCount = 0, trainCount = 0;
    const Rail* rails = nullptr;
    const PRail* pRails = nullptr;
    const Diagram* diagrams = nullptr;
    const Train* trains = nullptr;
    static RefreshInputs Now() {
        RefreshInputs n;
        n.epoch = g_walkReaders.Epoch();
        n.device = g_mapSetting.SafetyDevice;
        n.railCount = g_railCount;
        n.pRailCount = g_pRailCount;
        n.useArea = g_mapSetting.UseArea;
        n.routeCheckDist = g_mapSetting.RouteCheckDist;
        n.diagramCount = g_diagramCount;
        n.trainCount = g_trainCount;
        n.rails = g_rails;
        n.pRails = g_pRails;
        n.diagrams = g_diagrams;
        n.trains = g_trains;
        return n;
    }
    bool operator==(const RefreshInputs& o) const {
        return epoch == o.epoch && device == o.device && railCount == o.railCount && pRailCount == o.pRailCount &&
               useArea == o.useArea && routeCheckDist == o.routeCheckDist && diagramCount == o.diagramCount &&
               trainCount == o.trainCount && rails == o.rails && pRails == o.pRails && diagrams == o.diagrams &&
               trains == o.trains;
    }
};
RefreshInputs g_lastRefresh;

// The words a path search sets.
bool SamePath(const Train& a, const Train& b) {
    return a.stopRail == b.stopRail && a.stopDistance == b.stopDistance && a.stopDistanceFine == b.stopDistanceFine &&
           a.noticeClear == b.noticeClear && a.clearRun == b.clearRun;
}

}  // namespace

void UpdateTrainPath(int train) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    t.clearRun = 0;
    const bool onTimetable = t.diagram > 0 && sim::TrainDiagram(t);
    g_lastPathKept = false;
    if (!onTimetable) PathOffTimetable(train);
    else PathOnTimetable(train);
    SetClearRunByDistance(t);
    const std::size_t at = static_cast<std::size_t>(train);
    const bool takenAgain = onTimetable && g_lastPathKept && t.event && at < g_keptWalks.size() &&
                            TakesKeptStart(t, g_keptWalks[at], WalkTables::Now(), g_lastPathListed);
    KeepPathStamp(train, takenAgain);
}

void NoteTrainPathWords(int train) {
    if (!IsTrainIndex(train)) return;
    const std::size_t at = static_cast<std::size_t>(train);
    // A note outside a stretch is dropped by the notes themselves.
    if (at >= g_keptWalks.size() || !g_keptWalks[at].stamp.Holds(g_trains[train])) g_pathWordNotes.Note(train);
}

unsigned g_everyTrainNotes = 0;

void NoteEveryTrainPath() {
    g_pathWordNotes.NoteAll();
    ++g_everyTrainNotes;
}

unsigned EveryTrainNotes() { return g_everyTrainNotes; }

TrainStepsForPaths::TrainStepsForPaths() {
    ++g_stepAt.pass;
    g_stepAt.at = 0;
}
TrainStepsForPaths::~TrainStepsForPaths() { g_stepAt.at = INT_MAX; }
void TrainStepsForPaths::At(int train) { g_stepAt.at = train; }

int TrainsLookedAtByLastRefresh() { return g_trainsLookedAt; }

void UpdateAllTrainPaths() {
    // A throw anywhere searches the trains' paths, and most trains take their kept walk from the
    // kept start: that case is done here with the notes taken in once for all of them (a train's
    // search writes no record the notes cover, but for the passengers' route search a notice may
    // set off), the rest as UpdateTrainPath does it. With the check on, each such train's path is
    // searched by UpdateTrainPath as well and the two compared.
    //
    // Inside a quiet stretch a train whose words are as its last search left them (no train note
    // names it), whose kept walk is fresh and was taken from its kept start, would come to the
    // same words without a side effect: only the others are searched, in table order. With the
    // check on, the trains passed by are searched as well and any change counts as a miss.
    bool listed = g_walkReaders.Sync();
    WalkTables tables = WalkTables::Now();
    unsigned searches = g_routeSearchesOfPaths;
    g_trainsLookedAt = 0;
    const int* noted[2];
    const bool notesHold = g_pathWordNotesRead.Changed(&noted[0], &noted[1]);
    const RefreshInputs inputs = RefreshInputs::Now();
    const bool everyTrain = !listed || !notesHold || g_refreshEveryTrain || !(inputs == g_lastRefresh) ||
                            g_keptWalks.size() <= static_cast<std::size_t>(std::max(g_trainCount, 0));
    g_lastRefresh = inputs;
    g_refreshEveryTrain = false;

    std::vector<int> work;  // not kept: a route search a notice sets off may come back here
    if (everyTrain) {
        g_pathsDue.Clear();
        for (int i = 1; IsTrainIndex(i); ++i) work.push_back(i);
    } else {
        // The noted trains join the due ones once each, and so do the trains stepped since the last
        // refresh whose words differ from their stamps (from the train that was stepping then, on);
        // the train stepping now is searched whatever it holds.
        for (const int* i = noted[0]; i != noted[1]; ++i) g_pathsDue.Add(*i);
        auto stepped = [](int from, int to) {
            for (int i = std::max(from, 1); i <= to && IsTrainIndex(i); ++i)
                if (!g_keptWalks[static_cast<std::size_t>(i)].stamp.Holds(g_trains[i])) g_pathsDue.Add(i);
        };
        if (g_stepAt.pass == g_stepSeen.pass) {
            stepped(g_stepSeen.at, g_stepAt.at);
        } else if (g_stepAt.pass == g_stepSeen.pass + 1) {
            stepped(g_stepSeen.at, INT_MAX);
            stepped(1, g_stepAt.at);
        } else {
            stepped(1, INT_MAX);
        }
        if (g_stepAt.at != INT_MAX) g_pathsDue.Add(g_stepAt.at);
        work.swap(g_pathsDue.trains);
        std::size_t kept = 0;
        for (const int i : work) {
            g_pathsDue.listed[static_cast<std::size_t>(i)] = 0;
            if (IsTrainIndex(i)) work[kept++] = i;
        }
        work.resize(kept);
        std::sort(work.begin(), work.end());
    }
    g_stepSeen = g_stepAt;
    // After a search the notes are taken in again; the trains they make due further on are
    // searched in this refresh, the ones before wait for the next.
    // A train passed by sets off no search but by a miss (merge off): the notes are taken in
    // then without making trains due, every later one being searched or passed by anyway.
    auto afterSearches = [&](bool merge, std::size_t w, int i) {
        if (searches == g_routeSearchesOfPaths) return;
        listed = g_walkReaders.Sync();
        tables = WalkTables::Now();
        searches = g_routeSearchesOfPaths;
        if (everyTrain || !merge) return;
        const int* first;
        const int* last;
        if (!g_pathWordNotesRead.Changed(&first, &last) || !listed) {
            // Nothing may be trusted any more: the rest of the table, and every train next time.
            g_refreshEveryTrain = true;
            work.resize(w + 1);
            for (int j = i + 1; IsTrainIndex(j); ++j) work.push_back(j);
            return;
        }
        std::vector<int> later(first, last);
        std::vector<int>& due = g_pathsDue.trains;
        for (std::size_t k = 0; k < due.size();) {
            if (due[k] > i) {
                later.push_back(due[k]);
                g_pathsDue.listed[static_cast<std::size_t>(due[k])] = 0;
                due[k] = due.back();
                due.pop_back();
            } else {
                ++k;
            }
        }
        for (const int j : later)
            if (j > i && IsTrainIndex(j)) work.push_back(j);
        std::sort(work.begin() + static_cast<std::ptrdiff_t>(w + 1), work.end());
        work.erase(std::unique(work.begin() + static_cast<std::ptrdiff_t>(w + 1), work.end()), work.end());
    };
    auto search = [&](int i) {
        ++g_trainsLookedAt;
        Train& t = g_trains[i];
        const std::size_t at = static_cast<std::size_t>(i);
        if (!listed || t.diagram <= 0 || !t.event || at >= g_keptWalks.size() || !sim::TrainDiagram(t) ||
            !TakesKeptStart(t, g_keptWalks[at], tables, true)) {
            UpdateTrainPath(i);
            return;
        }
        const KeptWalk& kept = g_keptWalks[at];
        auto takeKept = [&kept](Train& to, bool searchRoutes) {
            to.clearRun = 0;
            const int oldNotice = to.noticeClear;
            to.noticeClear = 0;
            to.stopRail = 0;
            to.stopDistance = INT_MAX;
            ApplyKept(to, oldNotice, kept, searchRoutes);
            SetClearRunByDistance(to);
        };
        if (!g_keptWalkCheck) {
            ++g_keptWalkCounts.reused;
            takeKept(t, true);
            KeepPathStamp(i, true);
            return;
        }
        Train quick = t;
        takeKept(quick, false);
        // A miss the train's own search counted is not counted again.
        const int misses = g_keptWalkCounts.misses;
        UpdateTrainPath(i);
        if (g_keptWalkCounts.misses != misses) return;
        ++g_keptWalkCounts.checked;
        if (!SamePath(quick, t)) ++g_keptWalkCounts.misses;
    };
    // With the check on: a train passed by is searched all the same, and must come out as it was.
    auto passBy = [&](int i) {
        const Train before = g_trains[i];
        const unsigned searchesBefore = g_routeSearchesOfPaths;
        const int misses = g_keptWalkCounts.misses;
        UpdateTrainPath(i);
        if (g_keptWalkCounts.misses != misses) return;
        ++g_keptWalkCounts.passedBy;
        if (!SamePath(before, g_trains[i]) || searchesBefore != g_routeSearchesOfPaths) ++g_keptWalkCounts.misses;
    };
    int next = 1;  // the first train neither searched nor passed by
    for (std::size_t w = 0; w < work.size(); ++w) {
        const int i = work[w];
        if (g_keptWalkCheck)
            for (; next < i; ++next) {
                passBy(next);
                afterSearches(false, w, next);
            }
        search(i);
        next = i + 1;
        afterSearches(true, w, i);
    }
    if (g_keptWalkCheck && !everyTrain)
        for (; IsTrainIndex(next); ++next) {
            passBy(next);
            afterSearches(false, 0, next);
        }
    // The epoch or the tables changed under the refresh: the stamps of this one do not hold.
    if (!(RefreshInputs::Now() == g_lastRefresh)) g_refreshEveryTrain = true;
}

void ToggleSuspendAt(int train, int target) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    NoteTrainWrite(&t);
    if (t.order == kOrderSuspend && t.suspendTarget == target) {
        t.order = kOrderNormal;
        t.suspendTarget = 0;
        return;
    }
    t.order = kOrderSuspend;
    t.suspendTarget = target;
    t.departureOrder = kDepartByTimetable;
    t.departureOffset = 0;
}

void HandleStopTarget(int train) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    if (t.suspendTarget == 0) return;
    if (t.suspendTarget == sim::RailTarget(t.headRail)) {
        t.suspendTarget = 0;
        return;
    }
    if (!sim::TrainDiagram(t) || !t.event) return;
    for (const DEvent* e = t.event; e->kind != DEV_END; ++e) {
        const bool stop = e->kind == DEV_DEPARTURE || e->kind == DEV_OPERATIONAL_STOP || IsAtLastPlace(e);
        if (stop && sim::RailTarget(e->rail) == t.suspendTarget) return;
    }
    t.suspendTarget = 0;
}

void ReportTerminalArrival(int train) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    const Diagram* d = sim::TrainDiagram(t);
    if (IsPassengerTrain(train) && g_rollbackStack) g_rollbackStack->terminalDelaySeconds += (t.delay / 60) * 60;
    if (!d || !g_messageList) return;
    const DType* type = TypeOf(d);
    const char* typeName = type ? type->shortName : "";
    std::string text;
    if (t.delay > 60)
        text = plat::Format("%s %s %sは、%ld分の遅延で終着しました。", d->trainNumber, typeName, d->destText,
                            static_cast<long>(t.delay / 60));
    else if (t.delay < 1)
        text = plat::Format("%s %s %sは、定刻で終着しました。", d->trainNumber, typeName, d->destText);
    else
        text = plat::Format("%s %s %sは、%ld秒の遅延で終着しました。", d->trainNumber, typeName, d->destText,
                            static_cast<long>(t.delay));
    g_messageList->AddMessage(text.c_str());
}

void CountStopOutsideSignal(int train) {
    if (!IsTrainIndex(train) || g_trains[train].diagram <= 0 || !IsPassengerTrain(train)) return;
    if (g_rollbackStack) ++g_rollbackStack->signalStopSeconds;
}

int SignalStopSeconds() { return g_rollbackStack ? g_rollbackStack->signalStopSeconds : 0; }
int TerminalDelaySeconds() { return g_rollbackStack ? g_rollbackStack->terminalDelaySeconds : 0; }

void UpdateTrainDelay(int train) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    if (!sim::TrainDiagram(t) || !t.event) return;
    const DEvent* e = t.event;
    while (e->kind != DEV_END && !IsTimedStopKind(e->kind)) ++e;
    if (e->kind == DEV_END) return;
    const int due = e->time;
    const int late = g_simTime - due;
    if (!IsMovingState(t.state)) {
        // A stop without a time tells nothing about the delay; only an early count is dropped.
        if (due == 0) {
            if (t.delay < 0) t.delay = 0;
        } else {
            t.delay = late > 0 ? late : 0;
        }
    } else if (due != 0 && late > t.delay) {
        t.delay = late;
    }
}

void ManualStopTrain(int train) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    if (t.diagram > 0) {
        RemoveChainFromPointOrders(t.diagram);
        NoteTrainWrite(&t);
        t.diagram = -t.diagram;
    }
    if (t.state < kStateUnused) SetTrainState(train, kStateReady);
}

void MeasureRunningTime(int train) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    const Diagram* d = sim::TrainDiagram(t);
    const DEvent* e = t.event;
    if (!d || !e || !d->events || e->time > 0) return;
    const DEvent* from = FirstDEvent(d->events);
    for (const DEvent* p = e; p > d->events;) {
        --p;
        if (p->kind == DEV_END) return;
        if (p->kind == DEV_DEPARTURE || p->kind == DEV_OPERATIONAL_STOP) {
            from = p;
            break;
        }
    }
    if (!from || t.departureTime == 0) return;
    if (LookupRequireTime(from->rail, e->rail, e->kind, d->velocity) != 0) return;
    int seconds = g_simTime - t.departureTime;
    if (e->kind == DEV_DEPARTURE || e->kind == DEV_ARRIVAL || e->kind == DEV_OPERATIONAL_STOP) {
        seconds = RoundToDiaUnit(seconds, 1);
    } else {
        seconds = RoundToDiaUnit(seconds, 0);
        if (seconds < g_diaSetting.unit) seconds = g_diaSetting.unit;
    }
    StoreRequireTime(from->rail, e->rail, e->kind, d->velocity, seconds);
}

int RoundToDiaUnit(int seconds, int up) {
    const int u = g_diaSetting.unit;
    if (u <= 0) return seconds;  // no unit: nothing to round to
    return up ? ((seconds + u - 1) / u) * u : (seconds / u) * u;
}

int FindDEventAtPoint(int rail, const DEvent* e) {
    const int n = simrail::AbsLink(simrail::NextOf(rail));
    const int point = simrail::PointOf(n);
    if (point == 0 || !e || e->kind == DEV_END) return n;
    for (const DEvent* p = e; p->kind != DEV_END; ++p)
        if (p->kind == DEV_POINT_BRANCH && simrail::PointOf(p->rail) == point) return p->rail;
    return n;
}

int StopPointInHeadTarget(int train) {
    if (!IsTrainIndex(train)) return 0;
    const Train& t = g_trains[train];
    const int target = sim::RailTarget(t.stopRail);
    if (target == 0 || !IsRailIndex(t.headRail)) return 0;
    return target == g_rails[t.headRail].target || target == g_rails[t.headRail].yardTarget ? 1 : 0;
}

int DisruptionEndsInTarget(int train) {
    if (!IsTrainIndex(train)) return 0;
    const Train& t = g_trains[train];
    const int target = sim::RailTarget(t.headRail);
    const DEvent* e = sim::TrainDiagram(t) ? t.event : nullptr;
    int r = t.headRail;
    sim::RailWalkBound bound;
    while (bound.Next()) {
        r = FindDEventAtPoint(r, e);
        if (!IsRailIndex(r)) return 0;
        if (g_rails[r].accident == 0) return 1;
        if (g_rails[r].target != target && g_rails[r].yardTarget != target) return 0;
    }
    return 0;
}

int DisruptedRailSpeed(const AccidentRail& record, int train) {
    if (record.speedLimit != 0) return record.speedLimit;
    return StopPointInHeadTarget(train) || DisruptionEndsInTarget(train) ? 25 : 0;
}

int IsStopEvent(const DEvent* e) {
    if (!e) return 0;
    // The events at e's place in one look: a departure among them, or none after them
    // (FindDepartureEvent without operational stops, else IsAtLastPlace).
    const DEvent* p = e;
    for (; p->kind != DEV_END && p->rail == e->rail; ++p)
        if (p->kind == DEV_DEPARTURE) return 1;
    return p->kind == DEV_END ? 1 : 0;
}

int IsPassengerStop(int train) {
    if (!IsTrainIndex(train)) return 0;
    const Train& t = g_trains[train];
    const int station = sim::RailStation(t.headRail);
    if (station == 0 || !t.event || !sim::TrainDiagram(t)) return 0;
    if (sim::RailStation(t.event->rail) != station) return 0;
    if (!IsStopEvent(t.event)) return 0;
    return IsPassengerTrain(train) || t.onBoard > 0 ? 1 : 0;
}
