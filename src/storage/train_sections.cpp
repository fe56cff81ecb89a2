/*
 * Moves signal sets, signals, series with their speed tables, trains and units between the live
 * global tables and the CSV sections of the data file. Plain tables are described by a column list
 * and an IndexedTable that the shared table reader uses, while signals and the tables of each
 * series have loops of their own. RegisterTrainSections ties every section to its writer, reader
 * and optional validator. The readers depend on order: series come before their tables,
 * acceleration tables before curve limits, and trains before units. Links among trains, units and
 * rails are checked once the unit rows are in, because a row may name a later one.
 */
#include "storage/train_sections.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "model/csv.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/series.h"
#include "services/shell_settings.h"
#include "model/signal_set.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "storage/data_versions.h"
#include "storage/map_sections.h"
#include "storage/snapshot.h"
#include "storage/table_alloc.h"
#include "storage/timetable_sections.h"

namespace storage {

static_assert(kSignalSetSlots == kSignalSetMax, "rails and the signal-set table agree on the sets");

// Run at most once per read: FinishUnitSection calls it for data older than kVersionUnits and
// CountSeriesUseOfRead for the rest. Both callers accept an empty hook.
std::function<void()> g_countSeriesUseHook;

namespace {

const char kReadWarning[] = "ファイル読み込み警告";

// A count without its table gives 0, so no reference can be taken as valid while there is no
// record behind it.
int TrainLimit() { return g_trains ? g_trainCount : 0; }
int UnitLimit() { return g_units ? g_unitCount : 0; }
// The series array is fixed, so the limit stops at its last index, kSeriesMax - 1, even when the
// count is higher.
int SeriesLimit() { return std::min(g_seriesCount, kSeriesMax - 1); }

// A null table has capacity 0, which makes the "i < CapacityOf(...)" loops below end before they
// touch a record.
template <class K>
int CapacityOf(K* base, int capacity) {
    return base ? capacity : 0;
}

bool BlankLine(const ReadContext& ctx) { return ctx.Line()[0] == '\0'; }

}  // namespace

const RefTarget kTrainRef = {"Train", &TrainLimit, false};
const RefTarget kUnitRef = {"Unit", &UnitLimit, false};
const RefTarget kSeriesRef = {"Series", &SeriesLimit, false};

// The writer uses this name as the section marker and the reader as the file name in the section
// folder, so both must get it from here. Series 3 gives table_acceleration_3.csv.
std::string AccelerationTableName(int series) { return plat::Format("table_acceleration_%d.csv", series); }
std::string CurveLimitTableName(int series) { return plat::Format("table_curve_limit_%d.csv", series); }

namespace {

// ---- signal_set ------------------------------------------------------------------------------

const Column kSignalSetCols[] = {
    IntCol<&SignalSet::code>("code", "%3d"),
    TextCol<&SignalSet::name>("name"),
    TextCol<&SignalSet::secondName>("secondName").NoComma(),
};

const IndexedTable kSignalSetTable = [] {
    IndexedTable t{};
    t.section = kSecSignalSet;
    t.indexFormat = "%3d";
    t.columns = kSignalSetCols;
    // Set 0 is not written; WriteSignals starts at 1 as well.
    t.firstWritten = 1;
    t.skipZero = false;
    t.count = &g_signalSetCount;
    t.capacity = [] { return kSignalSetMax; };
    t.record = [](int i) -> void* { return &g_signalSets[i]; };
    // The whole array is cleared, not just the sets in use, so a set the file doesn't have keeps
    // no name from the data loaded before.
    t.beforeRead = [](ReadContext&) { std::memset(g_signalSets, 0, sizeof g_signalSets); };
    return t;
}();

// ---- signal ----------------------------------------------------------------------------------

struct SignalRow {
    // One line of the signal section held flat: the writer gathers it from a run, its colour and
    // its image, and the reader hands its fields to the filler.
    int set;
    int lowest;
    int behind;
    int red;
    int green;
    int blue;
    // The text sizes follow SignalImage, so a name or file copied from an image fits when those
    // arrays change size.
    char name[sizeof(SignalImage::name)];
    char file[sizeof(SignalImage::file)];
};

// Position of aspectBehind in kSignalCols. ReadSignals asks this column whether the rows have the
// value, so it must move along when a column is put in before it.
enum { kSignalBehindCol = 2 };
// These rows have no record index; the set comes first. Data from before kVersionSignalSets has no
// set column, and its rows all go to set 1.
const Column kSignalCols[] = {
    IntCol<&SignalRow::set>("set", "%3d").Since(kVersionSignalSets, 1),
    IntCol<&SignalRow::lowest>("lowest", "%3d"),
    // Older rows: the lowest speed of the row before in the same set (see ReadSignals).
    IntCol<&SignalRow::behind>("aspectBehind", "%4d").Since(kVersionCoupling),
    IntCol<&SignalRow::red>("red", "%3d"),
    IntCol<&SignalRow::green>("green", "%3d"),
    IntCol<&SignalRow::blue>("blue", "%3d"),
    TextCol<&SignalRow::name>("name").SinceText(kVersionSignalSets),
    TextCol<&SignalRow::file>("file").SinceText(kVersionSignalSets).NoComma(),
};

// Writes one row per run of each set, with the colour and image indices resolved to their values.
// The indices themselves are not saved; the filler assigns colours and images again on reading.
bool WriteSignals(WriteContext& ctx) {
    ctx.Marker(kSecSignal);
    const int last = std::min(g_signalSetCount, kSignalSetMax - 1);
    for (int k = 1; k <= last; ++k) {
        ForEachSignalRun(k, [&](const SignalRun& run) {
            SignalRow row{};
            row.set = k;
            row.lowest = run.lowest;
            row.behind = run.behind;
            const SignalColour& c = g_signalColours[run.colour];
            row.red = c.red;
            row.green = c.green;
            row.blue = c.blue;
            plat::CopyText(row.name, g_signalImages[run.image].name);
            plat::CopyText(row.file, g_signalImages[run.image].file);
            WriteColumns(ctx, kSignalCols, &row);
            ctx.EndRow();
        });
    }
    return true;
}

// Gives the message for a row the filler refused, quoting the value that caused it. A stored row
// gives an empty text, which the caller doesn't report.
std::string FillerProblem(SignalSetFiller::Result r, const SignalRow& row) {
    switch (r) {
    case SignalSetFiller::kBadSet:
        return plat::Format(Bi("信号セット%dは範囲外です（1～%d）。この行は読み込みません。",
                               "signal set %d is out of range (1 to %d); the row is skipped."),
                            row.set, kSignalSetMax - 1);
    case SignalSetFiller::kBadSpeed:
        return plat::Format(Bi("速度%dは範囲外です（0～%d）。この行は読み込みません。",
                               "speed %d is out of range (0 to %d); the row is skipped."),
                            row.lowest, kSignalTopSpeed);
    case SignalSetFiller::kAboveBound:
        return plat::Format(Bi("速度%dが同じセットの前の行より高いため、この行は読み込みません。",
                               "speed %d is above the row before in its set; the row is skipped."),
                            row.lowest);
    // Colours and images running out are reported alike, with the colour limit as the number of
    // aspects.
    case SignalSetFiller::kNoColourRoom:
    case SignalSetFiller::kNoImageRoom:
        return plat::Format(Bi("信号の現示が%d個を超えています。この行は読み込みません。",
                               "more than %d signal aspects; the row is skipped."),
                            kSignalColourMax - 1);
    case SignalSetFiller::kStored:
        break;
    }
    return "";
}

// Reads the aspects row by row into a filler that keeps track of the current set. A refused row is
// reported and left out, and reading goes on with the next one.
bool ReadSignals(ReadContext& ctx) {
    if (!ctx.Open(kSecSignal)) return false;
    SignalSetFiller filler;
    filler.Begin();
    const bool hasBehind = kSignalCols[kSignalBehindCol].InRows(ctx.version);
    while (ctx.Next()) {
        // An empty line is passed over here so that it doesn't reach the filler as a row of blank
        // values.
        if (BlankLine(ctx)) continue;
        SignalRow row{};
        ReadColumns(ctx, kSignalCols, &row, 0);
        // This must run before filler.Row, while the filler still stands at the row before. In old
        // data, two rows of one set with lowest speeds 60 and 40 get kSignalTopSpeed and 60 as
        // their speed behind.
        if (!hasBehind) row.behind = row.set == filler.CurrentSet() ? filler.PreviousLowest() : kSignalTopSpeed;
        // Unlike the filler's problems, this one doesn't cost the row: the value is moved to the
        // nearer end of the range and the row is kept. A value of -5 becomes 0.
        if (row.behind < 0 || row.behind > kSignalTopSpeed) {
            // The value is an aspect: the signal pass looks it up in the set again.
            int held = row.behind < 0 ? 0 : kSignalTopSpeed;
            ctx.RowProblem(plat::Format(Bi("aspectBehindの値%dは範囲外のため%dにしました（0～%d）。",
                                           "aspectBehind %d is out of range; set to %d (0 to %d)."),
                                        row.behind, held, kSignalTopSpeed));
            row.behind = held;
        }
        SignalSetFiller::Result r =
            filler.Row(row.set, row.lowest, row.behind, row.red, row.green, row.blue, row.name, row.file);
        if (r != SignalSetFiller::kStored) ctx.RowProblem(FillerProblem(r, row));
    }
    // A set record without aspect rows is kept, so the next save loses nothing.
    g_signalSetCount = std::max(g_signalSetCount, filler.LargestSet());
    return ctx.Close();
}

// ---- series ----------------------------------------------------------------------------------

const Column kSeriesCols[] = {
    IntCol<&Series::dataVersion>("dataVersion", "%4d").Since(kVersionCoupling),
    IntCol<&Series::cars>("cars", "%2d"),
    IntCol<&Series::length>("length", "%3d"),
    IntCol<&Series::doorCount>("doorCount", "%2d"),
    IntCol<&Series::doorWidth>("doorWidth", "%4d"),
    IntCol<&Series::capacity>("capacity", "%4d"),
    IntCol<&Series::maxLoadRate>("maxLoadRate", "%3d"),
    IntCol<&Series::maxSpeed>("maxSpeed", "%3d"),
    IntAtCol<&Series::electrification, 0>("NONELEC", "%1d").Since(kVersionCoupling),
    IntAtCol<&Series::electrification, 1>("DC600V", "%1d").Since(kVersionCoupling),
    IntAtCol<&Series::electrification, 2>("DC750V", "%1d").Since(kVersionCoupling),
    IntAtCol<&Series::electrification, 3>("DC1500V", "%1d").Since(kVersionCoupling),
    IntAtCol<&Series::electrification, 4>("AC20000V", "%1d").Since(kVersionCoupling),
    IntAtCol<&Series::electrification, 5>("AC25000V", "%1d").Since(kVersionCoupling),
    IntCol<&Series::gauge>("gauge", "%4d").Since(kVersionCoupling),
    IntAtCol<&Series::turnaroundTime, 0>("turnaroundTime[0]", "%2d").Since(kVersionCoupling, 30),
    IntAtCol<&Series::turnaroundTime, 1>("turnaroundTime[1]", "%2d").Since(kVersionCoupling, 60),
    IntAtCol<&Series::turnaroundTime, 2>("turnaroundTime[2]", "%2d").Since(kVersionCoupling, 75),
    IntAtCol<&Series::couplingTime, 0>("couplingTime[0]", "%2d").Since(kVersionCoupling, 40),
    IntAtCol<&Series::couplingTime, 1>("couplingTime[1]", "%2d").Since(kVersionCoupling, 60),
    IntAtCol<&Series::couplingTime, 2>("couplingTime[2]", "%2d").Since(kVersionCoupling, 80),
    IntAtCol<&Series::splittingTime, 0>("splittingTime[0]", "%2d").Since(kVersionCoupling, 40),
    IntAtCol<&Series::splittingTime, 1>("splittingTime[1]", "%2d").Since(kVersionCoupling, 60),
    IntAtCol<&Series::splittingTime, 2>("splittingTime[2]", "%2d").Since(kVersionCoupling, 80),
    IntCol<&Series::acceleration>("acceleration", "%4ld"),
    IntAtCol<&Series::serviceBrake, 0>("serviceBrake[0]", "%4ld"),
    IntAtCol<&Series::serviceBrake, 1>("serviceBrake[1]", "%4ld"),
    IntAtCol<&Series::serviceBrake, 2>("serviceBrake[2]", "%4ld"),
    IntCol<&Series::atcBrake>("atcBrake", "%4ld"),
    IntCol<&Series::emergencyBrake>("emergencyBrake", "%4ld"),
    IntCol<&Series::useCharacteristic>("useCharacteristic", "%1d").Since(kVersionShortNames),
    IntCol<&Series::accelerationCount>("accelerationCount", "%4d").Since(kVersionShortNames),
    IntCol<&Series::trainMass>("trainMass", "%3d").Since(kVersionShortNames),
    IntCol<&Series::motorCount>("motorCount", "%3d").Since(kVersionShortNames),
    DoubleCol<&Series::inertiaFactor>("inertiaFactor", "%5.3lf").SinceDouble(kVersionShortNames, 0.0),
    DoubleCol<&Series::resistanceA>("resistanceA", "%5.3lf").SinceDouble(kVersionShortNames, 0.0),
    DoubleCol<&Series::resistanceB>("resistanceB", "%6.4lf").SinceDouble(kVersionShortNames, 0.0),
    DoubleCol<&Series::resistanceC>("resistanceC", "%6.4lf").SinceDouble(kVersionShortNames, 0.0),
    DoubleCol<&Series::resistanceD>("resistanceD", "%6.4lf").SinceDouble(kVersionShortNames, 0.0),
    DoubleCol<&Series::curveResistance>("curveResistance", "%5.1lf").SinceDouble(kVersionShortNames, 0.0),
    IntCol<&Series::keepCount>("keepCount", "%2d").Since(kVersionUnits),
    IntAtCol<&Series::fileTime, 0>("fileTime[0]", "%4d").Since(kVersionUnits),
    IntAtCol<&Series::fileTime, 1>("fileTime[1]", "%2d").Since(kVersionUnits),
    IntAtCol<&Series::fileTime, 2>("fileTime[2]", "%2d").Since(kVersionUnits),
    IntAtCol<&Series::fileTime, 3>("fileTime[3]", "%2d").Since(kVersionUnits),
    IntAtCol<&Series::fileTime, 4>("fileTime[4]", "%2d").Since(kVersionUnits),
    IntAtCol<&Series::fileTime, 5>("fileTime[5]", "%2d").Since(kVersionUnits),
    IntCol<&Series::runningSoundSpeed>("runningSoundSpeed", "%3d").Since(kVersionUnits, 90),
    TextCol<&Series::shortName>("shortName"),
    TextCol<&Series::name>("name"),
    TextCol<&Series::image>("image"),
    TextCol<&Series::image16>("image16").SinceText(kVersionSeriesIcons).NoComma(),
};

using SeriesSound = char (Series::*)[256];
struct SoundGroup {
    const char* group;
    SeriesSound field;
};
// The sounds are not columns of the series section. They are looked up as sound entries, with the
// group given here and a key made from the series index.
const SoundGroup kSeriesSounds[] = {
    {"ドア開", &Series::doorOpenSound}, {"ドア閉", &Series::doorCloseSound}, {"ＡＴＣ", &Series::atcSound},
    {"ポイント", &Series::pointSound}, {"走行音", &Series::runningSound}, {"ＢＶＥ", &Series::bveSound},
};

// Completes a series after its columns are read, with the values that don't come from the row: the
// sounds and the curve limit count.
void SeriesAfterRow(ReadContext& ctx, int index, void* record) {
    Series* s = static_cast<Series*>(record);
    // No column holds this count. It stays 0 until ReadCurveLimitTables finds a table for the
    // series.
    s->curveLimitCount = 0;
    if (ctx.version >= kVersionTargets) {
        const std::string key = plat::Format("series_%d", index);
        // The length 256 must match the array size in SeriesSound, which all the sound fields
        // share.
        for (const SoundGroup& g : kSeriesSounds) ReadSoundEntry(g.group, key.c_str(), "", s->*g.field, 256);
    } else {
        // Before the series had sounds of their own they took the defaults.
        for (const SoundGroup& g : kSeriesSounds) (s->*g.field)[0] = '\0';
        plat::CopyText(s->doorOpenSound, g_doorOpenSound);
        plat::CopyText(s->doorCloseSound, g_doorCloseSound);
    }
}

const IndexedTable kSeriesTable = [] {
    IndexedTable t{};
    t.section = kSecSeries;
    t.indexFormat = "%2d";
    t.columns = kSeriesCols;
    t.firstWritten = 0;
    t.skipZero = false;
    t.count = &g_seriesCount;
    t.capacity = [] { return kSeriesMax; };
    t.record = [](int i) -> void* { return &g_series[i]; };
    // Every slot is initialised, also those the file has no row for, so no figures of the previous
    // data remain behind the new count.
    t.beforeRead = [](ReadContext&) {
        for (Series& s : g_series) InitSeries(&s);
    };
    t.afterRow = &SeriesAfterRow;
    return t;
}();

// ---- the tables of every series --------------------------------------------------------------

struct PairTableKind {
    int slot;
    std::string (*name)(int series);
    const char* xFormat;
    const char* yFormat;
    SeriesPair* Series::*table;
    int Series::*count;
};
// A kind binds the file name, the number formats and the Series members, so one writer and one
// reader serve both tables without telling them apart.
const PairTableKind kAccelerationKind = {kSlotSeriesAccelerationTables, &AccelerationTableName, "%6d", "%3d",
                                         &Series::accelerationTable, &Series::accelerationCount};
const PairTableKind kCurveLimitKind = {kSlotSeriesCurveLimitTables, &CurveLimitTableName, "%4d", "%3d",
                                       &Series::curveLimitTable, &Series::curveLimitCount};

// The highest series index that can be used, 0 when there are no series. Loops from 1 up to it
// then do nothing.
int LiveSeries() { return std::min(g_seriesCount, kSeriesMax - 1); }

bool WritePairTables(WriteContext& ctx, const PairTableKind& kind) {
    for (int i = 1; i <= LiveSeries(); ++i) {
        // The marker is written even for a series without a table, which leaves it an empty
        // section.
        ctx.MarkerName(kind.name(i).c_str());
        const SeriesPair* t = g_series[i].*kind.table;
        // A table carries its own end, a pair with both values 0; the stored count is not
        // consulted. A pair such as 0,35 is still data and is written.
        for (; t && (t->x != 0 || t->y != 0); ++t) {
            ctx.Int(kind.xFormat, t->x);
            ctx.Int(kind.yFormat, t->y);
            ctx.EndRow();
        }
    }
    return true;
}

// The folder the sections of the file were split into: the header's.
std::string SectionFolder() {
    // The folder keeps its closing backslash, so a table name can be appended directly:
    // dir\header.csv gives dir\. Without a backslash the result is empty and the names stay
    // relative.
    const char* header = g_sectionPaths[kSecHeader];
    const char* slash = plat::FindLastBackslash(header);
    return slash ? std::string(header, static_cast<std::size_t>(slash - header) + 1) : std::string();
}

// Reads one file per series from the section folder. A missing or empty table is normal and leaves
// the count at 0, but a file that has lines and can't be opened or closed properly ends the read
// with false.
bool ReadPairTables(ReadContext& ctx, const PairTableKind& kind) {
    const std::string folder = SectionFolder();
    for (int i = 1; i <= LiveSeries(); ++i) {
        Series& s = g_series[i];
        const std::string name = kind.name(i);
        const std::string path = folder + name;
        const int n = CountFileLinesReporting(path.c_str(), nullptr);
        // Reset before the file is looked at, so an accelerationCount read from the series row
        // gives way to the number of pairs really loaded.
        s.*kind.count = 0;
        if (n <= 0) continue;
        if (!ctx.OpenPath(path.c_str(), name.c_str())) return false;
        std::vector<SeriesPair> pairs;
        pairs.reserve(static_cast<std::size_t>(n));
        while (ctx.Next() && static_cast<int>(pairs.size()) < n) {
            SeriesPair p{ctx.Int(0), ctx.Int(1)};
            if (p.x == 0 && p.y == 0) {
                // {0, 0} ends a table: stored, it would hide every later pair.
                ctx.RowProblem(Bi("値が0,0の行は読み込みません。", "a 0,0 row is skipped."));
                continue;
            }
            pairs.push_back(p);
        }
        if (!ctx.Close()) return false;
        if (pairs.empty()) continue;
        // One element more than the pairs, for the 0,0 end that the writer looks for: 3 pairs take
        // 4 elements while the count says 3. The series holds the array as a plain pointer from
        // new[], so it has to be released with delete[].
        auto* table = new SeriesPair[pairs.size() + 1];
        std::copy(pairs.begin(), pairs.end(), table);
        table[pairs.size()] = SeriesPair{0, 0};
        s.*kind.table = table;
        s.*kind.count = static_cast<int>(pairs.size());
    }
    return true;
}

bool WriteAccelerationTables(WriteContext& ctx) { return WritePairTables(ctx, kAccelerationKind); }
bool WriteCurveLimitTables(WriteContext& ctx) { return WritePairTables(ctx, kCurveLimitKind); }
bool ReadAccelerationTables(ReadContext& ctx) {
    // Done here alone, before the first of the two kinds is read. Repeated in ReadCurveLimitTables
    // it would take away the acceleration tables just loaded.
    FreeAllSeriesTables();
    return ReadPairTables(ctx, kAccelerationKind);
}
bool ReadCurveLimitTables(ReadContext& ctx) { return ReadPairTables(ctx, kCurveLimitKind); }

// The line of every train and unit row read, 0 for a record no row filled: one row at a high
// index grows its table past many such records, and a link to one of them names nothing real.
std::vector<int> g_trainRowLines, g_unitRowLines;

// Remembers the file line of row i, growing the list with zeros. After rows 1 and 5 the entries 2
// to 4 are still 0, which marks them as gaps.
void NoteRowLine(std::vector<int>& lines, const ReadContext& ctx, int i) {
    // A negative index would turn into a huge size in the casts below.
    if (i < 0) return;
    if (lines.size() <= static_cast<std::size_t>(i)) lines.resize(static_cast<std::size_t>(i) + 1, 0);
    lines[static_cast<std::size_t>(i)] = ctx.LineNumber();
}

// Gives 0 for index 0, for a gap and for an index past the list, so callers need no bounds check
// of their own.
int RowLine(const std::vector<int>& lines, int i) {
    return i > 0 && static_cast<std::size_t>(i) < lines.size() ? lines[static_cast<std::size_t>(i)] : 0;
}

// ---- train -----------------------------------------------------------------------------------

const Column kTrainCols[] = {
    IntCol<&Train::diagram>("diagram", "%3d").Ref(kDiagramSignedRef),
    IntCol<&Train::headRail>("headRail", "%3d").Ref(kRailRef),
    IntCol<&Train::firstUnit>("firstUnit", "%3d").Since(kVersionUnits).Ref(kUnitRef),
    IgnoredCol("oldUnitSeries", "%3d").Since(kVersionTableKeys).Until(kVersionUnits),
    IgnoredCol("old3").Until(kVersionTableKeys),
    IgnoredCol("old4").Until(kVersionTableKeys),
    IgnoredCol("old5").Until(kVersionTableKeys),
    TextCol<&Train::name>("name"),
};
// Rows older than kVersionUnits have no firstUnit, so the index, diagram and headRail take fields
// 0 to 2 and the old series is field 3.
static_assert(kTrainOldSeriesColumn == 3, "the old series column of the train rows");


const IndexedTable kTrainTable = [] {
    IndexedTable t{};
    t.section = kSecTrain;
    t.indexFormat = "%2d";
    t.columns = kTrainCols;
    t.firstWritten = 0;
    t.skipZero = true;
    t.count = &g_trainCount;
    t.capacity = [] { return CapacityOf(g_trains, g_trainCapacity); };
    t.record = [](int i) -> void* { return &g_trains[i]; };
    t.grow = [](int i) { GrowTrainTable(StepGrowth(i, CapacityOf(g_trains, g_trainCapacity))); };
    // Works out the memory a growth would take. It must use the same StepGrowth call as grow
    // above, or the size checked would not be the size allocated; cap - 1 is the last index the
    // table holds now.
    t.growBytes = [](int i) {
        const int cap = CapacityOf(g_trains, g_trainCapacity);
        return GrowthBytes(&StructSizes::Train, cap - 1, StepGrowth(i, cap));
    };
    t.growLimit = kMaxStructSize;
    t.beforeRead = [](ReadContext&) {
        // The loaded units belong to the trains being replaced, so their count falls with them.
        // Both line lists are cleared here too, and the unit table relies on that, having no
        // beforeRead of its own.
        g_unitCount = 0;
        g_trainRowLines.clear();
        g_unitRowLines.clear();
    };
    t.afterRow = [](ReadContext& ctx, int i, void* record) {
        NoteRowLine(g_trainRowLines, ctx, i);
        Train* train = static_cast<Train*>(record);
        // An index without a rail places nothing; the reference check clears it.
        PlaceTrainOnRail(train, train->headRail);
    };
    return t;
}();

// ---- unit ------------------------------------------------------------------------------------

enum { kUnitSeriesCol = 4 };
// CheckConsistLinks picks train, prevUnit and nextUnit by their positions 1 to 3, so a change in
// the column order must be carried over there.
const Column kUnitCols[] = {
    IntCol<&Unit::diagram>("diagram", "%3d").Since(kVersionCoupling).Ref(kDiagramRef),
    IntCol<&Unit::train>("train", "%3d").Ref(kTrainRef),
    IntCol<&Unit::prevUnit>("prevUnit", "%3d").Ref(kUnitRef),
    IntCol<&Unit::nextUnit>("nextUnit", "%3d").Ref(kUnitRef),
    // Checked after the section, with the question the user answers.
    IntCol<&Unit::series>("series", "%3d"),
    TextCol<&Unit::name>("name"),
};

// A link kept as read that names a record no row of its section filled.
void CheckLinkToARow(ReadContext& ctx, const char* section, int line, const char* field, int target,
                     const std::vector<int>& targetLines, const char* targetSection) {
    // A link of 0 or less names nothing and passes. The link itself is left alone; only a problem
    // is reported.
    if (target <= 0 || RowLine(targetLines, target) != 0) return;
    ctx.LineProblem(section, line,
                    plat::Format(Bi("%sの%dに当たる行が%sにありません。", "%s %d has no row in %s."), field, target,
                                 targetSection));
}

// The links among trains, units and rails, checked before anything walks the consists.
void CheckConsistLinks(ReadContext& ctx) {
    // Both slices start at 1 to leave out the diagram, which is no link among trains, units and
    // rails.
    const ColumnList trainLinks(kTrainCols + 1, 2);  // headRail, firstUnit
    const ColumnList unitLinks(kUnitCols + 1, 3);    // train, prevUnit, nextUnit
    for (int i = 1; i <= g_trainCount && i < CapacityOf(g_trains, g_trainCapacity); ++i)
        ValidateColumnRefs(ctx, "train.csv", i, trainLinks, &g_trains[i]);
    for (int i = 1; i <= g_unitCount && i < CapacityOf(g_units, g_unitCapacity); ++i)
        ValidateColumnRefs(ctx, "unit.csv", i, unitLinks, &g_units[i]);
    if (ctx.version < kVersionUnits) return;  // the units were made from the trains
    // Links outside the tables were handled by the loops above. This pass finds those that lie
    // inside but point at a gap, such as unit 4 when the file has rows 1, 2 and 7. Records that
    // are gaps themselves are skipped, as they have no line to report.
    for (int i = 1; i <= g_trainCount && i < CapacityOf(g_trains, g_trainCapacity); ++i)
        if (const int line = RowLine(g_trainRowLines, i))
            CheckLinkToARow(ctx, "train.csv", line, "firstUnit", g_trains[i].firstUnit, g_unitRowLines, "unit.csv");
    for (int i = 1; i <= g_unitCount && i < CapacityOf(g_units, g_unitCapacity); ++i)
        if (const int line = RowLine(g_unitRowLines, i)) {
            const Unit& u = g_units[i];
            CheckLinkToARow(ctx, "unit.csv", line, "train", u.train, g_trainRowLines, "train.csv");
            CheckLinkToARow(ctx, "unit.csv", line, "prevUnit", u.prevUnit, g_unitRowLines, "unit.csv");
            CheckLinkToARow(ctx, "unit.csv", line, "nextUnit", u.nextUnit, g_unitRowLines, "unit.csv");
        }
}

// Asks the user about each unit whose series is not among the loaded ones. With 5 series and a
// larger array, a unit of series 7 gets 5 on Yes and keeps 7 on No, while series -1 becomes 5 on
// either answer.
void CheckUnitSeries(ReadContext& ctx) {
    for (int i = 1; i <= g_unitCount && i < CapacityOf(g_units, g_unitCapacity); ++i) {
        Unit& u = g_units[i];
        if (u.series >= 0 && u.series <= g_seriesCount) continue;
        int answer = plat::MessageBox(
            ctx.window,
            plat::Format("編成データが不正です。\n%s編成の形式情報を自動修正します。\nよろしいですか？\n", u.name).c_str(),
            kReadWarning, plat::MB_YESNO | plat::MB_ICONQUESTION);
        if (answer == plat::IDYES) {
            u.series = LiveSeries();
        } else if (u.series < 0 || u.series >= kSeriesMax) {
            // Kept as it is, the index would lie outside the series array.
            ctx.RecordProblem("unit.csv", i,
                              plat::Format(Bi("形式%dは範囲外のため%dにしました。", "series %d is out of range; set to %d."),
                                           u.series, LiveSeries()));
            u.series = LiveSeries();
        }
    }
}

}  // namespace

// The order matters: links are checked and series settled before the hooks run, since these may
// walk the consists and use the series of each unit.
void FinishUnitSection(ReadContext& ctx) {
    CheckConsistLinks(ctx);
    CheckUnitSeries(ctx);
    if (g_diaTableHooks.recalcTrainPerformance) g_diaTableHooks.recalcTrainPerformance();
    if (ctx.version < kVersionUnits && g_countSeriesUseHook) g_countSeriesUseHook();
}

// Runs a step that may merge and renumber the live series, then carries the new numbers into the
// loaded snapshot, whose units and dias still use the file's. If series 2 is merged into 1 and 3
// moves down to 2, a snapshot unit of series 3 is matched by its figures and gets 2.
void FollowSeriesOfRead(Snapshot* loaded, const std::function<void()>& step) {
    if (!step) return;
    // Without snapshot units the step runs alone, with no copies made.
    if (!loaded || !loaded->units) {
        step();
        return;
    }
    // The series as the file numbers them; afterwards a unit's series is the one that has the
    // same figures and names (the first such, as merging keeps the first of identical ones).
    const int last = LiveSeries();
    // One element more than the series, so that the index is the series number; element 0 is not
    // used. The copies must be taken before the step changes the live array.
    std::unique_ptr<Series[]> before(new Series[static_cast<std::size_t>(last) + 1]);
    for (int i = 1; i <= last; ++i) CopySeries(&before[i], &g_series[i]);
    // A merge also hands the dias of the merged series' velocity type to the type it keeps, and
    // the later types move down: a type of the running state's dias takes the number the live
    // dias that had it have now (one no live dia has keeps its place).
    const int dias = g_diagrams ? std::min(g_diagramCount, g_diagramCapacity - 1) : 0;
    // With a capacity of 0 the number of dias comes out as -1, so it is raised to 0 before sizing
    // the list.
    std::vector<int> velocityWas(static_cast<std::size_t>(std::max(dias, 0)) + 1, 0);
    for (int d = 1; d <= dias; ++d) velocityWas[d] = g_diagrams[d].velocity;
    step();
    for (int u = 1; u <= loaded->unitCount; ++u) {
        int& series = loaded->units[u].series;
        // 0 and numbers beyond the copied series have nothing to be compared with and stay as they
        // are. The same goes for a series that finds no match below.
        if (series < 1 || series > last) continue;
        for (int n = 1; n <= LiveSeries(); ++n)
            if (SeriesIdentical(&before[series], &g_series[n])) {
                // The loop has to end here: series refers to the unit's own field, so another
                // comparison would look up the copy under the new number.
                series = n;
                break;
            }
    }
    // -1 stands for a type that no live dia had before the step; such a type keeps its number in
    // the snapshot.
    std::vector<int> velocityNow(kVelocitySlots, -1);
    for (int d = 1; d <= dias; ++d) {
        const int v = velocityWas[d];
        // The first live dia of a type decides its new number. If dia 2 had type 4 and now has 3,
        // every snapshot dia of type 4 gets 3.
        if (v >= 1 && v < kVelocitySlots && velocityNow[v] < 0) velocityNow[v] = g_diagrams[d].velocity;
    }
    for (int d = 1; loaded->diagrams && d <= loaded->diagramCount; ++d) {
        int& v = loaded->diagrams[d].velocity;
        // Each dia is looked up once by its old number, so with 5 to 4 and 4 to 3 in the list a
        // dia of type 5 ends at 4, not 3.
        if (v >= 1 && v < kVelocitySlots && velocityNow[v] >= 0) v = velocityNow[v];
    }
}

// Takes the data FinishUnitSection leaves out, from kVersionUnits on, so that the snapshot read
// along with it follows the new series numbers.
void CountSeriesUseOfRead(ReadContext& ctx) {
    if (ctx.version < kVersionUnits) return;
    FollowSeriesOfRead(ctx.loadedSnapshot, g_countSeriesUseHook);
}

namespace {

const IndexedTable kUnitTable = [] {
    IndexedTable t{};
    t.section = kSecUnit;
    t.indexFormat = "%2d";
    t.columns = kUnitCols;
    t.firstWritten = 0;
    t.skipZero = true;
    t.count = &g_unitCount;
    t.capacity = [] { return CapacityOf(g_units, g_unitCapacity); };
    t.record = [](int i) -> void* { return &g_units[i]; };
    t.grow = [](int i) { GrowUnitTable(StepGrowth(i, CapacityOf(g_units, g_unitCapacity))); };
    t.growBytes = [](int i) {
        const int cap = CapacityOf(g_units, g_unitCapacity);
        return GrowthBytes(&StructSizes::Unit, cap - 1, StepGrowth(i, cap));
    };
    t.growLimit = kMaxStructSize;
    t.afterRow = [](ReadContext& ctx, int i, void*) { NoteRowLine(g_unitRowLines, ctx, i); };
    // Runs after the last row, because prevUnit and nextUnit may name units further down the
    // section.
    t.afterRead = &FinishUnitSection;
    return t;
}();

// Row 0 of a table that is not there.
const Train& BlankTrain() {
    // A static object starts zeroed and lives on, so WriteRows can hold a reference to it.
    static Train t{};
    return t;
}
const Unit& BlankUnit() {
    static Unit u{};
    return u;
}

// ---- sections -----------------------------------------------------------------------------------

bool WriteTrains(WriteContext& ctx) { return WriteTrainSection(ctx, ctx.timetable.trains, ctx.timetable.trainCount); }
bool WriteUnits(WriteContext& ctx) { return WriteUnitSection(ctx, ctx.timetable.units, ctx.timetable.unitCount); }

// Writes rows 0 to count inclusive, so a count of 3 gives 4 rows. Records and the blank share the
// type R, which lets trains and units use the same loop.
template <class R>
void WriteRows(WriteContext& ctx, int section, const char* indexFormat, ColumnList columns, const R* records,
               int count, const R& blank) {
    ctx.Marker(section);
    // Without a table the count is ignored and a single row 0 is written from the blank record.
    if (!records) count = 0;
    for (int i = 0; i <= count; ++i) {
        ctx.Int(indexFormat, i);
        WriteColumns(ctx, columns, records ? &records[i] : &blank);
        ctx.EndRow();
    }
}

}  // namespace

bool WriteTrainSection(WriteContext& ctx, const Train* trains, int count) {
    WriteRows(ctx, kSecTrain, kTrainTable.indexFormat, kTrainCols, trains, count, BlankTrain());
    return true;
}

bool WriteUnitSection(WriteContext& ctx, const Unit* units, int count) {
    WriteRows(ctx, kSecUnit, kUnitTable.indexFormat, kUnitCols, units, count, BlankUnit());
    return true;
}

// The arrays are local to this file; these lists let other code use the same columns. The signal
// rows hold every column, while the other lists start after the record index.
const ColumnList kSignalSetColumns = kSignalSetCols;
const ColumnList kSignalColumns = kSignalCols;
const ColumnList kSeriesColumns = kSeriesCols;
const ColumnList kTrainColumns = kTrainCols;
const ColumnList kUnitColumns = kUnitCols;

void RegisterTrainSections() {
    // Data from before the signal sets has no such section; its set count comes from the rows
    // ReadSignals stores.
    RegisterSection(CustomSection(kSecSignalSet, kVersionSignalSets, &WriteTable<kSignalSetTable>, &ReadTable<kSignalSetTable, kSecSignalSet>,
                         nullptr));
    RegisterSection(CustomSection(kSecSignal, kAnyVersion, &WriteSignals, &ReadSignals, nullptr));
    RegisterSection(
        CustomSection(kSecSeries, kAnyVersion, &WriteTable<kSeriesTable>, &ReadTable<kSeriesTable, kSecSeries>, nullptr));
    RegisterSection(CustomSection(kSlotSeriesAccelerationTables, kVersionShortNames, &WriteAccelerationTables, &ReadAccelerationTables, nullptr));
    RegisterSection(CustomSection(kSlotSeriesCurveLimitTables, kVersionShortNames, &WriteCurveLimitTables, &ReadCurveLimitTables, nullptr));
    // Trains and units are written by their own functions, which take the context's tables, but
    // are read and validated through the IndexedTable descriptions.
    RegisterSection(
        CustomSection(kSecTrain, kAnyVersion, &WriteTrains, &ReadTable<kTrainTable, kSecTrain>, &ValidateTable<kTrainTable>));
    RegisterSection(CustomSection(kSecUnit, kVersionUnits, &WriteUnits, &ReadTable<kUnitTable, kSecUnit>, &ValidateTable<kUnitTable>));
}

}  // namespace storage
