// Redrawing one track panel of the sample line at 1000 x 700 into its offscreen back buffer.
#include <benchmark/benchmark.h>

#include "app/panel_line_styles.h"
#include "headless_env.h"
#include "platform/ui/application.h"
#include "resources/resources.h"
#include "sim/simulation_tick.h"
#include "views/operation/track_panel_view.h"

namespace {

void BM_TrackPanelRedraw(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    plat::EnsureApplication();
    res::RegisterResources();
    bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
    if (!env.Load("data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb")) {
        state.SkipWithError("sample line not loaded");
        return;
    }
    LineStyle styles[kPanelLineStyleCount];
    InitPanelLineStyles(styles);
    FontSpec font = DefaultFontSpec();
    DisplayView view(nullptr, &env.vm, &font, styles);
    view.Resize(1000, 700);
    view.SetScale(static_cast<int>(state.range(0)), 4096);
    for (auto _ : state) view.Redraw();
}
BENCHMARK(BM_TrackPanelRedraw)->Arg(4096)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
