// Snapshots of two lines:
// - a generated line at the default table sizes (the [StructSize] fallbacks): 8195 dias over 127
//   stations, 255 trains of four units, 1023 units, 255 points with passing orders, 4095 rails
//   and 2047 track sections;
// - the shipped benchmark line (data/dia_data), opened as the program opens it.
// On both, every unit's run-record ring holds all it can before wrapping (2999 records), the most
// a rollback file carries. Capture and restore in memory, the rollback file out and back, and a
// whole arrival rollback point (written to the temp folder at once), of a state that stands still
// and of one that moves on between points.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "linegen.h"
#include "scratch_folder.h"
#include "model/accident.h"
#include "model/diagram.h"
#include "model/kinds.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "storage/dia_io.h"
#include "storage/load_checks.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "storage/snapshot.h"
#include "velmora_source_paths.h"

namespace {

int Size(model::Kind k) { return model::StructSizeFallback(k); }

constexpr int kUnitsPerTrain = 4;
constexpr int kOrdersPerPoint = 64;
constexpr int kLevers = 64;
constexpr int kAccidentsPerList = 16;

// The most a ring holds before its write pointer returns to the start, on the unit's diagram and
// the first 500 rails of the line.
void FillRunRecords(Unit& unit) {
    if (!unit.runBuffer) unit.runBuffer = new RunRecord[kRunBufferRecords];
    const int rails = g_railCount < 500 ? (g_railCount > 0 ? g_railCount : 1) : 500;
    for (int k = 0; k < kRunBufferRecords - 1; ++k)
        unit.runBuffer[k] = RunRecord{unit.diagram, 1 + k % 3, 1 + k % rails, k % 150, 18000 + 30 * k, 18010 + 30 * k};
    unit.runWrite = unit.runBuffer + kRunBufferRecords - 1;
}

void FillUnits(int trains) {
    AllocUnitTable(Size(model::Kind::Unit));
    g_unitCount = Size(model::Kind::Unit);
    for (int u = 1; u <= g_unitCount; ++u) {
        Unit& unit = g_units[u];
        const int train = (u - 1) / kUnitsPerTrain + 1;
        unit.train = train <= trains ? train : 0;
        unit.diagram = unit.train;
        unit.series = 1;
        unit.prevUnit = (u - 1) % kUnitsPerTrain ? u - 1 : 0;
        unit.nextUnit = u % kUnitsPerTrain && u < g_unitCount ? u + 1 : 0;
        plat::CopyText(unit.name, plat::Format("%d編成", u).c_str());
        FillRunRecords(unit);
    }
}

void FillTrains() {
    AllocTrainTable(Size(model::Kind::Train));
    g_trainCount = Size(model::Kind::Train);
    for (int t = 1; t <= g_trainCount; ++t) {
        Train& train = g_trains[t];
        train.diagram = t;
        train.firstUnit = (t - 1) * kUnitsPerTrain + 1;
        train.event = g_diagrams[t].events + t % DEventListLength(&g_diagrams[t]);
        train.headRail = train.event->rail;
        train.speed = t % 100;
        train.state = 14 + t % 4;
        for (int k = 1; k <= g_stationCount; ++k) train.stationPassengers[k] = (t + k) % 40;
        plat::CopyText(train.name, plat::Format("列車%d", t).c_str());
        plat::CopyText(train.displayName, plat::Format("%d+%d", train.firstUnit, train.firstUnit + 1).c_str());
    }
}

void FillPoints() {
    AllocPointTable(Size(model::Kind::Point));
    g_pointCount = Size(model::Kind::Point);
    for (int p = 1; p <= g_pointCount; ++p) {
        Point& pt = g_points[p];
        pt.positions = 2;
        pt.railCount = kPointRails;
        for (int a = 0; a < kPointRails; ++a) {
            pt.rails[a] = 1 + (p * kPointRails + a) % g_railCount;
            for (int b = 0; b < kPointPositions; ++b) {
                pt.passable[a][b] = (a + b) % 2;
                pt.nextLinks[a][b] = pt.rails[a] + 1;
                pt.prevLinks[a][b] = -pt.rails[a];
            }
        }
        plat::CopyText(pt.key, plat::Format("P%d", p).c_str());
        AllocPointOrderList(p, kOrdersPerPoint);
        for (int k = 0; k < kOrdersPerPoint; ++k) pt.orderList[k] = PointOrder{1 + (p + 7 * k) % g_diagramCount, pt.rails[0], 18000 + 60 * k};
        pt.orderList[kOrdersPerPoint] = PointOrder{};
        pt.orderCursor = pt.orderList + p % kOrdersPerPoint;
    }
}

template <class K>
void FillAccidents(K*& list, int& count, int& capacity, void (*alloc)(K*&, int&, int)) {
    alloc(list, capacity, kAccidentsPerList);
    count = kAccidentsPerList;
    AccidentTexts texts{};
    plat::CopyText(texts.text[kAccidentTitle], "運転見合わせ　第1駅－第2駅");
    plat::CopyText(texts.text[kAccidentStatusText], "第1駅－第2駅間で運転見合わせです。");
    for (int j = 1; j <= count; ++j) {
        *list[j].schedule = AccidentSchedule{20000 + j, 20100 + j, 21000 + j, 22000 + j};
        SetAccidentTexts(&list[j].texts, &texts);
    }
}

void BuildGeneratedLine() {
    linegen::LinePlan plan;
    plan.stations = Size(model::Kind::Station);
    plan.dias = Size(model::Kind::Diagram);
    linegen::BuildLine(plan);
    GrowRailTable(Size(model::Kind::Rail));
    g_railCount = Size(model::Kind::Rail);
    GrowPRailTable(Size(model::Kind::PRail));
    g_pRailCount = Size(model::Kind::PRail);
    for (int s = 1; s <= g_stationCount; ++s)
        for (int k = 1; k <= g_stationCount; ++k) g_stations[s].waiting[k] = (s * k) % 97;
    FillTrains();
    FillUnits(g_trainCount);
    FillPoints();
    AllocRouteLeverTable(kLevers);
    g_routeLeverCount = kLevers;
    AllocRouteButtonTable(kLevers);
    g_routeButtonCount = kLevers;
    FillAccidents<AccidentBetween>(g_accidentBetweens, g_accidentBetweenCount, g_accidentBetweenCapacity,
                                   AllocAccidentSectionList);
    FillAccidents<AccidentRail>(g_accidentRails, g_accidentRailCount, g_accidentRailCapacity, AllocAccidentSectionList);
    FillAccidents<AccidentPoint>(g_accidentPoints, g_accidentPointCount, g_accidentPointCapacity, AllocAccidentPointList);
    FillAccidents<AccidentUnit>(g_accidentUnits, g_accidentUnitCount, g_accidentUnitCapacity, AllocAccidentTargetList);
    FillAccidents<AccidentStation>(g_accidentStations, g_accidentStationCount, g_accidentStationCapacity,
                                   AllocAccidentTargetList);
    g_simTime = 40000;
}

void FreeLine() {
    FreeAllAccidentLists();
    FreeRouteLeverTable();
    FreeRouteButtonTable();
    FreePointTable();
    FreeUnitTable();
    FreeTrainTable();
    g_routeLeverCount = g_routeButtonCount = g_pointCount = g_unitCount = g_trainCount = 0;
    linegen::FreeLine();
}

// The temp folder of every benchmark here.
struct TempScratch : bench::ScratchFolder {
    TempScratch() : ScratchFolder("snapbench") { UseAsTempFolder(); }
};
const bench::ScratchFolder& Scratch() {
    static const TempScratch folder;
    return folder;
}

// The shipped benchmark line as the program opens it, its units' rings full. False when the file
// does not open.
bool OpenBenchmarkLine() {
    static MessageList messages;
    static ViewManager vm{nullptr, nullptr, nullptr};
    std::string data;
    if (!plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/data/", &data)) return false;
    Scratch();
    plat::CopyText(g_systemMapIniFile, Scratch().In("system_map.ini").c_str());
    storage::EnsureSectionsRegistered();
    storage::InstallLoadChecks();
    g_messageList = &messages;
    const std::string path = data + "dia_data\\VelmoraBenchmarkLine.kqb";
    const bool opened = vm.OpenDataFile(path.c_str(), nullptr, nullptr, nullptr) == 1;
    g_messageList = nullptr;
    if (!opened) return false;
    for (int u = 1; u <= g_unitCount; ++u) FillRunRecords(g_units[u]);
    g_simTime = 40000;
    return true;
}

// The line a benchmark runs on; built before its first iteration, freed after its last.
struct Line {
    bool (*build)();
    void (*free)();
};
const Line kGenerated{[] {
                          BuildGeneratedLine();
                          return true;
                      },
                      &FreeLine};
const Line kBenchmarkLine{&OpenBenchmarkLine, &FreeLine};

bool Build(benchmark::State& state, const Line* line) {
    if (line->build()) return true;
    state.SkipWithError("the line could not be made");
    return false;
}

std::uint64_t RunRecordBytes() { return static_cast<std::uint64_t>(g_unitCount) * (kRunBufferRecords - 1) * sizeof(RunRecord); }

void BM_Capture(benchmark::State& state, const Line* line) {
    if (!Build(state, line)) return;
    Snapshot* s = NewSnapshot(1);
    for (auto _ : state) {
        CaptureSnapshot(s);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RunRecordBytes()));
    DestroySnapshot(s);
    line->free();
}

// What a new rollback point costs in memory work: a new snapshot, the capture, and its release.
void BM_NewCaptureDestroy(benchmark::State& state, const Line* line) {
    if (!Build(state, line)) return;
    for (auto _ : state) {
        Snapshot* s = NewSnapshot(1);
        CaptureSnapshot(s);
        DestroySnapshot(s);
    }
    line->free();
}

void BM_Restore(benchmark::State& state, const Line* line) {
    if (!Build(state, line)) return;
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    for (auto _ : state) {
        if (!RestoreSnapshot(s)) state.SkipWithError("restore refused");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RunRecordBytes()));
    DestroySnapshot(s);
    line->free();
}

