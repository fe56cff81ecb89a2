// Redrawing one track panel of the sample line at 1000 x 700 into its offscreen back buffer.
#include <benchmark/benchmark.h>

#include "app/panel_line_styles.h"
#include "headless_env.h"
#include "platform/ui/application.h"
#include "resources/resources.h"
#include "services/child_windows.h"
#include "sim/simulation_tick.h"
#include "views/operation/track_panel_view.h"

namespace {

// The sample line loaded headless, offscreen; null (the run skipped) when it does not load.
bench::HeadlessEnv* SampleLine(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    plat::EnsureApplication();
    res::RegisterResources();
    bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
    if (!env.Load("data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb")) {
        state.SkipWithError("sample line not loaded");
        return nullptr;
    }
    return &env;
}

// The main line styles and the default font a panel draws with.
struct PanelLook {
    PanelLook() { DefaultMainLineStyles(styles); }
    LineStyle styles[kPanelLineStyleCount];
    FontSpec font = DefaultFontSpec();
};

void BM_TrackPanelRedraw(benchmark::State& state) {
    bench::HeadlessEnv* env = SampleLine(state);
    if (!env) return;
    PanelLook look;
    DisplayView view(nullptr, &env->vm, &look.font, look.styles);
    view.Resize(1000, 700);
    view.SetScale(static_cast<int>(state.range(0)), 4096);
    for (auto _ : state) view.Redraw();
}
BENCHMARK(BM_TrackPanelRedraw)->Arg(4096)->Arg(1024)->Unit(benchmark::kMillisecond);

// A board window that rides one train: the panel shows that train's route as well.
class RidingBoard : public BoardWindowBase {
public:
    void* WindowHandle() override { return this; }
    void Redraw() override {}
    int GetTrain() override { return train; }
    void SetTrain(int t) override { train = t; }
    void SetDiaEditLinks(DiaEditControllerBase*, DiaEditWindowBase*) override {}
    void SaveSettings() override {}
    void DeleteWindowRef() override {}
    int train = 1;
};

// After ten minutes of the run, with the boarded train's route marked: one redraw and one
// simulated second, as at the fastest ratio.
void BM_TrackPanelRunning(benchmark::State& state) {
    bench::HeadlessEnv* env = SampleLine(state);
    if (!env) return;
    PanelLook look;
    RidingBoard board;
    DisplayView view(nullptr, &env->vm, &look.font, look.styles);
    view.SetLinks(PtrIntPair(nullptr, 2), nullptr, 0, nullptr, &board, nullptr);
    view.Resize(1000, 700);
    env->vm.StartSimulation(nullptr);
    for (int s = 0; s < 600; ++s) RunSimulatedSecond(&env->vm);
    for (auto _ : state) {
        state.PauseTiming();
        RunSimulatedSecond(&env->vm);
        state.ResumeTiming();
        view.Redraw();
    }
    env->vm.StopSimulation(nullptr);
    env->vm.ResetToInitialState(nullptr);
}
BENCHMARK(BM_TrackPanelRunning)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
