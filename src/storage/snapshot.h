// Snapshots: a copy of the running state (clock, run totals, trains, units with their run records,
// diagrams with their event lists, points with their order lists, route levers and buttons, the
// stations' passenger data, the run-time words of rails and track sections and the disruption
// lists). They keep the initial state of a run, the rollback points, the undo copies of the dia
// editing and the running state of an executed-data file.
//
// A snapshot belongs to the data it was taken from: the map tables (rails, stations, points ...)
// are not grown on restore, so a snapshot of other data is refused instead of being copied over
// tables it does not fit.
//
// The parts, one file each: snapshot_arrays (what a snapshot owns), snapshot_capture,
// snapshot_restore, snapshot_stamp (the data generation), the text form (snapshot_columns: the
// rows, column by column; snapshot_layout.h: the order of sections and rows, which drives
// snapshot_writer, snapshot_reader and snapshot_references, the check of what a file brings, with
// snapshot_ranges, the ranges of its running values) and snapshot_stack_section (the stack.csv
// section of executed data).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "model/accident.h"
#include "model/diagram.h"
#include "model/point.h"
#include "model/route_lever.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/train.h"

// Run-time words of one rail kept by a snapshot, in the order of the snapshot file.
struct SnapshotRailWords {
    int nextRail;
    int prevRail;
    int aspect;
    int accident;
    int pathMark;
    int aspectSource;
    int occupant;
    int standardStopTime;
};

struct SnapshotPRailWords {
    int open;
    int routeLock;
};

struct SnapshotOrigin;
struct SnapshotTextMarks;
namespace plat {
struct FileStamp;
}

// Every table holds records 0..count in an array of capacity records (capacity > count once
// allocated). The run-record buffer of a snapshot unit holds exactly the records it keeps
// (unitRunCapacity[j] entries); runWrite marks their end. A train's eventIndex counts a header
// entry at the start of its diagram's list whether the list has one or not (the index the text
// form holds; lists read from a file always have one).
struct Snapshot {
    int withRunRecords;
    unsigned dataStamp;  // the data generation it was taken from (see CurrentSnapshotDataStamp)
    int time;
    int signalStopSeconds;
    int terminalDelaySeconds;

    Train* trains;
    int trainCount;
    int trainCapacity;

    Unit* units;
    int* unitRunCapacity;
    int unitCount;
    int unitCapacity;

    Diagram* diagrams;  // event lists owned, exactly eventCapacity entries, no End before the last
    int diagramCount;
    int diagramCapacity;

    Point* points;  // order lists owned
    int pointCount;
    int pointCapacity;

    RouteLever* routeLevers;
    int routeLeverCount;
    int routeLeverCapacity;
    RouteButton* routeButtons;
    int routeButtonCount;
    int routeButtonCapacity;

    Station* stations;  // only the twelve passenger arrays are allocated, stationSlots entries each
    int stationCount;
    int stationCapacity;
    int stationSlots;

    SnapshotRailWords* rails;
    int railCount;
    int railCapacity;
    SnapshotPRailWords* pRails;
    int pRailCount;
    int pRailCapacity;

    AccidentBetween* accidentBetweens;
    int accidentBetweenCount;
    int accidentBetweenCapacity;
    AccidentRail* accidentRails;
    int accidentRailCount;
    int accidentRailCapacity;
    AccidentPoint* accidentPoints;
    int accidentPointCount;
    int accidentPointCapacity;
    AccidentUnit* accidentUnits;
    int accidentUnitCount;
    int accidentUnitCapacity;
    AccidentStation* accidentStations;
    int accidentStationCount;
    int accidentStationCapacity;

    SnapshotOrigin* origin;  // owned; read from a file: where its rows stand (null for a capture)
    SnapshotTextMarks* textMarks;  // owned; null until it is written with a text cache
};

// An empty snapshot sized for the current tables (counts 0). withRunRecords: 1 keeps the units'
// run records too (every user but the initial state).
Snapshot* NewSnapshot(int withRunRecords);
// Releases everything the snapshot owns and the snapshot; nothing for null.
void DestroySnapshot(Snapshot* s);

// n + 1 records; the trains get per-station arrays for the live station capacity, the diagrams no
// event lists. The old records are released first.
void AllocSnapshotTrains(Snapshot* s, int n);
void AllocSnapshotDiagrams(Snapshot* s, int n);
void FreeSnapshotTrains(Snapshot* s);
void FreeSnapshotDiagrams(Snapshot* s);

// Copies the live state into s (growing its arrays as needed) and marks it with the current data
// generation. g_timerEnabled is held at 0 meanwhile.
void CaptureSnapshot(Snapshot* s);
// With the check on, a capture that trusts the diagrams' change notes (or the trains' and the
// stations' stamps) also compares the diagrams (the entries) they leave out, copies those that
// differ, and counts them.
void CheckCaptureNotes(bool on);
unsigned long long CaptureNoteMisses();
// How many train records the captures have taken so far, and of how many the per-station entries
// were copied (not held from the capture before).
unsigned long long CapturedTrains();
unsigned long long CapturedTrainEntries();
// The same of the stations' arrays, by kind of entries (StationEntries): how many a station's
// kinds the captures have taken, and of how many the arrays were copied.
unsigned long long CapturedStationKinds();
unsigned long long CapturedStationEntries();

