/*
 * Holds the table of diagrams and the event list each record owns, and keeps trains that run on a
 * list pointing at the right entry when it moves, shifts or is freed. A list is an array closed by
 * a DEV_END entry. Growing one goes through MoveDEventList, which swaps in a new array, so a
 * DEvent pointer a caller kept from before is stale afterwards. Link fields hold table indices
 * with 0 for none, and the clearing functions cut links to the slots they free. Writes are noted
 * in g_diagramNotes for readers that rely on the table staying unchanged during a quiet stretch.
 */
#include "model/diagram.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "model/dia_type.h"
#include "model/map_setting.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/record_table.h"
#include "model/target.h"
#include "model/train.h"
#include "services/quiet_stretch.h"

Diagram* g_diagrams = nullptr;
int g_diagramCount = 0;
int g_diagramCapacity = 0;

int g_diagramLinkFaultCount = 0;
int g_diagramLinkFaultDiagram = 0;
void (*g_diagramLinkFaultHook)(int diagram) = nullptr;

namespace {

// The list pointer and its capacity are saved around the memset, which would otherwise lose the
// array and leak it. The entries themselves stay as they are.
void ClearFields(Diagram* d) {
    DEvent* events = d->events;
    int capacity = d->eventCapacity;
    std::memset(d, 0, sizeof(Diagram));
    d->events = events;
    d->eventCapacity = capacity;
}

struct DiagramOps {
    // Unlike ClearFields, this overwrites the list pointer without freeing it, so the record must
    // not own a list yet.
    static void Init(Diagram& d) {
        std::memset(&d, 0, sizeof(Diagram));
    }
    static void Copy(Diagram& dst, const Diagram& src) { CopyDiagram(&dst, &src); }
    static void Release(Diagram& d) {
        delete[] d.events;
        d.events = nullptr;
        d.eventCapacity = 0;
    }
    // Growth and deletion hand the event list on with its record.
    static void Move(Diagram& dst, Diagram& src) {
        // dst's own list goes first because the assignment overwrites its pointer. src is emptied
        // afterwards so that the array has one owner and is not deleted twice.
        Release(dst);
        dst = src;
        src.events = nullptr;
        src.eventCapacity = 0;
    }
};
using DiagramTable = model::TableOps<Diagram, DiagramOps>;

constexpr DEvent kEndEvent{0, 0, DEV_END};

std::uint64_t g_dEventListTrainReads = 0;

// Moves d's list into a new array of the given capacity, keeping `keep` entries; with
// `moveTrains`, trains running on the list are re-pointed to the same entry of the new array.
void MoveDEventList(Diagram* d, int capacity, int keep, bool moveTrains = true) {
    NoteDiagramWrite(d);
    DEvent* fresh = new DEvent[static_cast<std::size_t>(capacity)];
    // Entries beyond the kept ones read as End. Keeping 3 entries in an array of 8 leaves 3..7 as
    // End, so even a list that had no End of its own is closed once it gets more room.
    std::fill(fresh, fresh + capacity, kEndEvent);
    DEvent* old = d->events;
    int oldCapacity = d->eventCapacity;
    if (old) {
        std::copy(old, old + std::min(keep, capacity), fresh);
        if (g_trains && moveTrains) {
            // The std comparison objects order pointers into unrelated arrays; the built-in
            // operators give no dependable result there.
            std::less_equal<const DEvent*> le;
            std::less<const DEvent*> lt;
            g_dEventListTrainReads += static_cast<std::uint64_t>(g_trainCount) + 1;
            for (int t = 0; t <= g_trainCount; ++t) {
                DEvent* e = g_trains[t].event;
                if (e && le(old, e) && lt(e, old + oldCapacity)) {
                    long off = e - old;
                    // Keeps the train inside the new array if that is the shorter one. With keep 0
                    // the train lands on an End entry until the caller fills the list again.
                    if (off >= capacity) off = capacity - 1;
                    NoteTrainWrite(&g_trains[t]);
                    g_trains[t].event = fresh + off;
                }
            }
        }
        // Freed after the walk, because the trains' offsets are measured against the old array.
        delete[] old;
    }
    d->events = fresh;
    d->eventCapacity = capacity;
}

// Trains run only on the lists of the live table; the other tables (recorded runs, copies) need
// no walk over the trains.
bool IsLiveList(const Diagram* d) {
    // The bound is the capacity, not the count: AllocDiagramSlot hands out count + 1 without
    // raising the count, and that slot's list is live too.
    return g_diagrams && std::less_equal<const Diagram*>()(g_diagrams, d) &&
           std::less<const Diagram*>()(d, g_diagrams + g_diagramCapacity);
}

// Trains whose current entry lies in [from, to) are moved by `by` entries, to follow the entries
// a list shifted under them.
void ShiftTrainsOnEntries(DEvent* from, DEvent* to, int by) {
    if (!g_trains) return;
    std::less_equal<const DEvent*> le;
    std::less<const DEvent*> lt;
    for (int t = 0; t <= g_trainCount; ++t) {
        DEvent* e = g_trains[t].event;
        if (e && le(from, e) && lt(e, to)) {
            NoteTrainWrite(&g_trains[t]);
            g_trains[t].event = e + by;
        }
    }
}

// The End is counted: Header, Departure, End gives 3. A list without an End gives the capacity, so
// callers can't take the last counted entry to be an End unchecked.
int ListLength(const DEvent* list, int capacity) {
    for (int i = 0; i < capacity; ++i)
        if (list[i].kind == DEV_END) return i + 1;
    return capacity;
}


}  // namespace

