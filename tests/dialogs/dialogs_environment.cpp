// The window layer and the program's resources for the dialog tests that drive a dialog without
// the home folder fixture; layer_environment.cpp ends the layer after the last test.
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
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DialogsEnvironment);

}  // namespace
