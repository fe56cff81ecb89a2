/*
 * Derives lookup tables from the diagrams' events and from the passenger demand list, and rebuilds
 * them when a comparison with a kept copy of the source finds a difference. LiveTimetable and
 * InitialTimetable each hand out a shared index after a Sync: the cheap check compares tables,
 * arrays and capacities, the full one also events and rail stop times. Build copies the source
 * first, then makes views, station lists, networks and the stop table in that order, since each
 * step reads the earlier ones. Notes, quiet stretches and holds leave out comparisons; the check
 * mode repeats them and counts misses.
 */
#include "sim/passenger_index.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unordered_map>

#include "model/diagram.h"
#include "model/rail.h"
#include "model/station.h"
#include "services/run_state.h"
#include "sim/running_helpers.h"
#include "sim/sim_records.h"
#include "sim/simulation_control.h"

namespace passenger {

namespace {

// Handed out by reference for a station outside the tables, so they have to outlive every caller.
const std::vector<StopRef> kNoStops;
const std::vector<int> kNoMins;
const std::vector<DepartureRef> kNoDepartures;

}  // namespace

// A departure has no arrival time of its own, so it is taken back from the departure by the rail's
// standard stop time: leaving at 30000 with a stop time of 40 gives 29960. An arrival event counts
// as one where IsStopEvent holds, and other kinds give kNoArrival.
int EventArrival(const Diagram& d, int pos) {
    const DEvent& e = d.events[pos];
    if (e.kind == DEV_DEPARTURE) {
        const Rail* r = RailAt(e.rail);
        // Times and stop times come from files as any int: the difference is held to the int
        // range, short of the no-arrival mark.
        const int64_t a = static_cast<int64_t>(e.time) - (r ? r->standardStopTime : 0);
        return a > INT_MAX ? INT_MAX : a <= kNoArrival ? kNoArrival + 1 : static_cast<int>(a);
    }
    if (e.kind == DEV_ARRIVAL && IsStopEvent(&e)) return e.time;
    return kNoArrival;
}

// Compares addresses and counts, not contents. The size of kept_ settles the case before the first
// build: it is empty then, so even a null table with count 0 differs and gets built.
bool TimetableIndex::SameTables(const Diagram* table, int count) const {
    return table == table_ && count == count_ && g_stationCount == stations_ && g_rails == rails_ &&
           g_railCount == railCount_ && kept_.size() == static_cast<std::size_t>(count) + 1;
}

namespace {

// Where the sweeps' windows lie in a diagram record: the array window ends with the capacity,
// the others begin with the next diagram and the front coupling.
constexpr std::size_t kArrayAt = offsetof(Diagram, eventCapacity) + sizeof(int) - 16;
constexpr std::size_t kLinksAt = offsetof(Diagram, nextDiagram);
constexpr std::size_t kCouplingAt = offsetof(Diagram, frontCoupled);
static_assert(offsetof(Diagram, eventCapacity) + sizeof(int) >= 16 && offsetof(Diagram, events) >= kArrayAt,
              "the array window holds the array and its capacity");
// The type shares the links window, so one 16-byte load covers both fields; a change of the
// record's layout that parts them stops the build here.
static_assert(offsetof(Diagram, dType) > kLinksAt && offsetof(Diagram, dType) + sizeof(int) <= kLinksAt + 16,
              "the links window holds the next diagram and the type");
static_assert(kCouplingAt + 16 <= sizeof(Diagram), "the coupling window lies in the record");

// The bytes of the window at `at` that belong to the fields [a, a + an) and [b, b + bn).
std::array<unsigned char, 16> WindowMask(std::size_t at, std::size_t a, std::size_t an, std::size_t b = 0, std::size_t bn = 0) {
    std::array<unsigned char, 16> m{};
    for (std::size_t i = 0; i < 16; ++i) {
        const std::size_t o = at + i;
        // With at = 100 and the single field [100, 104), bytes 0 to 3 become 0xFF and the rest 0.
        // The default second range is empty and adds no byte.
        m[i] = (o >= a && o < a + an) || (o >= b && o < b + bn) ? 0xFF : 0;
    }
    return m;
}

}  // namespace

// The windows are copied whole, with whatever neighbouring fields fall inside them. Those may
// change freely, since ArraysSame masks them out when it compares.
TimetableIndex::KeptWindows TimetableIndex::WindowsOf(const Diagram& dg) {
    KeptWindows w;
    const unsigned char* r = reinterpret_cast<const unsigned char*>(&dg);
    std::memcpy(w.array.bytes, r + kArrayAt, 16);
    std::memcpy(w.links.bytes, r + kLinksAt, 16);
    std::memcpy(w.coupling.bytes, r + kCouplingAt, 16);
    return w;
}

namespace {
// Counts the records handed to ArraysSame, over all indexes, as a measure of the work the sweeps
// do.
unsigned long long g_recordsCompared = 0;
}  // namespace

unsigned long long TimetableIndex::RecordsCompared() { return g_recordsCompared; }

// The result speaks for arrays and capacities alone; next diagram, type and front coupling are
// reported through linksSame, which may be null to leave them out. The kept tables must already
// have the size for count, so SameTables comes first. linksSame means something only when the
// result is true, because the plain loop returns early without writing it.
bool TimetableIndex::ArraysSame(const Diagram* table, int count, bool* linksSame) const {
    g_recordsCompared += static_cast<unsigned long long>(std::max(count, 0));
#if defined(__SSE2__)
    static const std::array<unsigned char, 16> arrayMask =
        WindowMask(kArrayAt, offsetof(Diagram, events), sizeof(DEvent*), offsetof(Diagram, eventCapacity), sizeof(int));
    static const std::array<unsigned char, 16> linksMask =
        WindowMask(kLinksAt, offsetof(Diagram, nextDiagram), sizeof(int), offsetof(Diagram, dType), sizeof(int));
    static const std::array<unsigned char, 16> couplingMask = WindowMask(kCouplingAt, kCouplingAt, sizeof(int));
    auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
    // The aligned load needs the kept windows on 16-byte boundaries. Windows inside a Diagram
    // record and the masks can lie anywhere, hence the unaligned load for those.
    auto kept = [](const Window& w) { return _mm_load_si128(reinterpret_cast<const __m128i*>(w.bytes)); };
    // Each byte left after masking is compared with zero, giving one bit per byte; 0xFFFF means
    // all sixteen were equal.
    auto none = [&](__m128i diff, const std::array<unsigned char, 16>& mask) {
        const __m128i x = _mm_and_si128(diff, load(mask.data()));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) == 0xFFFF;
    };
    // Diagrams are numbered from 1, so entry 0 is stepped over in the kept windows and in the
    // table alike.
    const KeptWindows* k = windows_.data() + 1;
    const char* r = reinterpret_cast<const char*>(table + 1);
    __m128i arrays = _mm_setzero_si128(), links = arrays, coupling = arrays;
    // The differences of all the records are gathered with OR and tested once after the loop,
    // which keeps branches out of it. A bit set by any record stays set, so no difference is lost,
    // but which diagram it came from is not known.
    if (linksSame) {
        for (int d = 1; d <= count; ++d, ++k, r += sizeof(Diagram)) {
            const __m128i a = _mm_xor_si128(kept(k->array), load(r + kArrayAt));
            const __m128i l = _mm_xor_si128(kept(k->links), load(r + kLinksAt));
            const __m128i c = _mm_xor_si128(kept(k->coupling), load(r + kCouplingAt));
            arrays = _mm_or_si128(arrays, a);
            links = _mm_or_si128(links, l);
            coupling = _mm_or_si128(coupling, c);
        }
        *linksSame = none(links, linksMask) && none(coupling, couplingMask);
    } else {
        for (int d = 1; d <= count; ++d, ++k, r += sizeof(Diagram))
            arrays = _mm_or_si128(arrays, _mm_xor_si128(kept(k->array), load(r + kArrayAt)));
    }
    return none(arrays, arrayMask);
#else
    bool same = true;
    for (int d = 1; d <= count; ++d) {
        const KeptDiagram& kept = kept_[static_cast<std::size_t>(d)];
        const Diagram& dg = table[d];
        if (kept.events != dg.events || kept.capacity != dg.eventCapacity) return false;
        if (kept.next != dg.nextDiagram || kept.frontCoupled != dg.frontCoupled || kept.dType != dg.dType) same = false;
    }
    if (linksSame) *linksSame = same;
    return true;
#endif
}

