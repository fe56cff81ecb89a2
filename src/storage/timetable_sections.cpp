/*
 * Defines the rows of the timetable sections of a dia file and registers how each section is
 * written, read and checked. Sections with one row per numbered record are a column list plus an
 * IndexedTable handed to shared templates; events, running times, stop times and passenger demands
 * have their own loops, which parse a line into a row, check its references and times, and then
 * store it in the global tables. Order matters: d_event rows need the lists made while the
 * diagrams are read, and require_time rows are checked against the velocity count. A faulty row is
 * reported and skipped or kept, while the rest of the section is still read.
 */
#include "storage/timetable_sections.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/dmode.h"
#include "model/passenger.h"
#include "model/rail.h"
#include "model/series.h"
#include "services/shell_settings.h"
#include "model/station.h"
#include "model/target.h"
#include "platform/text/cp932.h"
#include "storage/data_versions.h"
#include "storage/map_sections.h"
#include "storage/table_alloc.h"

namespace storage {

namespace {

// A limit is the highest valid index, not a number of records, as record 0 exists too. These are
// functions because the counts change while a file is read; a table that is not allocated gives 0
// whatever its count says.
int DiagramLimit() { return g_diagrams ? g_diagramCount : 0; }
int TargetLimit() { return g_targets ? g_targetCount : 0; }
// A fixed array of kDTypeSlots entries has the indices 0 to kDTypeSlots - 1, so the last slot is
// the limit, however many are in use.
int DTypeSlotLimit() { return kDTypeSlots - 1; }
int DPatternSlotLimit() { return kDPatternSlots - 1; }
int VelocitySlotLimit() { return kVelocitySlots - 1; }
int SeriesSlotLimit() { return kSeriesMax - 1; }

}  // namespace

const RefTarget kDiagramRef = {"Diagram", &DiagramLimit, false};
const RefTarget kDiagramSignedRef = {"Diagram", &DiagramLimit, true};
// Negative: an automatic destination whose last search found no stop.
const RefTarget kDestTargetRef = {"Target", &TargetLimit, true};
// The fixed arrays: any slot of the array is a record (an unused one is empty).
const RefTarget kDTypeSlotRef = {"DType", &DTypeSlotLimit, false};
const RefTarget kDPatternSlotRef = {"DPattern", &DPatternSlotLimit, false};
const RefTarget kVelocitySlotRef = {"Velocity", &VelocitySlotLimit, false};

namespace {

const RefTarget kSeriesSlotRef = {"Series", &SeriesSlotLimit, false};

// Capacity of a table that may not be allocated: a null base counts as 0 entries, so a capacity
// left over from a freed table is not relied on.
template <class K>
int CapacityOf(K* base, int capacity) {
    return base ? capacity : 0;
}

// Seconds from hours, minutes and seconds of a row; false when they leave the int range.
bool ComposeTime(int hours, int minutes, int seconds, int* out) {
    // Summed in 64 bits, as the fields come straight from the file: 596524 hours are 2147486400
    // seconds, past INT_MAX, and would overflow an int. The fields themselves are not limited, so
    // 0:90:00 gives 5400 and a negative part is subtracted.
    const int64_t t = static_cast<int64_t>(hours) * 3600 + static_cast<int64_t>(minutes) * 60 + seconds;
    if (t < INT_MIN || t > INT_MAX) return false;
    *out = static_cast<int>(t);
    // *out is written only on success; after false the caller still has its old value and must not
    // store the row.
    return true;
}

// The text says that the row is skipped, so a caller that reports it must drop the row as well.
std::string TimeProblem() {
    return Bi("時刻が範囲外です。この行は読み込みません。", "the time is out of range; the row is skipped.");
}

// Only a line with no characters at all counts as blank; one holding spaces goes on to the column
// reader.
bool BlankLine(const ReadContext& ctx) { return ctx.Line()[0] == '\0'; }

// ---- diagram ---------------------------------------------------------------------------------

enum { kDiagramOldCrewCol = 6, kDiagramCrewCol = 7 };
// The entries stand in the order of the fields in a row. oldCrew and crew are entries 6 and 7, the
// numbers held by the enum above, so a column inserted before them has to move both. Their version
// bounds meet at kVersionTargets, so a row has one of them and not both.
const Column kDiagram[] = {
    IntCol<&Diagram::direction>("direction", "%d"),
    IntCol<&Diagram::destTarget>("destTarget", "%2d").Since(kVersionRouteLevers).Ref(kDestTargetRef),
    IntCol<&Diagram::reserved2>("reserved2", "%1d").Since(kVersionRouteLevers),
    IntCol<&Diagram::reserved3>("reserved3", "%1d").Since(kVersionRouteLevers),
    IntCol<&Diagram::serialOrder>("serialOrder", "%3d").Since(kVersionRouteLevers),
    IntCol<&Diagram::nextDiagram>("nextDiagram", "%3d").Ref(kDiagramRef),
    IgnoredCol("oldCrew", "%1d").Until(kVersionTargets),
    IntCol<&Diagram::crew>("crew", "%1d").Since(kVersionTargets, 1),
    // Before 1010 the type is one lower (the row fixup below).
    IntCol<&Diagram::dType>("dType", "%2d").Ref(kDTypeSlotRef),
    IntCol<&Diagram::patternTemplate>("patternTemplate", "%2d").Since(kVersionPatterns).Ref(kDPatternSlotRef),
    IntCol<&Diagram::appliedPattern>("appliedPattern", "%2d").Since(kVersionPatterns).Ref(kDPatternSlotRef),
    IntCol<&Diagram::patternChanged>("patternChanged", "%1d").Since(kVersionPatterns, 1),
    IntCol<&Diagram::velocity>("velocity", "%2d").Since(kVersionUnits, 1).Ref(kVelocitySlotRef),
    IntCol<&Diagram::reserved12>("reserved12", "%1d").Since(kVersionDiagramReserve, 1),
    IntCol<&Diagram::coupledApplyAll>("coupledApplyAll", "%1d").Since(kVersionRouteLevers, 1),
    IntCol<&Diagram::frontCoupled>("frontCoupled", "%3d").Since(kVersionCoupling).Ref(kDiagramRef),
    IntCol<&Diagram::rearCoupled>("rearCoupled", "%3d").Since(kVersionCoupling).Ref(kDiagramRef),
    IntCol<&Diagram::reserved16>("reserved16", "%3d").Since(kVersionEventSeconds),
    IntCol<&Diagram::carNumber>("carNumber", "%3d").Since(kVersionEventSeconds),
    TextCol<&Diagram::trainNumber>("trainNumber"),
    TextCol<&Diagram::destText>("destText"),
    TextCol<&Diagram::nickname>("nickname").SinceText(kVersionEventSeconds),
    TextCol<&Diagram::remarks>("remarks").SinceText(kVersionEventSeconds),
};

// The size comes from the same StepGrowth call as in DiagramGrowthBytes; change both together, or
// the memory weighed is not the memory asked for.
void GrowDiagrams(int i) { GrowDiagramTable(StepGrowth(i, CapacityOf(g_diagrams, g_diagramCapacity))); }

std::uint64_t DiagramGrowthBytes(int i) {
    const int cap = CapacityOf(g_diagrams, g_diagramCapacity);
    // A size of n stands for n + 1 records, hence cap - 1. Without a table this is -1, which
    // TableBytes counts as 0 bytes, so the whole new table is weighed.
    return GrowthBytes(&StructSizes::Diagram, cap - 1, StepGrowth(i, cap));
}

// Finishes a diagram once its columns are read. The fields set to 0 have no column in kDiagram, so
// nothing in the file would replace what the record held before; a negative editLink left there
// could keep the diagram from being written again (IsWrittenDiagram). The event list allocated
// last is what lets ReadDEvents accept rows for this diagram.
void DiagramAfterRow(ReadContext& ctx, int, void* record) {
    Diagram* d = static_cast<Diagram*>(record);
    d->unit = d->editLink = d->editMark = d->sourceDiagram = d->editSpare = 0;
    d->splitFrom = d->splitRear = d->coupleOnto = d->coupleRear = 0;
    if (ctx.version < kVersionTargets) d->dType += 1;
    AllocDEventList(d);
}

// Describes the diagram section to the shared reader and validator. The table is allocated and may
// grow, so its record and capacity are looked up through functions at each use; a stored pointer
// would go stale when the table moves. Writing goes through WriteDiagramSection instead, which can
// take its diagrams from another array.
const IndexedTable kDiagramTable = [] {
    IndexedTable t{};
    t.section = kSecDiagram;
    t.indexFormat = "%3d";
    t.columns = kDiagram;
    t.firstWritten = 0;
    t.skipZero = true;
    t.count = &g_diagramCount;
    t.capacity = [] { return CapacityOf(g_diagrams, g_diagramCapacity); };
    t.record = [](int i) -> void* { return &g_diagrams[i]; };
    t.grow = &GrowDiagrams;
    t.growBytes = &DiagramGrowthBytes;
    t.growLimit = kMaxStructSize;
    t.afterRow = &DiagramAfterRow;
    return t;
}();

// ---- d_event ---------------------------------------------------------------------------------

struct EventRow {
    int diagram;
    int rail;
    int time;
    // Filled only from rows older than kVersionEventSeconds, which give a clock time; ReadEventRow
    // turns the three into time, the one field that is stored.
    int hours;
    int minutes;
    int seconds;
    int kind;
};

// An index into kDEvent that counts every entry, including those a given version leaves out:
// diagram 0, oldSpare 1, rail 2, time 3, the clock time 4 to 6, kind 7. This and kEventKindCol
// must follow any change to the list.
enum { kEventTimeCol = 3 };
const Column kDEvent[] = {
    IntCol<&EventRow::diagram>("diagram", "%2d"),
    IgnoredCol("oldSpare").Until(kVersionEventSeconds),
    IntCol<&EventRow::rail>("rail", "%3d").Ref(kRailRef),
    IntCol<&EventRow::time>("time", "%05d").Since(kVersionEventSeconds),
    IntCol<&EventRow::hours>("hours", "%2d").Until(kVersionEventSeconds),
    IntCol<&EventRow::minutes>("minutes", "%02d").Until(kVersionEventSeconds),
    IntCol<&EventRow::seconds>("seconds", "%02d").Until(kVersionEventSeconds),
    IntCol<&EventRow::kind>("kind", "%d"),
};

// The kinds a dia file holds: never a header (13), which no writer writes, nor the running-time
// key of a coupling arrival (6).
bool IsStoredEventKind(int kind) {
    return kind >= DEV_END && kind <= DEV_ADJUSTMENT && kind != DEV_COUPLING_ARRIVAL;
}

// The index test comes first, so a diagram number from the file that is out of range is never used
// as a subscript.
bool HasEventList(int d) {
    return IsDiagramIndex(d) && g_diagrams[d].events;
}

enum { kEventKindCol = 7 };

// Parses the current line into *row and brings the time to seconds whatever the version. False
// means that the row must not be stored; with report false the same decision is made without a
// message.
bool ReadEventRow(ReadContext& ctx, EventRow* row, bool report) {
    *row = EventRow{};
    const Column* missing = ReadColumnsQuietly(ctx, kDEvent, row, 0);
    if (missing == &kDEvent[kEventKindCol]) {
        // Read as 0 the kind would end the diagram's list and drop the rest of its timetable.
        if (report)
            ctx.RowProblem(Bi("kindの欄がありません。この行は読み込みません。", "the kind field is missing; the row is skipped."));
        return false;
    }
    // A missing field other than kind does not cost the row: the problem is reported and reading
    // goes on with 0.
    if (missing && report)
        ctx.RowProblem(plat::Format(Bi("%sの欄がありません。0として読み込みます。", "the %s field is missing; it is read as 0."),
                                    missing->name));
    // When the version has no time column, the seconds come from the clock fields: 5, 30, 15
    // becomes 19815. Newer rows already hold time, and composing it from the three zero fields
    // would wipe it out.
    if (!kDEvent[kEventTimeCol].InRows(ctx.version) &&
        !ComposeTime(row->hours, row->minutes, row->seconds, &row->time)) {
        if (report) ctx.RowProblem(TimeProblem());
        return false;
    }
    return true;
}

// Both passes of the event rows in one: the first frees every diagram that lies before an
// indexed one and has no rows, the second stores the rows into the lists. Neither looks at what
// the other changes (the first only the lists' presence, which storing keeps; the second not the
// directions), so one reading gives what two give.
bool ReadDEvents(ReadContext& ctx) {
    if (!ctx.Open(kSecDEvent)) return false;
    // The lowest diagram index not yet passed by the rows. With rows for diagrams 1 and 4 only,
    // row 1 moves n to 2; row 4 then sets the direction of 2 and 3 to 0 and moves n to 5. Diagrams
    // after the last one with rows are not touched.
    int n = 1;
    int current = 0, pos = 0;
    // Every dia's list grows as its rows come; the trains are looked over once for all of them.
    DEventListBatch lists;
    while (ctx.Next()) {
        EventRow row;
        if (BlankLine(ctx) || !ReadEventRow(ctx, &row, true)) continue;
        // This stands before the rail check on purpose of order: a row refused below for its rail
        // still counts as a row of its diagram, and the diagrams before it are still passed over.
        if (HasEventList(row.diagram)) {
            for (int j = n; j < row.diagram; ++j)
                if (g_diagrams[j].direction != 0) g_diagrams[j].direction = 0;
            n = std::max(n, row.diagram + 1);
        }
        // Index 0 is what WriteEventRows puts in its placeholder row when there are no diagrams,
        // so it is dropped without a message.
        if (row.diagram == 0) continue;
        if (!HasEventList(row.diagram)) {
            ctx.RowProblem(plat::Format(Bi("ダイヤ%dはdiagramにありません。この行は読み込みません。",
                                           "diagram %d is not in the diagram section; the row is skipped."),
                                        row.diagram));
            continue;
        }
        if (!RefIsValid(kRailRef, row.rail)) {
            ctx.RowProblem(plat::Format(Bi("レール%dはありません。この行は読み込みません。",
                                           "rail %d does not exist; the row is skipped."),
                                        row.rail));
            continue;
        }
        // Kept as read; a kind no list holds shows only later, as a train that stops for good.
        if (!IsStoredEventKind(row.kind))
            ctx.RowProblem(plat::Format(Bi("kind %dはイベントの種類（0～5、7、8）ではありません。列車はこのイベントを走れません。",
                                           "kind %d is no event kind (0 to 5, 7, 8); a train cannot run this event."),
                                        row.kind));
        // Rows of a diagram that come again after another diagram's start its list anew.
        if (row.diagram != current) {
            // Set only once a row has passed the checks; a skipped row of another diagram in
            // between does not restart the list.
            current = row.diagram;
            pos = 0;
        }
        // Only the diagram is bound here, not its events pointer: Reserve may replace the list, so
        // d.events has to be read again after it.
        Diagram& d = g_diagrams[current];
        // The entry and the End after it must fit.
        if (pos + 2 > d.eventCapacity) lists.Reserve(&d, GrownDEventListCapacity(d.eventCapacity, pos + 2));
        // The list is closed after every row and the next row overwrites the End. With pos 0 the
        // entry goes to slot 0 and the End to slot 1, which needs a capacity of 2; so the list is
        // complete wherever the rows stop.
        d.events[pos] = DEvent{row.rail, row.time, row.kind};
        ++pos;
        d.events[pos].kind = DEV_END;
    }
    // The rows went straight into the lists, so a false result here does not bring back the
    // earlier events, unlike the stop times and passengers, which are swapped in after Close.
    return ctx.Close();
}

// Writes the events of the diagrams the caller passes, not of g_diagrams. The diagrams are chosen
// by IsWrittenDiagram, the test WriteDiagramSection uses, so no events are written for a diagram
// that has no row of its own.
void WriteEventRows(WriteContext& ctx, const Diagram* diagrams, int count) {
    ctx.Marker(kSecDEvent);
    if (!diagrams || count <= 0) {
        ctx.Printf("0,0,0,0,0,0,0,\n");
        return;
    }
    for (int i = 1; i <= count; ++i) {
        const Diagram& d = diagrams[i];
        if (!IsWrittenDiagram(d) || !d.events) continue;
        // Two things end the list: the End, or the capacity if there is no End. The End is written
        // as a row too, because the break comes after EndRow; a list of one event and its End
        // gives two rows.
        for (int k = 0; k < d.eventCapacity; ++k) {
            const DEvent& e = d.events[k];
            if (e.kind == DEV_HEADER) continue;
            // The time goes out in seconds through the time column, so the three clock fields are
            // left at 0.
            EventRow row{i, e.rail, e.time, 0, 0, 0, e.kind};
            WriteColumns(ctx, kDEvent, &row);
            ctx.EndRow();
            if (e.kind == DEV_END) break;
        }
    }
}

// ---- d_pattern -------------------------------------------------------------------------------

const Column kDPattern[] = {
    IntCol<&DPattern::templateDiagram>("templateDiagram", "%3d").Ref(kDiagramRef),
    IntCol<&DPattern::nextPattern>("nextPattern", "%2d").Ref(kDPatternSlotRef),
    IntCol<&DPattern::interval>("interval", "%3ld"),
    IntCol<&DPattern::baseTime>("baseTime", "%3ld"),
    TextCol<&DPattern::shortName>("shortName"),
    TextCol<&DPattern::name>("name"),
};

// A fixed array, so no grow function is set and the capacity is constant. Writing starts at 1, as
// WriteDiaPatternSection also does.
const IndexedTable kDPatternTable = [] {
    IndexedTable t{};
    t.section = kSecDPattern;
    t.indexFormat = "%2d";
    t.columns = kDPattern;
    t.firstWritten = 1;
    t.skipZero = false;
    t.count = &g_dPatternCount;
    t.capacity = [] { return kDPatternSlots; };
    t.record = [](int i) -> void* { return &g_dPatterns[i]; };
    // Every slot is cleared first, as the array outlives a load: a file with fewer patterns would
    // otherwise keep the later ones of the file before it.
    t.beforeRead = [](ReadContext&) {
        for (DPattern& p : g_dPatterns) p = DPattern{};
    };
    return t;
}();

// ---- d_type ----------------------------------------------------------------------------------

template <int Shift>
int ColourByte(const void* r) {
    // Shift picks the byte of the packed colour: red is the lowest, green the next, blue the
    // third. With colour 0x00112233 the columns are 51, 34 and 17.
    return static_cast<int>((static_cast<const DType*>(r)->lineStyle.colour >> Shift) & 0xFF);
}
template <int Shift>
void SetColourByte(void* r, int v) {
    std::uint32_t& c = static_cast<DType*>(r)->lineStyle.colour;
    // Replaces one byte, keeps the other two and clears the top byte. A value past 255 is cut to
    // its low byte so that it cannot spill into the next colour: green 300 is 0x2C, which turns
    // 0x00112233 into 0x00112C33.
    c = (c & ~(0xFFu << Shift) & 0x00FFFFFFu) | ((static_cast<std::uint32_t>(v) & 0xFFu) << Shift);
}
int PenStyle(const void* r) { return static_cast<const DType*>(r)->lineStyle.nPenStyle; }
void SetPenStyle(void* r, int v) { static_cast<DType*>(r)->lineStyle.nPenStyle = v; }
int PointWidth(const void* r) { return static_cast<const DType*>(r)->lineStyle.nPointWidth; }
void SetPointWidth(void* r, int v) { static_cast<DType*>(r)->lineStyle.nPointWidth = v; }

const Column kDType[] = {
    IntCol<&DType::passengerService>("passengerService", "%1d"),
    CustomIntCol("nPenStyle", "%3d", &PenStyle, &SetPenStyle).Since(kVersionShortNames, 0),
    CustomIntCol("nPointWidth", "%3d", &PointWidth, &SetPointWidth).Since(kVersionShortNames, 250),
    CustomIntCol("red", "%3d", &ColourByte<0>, &SetColourByte<0>),
    CustomIntCol("green", "%3d", &ColourByte<8>, &SetColourByte<8>),
    CustomIntCol("blue", "%3d", &ColourByte<16>, &SetColourByte<16>),
    TextCol<&DType::letterName>("letterName"),
    TextCol<&DType::shortName>("shortName").SinceText(kVersionShortNames),
    TextCol<&DType::name>("name"),
    TextCol<&DType::extraName1>("extraName1").SinceText(kVersionTypeNames),
    TextCol<&DType::extraName2>("extraName2").SinceText(kVersionTypeNames),
};

// Slot 0 is written here as well, unlike the patterns, modes and velocities, which start at 1. The
// count is g_dTypeLast, the index of the last type.
const IndexedTable kDTypeTable = [] {
    IndexedTable t{};
    t.section = kSecDType;
    t.indexFormat = "%2d";
    t.columns = kDType;
    t.firstWritten = 0;
    t.skipZero = false;
    t.count = &g_dTypeLast;
    t.capacity = [] { return kDTypeSlots; };
    t.record = [](int i) -> void* { return &g_dTypes[i]; };
    t.beforeRead = [](ReadContext&) {
        for (DType& d : g_dTypes) d = DType{};
    };
    // Rows before kVersionShortNames have no shortName field, so the letter name stands in for it.
    // This has to run after the columns are read, when letterName is filled.
    t.afterRow = [](ReadContext& ctx, int, void* record) {
        DType* d = static_cast<DType*>(record);
        if (ctx.version < kVersionShortNames) plat::CopyText(d->shortName, d->letterName);
    };
    return t;
}();

// ---- d_mode ----------------------------------------------------------------------------------

const Column kDMode[] = {
    IntCol<&DMode::crossSectionTarget>("crossSectionTarget", "%1d").Ref(kTargetRef),
    IntCol<&DMode::editProtected>("editProtected", "%1d").Since(kVersionPatterns, 1),
    TextCol<&DMode::name>("name").NoComma(),
};

const IndexedTable kDModeTable = [] {
    IndexedTable t{};
    t.section = kSecDMode;
    t.indexFormat = "%2d";
    t.columns = kDMode;
    t.firstWritten = 1;
    t.skipZero = false;
    t.count = &g_dModeCount;
    // Modes are numbered up to kDModeMax, and slot 0 takes up one more entry.
    t.capacity = [] { return kDModeMax + 1; };
    t.record = [](int i) -> void* { return &g_dModes[i]; };
    t.beforeRead = [](ReadContext&) { ResetDModes(); };
    return t;
}();

// ---- velocity --------------------------------------------------------------------------------

const Column kVelocity[] = {
    IntCol<&Velocity::measuringSeries>("measuringSeries", "%2d").Ref(kSeriesSlotRef),
    IntCol<&Velocity::maxSpeed>("maxSpeed", "%3d"),
    TextCol<&Velocity::name>("name"),
    TextCol<&Velocity::shortName>("shortName").NoComma(),
};

const IndexedTable kVelocityTable = [] {
    IndexedTable t{};
    t.section = kSecVelocity;
    t.indexFormat = "%2d";
    t.columns = kVelocity;
    t.firstWritten = 1;
    t.skipZero = false;
    t.count = &g_velocityCount;
    t.capacity = [] { return kVelocitySlots; };
    t.record = [](int i) -> void* { return &g_velocities[i]; };
    // The entries are released while the records still refer to them; assigning Velocity{} first
    // would drop the requireTimes pointers. It also means that reading this section discards the
    // running times, which require_time has to bring back.
    t.beforeRead = [](ReadContext&) {
        FreeAllVelocityEntries();
        for (Velocity& v : g_velocities) v = Velocity{};
    };
    // Refuses no index; the hook is used to prepare the record with InitVelocity.
    t.accept = [](ReadContext&, int i) {
        InitVelocity(&g_velocities[i]);
        return true;
    };
    return t;
}();

// ---- require_time ----------------------------------------------------------------------------

struct RequireRow {
    // One running time as a row gives it, with the clock fields apart. Velocity numbers the record
    // whose list the time belongs to, since the rows of all velocities share one section.
    int velocity;
    int fromRail;
    int toRail;
    int hours;
    int minutes;
    int seconds;
    int kind;
};

const Column kRequireTime[] = {
    IntCol<&RequireRow::velocity>("velocity", "%2d").Since(kVersionUnits, 1),
    IntCol<&RequireRow::fromRail>("fromRail", "%3d").Ref(kRailRef),
    IntCol<&RequireRow::toRail>("toRail", "%3d").Ref(kRailRef),
    IntCol<&RequireRow::hours>("hours", "%2d"),
    IntCol<&RequireRow::minutes>("minutes", "%02d"),
    IntCol<&RequireRow::seconds>("seconds", "%02d"),
    IntCol<&RequireRow::kind>("kind", "%1d").Since(kVersionUnits, 2),
};

bool WriteRequireTimes(WriteContext& ctx) {
    ctx.Marker(kSecRequireTime);
    // The count is held to the last slot, so a count past the array cannot lead the loop beyond
    // g_velocities.
    const int last = std::min(g_velocityCount, kVelocitySlots - 1);
    for (int v = 1; v <= last; ++v) {
        const Velocity& vel = g_velocities[v];
        if (!vel.requireTimes) continue;
        // An entry of kind 0 marks the end of a list that is not full; in a full one the capacity
        // stops the loop.
        for (int k = 0; k < vel.requireTimeCapacity && vel.requireTimes[k].kind != 0; ++k) {
            const RequireTime& r = vel.requireTimes[k];
            // Splits the seconds so that ComposeTime gives them back: 3725 becomes 1, 2, 5. The
            // hours are not wrapped at 24.
            RequireRow row{v, r.fromRail, r.toRail, r.seconds / 3600, (r.seconds / 60) % 60, r.seconds % 60, r.kind};
            WriteColumns(ctx, kRequireTime, &row);
            ctx.EndRow();
        }
    }
    return true;
}

// Stores each row as it comes, through the writer, so rows accepted before a failure stay. The
// velocity section has to be read first: g_velocityCount decides which velocity numbers exist, and
// reading velocities later would clear what is stored here.
bool ReadRequireTimes(ReadContext& ctx) {
    if (!ctx.Open(kSecRequireTime)) return false;
    // A line's rows fill the arrays one by one; found through an index, each costs the same
    // however many came before.
    RequireTimeWriter writer;
    while (ctx.Next()) {
        if (BlankLine(ctx)) continue;
        RequireRow row{};
        ReadColumns(ctx, kRequireTime, &row, 0);
        // A running time from a rail to itself is dropped without a message, which also covers a
        // row with both rails 0.
        if (row.fromRail == row.toRail) continue;
        if (row.velocity < 1 || row.velocity > std::min(g_velocityCount, kVelocitySlots - 1)) {
            ctx.RowProblem(plat::Format(Bi("速度種別%dはありません。この行は読み込みません。",
                                           "velocity type %d does not exist; the row is skipped."),
                                        row.velocity));
            continue;
        }
        if (!RefIsValid(kRailRef, row.fromRail) || !RefIsValid(kRailRef, row.toRail)) {
            ctx.RowProblem(plat::Format(Bi("レール%dまたは%dはありません。この行は読み込みません。",
                                           "rail %d or %d does not exist; the row is skipped."),
                                        row.fromRail, row.toRail));
            continue;
        }
        int seconds = 0;
        if (!ComposeTime(row.hours, row.minutes, row.seconds, &seconds)) {
            ctx.RowProblem(TimeProblem());
            continue;
        }
        writer.Store(row.fromRail, row.toRail, row.kind, row.velocity, seconds);
    }
    return ctx.Close();
}

// ---- stop_time -------------------------------------------------------------------------------

const Column kStopTime[] = {
    IntCol<&StopTime::target>("target", "%3d").Ref(kTargetRef),
    IntCol<&StopTime::rail>("rail", "%3d").Ref(kRailRef),
    IntCol<&StopTime::turnaround>("turnaround", "%1d"),
    IntCol<&StopTime::seconds>("seconds", "%4ld"),
    IntCol<&StopTime::dType>("dType", "%2d").Since(kVersionTypeNames).Ref(kDTypeSlotRef),
    IntCol<&StopTime::velocity>("velocity", "%2d").Since(kVersionTypeNames).Ref(kVelocitySlotRef),
};

bool WriteStopTimes(WriteContext& ctx) {
    ctx.Marker(kSecStopTime);
    if (!g_stopTimes) return true;
    // The bound is inclusive because the array has one entry more than g_stopTimeCapacity, the
    // zero entry that ends the list. That is why ReadStopTimes refuses a row with target and rail
    // both 0.
    for (int k = 0; k <= g_stopTimeCapacity; ++k) {
        const StopTime& s = g_stopTimes[k];
        if (s.target == 0 && s.rail == 0) break;
        WriteColumns(ctx, kStopTime, &s);
        ctx.EndRow();
    }
    return true;
}

// The first ref column of a row that names nothing, or null.
const Column* BadRef(ColumnList columns, const void* row) {
    // Columns without an integer getter are passed over. The result points into the column list,
    // not into the row, so it can still be used for the message after the search.
    for (int i = 0; i < columns.size; ++i) {
        const Column& c = columns.data[i];
        if (c.ref && c.getInt && !RefIsValid(*c.ref, c.getInt(row))) return &c;
    }
    return nullptr;
}

void ReportBadRef(ReadContext& ctx, const Column& c, const void* row) {
    ctx.RowProblem(plat::Format(Bi("%sの%dに当たる%sがありません。この行は読み込みません。",
                                   "%s %d names no %s; the row is skipped."),
                                c.name, c.getInt(row), c.ref->table));
}

// Collects the accepted rows apart and replaces g_stopTimes only after Close succeeds, so a failed
// read leaves the old list whole.
bool ReadStopTimes(ReadContext& ctx) {
    if (!ctx.Open(kSecStopTime)) return false;
    std::vector<StopTime> rows;
    while (ctx.Next()) {
        if (BlankLine(ctx)) continue;
        StopTime s{};
        ReadColumns(ctx, kStopTime, &s, 0);
        if (s.target == 0 && s.rail == 0) {
            // Such an entry would end the list and hide every later one.
            ctx.RowProblem(Bi("ターゲットもレールも0です。この行は読み込みません。",
                              "neither target nor rail is set; the row is skipped."));
            continue;
        }
        if (const Column* bad = BadRef(kStopTime, &s)) {
            ReportBadRef(ctx, *bad, &s);
            continue;
        }
        rows.push_back(s);
    }
    if (!ctx.Close()) return false;
    const int n = static_cast<int>(rows.size());
    // The parentheses zero the whole array, and the extra entry stays zero as the end mark: two
    // rows give three entries and a capacity of 2, no rows give a list with only the mark. It is
    // allocated before the old list is deleted, so a failed allocation does not leave g_stopTimes
    // dangling.
    auto* list = new StopTime[static_cast<std::size_t>(n) + 1]();
    std::copy(rows.begin(), rows.end(), list);
    delete[] g_stopTimes;
    g_stopTimes = list;
    g_stopTimeCapacity = n;
    return true;
}

// ---- passenger -------------------------------------------------------------------------------

struct PassengerRow {
    int fromStation;
    int toStation;
    int count;
    int hours;
    int minutes;
    int seconds;
};

const Column kPassenger[] = {
    IntCol<&PassengerRow::fromStation>("fromStation", "%3d").Ref(kStationRef),
    IntCol<&PassengerRow::toStation>("toStation", "%3d").Ref(kStationRef),
    IntCol<&PassengerRow::count>("count", "%4d"),
    IntCol<&PassengerRow::hours>("hours", "%2d"),
    IntCol<&PassengerRow::minutes>("minutes", "%02d"),
    IntCol<&PassengerRow::seconds>("seconds", "%02d").NoComma(),
};

bool WritePassengers(WriteContext& ctx) {
    ctx.Marker(kSecPassenger);
    if (!g_passengerDemands) return true;
    for (int k = 0; k < g_passengerDemandCount; ++k) {
        const Passenger& p = g_passengerDemands[k];
        // A from-station of 0 ends the list even before the count does, so a demand without one
        // would hide all that follow; ReadPassengers keeps such rows out.
        if (p.fromStation == 0) break;
        PassengerRow row{p.fromStation, p.toStation, p.count, p.time / 3600, (p.time / 60) % 60, p.time % 60};
        WriteColumns(ctx, kPassenger, &row);
        ctx.EndRow();
    }
    return true;
}

// A demand list spans 0:00 to 28:00.
constexpr int kMostPassengersPerHour = INT_MAX / 28;

// Works as ReadStopTimes does: rows are gathered first and swapped in after Close. A count that is
// too high only brings a message, and the row is kept: the limit is INT_MAX / 28 = 76695844, as
// 76695845 over 28 hours would make 2147483660, past INT_MAX.
bool ReadPassengers(ReadContext& ctx) {
    if (!ctx.Open(kSecPassenger)) return false;
    std::vector<Passenger> rows;
    while (ctx.Next()) {
        if (BlankLine(ctx)) continue;
        PassengerRow row{};
        ReadColumns(ctx, kPassenger, &row, 0);
        if (row.fromStation == 0) {
            ctx.RowProblem(Bi("発駅が0です。この行は読み込みません。", "the from-station is 0; the row is skipped."));
            continue;
        }
        if (const Column* bad = BadRef(kPassenger, &row)) {
            ReportBadRef(ctx, *bad, &row);
            continue;
        }
        // Kept as read; at this rate a day brings more passengers than a count holds, and the
        // run's figures stop at the end of the int range.
        if (row.count > kMostPassengersPerHour)
            ctx.RowProblem(plat::Format(Bi("countの%dでは1日の乗客数が%dを超えます。乗客数はそこで止まります。",
                                           "count %d brings more passengers in a day than %d; the figures stop there."),
                                        row.count, INT_MAX));
        // The third member is the time, left at 0 until ComposeTime fills it; the order here
        // differs from that of the row, where the count comes before the time.
        Passenger p{row.fromStation, row.toStation, 0, row.count};
        if (!ComposeTime(row.hours, row.minutes, row.seconds, &p.time)) {
            ctx.RowProblem(TimeProblem());
            continue;
        }
        rows.push_back(p);
    }
    if (!ctx.Close()) return false;
    // One zeroed entry follows the rows, so the array is never empty or null after a successful
    // read; the count leaves that entry out.
    auto* list = new Passenger[rows.size() + 1]();
    std::copy(rows.begin(), rows.end(), list);
    delete[] g_passengerDemands;
    g_passengerDemands = list;
    g_passengerDemandCount = static_cast<int>(rows.size());
    return true;
}

// ---- sections -----------------------------------------------------------------------------------

const Diagram* SourceDiagrams(const WriteContext& ctx, int* count) {
    *count = ctx.timetable.diagrams ? ctx.timetable.diagramCount : 0;
    return ctx.timetable.diagrams;
}

// Takes the diagrams from the context's timetable rather than from g_diagrams. Without an array
// the count is 0, and WriteDiagramSection then writes its placeholder rows.
bool WriteDiagrams(WriteContext& ctx) {
    int count = 0;
    const Diagram* diagrams = SourceDiagrams(ctx, &count);
    return WriteDiagramSection(ctx, diagrams, count);
}

// With a log in the context the count is 0 and the section is only its marker. Otherwise the count
// comes from the context's timetable, while the rows themselves are taken from g_dPatterns.
bool WritePatterns(WriteContext& ctx) { return WriteDiaPatternSection(ctx, ctx.log ? 0 : ctx.timetable.patternCount); }

}  // namespace

// A diagram of direction 0 is an unused record. One with a negative editLink is left out unless it
// has a pattern template: editLink -3 with patternTemplate 0 is not written, with patternTemplate
// 2 it is.
bool IsWrittenDiagram(const Diagram& d) { return d.direction != 0 && !(d.editLink < 0 && d.patternTemplate == 0); }

// Writes two sections, the diagrams and then their events, from the same array and count, so the
// two cannot describe different sets. The array must hold count + 1 records, as index count is
// read too.
bool WriteDiagramSection(WriteContext& ctx, const Diagram* diagrams, int count) {
    ctx.Marker(kSecDiagram);
    if (!diagrams || count <= 0) {
        ctx.Printf("0,0,0,0,0,0,0\n");
    } else {
        for (int i = 0; i <= count; ++i) {
            if (!IsWrittenDiagram(diagrams[i])) continue;
            // The row keeps the record's own index, so skipped records leave gaps in the numbers,
            // and references such as nextDiagram still name the right diagram.
            ctx.Int(kDiagramTable.indexFormat, i);
            WriteColumns(ctx, kDiagram, &diagrams[i]);
            ctx.EndRow();
        }
    }
    WriteEventRows(ctx, diagrams, count);
    return true;
}

bool WriteDiaPatternSection(WriteContext& ctx, int count) {
    ctx.Marker(kSecDPattern);
    // Held to the last slot, as the count comes from the caller and g_dPatterns has a fixed size.
    count = std::min(count, kDPatternSlots - 1);
    for (int i = 1; i <= count; ++i) {
        ctx.Int(kDPatternTable.indexFormat, i);
        WriteColumns(ctx, kDPattern, &g_dPatterns[i]);
        ctx.EndRow();
    }
    return true;
}

// The column arrays are in the unnamed namespace; these lists are how code outside it gets at
// them.
const ColumnList kDiagramColumns = kDiagram;
const ColumnList kDEventColumns = kDEvent;
const ColumnList kDPatternColumns = kDPattern;
const ColumnList kDTypeColumns = kDType;
const ColumnList kDModeColumns = kDMode;
const ColumnList kVelocityColumns = kVelocity;
const ColumnList kRequireTimeColumns = kRequireTime;
const ColumnList kStopTimeColumns = kStopTime;
const ColumnList kPassengerColumns = kPassenger;

// Sections whose columns hold references are validated as a table, since a reference such as
// nextDiagram may name a later row of its own section. The others pass no validator: d_type has no
// reference columns, and the readers of d_event, require_time, stop_time and passenger check each
// row themselves.
void RegisterTimetableSections() {
    RegisterSection(CustomSection(kSecDiagram, kAnyVersion, &WriteDiagrams, &ReadTable<kDiagramTable, kSecDiagram>,
                         &ValidateTable<kDiagramTable>));
    // The diagram writer writes the events with their diagrams.
    RegisterSection(CustomSection(kSecDEvent, kAnyVersion, nullptr, &ReadDEvents, nullptr));
    RegisterSection(CustomSection(kSecDPattern, kAnyVersion, &WritePatterns, &ReadTable<kDPatternTable, kSecDPattern>,
                         &ValidateTable<kDPatternTable>));
    RegisterSection(CustomSection(kSecDType, kAnyVersion, &WriteTable<kDTypeTable>, &ReadTable<kDTypeTable, kSecDType>, nullptr));
    RegisterSection(CustomSection(kSecDMode, kAnyVersion, &WriteTable<kDModeTable>, &ReadTable<kDModeTable, kSecDMode>,
                         &ValidateTable<kDModeTable>));
    RegisterSection(CustomSection(kSecVelocity, kVersionUnits, &WriteTable<kVelocityTable>, &ReadTable<kVelocityTable, kSecVelocity>,
                         &ValidateTable<kVelocityTable>));
    RegisterSection(CustomSection(kSecRequireTime, kAnyVersion, &WriteRequireTimes, &ReadRequireTimes, nullptr));
    RegisterSection(CustomSection(kSecStopTime, kVersionStopTimes, &WriteStopTimes, &ReadStopTimes, nullptr));
    RegisterSection(CustomSection(kSecPassenger, kVersionPassengers, &WritePassengers, &ReadPassengers, nullptr));
}

}  // namespace storage
