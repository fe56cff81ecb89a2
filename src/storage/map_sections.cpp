/*
 * Ties the map in memory to its sections in the saved data. Most sections consist of an array of
 * columns and an IndexedTable holding count, capacity, record access and hooks; point2, platform
 * and detail have their own functions for writing, reading and validating. The sections build on
 * one another: point2 rows are split by the position counts of point1, a target's platform count
 * is limited by the number of rails, and platform rows fill arrays sized by the targets.
 * References are checked in functions separate from reading, and LinkPointsToPRails derives back
 * links from the finished tables.
 */
#include "storage/map_sections.h"

#include <cstdlib>
#include <cstring>

#include "model/csv.h"
#include "model/detail.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "services/shell_settings.h"
#include "model/station.h"
#include "model/target.h"
#include "platform/text/cp932.h"
#include "storage/data_versions.h"

namespace storage {

namespace {

// Highest rail number a reference may name. The pointer is tested first, so the count of a table
// that is not allocated is not used. TargetAccept takes its limit from here too.
int RailLimit() { return g_rails ? g_railCount : 0; }
int PRailLimit() { return g_pRails ? g_pRailCount : 0; }
int PointLimit() { return g_points ? g_pointCount : 0; }
int TargetLimit() { return g_targets ? g_targetCount : 0; }
int StationLimit() { return g_stations ? g_stationCount : 0; }
int RowLimit() { return g_rows ? g_rowCount : 0; }
int RouteLeverLimit() { return g_routeLevers ? g_routeLeverCount : 0; }
int RouteButtonLimit() { return g_routeButtons ? g_routeButtonCount : 0; }
// Fixed by the number of slots. Unlike the limits above, it depends neither on a pointer nor on
// how many sets are loaded.
int SignalSetLimit() { return kSignalSetSlots - 1; }

}  // namespace

// A reference holds a function instead of a number, so the limit is the count at the moment of the
// check. This matters because records name each other across sections: a rail refers to stations,
// targets and route levers, and a station draw to stations and rows.
const RefTarget kRailRef = {"Rail", &RailLimit, false};
// Has the same limit as kRailRef but sets the flag. It serves nextRail, prevRail and the link
// matrices of points, whereas twinRail and the rails of a point use the plain form.
const RefTarget kRailLinkRef = {"Rail", &RailLimit, true};
const RefTarget kPRailRef = {"PRail", &PRailLimit, false};
const RefTarget kPointRef = {"Point", &PointLimit, false};
const RefTarget kTargetRef = {"Target", &TargetLimit, false};
const RefTarget kStationRef = {"Station", &StationLimit, false};
const RefTarget kRowRef = {"Row", &RowLimit, false};
const RefTarget kRouteLeverRef = {"RouteLever", &RouteLeverLimit, false};
const RefTarget kRouteButtonRef = {"RouteButton", &RouteButtonLimit, false};
const RefTarget kSignalSetRef = {"SignalSet", &SignalSetLimit, false};

namespace {

// ---- column tables (the version marks are the first data versions whose rows have a column) ----

const Column kRail[] = {
    IntCol<&Rail::station>("station", "%3d").Ref(kStationRef),
    IntCol<&Rail::target>("target", "%3d").ReadFrom(kVersionTargets).Ref(kTargetRef),
    IntCol<&Rail::yardTarget>("yardTarget", "%3d").Since(kVersionSignalSets).Ref(kTargetRef),
    IntCol<&Rail::signalSet>("signalSet", "%2d").Since(kVersionSignalSets, 1).Ref(kSignalSetRef),
    IntCol<&Rail::routeLever>("routeLever", "%3d").Since(kVersionRouteLevers).Ref(kRouteLeverRef),
    IntCol<&Rail::routeButton>("routeButton", "%3d").Since(kVersionRouteLevers).Ref(kRouteButtonRef),
    IntCol<&Rail::routeSetLever>("routeSetLever", "%3d").Since(kVersionRouteLevers).Ref(kRouteLeverRef),
    IntCol<&Rail::speedLimit>("speedLimit", "%3d"),
    IntCol<&Rail::length>("length", "%4d"),
    IntCol<&Rail::nextRail>("nextRail", "%4d").Ref(kRailLinkRef),
    IntCol<&Rail::prevRail>("prevRail", "%4d").Ref(kRailLinkRef),
    IntCol<&Rail::twinRail>("twinRail", "%4d").Ref(kRailRef),
    IntCol<&Rail::pRail>("pRail", "%4d").Ref(kPRailRef),
    IntCol<&Rail::stopPosition>("stopPosition", "%4d"),
    IntCol<&Rail::gradient>("gradient", "%2d").Since(kVersionShortNames),
    IntCol<&Rail::curveRadius>("curveRadius", "%4d").Since(kVersionShortNames),
    IntCol<&Rail::claim>("claim", "%3d"),
    IntCol<&Rail::row>("row", "%2d").Since(kVersionTargets).Ref(kRowRef),
    IntCol<&Rail::drawX1>("drawX1", "%4d"),
    IntCol<&Rail::drawX2>("drawX2", "%4d"),
    IntCol<&Rail::drawY1>("drawY1", "%4d"),
    IntCol<&Rail::drawY2>("drawY2", "%4d"),
    TextCol<&Rail::shortName>("shortName"),
    TextCol<&Rail::name>("name").NoComma(),
};

// The point member has no column. It can be derived from points and rails, so reading a row zeroes
// it and LinkPointsToPRails fills it in.
const Column kPRail[] = {
    IntCol<&PRail::sectionKind>("sectionKind", "%1d").ReadFrom(kVersionStopTimes),
    IntCol<&PRail::electrification>("electrification", "%2d").ReadFrom(kVersionCoupling),
    IntCol<&PRail::railA>("railA", "%3d").Ref(kRailRef),
    IntCol<&PRail::railB>("railB", "%3d").Ref(kRailRef),
    IntCol<&PRail::open>("open", "%1d"),
};

// Positions within kPoint1, used by Point1Accept to pick fields out of a row. Moving or inserting
// a column among the first three means changing these as well.
enum { kPointPositionCol = 0, kPointPositionsCol = 1, kPointRailCountCol = 2 };
// The rails of a point and their matrices are not here. They form the point2 section, whose rows
// can only be split with the positions value from this table.
const Column kPoint1[] = {
    IntCol<&Point::position>("position", "%2d"),
    IntCol<&Point::positions>("positions", "%2d"),
    IntCol<&Point::railCount>("railCount", "%2d"),
    IntCol<&Point::controlMode>("controlMode", "%1d").Since(kVersionStopTimes),
    IntCol<&Point::normalPosition>("normalPosition", "%2d").Since(kVersionStopTimes),
    IntCol<&Point::labelRow>("labelRow", "%1d").Since(kVersionTargets).Ref(kRowRef),
    IntCol<&Point::labelX>("labelX", "%4d"),
    IntCol<&Point::labelY>("labelY", "%3d"),
    TextCol<&Point::key>("key"),
};

// Position of platformCount in kTarget: key, scale, timeDisplay and reserved come before it as 0
// to 3. TargetAccept checks the wrong field if the two drift apart.
enum { kTargetPlatformCountCol = 4 };
// Only the number of platforms is a column; the platform records themselves live in the platform
// section. The ten axis positions are a column each, so a longer array would shift the names that
// follow.
const Column kTarget[] = {
    IntCol<&Target::key>("key", "%2d"),
    IntCol<&Target::scale>("scale", "%2d").Since(kVersionEventSeconds),
    IntCol<&Target::timeDisplay>("timeDisplay", "%2d").Since(kVersionEventSeconds),
    IntCol<&Target::reserved>("reserved", "%6d").Since(kVersionEventSeconds),
    IntCol<&Target::platformCount>("platformCount", "%1d").Since(kVersionPlatforms),
    IntCol<&Target::trackNameDisplay>("trackNameDisplay", "%1d").Since(kVersionPlatforms, 1),
    IntCol<&Target::trackSeparator>("trackSeparator", "%1d").Since(kVersionPlatforms),
    IntAtCol<&Target::axisPosition, 0>("axisPosition[0]", "%4d"),
    IntAtCol<&Target::axisPosition, 1>("axisPosition[1]", "%4d"),
    IntAtCol<&Target::axisPosition, 2>("axisPosition[2]", "%4d"),
    IntAtCol<&Target::axisPosition, 3>("axisPosition[3]", "%4d"),
    IntAtCol<&Target::axisPosition, 4>("axisPosition[4]", "%4d"),
    IntAtCol<&Target::axisPosition, 5>("axisPosition[5]", "%4d"),
    IntAtCol<&Target::axisPosition, 6>("axisPosition[6]", "%4d"),
    IntAtCol<&Target::axisPosition, 7>("axisPosition[7]", "%4d"),
    IntAtCol<&Target::axisPosition, 8>("axisPosition[8]", "%4d"),
    IntAtCol<&Target::axisPosition, 9>("axisPosition[9]", "%4d"),
    TextCol<&Target::letterName>("letterName"),
    TextCol<&Target::shortName>("shortName").SinceText(kVersionShortNames),
    TextCol<&Target::name>("name").NoComma(),
};

// The melody file is not stored with the map. StationAfterRow looks it up by the short name
// whenever a row is read.
const Column kStation[] = {
    IntCol<&Station::passengerBase>("passengerBase", "%4d"),
    IntCol<&Station::crossSectionOrder>("crossSectionOrder", "%2d"),
    IntCol<&Station::scale>("scale", "%2d"),
    IntCol<&Station::melodyTime>("melodyTime", "%2d"),
    IntCol<&Station::doorCloseMin>("doorCloseMin", "%2d"),
    IntCol<&Station::doorCloseMid>("doorCloseMid", "%2d"),
    IntCol<&Station::doorCloseMax>("doorCloseMax", "%2d"),
    IntCol<&Station::passengerParam1>("passengerParam1", "%4d").Since(kVersionStationParams),
    IntCol<&Station::passengerParam2>("passengerParam2", "%4d").Since(kVersionStationParams),
    TextCol<&Station::letterName>("letterName"),
    TextCol<&Station::shortName>("shortName").SinceText(kVersionShortNames),
    TextCol<&Station::name>("name").NoComma(),
};

// A draw names its station by index instead of being part of it, so one station can have several
// draws or none.
const Column kStationDraw[] = {
    IntCol<&StationDraw::station>("station", "%2d").Ref(kStationRef),
    IntCol<&StationDraw::row>("row", "%1d").Since(kVersionTargets).Ref(kRowRef),
    IntCol<&StationDraw::drawX1>("drawX1", "%4d"),
    IntCol<&StationDraw::drawX2>("drawX2", "%4d"),
    IntCol<&StationDraw::drawY1>("drawY1", "%4d"),
    IntCol<&StationDraw::drawY2>("drawY2", "%4d").NoComma(),
};

// In a platform row these columns follow two leading fields, the target and the position within
// it, which is why ReadPlatforms starts them at field 2.
const Column kPlatform[] = {
    IntCol<&Platform::railA>("railA", "%3d").Ref(kRailRef),
    IntCol<&Platform::railB>("railB", "%3d").Ref(kRailRef),
    IntCol<&Platform::upOrder>("upOrder", "%1d"),
    IntCol<&Platform::downOrder>("downOrder", "%1d"),
    TextCol<&Platform::shortName>("shortName"),
    TextCol<&Platform::name>("name"),
};

// Rails, point labels, station draws, jumps, route levers and route buttons refer to these records
// by index, so renumbering rows means changing all of them.
const Column kRow[] = {
    IntCol<&Row::originX>("originX", "%3d"),
    IntCol<&Row::originY>("originY", "%3d"),
    IntCol<&Row::shiftX>("shiftX", "%5d"),
    IntCol<&Row::shiftY>("shiftY", "%5d").NoComma(),
};

const Column kJump[] = {
    IntCol<&Jump::generated>("generated", "%2d"),
    IntCol<&Jump::row1>("row1", "%1d").Ref(kRowRef),
    IntCol<&Jump::row2>("row2", "%1d").Ref(kRowRef),
    IntCol<&Jump::x1>("x1", "%4d"),
    IntCol<&Jump::y1>("y1", "%4d"),
    IntCol<&Jump::x2>("x2", "%4d"),
    IntCol<&Jump::y2>("y2", "%4d"),
    TextCol<&Jump::name>("name"),
};

// In a detail row these columns start at field 1. Field 0 is a running number that is written but
// not used on reading.
const Column kDetail[] = {
    IntCol<&Detail::rail>("rail", "%3d").Ref(kRailRef),
    IntCol<&Detail::start>("start", "%3d"),
    IntCol<&Detail::end>("end", "%3d"),
    IntCol<&Detail::speedLimit>("speedLimit", "%3d"),
    IntCol<&Detail::gradient>("gradient", "%3d"),
    IntCol<&Detail::curveRadius>("curveRadius", "%3d"),
};

// A lever names route buttons and a button names its route lever, so the references of either
// table can be checked only once both have been read.
const Column kRouteLever[] = {
    IntCol<&RouteLever::controlMode>("controlMode", "%1d"),
    IntCol<&RouteLever::targetButton>("targetButton", "%3d").Ref(kRouteButtonRef),
    IntCol<&RouteLever::stationStop>("stationStop", "%3d").Since(kVersionPlatforms),
    IntCol<&RouteLever::setButton>("setButton", "%3d").Ref(kRouteButtonRef),
    IntCol<&RouteLever::kindFlag>("kindFlag", "%1d"),
    IntCol<&RouteLever::direction>("direction", "%1d"),
    IntCol<&RouteLever::shown>("shown", "%1d"),
    IntCol<&RouteLever::row>("row", "%2d").Ref(kRowRef),
    IntCol<&RouteLever::x>("x", "%4d"),
    IntCol<&RouteLever::y>("y", "%4d"),
    IntCol<&RouteLever::labelShown>("labelShown", "%1d"),
    IntCol<&RouteLever::labelRow>("labelRow", "%2d").Ref(kRowRef),
    IntCol<&RouteLever::labelX>("labelX", "%4d"),
    IntCol<&RouteLever::labelY>("labelY", "%4d"),
};

const Column kRouteButton[] = {
    IntCol<&RouteButton::lever>("lever", "%3d").Ref(kRouteLeverRef),
    IntCol<&RouteButton::kindFlag>("kindFlag", "%1d"),
    IntCol<&RouteButton::direction>("direction", "%1d"),
    IntCol<&RouteButton::shown>("shown", "%1d"),
    IntCol<&RouteButton::row>("row", "%2d").Ref(kRowRef),
    IntCol<&RouteButton::x>("x", "%4d"),
    IntCol<&RouteButton::y>("y", "%4d"),
};

// ---- the indexed tables ----------------------------------------------------------------------

// A table's capacity while it is allocated (a freed table keeps its old capacity value).
template <class K>
int CapacityOf(K* base, int capacity) {
    // Zero for a missing table makes each loop or check of the form index < capacity fail at once,
    // without a separate null test.
    return base ? capacity : 0;
}

// Builds the message for Point1Accept and TargetAccept. Both language versions must take the name,
// the value and the two limits in this same order, because one argument list serves them both.
std::string RangeText(const char* what, int value, int low, int high) {
    return plat::Format(Bi("%sの値%dは範囲外です（%d～%d）。この行は読み込みません。",
                           "%s %d is out of range (%d to %d); the row is skipped."),
                        what, value, low, high);
}

// Neither member has a column in kRail, so both are set here: aspect starts at 0, and direction is
// derived from the record, which must already hold its columns.
void RailAfterRow(ReadContext&, int, void* record) {
    Rail* r = static_cast<Rail*>(record);
    r->aspect = 0;
    r->direction = RailDrawDirection(r);
}

// Runs once for the whole section and not per row. CompleteRailNames repeats this step later if it
// changes a name.
void RailAfterRead(ReadContext&) { BuildRailDirectionNames(); }

// This pattern serves all the tables below. The value-initialised struct leaves hooks that are not
// named null, and count and capacity are reached through a pointer and a function so that they
// stay right when the global array is allocated anew. The record function does no range check; its
// index must already be below the capacity.
const IndexedTable kRailTable = [] {
    IndexedTable t{};
    t.section = kSecRail;
    t.indexFormat = "%3d";
    t.columns = kRail;
    t.firstWritten = 0;
    t.skipZero = true;
    t.count = &g_railCount;
    t.capacity = [] { return CapacityOf(g_rails, g_railCapacity); };
    t.record = [](int i) -> void* { return &g_rails[i]; };
    t.afterRow = &RailAfterRow;
    t.afterRead = &RailAfterRead;
    return t;
}();

const IndexedTable kPRailTable = [] {
    IndexedTable t{};
    t.section = kSecPRail;
    t.indexFormat = "%3d";
    t.columns = kPRail;
    t.firstWritten = 0;
    t.skipZero = true;
    t.count = &g_pRailCount;
    t.capacity = [] { return CapacityOf(g_pRails, g_pRailCapacity); };
    t.record = [](int i) -> void* { return &g_pRails[i]; };
    // Clears the link left by an earlier map. LinkPointsToPRails only sets links and does not
    // clear old ones.
    t.afterRow = [](ReadContext&, int, void* record) { static_cast<PRail*>(record)->point = 0; };
    return t;
}();

// The positions and rails of a point index the fixed matrices of its record.
bool Point1Accept(ReadContext& ctx, int) {
    // The counts are taken from the fields of the row, since no record is passed in at this stage.
    // A refusal here keeps bad counts out of the point altogether.
    const int positions = ColumnInt(ctx, kPoint1, kPointPositionsCol);
    const int rails = ColumnInt(ctx, kPoint1, kPointRailCountCol);
    // Both limits are inclusive because these are counts and not indexes: a point may use the full
    // width of its matrices.
    if (positions < 0 || positions > kPointPositions) {
        ctx.RowProblem(RangeText("positions", positions, 0, kPointPositions));
        return false;
    }
    if (rails < 0 || rails > kPointRails) {
        ctx.RowProblem(RangeText("railCount", rails, 0, kPointRails));
        return false;
    }
    return true;
}

void Point1AfterRow(ReadContext& ctx, int, void* record) {
    Point* p = static_cast<Point*>(record);
    // The members reset here have no column and describe the running state. A freshly read point
    // starts with its saved mode equal to its control mode, unclaimed and unoccupied.
    p->savedMode = p->controlMode;
    p->claimant = p->occupant = p->occupant1 = p->occupant2 = 0;
    p->disruptionMark = 0;
    // The highest position index: 2 positions allow 0 and 1. With no positions the limit stays 0,
    // so the value 0 passes without a message.
    const int top = p->positions > 0 ? p->positions - 1 : 0;
    // Unlike Point1Accept, this keeps the row. An index out of range is reported and replaced by
    // 0, and the rest of the point stays as read.
    auto fix = [&](int& v, const char* what) {
        if (v >= 0 && v <= top) return;
        ctx.RowProblem(plat::Format(Bi("%sの値%dは範囲外のため0にしました（0～%d）。",
                                       "%s %d is out of range (0 to %d); set to 0."),
                                    what, v, top));
        v = 0;
    };
    fix(p->position, "position");
    fix(p->normalPosition, "normalPosition");
}

const IndexedTable kPoint1Table = [] {
    IndexedTable t{};
    t.section = kSecPoint1;
    t.indexFormat = "%2d";
    t.columns = kPoint1;
    // Points are written from 1, as WritePoint2 does, so the rows of the two sections belong to
    // the same indexes.
    t.firstWritten = 1;
    t.skipZero = false;
    t.count = &g_pointCount;
    t.capacity = [] { return CapacityOf(g_points, g_pointCapacity); };
    t.record = [](int i) -> void* { return &g_points[i]; };
    t.accept = &Point1Accept;
    t.afterRow = &Point1AfterRow;
    return t;
}();

// Platforms are allocated from this count: every platform track holds a rail of the map, and
// the rails are read before the targets.
bool TargetAccept(ReadContext& ctx, int) {
    // With 40 rails a count of 40 passes and 41 is refused. The limit keeps a damaged number from
    // turning into a huge allocation.
    const int n = ColumnInt(ctx, kTarget, kTargetPlatformCountCol);
    const int top = RailLimit();
    if (n < 0 || n > top) {
        ctx.RowProblem(RangeText("platformCount", n, 0, top));
        return false;
    }
    return true;
}

void TargetAfterRow(ReadContext&, int, void* record) {
    // A row read again for the same index must not keep platforms of the earlier row.
    Target* t = static_cast<Target*>(record);
    int n = t->platformCount;
    // TargetAfterRead allocates only where the pointer is null. An array kept from an earlier row
    // would have that row's length under the new count, and the platform loops could run past its
    // end.
    delete[] t->platforms;
    t->platforms = nullptr;
    t->platformCount = n;
}

Platform* NewPlatforms(int n);

// Every target owns as many platform records as it counts, from here on; the platform section
// fills them, and those no row fills stay cleared.
void TargetAfterRead(ReadContext&) {
    const int cap = CapacityOf(g_targets, g_targetCapacity);
    // Goes through all slots from 0 up to the count and not just those that had a row. A target
    // without platforms keeps a null pointer, which the platform functions test for.
    for (int t = 0; t <= g_targetCount && t < cap; ++t) {
        Target& tg = g_targets[t];
        if (!tg.platforms && tg.platformCount > 0) tg.platforms = NewPlatforms(tg.platformCount);
    }
}

const IndexedTable kTargetTable = [] {
    IndexedTable t{};
    t.section = kSecTarget;
    t.indexFormat = "%2d";
    t.columns = kTarget;
    t.firstWritten = 0;
    t.skipZero = true;
    t.count = &g_targetCount;
    t.capacity = [] { return CapacityOf(g_targets, g_targetCapacity); };
    t.record = [](int i) -> void* { return &g_targets[i]; };
    t.accept = &TargetAccept;
    t.afterRow = &TargetAfterRow;
    t.afterRead = &TargetAfterRead;
    return t;
}();

// Completes a station in a fixed order: the short name has to be settled first, because the key of
// the melody lookup is made from it.
void StationAfterRow(ReadContext& ctx, int i, void* record) {
    UseStationSlot(i);
    Station* s = static_cast<Station*>(record);
    // Rows before 1150 have no short name; the letter name stands in, also as the melody's key.
    if (ctx.version < kVersionShortNames) plat::CopyText(s->shortName, sizeof s->shortName, s->letterName);
    // Looked up as the writer writes it; a name that cannot be a key has no entry.
    const std::string key = SoundKey(s->shortName, sizeof s->shortName);
    // Both branches fall back to station.wav: here because there is no key to look up, below as
    // the default handed to the lookup.
    if (key.empty()) plat::CopyText(s->melodyFile, sizeof s->melodyFile, "station.wav");
    else ReadSoundEntry("発メロ", key.c_str(), "station.wav", s->melodyFile, sizeof s->melodyFile);
}

const IndexedTable kStationTable = [] {
    IndexedTable t{};
    t.section = kSecStation;
    t.indexFormat = "%2d";
    t.columns = kStation;
    t.firstWritten = 0;
    t.skipZero = true;
    t.count = &g_stationCount;
    t.capacity = [] { return CapacityOf(g_stations, g_stationCapacity); };
    t.record = [](int i) -> void* { return &g_stations[i]; };
    // Draws refer to stations by index, so those of an earlier map are dropped before new stations
    // take over the indexes.
    t.beforeRead = [](ReadContext&) { g_stationDrawCount = 0; };
    t.afterRow = &StationAfterRow;
    // A slot skipped by the rows lies below the count: it is in use as well.
    t.afterRead = [](ReadContext&) { UseStationSlots(g_stationCount); };
    return t;
}();

const IndexedTable kStationDrawTable = [] {
    IndexedTable t{};
    t.section = kSecStationDraw;
    t.indexFormat = "%2d";
    t.columns = kStationDraw;
    t.firstWritten = 0;
    t.skipZero = true;
    t.count = &g_stationDrawCount;
    t.capacity = [] { return CapacityOf(g_stationDraws, g_stationDrawCapacity); };
    t.record = [](int i) -> void* { return &g_stationDraws[i]; };
    return t;
}();

const IndexedTable kRowTable = [] {
    IndexedTable t{};
    t.section = kSecRow;
    t.indexFormat = "%2d";
    t.columns = kRow;
    t.firstWritten = 0;
    t.skipZero = false;
    t.count = &g_rowCount;
    t.capacity = [] { return CapacityOf(g_rows, g_rowCapacity); };
    t.record = [](int i) -> void* { return &g_rows[i]; };
    // Slot 0 gets fixed starting values before any row is read, so it has defined contents even
    // when the data has no row 0. A row with that index can still overwrite them, and row 0 is
    // written out again because writing starts at 0.
    t.beforeRead = [](ReadContext&) {
        if (g_rows && g_rowCapacity > 0) g_rows[0] = Row{0, 100, 0, 0};
    };
    return t;
}();

const IndexedTable kJumpTable = [] {
    IndexedTable t{};
    t.section = kSecJump;
    t.indexFormat = "%2d";
    t.columns = kJump;
    t.firstWritten = 0;
    t.skipZero = true;
    t.count = &g_jumpCount;
    t.capacity = [] { return CapacityOf(g_jumps, g_jumpCapacity); };
    t.record = [](int i) -> void* { return &g_jumps[i]; };
    return t;
}();

const IndexedTable kRouteLeverTable = [] {
    IndexedTable t{};
    t.section = kSecRouteLever;
    t.indexFormat = "%3d";
    t.columns = kRouteLever;
    // Levers and buttons are numbered from 1 on writing, which leaves 0 free in the columns that
    // refer to them.
    t.firstWritten = 1;
    t.skipZero = false;
    t.count = &g_routeLeverCount;
    t.capacity = [] { return CapacityOf(g_routeLevers, g_routeLeverCapacity); };
    t.record = [](int i) -> void* { return &g_routeLevers[i]; };
    return t;
}();

const IndexedTable kRouteButtonTable = [] {
    IndexedTable t{};
    t.section = kSecRouteButton;
    t.indexFormat = "%3d";
    t.columns = kRouteButton;
    t.firstWritten = 1;
    t.skipZero = false;
    t.count = &g_routeButtonCount;
    t.capacity = [] { return CapacityOf(g_routeButtons, g_routeButtonCapacity); };
    t.record = [](int i) -> void* { return &g_routeButtons[i]; };
    return t;
}();

// ---- point2: the rails of each point with their three matrices -------------------------------

bool WritePoint2(WriteContext& ctx) {
    ctx.Marker(kSecPoint2);
    // The last index that is both counted and allocated. Without a point table this is at most -1
    // and only the section marker is written.
    const int last = g_pointCount < CapacityOf(g_points, g_pointCapacity) ? g_pointCount
                                                                           : CapacityOf(g_points, g_pointCapacity) - 1;
    for (int i = 1; i <= last; ++i) {
        const Point& p = g_points[i];
        // The counts are held to the matrix sizes before they are used as loop limits, as a point
        // changed in memory has not passed Point1Accept.
        const int rails = p.railCount < 0 ? 0 : (p.railCount > kPointRails ? kPointRails : p.railCount);
        const int positions = p.positions < 0 ? 0 : (p.positions > kPointPositions ? kPointPositions : p.positions);
        // A row is the point's index and then, for each rail, the rail number followed by
        // passable, next link and previous link for each position. A point with 2 rails and 2
        // positions gives 1 + 2 * (1 + 2 * 3) = 15 fields. ReadPoint2 relies on this order.
        ctx.Int("%2d", i);
        for (int j = 0; j < rails; ++j) {
            ctx.Int("%3d", p.rails[j]);
            for (int q = 0; q < positions; ++q) {
                ctx.Int("%1d", p.passable[j][q]);
                ctx.Int("%4d", p.nextLinks[j][q]);
                ctx.Int("%4d", p.prevLinks[j][q]);
            }
        }
        ctx.EndRow();
    }
    return true;
}

// Read character by character (a row of a point with many rails and positions is longer than a
// split line may be): every field closed by a comma is stored, the first of a line being the
// point's index; a field cut off by the line's end is not.
bool ReadPoint2(ReadContext& ctx) {
    if (!ctx.Open(kSecPoint2)) return false;
    char field[32];
    int len = 0;
    int line = 1;
    bool lineStart = true, skipLine = false;
    Point* p = nullptr;
    int group = 1, n = 0, j = -1, q = 0;
    for (const char c : ctx.Content()) {
        if (c == '\n') {
            // Sets the number of the line just ended, then steps on: the first newline sets 1 and
            // leaves 2 for the fields that follow.
            ctx.SetLineNumber(line++);
            lineStart = true;
            skipLine = false;
            // Drops an unfinished field, including a carriage return left before the newline.
            len = 0;
            continue;
        }
        if (c != ',') {
            // Characters beyond the buffer are dropped, but the field still ends at its comma, so
            // the fields after it keep their places.
            if (len < static_cast<int>(sizeof field) - 1) field[len++] = static_cast<char>(c);
            continue;
        }
        const int value = CsvFieldInt(field, static_cast<std::size_t>(len));
        len = 0;
        if (skipLine) continue;
        ctx.SetLineNumber(line);
        if (lineStart) {
            lineStart = false;
            const int cap = CapacityOf(g_points, g_pointCapacity);
            // The remaining fields of the line are stored through p without another test, so an
            // index that fails here must skip the line as a whole.
            if (value < 0 || value >= cap || value > g_pointCount) {
                ctx.RowProblem(plat::Format(
                    Bi("ポイント%dはpoint1にありません。この行は読み込みません。",
                       "point %d is not in point1; the row is skipped."),
                    value));
                skipLine = true;
                continue;
            }
            p = &g_points[value];
            // Number of fields per rail: the rail itself and three for each position, so 7 with 2
            // positions. With no positions it is 1; every field is then a rail, and the branch
            // that takes a remainder by positions is not reached.
            group = 3 * p->positions + 1;
            n = 0;
            j = -1;
            q = 0;
            continue;
        }
        // n counts the fields after the index. With 2 positions, n = 0 is a rail, 1 to 3 are
        // passable, next and previous for position 0, 4 to 6 are the same for position 1, and n =
        // 7 starts the next rail.
        if (n % group == 0) {
            // Tested before j is raised, so the index stays inside the arrays. Rails stored before
            // this point are kept.
            if (j + 1 >= kPointRails) {
                ctx.RowProblem(plat::Format(Bi("レールが%d本を超えています。残りは読み込みません。",
                                               "more than %d rails; the rest is skipped."),
                                            kPointRails));
                skipLine = true;
                continue;
            }
            p->rails[++j] = value;
        } else {
            switch ((n - 1) % group % 3) {
            case 0: p->passable[j][q] = value; break;
            case 1: p->nextLinks[j][q] = value; break;
            default:
                p->prevLinks[j][q] = value;
                // Moves to the next position after each third field and is back at 0 when the
                // group ends, so the next rail starts with its first position.
                q = (q + 1) % p->positions;
                break;
            }
        }
        ++n;
    }
    return ctx.Close();
}

void ValidatePoints(ReadContext& ctx) {
    // Covers the column references of point1 as well, so one validator serves both parts of a
    // point.
    ValidateIndexedRefs(ctx, kPoint1Table);
    const int cap = CapacityOf(g_points, g_pointCapacity);
    // The loops below are held both to the counts in the record and to the sizes of the matrices,
    // so neither a large count nor a missing table leads outside them.
    for (int i = 1; i <= g_pointCount && i < cap; ++i) {
        Point& p = g_points[i];
        for (int j = 0; j < p.railCount && j < kPointRails; ++j) {
            // Reports and repairs in one step: a number that names no rail becomes 0 in the record
            // itself. The message gives the rail's place j but not the position q.
            auto check = [&](int& v, const RefTarget& ref, const char* what) {
                if (RefIsValid(ref, v)) return;
                ctx.RecordProblem("point2.csv", i,
                                  plat::Format(Bi("%s[%d]の%dに当たるRailがないため0にしました。",
                                                  "%s[%d] %d names no Rail; set to 0."),
                                               what, j, v));
                v = 0;
            };
            check(p.rails[j], kRailRef, "rails");
            for (int q = 0; q < p.positions && q < kPointPositions; ++q) {
                check(p.nextLinks[j][q], kRailLinkRef, "nextLinks");
                check(p.prevLinks[j][q], kRailLinkRef, "prevLinks");
            }
        }
    }
}

// ---- platform: the platform tracks of every target --------------------------------------------

bool WritePlatforms(WriteContext& ctx) {
    ctx.Marker(kSecPlatform);
    const int cap = CapacityOf(g_targets, g_targetCapacity);
    for (int t = 0; t <= g_targetCount && t < cap; ++t) {
        const Target& tg = g_targets[t];
        // A target's platforms pointer is either null or an array of exactly platformCount
        // records. The loops here and in ValidatePlatforms depend on that.
        if (!tg.platforms) continue;
        for (int i = 0; i < tg.platformCount; ++i) {
            ctx.Int("%2d", t);
            ctx.Int("%2d", i);
            WriteColumns(ctx, kPlatform, &tg.platforms[i]);
            ctx.EndRow();
        }
    }
    return true;
}

// The caller owns the array and frees it with delete[]. n must not be negative, since the cast
// would turn it into an enormous size; both callers pass at least 1.
Platform* NewPlatforms(int n) {
    Platform* list = new Platform[static_cast<std::size_t>(n)];
    // Each record is initialised at once, so a platform that no row fills can still be written and
    // validated.
    for (int i = 0; i < n; ++i) InitPlatform(&list[i]);
    return list;
}

bool ReadPlatforms(ReadContext& ctx) {
    if (!ctx.Open(kSecPlatform)) return false;
    const int cap = CapacityOf(g_targets, g_targetCapacity);
    while (ctx.Next()) {
        if (ctx.Line()[0] == '\0') continue;
        const int t = ctx.Int(0), i = ctx.Int(1);
        // Comes before the record is touched, as t is used directly as an array index.
        if (t < 0 || t > g_targetCount || t >= cap) {
            ctx.RowProblem(plat::Format(Bi("ターゲット%dはありません。この行は読み込みません。",
                                           "there is no target %d; the row is skipped."),
                                        t));
            continue;
        }
        Target& tg = g_targets[t];
        // Also refuses every position of a target with no platforms. What passes implies a count
        // of at least 1, so the allocation below is never empty.
        if (i < 0 || i >= tg.platformCount) {
            ctx.RowProblem(plat::Format(Bi("番線の位置%dはターゲット%dの番線数%dを超えています。この行は読み込みません。",
                                           "platform position %d of target %d is beyond its %d platforms; the row is skipped."),
                                        i, t, tg.platformCount));
            continue;
        }
        // TargetAfterRead normally has the array ready; this covers a target that reaches this
        // point without one.
        if (!tg.platforms) tg.platforms = NewPlatforms(tg.platformCount);
        ReadColumns(ctx, kPlatform, &tg.platforms[i], 2);
        // This member has no column in kPlatform, so reading the columns leaves it untouched and
        // it is cleared here.
        tg.platforms[i].spare = 0;
    }
    return ctx.Close();
}

void ValidatePlatforms(ReadContext& ctx) {
    const int cap = CapacityOf(g_targets, g_targetCapacity);
    for (int t = 1; t <= g_targetCount && t < cap; ++t) {
        Target& tg = g_targets[t];
        if (!tg.platforms) continue;
        for (int i = 0; i < tg.platformCount; ++i) ValidateColumnRefs(ctx, "platform.csv", t, kPlatform, &tg.platforms[i]);
    }
}

// ---- detail: appended in file order, renumbered by it -----------------------------------------

bool WriteDetails(WriteContext& ctx) {
    // Written before the table is looked at, so data without details still has the section, just
    // with no rows.
    ctx.Marker(kSecDetail);
    const DetailTable* d = g_detailTable;
    if (!d || !d->records) return true;
    // Records start at 1, and the index written is the present slot. Numbers from an earlier file
    // are not kept.
    for (int i = 1; i <= d->count && i < d->capacity; ++i) {
        ctx.Int("%2d", i);
        WriteColumns(ctx, kDetail, &d->records[i]);
        ctx.EndRow();
    }
    return true;
}

bool ReadDetails(ReadContext& ctx) {
    // Done before the section is opened, so a table exists afterwards even when opening fails, and
    // Put below has one to work on.
    if (!g_detailTable) RecreateDetailTable(0);
    if (!ctx.Open(kSecDetail)) return false;
    while (ctx.Next()) {
        if (ctx.Line()[0] == '\0') continue;
        Detail d{};
        // Field 0 is passed over, because Put takes the record without an index. Rows numbered 1,
        // 4 and 9 that go into an empty table become 1, 2 and 3.
        ReadColumns(ctx, kDetail, &d, 1);
        g_detailTable->Put(d);
    }
    return ctx.Close();
}

void ValidateDetails(ReadContext& ctx) {
    DetailTable* d = g_detailTable;
    if (!d || !d->records) return;
    // The index reported is the slot in memory, which can differ from the number in the file when
    // that had gaps.
    for (int i = 1; i <= d->count && i < d->capacity; ++i)
        ValidateColumnRefs(ctx, "detail.csv", i, kDetail, &d->records[i]);
}

// ---- the rail names, completed after the signal section --------------------------------------

bool CompleteRailNames(ReadContext&) {
    const int cap = CapacityOf(g_rails, g_railCapacity);
    bool changed = false;
    for (int i = 1; i <= g_railCount && i < cap; ++i) {
        Rail& r = g_rails[i];
        // A name of no or one byte counts as missing and takes the short name. The length is in
        // bytes, so a single full-width Japanese character, which needs at least two, is kept as a
        // name.
        if (strnlen(r.name, 2) < 2) {
            plat::CopyText(r.name, sizeof r.name, r.shortName);
            changed = true;
        }
        const int twin = r.twinRail;
        // A rail whose short name is the placeholder borrows that of its twin. The full name was
        // settled just above, so a rail lacking both keeps the placeholder as its full name. The
        // twin's index is checked here because it comes straight from the record.
        if (std::strcmp(r.shortName, "名無し") == 0 && twin > 0 && twin <= g_railCount && twin < cap) {
            plat::CopyText(r.shortName, sizeof r.shortName, g_rails[twin].shortName);
            changed = true;
        }
    }
    // The display names were built from the names as the section had them.
    if (changed) BuildRailDirectionNames();
    return true;
}

}  // namespace

// These make the column arrays available outside this file. They follow the arrays in the same
// file, so the arrays are already initialised when the lists are made from them.
const ColumnList kRailColumns = kRail;
const ColumnList kPRailColumns = kPRail;
const ColumnList kPoint1Columns = kPoint1;
const ColumnList kTargetColumns = kTarget;
const ColumnList kStationColumns = kStation;
const ColumnList kStationDrawColumns = kStationDraw;
const ColumnList kPlatformColumns = kPlatform;
const ColumnList kRowColumns = kRow;
const ColumnList kJumpColumns = kJump;
const ColumnList kDetailColumns = kDetail;
const ColumnList kRouteLeverColumns = kRouteLever;
const ColumnList kRouteButtonColumns = kRouteButton;

// The sections depend on each other when read: point1 before point2, rails before targets, targets
// before platforms. A new section that uses another's counts or records has to be read after it.
void RegisterMapSections() {
    RegisterSection(IndexedSection<kRailTable, kSecRail>(kAnyVersion));
    RegisterSection(IndexedSection<kPRailTable, kSecPRail>(kAnyVersion));
    RegisterSection(IndexedSection<kPoint1Table, kSecPoint1>(kAnyVersion));
    RegisterSection(CustomSection(kSecPoint2, kAnyVersion, &WritePoint2, &ReadPoint2, &ValidatePoints));
    RegisterSection(IndexedSection<kTargetTable, kSecTarget>(kVersionTargets));
    RegisterSection(IndexedSection<kStationTable, kSecStation>(kAnyVersion));
    RegisterSection(IndexedSection<kStationDrawTable, kSecStationDraw>(kVersionStationDraw));
    RegisterSection(CustomSection(kSecPlatform, kVersionPlatforms, &WritePlatforms, &ReadPlatforms, &ValidatePlatforms));
    RegisterSection(IndexedSection<kRowTable, kSecRow>(kVersionTargets));
    RegisterSection(IndexedSection<kJumpTable, kSecJump>(kVersionCoupling));
    RegisterSection(CustomSection(kSecDetail, kVersionShortNames, &WriteDetails, &ReadDetails, &ValidateDetails));
    RegisterSection(IndexedSection<kRouteLeverTable, kSecRouteLever>(kVersionRouteLevers));
    RegisterSection(IndexedSection<kRouteButtonTable, kSecRouteButton>(kVersionRouteLevers));
    // A step of reading only. It has neither a writer nor a validator, since it completes names
    // that the rail section already stores.
    RegisterSection(CustomSection(kSlotRailNames, kAnyVersion, nullptr, &CompleteRailNames, nullptr));
}

// Needs rails, PRails and both point sections to be loaded. If rails[j] of point 3 is rail 12 and
// that rail's pRail is 4, then PRail 4 gets point 3.
void LinkPointsToPRails() {
    const int cap = CapacityOf(g_points, g_pointCapacity);
    const int railCap = CapacityOf(g_rails, g_railCapacity);
    const int pRailCap = CapacityOf(g_pRails, g_pRailCapacity);
    for (int p = 1; p <= g_pointCount && p < cap; ++p) {
        const Point& pt = g_points[p];
        for (int j = 0; j < pt.railCount && j < kPointRails; ++j) {
            const int r = pt.rails[j];
            // Each index on the way is checked against count and capacity before use. A 0, which
            // validation puts in place of a bad number, is passed over here as well.
            if (r < 1 || r > g_railCount || r >= railCap) continue;
            const int pr = g_rails[r].pRail;
            if (pr < 1 || pr > g_pRailCount || pr >= pRailCap) continue;
            // Points are visited in rising order, so when several lead to the same PRail the
            // highest number remains.
            g_pRails[pr].point = p;
        }
    }
}

}  // namespace storage