// A changed link does not make the shape differ: it goes to NoteLinks and the tables stay. False
// therefore asks for a build, while true may still have updated the kept links.
bool TimetableIndex::SameShape(const Diagram* table, int count) {
    if (!SameTables(table, count)) return false;
    // The links looked at only where watched, and taken one by one only when some differs.
    bool linksSame = true;
    if (!ArraysSame(table, count, watchLinks_ ? &linksSame : nullptr)) return false;
    if (!linksSame)
        for (int d = 1; d <= count; ++d) NoteLinks(table[d], kept_[static_cast<std::size_t>(d)]);
    return true;
}

namespace {

// The events of a diagram before its End.
int EventLength(const Diagram& d) {
    // A list without an End stops at the capacity, so the length then equals the capacity.
    if (!d.events) return 0;
    int n = 0;
    while (n < d.eventCapacity && d.events[n].kind != DEV_END) ++n;
    return n;
}

}  // namespace

bool TimetableIndex::SameRailStops() const {
    // Only the rails the kept events name can matter: while the events are the same, so are they.
    for (const KeptRail& k : railStops_) {
        const Rail* r = RailAt(k.rail);
        // A rail that no longer exists counts as changed, just like one with another station or
        // stop time, since both values went into the views.
        if (!r || r->station != k.station || r->standardStopTime != k.stopTime) return false;
    }
    return true;
}

