// Work between two timed calls of a benchmark, as the rest of a simulated second does.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace bench {

// Fills the caches with other work (8 MB touched), not timed.
inline void OtherWork(benchmark::State& state) {
    static std::vector<char> other(8u << 20, 1);
    state.PauseTiming();
    for (std::size_t k = 0; k < other.size(); k += 64) ++other[k];
    benchmark::DoNotOptimize(other.data());
    state.ResumeTiming();
}

}  // namespace bench