// 1 when s can be restored into the live tables: taken from the data now loaded, and every map
// table it restores without growing is large enough.
int SnapshotFitsLiveData(const Snapshot* s);

// Copies s back into the live tables. 1 when restored; 0 for null or a snapshot that does not fit
// the live data (SnapshotFitsLiveData), in which case nothing is changed. A snapshot read from a
// file has every index checked against its table as the restore leaves it (the rules of the dia
// sections' references) before anything goes live: a value that names no record is set to 0 in s
// and in the tables; a train's running values outside what the simulation works in are held to
// their ranges (snapshot_ranges.h). All of them, and the texts the reader cut, are shown in one box
// on owner ("ファイル読み込み警告"), each with the file and line it came from.
int RestoreSnapshot(Snapshot* s, void* owner = nullptr);

// The series and velocity types are not part of a snapshot, which names them by their places: when
// one is deleted and every later one moves down (DeleteSeriesAt, DeleteVelocityAt), a snapshot
// kept for a restore follows. Every unit's series, respectively dia's velocity type, r with
// deleted < r <= last becomes r - 1. Nothing for null.
void RenumberSnapshotSeries(Snapshot* s, int deleted, int last);
void RenumberSnapshotVelocities(Snapshot* s, int deleted, int last);
// The same for a dia pattern deleted by DeleteDPatternAt: a dia's applied pattern and own pattern
// mark that named it name none, r with deleted < r <= last becomes r - 1.
void RenumberSnapshotPatterns(Snapshot* s, int deleted, int last);

// The text of a snapshot's rows kept from one write to the next, for a writer of many snapshots
// of one run (the rollback points): most rows of the next point (the timetable, the points' ways,
// the run records already written) are the same. A block of rows is given again only while every
// byte it was made from is the same; whatever else changed is written anew. It also keeps the
// buffer the text is made in. A capture into the snapshot this cache wrote last compares the
// largest blocks (the diagrams, the points' ways and passing orders) with what the snapshot held
// as it copies, so that the write need not compare them again.
//
// Written into a plain file, it also remembers where the long kept texts went in each file it
// wrote and saw saved (FileSaved). A later write into one of those files (the spare of a
// plat::ReusedAtomicFile is the file a save replaced) leaves such a text where it lies when the
// same text comes at the same place, as long as the file is still the one saved (its device,
// number, size and last write): the file's pages are not written again for bytes they hold.
class SnapshotTextCache {
public:
    SnapshotTextCache();
    ~SnapshotTextCache();
    SnapshotTextCache(const SnapshotTextCache&) = delete;
    SnapshotTextCache& operator=(const SnapshotTextCache&) = delete;

    struct Kept;  // the writer's
    Kept& kept() { return *kept_; }

    // The file the last write went to was saved whole and now stands as saved (taken of the
    // written file after its last byte); for any other file, or after a write that was not into
    // a plain file, nothing.
    void FileSaved(const plat::FileStamp& saved);
    // Bytes the writes into files left in place so far, because the file held them already.
    unsigned long long BytesLeftInPlace() const;

private:
    std::unique_ptr<Kept> kept_;
};

// Text form of a snapshot (the rollback files and the stack.csv section of executed data). The
// stream is in text mode; with crlfEnds it is binary and the rows end in CR LF themselves (the
// same bytes on disk, written faster). The text is made in memory and handed to the stream in
// pieces of 64 KB.
// With a cache the text of the rows that did not change since its last write is taken from it
// (the same bytes as without). Returns 0 when the stream reported a write error, else 1; the
// caller reports open and close failures.
int WriteSnapshotFile(std::FILE* file, const Snapshot* s, bool crlfEnds = false, SnapshotTextCache* cache = nullptr);

// Reads the text form into s, which NewSnapshot(1) sized for the loaded map: the unit, point,
// lever, button, station, rail and PRail counts of the file must fit those sizes. dataVersion
// selects the row layout: files this program writes itself (the rollback files) always have the
// current one; the stack section of an executed-data file has its file's version. 1 on success;
// 0 when the file cannot be opened, is damaged or belongs to other data. A text longer than its
// field, or ending inside a character, is cut (to whole characters) and a field after those of a
// row longer than a field may be is left unread; the restore reports both. With an owner window the
// failure is shown in a message box; failure (may be null) gets its text as one line either way.
// After a failure s holds partial data and is only fit to be destroyed.
int ReadSnapshotFile(Snapshot* s, const char* path, void* owner, int dataVersion = kCurrentDataVersion,
                     std::string* failure = nullptr);

// The data generation: starts at 1 and moves on whenever other data is loaded or new data is made
// (AdvanceSnapshotDataStamp), so that older snapshots are refused by RestoreSnapshot.
unsigned CurrentSnapshotDataStamp();
void AdvanceSnapshotDataStamp();

// Recomputes every train's consist data after a restore (the consist code installs it; null:
// nothing beyond the table pointers RestoreSnapshot sets itself).
extern void (*g_recalcTrainPerformanceHook)();

namespace storage {
// Registers the stack section of the dia text (slot kSecStack): written when a save carries a
// snapshot, read into the read context's loaded snapshot with the file's data version. A stack
// section that cannot be read fails the read as a damaged section does (the opener then asks
// whether to go on without it); why is added to the message list as well.
void RegisterStackSection();
}  // namespace storage
