/*
 * Brings dia data of older versions into the current tables. RegisterOldVersionConversions
 * attaches the functions here to the section slots: older readers stand in for a section up to a
 * given version, while row and section fixups correct what the normal readers stored and check
 * ctx.version themselves. The steps build on each other through the global tables: stations create
 * the targets of the same number, BuildOldTargets continues that numbering from the rails, and
 * platforms are then built for each target. Units likewise come from train rows and velocity types
 * from series, so their sources have to be read first.
 */
#include "storage/old_versions.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "model/csv.h"
#include "services/view_manager.h"
#include "model/dia_type.h"
#include "model/passenger.h"
#include "model/rail.h"
#include "model/series.h"
#include "services/shell_settings.h"
#include "model/signal_set.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "storage/data_versions.h"
#include "storage/map_sections.h"
#include "storage/sections.h"
#include "storage/train_sections.h"

namespace storage {

namespace {

// A table that is not allocated counts as capacity 0, so the usual test "index >= capacity"
// rejects every index before the null base is touched.
template <class K>
int CapacityOf(K* base, int capacity) {
    return base ? capacity : 0;
}

bool BlankLine(const ReadContext& ctx) { return ctx.Line()[0] == '\0'; }

std::string IndexProblem(const char* what, int index, int top) {
    // An unallocated table arrives with top -1 (capacity 0 less 1) and is shown as 0.
    return plat::Format(Bi("%sの番号%dは範囲外です（1～%d）。この行は読み込みません。",
                           "%s number %d is out of range (1 to %d); the row is skipped."),
                        what, index, top < 1 ? 0 : top);
}

// Subtracts without leaving the int range: a drawing value of a file may hold anything.
int Lower(int v, int by) { return v >= INT_MIN + by ? v - by : INT_MIN; }

// ---- rails -------------------------------------------------------------------------------------

void OldRailRow(ReadContext& ctx, int, void* record) {
    // Versions below kVersionTargets are left out of the yard copy, because BuildOldTargets is
    // what assigns the targets of their rails.
    Rail* r = static_cast<Rail*>(record);
    // Before the yard target had a column of its own, a rail's yard was its target.
    if (ctx.version >= kVersionTargets && ctx.version < kVersionSignalSets) r->yardTarget = r->target;
    // The rails of direction 1 of older maps have drawing heights 2 more than the current drawing uses.
    if (ctx.version < kVersionRouteLevers && r->direction == 1) {
        // Lower stops at the bottom of the range: INT_MIN + 1 lowered by 2 gives INT_MIN instead
        // of overflowing.
        r->drawY1 = Lower(r->drawY1, 2);
        r->drawY2 = Lower(r->drawY2, 2);
    }
}

// ---- stations before the current layout --------------------------------------------------------

// The station rows of versions before 1010; the drawing box columns only before 1000.
struct OldStationRow {
    // Nonzero when a box draws another station again; 0 when the box belongs to the station
    // numbered like its row.
    int station;
    int drawX1;
    int drawX2;
    int drawY1;
    int drawY2;
    int passengerBase;
    char name[sizeof(Station::name)];
};

// The row number is column 0 and is read separately, so this list starts at column 1. From
// kVersionStationDraw on the five Until columns are absent and passengerBase directly follows the
// row number.
const Column kOldStation[] = {
    IntCol<&OldStationRow::station>("station", "%2d").Until(kVersionStationDraw),
    IntCol<&OldStationRow::drawX1>("drawX1", "%4d").Until(kVersionStationDraw),
    IntCol<&OldStationRow::drawX2>("drawX2", "%4d").Until(kVersionStationDraw),
    IntCol<&OldStationRow::drawY1>("drawY1", "%4d").Until(kVersionStationDraw),
    IntCol<&OldStationRow::drawY2>("drawY2", "%4d").Until(kVersionStationDraw),
    IntCol<&OldStationRow::passengerBase>("passengerBase", "%4d"),
    TextCol<&OldStationRow::name>("name").NoComma(),
};

void ReadMelody(Station& s) {
    // As the station section looks it up: the short name is the key.
    const std::string key = SoundKey(s.shortName, sizeof s.shortName);
    // Without a short name there is no key to look up, so the default file name is written
    // directly.
    if (key.empty()) plat::CopyText(s.melodyFile, sizeof s.melodyFile, "station.wav");
    else ReadSoundEntry("発メロ", key.c_str(), "station.wav", s.melodyFile, sizeof s.melodyFile);
}

// Fills station i and the target of the same number from one old row. The caller has already
// checked i against the station table; the target table has its own capacity and is checked here.
void MakeOldStation(ReadContext& ctx, int i, const OldStationRow& row) {
    Station& s = g_stations[i];
    s.passengerBase = row.passengerBase;
    // Stations 1 and below get 0, later ones their number less 1: station 2 gets 1, station 5 gets
    // 4.
    s.crossSectionOrder = i > 1 ? i - 1 : 0;
    s.scale = 2;
    s.melodyTime = 10;
    s.doorCloseMin = 5;
    s.doorCloseMid = 7;
    s.doorCloseMax = 15;
    s.passengerParam1 = 0;
    s.passengerParam2 = 0;
    plat::CopyText(s.letterName, sizeof s.letterName, row.name);
    plat::CopyText(s.shortName, sizeof s.shortName, row.name);
    plat::CopyText(s.name, sizeof s.name, row.name);
    // Has to follow the copy into shortName, which ReadMelody turns into its key.
    ReadMelody(s);
    // The count is the highest number used, not the number of rows: rows 1 and 4 give 4.
    if (i > g_stationCount) g_stationCount = i;
    UseStationSlot(i);

    // The target of the same number stands for the station in the timetable.
    if (i >= CapacityOf(g_targets, g_targetCapacity)) {
        ctx.RowProblem(plat::Format(Bi("駅%dのターゲットを作る場所がありません（ターゲットは%d個まで）。",
                                       "there is no room for the target of station %d (%d targets at most)."),
                                    i, CapacityOf(g_targets, g_targetCapacity) - 1));
        // The station itself stays; only its target is missing. BuildOldTargets limits the target
        // count to the table in the same way.
        return;
    }
    Target& t = g_targets[i];
    // A station's target carries the station number as key; the targets BuildOldTargets adds for
    // other stopping places carry 0.
    t.key = i;
    for (int& a : t.axisPosition) a = s.passengerBase;
    plat::CopyText(t.letterName, sizeof t.letterName, s.letterName);
    plat::CopyText(t.shortName, sizeof t.shortName, s.shortName);
    plat::CopyText(t.name, sizeof t.name, s.name);
}

bool ReadOldStations(ReadContext& ctx) {
    if (!ctx.Open(kSecStation)) return false;
    // Both counts start at zero because the rows below only ever raise them.
    g_stationCount = 0;
    g_stationDrawCount = 0;
    const bool boxes = ctx.version < kVersionStationDraw;
    while (ctx.Next()) {
        if (BlankLine(ctx)) continue;
        const int i = ctx.Int(0);
        if (i == 0) continue;
        // Zeroed for each row, so that columns the version lacks read as 0 and nothing carries
        // over from the row before.
        OldStationRow row{};
        ReadColumns(ctx, kOldStation, &row, 1);
        if (boxes) {
            const int cap = CapacityOf(g_stationDraws, g_stationDrawCapacity);
            // A box number outside the table drops the whole row, so no station is made from it
            // either.
            if (i < 1 || i >= cap) {
                ctx.RowProblem(IndexProblem("StationDraw", i, cap - 1));
                continue;
            }
            StationDraw& d = g_stationDraws[i];
            // Row 7 with station 3 makes box 7 draw station 3 and creates no station 7. Row 7 with
            // station 0 makes box 7 draw station 7, and the row goes on to create that station.
            d.station = row.station != 0 ? row.station : i;
            d.row = 0;
            d.drawX1 = row.drawX1;
            d.drawX2 = row.drawX2;
            d.drawY1 = row.drawY1;
            d.drawY2 = row.drawY2;
            if (i > g_stationDrawCount) g_stationDrawCount = i;
            // A box of another station draws it again; only a box of its own makes a station.
            if (row.station != 0) continue;
        }
        const int cap = CapacityOf(g_stations, g_stationCapacity);
        // Number 0 was dropped silently above, so this reports negative numbers and those from the
        // capacity up. A box already stored for the row stays.
        if (i < 1 || i >= cap) {
            ctx.RowProblem(IndexProblem("Station", i, cap - 1));
            continue;
        }
        MakeOldStation(ctx, i, row);
    }
    UseStationSlots(g_stationCount);  // a slot skipped by the rows lies below the count
    return ctx.Close();
}

// ---- targets -----------------------------------------------------------------------------------

// Before the target section: the stations' targets (made with the stations) take their stopping
// rails, and every other stopping place of the map gets a target of its own.
bool BuildOldTargets(ReadContext& ctx) {
    const int cap = CapacityOf(g_targets, g_targetCapacity);
    for (int r = 1; RailAt(r); ++r) {
        Rail& rail = g_rails[r];
        // The target number can be the station number because MakeOldStation stored each station's
        // target under it.
        if (rail.station != 0 && rail.stopPosition != 0) rail.target = rail.station;
    }
    // Numbers up to the station count belong to the stations, so further targets start right after
    // them: with 20 stations the first stopping place gets 21.
    g_targetCount = std::min(g_stationCount, cap > 0 ? cap - 1 : 0);
    bool full = false;
    for (int r = 1; RailAt(r); ++r) {
        Rail& rail = g_rails[r];
        if (rail.station != 0 || rail.stopPosition == 0) continue;
        Rail* twin = RailAt(rail.twinRail);
        // Twin rails share one target. The first of the pair creates it and writes it to both, so
        // the second finds its twin's target set and makes no other.
        if (twin && twin->target != 0) continue;
        // Slot 0 is not used, so a capacity of 10 holds targets 1 to 9: at count 9 the next number
        // would be 10, and the table is full.
        if (g_targetCount + 1 >= cap) {
            // Reported for the first rail without room only; later ones are passed over without a
            // message.
            if (!full)
                ctx.RecordProblem("rail.csv", r,
                                  plat::Format(Bi("停車位置のターゲットを作る場所がありません（ターゲットは%d個まで）。",
                                                  "there is no room for the target of the stopping place (%d "
                                                  "targets at most)."),
                                               cap > 0 ? cap - 1 : 0));
            full = true;
            continue;
        }
        const int n = ++g_targetCount;
        Target& t = g_targets[n];
        t.key = 0;
        t.scale = 0;
        t.timeDisplay = 0;
        t.reserved = 0;
        t.platformCount = 0;
        t.trackNameDisplay = 1;
        t.trackSeparator = 0;
        // Stations' targets take passengerBase here; a plain stopping place has none and gets -1.
        for (int& a : t.axisPosition) a = -1;
        plat::CopyText(t.letterName, sizeof t.letterName, rail.shortName);
        plat::CopyText(t.shortName, sizeof t.shortName, rail.shortName);
        plat::CopyText(t.name, sizeof t.name, rail.name);
        rail.target = n;
        if (twin) twin->target = n;
    }
    return true;
}

void OldTargetRow(ReadContext& ctx, int, void* record) {
    Target* t = static_cast<Target*>(record);
    if (ctx.version < kVersionShortNames) plat::CopyText(t->shortName, sizeof t->shortName, t->letterName);
}

bool BuildOldPlatforms(ReadContext&) {
    // The capacity test keeps t inside the table; with no table allocated the loop does not run at
    // all.
    for (int t = 1; t <= g_targetCount && t < CapacityOf(g_targets, g_targetCapacity); ++t) {
        BuildPlatforms(t);
        GuessTrackName(t);
    }
    return true;
}

// ---- signals -----------------------------------------------------------------------------------

bool MakeOldSignalSet(ReadContext&) {
    // Clears every set first, so set 1 is the only one filled afterwards.
    std::memset(g_signalSets, 0, sizeof g_signalSets);
    SignalSet& s = g_signalSets[1];
    s.code = 0;
    plat::CopyText(s.name, sizeof s.name, "５現示信号機");
    plat::CopyText(s.secondName, sizeof s.secondName, "５現示信号機");
    g_signalSetCount = 1;
    return true;
}

struct FixedImage {
    const char* name;
    const char* file;
};
// The order matches OldSignalImage: its result 1 to 5 is the position here plus 1, which is also
// the image slot FixOldSignalImages fills.
const FixedImage kOldSignalImages[] = {
    {"停止", "Signal__R__.bmp"}, {"警戒", "SignalY__Y_.bmp"}, {"注意", "Signal___Y_.bmp"},
    {"減速", "Signal_Y__G.bmp"}, {"進行", "Signal____G.bmp"},
};

// The signal reader made one image per row; an old map's runs show the fixed aspects instead.
void FixOldSignalImages(ReadContext& ctx) {
    if (ctx.version >= kVersionSignalSets) return;
    // If the run starting at speed 30 was given image 7, fixed[7] becomes OldSignalImage(30) = 3,
    // and every entry with image 7 then turns into 3. An image that no run starts with stays 0.
    int fixed[kSignalImageMax] = {};  // image the reader made -> fixed image
    for (int set = 1; set < kSignalSetMax; ++set) {
        SignalSetEntry* entries = g_signalSetTable[set];
        for (int v = 0; v < kSignalSpeeds; ++v) {
            const SignalSetEntry& e = entries[v];
            // The lowest entry of a run carries the run's own image.
            if (e.aspect == v && e.image > 0 && e.image < kSignalImageMax) fixed[e.image] = OldSignalImage(v);
        }
    }
    int largest = 0;
    // A second pass, because the first needs the reader's own image numbers in the entries; they
    // may be overwritten only once the map is complete.
    for (int set = 1; set < kSignalSetMax; ++set)
        for (SignalSetEntry& e : g_signalSetTable[set]) {
            e.image = e.image > 0 && e.image < kSignalImageMax ? fixed[e.image] : 0;
            largest = std::max(largest, e.image);
        }
    for (int i = 1; i < kSignalImageMax; ++i) {
        g_signalImages[i].name[0] = '\0';
        g_signalImages[i].file[0] = '\0';
    }
    for (int i = 0; i < 5; ++i) {
        plat::CopyText(g_signalImages[i + 1].name, sizeof g_signalImages[i + 1].name, kOldSignalImages[i].name);
        plat::CopyText(g_signalImages[i + 1].file, sizeof g_signalImages[i + 1].file, kOldSignalImages[i].file);
    }
    // The highest image in use, which may be below 5: if no run goes beyond image 3 the count is
    // 3, although all five slots are filled.
    g_signalImageCount = largest;
}

// ---- series tables -----------------------------------------------------------------------------

std::string SectionFolder() {
    // Takes the folder from the header section's path and keeps the trailing backslash, so a file
    // name can be appended directly. A path without a backslash gives an empty folder.
    const char* header = g_sectionPaths[kSecHeader];
    const char* slash = plat::FindLastBackslash(header);
    return slash ? std::string(header, static_cast<std::size_t>(slash - header) + 1) : std::string();
}

// Before the series had tables in the file none are loaded, but a section that is there still
// gives its series the count of its lines.
template <int Series::*Count>
void CountOldTables(std::string (*name)(int)) {
    const std::string folder = SectionFolder();
    for (int i = 1; IsSeriesIndex(i); ++i) {
        const std::string path = folder + name(i);
        const int n = CountFileLinesReporting(path.c_str(), nullptr);
        // A result of 0 or less leaves the series' count as it was.
        if (n > 0) g_series[i].*Count = n;
    }
}

bool OldAccelerationTables(ReadContext&) {
    // Done here only; OldCurveLimitTables, registered for the same versions, just counts.
    FreeAllSeriesTables();
    CountOldTables<&Series::accelerationCount>(&AccelerationTableName);
    return true;
}

bool OldCurveLimitTables(ReadContext&) {
    CountOldTables<&Series::curveLimitCount>(&CurveLimitTableName);
    return true;
}

// ---- units and velocity types ------------------------------------------------------------------

// Before the unit section every train was one unit of the same number.
void MakeUnitOfTrain(ReadContext& ctx, int t, void* record) {
    if (ctx.version >= kVersionUnits) return;
    Train* train = static_cast<Train*>(record);
    const int cap = CapacityOf(g_units, g_unitCapacity);
    // Grows by half to avoid enlarging the table for every train, or straight to t if that is
    // more: capacity 100 asks for 150 at train 100, but for 400 at train 400. kMaxStructSize caps
    // the request.
    if (t >= cap) GrowUnitTable(std::min(std::max(t, cap + cap / 2), kMaxStructSize));
    // Checked again because the growth may fall short of t; the train then gets no unit here and
    // its firstUnit is left alone.
    if (t >= CapacityOf(g_units, g_unitCapacity)) return;
    Unit& u = g_units[t];
    InitUnit(&u);
    u.train = t;
    // From kVersionTableKeys on the train row names its series in an old column; earlier rows get
    // series 1.
    u.series = ctx.version >= kVersionTableKeys ? ColumnInt(ctx, kTrainColumns, kTrainOldSeriesColumn) : 1;
    plat::CopyText(u.name, sizeof u.name, train->name);
    // The link runs both ways: the unit names its train and the train its first unit.
    train->firstUnit = t;
    if (t > g_unitCount) g_unitCount = t;
}

bool FinishOldUnits(ReadContext& ctx) {
    // The units were already made one by one by MakeUnitOfTrain as the train rows were read, so
    // only the section's closing step remains.
    FinishUnitSection(ctx);
    return true;
}

bool MakeOldVelocities(ReadContext& ctx) {
    FreeAllVelocityEntries();
    for (Velocity& v : g_velocities) v = Velocity{};
    int n = std::min(g_seriesCount, kSeriesMax - 1);
    // Slot 0 is unused, so with 100 slots 99 types fit, and the message names series 100 as the
    // first left out.
    if (n > kVelocitySlots - 1) {
        ctx.RecordProblem("series.csv", kVelocitySlots,
                          plat::Format(Bi("速度種別は%d個までのため、形式%d以降の速度種別は作りません。",
                                          "there are at most %d velocity types; none is made for series %d and later."),
                                       kVelocitySlots - 1, kVelocitySlots));
        n = kVelocitySlots - 1;
    }
    for (int i = 1; i <= n; ++i) {
        Velocity& v = g_velocities[i];
        const Series& s = g_series[i];
        InitVelocity(&v);
        // Velocity type i measures series i, one to one.
        v.measuringSeries = i;
        v.maxSpeed = s.maxSpeed;
        plat::CopyText(v.name, sizeof v.name, s.shortName);
        // Joins name and car count: a series named "A" with 8 cars becomes "A 8両".
        plat::FormatText(v.shortName, sizeof v.shortName, "%s %d両", s.name, s.cars);
    }
    g_velocityCount = n < 0 ? 0 : n;
    return true;
}

// ---- lists of the first versions -----------------------------------------------------------------

bool EmptyStopTimes(ReadContext&) {
    ResetStopTimes();
    return true;
}

bool EmptyPassengerDemands(ReadContext&) {
    ResetPassengerDemands();
    return true;
}

// ---- the running-time measurement of old timetables -------------------------------------------

void MeasureWithController(void* window) {
    // Without a view manager or an edit controller no measurement takes place and nothing is
    // reported.
    if (!g_viewManager) return;
    if (DiaEditControllerBase* c = g_viewManager->diaEditController()) c->AutoMeasureAllDias(PtrIntPair(window, 0));
}

}  // namespace

// Upper bounds are inclusive: 25 gives 2, 26 gives 3, 75 gives 4 and 76 gives 5. Zero and negative
// speeds give 1.
int OldSignalImage(int s) {
    if (s <= 0) return 1;
    if (s <= 25) return 2;
    if (s <= 45) return 3;
    if (s <= 75) return 4;
    return 5;
}

void RegisterOldVersionConversions() {
    // Each fixup is removed before it is added, so repeated calls leave it attached once instead
    // of running it several times per row.
    RemoveRowFixup(kSecRail, &OldRailRow);
    AddRowFixup(kSecRail, &OldRailRow);
    // The station and target readers share one version bound on purpose of the data:
    // BuildOldTargets counts on the targets ReadOldStations made.
    SetOlderReader(kSecStation, kVersionTargets, &ReadOldStations);
    SetOlderReader(kSecTarget, kVersionTargets, &BuildOldTargets);
    RemoveRowFixup(kSecTarget, &OldTargetRow);
    AddRowFixup(kSecTarget, &OldTargetRow);
    SetOlderReader(kSecPlatform, kVersionPlatforms, &BuildOldPlatforms);
    SetOlderReader(kSecSignalSet, kVersionSignalSets, &MakeOldSignalSet);
    RemoveSectionFixup(kSecSignal, &FixOldSignalImages);
    AddSectionFixup(kSecSignal, &FixOldSignalImages);
    SetOlderReader(kSlotSeriesAccelerationTables, kVersionShortNames, &OldAccelerationTables);
    SetOlderReader(kSlotSeriesCurveLimitTables, kVersionShortNames, &OldCurveLimitTables);
    RemoveRowFixup(kSecTrain, &MakeUnitOfTrain);
    AddRowFixup(kSecTrain, &MakeUnitOfTrain);
    SetOlderReader(kSecUnit, kVersionUnits, &FinishOldUnits);
    SetOlderReader(kSecVelocity, kVersionUnits, &MakeOldVelocities);
    SetOlderReader(kSecStopTime, kVersionStopTimes, &EmptyStopTimes);
    SetOlderReader(kSecPassenger, kVersionPassengers, &EmptyPassengerDemands);
    // A hook that is already set is kept.
    if (!g_diaTableHooks.autoMeasureAllDias) g_diaTableHooks.autoMeasureAllDias = &MeasureWithController;
}

}  // namespace storage
