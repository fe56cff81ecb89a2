// The dia data file of a generated line at the default table sizes (the [StructSize] fallbacks):
// 4095 rails on 2047 track sections (the line of 127 stations plus sidings), 8195 dias with their
// events, 255 trains and 1023 units. Writing the plain text, packing and unpacking it, the whole
// open of a .kqb and of a .kqp through the view manager, and the whole save in both forms.
// Throughput is given in bytes of the plain text; the counters give the sizes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "services/busy_lock.h"
#include "services/view_manager.h"
#include "linegen.h"
#include "scratch_folder.h"
#include "model/detail.h"
#include "model/diagram.h"
#include "model/kinds.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "services/shell_settings.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "storage/dia_io.h"
#include "storage/load_checks.h"
#include "storage/packing.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "velmora_source_paths.h"

namespace {

int Size(model::Kind k) { return model::StructSizeFallback(k); }

constexpr int kUnitsPerTrain = 4;
constexpr int kSidingLength = 300;

// Pairs of sidings at the stations in turn, up to the default rail count (whole pairs: every rail
// belongs to a track section).
void AddSidings() {
    const int firstRail = g_railCount + 1;
    const int rails = g_railCount + (Size(model::Kind::Rail) - g_railCount) / 2 * 2;
    GrowRailTable(rails);
    GrowPRailTable(Size(model::Kind::PRail));
    for (int i = firstRail; i <= rails; ++i) {
        const int pair = (i - firstRail) / 2, station = 1 + pair % g_stationCount;
        Rail& r = g_rails[i];
        InitRail(&r);
        r.direction = (i - firstRail) % 2 ? 2 : 1;
        r.station = r.target = r.yardTarget = station;
        r.length = kSidingLength;
        r.stopPosition = kSidingLength - 20;
        r.signalSet = 1;
        plat::CopyText(r.shortName, plat::Format("側%d", pair + 1).c_str());
        plat::CopyText(r.name, plat::Format("第%d駅%d番側線", station, pair / g_stationCount + 1).c_str());
        if (r.direction == 2) {
            const int p = ++g_pRailCount;
            InitPRail(&g_pRails[p]);
            g_pRails[p].railA = i - 1;
            g_pRails[p].railB = i;
            g_rails[i - 1].twinRail = i;
            r.twinRail = i - 1;
            g_rails[i - 1].pRail = r.pRail = p;
        }
    }
    g_railCount = rails;
}

void AddTrainsAndUnits() {
    AllocTrainTable(Size(model::Kind::Train));
    g_trainCount = Size(model::Kind::Train);
    AllocUnitTable(Size(model::Kind::Unit));
    g_unitCount = Size(model::Kind::Unit);
    for (int t = 1; t <= g_trainCount; ++t) {
        Train& train = g_trains[t];
        train.diagram = t;
        train.firstUnit = (t - 1) * kUnitsPerTrain + 1;
        train.event = g_diagrams[t].events;
        train.headRail = train.event->rail;
        plat::CopyText(train.name, plat::Format("列車%d", t).c_str());
    }
    for (int u = 1; u <= g_unitCount; ++u) {
        Unit& unit = g_units[u];
        const int train = (u - 1) / kUnitsPerTrain + 1;
        unit.train = train <= g_trainCount ? train : 0;
        unit.diagram = unit.train;
        unit.prevUnit = (u - 1) % kUnitsPerTrain ? u - 1 : 0;
        unit.nextUnit = u % kUnitsPerTrain && u < g_unitCount ? u + 1 : 0;
        plat::CopyText(unit.name, plat::Format("%d編成", u).c_str());
    }
}

void BuildLine() {
    linegen::LinePlan plan;
    plan.stations = Size(model::Kind::Station);
    plan.dias = Size(model::Kind::Diagram);
    linegen::BuildLine(plan);
    // The generator builds each station's platforms after linking them to the line behind,
    // which clears those links; the rail check of the load would refuse the map.
    for (int k = 1; k < plan.stations; ++k) {
        g_rails[linegen::PlatformRail(k + 1, 1)].prevRail = linegen::LineRail(k, 1);
        g_rails[linegen::PlatformRail(k + 1, 2)].nextRail = linegen::LineRail(k, 2);
    }
    AddSidings();
    AddTrainsAndUnits();
    // The tables the generator leaves out, empty as a load leaves them.
    AllocPointTable(0);
    AllocStationDrawTable(0);
    AllocRowTable(0);
    AllocJumpTable(0);
    AllocRouteLeverTable(0);
    AllocRouteButtonTable(0);
    RecreateDetailTable(0);
    g_mapPosCheck = 1;
    g_startTime = 5 * 3600;
    plat::CopyText(g_mapName, "生成線");
}

// A data folder in a scratch folder, the objects a load talks to, and the line saved in both
// forms once. Built on first use, for the whole program.
class Env {
public:
    static Env& Get() {
        static Env env;
        return env;
    }