// Reads through the kept array pointer, so the caller must first have found array and capacity
// unchanged. With five kept events and an End, an event added at the end shows at index 5, which
// is no longer End; an End moved up to index 3 shows in the byte comparison.
bool TimetableIndex::SameEventsOf(int d) const {
    const KeptDiagram& kept = kept_[static_cast<std::size_t>(d)];
    // The kept events hold no End: equal ones followed by End (or the array's end) have the
    // same length. With the array and capacity the kept ones, the kept length fits in the
    // array and is 0 without one; whether an End followed it was kept too.
    const std::size_t n = kept.n;
    if (kept.ended && kept.events[n].kind != DEV_END) return false;
    // An empty list is settled before memcmp, which must not be given a null pointer even for zero
    // bytes.
    return !n || std::memcmp(kept.events, events_.data() + kept.from, sizeof(DEvent) * n) == 0;
}

bool TimetableIndex::SameEvents(int count) const {
    for (int d = 1; d <= count; ++d)
        if (!SameEventsOf(d)) return false;
    return true;
}

bool TimetableIndex::SameContents(const Diagram* table, int count) {
    if (!SameTables(table, count) || !SameRailStops()) return false;
    // SameShape's test first: with every array and capacity the kept ones, the kept array is the
    // table's, so the events are read through it without a second look at the records.
    return SameShape(table, count) && SameEvents(count);
}

// Takes everything the later comparisons need. The events are copied by value, because an edit in
// place leaves the array pointer and capacity as they were.
void TimetableIndex::KeepSource(const Diagram* table, int count) {
    table_ = table;
    count_ = count;
    stations_ = g_stationCount;
    rails_ = g_rails;
    railCount_ = g_railCount;
    kept_.assign(static_cast<std::size_t>(count) + 1, KeptDiagram{nullptr, 0, 0, 0, 0, 0, 0, false});
    events_.clear();
    windows_.assign(static_cast<std::size_t>(count) + 1, KeptWindows{});
    for (int d = 1; d <= count; ++d) {
        const Diagram& dg = table[d];
        const int n = EventLength(dg);
        // The place in events_ is noted as an offset before the insert, since the growing vector
        // may move its contents. The last field tells a list closed by an End from one that fills
        // its array or has none.
        kept_[static_cast<std::size_t>(d)] =
            KeptDiagram{dg.events,     dg.eventCapacity, dg.nextDiagram,           dg.frontCoupled,
                        dg.dType,      events_.size(),   static_cast<std::size_t>(n), dg.events && n < dg.eventCapacity};
        events_.insert(events_.end(), dg.events, dg.events + n);
        windows_[static_cast<std::size_t>(d)] = WindowsOf(dg);
    }
    // All links were just copied afresh, so the serial moves on whether or not any of them differs
    // from before.
    ++linkSerial_;
    // The rails the events name, in table order.
    std::vector<char> named(static_cast<std::size_t>(std::max(g_railCount, 0)) + 1, 0);
    // Marking first keeps each rail once, however many events name it, so SameRailStops does not
    // repeat its comparisons.
    for (const DEvent& e : events_)
        if (IsRailIndex(e.rail)) named[static_cast<std::size_t>(e.rail)] = 1;
    railStops_.clear();
    for (int r = 1; IsRailIndex(r); ++r)
        if (named[static_cast<std::size_t>(r)]) railStops_.push_back(KeptRail{r, g_rails[r].station, g_rails[r].standardStopTime});
}

namespace {

bool g_checkNotes = false;
unsigned long long g_noteMisses = 0;

}  // namespace

// A missing table is handled as one with no diagrams. An index with notes goes its own way; one
// that trusts the stretch returns without looking at records while the stretch holds and the
// tables are the same. Otherwise force chooses between the full check and the cheap one.
void TimetableIndex::Sync(const Diagram* table, int count, bool force) {
    if (!table) count = 0;
    if (notes_) {
        SyncNoted(table, count, force);
        return;
    }
    if (stretch_) {
        const int* first = nullptr;
        const int* last = nullptr;
        // The range of changed diagrams is not used here, just the answer whether the stretch
        // holds. A forced sync passes on to the full check even then.
        if (stretch_->Changed(&first, &last) && !force && SameTables(table, count)) {
            if (!g_checkNotes) return;
            // The check: whether some writer changed an array after all.
            if (!SameShape(table, count)) {
                ++g_noteMisses;
                Build(table, count);
            }
            return;
        }
    }
    // The full check includes the cheap one.
    if (!(force ? SameContents(table, count) : SameShape(table, count))) Build(table, count);
}

void TimetableIndex::CheckNotes(bool on) { g_checkNotes = on; }
unsigned long long TimetableIndex::NoteMisses() { return g_noteMisses; }

// Resets marks through the list, so the cost follows the number pending and not the number of
// diagrams. It keeps the rule that a diagram is marked exactly while it is in pending_.
void TimetableIndex::ForgetPending() {
    for (int d : pending_) pendingMark_[static_cast<std::size_t>(d)] = 0;
    pending_.clear();
}

