// What a snapshot owns and the helpers its parts share: the arrays sized for the tables, the
// lists of events, passing orders and run records a snapshot keeps of its own, the twelve
// passenger arrays of a station, the five disruption lists beside their live counterparts, and
// where the rows of a snapshot read from a file stand.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "model/accident.h"
#include "storage/snapshot.h"

// Where the rows of a snapshot read from a file stand: the k-th row the text layout visits is
// line k + offset of the file, with the offset of the last break at or before k (a break is
// where the lines between rows, section lines and counts, make the offset grow).
struct SnapshotOrigin {
    struct Break {
        int row;
        int offset;
    };
    std::string file;  // the name the problems give (no folder)
    std::vector<Break> breaks;
    // What the reader changed in a row it took (a text cut, a field it did not read), reported
    // with the problems of the restore.
    struct Note {
        int line;
        const char* section;
        int record;
        std::string text;
    };
    std::vector<Note> notes;
    std::vector<int> trainEntryLines;  // by train: the line of its riders per station, 0 for none
};

// What a capture found unchanged since the snapshot was last written with a text cache. A cached
// write is named by its serial (unique in the process); the snapshot is changed only by a capture
// and by the reader, which both clear `written`.
struct SnapshotTextMarks {
    unsigned long long written = 0;  // the cached write that wrote the snapshot as it stands, else 0
    unsigned long long base = 0;     // the cached write of what the last capture found, else 0
    unsigned long long capture = 0;  // the capture (by its serial, unique in the process) that filled it last
    // By record, from the last capture (valid while base is not 0): 1 where the record (with its
    // list) was the same as at the write `base`, so that it was not copied again.
    std::vector<unsigned char> sameDiagram;
    std::vector<unsigned char> samePointWays;
    std::vector<unsigned char> samePointOrders;
    // By point, from every capture: the entries of the snapshot point's passing order up to its
    // closing entry as the capture left it (0: not known), so that the next capture need not walk
    // the list to compare it.
    std::vector<int> pointOrderLength;
    bool sameDiagramTable = false;  // every diagram the same, and as many

    // A capture begins: the marks it makes are against the write the snapshot stands for.
    void StartCapture() {
        base = written;
        written = 0;
    }
};

namespace snapshot_parts {

// Highest record index of a table that may be copied: the count, never past the array.
inline int LiveCount(const void* base, int count, int capacity) {
    if (!base || capacity <= 0 || count < 0) return 0;
    return count < capacity ? count : capacity - 1;
}

// The diagram whose list holds a train's current event: Train.diagram, or for a train taken off
// its diagram (the diagram negated) that diagram.
inline int TrainEventDiagram(int diagram) { return diagram < 0 && diagram != INT_MIN ? -diagram : diagram; }

// Entries of a snapshot station's passenger arrays: the live station capacity (at least one).
int StationSlots();

// The twelve passenger arrays a snapshot keeps of a station: eight per destination, four per group.
constexpr int kStationArrays = 8 + kPassengerGroups;
int*& StationArray(Station& s, int k);
const int* StationArray(const Station& s, int k);
// The writers' kind of array k's entries.
StationEntries StationArrayKind(int k);
// A station record with the run-time marks and the passenger arrays, entries 1..count below slots:
// every array but those of a kind `held` marks (dst holds src's entries of that kind already).
// The copy takes src's stamps.
void CopyStationState(Station& dst, const Station& src, int count, int slots, const bool* held = nullptr);
// Whether the arrays of one kind hold the same entries 1..count below slots in both.
bool SameStationEntries(const Station& a, const Station& b, int count, int slots, StationEntries kind);

// Records a unit has written since its buffer start (the run logs read the same range).
int RunRecordCount(const Unit& u);

// d's list becomes exactly these entries (released for n <= 0).
void SetEvents(Diagram& d, const DEvent* src, int n);
void ReleaseEvents(Diagram& d);
// p's passing order becomes exactly these entries, its cursor at entry `cursor` (clamped).
void SetOrders(Point& p, const PointOrder* src, int n, int cursor);
// Room for n run records in unit j's buffer (reused when large enough, else made anew with
// room to grow: a unit's records are mostly added to); its write position after them.
RunRecord* EnsureRunBuffer(Snapshot* s, int j, int n);

// The arrays a snapshot sizes for the tables: n + 1 records each, counts 0.
void AllocUnits(Snapshot* s, int n);
void AllocPoints(Snapshot* s, int n);
void AllocStations(Snapshot* s, int n, int slots);
template <class K>
void AllocPlain(K*& base, int& count, int& capacity, int n) {
    delete[] base;
    if (n < 0) n = 0;
    base = new K[static_cast<std::size_t>(n) + 1]();
    count = 0;
    capacity = n + 1;
}

// Holds the tick off while tables are half copied.
class TimerHold {
public:
    TimerHold();
    ~TimerHold();
    TimerHold(const TimerHold&) = delete;
    TimerHold& operator=(const TimerHold&) = delete;

private:
    int saved_;
};

// One disruption list of a snapshot beside the live list of the same kind.
template <class K>
struct AccidentLists {
    const char* name;  // its section in the text form
    K*& snapshot;
    int& snapshotCount;
    int& snapshotCapacity;
    K*& live;
    int& liveCount;
    int& liveCapacity;
};

// f(AccidentLists<K>&) for the five lists in the order of the text form, while f gives true.
template <class F>
bool ForEachAccidentList(Snapshot& s, F&& f) {
    AccidentLists<AccidentBetween> between{"accident_between", s.accidentBetweens, s.accidentBetweenCount,
                                           s.accidentBetweenCapacity, g_accidentBetweens, g_accidentBetweenCount,
                                           g_accidentBetweenCapacity};
    AccidentLists<AccidentRail> rail{"accident_rail", s.accidentRails, s.accidentRailCount, s.accidentRailCapacity,
                                     g_accidentRails, g_accidentRailCount, g_accidentRailCapacity};
    AccidentLists<AccidentPoint> point{"accident_point", s.accidentPoints, s.accidentPointCount,
                                       s.accidentPointCapacity, g_accidentPoints, g_accidentPointCount,
                                       g_accidentPointCapacity};
    AccidentLists<AccidentUnit> unit{"accident_unit", s.accidentUnits, s.accidentUnitCount, s.accidentUnitCapacity,
                                     g_accidentUnits, g_accidentUnitCount, g_accidentUnitCapacity};
    AccidentLists<AccidentStation> station{"accident_station", s.accidentStations, s.accidentStationCount,
                                           s.accidentStationCapacity, g_accidentStations, g_accidentStationCount,
                                           g_accidentStationCapacity};
    return f(between) && f(rail) && f(point) && f(unit) && f(station);
}

// A disruption record's copy with its schedule and texts, whatever the list.
void CopyAccident(AccidentBetween* d, const AccidentBetween* s);
void CopyAccident(AccidentRail* d, const AccidentRail* s);
void CopyAccident(AccidentPoint* d, const AccidentPoint* s);
void CopyAccident(AccidentUnit* d, const AccidentUnit* s);
void CopyAccident(AccidentStation* d, const AccidentStation* s);

// dst becomes a list of exactly the records 0..count of src.
template <class K>
void CopyAccidentList(K*& dst, int& dstCount, int& dstCapacity, const K* src, int srcCount, int srcCapacity) {
    const int n = LiveCount(src, srcCount, srcCapacity);
    AllocAccidentList(dst, dstCount, dstCapacity, n);
    if (!src) return;
    for (int j = 0; j <= n; ++j) CopyAccident(&dst[j], &src[j]);
}

}  // namespace snapshot_parts
