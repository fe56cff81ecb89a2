// Drawing the whole day's train graph at 1200 x 800 into an offscreen picture: the shipped sample
// line and the benchmark line.
#include <benchmark/benchmark.h>

#include "app/line_style.h"
#include "headless_env.h"
#include "model/diagram.h"
#include "platform/ui/application.h"
#include "platform/ui/dc.h"
#include "resources/resources.h"
#include "views/dia/diagram_drawing.h"

namespace {

// Indexed by the benchmark argument, so a new entry runs only when a matching Arg is registered
// below.
const char* const kLines[] = {"data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb",
                              "data/dia_data/VelmoraBenchmarkLine.kqb"};

void BM_DiagramFullDay(benchmark::State& state) {
    // Has to come before the application is created, since Qt picks its platform plugin then. The
    // final 0 keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    plat::EnsureApplication();
    res::RegisterResources();
    bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
    if (!env.Load(kLines[state.range(0)])) {
        state.SkipWithError("line not loaded");
        return;
    }
    views::DiagramView view;
    // The graph reaches the right and bottom edges and starts 26 pixels down, leaving 800 - 26 =
    // 774 rows for it.
    view.clientWidth = view.graphRight = 1200;
    view.clientHeight = view.graphBottom = 800;
    view.graphTop = 26;
    view.timeStart = 0;
    view.timeEnd = views::kDiagramDayEnd;
    plat::Bitmap picture(1200, 800);
    views::DiagramPicture pic;
    pic.font = DefaultFontSpec();
    for (auto _ : state) {
        // Wipes the previous iteration's drawing, and its cost is part of the measured time. The
        // DC lives for one iteration, so it is gone before the next fill touches the picture.
        picture.Fill(plat::RGB(255, 255, 255));
        plat::DC dc(picture);
        DrawDiagram(view, dc, 0, 0, pic);
    }
    state.counters["dias"] = g_diagramCount;
}
BENCHMARK(BM_DiagramFullDay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
