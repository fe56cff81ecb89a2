// The snapshot text, section by section and row by row, once for everything that walks it: the
// writer, the reader and the reference check are the Io that SnapshotLayout is run with, so
// they visit the same rows in the same order.
//
// Layout (integers "%d,", doubles "%lf,", texts "%s,"; every table from record 0 to its count):
//   the clock, an empty line, the two run totals, an empty line;
//   "diagram", count: per diagram its row, then for a diagram in use its events without header
//     entries, closed by the End entry;
//   "train", count: per train its row and the count of stations of its passengers, then (unless
//     0) one line with the entries of every station;
//   "unit", count: per unit its row, then the count of its run records and a row per record;
//   "point", count: per point its passing order up to the closing entry ("0,0,0," without one),
//     for each of the 20 rail slots its row and one row per position, then the point's words;
//   "route_lever", "route_button", count, rows;
//   "station", count: per station its row and a row per station of its passenger arrays;
//   "rail", "p_rail", count, rows; the five disruption sections, count, rows 1..count.
//
// An Io gives:
//   kReads                          the layout sizes the snapshot from what it reads
//   Value(int&), Blank()            a lone number on its line; an empty line
//   Section(name, count&, limit)    the name and count lines (a count read lies in 0..limit)
//   Count(n&, limit)                a count line within a section
//   Row(kind, record&, index)       one row (index: the record the row belongs to)
//   Entries(kind, n, entry(k))      one line holding the rows of entries 1..n
//   Events(diagram&, index), Orders(point&, index)   the list rows, as each Io keeps lists
//   FileLimit()                     the largest count a table sized by the file may have
//   kKeepsText                      the Io may give the text of a block of rows again (the
//                                   writer with a cache): then KeepsText() says whether it does,
//                                   and it is handed the blocks whole:
//   KeptBlock(block, slot, key, body)   the rows body() lays, made from the bytes of key alone
//   KeptRecords(block, slot, kind, records, n)   rows of records 0..n-1, each made from its
//                                   record's own bytes alone
//   KeptMarkedBlock(block, body)    the rows body() lays, made from bytes that only the capture
//                                   of the snapshot compared
// Every other Io lays the rows of a block one by one.
#pragma once

#include <cstddef>

#include "storage/snapshot_arrays.h"
#include "storage/snapshot_columns.h"

namespace snapshot_text {

using snapshot_parts::LiveCount;

// The blocks of rows whose text can be kept: slot is the record the block belongs to.
enum class TextBlock {
    kDiagram,          // a diagram's row and its events
    kDiagramTable,     // the rows of every diagram
    kPointOrders,      // a point's passing order
    kPointWays,        // a point's rail slots and positions
    kPointWords,       // a point's row of words
    kStation,          // a station's row and its passenger rows
    kTrainPassengers,  // the line of a train's passengers per station
    kRunRecords,       // tables of plain records: a unit's run records, then whole tables
    kRouteLevers,
    kRouteButtons,
    kRails,
    kPRails,
    kTrainRow,  // a train's row
    kUnitRow,   // a unit's row
};
constexpr int kTextBlocks = 14;

// Every byte the text of a block is made from: a few words, then pieces of memory. Two keys are
// the same when their words, their pieces' sizes and their bytes are.
struct BlockKey {
    struct Piece {
        const void* data;
        std::size_t size;
    };
    static constexpr int kMaxWords = 2;
    static constexpr int kMaxPieces = 1 + snapshot_parts::kStationArrays;  // a station's
    int words[kMaxWords];
    int wordCount = 0;
    Piece pieces[kMaxPieces];
    int pieceCount = 0;

