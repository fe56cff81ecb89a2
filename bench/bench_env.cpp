// Every benchmark program starts the core before its benchmarks run.
#include "app/core_init.h"

namespace {
struct CoreStart {
    CoreStart() { InitCore(); }
} g_coreStart;
}  // namespace
