// A temporary machine with the sample line shipped and the started shell, its windows made by
// the window layer in Japanese; the window functions in place before are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "app/window/main_window.h"
#include "platform/ui/application.h"
#include "resources/resources.h"
#include "services/window_ops.h"
#include "shell_fixture.h"

namespace shelltest {

class LayerWindowMachine : public TempMachine {
protected:
    void SetUp() override {
        TempMachine::SetUp();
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

}  // namespace shelltest