    std::string In(const char* name) const { return scratch_.In(name); }
    std::int64_t textBytes = 0, packedBytes = 0;
    int boxes = 0;
    std::string lastBox;  // UTF-8, for the error
    int owner = 0;
    MessageList messages;
    BusyLock lock{&owner};
    RollbackStack stack{};
    ViewManager vm{&owner, nullptr, nullptr};
    std::string error;  // set when the environment could not be built

    // The line in the tables as built (after any load they hold the same, so this is needed
    // only when a benchmark left something else).
    bool LineLoaded() const {
        return g_diagramCount == Size(model::Kind::Diagram) && g_railCount == rails && g_trainCount > 0;
    }
    int rails = 0;  // of the line as built

private:
    Env() {
        if (!scratch_.Ok()) {
            error = "no scratch folder";
            return;
        }
        scratch_.UseAsTempFolder();
        const struct {
            int slot;
            const char* name;
        } folders[] = {{kFolderDataKqb, "dia_data\\"}, {kFolderDataKqw, "kqw_data\\"},
                       {kFolderImage, "image\\"}, {kFolderImage16, "image16\\"}};
        for (const auto& f : folders) {
            plat::CreateFolders(In(f.name).c_str());
            plat::CopyText(g_folderTable[f.slot], kFolderPathSize, In(f.name).c_str());
        }
        plat::CopyText(g_systemMapIniFile, In("system_map.ini").c_str());
        plat::SetMessageBoxHandler([this](void*, const char* text, const char* caption, unsigned) {
            ++boxes;
            lastBox = plat::Cp932ToUtf8(std::string(caption) + ": " + text);
            return plat::IDOK;
        });
        g_messageList = &messages;
        g_busyLock = &lock;
        InitRollbackStack(&stack);
        stack.MinAvailPageFile = 0;
        g_rollbackStack = &stack;
        g_simActive = 1, g_timerEnabled = 1;
        storage::EnsureSectionsRegistered();

        BuildLine();
        rails = g_railCount;
        if (g_pRailCount >= g_pRailCapacity) {
            error = "more track sections than the table holds";
            return;
        }
        if (!vm.SaveDiaData(In("line.kqp").c_str(), nullptr, 0, nullptr, &owner) ||
            !vm.SaveDiaData(In("temp.kqp").c_str(), In("line.kqb").c_str(), 0, nullptr, &owner)) {
            error = "the line could not be saved";
            return;
        }
        plat::FileEntry e{};
        if (plat::GetFileEntry(In("line.kqp").c_str(), &e)) textBytes = static_cast<std::int64_t>(e.size);
        if (plat::GetFileEntry(In("line.kqb").c_str(), &e)) packedBytes = static_cast<std::int64_t>(e.size);
        // The saved line must open as it is: a box would be timed with the rest.
        if (vm.OpenDataFile(In("line.kqb").c_str(), nullptr, nullptr, &owner) != 1 || boxes != 0 || !LineLoaded())
            error = plat::Format("the saved line does not open cleanly (%d boxes; last: %s)", boxes, lastBox.c_str());
    }
    ~Env() {
        g_messageList = nullptr;
        g_busyLock = nullptr;
        FreeRollbackStack(&stack);
        g_rollbackStack = nullptr;
        plat::SetMessageBoxHandler(nullptr);
    }

