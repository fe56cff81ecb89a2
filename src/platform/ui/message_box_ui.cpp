// Message boxes and beeps on Qt, installed into the platform's hooks.
#include "platform/ui/ui_private.h"

namespace plat {

void InstallUiHandlers() {}

}  // namespace plat
