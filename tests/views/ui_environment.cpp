// Ends the windowing system after the last test.
#include <gtest/gtest.h>

#include "platform/ui/application.h"

namespace {

class UiEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        plat::Application::ProcessEvents();
        plat::ShutdownApplication();
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

}  // namespace