    void Word(int v) { words[wordCount++] = v; }
    void Bytes(const void* data, std::size_t size) { pieces[pieceCount++] = Piece{data, size}; }
};

// A block of rows: kept by an Io that keeps text, else laid row by row.
template <class Io, class Key, class Body>
bool LayBlock(Io& io, TextBlock block, int slot, Key key, Body body) {
    if constexpr (Io::kKeepsText) {
        if (io.KeepsText()) return io.KeptBlock(block, slot, key(), body);
    }
    return body();
}

// A block of blocks, kept whole only while the capture of the snapshot found that none of them
// changed (its bytes are theirs, too many to compare here; see SnapshotTextMarks).
template <class Io, class Body>
bool LayMarkedBlock(Io& io, TextBlock block, Body body) {
    if constexpr (Io::kKeepsText) {
        if (io.KeepsText()) return io.KeptMarkedBlock(block, body);
    }
    return body();
}

// Rows of plain records 0..n-1 (row k belongs to record index(k)), whose columns are the record's
// own fields.
template <class Io, class R, class Index>
bool LayRecords(Io& io, TextBlock block, int slot, const SnapshotRow& kind, R* records, int n, Index index) {
    if constexpr (Io::kKeepsText) {
        if (io.KeepsText()) return io.KeptRecords(block, slot, kind, records, n);
    }
    for (int k = 0; k < n; ++k)
        if (!io.Row(kind, records[k], index(k))) return false;
    return true;
}

// A diagram's row and events come from the record but for its list pointer, and the list.
inline BlockKey DiagramKey(const Diagram& d) {
    BlockKey key;
    const int n = d.events && d.eventCapacity > 0 ? d.eventCapacity : 0;
    constexpr std::size_t kAfterList = offsetof(Diagram, events) + sizeof d.events;
    key.Word(n);
    key.Bytes(&d, offsetof(Diagram, events));
    key.Bytes(reinterpret_cast<const char*>(&d) + kAfterList, sizeof d - kAfterList);
    key.Bytes(d.events, sizeof(DEvent) * static_cast<std::size_t>(n));
    return key;
}

// A point's passing order: every entry of its list (the rows end at the closing entry, which
// would take a walk to find).
inline BlockKey PointOrdersKey(const Point& p) {
    BlockKey key;
    const int n = p.orderList && p.orderCapacity > 0 ? p.orderCapacity : 0;
    key.Word(n);
    key.Bytes(p.orderList, sizeof(PointOrder) * static_cast<std::size_t>(n));
    return key;
}
// A point's ways: the arrays that close the record (rails, passable, next and previous links).
inline BlockKey PointWaysKey(const Point& p) {
    BlockKey key;
    key.Bytes(p.rails, kPointWaysBytes);
    return key;
}
static_assert(offsetof(Point, prevLinks) + sizeof(Point::prevLinks) == offsetof(Point, rails) + kPointWaysBytes,
              "the ways lie together from rails to the end of prevLinks");
// A point's words: the record before the ways, with the list pointers (the cursor is written as
// its place in the list).
inline BlockKey PointWordsKey(const Point& p) {
    BlockKey key;
    key.Bytes(&p, offsetof(Point, rails));
    return key;
}

// A train's row: the record (its columns are its own fields; most trains stand as they stood at
// the last point).
inline BlockKey TrainRowKey(const Train& t) {
    BlockKey key;
    key.Bytes(&t, sizeof t);
    return key;
}

// A unit's row: the record before its run-record pointers (its columns are its own fields; most
// units' rows stand as they stood at the last point).
inline BlockKey UnitRowKey(const Unit& u) {
    BlockKey key;
    key.Bytes(&u, offsetof(Unit, runBuffer));
    return key;
}

// A train's passengers at stations 1..stations: its five arrays (a missing array, or a station at
// or past its slots, is written as 0).
inline BlockKey TrainPassengersKey(const Train& t, int stations) {
    BlockKey key;
    key.Word(stations);
    key.Word(t.stationSlots);
    const int n = stations < t.stationSlots - 1 ? stations : t.stationSlots - 1;
    auto add = [&key, n](const int* values) {
        key.Bytes(values ? values + 1 : nullptr, values && n > 0 ? sizeof(int) * static_cast<std::size_t>(n) : 0);
    };
    add(t.stationPassengers);
    for (const int* group : t.groupPassengers) add(group);
    return key;
}

// A station's rows: the record and entries 1..count of its arrays (a missing array, or an entry
// at or past slots, is written as 0).
inline BlockKey StationKey(const Station& st, int count, int slots) {
    BlockKey key;
    key.Word(count);
    key.Word(slots);
    key.Bytes(&st, sizeof st);
    const int n = count < slots - 1 ? count : slots - 1;
    for (int a = 0; a < snapshot_parts::kStationArrays; ++a) {
        const int* values = snapshot_parts::StationArray(st, a);
        key.Bytes(values ? values + 1 : nullptr, values && n > 0 ? sizeof(int) * static_cast<std::size_t>(n) : 0);
    }
    return key;
}

template <class Io>
bool LayDiagrams(Io& io, Snapshot& s) {
    int n = s.diagramCount;
    if (!io.Section("diagram", n, io.FileLimit())) return false;
    if constexpr (Io::kReads) {
        AllocSnapshotDiagrams(&s, n);
        s.diagramCount = n;
    }
    return LayMarkedBlock(io, TextBlock::kDiagramTable, [&io, &s] {
        for (int j = 0; j <= s.diagramCount; ++j) {
            Diagram& d = s.diagrams[j];
            const bool laid = LayBlock(io, TextBlock::kDiagram, j, [&d] { return DiagramKey(d); }, [&io, &d, j] {
                return io.Row(kDiagramRow, d, j) && (d.direction == 0 || io.Events(d, j));
            });
            if (!laid) return false;
        }
        return true;
    });
}

template <class Io>
bool LayTrains(Io& io, Snapshot& s) {
    int n = s.trainCount;
    if (!io.Section("train", n, io.FileLimit())) return false;
    if constexpr (Io::kReads) {
        AllocSnapshotTrains(&s, n);
        s.trainCount = n;
    }
    for (int j = 0; j <= s.trainCount; ++j) {
        Train& t = s.trains[j];
        if (!LayBlock(io, TextBlock::kTrainRow, j, [&t] { return TrainRowKey(t); },
                      [&io, &t, j] { return io.Row(kTrainRow, t, j); }))
            return false;
        int stations = t.stationPassengers && s.stationCount > 0 ? s.stationCount : 0;
        if (!io.Count(stations, t.stationPassengers ? t.stationSlots - 1 : 0)) return false;
        if (stations > 0) {
            const bool laid = LayBlock(
                io, TextBlock::kTrainPassengers, j, [&t, stations] { return TrainPassengersKey(t, stations); },
                [&io, &t, stations] {
                    return io.Entries(kTrainEntryRow, stations, [&t](int k) { return TrainEntry{&t, k}; });
                });
            if (!laid) return false;
        }
    }
    return true;
}

template <class Io>
bool LayUnits(Io& io, Snapshot& s) {
    int n = s.unitCount;
    if (!io.Section("unit", n, s.unitCapacity - 1)) return false;
    if constexpr (Io::kReads) s.unitCount = n;
    for (int j = 0; j <= s.unitCount; ++j) {
        Unit& u = s.units[j];
        if (!LayBlock(io, TextBlock::kUnitRow, j, [&u] { return UnitRowKey(u); },
                      [&io, &u, j] { return io.Row(kUnitRow, u, j); }))
            return false;
        if (!s.withRunRecords) continue;
        int records = snapshot_parts::RunRecordCount(u);
        if (!io.Count(records, kRunBufferRecords)) return false;
        if constexpr (Io::kReads) snapshot_parts::EnsureRunBuffer(&s, j, records);
        if (!LayRecords(io, TextBlock::kRunRecords, j, kRunRecordRow, u.runBuffer, records, [j](int) { return j; }))
            return false;
    }
    return true;
}

template <class Io>
bool LayPoints(Io& io, Snapshot& s) {
    int n = s.pointCount;
    if (!io.Section("point", n, s.pointCapacity - 1)) return false;
    if constexpr (Io::kReads) s.pointCount = n;
    for (int j = 0; j <= s.pointCount; ++j) {
        Point& p = s.points[j];
        const bool ordered = LayBlock(io, TextBlock::kPointOrders, j, [&p] { return PointOrdersKey(p); },
                                      [&io, &p, j] { return io.Orders(p, j); });
        if (!ordered) return false;
        const bool laid = LayBlock(io, TextBlock::kPointWays, j, [&p] { return PointWaysKey(p); }, [&io, &p, j] {
            for (int a = 0; a < kPointRails; ++a) {
                PointSlot slot{&p, a};
                if (!io.Row(kPointSlotRow, slot, j)) return false;
                for (int b = 0; b < kPointPositions; ++b) {
                    PointPosition position{&p, a, b};
                    if (!io.Row(kPointPositionRow, position, j)) return false;
                }
            }
            return true;
        });
        if (!laid) return false;
        if (!LayBlock(io, TextBlock::kPointWords, j, [&p] { return PointWordsKey(p); },
                      [&io, &p, j] { return io.Row(kPointRow, p, j); }))
            return false;
    }
    return true;
}

// A table of plain rows whose size the loaded map gave.
template <class Io, class K>
bool LayPlain(Io& io, const char* name, TextBlock block, const SnapshotRow& kind, K* records, int& count,
              int capacity) {
    int n = count;
    if (!io.Section(name, n, capacity - 1)) return false;
    if constexpr (Io::kReads) count = n;
    return LayRecords(io, block, 0, kind, records, count + 1, [](int k) { return k; });
}

template <class Io>
bool LayStations(Io& io, Snapshot& s) {
    int n = s.stationCount;
    const int limit = s.stationCapacity < s.stationSlots ? s.stationCapacity - 1 : s.stationSlots - 1;
    if (!io.Section("station", n, limit)) return false;
    if constexpr (Io::kReads) s.stationCount = n;
    for (int j = 0; j <= s.stationCount; ++j) {
        Station& st = s.stations[j];
        const int count = s.stationCount;
        const int slots = s.stationSlots;
        const bool laid = LayBlock(
            io, TextBlock::kStation, j, [&st, count, slots] { return StationKey(st, count, slots); },
            [&io, &st, j, count, slots] {
                if (!io.Row(kStationRow, st, j)) return false;
                for (int k = 1; k <= count; ++k) {
                    StationEntry entry{&st, k, slots};
                    if (!io.Row(kStationEntryRow, entry, j)) return false;
                }
                return true;
            });
        if (!laid) return false;
    }
    return true;
}

template <class Io>
bool LayAccidents(Io& io, Snapshot& s) {
    return snapshot_parts::ForEachAccidentList(s, [&io](auto& l) {
        int n = LiveCount(l.snapshot, l.snapshotCount, l.snapshotCapacity);
        if (!io.Section(l.name, n, io.FileLimit())) return false;
        if constexpr (Io::kReads) AllocAccidentList(l.snapshot, l.snapshotCount, l.snapshotCapacity, n);
        for (int j = 1; j <= n; ++j) {
            auto& r = l.snapshot[j];
            if constexpr (Io::kReads) {
                // Every record read owns its schedule and its texts.
                if (!r.schedule) r.schedule = new AccidentSchedule{};
                if (!r.texts) r.texts = new AccidentTexts{};
            }
            if (!io.Row(AccidentRow(&r), r, j)) return false;
        }
        return true;
    });
}

template <class Io>
bool SnapshotLayout(Io& io, Snapshot& s) {
    if (!io.Value(s.time)) return false;
    io.Blank();
    if (!io.Value(s.signalStopSeconds) || !io.Value(s.terminalDelaySeconds)) return false;
    io.Blank();
    // Files always hold the units' run records.
    if constexpr (Io::kReads) s.withRunRecords = 1;
    return LayDiagrams(io, s) && LayTrains(io, s) && LayUnits(io, s) && LayPoints(io, s) &&
           LayPlain(io, "route_lever", TextBlock::kRouteLevers, kRouteLeverRow, s.routeLevers, s.routeLeverCount,
                    s.routeLeverCapacity) &&
           LayPlain(io, "route_button", TextBlock::kRouteButtons, kRouteButtonRow, s.routeButtons,
                    s.routeButtonCount, s.routeButtonCapacity) &&
           LayStations(io, s) &&
           LayPlain(io, "rail", TextBlock::kRails, kRailRow, s.rails, s.railCount, s.railCapacity) &&
           LayPlain(io, "p_rail", TextBlock::kPRails, kPRailRow, s.pRails, s.pRailCount, s.pRailCapacity) &&
           LayAccidents(io, s);
}

}  // namespace snapshot_text