void NoteDiagramLinkFault(int diagram) {
    ++g_diagramLinkFaultCount;
    g_diagramLinkFaultDiagram = diagram;
    if (g_diagramLinkFaultHook) g_diagramLinkFaultHook(diagram);
}

// ---- table family ----

// A new, freed or moved table: whatever read the old one compares everything again.
void AllocDiagramTable(int n) {
    BreakQuietStretch();
    DiagramTable::Alloc(g_diagrams, g_diagramCapacity, n);
}

void FreeDiagramTable() {
    BreakQuietStretch();
    DiagramTable::Free(g_diagrams, g_diagramCapacity);
}

void GrowDiagramTable(int n) {
    BreakQuietStretch();
    // Record 0 is not carried over; a list a caller gave it must not leak.
    if (g_diagrams && g_diagramCapacity < n + 1) DiagramOps::Release(g_diagrams[0]);
    DiagramTable::Grow(g_diagrams, g_diagramCapacity, n);
}

// Copies the fields but leaves dst its own list, so two records never come to share one array. The
// entries have to be copied separately with CopyDEventList.
void CopyDiagram(Diagram* dst, const Diagram* src) {
    if (dst == src) return;
    NoteDiagramWrite(dst);
    DEvent* events = dst->events;
    int capacity = dst->eventCapacity;
    std::memcpy(dst, src, sizeof(Diagram));
    dst->events = events;
    dst->eventCapacity = capacity;
}

// Zeroes the fields, direction included, so AllocDiagramSlot sees the record as free. The array is
// kept for reuse with its old entries.
void InitDiagram(Diagram* d) {
    NoteDiagramWrite(d);
    ClearFields(d);
}

// The address is turned into an index by its byte offset from the table's start. A record held
// elsewhere, such as a local copy, falls outside the range and is passed over.
void NoteDiagramWrite(const Diagram* d) {
    if (!g_diagrams || QuietStretchId() == 0) return;
    const auto at = reinterpret_cast<std::uintptr_t>(d);
    const auto base = reinterpret_cast<std::uintptr_t>(g_diagrams);
    if (at >= base && at < base + sizeof(Diagram) * static_cast<std::size_t>(g_diagramCapacity))
        g_diagramNotes.Note(static_cast<int>((at - base) / sizeof(Diagram)));
}

void NoteDiagramsWritten() { g_diagramNotes.NoteAll(); }

// An entry doesn't know its diagram, so the lists are searched for the one whose allocated range
// holds it. That costs a walk over the table; code that has the Diagram at hand calls
// NoteDiagramWrite instead.
void NoteDEventWrite(const DEvent* e) {
    if (!g_diagrams || !e || QuietStretchId() == 0) return;
    for (int i = 0; i < g_diagramCapacity; ++i) {
        const Diagram& d = g_diagrams[i];
        if (d.events && std::less_equal<const DEvent*>()(d.events, e) &&
            std::less<const DEvent*>()(e, d.events + d.eventCapacity)) {
            g_diagramNotes.Note(i);
            return;
        }
    }
}

