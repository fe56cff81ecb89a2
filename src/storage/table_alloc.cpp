#include "storage/table_alloc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/accident.h"
#include "model/detail.h"
#include "model/diagram.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/sys/system.h"
#include "platform/text/cp932.h"
#include "services/shell_settings.h"
#include "storage/sections.h"

namespace storage {

namespace {

const char kReadError[] = "ファイル読み込みエラー";

// What malloc adds to every block: its header and the rounding to 16 bytes.
constexpr std::uint64_t kBlockOverhead = 16;

// A size from a file may ask for more than 64 bits count: the sums stop at the largest value.
std::uint64_t Add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
std::uint64_t Mul(std::uint64_t a, std::uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

std::uint64_t Block(std::uint64_t entries, std::uint64_t entrySize) {
    return Add(Mul(entries, entrySize), kBlockOverhead);
}

// A table of size n: n + 1 records in one block, and the blocks each record owns.
std::uint64_t Table(int n, std::uint64_t recordSize, std::uint64_t ownedPerRecord = 0) {
    if (n < 0) return 0;
    const std::uint64_t records = static_cast<std::uint64_t>(n) + 1;
    return Add(Block(records, recordSize), Mul(records, ownedPerRecord));
}

// One table of the [StructSize] group: how it is freed and allocated, and its size now.
struct Entry {
    const char* key;
    int StructSizes::*size;
    void (*free)();
    void (*alloc)(int n);
    int (*held)();
};

template <class K>
int HeldSize(const K* base, int capacity) {
    return base ? capacity - 1 : -1;
}

// In allocation order: the trains' station arrays take their size from the station table, so the
// stations come first.
const Entry kEntries[] = {
    {"AccidentBetween", &StructSizes::AccidentBetween,
     [] { FreeAccidentSectionList(g_accidentBetweens, g_accidentBetweenCapacity), g_accidentBetweenCount = 0; },
     [](int n) { AllocAccidentList(g_accidentBetweens, g_accidentBetweenCount, g_accidentBetweenCapacity, n); },
     [] { return HeldSize(g_accidentBetweens, g_accidentBetweenCapacity); }},
    {"AccidentRail", &StructSizes::AccidentRail,
     [] { FreeAccidentSectionList(g_accidentRails, g_accidentRailCapacity), g_accidentRailCount = 0; },
     [](int n) { AllocAccidentList(g_accidentRails, g_accidentRailCount, g_accidentRailCapacity, n); },
     [] { return HeldSize(g_accidentRails, g_accidentRailCapacity); }},
    {"AccidentPoint", &StructSizes::AccidentPoint,
     [] { FreeAccidentPointList(g_accidentPoints, g_accidentPointCapacity), g_accidentPointCount = 0; },
     [](int n) { AllocAccidentList(g_accidentPoints, g_accidentPointCount, g_accidentPointCapacity, n); },
     [] { return HeldSize(g_accidentPoints, g_accidentPointCapacity); }},
    {"AccidentUnit", &StructSizes::AccidentUnit,
     [] { FreeAccidentTargetList(g_accidentUnits, g_accidentUnitCapacity), g_accidentUnitCount = 0; },
     [](int n) { AllocAccidentList(g_accidentUnits, g_accidentUnitCount, g_accidentUnitCapacity, n); },
     [] { return HeldSize(g_accidentUnits, g_accidentUnitCapacity); }},
    {"AccidentStation", &StructSizes::AccidentStation,
     [] { FreeAccidentTargetList(g_accidentStations, g_accidentStationCapacity), g_accidentStationCount = 0; },
     [](int n) { AllocAccidentList(g_accidentStations, g_accidentStationCount, g_accidentStationCapacity, n); },
     [] { return HeldSize(g_accidentStations, g_accidentStationCapacity); }},
    {"Rail", &StructSizes::Rail, [] { FreeRailTable(), g_railCount = 0; }, [](int n) { AllocRailTable(n); },
     [] { return HeldSize(g_rails, g_railCapacity); }},
    {"PRail", &StructSizes::PRail, [] { FreePRailTable(), g_pRailCount = 0; }, [](int n) { AllocPRailTable(n); },
     [] { return HeldSize(g_pRails, g_pRailCapacity); }},
    {"Point", &StructSizes::Point, [] { FreePointTable(), g_pointCount = 0; }, [](int n) { AllocPointTable(n); },
     [] { return HeldSize(g_points, g_pointCapacity); }},
    {"Target", &StructSizes::Target, [] { FreeTargetTable(), g_targetCount = 0; }, [](int n) { AllocTargetTable(n); },
     [] { return HeldSize(g_targets, g_targetCapacity); }},
    {"Station", &StructSizes::Station, [] { FreeStationTable(), g_stationCount = 0; }, [](int n) { AllocStationTable(n); },
     [] { return HeldSize(g_stations, g_stationCapacity); }},
    {"StationDraw", &StructSizes::StationDraw, [] { FreeStationDrawTable(), g_stationDrawCount = 0; },
     [](int n) { AllocStationDrawTable(n); }, [] { return HeldSize(g_stationDraws, g_stationDrawCapacity); }},
    {"Row", &StructSizes::Row, [] { FreeRowTable(), g_rowCount = 0; }, [](int n) { AllocRowTable(n); },
     [] { return HeldSize(g_rows, g_rowCapacity); }},
    {"Jump", &StructSizes::Jump, [] { FreeJumpTable(), g_jumpCount = 0; }, [](int n) { AllocJumpTable(n); },
     [] { return HeldSize(g_jumps, g_jumpCapacity); }},
    {"RouteLever", &StructSizes::RouteLever, [] { FreeRouteLeverTable(), g_routeLeverCount = 0; },
     [](int n) { AllocRouteLeverTable(n); }, [] { return HeldSize(g_routeLevers, g_routeLeverCapacity); }},
    {"RouteButton", &StructSizes::RouteButton, [] { FreeRouteButtonTable(), g_routeButtonCount = 0; },
     [](int n) { AllocRouteButtonTable(n); }, [] { return HeldSize(g_routeButtons, g_routeButtonCapacity); }},
    {"Detail", &StructSizes::Detail, [] { DestroyDetailTable(); }, [](int n) { RecreateDetailTable(n); },
     [] { return g_detailTable ? HeldSize(g_detailTable->records, g_detailTable->capacity) : -1; }},
    {"Train", &StructSizes::Train, [] { FreeTrainTable(), g_trainCount = 0; }, [](int n) { AllocTrainTable(n); },
     [] { return HeldSize(g_trains, g_trainCapacity); }},
    {"Unit", &StructSizes::Unit, [] { FreeUnitTable(), g_unitCount = 0; }, [](int n) { AllocUnitTable(n); },
     [] { return HeldSize(g_units, g_unitCapacity); }},
    {"Diagram", &StructSizes::Diagram, [] { FreeDiagramTable(), g_diagramCount = 0; }, [](int n) { AllocDiagramTable(n); },
     [] { return HeldSize(g_diagrams, g_diagramCapacity); }},
};

unsigned long long Megabytes(std::uint64_t bytes) { return static_cast<unsigned long long>(bytes >> 20); }

const char* TextNoTableMemory() {
    return Bi("ダイヤデータの[StructSize]の大きさのテーブルを確保するメモリがありません。\n",
              "There is not enough memory for the tables the [StructSize] of the dia data asks for.\n");
}

}  // namespace

std::uint64_t TableBytes(const StructSizes& s) {
    // Every station in use holds eight arrays and three per passenger group over all stations
    // (AllocStationArrays), and the rows of a file may bring every slot into use; every train its
    // passengers per station, one array and two per group (AllocTrainStationArrays). Both are as
    // long as the station table.
    const std::uint64_t slots = s.Station >= 0 ? static_cast<std::uint64_t>(s.Station) + 1 : 1;
    const std::uint64_t ints = Block(slots, sizeof(int)), routes = Block(slots, sizeof(PassengerRouteEntry));
    const std::uint64_t stationArrays = Add(Mul(8 + kPassengerGroups, ints), Mul(2 * kPassengerGroups, routes));
    const std::uint64_t trainArrays = Add(Mul(1 + kPassengerGroups, ints), Mul(kPassengerGroups, routes));
    const std::uint64_t schedule = Block(1, sizeof(AccidentSchedule));

    const std::uint64_t parts[] = {
        Table(s.Rail, sizeof(Rail)),
        Table(s.PRail, sizeof(PRail)),
        Table(s.Point, sizeof(Point)),
        Table(s.Target, sizeof(Target)),
        Table(s.Station, sizeof(Station), stationArrays),
        Table(s.StationDraw, sizeof(StationDraw)),
        Table(s.Row, sizeof(Row)),
        Table(s.Jump, sizeof(Jump)),
        s.Detail >= 0 ? Add(Table(s.Detail, sizeof(Detail)), Block(1, sizeof(DetailTable))) : 0,
        Table(s.RouteLever, sizeof(RouteLever)),
        Table(s.RouteButton, sizeof(RouteButton)),
        Table(s.AccidentBetween, sizeof(AccidentBetween), schedule),
        Table(s.AccidentRail, sizeof(AccidentRail), schedule),
        Table(s.AccidentPoint, sizeof(AccidentPoint), schedule),
        Table(s.AccidentUnit, sizeof(AccidentUnit), schedule),
        Table(s.AccidentStation, sizeof(AccidentStation), schedule),
        Table(s.Diagram, sizeof(Diagram)),
        Table(s.Train, sizeof(Train), trainArrays),
        Table(s.Unit, sizeof(Unit)),
    };
    std::uint64_t total = 0;
    for (std::uint64_t p : parts) total = Add(total, p);
    return total;
}

StructSizes HeldTableSizes() {
    StructSizes s;
    for (const Entry& e : kEntries) s.*e.size = e.held();
    return s;
}

namespace {

std::function<std::uint64_t()> g_processRoomSource;

// The free memory of the machine is not all the process may have: past its own limits the
// allocator gives out (or the kernel ends the process) long before.
std::uint64_t ProcessRoom() {
    if (g_processRoomSource) return g_processRoomSource();
    return plat::ProcessMemoryRoom();
}

// The records are written whole as they are initialised: they must fit in physical memory.
bool FitsInMemory(std::uint64_t need, std::uint64_t freed, std::string* figures) {
    plat::MemoryStatus m;
    if (!plat::GetMemoryStatus(&m)) return true;
    const std::uint64_t room = std::min({Add(m.availPhys, freed), m.availVirtual, Add(ProcessRoom(), freed)});
    if (need <= room) return true;
    *figures = plat::Format(Bi("（必要なメモリ：約%lluMB、空きメモリ：約%lluMB）\n",
                               "(needed: about %llu MB, free: about %llu MB)\n"),
                            Megabytes(need), Megabytes(room));
    return false;
}

// The key whose table asks for the most, with its share (its station arrays included).
const Entry* LargestTable(const StructSizes& sizes, std::uint64_t* bytes) {
    const Entry* largest = nullptr;
    const std::uint64_t all = TableBytes(sizes);
    for (const Entry& e : kEntries) {
        StructSizes without = sizes;
        without.*e.size = -1;
        const std::uint64_t share = all - TableBytes(without);
        if (!largest || share > *bytes) largest = &e, *bytes = share;
    }
    return largest;
}

}  // namespace

void SetProcessRoomSource(std::function<std::uint64_t()> source) { g_processRoomSource = std::move(source); }

bool TablesFitInMemory(const StructSizes& sizes, std::string* error) {
    std::string figures;
    if (FitsInMemory(TableBytes(sizes), TableBytes(HeldTableSizes()), &figures)) return true;
    *error = TextNoTableMemory() + figures;
    std::uint64_t bytes = 0;
    if (const Entry* e = LargestTable(sizes, &bytes))
        *error += plat::Format(Bi("temp.kqd [StructSize] %s=%d：約%lluMB\n", "temp.kqd [StructSize] %s=%d: about %llu MB\n"),
                               e->key, sizes.*e->size, Megabytes(bytes));
    return false;
}

bool BytesFitInMemory(std::uint64_t need, std::string* figures) { return FitsInMemory(need, 0, figures); }

std::uint64_t GrowthBytes(int StructSizes::*table, int from, int to) {
    StructSizes a;
    for (const Entry& e : kEntries) a.*e.size = -1;
    a.Station = g_stations ? g_stationCapacity - 1 : -1;
    StructSizes b = a;
    a.*table = from;
    b.*table = to;
    const std::uint64_t before = TableBytes(a), after = TableBytes(b);
    return after > before ? after - before : 0;
}

bool LargestUnusedTable(UnusedTable* out) {
    // The tables whose records are counted from 1 by the rows read (the disruption lists are
    // counted by their size, the detail records are few).
    const struct {
        const char* key;
        int StructSizes::*size;
        const int* count;
    } kCounted[] = {
        {"Rail", &StructSizes::Rail, &g_railCount},
        {"PRail", &StructSizes::PRail, &g_pRailCount},
        {"Point", &StructSizes::Point, &g_pointCount},
        {"Target", &StructSizes::Target, &g_targetCount},
        {"Station", &StructSizes::Station, &g_stationCount},
        {"StationDraw", &StructSizes::StationDraw, &g_stationDrawCount},
        {"Row", &StructSizes::Row, &g_rowCount},
        {"Jump", &StructSizes::Jump, &g_jumpCount},
        {"RouteLever", &StructSizes::RouteLever, &g_routeLeverCount},
        {"RouteButton", &StructSizes::RouteButton, &g_routeButtonCount},
        {"Diagram", &StructSizes::Diagram, &g_diagramCount},
        {"Train", &StructSizes::Train, &g_trainCount},
        {"Unit", &StructSizes::Unit, &g_unitCount},
    };
    const StructSizes held = HeldTableSizes();
    const std::uint64_t all = TableBytes(held);
    bool found = false;
    for (const auto& c : kCounted) {
        const int size = held.*c.size, used = std::max(*c.count, 0);
        if (size <= used) continue;
        StructSizes fitted = held;
        fitted.*c.size = used;
        const std::uint64_t unused = all - TableBytes(fitted);
        if (!found || unused > out->bytes) *out = UnusedTable{c.key, size, used, unused}, found = true;
    }
    return found;
}

void FreeTables() {
    for (const Entry& e : kEntries) e.free();
}

bool AllocateTables(const StructSizes& sizes, void* window) {
    // All the old tables go first, so what they held is there for the new ones (as weighed).
    FreeTables();
    try {
        for (const Entry& e : kEntries) e.alloc(std::max(sizes.*e.size, 0));
    } catch (const std::bad_alloc&) {
        // What was had goes back first: the box itself needs memory to be shown.
        FreeTables();
        plat::MessageBox(window, TextNoTableMemory(), kReadError, plat::MB_OK);
        return false;
    }
    return true;
}

bool AllocateTablesFromStructSize(const char* headerPath, void* window) {
    StructSizes sizes;
    std::string error;
    if (!HeaderTableSizes(headerPath, &sizes, &error) || !TablesFitInMemory(sizes, &error)) {
        plat::MessageBox(window, error.c_str(), kReadError, plat::MB_OK);
        return false;
    }
    return AllocateTables(sizes, window);
}

}  // namespace storage
