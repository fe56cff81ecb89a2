// The fast simulation of the benchmark line from its start to 12:00, as the program runs it and as
// the tool runs the same span:
//   BM_ProgramFastSimulation  the program offscreen (main window and the windows it opens at
//                             start-up, on a fresh data folder), the file given on its command
//                             line, Simulation > Fast Simulation with 12:00:00 typed into the time
//                             dialog; its timer fires in the event loop until the target is reached
//                             and the final refresh is drawn
//   BM_ToolRun                the run of `velmora-dia run --until 12:00:00`, headless
//   BM_Program960x            the program's normal run at 960x from the start to 6:00
// Run each in a process of its own, alternating (--benchmark_filter=ProgramFast / =Tool), with
// QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy. VELMORA_BENCH_NO_ROLLBACK=1 takes no rollback
// point at train arrivals; VELMORA_BENCH_NO_BACKUP=1 turns the program's crash backup off (which
// names the latest rollback file in the settings file at every point); VELMORA_BENCH_STATE=FILE writes the running state reached (a snapshot
// text) to FILE, to compare two builds with cmp (randomness is on, as in the program, from a fixed seed).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app_startup.h"
#include "app/window/main_window.h"
#include "headless_env.h"
#include "model/rail.h"
#include "model/station.h"
#include "platform/sys/profile.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "resources/command_ids.h"
#include "resources/dia_dialog_ids.h"
#include "resources/resources.h"
#include "services/window_ops.h"
#include "sim/day_run.h"
#include "sim/passenger_flow.h"
#include "sim/simulation_tick.h"
#include "storage/snapshot.h"
#include "views/common/sound_platform.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLine[] = "data/dia_data/VelmoraBenchmarkLine.kqb";
constexpr int kTarget = 12 * 3600;

bool Switch(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && *v != '0';
}
bool NoRollback() { return Switch("VELMORA_BENCH_NO_ROLLBACK"); }

std::string Internal(const fs::path& p) {
    std::string s;
    return plat::FromOsPath(p.string(), &s) ? s : std::string();
}

void WriteState() {
    const char* path = std::getenv("VELMORA_BENCH_STATE");
    if (!path || !*path) return;
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    if (std::FILE* f = std::fopen(path, "wb")) {
        WriteSnapshotFile(f, s);
        std::fclose(f);
    }
    DestroySnapshot(s);
}

void Summary(benchmark::State& state) {
    long long generated = 0, arrived = 0;
    for (int s = 1; IsStationIndex(s); ++s) {
        generated += g_stations[s].generatedTotal;
        arrived += g_stations[s].alightedTotal;
    }
    state.counters["clock"] = g_simTime;
    state.counters["trains"] = g_trainCount;
    state.counters["generated"] = static_cast<double>(generated);
    state.counters["arrived"] = static_cast<double>(arrived);
}

// A home, configuration and documents folder of its own, the program folder with the shipped data
// beside the program-files folder, as an installed program finds them.
class Machine {
public:
    Machine() {
        char tmpl[] = "/tmp/velmora_fastsim_XXXXXX";
        if (!mkdtemp(tmpl)) return;
        root_ = tmpl;
        const fs::path home = root_ / "home", program = root_ / "programs" / "prog";
        fs::create_directories(home / "Documents");
        fs::create_directories(home / ".config");
        fs::create_directories(program);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        for (const char* sub : {"system_map", "series_data", "image", "image16", "signal_image", "crew_msg", "sound", "table"})
            fs::create_directory_symlink(fs::path(VELMORA_SOURCE_DIR) / "data" / sub, program / sub);
        StartupMachine m;
        m.programFolder = Internal(program);
        m.programFilesFolder = Internal(root_ / "programs");
        RunApplicationStartup(m);
        ok = g_dataFolder[0] != '\0';
    }
    ~Machine() {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }
    bool ok = false;

private:
    fs::path root_;
};

// The main window, with the time its timer firings take noted: the rest of the wall time is the
// event loop's (drawing, captions, waiting for the timer).
class TimedMainWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    void OnTimer(unsigned id) override {
        const auto from = std::chrono::steady_clock::now();
        MainWindow::OnTimer(id);
        tickSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        ++firings;
    }
    double tickSeconds = 0;
    int firings = 0;
};

void CloseProgram(TimedMainWindow* window) {
    window->SendMessage(plat::WM_CLOSE);
    plat::Application::ProcessEvents();
    delete window;
}

