// Capture: the live running state copied into a snapshot, its arrays grown to the tables.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/rail.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"
#include "storage/rollback.h"
#include "storage/snapshot_arrays.h"

using namespace snapshot_parts;

namespace {

// The train's current event as the snapshot keeps it: counted with a header entry at the start
// of its diagram's list; 0 without a diagram, -1 on a diagram but without a current event. A
// train taken off its diagram keeps its place in that diagram's list.
int EventIndexOf(const Train& t) {
    const int diagram = TrainEventDiagram(t.diagram);
    if (!IsDiagramIndex(diagram)) return 0;
    const Diagram& d = g_diagrams[diagram];
    if (!d.events) return 0;
    if (!t.event) return -1;
    const auto start = reinterpret_cast<std::uintptr_t>(d.events);
    const auto at = reinterpret_cast<std::uintptr_t>(t.event);
    if (at < start) return -1;
    const std::uintptr_t k = (at - start) / sizeof(DEvent);
    if (k >= static_cast<std::uintptr_t>(DEventListLength(&d))) return -1;
    // Only the lists of diagrams in use are kept.
    const bool counted = d.direction == 0 || d.events[0].kind == DEV_HEADER;
    return static_cast<int>(k) + (counted ? 0 : 1);
}

// 1 when dst already holds what copying diagram src would give it: every field but the list's,
// and the list a diagram in use keeps, up to its End. A snapshot's list has no End before its
// last entry (a capture keeps entries up to the first, the reader ends a list at its End), so
// entries the same as src's end where src's list does.
bool SameDiagram(const Diagram& dst, const Diagram& src) {
    constexpr std::size_t kList = offsetof(Diagram, events);
    constexpr std::size_t kAfterList = offsetof(Diagram, eventCapacity) + sizeof(int);
    const char* a = reinterpret_cast<const char*>(&dst);
    const char* b = reinterpret_cast<const char*>(&src);
    if (std::memcmp(a, b, kList) != 0 || std::memcmp(a + kAfterList, b + kAfterList, sizeof(Diagram) - kAfterList) != 0)
        return false;
    const bool kept = src.direction != 0 && src.events && src.eventCapacity > 0;
    if (!dst.events) return !kept;
    const int n = dst.eventCapacity;
    if (!kept || src.eventCapacity < n) return false;
    if (std::memcmp(dst.events, src.events, sizeof(DEvent) * static_cast<std::size_t>(n)) != 0) return false;
    return dst.events[n - 1].kind == DEV_END || src.eventCapacity == n;
}

// 1 when dst's passing order already holds what copying src's would give it: its entries up to
// its closing entry are src's, which then closes there too (what lies after stays either way).
// known: dst's entries up to its closing entry as the last capture left it (0: not known, the list
// is walked); set when the lists are the same. It is taken only where it ends in a closing entry:
// lists the same over that many entries are the same up to any closing entry before it, and lists
// that differ only past such an earlier one are copied and written anew, which gives the same.
bool SameOrders(const Point& dst, const Point& src, int* known) {
    if (!dst.orderList || !src.orderList) return false;
    const bool taken = *known > 0 && *known <= dst.orderCapacity && dst.orderList[*known - 1].diagram == 0;
    const int n = taken ? *known : PointOrderLength(&dst);
    if (n <= 0 || dst.orderList[n - 1].diagram != 0 || src.orderCapacity < n) return false;
    if (std::memcmp(dst.orderList, src.orderList, sizeof(PointOrder) * static_cast<std::size_t>(n)) != 0) return false;
    *known = n;
    return true;
}

// How many of the first n records of a and b are the same, from the start.
int SameRunRecords(const RunRecord* a, const RunRecord* b, int n) {
    if (n <= 0) return 0;
    constexpr std::size_t kStride = 4096;
    const char* x = reinterpret_cast<const char*>(a);
    const char* y = reinterpret_cast<const char*>(b);
    const std::size_t whole = sizeof(RunRecord) * static_cast<std::size_t>(n);
    if (std::memcmp(x, y, whole) == 0) return n;  // records only added, or none
    std::size_t at = 0;
    while (at + kStride <= whole && std::memcmp(x + at, y + at, kStride) == 0) at += kStride;
    int k = static_cast<int>(at / sizeof(RunRecord));
    static_assert(sizeof(RunRecord) == 6 * sizeof(int), "a record of six ints");
    auto same = [a, b](int i) {
        return a[i].diagram == b[i].diagram && a[i].kind == b[i].kind && a[i].rail == b[i].rail &&
               a[i].load == b[i].load && a[i].scheduled == b[i].scheduled && a[i].actual == b[i].actual;
    };
    while (k < n && same(k)) ++k;
    return k;
}

// Marks of what a capture leaves as it was, for the text cache that wrote the snapshot last:
// records past the count it had, and every record of a table made anew, are changed.
class SameMarks {
public:
    SameMarks(SnapshotTextMarks* marks, std::vector<unsigned char> SnapshotTextMarks::*table, int oldCount, int n)
        : marks_(marks && marks->base ? marks : nullptr), oldCount_(oldCount) {
        if (!marks_) return;
        same_ = &(marks_->*table);
        same_->assign(static_cast<std::size_t>(n) + 1, 0);
    }
    // Compares only for a cache that can use what it finds.
    bool Wanted(int j) const { return marks_ && j <= oldCount_; }
    void Same(int j) {
        (*same_)[static_cast<std::size_t>(j)] = 1;
        ++sameCount_;
    }
    // Records 0..n all the same, to be told apart by NotSame (Wanted(n) holds).
    void SameUpTo(int n) {
        std::fill(same_->begin(), same_->begin() + n + 1, 1);
        sameCount_ = n + 1;
    }
    void NotSame(int j) {
        unsigned char& m = (*same_)[static_cast<std::size_t>(j)];
        sameCount_ -= m;
        m = 0;
    }
    void TableMadeAnew() { oldCount_ = -1; }
    // Records 0..n, every one the same as before.
    bool AllSame(int n) const { return marks_ && oldCount_ == n && sameCount_ == n + 1; }

private:
    SnapshotTextMarks* marks_;
    std::vector<unsigned char>* same_ = nullptr;
    int oldCount_;
    int sameCount_ = 0;
};

// The snapshots followed: the last two with text marks that were captured (snapshots a text
// cache writes again and again: the rollback points' two), each by the serial of its last capture
// and with the notes of the diagrams written since.
struct Followed {
    const Snapshot* snapshot = nullptr;
    unsigned long long capture = 0;
    ChangeNoteReader notes{g_diagramNotes};
    unsigned stretch = 0;  // the quiet stretch of its last capture, 0 outside one
};
Followed& FollowedFor(const Snapshot* s) {
    static Followed followed[2];
    static int last = 0;  // the slot of the last capture
    int k = followed[0].snapshot == s ? 0 : followed[1].snapshot == s ? 1 : -1;
    if (k < 0) {
        // A snapshot not followed yet takes the place of the one captured longer ago.
        k = 1 - last;
        followed[k].snapshot = s;
        followed[k].capture = 0;
        followed[k].stretch = 0;
    }
    last = k;
    return followed[k];
}
unsigned long long g_captures = 0;
bool g_checkCaptureNotes = false;
unsigned long long g_captureNoteMisses = 0;
unsigned long long g_capturedTrains = 0;
unsigned long long g_capturedTrainEntries = 0;
unsigned long long g_capturedStationKinds = 0;
unsigned long long g_capturedStationEntries = 0;

}  // namespace