// The slot is not reserved: neither the count nor the direction is changed here, so a second call
// returns the same index until the caller has set a direction.
int AllocDiagramSlot() {
    for (int i = 1; IsDiagramIndex(i); ++i)
        if (g_diagrams[i].direction == 0) return i;
    const int capacity = g_diagrams ? g_diagramCapacity : 0;
    const int i = std::max(g_diagramCount + 1, 1);
    // With 15 diagrams in a table of 16, i is 16 and the table is asked to grow to (16 / 16 + 1) *
    // 16 = 32. With no table yet, it asks for 16.
    if (i >= capacity) GrowDiagramTable(std::max((capacity / 16 + 1) * 16, i));
    return i;
}

void ClearDiagram(int d) {
    if (!g_diagrams || d < 0 || d >= g_diagramCapacity) return;
    FreeDEventList(&g_diagrams[d]);
    // A link of 0 means none, so there is nothing to cut for record 0.
    if (d == 0) return;
    // Nothing keeps a link to the freed slot: a dia coupled with it would hand its edits on to
    // whatever dia takes the slot next.
    for (int i = 0; i <= g_diagramCount; ++i) {
        Diagram& r = g_diagrams[i];
        // A new field that holds a diagram index and must not outlive the slot belongs in this
        // list and in the same list in ClearDiagramChain.
        for (int Diagram::*link : {&Diagram::nextDiagram, &Diagram::frontCoupled, &Diagram::rearCoupled,
                                   &Diagram::splitFrom, &Diagram::splitRear, &Diagram::coupleOnto, &Diagram::coupleRear})
            if (r.*link == d) r.*link = 0;
    }
    g_diagramNotes.NoteAll();
}

// Frees d with the diagrams that follow it through nextDiagram, then does the same from each
// diagram coupled in front of d and behind it. The links into the freed ones are cut in one pass
// at the end.
void ClearDiagramChain(int d) {
    if (!IsDiagramIndex(d)) return;
    std::vector<char> freed(static_cast<size_t>(g_diagramCount) + 1, 0);
    // The walk reads nextDiagram after the visit. That works because FreeDEventList leaves the
    // link fields alone; clearing the whole record here would end the walk after one step.
    auto freeChain = [&freed](int start) {
        WalkDiagramLinks(start, &Diagram::nextDiagram, [&freed](int i) {
            FreeDEventList(&g_diagrams[i]);
            if (i < static_cast<int>(freed.size())) freed[i] = 1;
            return true;
        });
    };
    freeChain(d);
    // d's list is already freed at this point, but its coupling links are still there to start
    // from.
    WalkDiagramLinks(g_diagrams[d].frontCoupled, &Diagram::frontCoupled, [&](int i) {
        freeChain(i);
        return true;
    });
    WalkDiagramLinks(g_diagrams[d].rearCoupled, &Diagram::rearCoupled, [&](int i) {
        freeChain(i);
        return true;
    });
    // The dias left keep no link to a freed one (a slot taken again would be another dia): a
    // dia coupled with one further down a freed chain, or whose next dia it was.
    auto isFreed = [&freed](int i) { return i > 0 && i < static_cast<int>(freed.size()) && freed[i]; };
    for (int i = 1; i <= g_diagramCount; ++i) {
        Diagram& r = g_diagrams[i];
        if (isFreed(i)) continue;
        for (int Diagram::*link : {&Diagram::nextDiagram, &Diagram::frontCoupled, &Diagram::rearCoupled,
                                   &Diagram::splitFrom, &Diagram::splitRear, &Diagram::coupleOnto, &Diagram::coupleRear})
            if (isFreed(r.*link)) r.*link = 0;
    }
    g_diagramNotes.NoteAll();
}

// ---- event lists ----

int DEventListCapacity(int targets, int points) {
    // With 10 targets and 4 points this gives 20 + 8 + 3 = 31, which covers both 2T+P+3 = 27 and
    // T+2P+3 = 21. Negative counts are taken as 0.
    return 2 * std::max(targets, 0) + 2 * std::max(points, 0) + 3;
}

int CurrentDEventListCapacity() { return DEventListCapacity(g_targetCount, g_pointCount); }