    bench::ScratchFolder scratch_{"diabench"};
};

// The environment, or the benchmark skipped with the reason.
Env* Ready(benchmark::State& state) {
    Env& env = Env::Get();
    if (!env.error.empty()) {
        state.SkipWithError(env.error.c_str());
        return nullptr;
    }
    if (!env.LineLoaded()) {
        BuildLine();
        env.vm.SaveDiaData(env.In("line.kqp").c_str(), nullptr, 0, nullptr, &env.owner);
    }
    env.boxes = 0;
    return &env;
}

void Report(benchmark::State& state, const Env& env) {
    state.SetBytesProcessed(state.iterations() * env.textBytes);
    state.counters["text_MB"] = static_cast<double>(env.textBytes) / 1048576.0;
    state.counters["packed_MB"] = static_cast<double>(env.packedBytes) / 1048576.0;
    state.counters["rails"] = g_railCount;
    state.counters["dias"] = g_diagramCount;
    if (env.boxes) state.SkipWithError("a message box was shown");
}

// ---- the steps ---------------------------------------------------------------------------------

void BM_WriteText(benchmark::State& state) {
    Env* env = Ready(state);
    if (!env) return;
    SetSectionPathsForSave(g_folderTable[kFolderSystemTemp]);
    const std::string path = env->In("write.kqp");
    for (auto _ : state)
        if (!storage::WriteSectionedDiaFile(path.c_str(), 0, nullptr, &env->owner)) state.SkipWithError("write failed");
    Report(state, *env);
}
BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond);

void BM_PackFile(benchmark::State& state) {
    Env* env = Ready(state);
    if (!env) return;
    const std::string text = env->In("line.kqp"), packed = env->In("pack.kqb");
    for (auto _ : state)
        if (!storage::PackNibbleText(text.c_str(), packed.c_str(), nullptr)) state.SkipWithError("pack failed");
    Report(state, *env);
}
BENCHMARK(BM_PackFile)->Unit(benchmark::kMillisecond);

void BM_UnpackFile(benchmark::State& state) {
    Env* env = Ready(state);
    if (!env) return;
    const std::string packed = env->In("line.kqb"), text = env->In("unpack.kqp");
    for (auto _ : state)
        if (!storage::UnpackNibbleText(packed.c_str(), text.c_str(), nullptr)) state.SkipWithError("unpack failed");
    Report(state, *env);
}
BENCHMARK(BM_UnpackFile)->Unit(benchmark::kMillisecond);