// As the rollback stack writes it: binary, the rows ending in CR LF, through a temporary file.
bool WriteRollbackFile(const std::string& path, const Snapshot* s) {
    plat::AtomicFile file;
    std::FILE* f = file.Open(path.c_str(), false);
    return f && WriteSnapshotFile(f, s, true) && file.Commit(false);
}

std::int64_t FileBytes(const std::string& path) {
    plat::FileEntry e{};
    return plat::GetFileEntry(path.c_str(), &e) ? static_cast<std::int64_t>(e.size) : 0;
}

void BM_WriteRollbackFile(benchmark::State& state, const Line* line) {
    if (!Build(state, line)) return;
    const std::string path = Scratch().In("roll_back_0.csv");
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    for (auto _ : state)
        if (!WriteRollbackFile(path, s)) state.SkipWithError("write failed");
    const std::int64_t bytes = FileBytes(path);
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1048576.0;
    DestroySnapshot(s);
    line->free();
}

// The read of a rollback point: a snapshot made for the loaded map and the file read into it.
void BM_ReadRollbackFile(benchmark::State& state, const Line* line) {
    if (!Build(state, line)) return;
    const std::string path = Scratch().In("roll_back_0.csv");
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    if (!WriteRollbackFile(path, s)) state.SkipWithError("write failed");
    DestroySnapshot(s);
    for (auto _ : state) {
        Snapshot* read = NewSnapshot(1);
        if (!ReadSnapshotFile(read, path.c_str(), nullptr)) state.SkipWithError("read failed");
        DestroySnapshot(read);
    }
    const std::int64_t bytes = FileBytes(path);
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1048576.0;
    line->free();
}