// The checks as without notes, but on the diagrams noted since the last check only: what no
// writer noted is as the last check (or build) left it, the array and links the kept ones, and
// the events too when that check was a full one. Nothing the simulation runs writes the
// stations or the standard stop times of the rails (those are set at the start, by the loaders,
// the editors and a restored snapshot, and a restore breaks the stretch): with the notes
// trusted, the rails the events name are not looked at.
void TimetableIndex::SyncNoted(const Diagram* table, int count, bool force) {
    const int* first = nullptr;
    const int* last = nullptr;
    // The notes are about the live diagrams, so for another table they prove nothing and the
    // ordinary checks run.
    const bool trusted = notes_->Changed(&first, &last) && table == g_diagrams;
    if (!trusted) {
        ForgetPending();
        // Events may have been edited without a note reaching this index. The cheap check does not
        // read events, so the doubt stays until a full check or a build settles it.
        unsure_ = true;
        if (!(force ? SameContents(table, count) : SameShape(table, count))) {
            Build(table, count);
        } else if (force) {
            unsure_ = false;
        }
        return;
    }
    bool same = SameTables(table, count);
    if (same) {
        if (pendingMark_.size() != static_cast<std::size_t>(count) + 1) {
            // The old marks are cleared by their old numbers, so this goes before the resize.
            ForgetPending();
            pendingMark_.assign(static_cast<std::size_t>(count) + 1, 0);
        }
        for (const int* p = first; p != last; ++p) {
            const int d = *p;
            // A noted number outside the table has no kept record to compare with.
            if (d < 1 || d > count) continue;
            const KeptDiagram& kept = kept_[static_cast<std::size_t>(d)];
            // A replaced array needs a build, and that empties pending_ and takes all links anew,
            // so the rest of the notes can be left.
            if (kept.events != table[d].events || kept.capacity != table[d].eventCapacity) {
                same = false;
                break;
            }
            // Pending diagrams add up over the cheap syncs until a full one. A diagram noted in
            // three of them is listed once, and its events are compared once.
            if (!pendingMark_[static_cast<std::size_t>(d)]) {
                pendingMark_[static_cast<std::size_t>(d)] = 1;
                pending_.push_back(d);
            }
        }
    }
    // The links are taken only with every array the kept one, as SameShape does.
    if (same)
        for (const int* p = first; p != last; ++p)
            if (*p >= 1 && *p <= count) NoteLinks(table[*p], kept_[static_cast<std::size_t>(*p)]);
    if (same && force) {
        // After untrusted notes the pending list may be incomplete, so rails and all events are
        // compared. Otherwise the pending diagrams are enough.
        if (unsure_) {
            same = SameRailStops() && SameEvents(count);
        } else {
            for (int d : pending_)
                if (!SameEventsOf(d)) {
                    same = false;
                    break;
                }
        }
    }
    if (g_checkNotes) {
        // What the checks without notes find, with the links the notes missed taken as they would.
        bool linksSame = true;
        bool full = SameTables(table, count) && ArraysSame(table, count, watchLinks_ ? &linksSame : nullptr);
        if (full && !linksSame)
            for (int d = 1; d <= count; ++d) NoteLinks(table[d], kept_[static_cast<std::size_t>(d)]);
        if (full && force) full = SameRailStops() && SameEvents(count);
        // A miss is either a different verdict or a link that still differed after the noted ones
        // were taken. It counts once per sync, however many diagrams are behind it.
        if (full != same || (full && !linksSame)) ++g_noteMisses;
        same = full;
    }
    if (!same) {
        Build(table, count);
        return;
    }
    // A cheap sync keeps the pending list, because the events of those diagrams have not been
    // compared yet.
    if (force) {
        ForgetPending();
        unsure_ = false;
    }
}