// The packing alone, on the text in memory.
void BM_PackInMemory(benchmark::State& state) {
    Env* env = Ready(state);
    if (!env) return;
    std::FILE* f = plat::FOpen(env->In("line.kqp").c_str(), "r");
    std::string text;
    if (f) {
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    std::string packed;
    for (auto _ : state) {
        storage::PackNibbles(text.data(), text.size(), packed);
        benchmark::DoNotOptimize(packed.data());
    }
    state.counters["ratio"] = text.empty() ? 0.0 : static_cast<double>(packed.size()) / static_cast<double>(text.size());
    Report(state, *env);
}
BENCHMARK(BM_PackInMemory)->Unit(benchmark::kMillisecond);

// ---- the whole operations ----------------------------------------------------------------------

// The open as the File menu runs it once the file is chosen: unpack, split, header, every table,
// the load checks, the views and the message list.
void Open(benchmark::State& state, const char* name) {
    Env* env = Ready(state);
    if (!env) return;
    const std::string path = env->In(name);
    for (auto _ : state)
        if (env->vm.OpenDataFile(path.c_str(), nullptr, nullptr, &env->owner) != 1) state.SkipWithError("open failed");
    if (!env->LineLoaded()) state.SkipWithError("the open did not give the line");
    Report(state, *env);
}
void BM_OpenKqb(benchmark::State& state) { Open(state, "line.kqb"); }
void BM_OpenKqp(benchmark::State& state) { Open(state, "line.kqp"); }
BENCHMARK(BM_OpenKqb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenKqp)->Unit(benchmark::kMillisecond);

// The save: the text (through a temporary file renamed over the old one) and, for .kqb, the
// packing into the file.
void BM_SaveKqb(benchmark::State& state) {
    Env* env = Ready(state);
    if (!env) return;
    const std::string text = env->In("temp.kqp"), packed = env->In("save.kqb");
    for (auto _ : state)
        if (!env->vm.SaveDiaData(text.c_str(), packed.c_str(), 0, nullptr, &env->owner)) state.SkipWithError("save failed");
    Report(state, *env);
}
BENCHMARK(BM_SaveKqb)->Unit(benchmark::kMillisecond);

void BM_SaveKqp(benchmark::State& state) {
    Env* env = Ready(state);
    if (!env) return;
    const std::string text = env->In("save.kqp");
    for (auto _ : state)
        if (!env->vm.SaveDiaData(text.c_str(), nullptr, 0, nullptr, &env->owner)) state.SkipWithError("save failed");
    Report(state, *env);
}
BENCHMARK(BM_SaveKqp)->Unit(benchmark::kMillisecond);

// Save As with the file dialog answered at once: the command as the user runs it.
void BM_SaveAsKqb(benchmark::State& state) {
    Env* env = Ready(state);
    if (!env) return;
    const std::string chosen = env->In("dia_data\\saved.kqb");
    struct AnsweringShell : MainWindowBase {
        const std::string* answer = nullptr;
        void* handle = nullptr;
        void* WindowHandle() override { return handle; }
        void SetBoardWindow(BoardWindowBase*) override {}
        void SetTrainInfoWindow(TrainInfoWindowBase*) override {}
        bool FileDialog(const FileDialogRequest&, std::string* path) override {
            *path = *answer;
            return true;
        }
    } shell;
    shell.answer = &chosen;
    shell.handle = &env->owner;
    env->vm.SetMainWindow(&shell);
    for (auto _ : state)
        if (env->vm.SaveDiaDataAs(nullptr, &env->owner) != 1) state.SkipWithError("save failed");
    env->vm.SetMainWindow(nullptr);
    Report(state, *env);
}
BENCHMARK(BM_SaveAsKqb)->Unit(benchmark::kMillisecond);

// ---- the shipped benchmark line ------------------------------------------------------------------

// data/dia_data's benchmark line, opened and saved as the program does, with the program data of
// data/ (series, pictures, tables) and the load checks. The folders are put back afterwards, so
// the generated line's benchmarks find their own.
class ShippedLine {
public:
    explicit ShippedLine(Env& env) : env_(env) {
        for (int i = 0; i < kFolderSlots; ++i) saved_.push_back(g_folderTable[i]);
        std::string data;
        if (!plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/data/", &data)) return;
        const struct {
            int slot;
            const char* sub;
        } kSlots[] = {{kFolderDataSeries, "series_data\\"}, {kFolderImage, "image\\"},
                      {kFolderImage16, "image16\\"},        {kFolderSignalImage, "signal_image\\"},
                      {kFolderCrewMsg, "crew_msg\\"},       {kFolderTable, "table"},
                      {kFolderAcceleration, "table\\acceleration"}, {kFolderCurveLimit, "table\\curve_limit"}};
        for (const auto& s : kSlots) plat::CopyText(g_folderTable[s.slot], kFolderPathSize, (data + s.sub).c_str());
        const auto found = plat::FindFiles((data + "dia_data\\*Benchmark*.kqb").c_str());
        if (!found.empty()) path = data + "dia_data\\" + found.front().name;
        storage::InstallLoadChecks();
    }
    ~ShippedLine() {
        storage::g_diaTableHooks = storage::DiaTableHooks{};
        for (int i = 0; i < kFolderSlots; ++i) plat::CopyText(g_folderTable[i], kFolderPathSize, saved_[i].c_str());
        // The generated line's benchmarks rebuild it (Ready).
    }
    bool Open() { return !path.empty() && env_.vm.OpenDataFile(path.c_str(), nullptr, nullptr, &env_.owner) == 1; }

    std::string path;

private:
    Env& env_;
    std::vector<std::string> saved_;
};

void BM_OpenBenchmarkLine(benchmark::State& state) {
    Env* env = Ready(state);
    if (!env) return;
    ShippedLine line(*env);
    for (auto _ : state)
        if (!line.Open()) state.SkipWithError("open failed");
    state.counters["rails"] = g_railCount;
    state.counters["dias"] = g_diagramCount;
    if (env->boxes) state.SkipWithError(("a message box was shown: " + env->lastBox).c_str());
}
BENCHMARK(BM_OpenBenchmarkLine)->Unit(benchmark::kMillisecond);

// The save of the opened line as .kqb (text and packing).
void BM_SaveBenchmarkLine(benchmark::State& state) {
    Env* env = Ready(state);
    if (!env) return;
    ShippedLine line(*env);
    if (!line.Open()) {
        state.SkipWithError("open failed");
        return;
    }
    const std::string text = env->In("temp.kqp"), packed = env->In("bench_line.kqb");
    for (auto _ : state)
        if (!env->vm.SaveDiaData(text.c_str(), packed.c_str(), 0, nullptr, &env->owner)) state.SkipWithError("save failed");
    if (env->boxes) state.SkipWithError(("a message box was shown: " + env->lastBox).c_str());
}
BENCHMARK(BM_SaveBenchmarkLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
