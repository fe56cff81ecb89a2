// Snapshots of a generated line at the default table sizes (the [StructSize] fallbacks): 8195
// dias over 127 stations, 255 trains of four units, 1023 units whose run-record rings hold all
// they can before wrapping (2999 records), 255 points with passing orders, 4095 rails and 2047
// track sections. Capture and restore in memory, the rollback file out and back, and a whole
// arrival rollback point as the run takes it (written to the temp folder at once).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "linegen.h"
#include "model/accident.h"
#include "model/diagram.h"
#include "model/kinds.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "services/shell_settings.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/text/cp932.h"
#include "services/run_state.h"
#include "storage/rollback.h"
#include "storage/snapshot.h"

namespace {

int Size(model::Kind k) { return model::StructSizeFallback(k); }

constexpr int kUnitsPerTrain = 4;
constexpr int kOrdersPerPoint = 64;
constexpr int kLevers = 64;
constexpr int kAccidentsPerList = 16;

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
        unit.runBuffer = new RunRecord[kRunBufferRecords];
        // The most a ring holds before its write pointer returns to the start.
        for (int k = 0; k < kRunBufferRecords - 1; ++k)
            unit.runBuffer[k] = RunRecord{unit.diagram, 1 + k % 3, 1 + k % 500, k % 150, 18000 + 30 * k, 18010 + 30 * k};
        unit.runWrite = unit.runBuffer + kRunBufferRecords - 1;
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

void BuildLine() {
    linegen::LineSpec spec;
    spec.stations = Size(model::Kind::Station);
    spec.dias = Size(model::Kind::Diagram);
    linegen::BuildLine(spec);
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

// A scratch temp folder for the rollback files.
class ScratchFolder {
public:
    ScratchFolder() {
        char tmpl[] = "/tmp/velmora-snapbench-XXXXXX";
        if (mkdtemp(tmpl)) os_ = tmpl;
        std::string internal;
        if (!os_.empty() && plat::FromOsPath(os_ + "/", &internal))
            plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, internal.c_str());
        path_ = internal;
    }
    ~ScratchFolder() {
        if (!os_.empty()) std::system(("rm -rf '" + os_ + "'").c_str());
    }
    std::string In(const char* name) const { return path_ + name; }

private:
    std::string os_;
    std::string path_;
};

std::uint64_t RunRecordBytes() { return static_cast<std::uint64_t>(g_unitCount) * (kRunBufferRecords - 1) * sizeof(RunRecord); }

void BM_Capture(benchmark::State& state) {
    BuildLine();
    Snapshot* s = NewSnapshot(1);
    for (auto _ : state) {
        CaptureSnapshot(s);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RunRecordBytes()));
    DestroySnapshot(s);
    FreeLine();
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMillisecond);

// What a new rollback point costs in memory work: a new snapshot, the capture, and its release.
void BM_NewCaptureDestroy(benchmark::State& state) {
    BuildLine();
    for (auto _ : state) {
        Snapshot* s = NewSnapshot(1);
        CaptureSnapshot(s);
        DestroySnapshot(s);
    }
    FreeLine();
}
BENCHMARK(BM_NewCaptureDestroy)->Unit(benchmark::kMillisecond);

void BM_Restore(benchmark::State& state) {
    BuildLine();
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    for (auto _ : state) {
        if (!RestoreSnapshot(s)) state.SkipWithError("restore refused");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RunRecordBytes()));
    DestroySnapshot(s);
    FreeLine();
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond);

void BM_WriteRollbackFile(benchmark::State& state) {
    BuildLine();
    ScratchFolder folder;
    const std::string path = folder.In("roll_back_0.csv");
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        plat::AtomicFile file;
        // As the rollback stack writes it: binary, the rows ending in CR LF.
        std::FILE* f = file.Open(path.c_str(), false);
        if (!f || !WriteSnapshotFile(f, s, true) || !file.Commit(false)) state.SkipWithError("write failed");
        plat::FileEntry e;
        if (plat::GetFileEntry(path.c_str(), &e)) bytes = static_cast<std::int64_t>(e.size);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1048576.0;
    DestroySnapshot(s);
    FreeLine();
}
BENCHMARK(BM_WriteRollbackFile)->Unit(benchmark::kMillisecond);

void BM_ReadRollbackFile(benchmark::State& state) {
    BuildLine();
    ScratchFolder folder;
    const std::string path = folder.In("roll_back_0.csv");
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    {
        plat::AtomicFile file;
        std::FILE* f = file.Open(path.c_str(), false);
        if (!f || !WriteSnapshotFile(f, s, true) || !file.Commit(false)) state.SkipWithError("write failed");
    }
    DestroySnapshot(s);
    plat::FileEntry e{};
    plat::GetFileEntry(path.c_str(), &e);
    for (auto _ : state) {
        Snapshot* read = NewSnapshot(1);
        if (!ReadSnapshotFile(read, path.c_str(), nullptr)) state.SkipWithError("read failed");
        DestroySnapshot(read);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(e.size));
    FreeLine();
}
BENCHMARK(BM_ReadRollbackFile)->Unit(benchmark::kMillisecond);

// One arrival point with the default options: captured, written at once, dropped from memory.
void BM_ArrivalRollbackPoint(benchmark::State& state) {
    BuildLine();
    ScratchFolder folder;
    RollbackStack stack;
    InitRollbackStack(&stack);
    stack.MinAvailPageFile = 0;
    g_rollbackStack = &stack;
    ResetRollbackStack(&stack, g_trainCount + 1);
    int train = 0;
    for (auto _ : state) {
        train = train % g_trainCount + 1;
        if (AddArrivalRollbackPoint(&stack, train) < 0) state.SkipWithError("no point taken");
    }
    state.counters["entries"] = stack.count;
    FreeRollbackStack(&stack);
    g_rollbackStack = nullptr;
    FreeLine();
}
BENCHMARK(BM_ArrivalRollbackPoint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