int MostDEventsOfDiagram(int targets, int points) { return 2 * std::max(targets, 0) + std::max(points, 0) + 3; }

int GrownDEventListCapacity(int capacity, int needed) {
    // Computed in long long because doubling a large capacity could overflow an int. Where a dia
    // can hold at most 27 entries, 8 grows to 16 and 16 to 27, not 32; a list of 27 that needs 28
    // is past the limit and grows to 54.
    long long want = std::max({static_cast<long long>(needed), 2LL * capacity, static_cast<long long>(kNewDEventListRoom)});
    // A list that fits what a dia on this map can hold never takes more; one past that (a file's
    // or a map that lost targets since) keeps doubling.
    const int most = MostDEventsOfDiagram(g_targetCount, g_pointCount);
    if (needed <= most) want = std::min<long long>(want, most);
    return static_cast<int>(std::min<long long>(std::max<long long>(want, needed), INT_MAX));
}

// Returns an empty list and drops what was in it; ReserveDEventList is the one that keeps the
// entries. The minimum of 2 leaves room for one entry and the End. An array that is large enough
// is reused, with just its first entry overwritten.
DEvent* EnsureDEventList(Diagram* d, int capacity) {
    capacity = std::max(capacity, 2);
    if (!d->events || d->eventCapacity < capacity) MoveDEventList(d, capacity, 0);
    NoteDiagramWrite(d);
    d->events[0] = kEndEvent;
    return d->events;
}

// Sized for a few entries, not for the map: a line's lists together grow with its timetable.
DEvent* AllocDEventList(Diagram* d) {
    return EnsureDEventList(d, std::min<int>(kNewDEventListRoom, MostDEventsOfDiagram(g_targetCount, g_pointCount)));
}

// Trains on the list are taken off it, with event set to null, before the array is deleted, so
// none is left pointing into freed memory.
void FreeDEventList(Diagram* d) {
    if (!d->events) return;
    NoteDiagramWrite(d);
    if (g_trains) {
        for (int t = 0; t <= g_trainCount; ++t) {
            DEvent* e = g_trains[t].event;
            if (e && std::less_equal<const DEvent*>()(d->events, e) &&
                std::less<const DEvent*>()(e, d->events + d->eventCapacity)) {
                NoteTrainWrite(&g_trains[t]);
                g_trains[t].event = nullptr;
            }
        }
    }
    DiagramOps::Release(*d);
    d->direction = 0;
}

int DEventListLength(const Diagram* d) {
    if (!d->events) return 0;
    return ListLength(d->events, d->eventCapacity);
}

// A missing list is created empty. Each path returns true; running out of memory shows as the
// exception thrown by new, not as false.
bool ReserveDEventList(Diagram* d, int capacity) {
    if (!d->events) {
        EnsureDEventList(d, capacity);
        return true;
    }
    if (d->eventCapacity >= capacity) return true;
    // The whole old array is kept, not just the part up to the End, so entries a caller has
    // written behind the End survive the move.
    MoveDEventList(d, capacity, d->eventCapacity);
    return true;
}

// Works out once which list each train stands on and at what offset. The lists are sorted by start
// address, so each train is placed by a binary search and not by a scan over all lists.
DEventListBatch::DEventListBatch() {
    if (!g_trains || !g_diagrams) return;
    std::vector<std::pair<const DEvent*, int>> trains;
    g_dEventListTrainReads += static_cast<std::uint64_t>(g_trainCount) + 1;
    for (int t = 0; t <= g_trainCount; ++t)
        if (g_trains[t].event) trains.emplace_back(g_trains[t].event, t);
    if (trains.empty()) return;  // as after a load: no list to look for
    std::less<const DEvent*> lt;
    std::vector<std::pair<const DEvent*, int>> lists;
    for (int i = 0; i < g_diagramCapacity; ++i)
        if (g_diagrams[i].events) lists.emplace_back(g_diagrams[i].events, i);
    std::sort(lists.begin(), lists.end(), [&lt](const auto& a, const auto& b) { return lt(a.first, b.first); });
    for (const auto& [e, t] : trains) {
        // The last list that starts at or before e, if e lies inside it.
        auto after = std::upper_bound(lists.begin(), lists.end(), e,
                                      [&lt](const DEvent* x, const auto& l) { return lt(x, l.first); });
        if (after == lists.begin()) continue;
        const auto& [start, i] = *(after - 1);
        // The train may also point past the end of the nearest list below it; then it is on none
        // of them and is left out.
        if (lt(e, start + g_diagrams[i].eventCapacity)) onLists_.push_back({i, t, static_cast<long>(e - start)});
    }
    // Sorted by diagram because Reserve finds a list's trains with lower_bound. Trains on the same
    // list stay in table order.
    std::stable_sort(onLists_.begin(), onLists_.end(), [](const OnList& a, const OnList& b) { return a.diagram < b.diagram; });
}