// The program's window on the benchmark line, loaded and drawn; null when there is no data folder.
TimedMainWindow* OpenProgram(benchmark::State& state, Machine& machine) {
    if (!machine.ok) {
        state.SkipWithError("no data folder");
        return nullptr;
    }
    plat::SetThreadLanguage(plat::LANG_ID_JAPANESE);
    res::RegisterResources();
    std::string ini = g_dataFolder;
    if (!plat::EndsWithBackslash(ini)) ini += '\\';
    ini += "qvex.ini";
    if (NoRollback()) plat::WritePrivateProfileString("Setting", "RollBackTrain", "0", ini.c_str());
    if (Switch("VELMORA_BENCH_NO_BACKUP")) plat::WritePrivateProfileString("Setting", "BackupFile", "0", ini.c_str());
    const std::string file = Internal(fs::path(VELMORA_SOURCE_DIR) / kLine);
    auto* window = new TimedMainWindow("\"" + file + "\"");
    plat::Application::SetMainWindow(window);
    window->ShowWindow(plat::SW_SHOWNORMAL);
    // The first firing loads the file; then the windows draw it.
    while (g_railCount == 0 && window->IsWindow() && window->firings < 2) plat::Application::ProcessEvents();
    if (g_railCount == 0) {
        state.SkipWithError("the file did not load");
        CloseProgram(window);
        return nullptr;
    }
    plat::Application::ProcessEventsFor(200);
    ResetPassengerCounts();
    // Randomness stays on, as in the program, from a seed of its own: two runs draw the same.
    model::SeedRandom(20261220);
    window->tickSeconds = 0;
    window->firings = 0;
    return window;
}

// The run's figures and the window's firings and time in them.
void ProgramSummary(benchmark::State& state, const TimedMainWindow& window) {
    Summary(state);
    state.counters["firings"] = window.firings;
    state.counters["tick_ms"] = window.tickSeconds * 1000;
}

void StartProgramEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    plat::EnsureApplication();
    InstallSoundPlatform();
    InstallLayerWindowOps();
    plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned type) { return plat::DefaultMessageBoxResult(type); });
}

void BM_ProgramFastSimulation(benchmark::State& state) {
    StartProgramEnvironment();
    for (auto _ : state) {
        state.PauseTiming();
        Machine machine;
        TimedMainWindow* window = OpenProgram(state, machine);
        if (!window) return;
        plat::Dialog::SetModalHook([](plat::Dialog& d) {
            d.SetDlgItemText(IDC_TIME_HOURS, "12");
            d.SetDlgItemText(IDC_TIME_MINUTES, "0");
            d.SetDlgItemText(IDC_TIME_SECONDS, "0");
            d.OnOK();
        });
        state.ResumeTiming();

        window->OnCommand(ID_SIMULATION_FAST_SIMULATION, 0);
        while (g_simTime < g_fastSimTarget) plat::Application::ProcessEvents();
        // The state at the target, before a firing of the normal pace could run another second.
        state.PauseTiming();
        ProgramSummary(state, *window);
        WriteState();
        state.ResumeTiming();
        plat::Application::ProcessEvents();  // the final refresh reaches the screen

        state.PauseTiming();
        plat::Dialog::SetModalHook(nullptr);
        CloseProgram(window);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgramFastSimulation)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The normal run at 960x (a 1 ms timer, one simulated second a firing) from the start to 6:00:
// the wall time is at least a millisecond a simulated second; tick_ms is what the firings took.
void BM_Program960x(benchmark::State& state) {
    StartProgramEnvironment();
    for (auto _ : state) {
        state.PauseTiming();
        Machine machine;
        TimedMainWindow* window = OpenProgram(state, machine);
        if (!window) return;
        window->OnCommand(ID_RATIO_960X, 0);
        state.ResumeTiming();
        window->OnCommand(ID_SIMULATION_START, 0);
        while (g_simTime < 6 * 3600 && g_simRunning) plat::Application::ProcessEvents();
        state.PauseTiming();
        window->OnCommand(ID_SIMULATION_STOP, 0);
        ProgramSummary(state, *window);
        CloseProgram(window);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Program960x)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ToolRun(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    plat::EnsureApplication();
    bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
    if (!env.error.empty()) {
        state.SkipWithError(env.error.c_str());
        return;
    }
    if (NoRollback()) env.stack.RollBackTrain = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool loaded = env.Load(kLine);
        ResetPassengerCounts();
        g_useRandom = 1;  // as the program and the tool without --norand
        model::SeedRandom(20261220);
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError("the file does not load");
            return;
        }
        RunDay(env.vm, kTarget);
    }
    Summary(state);
    WriteState();
}
BENCHMARK(BM_ToolRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
