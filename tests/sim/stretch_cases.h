// The ways a quiet stretch can go on between a kept result's first look and a write nobody
// noted: no stretch at all, a break, a new stretch, or the same stretch with the result's check
// on. In the first three the write counts at once; in the last the check finds it and counts it
// as missed.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "services/quiet_stretch.h"

namespace simtest {

// The ways a write nobody noted goes for a reader of notes: outside a stretch it is found;
// inside one the reader trusts the notes and misses it, unless its check is on, which finds it
// and counts it as missed.
struct UnnotedWrite {
    bool inStretch;
    bool check;
    bool found;
    bool counted;
};
constexpr UnnotedWrite kUnnotedWrites[] = {{false, false, true, false}, {true, false, false, false}, {true, true, true, true}};

// setUp makes the case's data, setCheck switches the kept result's check, before and after look
// at the result round the write, misses reads the check's count of misses.
template <class SetUp, class SetCheck, class Before, class Write, class After, class Misses>
void ForEachWayAStretchGoesOn(SetUp setUp, SetCheck setCheck, Before before, Write write, After after,
                              Misses misses) {
    enum class Then { kNoStretch, kBreak, kNewStretch, kGoOnChecked };
    const struct {
        const char* what;
        Then then;
        int misses;
    } cases[] = {
        {"outside a stretch", Then::kNoStretch, 0},
        {"after a break", Then::kBreak, 0},
        {"in a new stretch", Then::kNewStretch, 0},
        {"in the same stretch, checked", Then::kGoOnChecked, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setUp();
        setCheck(c.then == Then::kGoOnChecked);
        std::optional<QuietStretch> stretch;
        if (c.then != Then::kNoStretch) stretch.emplace();
        before();
        write();
        if (c.then == Then::kBreak) BreakQuietStretch();
        if (c.then == Then::kNewStretch) {
            stretch.reset();
            stretch.emplace();
        }
        after();
        EXPECT_EQ(c.misses, misses());
        setCheck(false);
    }
}

}  // namespace simtest