bool DEventListBatch::Reserve(Diagram* d, int capacity) {
    // A record without a list has no train on it, and a record outside the live table is not
    // covered by onLists_, so both take the plain way.
    if (!IsLiveList(d) || !d->events) return ReserveDEventList(d, capacity);
    if (d->eventCapacity >= capacity) return true;
    // The train walk is switched off here. Until the loop below has run, the trains of this list
    // still point into the deleted array.
    MoveDEventList(d, capacity, d->eventCapacity, false);
    const int diagram = static_cast<int>(d - g_diagrams);
    auto on = std::lower_bound(onLists_.begin(), onLists_.end(), diagram,
                               [](const OnList& a, int x) { return a.diagram < x; });
    for (; on != onLists_.end() && on->diagram == diagram; ++on) {
        if (on->offset >= capacity) on->offset = capacity - 1;
        NoteTrainWrite(&g_trains[on->train]);
        g_trains[on->train].event = d->events + on->offset;
    }
    return true;
}

std::uint64_t DEventListTrainReads() { return g_dEventListTrainReads; }

DEvent* InsertDEventAt(Diagram* d, DEvent* e) {
    if (!d->events || !e) return nullptr;
    // The position is kept as an index because growing the list makes e stale.
    long at = e - d->events;
    int length = DEventListLength(d);
    // The End itself is a valid place: inserting there gives two Ends, and the caller overwrites
    // the first to append an entry.
    if (at < 0 || at >= length) return nullptr;
    NoteDiagramWrite(d);
    int needed = length + 1;
    if (needed > d->eventCapacity) MoveDEventList(d, GrownDEventListCapacity(d->eventCapacity, needed), length);
    DEvent* list = d->events;
    // memmove because the ranges overlap. Inserting at B in A, B, End gives A, B, B, End, and the
    // first B is returned for the caller to fill.
    std::memmove(list + at + 1, list + at, sizeof(DEvent) * static_cast<std::size_t>(length - at));
    // Trains on the entries behind e keep their entries; one on e itself is left to the caller's
    // overwrite.
    if (IsLiveList(d)) ShiftTrainsOnEntries(list + at + 1, list + length, 1);
    return list + at;
}

// Closes the gap in place, so the array stays where it is and keeps its capacity. The list must be
// closed, since both loops run until they meet an End. The End itself can't be removed.
void RemoveDEventAt(DEvent* e) {
    if (!e || e->kind == DEV_END) return;
    NoteDEventWrite(e);
    // The old End has to be found before the shift, which moves it one place down. Removing B from
    // A, B, C, End moves a train on C from entry 2 to entry 1.
    DEvent* end = e;
    while (end->kind != DEV_END) ++end;
    for (DEvent* p = e;; ++p) {
        *p = p[1];
        if (p->kind == DEV_END) break;
    }
    // A train on an entry behind e keeps it; one on e goes on with the entry that took its place.
    ShiftTrainsOnEntries(e + 1, end + 1, -1);
}

void CopyDEvent(DEvent* dst, const DEvent* src) {
    NoteDEventWrite(dst);
    *dst = *src;
}

void CopyDEventList(Diagram* d, const DEvent* src, int srcCapacity) {
    NoteDiagramWrite(d);
    if (!src) {
        // No source empties the list but keeps its array.
        if (d->events) d->events[0] = kEndEvent;
        return;
    }
    int n = ListLength(src, srcCapacity);
    bool closed = n > 0 && src[n - 1].kind == DEV_END;
    int needed = closed ? n : n + 1;
    // Copying a list onto itself must stop here, because growing it would free the array still
    // being read. Only the start is compared, so src must not point into the middle of d's list.
    if (d->events == src) return;
    if (!d->events || d->eventCapacity < needed) EnsureDEventList(d, needed);
    std::copy(src, src + n, d->events);
    // The added End repeats the last entry's rail and time: after rail 7 at 900 comes rail 7, 900,
    // End. UpdateDiagramTimeSpan gives the End the same form.
    if (!closed) d->events[n] = n > 0 ? DEvent{src[n - 1].rail, src[n - 1].time, DEV_END} : kEndEvent;
}