// KeepSource runs first so that the copy and the tables come from the same state. The tables are
// all replaced here, so references taken from the index earlier must not be used past a build.
void TimetableIndex::Build(const Diagram* table, int count) {
    ++builds_;
    KeepSource(table, count);
    ForgetPending();
    unsure_ = false;
    const int stations = std::max(0, g_stationCount);
    diagrams_.assign(static_cast<std::size_t>(count) + 1, DiagramView{});
    stops_.assign(static_cast<std::size_t>(stations) + 1, {});
    stopsMin_.assign(static_cast<std::size_t>(stations) + 1, {});
    stopsMask_.assign(static_cast<std::size_t>(stations) + 1, {});
    departures_.assign(static_cast<std::size_t>(stations) + 1, {});
    // The last diagram that departed from, or stopped at, each station: marks no diagram clears.
    std::vector<int> departedBy(static_cast<std::size_t>(stations) + 1, 0);
    std::vector<int> stoppedBy(static_cast<std::size_t>(stations) + 1, 0);
    for (int d = 1; d <= count; ++d) {
        const Diagram& dg = table[d];
        if (!dg.events) continue;
        DiagramView& v = diagrams_[static_cast<std::size_t>(d)];
        v.events.reserve(static_cast<std::size_t>(EventLength(dg)));
        for (int p = 0; p < dg.eventCapacity && dg.events[p].kind != DEV_END; ++p) {
            const DEvent& e = dg.events[p];
            const int s = sim::RailStation(e.rail);
            // A header repeats the first place of its list: the stop is the entry after it.
            const bool stop = e.kind != DEV_HEADER && IsStopEvent(&e) != 0;
            // A station outside the table becomes 0, meaning none, but the entry stays, so a
            // position in the view is also the position in the diagram's event list.
            EventView ev{s >= 1 && s <= stations ? s : 0, e.time, e.kind, EventArrival(dg, p), stop};
            v.events.push_back(ev);
        }
        const int n = static_cast<int>(v.events.size());
        v.suffixMin.assign(static_cast<std::size_t>(n), INT_MAX);
        v.suffixMask.assign(static_cast<std::size_t>(n), 0);
        v.arrivalAfter.assign(static_cast<std::size_t>(n), 0);
        // arrivalAfter holds the index in arrivals of the first arrival later in the list than p.
        // With arrivals at positions 1, 3 and 5 it reads 0, 1, 1, 2, 2, 3; a value equal to the
        // size of arrivals means none follows.
        for (int p = 0; p < n; ++p) {
            const EventView& ev = v.events[static_cast<std::size_t>(p)];
            if (ev.station && ev.arrival != kNoArrival) v.arrivals.push_back(ArrivalAt{p, ev.station, ev.arrival});
            v.arrivalAfter[static_cast<std::size_t>(p)] = static_cast<int>(v.arrivals.size());
        }
        int least = INT_MAX;
        std::uint64_t mask = 0;
        // Each entry is written before its own event is added, so it covers what comes strictly
        // after p. Arrivals of 100, 200 and 150 at positions 1, 3 and 5 give a suffixMin of 100 at
        // 0, 150 at 1 to 4, and INT_MAX at 5.
        for (int p = n - 1; p >= 0; --p) {
            v.suffixMin[static_cast<std::size_t>(p)] = least;
            v.suffixMask[static_cast<std::size_t>(p)] = mask;
            const EventView& ev = v.events[static_cast<std::size_t>(p)];
            if (ev.station && ev.arrival != kNoArrival) {
                least = std::min(least, ev.arrival);
                mask |= StationBit(ev.station);
            }
        }
        // Collects each stop station once, in the order the diagram first stops there, however
        // often it returns.
        for (const EventView& ev : v.events)
            if (ev.station && ev.stop && stoppedBy[static_cast<std::size_t>(ev.station)] != d) {
                stoppedBy[static_cast<std::size_t>(ev.station)] = d;
                v.stopStations.push_back(ev.station);
            }
        for (int p = 0; p < n; ++p) {
            const EventView& ev = v.events[static_cast<std::size_t>(p)];
            if (!ev.station) continue;
            // Unlike stopStations, this enters every stop, so a diagram calling twice at a station
            // has two entries there.
            if (ev.stop) {
                stops_[static_cast<std::size_t>(ev.station)].push_back(
                    StopRef{ev.time, d, p, v.suffixMin[static_cast<std::size_t>(p)],
                            v.suffixMask[static_cast<std::size_t>(p)]});
            }
            // The first departure in list order stands for the diagram at this station; later ones
            // from the same station are not entered.
            if (ev.kind == DEV_DEPARTURE && departedBy[static_cast<std::size_t>(ev.station)] != d) {
                departedBy[static_cast<std::size_t>(ev.station)] = d;
                departures_[static_cast<std::size_t>(ev.station)].push_back(DepartureRef{ev.time, d});
            }
        }
    }
    for (int s = 0; s <= stations; ++s) {
        auto& stops = stops_[static_cast<std::size_t>(s)];
        // Diagram and position break ties between equal times. No two stops share both, so the
        // order is fully determined and a rebuild from the same data gives the same list.
        std::sort(stops.begin(), stops.end(), [](const StopRef& x, const StopRef& y) {
            if (x.time != y.time) return x.time < y.time;
            if (x.diagram != y.diagram) return x.diagram < y.diagram;
            return x.pos < y.pos;
        });
        auto& mins = stopsMin_[static_cast<std::size_t>(s)];
        // One entry more than there are stops, so a search that ends past the last stop still
        // finds INT_MAX.
        mins.assign(stops.size() + 1, INT_MAX);
        auto& masks = stopsMask_[static_cast<std::size_t>(s)];
        masks.assign(stops.size() + 1, 0);
        // Entry k covers stop k and all later ones: suffix minima of 300, 250 and 400 become 250,
        // 250, 400, INT_MAX. The masks are joined the same way.
        for (std::size_t k = stops.size(); k-- > 0;) {
            mins[k] = std::min(mins[k + 1], stops[k].suffixMin);
            masks[k] = masks[k + 1] | stops[k].suffixMask;
        }
        auto& deps = departures_[static_cast<std::size_t>(s)];
        std::sort(deps.begin(), deps.end(), [](const DepartureRef& x, const DepartureRef& y) {
            return x.time != y.time ? x.time < y.time : x.diagram < y.diagram;
        });
    }
    // The networks are made from the views, and the stop table sizes its rows by the networks, so
    // this order is needed.
    BuildNetworks(count, stations);
    BuildStopTable(count, stations);
}