// The rollback the dialog applies to a point written to its file: the file read, every index
// checked, the state restored.
void BM_RollBackFromFile(benchmark::State& state, const Line* line) {
    if (!Build(state, line)) return;
    Scratch();
    RollbackStack stack;
    InitRollbackStack(&stack);
    stack.MinAvailPageFile = 0;
    g_rollbackStack = &stack;
    ResetRollbackStack(&stack, 1);
    if (AddManualRollbackPoint(&stack) != 0 || !stack.entries[0].fileName[0]) state.SkipWithError("no point written");
    for (auto _ : state)
        if (!RollBackToEntry(&stack, 0, nullptr)) state.SkipWithError("rollback refused");
    state.counters["file_MB"] = static_cast<double>(FileBytes(stack.entries[0].fileName)) / 1048576.0;
    FreeRollbackStack(&stack);
    g_rollbackStack = nullptr;
    line->free();
}

// A stack for a point per train, with no memory minimum to refuse one.
void StackForArrivals(RollbackStack* stack) {
    InitRollbackStack(stack);
    stack->MinAvailPageFile = 0;
    g_rollbackStack = stack;
    ResetRollbackStack(stack, g_trainCount + 1);
}

// The next train's arrival point, the trains taken in turn.
void ArriveNext(benchmark::State& state, RollbackStack* stack, int* train) {
    *train = *train % (g_trainCount > 0 ? g_trainCount : 1) + 1;
    if (AddArrivalRollbackPoint(stack, *train) < 0) state.SkipWithError("no point taken");
}