void CopyDEventList(Diagram* dst, const Diagram* src) {
    if (dst == src) return;
    CopyDEventList(dst, src->events, src->eventCapacity);
}

// The header is a copy of the first entry with just its kind changed, so it carries the start's
// rail and time. A list that already has one is left alone.
void EnsureDEventHeader(Diagram* d) {
    if (!d->events || d->events[0].kind == DEV_HEADER) return;
    DEvent* first = InsertDEventAt(d, d->events);
    if (!first) return;
    first->kind = DEV_HEADER;
    // The header is put in front: a train on the first entry stays on it.
    if (IsLiveList(d)) ShiftTrainsOnEntries(first, first + 1, 1);
}

DEvent* FirstDEvent(DEvent* list) {
    if (!list) return nullptr;
    return list->kind == DEV_HEADER ? list + 1 : list;
}

// Gives the entry before the End, or the End itself for an empty list, so the result can be read
// without a null check once there is a list. The list must be closed.
DEvent* LastDEvent(DEvent* list) {
    if (!list) return nullptr;
    if (list->kind == DEV_END) return list;
    DEvent* p = list;
    while (p[1].kind != DEV_END) ++p;
    return p;
}

// True for Arrival, End with or without a Header in front. An empty list stops at the kind test,
// so e[1] is not read past its End.
bool IsSingleArrival(const Diagram* d) {
    const DEvent* e = FirstDEvent(d->events);
    return e && e->kind == DEV_ARRIVAL && e[1].kind == DEV_END;
}

DEvent* FindHeaderOfFirstPlace(DEvent* e, const Diagram* d) {
    if (!e || !d->events) return nullptr;
    if (e->kind == DEV_HEADER) return e;
    for (DEvent* p = e; p > d->events;) {
        --p;
        // Tested before the rail, so a Header counts even if its rail differs from e's. Any other
        // entry on a different rail means e stands at a later place.
        if (p->kind == DEV_HEADER) return p;
        if (p->rail != e->rail) return nullptr;
    }
    return nullptr;
}

bool IsAtFirstPlace(DEvent* e, const Diagram* d) { return FindHeaderOfFirstPlace(e, d) != nullptr; }

// Needs no Header, unlike IsAtFirstPlace: it is enough that every entry from the start of the list
// up to e lies on e's rail.
bool IsAtFirstPlaceOfDiagram(const DEvent* e, const Diagram* d) {
    const DEvent* first = d->events;
    if (!first || !e) return false;
    if (e == first) return true;
    if (e < first) return false;
    for (const DEvent* p = first; p < e; ++p)
        if (p->rail != e->rail) return false;
    return true;
}

bool IsAtLastPlace(const DEvent* e) {
    if (!e) return false;
    const DEvent* p = e;
    while (p->kind != DEV_END && p->rail == e->rail) ++p;
    return p->kind == DEV_END;
}

bool IsDepartureEvent(const DEvent* e, bool withOperationalStop) {
    return e && (e->kind == DEV_DEPARTURE || (withOperationalStop && e->kind == DEV_OPERATIONAL_STOP));
}

// Looks forward from e and stays on its rail, so a departure standing before e at the same place
// is not found.
DEvent* FindDepartureEvent(DEvent* e, bool withOperationalStop) {
    if (!e) return nullptr;
    for (DEvent* p = e; p->kind != DEV_END && p->rail == e->rail; ++p)
        if (IsDepartureEvent(p, withOperationalStop)) return p;
    return nullptr;
}

DEvent* FindOperationalStopEvent(DEvent* e) {
    if (!e) return nullptr;
    for (DEvent* p = e; p->kind != DEV_END && p->rail == e->rail; ++p)
        if (p->kind == DEV_OPERATIONAL_STOP) return p;
    return nullptr;
}