void TimetableIndex::BuildStopTable(int count, int stations) {
    // A diagram stops only at stations of its own network: each station's row holds a slot for
    // every diagram of that network, numbered in diagram order.
    const int networks = Networks();
    std::vector<int> slotsOf(static_cast<std::size_t>(std::max(networks, 0)) + 1, 0);
    diagramSlot_.assign(static_cast<std::size_t>(count) + 1, 0);
    for (int d = 1; d <= count; ++d) {
        const int n = diagramNetwork_[static_cast<std::size_t>(d)];
        // Slots count from 1 within a network and 0 is left for a diagram in none.
        if (n) diagramSlot_[static_cast<std::size_t>(d)] = ++slotsOf[static_cast<std::size_t>(n)];
    }
    stopRowStart_.assign(static_cast<std::size_t>(stations) + 1, 0);
    std::size_t size = 0;
    for (int s = 1; s <= stations; ++s) {
        const int n = stationNetwork_[static_cast<std::size_t>(s)];
        if (!n) continue;
        stopRowStart_[static_cast<std::size_t>(s)] = size;
        // The extra entry is for the unused slot 0: in a network of three diagrams each station
        // takes four entries.
        size += static_cast<std::size_t>(slotsOf[static_cast<std::size_t>(n)]) + 1;
    }
    // The stops of slot k run from stopStart_[k] up to, but not including, stopStart_[k + 1]. The
    // last slot needs this one further entry as its end.
    stopStart_.assign(size + 1, 0);
    auto slot = [&](int d, int s) {
        return stopRowStart_[static_cast<std::size_t>(s)] + static_cast<std::size_t>(diagramSlot_[static_cast<std::size_t>(d)]);
    };
    // Each count goes one place beyond its slot, so that the running sum turns counts into starts.
    // Counts of 0, 2, 0 and 1 become 0, 0, 2, 2, 3: slot 1 holds entries 0 and 1, slot 3 holds
    // entry 2.
    for (int d = 1; d <= count; ++d)
        for (const EventView& ev : diagrams_[static_cast<std::size_t>(d)].events)
            if (ev.station && ev.stop) ++stopStart_[slot(d, ev.station) + 1];
    // Counted above, laid out here in list order.
    for (std::size_t k = 1; k < stopStart_.size(); ++k) stopStart_[k] += stopStart_[k - 1];
    stopList_.resize(static_cast<std::size_t>(stopStart_.back()));
    // A copy of the starts moves forward as the slots are filled; stopStart_ itself must stay as
    // it is for the lookups.
    std::vector<int> fill(stopStart_.begin(), stopStart_.end());
    for (int d = 1; d <= count; ++d) {
        const DiagramView& v = diagrams_[static_cast<std::size_t>(d)];
        for (std::size_t p = 0; p < v.events.size(); ++p)
            if (v.events[p].station && v.events[p].stop)
                stopList_[static_cast<std::size_t>(fill[slot(d, v.events[p].station)]++)] =
                    StopPos{static_cast<int>(p), v.events[p].time, v.suffixMin[p], v.suffixMask[p]};
    }
}

// Joins stations into networks with a union-find: two belong together when one diagram names both,
// directly or through a chain of other diagrams.
void TimetableIndex::BuildNetworks(int count, int stations) {
    std::vector<int> parent(static_cast<std::size_t>(stations) + 1);
    for (int s = 0; s <= stations; ++s) parent[static_cast<std::size_t>(s)] = s;
    auto root = [&](int s) {
        while (parent[static_cast<std::size_t>(s)] != s) {
            // Links each visited station to its grandparent, which shortens the path for later
            // searches without changing the root.
            parent[static_cast<std::size_t>(s)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(s)])];
            s = parent[static_cast<std::size_t>(s)];
        }
        return s;
    };
    std::vector<char> named(static_cast<std::size_t>(stations) + 1, 0);
    for (int d = 1; d <= count; ++d) {
        int first = 0;
        for (const EventView& ev : diagrams_[static_cast<std::size_t>(d)].events) {
            if (!ev.station) continue;
            named[static_cast<std::size_t>(ev.station)] = 1;
            // Joining every further station to the diagram's first one is enough to unite them
            // all.
            if (!first) {
                first = ev.station;
                continue;
            }
            const int x = root(first), y = root(ev.station);
            // The smaller number becomes the parent, so a root is the lowest station of its
            // network. A diagram over 5, 2 and 9 first puts 5 under 2 and then 9 under 2.
            if (x != y) parent[static_cast<std::size_t>(std::max(x, y))] = std::min(x, y);
        }
    }
    // Numbered in the order of their first stations.
    stationNetwork_.assign(static_cast<std::size_t>(stations) + 1, 0);
    std::vector<int> numberOfRoot(static_cast<std::size_t>(stations) + 1, 0);
    // Entry 0 stays empty because network 0 means none; real networks start at 1.
    networkRuns_.assign(1, {});
    for (int s = 1; s <= stations; ++s) {
        if (!named[static_cast<std::size_t>(s)]) continue;
        // Taken by reference, so the number given at a network's first station is found again by
        // the others through their common root.
        int& n = numberOfRoot[static_cast<std::size_t>(root(s))];
        if (!n) {
            networkRuns_.emplace_back();
            n = static_cast<int>(networkRuns_.size()) - 1;
        }
        stationNetwork_[static_cast<std::size_t>(s)] = n;
        auto& runs = networkRuns_[static_cast<std::size_t>(n)];
        // Neighbouring station numbers are merged into inclusive runs: stations 2, 3, 4 and 7 give
        // (2, 4) and (7, 7).
        if (!runs.empty() && runs.back().second == s - 1) runs.back().second = s;
        else runs.emplace_back(s, s);
    }
    // The first event with a station decides, since BuildNetworks has put all stations of one
    // diagram together. A diagram without any station keeps 0.
    diagramNetwork_.assign(static_cast<std::size_t>(count) + 1, 0);
    for (int d = 1; d <= count; ++d)
        for (const EventView& ev : diagrams_[static_cast<std::size_t>(d)].events)
            if (ev.station) {
                diagramNetwork_[static_cast<std::size_t>(d)] = stationNetwork_[static_cast<std::size_t>(ev.station)];
                break;
            }
}

