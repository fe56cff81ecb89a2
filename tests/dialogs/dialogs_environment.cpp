// The window layer with the program's resources for the dialog tests, ended after the last test.
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "resources/resources.h"

namespace {

class DialogsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        plat::EnsureApplication();
        plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
        res::RegisterResources();
    }
    void TearDown() override {
        plat::Application::ProcessEvents();
        plat::ShutdownApplication();
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DialogsEnvironment);

}  // namespace