// Looks backwards from e on the same rail and stops before entry 0, which is not examined.
DEvent* FindArrivalEvent(DEvent* e, const Diagram* d) {
    if (!e || !d->events) return nullptr;
    for (DEvent* p = e; p > d->events && p->rail == e->rail; --p)
        if (p->kind == DEV_ARRIVAL) return p;
    return nullptr;
}

DEvent* FindFirstEventOfRailGroup(DEvent* e, const Diagram* d) {
    if (!e || !d->events) return e;
    auto group = [](int rail) { return IsRailIndex(rail) ? g_rails[rail].yardTarget : -1; };
    const int g = group(e->rail);
    // A rail in no yard is a group of its own: the walk must not run back over the places of
    // other stations that lie in no yard either.
    auto sameGroup = [&](const DEvent& x) { return g == 0 ? x.rail == e->rail : group(x.rail) == g; };
    // The walk doesn't step onto entry 0, so a Header there is not returned as the group's first
    // event.
    DEvent* p = e;
    while (p - 1 > d->events && sameGroup(p[-1])) --p;
    return p;
}

// In g_wdiaMode the nearest earlier departure or operational stop with a known running time
// decides: leaving at 600 with a run of 90 gives 690. Those with a run of 0 are passed over.
// Otherwise the stop time is taken off e's time, so 720 with a stop of 30 also gives 690.
int EstimateArrivalTime(const DEvent* e, const Diagram* d, const StopTime* stopTimes) {
    if (g_wdiaMode && d->events) {
        for (const DEvent* p = e; p > d->events;) {
            --p;
            if (!IsDepartureEvent(p, true)) continue;
            int run = LookupRequireTime(p->rail, e->rail, DEV_ARRIVAL, d->velocity);
            if (run != 0) return p->time + run;
        }
    }
    return e->time - LookupStopTimeFor(stopTimes, 0, e->rail, 0, d->dType, d->velocity);
}

void UpdateDiagramTimeSpan(Diagram* d) {
    NoteDiagramWrite(d);
    if (d->direction == 0 || !d->events || d->events[0].kind == DEV_END) {
        d->firstTime = 0;
        d->lastTime = 0;
        return;
    }
    d->firstTime = d->events[0].time;
    // Entry 0 was checked not to be End, so last is a real entry and the one after it is the End.
    DEvent* last = LastDEvent(d->events);
    DEvent* end = last + 1;
    end->rail = last->rail;
    end->time = last->time;
    d->lastTime = last->time;
}

// A rail with position 0 takes the position of its twin; 0 comes back if neither has one.
int RailStartPosition(int rail) {
    if (!IsRailIndex(rail)) return 0;
    int pos = g_rails[rail].stopPosition;
    if (pos == 0 && IsRailIndex(g_rails[rail].twinRail)) pos = g_rails[g_rails[rail].twinRail].stopPosition;
    return pos;
}

void PlaceTrainOnRail(Train* train, int rail) {
    train->headRail = rail;
    train->startRail = rail;
    train->direction = IsRailIndex(rail) ? g_rails[rail].direction : 0;
    train->headPosition = RailStartPosition(rail);
    // A stop position from a file may lie beyond what the fine position can hold.
    const long long fine = static_cast<long long>(train->headPosition) * 1024;
    // One position unit is 1024 fine units, so 500 becomes 512000. From 2097152 upwards the
    // product no longer fits an int and is held at INT_MAX.
    train->headPositionFine = static_cast<int>(std::clamp<long long>(fine, INT_MIN, INT_MAX));
}

void MoveRailEvents(int fromA, int toA, int fromB, int toB) {
    if (!g_diagrams) return;
    g_diagramNotes.NoteAll();
    for (int i = 1; IsDiagramIndex(i); ++i) {
        Diagram& d = g_diagrams[i];
        if (d.direction == 0 || !d.events) continue;
        // The length includes the End, so the rail stored there is changed along with the others.
        int n = DEventListLength(&d);
        for (int k = 0; k < n; ++k) {
            DEvent& e = d.events[k];
            // Both changes are made in one pass with else, so an entry just moved to toA is not
            // moved again when toA equals fromB.
            if (e.rail == fromA) e.rail = toA;
            else if (e.rail == fromB) e.rail = toB;
        }
    }
}