const std::vector<StopRef>& TimetableIndex::StopsAt(int s) const {
    return s >= 0 && s < static_cast<int>(stops_.size()) ? stops_[static_cast<std::size_t>(s)] : kNoStops;
}
// Entry k belongs to stop k of StopsAt(s) and those after it. An unknown station gives an empty
// list, without even the closing INT_MAX entry.
const std::vector<int>& TimetableIndex::StopsMinFrom(int s) const {
    return s >= 0 && s < static_cast<int>(stopsMin_.size()) ? stopsMin_[static_cast<std::size_t>(s)] : kNoMins;
}
const std::vector<std::uint64_t>& TimetableIndex::StopsMaskFrom(int s) const {
    static const std::vector<std::uint64_t> none;
    return s >= 0 && s < static_cast<int>(stopsMask_.size()) ? stopsMask_[static_cast<std::size_t>(s)] : none;
}
const std::vector<DepartureRef>& TimetableIndex::DeparturesAt(int s) const {
    return s >= 0 && s < static_cast<int>(departures_.size()) ? departures_[static_cast<std::size_t>(s)]
                                                              : kNoDepartures;
}

namespace {

struct Checked {
    Checked() {
        index.WatchLinks();
        index.FollowNotes();
    }
    TimetableIndex index;
    // Starts at a value that no ordinary time equals; together with due it makes the first sync a
    // full one.
    int checkedAt = INT_MIN;
    bool due = true;  // a simulated second began since the last full check
    unsigned heldAt = 0;  // the hold in which the index was last synced
};

int g_holds = 0;
unsigned g_hold = 0;  // the outermost hold alive, 0 for none

// Whether a sync of an index last synced in hold `heldAt` is left out; the check syncs as
// without the hold and counts a build it makes as a change missed.
template <class SyncIt>
void SyncUnlessHeld(unsigned& heldAt, bool force, const TimetableIndex& index, SyncIt sync) {
    // Inside a hold an index is synced at its first use and then left alone, because heldAt
    // matches from there on. A forced call is carried out regardless.
    if (g_hold == 0 || force || heldAt != g_hold) {
        heldAt = g_hold;
        sync();
        return;
    }
    if (!g_checkNotes) return;
    const int builds = index.builds();
    sync();
    if (index.builds() != builds) ++g_noteMisses;
}

// Made at first use, so the index has its links watched and its notes followed before any sync can
// reach it.
Checked& Live() {
    static Checked live;
    return live;
}

}  // namespace

TimetableIndex& LiveTimetable(bool force) {
    Checked& live = Live();
    const bool check = force || live.due || live.checkedAt != g_simTime;
    SyncUnlessHeld(live.heldAt, force, live.index, [&] {
        // Cleared within the sync itself: when a hold leaves the sync out, the full check stays
        // due and is made by the next call that does sync.
        live.due = false;
        live.checkedAt = g_simTime;
        live.index.Sync(g_diagrams, g_diagramCount, check);
    });
    return live.index;
}

// Makes the next sync a full one even while g_simTime still reads the same as at the last check.
void BeginSimulatedSecond() { Live().due = true; }

TimetableIndex& InitialTimetable(bool force) {
    // The diagrams of the first start are a saved copy nothing edits; their events are compared
    // only when asked, and their arrays not at all inside a quiet stretch.
    static struct Initial {
        Initial() { index.TrustInStretch(); }
        TimetableIndex index;
        unsigned heldAt = 0;
    } initial;
    SyncUnlessHeld(initial.heldAt, force, initial.index,
                   [&] { initial.index.Sync(g_initialDiagrams, g_initialDiagrams ? g_initialDiagramCount : 0, force); });
    return initial.index;
}

HeldTimetables::HeldTimetables() {
    static unsigned serial = 0;
    // An inner hold joins the outer one and keeps its serial, so an index already synced is not
    // synced again.
    if (g_holds++ > 0) return;
    // Each outermost hold gets a new number, so that an index synced in an earlier hold is looked
    // at again. Zero is passed over when the counter wraps, since it stands for no hold.
    if (++serial == 0) serial = 1;
    g_hold = serial;
}

HeldTimetables::~HeldTimetables() {
    if (--g_holds == 0) g_hold = 0;
}

