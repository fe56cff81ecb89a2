#pragma once

#include <type_traits>

// A pair {pointer, int}: an owner reference (window, owner kind), or a table as (records, count).
// Two plain words, no virtual functions: a table object that starts with the same two words can
// be read through it.
struct PtrIntPair {
    void* first = nullptr;
    int second = 0;
    PtrIntPair() = default;
    PtrIntPair(void* p, int i) : first(p), second(i) {}
    void* First() const { return first; }
    int Second() const { return second; }
};
static_assert(std::is_standard_layout<PtrIntPair>::value, "PtrIntPair must stay two plain words");

namespace model {
using ::PtrIntPair;
}  // namespace model