void CheckCaptureNotes(bool on) { g_checkCaptureNotes = on; }
unsigned long long CaptureNoteMisses() { return g_captureNoteMisses; }
unsigned long long CapturedTrains() { return g_capturedTrains; }
unsigned long long CapturedTrainEntries() { return g_capturedTrainEntries; }
unsigned long long CapturedStationKinds() { return g_capturedStationKinds; }
unsigned long long CapturedStationEntries() { return g_capturedStationEntries; }

void CaptureSnapshot(Snapshot* s) {
    if (!s) return;
    TimerHold hold;
    delete s->origin;  // the live state, from no file
    s->origin = nullptr;
    s->dataStamp = CurrentSnapshotDataStamp();
    s->time = g_simTime;
    s->signalStopSeconds = g_rollbackStack ? g_rollbackStack->signalStopSeconds : 0;
    s->terminalDelaySeconds = g_rollbackStack ? g_rollbackStack->terminalDelaySeconds : 0;

    if (s->textMarks) s->textMarks->StartCapture();

    const int dn = LiveCount(g_diagrams, g_diagramCount, g_diagramCapacity);
    SameMarks sameDiagrams(s->textMarks, &SnapshotTextMarks::sameDiagram, s->diagramCount, dn);
    if (s->diagramCapacity < dn + 1) {
        AllocSnapshotDiagrams(s, dn);
        sameDiagrams.TableMadeAnew();
    }
    s->diagramCount = dn;
    // For a snapshot followed, the diagrams noted since its last capture are all that can differ
    // from what that capture took, when the notes can be trusted (and nothing but a cached write
    // touched the snapshot since, or the marks would not be wanted): the others are the same
    // without a look. A capture into a third snapshot with marks follows that one from now on.
    const int* noted = nullptr;
    const int* notedEnd = nullptr;
    bool sinceThis = false;
    // The trains' rider stamps are trusted in the stretch of the followed snapshot's last capture,
    // in which every writer of the entries took a new stamp (outside a stretch, writers that do not
    // may have run: the loaders, the editors).
    bool stampsHold = false;
    if (s->textMarks) {
        Followed& f = FollowedFor(s);
        const bool followed = s->textMarks->capture == f.capture && f.capture != 0;
        sinceThis = f.notes.Changed(&noted, &notedEnd) && followed;
        f.capture = s->textMarks->capture = ++g_captures;
        const unsigned stretch = QuietStretchId();
        stampsHold = followed && stretch != 0 && f.stretch == stretch;
        f.stretch = stretch;
    }
    auto copy = [s](int j) {
        const Diagram& src = g_diagrams[j];
        Diagram& dst = s->diagrams[j];
        CopyDiagram(&dst, &src);
        if (src.direction != 0 && src.events)
            SetEvents(dst, src.events, DEventListLength(&src));
        else
            ReleaseEvents(dst);
    };
    if (g_diagrams && sinceThis && !g_checkCaptureNotes && sameDiagrams.Wanted(dn)) {
        // Only the noted ones are looked at.
        sameDiagrams.SameUpTo(dn);
        for (const int* p = noted; p != notedEnd; ++p) {
            const int j = *p;
            if (j < 0 || j > dn || SameDiagram(s->diagrams[j], g_diagrams[j])) continue;
            sameDiagrams.NotSame(j);
            copy(j);
        }
    } else {
        static std::vector<unsigned char> written;
        if (sinceThis) {
            written.assign(static_cast<std::size_t>(dn) + 1, 0);
            for (const int* p = noted; p != notedEnd; ++p)
                if (*p >= 0 && *p <= dn) written[static_cast<std::size_t>(*p)] = 1;
        }
        for (int j = 0; g_diagrams && j <= dn; ++j) {
            if (sameDiagrams.Wanted(j)) {
                bool same = sinceThis && !written[static_cast<std::size_t>(j)];
                if (same && g_checkCaptureNotes && !SameDiagram(s->diagrams[j], g_diagrams[j])) {
                    ++g_captureNoteMisses;
                    same = false;
                }
                if (same || SameDiagram(s->diagrams[j], g_diagrams[j])) {
                    sameDiagrams.Same(j);
                    continue;
                }
            }
            copy(j);
        }
    }
    if (s->textMarks) s->textMarks->sameDiagramTable = sameDiagrams.AllSame(dn);

    const int tn = LiveCount(g_trains, g_trainCount, g_trainCapacity);
    if (s->trainCapacity < tn + 1 || (s->trains && s->trains[0].stationSlots != TrainStationSlots()))
        AllocSnapshotTrains(s, tn);
    s->trainCount = tn;
    // A record whose rider stamp is the live one's holds the live entries already, where the
    // stations in use are as many as at its last copy (the snapshot's count still says how many).
    stampsHold = stampsHold && g_stations && s->stationCount == LiveCount(g_stations, g_stationCount, g_stationCapacity);
    for (int j = 0; g_trains && j <= tn; ++j) {
        const Train& src = g_trains[j];
        Train& dst = s->trains[j];
        bool entriesHeld = stampsHold && src.riderStamp != 0 && dst.riderStamp == src.riderStamp;
        if (entriesHeld && g_checkCaptureNotes && !SameTrainEntries(dst, src)) {
            ++g_captureNoteMisses;
            entriesHeld = false;
        }
        ++g_capturedTrains;
        if (entriesHeld) {
            CopyTrainRecord(&dst, &src);
        } else {
            CopyTrain(&dst, &src);
            ++g_capturedTrainEntries;
        }
        dst.eventIndex = EventIndexOf(src);
        dst.event = nullptr;
        // Borrowed tables are taken again from the series on restore; a snapshot never keeps them.
        dst.accelTable = nullptr;
        dst.curveLimitTable = nullptr;
    }

    const int un = LiveCount(g_units, g_unitCount, g_unitCapacity);
    if (s->unitCapacity < un + 1) AllocUnits(s, un);
    s->unitCount = un;
    for (int j = 0; g_units && j <= un; ++j) {
        const Unit& src = g_units[j];
        Unit& dst = s->units[j];
        CopyUnit(&dst, &src);
        if (s->withRunRecords) {
            const int n = RunRecordCount(src);
            const RunRecord* held = dst.runBuffer;
            const int had = RunRecordCount(dst);
            RunRecord* buf = EnsureRunBuffer(s, j, n);
            // Records are mostly added: those the buffer still holds as they are (found in long
            // strides, then one by one) are not copied again.
            const int same = buf == held ? SameRunRecords(buf, src.runBuffer, std::min(had, n)) : 0;
            if (n > same)
                std::memcpy(buf + same, src.runBuffer + same, sizeof(RunRecord) * static_cast<std::size_t>(n - same));
        } else {
            dst.runWrite = dst.runBuffer;
        }
    }

    const int pn = LiveCount(g_points, g_pointCount, g_pointCapacity);
    SameMarks sameWays(s->textMarks, &SnapshotTextMarks::samePointWays, s->pointCount, pn);
    SameMarks sameOrders(s->textMarks, &SnapshotTextMarks::samePointOrders, s->pointCount, pn);
    const bool madeAnew = s->pointCapacity < pn + 1;
    if (madeAnew) {
        AllocPoints(s, pn);
        sameWays.TableMadeAnew();
        sameOrders.TableMadeAnew();
    }
    s->pointCount = pn;
    // The lengths the last capture left stand for the records of this table only.
    std::vector<int>* lengths = s->textMarks ? &s->textMarks->pointOrderLength : nullptr;
    if (lengths && (madeAnew || lengths->size() != static_cast<std::size_t>(s->pointCapacity)))
        lengths->assign(static_cast<std::size_t>(s->pointCapacity), 0);
    for (int j = 0; g_points && j <= pn; ++j) {
        const Point& src = g_points[j];
        Point& dst = s->points[j];
        int unknown = 0;
        int* length = lengths ? &(*lengths)[static_cast<std::size_t>(j)] : &unknown;
        // The cursor is the record's, copied below.
        if (sameOrders.Wanted(j) && SameOrders(dst, src, length)) {
            sameOrders.Same(j);
        } else {
            CopyPointOrderList(&dst, &src);
            if (lengths) *length = PointOrderLength(&dst);
        }
        // The ways, which close the record and hardly ever change, are compared in place and
        // copied over only when they differ. Nothing the simulation runs writes them (the loaders,
        // the map editors and a restore do, outside a stretch or breaking it): in the stretch of
        // the followed snapshot's last capture they are as that capture left them.
        bool sameWay = false;
        if (sameWays.Wanted(j)) {
            sameWay = sinceThis || std::memcmp(dst.rails, src.rails, kPointWaysBytes) == 0;
            if (sinceThis && g_checkCaptureNotes && std::memcmp(dst.rails, src.rails, kPointWaysBytes) != 0) {
                ++g_captureNoteMisses;
                sameWay = false;
            }
        }
        if (sameWay)
            sameWays.Same(j);
        else
            std::memcpy(dst.rails, src.rails, kPointWaysBytes);
        CopyPointWords(&dst, &src);
    }

    const int ln = LiveCount(g_routeLevers, g_routeLeverCount, g_routeLeverCapacity);
    if (s->routeLeverCapacity < ln + 1) AllocPlain(s->routeLevers, s->routeLeverCount, s->routeLeverCapacity, ln);
    s->routeLeverCount = ln;
    for (int j = 0; g_routeLevers && j <= ln; ++j) CopyRouteLever(&s->routeLevers[j], &g_routeLevers[j]);

    const int bn = LiveCount(g_routeButtons, g_routeButtonCount, g_routeButtonCapacity);
    if (s->routeButtonCapacity < bn + 1) AllocPlain(s->routeButtons, s->routeButtonCount, s->routeButtonCapacity, bn);
    s->routeButtonCount = bn;
    for (int j = 0; g_routeButtons && j <= bn; ++j) CopyRouteButton(&s->routeButtons[j], &g_routeButtons[j]);

    const int sn = LiveCount(g_stations, g_stationCount, g_stationCapacity);
    if (s->stationCapacity < sn + 1 || s->stationSlots != StationSlots()) AllocStations(s, sn, StationSlots());
    s->stationCount = sn;
    // As the trains' entries: an array kind whose stamp is the live one's holds the live entries.
    for (int j = 0; g_stations && j <= sn; ++j) {
        const Station& src = g_stations[j];
        Station& dst = s->stations[j];
        bool held[kStationEntryKinds] = {};
        for (int k = 0; k < kStationEntryKinds; ++k) {
            const StationEntries kind = static_cast<StationEntries>(k);
            held[k] = stampsHold && src.entryStamp[k] != 0 && dst.entryStamp[k] == src.entryStamp[k];
            if (held[k] && g_checkCaptureNotes && !SameStationEntries(dst, src, sn, s->stationSlots, kind)) {
                ++g_captureNoteMisses;
                held[k] = false;
            }
            ++g_capturedStationKinds;
            if (!held[k]) ++g_capturedStationEntries;
        }
        CopyStationState(dst, src, sn, s->stationSlots, held);
    }

    const int rn = LiveCount(g_rails, g_railCount, g_railCapacity);
    if (s->railCapacity < rn + 1) AllocPlain(s->rails, s->railCount, s->railCapacity, rn);
    s->railCount = rn;
    for (int j = 0; g_rails && j <= rn; ++j) {
        const Rail& r = g_rails[j];
        s->rails[j] = SnapshotRailWords{r.nextRail, r.prevRail, r.aspect,   r.accident,
                                        r.pathMark, r.aspectSource, r.occupant, r.standardStopTime};
    }

    const int qn = LiveCount(g_pRails, g_pRailCount, g_pRailCapacity);
    if (s->pRailCapacity < qn + 1) AllocPlain(s->pRails, s->pRailCount, s->pRailCapacity, qn);
    s->pRailCount = qn;
    for (int j = 0; g_pRails && j <= qn; ++j) s->pRails[j] = SnapshotPRailWords{g_pRails[j].open, g_pRails[j].routeLock};

    ForEachAccidentList(*s, [](auto& l) {
        CopyAccidentList(l.snapshot, l.snapshotCount, l.snapshotCapacity, l.live, l.liveCount, l.liveCapacity);
        return true;
    });
}