// ---- demand ----

void DemandIndex::Sync() {
    // The whole demand list is compared byte for byte with the copy. The station count is tested
    // as well, because it sets the width of the slot table even when the list is the same.
    const int n = g_passengerDemands ? g_passengerDemandCount : 0;
    if (static_cast<int>(copy_.size()) == n &&
        (n == 0 || std::memcmp(copy_.data(), g_passengerDemands, sizeof(Passenger) * static_cast<std::size_t>(n)) == 0) &&
        width_ == g_stationCount + 1)
        return;
    copy_.assign(g_passengerDemands, g_passengerDemands + n);
    // The cached lists hold pointers into pairs_, which is about to be cleared and refilled, so
    // all of them are marked for remaking.
    std::fill(ownPairsFor_.begin(), ownPairsFor_.end(), -1);
    width_ = g_stationCount + 1;
    slot_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(width_), 0);
    ownFrom_.assign(static_cast<std::size_t>(width_), 0);
    pairs_.clear();
    for (const Passenger& p : copy_) {
        // Entries with a station outside the table are left out. A destination of 0 is allowed and
        // gets a pair, but does not set ownFrom_.
        if (p.fromStation < 1 || p.fromStation >= width_ || p.toStation < 0 || p.toStation >= width_) continue;
        // One row per origin: with ten stations the width is 11, and 3 to 4 lies at 3 * 11 + 4 =
        // 37. The table holds pair numbers from 1, with 0 for no pair, and not pointers, because
        // pairs_ may move as it grows.
        int& slot = slot_[static_cast<std::size_t>(p.fromStation) * static_cast<std::size_t>(width_) +
                          static_cast<std::size_t>(p.toStation)];
        if (slot == 0) {
            pairs_.emplace_back();
            slot = static_cast<int>(pairs_.size());
        }
        Pair& pair = pairs_[static_cast<std::size_t>(slot - 1)];
        // Equal times also end the ascending state, so the cursor is used for strictly rising
        // times alone.
        if (!pair.points.empty() && pair.points.back().time >= p.time) pair.ascending = false;
        if (p.count != 0) {
            pair.nonZero = true;
            if (p.toStation != 0) ownFrom_[static_cast<std::size_t>(p.fromStation)] = 1;
        }
        pair.points.push_back(p);
    }
}

// The list is indexed by destination and holds null where there is no pair or all its counts are
// zero. Its pointers hold until Sync rebuilds the pairs.
const std::vector<DemandIndex::Pair*>& DemandIndex::OwnPairsFrom(int from, int stations) {
    static std::vector<Pair*> none;
    if (from < 0 || stations < 0) {
        none.clear();
        return none;
    }
    const std::size_t a = static_cast<std::size_t>(from);
    // Growing may move the inner vectors, so a reference from an earlier call must not be kept
    // across a call for a higher station.
    if (a >= ownPairs_.size()) {
        ownPairs_.resize(a + 1);
        ownPairsFor_.resize(a + 1, -1);
    }
    std::vector<Pair*>& owns = ownPairs_[a];
    // The list is remade when the station count asked for differs from the one it was made for; -1
    // matches no count, so a new or outdated list is always filled.
    if (ownPairsFor_[a] != stations) {
        ownPairsFor_[a] = stations;
        owns.assign(static_cast<std::size_t>(stations) + 1, nullptr);
        for (int b = 1; b <= stations; ++b) {
            Pair* p = Find(from, b);
            owns[static_cast<std::size_t>(b)] = p && p->nonZero ? p : nullptr;
        }
    }
    return owns;
}

// Finds the points around t: with times 100, 200 and 300, t = 200 gives 200 and 300, and t = 50
// gives an all-zero point and 100. At t = 300 no later point exists, so the result is false and
// both outputs stay untouched.
bool DemandIndex::Bracket(Pair& p, int t, Passenger* before, Passenger* after) {
    const int n = static_cast<int>(p.points.size());
    int k = 0;
    if (p.ascending) {
        k = p.cursor;
        // While time moves forward the cursor needs few steps or none. When t lies before the
        // point just passed, the place is searched afresh, as the loop below can only move ahead.
        if (k > n || (k > 0 && p.points[static_cast<std::size_t>(k - 1)].time > t)) {
            k = static_cast<int>(std::upper_bound(p.points.begin(), p.points.end(), t,
                                                  [](int x, const Passenger& q) { return x < q.time; }) -
                                 p.points.begin());
        }
        while (k < n && p.points[static_cast<std::size_t>(k)].time <= t) ++k;
        p.cursor = k;
    } else {
        while (k < n && p.points[static_cast<std::size_t>(k)].time <= t) ++k;
    }
    if (k >= n) return false;
    *after = p.points[static_cast<std::size_t>(k)];
    *before = k > 0 ? p.points[static_cast<std::size_t>(k - 1)] : Passenger{0, 0, 0, 0};
    return true;
}

// Returned as it stands: unlike the timetable accessors, this does not sync, so a caller that
// needs the current demand list calls Sync first.
DemandIndex& Demand() {
    static DemandIndex demand;
    return demand;
}

}  // namespace passenger
