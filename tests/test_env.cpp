// Every test program runs without a display or a sound device unless the caller chose otherwise.
#include <cstdlib>

namespace {
struct HeadlessDefaults {
    HeadlessDefaults() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} g_headlessDefaults;
}  // namespace