// One arrival point with the default options: captured, written at once, dropped from memory.
void BM_ArrivalRollbackPoint(benchmark::State& state, const Line* line) {
    if (!Build(state, line)) return;
    Scratch();
    RollbackStack stack;
    StackForArrivals(&stack);
    int train = 0;
    for (auto _ : state) {
        ArriveNext(state, &stack, &train);
    }
    state.counters["entries"] = stack.count;
    FreeRollbackStack(&stack);
    g_rollbackStack = nullptr;
    line->free();
}

// Arrival points as a run takes them: between two points trains move on (their words, the rails
// under them) and units write a run record, so the file's kept text serves only the rows that
// stayed the same.
void BM_ArrivalRollbackPointWhileRunning(benchmark::State& state, const Line* line) {
    if (!Build(state, line)) return;
    Scratch();
    RollbackStack stack;
    StackForArrivals(&stack);
    for (int u = 1; u <= g_unitCount; ++u) g_units[u].runWrite = g_units[u].runBuffer + kRunBufferRecords / 2;
    int train = 0;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++step;
        for (int t = 1; t <= g_trainCount; ++t) g_trains[t].headPositionFine += 1000;
        for (int k = 0; k < 64 && g_railCount > 0; ++k) g_rails[1 + (step * 131 + k * 67) % g_railCount].occupant ^= 1;
        Unit& unit = g_units[1 + step % (g_unitCount > 0 ? g_unitCount : 1)];
        if (unit.runWrite && unit.runWrite < unit.runBuffer + kRunBufferRecords - 1) *unit.runWrite++ = RunRecord{1, 1, 1, 0, step, step};
        g_simTime += 30;
        state.ResumeTiming();
        ArriveNext(state, &stack, &train);
    }
    FreeRollbackStack(&stack);
    g_rollbackStack = nullptr;
    line->free();
}

#define ON_BOTH_LINES(bm)                                                \
    BENCHMARK_CAPTURE(bm, generated, &kGenerated)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(bm, benchmark_line, &kBenchmarkLine)->Unit(benchmark::kMillisecond)

ON_BOTH_LINES(BM_Capture);
ON_BOTH_LINES(BM_NewCaptureDestroy);
ON_BOTH_LINES(BM_Restore);
ON_BOTH_LINES(BM_WriteRollbackFile);
ON_BOTH_LINES(BM_ReadRollbackFile);
ON_BOTH_LINES(BM_RollBackFromFile);
ON_BOTH_LINES(BM_ArrivalRollbackPoint);
ON_BOTH_LINES(BM_ArrivalRollbackPointWhileRunning);

}  // namespace

BENCHMARK_MAIN();
