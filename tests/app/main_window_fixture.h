// A temporary machine with the sample line shipped and the started shell, its windows made by
// the window layer in Japanese; the window functions in place before are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "app/window/main_window.h"
#include "model/random.h"
#include "platform/ui/application.h"
#include "resources/resources.h"
#include "services/window_ops.h"
#include "shell_fixture.h"
#include "sim/simulation_tick.h"

namespace shelltest {

class LayerWindowMachine : public TempMachine {
protected:
    void SetUp() override {
        TempMachine::SetUp();
        model::SeedRandom(20261219);  // the same draws every run, not the clock's second
        ShipData();
        Start(true);
        plat::EnsureApplication();
        previousOps_ = GetWindowOps();
        InstallLayerWindowOps();
        plat::SetThreadLanguage(plat::LANG_ID_JAPANESE);
        res::RegisterResources();
    }
    void TearDown() override {
        plat::Application::ProcessEvents();
        SetWindowOps(previousOps_);
        TempMachine::TearDown();
    }
    WindowOps previousOps_;
};

// The main window with its clock in the test's hands: the simulation timer's period is noted and
// the real timer never armed, so a loaded machine cannot fire a second of its own while a modal
// dialog runs its event loop. The constructor arms the real one before this class exists; it is
// taken back at once.
class DrivenMainWindow : public MainWindow {
public:
    explicit DrivenMainWindow(const std::string& commandLine) : MainWindow(commandLine) { KillTimer(kSimTimerId); }
    int period = 0;  // the last period asked for; 0 after a kill

protected:
    void FrameSetTimer(unsigned, int ms) override { period = ms; }
    void FrameKillTimer(unsigned) override { period = 0; }
};

}  // namespace shelltest
