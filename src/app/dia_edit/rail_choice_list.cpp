/*
 * Collects rails by target and direction and keeps them ordered by where they are drawn.
 * CollectStartRails empties the list, filters the rails with Qualifies and hands the rest to
 * AddSorted, which follows the track ahead and inserts each rail at its place. The order in which
 * targets are visited therefore matters just for rails drawn at the same position.
 */
#include "app/dia_edit/rail_choice_list.h"

#include <cstdlib>

#include "model/rail.h"
#include "model/target.h"

namespace {

// A stop position on the twin rail is enough, even if the rail itself has none.
bool Qualifies(int rail, int target, int direction) {
    const Rail& r = g_rails[rail];
    if (r.target != target || r.direction != direction) return false;
    if (r.stopPosition != 0) return true;
    return IsRailIndex(r.twinRail) && g_rails[r.twinRail].stopPosition != 0;
}

// The sum of both ends is twice the midpoint, so positions compare without a division.
int KeyX(int rail) { return g_rails[rail].drawX1 + g_rails[rail].drawX2; }
int KeyY(int rail) { return g_rails[rail].drawY1 + g_rails[rail].drawY2; }

}  // namespace

int RailChoiceList::CollectStartRails(int target, int direction) {
    rails_.clear();
    auto collect = [&](int t, int dir) {
        for (int r = 1; r <= g_railCount; ++r)
            if (Qualifies(r, t, dir)) AddSorted(r);
    };
    if (target == 0) {
        if (direction == 0 || direction == 2)
            for (int t = 1; t <= g_targetCount; ++t) collect(t, 2);
        if (direction == 0 || direction == 1)
            for (int t = g_targetCount; t >= 1; --t) collect(t, 1);
    } else {
        if (direction == 0 || direction == 2) collect(target, 2);
        if (direction == 0 || direction == 1) collect(target, 1);
    }
    return count();
}

int RailChoiceList::AddSorted(int rail) {
    if (!IsRailIndex(rail)) return 0;
    // The track ahead must reach points before it ends; the walk is bounded by the rail count.
    int n = std::abs(g_rails[rail].nextRail);
    // Reaching a rail that has a target also counts as success. The step limit ends the walk on a
    // closed loop without either.
    for (int steps = 0;; ++steps) {
        if (!IsRailIndex(n) || steps > g_railCount) return 0;
        if (g_rails[n].target != 0) break;
        const int p = g_rails[n].pRail;
        if (IsPRailIndex(p) && g_pRails[p].point != 0) break;
        n = std::abs(g_rails[n].nextRail);
    }
    int at = count();
    for (int i = 0; i < count(); ++i) {
        const int x = KeyX(rails_[i]), y = KeyY(rails_[i]);
        // A rail with equal keys goes behind those already in the list.
        if (x > KeyX(rail) || (x == KeyX(rail) && y > KeyY(rail))) {
            at = i;
            break;
        }
    }
    InsertAt(at, rail);
    return 1;
}

void RailChoiceList::InsertAt(int position, int rail) {
    if (position < 0 || position > count()) position = count();
    rails_.insert(rails_.begin() + position, rail);
}
