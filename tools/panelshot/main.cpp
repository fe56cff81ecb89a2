// Opens panel 0 on the sample line as a window, sets a route with a lever and a button through
// the panel's handlers, runs the clock and saves the panel at a few moments as
// <folder>/panel_<seconds>.png (folder: the first argument, default the working folder). A second
// argument also grabs the screen; a third names the line (a file of the source tree).
#include <cstdio>
#include <string>

#include "app/panel_line_styles.h"
#include "app/window/main_window.h"
#include "headless_env.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "platform/ui/application.h"
#include "resources/resources.h"
#include "run_program.h"
#include "sim/route_requests.h"
#include "sim/simulation_tick.h"
#include "views/operation/track_panel_window.h"

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    res::RegisterResources();
    InstallLayerWindowOps();
    std::string folder = argc > 1 ? argv[1] : ".";
    bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
    const char* line = argc > 3 ? argv[3] : "data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb";
    if (!env.Load(line)) {
        std::fprintf(stderr, "sample line not loaded\n");
        return 1;
    }
    g_viewManager = &env.vm;
    LineStyle styles[kPanelLineStyleCount];
    DefaultMainLineStyles(styles);
    ViewManager::Factories f = env.vm.factories();
    f.displayWindow = [&styles](void* owner, ViewManager* vm, int n, LineStyle*) {
        return MakeTrackPanel(owner, vm, n, styles);
    };
    env.vm.SetFactories(f);
    auto* panel = dynamic_cast<DisplayWindow*>(OpenTrackPanel(env.vm, 0));
    if (!panel) return 1;
    panel->MoveWindow({0, 0, 1000, 760});
    panel->view()->options().clockPosition = 2;
    panel->SetScale(2048, 4096);
    env.vm.StartSimulation(panel->WindowHandle());
    int shot = 0;
    for (int second = 0; second <= 900; ++second) {
        if (second == 30) {
            // The up start lever at the far station: its first reachable button.
            DisplayView* v = panel->view();
            for (int k = 1; IsRailIndex(k); ++k) {
                const int l = g_rails[k].routeLever;
                if (!l || g_routeLevers[l].setButton) continue;
                ScreenPoint m = v->layout().LeverMark(l);
                if (m.x < 0 || m.x > 1000 || m.y < 0 || m.y > 700) continue;
                v->OnLButtonDown(0, {m.x, m.y});
                if (v->selectedLever() != k) continue;
                for (int j = 1; IsRailIndex(j); ++j) {
                    const int b = g_rails[j].routeButton;
                    if (!b || g_routeButtons[b].lever || g_rails[j].direction != g_rails[k].direction) continue;
                    ScreenPoint bm = v->layout().ButtonMark(b);
                    v->OnLButtonDown(0, {bm.x, bm.y});
                    break;
                }
                if (g_routeLevers[l].setButton) break;
            }
        }
        if (second > 0) RunSimulatedSecond(&env.vm);
        if (second % 300 == 0 || second == 31) {
            panel->Redraw();
            plat::Application::ProcessEventsFor(200);
            const std::string path = folder + "/panel_" + std::to_string(second) + ".png";
            std::string internal;
            if (!plat::FromOsPath(path, &internal) || !panel->view()->backBuffer().SaveFile(internal))
                std::fprintf(stderr, "not saved: %s\n", path.c_str());
            std::printf("%s %s\n", path.c_str(), panel->GetCaption().c_str());
            ++shot;
        }
    }
    std::fflush(stdout);
    plat::Application::ProcessEventsFor(200);
    if (argc > 2) {
        // The whole screen, by the X tools' import; the file goes to it as an argument.
        const std::string screen = folder + "/screen.png";
        if (testsupport::RunProgram({"import", "-window", "root", screen}) != 0)
            std::fprintf(stderr, "not saved: %s\n", screen.c_str());
    }
    env.vm.CloseAllDisplayWindows();
    return shot > 0 ? 0 : 1;
}
