// Every test program runs without a display or a sound device unless the caller chose otherwise,
// with the core's start-up done where the program links the core.
#include <cstdlib>

#ifdef VELMORA_TEST_CORE
#include "app/core_init.h"
#endif

namespace {
struct HeadlessDefaults {
    HeadlessDefaults() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
#ifdef VELMORA_TEST_CORE
        InitCore();
#endif
    }
} g_headlessDefaults;
}  // namespace
