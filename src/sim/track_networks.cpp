/*
 * Groups the rails into networks by union-find, then lays out the rails of each network and of
 * each connection in flat arrays that are read as begin and end ranges. Ready() must be asked
 * first: it rebuilds everything when the stretch or the table bounds have changed, and the lookups
 * merely read the result.
 */
#include "sim/track_networks.h"

#include "model/point.h"
#include "model/rail.h"
#include "services/quiet_stretch.h"
#include "sim/rail_access.h"

namespace sim {

namespace {

TrackNetworks g_networks;
bool g_check = false;
TrackNetworkCheck g_counts;

// The first loop finds the root, the second points every rail on the way straight at it. With 5
// under 3 under 1, Find(5) returns 1 and leaves 5 directly under 1.
int Find(std::vector<int>& up, int r) {
    int root = r;
    while (up[static_cast<std::size_t>(root)] != root) root = up[static_cast<std::size_t>(root)];
    while (up[static_cast<std::size_t>(r)] != root) {
        const int next = up[static_cast<std::size_t>(r)];
        up[static_cast<std::size_t>(r)] = root;
        r = next;
    }
    return root;
}

}  // namespace

bool TrackNetworks::Ready() {
    const unsigned s = QuietStretchId();
    if (s == 0) return false;
    if (!bounds_.Holds(s)) Build(s);
    return true;
}

void TrackNetworks::Build(unsigned stretch) {
    bounds_.Take(stretch);
    const int n = g_rails ? g_railCount : 0;
    const int connections = g_pRails ? g_pRailCount : 0;
    std::vector<int> up(static_cast<std::size_t>(n > 0 ? n : 0) + 1);
    for (std::size_t r = 0; r < up.size(); ++r) up[r] = static_cast<int>(r);
    auto join = [&](int a, int b) {
        b = simrail::AbsLink(b);
        // Links that lead to no rail of the table join nothing.
        if (!IsRailIndex(a) || !IsRailIndex(b)) return;
        const int x = Find(up, a), y = Find(up, b);
        // The lower root stays on top, so a network's root is its lowest rail: joining 7 and 4
        // puts 7 under 4.
        if (x != y) up[static_cast<std::size_t>(x < y ? y : x)] = x < y ? x : y;
    };
    // The first rail met on each connection joins the others on it.
    std::vector<int> firstRail(static_cast<std::size_t>(connections > 0 ? connections : 0) + 1, 0);
    // Counts are stored one place up, so that the running sum gives starts. Two rails on
    // connection 1 and one on connection 2 give starts 0 and 2, and an end of 3.
    std::vector<int> count(firstRail.size() + 1, 0);
    for (int r = 1; r <= n; ++r) {
        const Rail& x = g_rails[r];
        join(r, x.nextRail);
        join(r, x.prevRail);
        join(r, x.twinRail);
        if (IsPRailIndex(x.pRail)) {
            int& first = firstRail[static_cast<std::size_t>(x.pRail)];
            if (first == 0) first = r;
            join(r, first);
            ++count[static_cast<std::size_t>(x.pRail) + 1];
        }
    }
    // Every position is joined, so throwing a point does not change the networks.
    for (int p = 1; IsPointIndex(p); ++p) {
        const Point& pt = g_points[p];
        for (int j = 0; j < kPointRails; ++j)
            for (int q = 0; q < kPointPositions; ++q) {
                join(pt.rails[j], pt.nextLinks[j][q]);
                join(pt.rails[j], pt.prevLinks[j][q]);
            }
    }
    network_.assign(up.size(), 0);
    for (int r = 1; r <= n; ++r) network_[static_cast<std::size_t>(r)] = Find(up, r);
    // A network's number is its first rail: counted in rail order, each network's rails follow
    // those of the networks numbered before it.
    memberBegin_.assign(up.size(), 0);
    memberEnd_.assign(up.size(), 0);
    auto networkOf = [this](int r) { return static_cast<std::size_t>(network_[static_cast<std::size_t>(r)]); };
    // memberEnd_ holds first the count, then the start, and finally the end as the rails are
    // placed. With rails 1 and 3 in one network and 2 alone, members_ becomes 1, 3, 2.
    for (int r = 1; r <= n; ++r) ++memberEnd_[networkOf(r)];
    int placed = 0;
    for (int r = 1; r <= n; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        const int count = memberEnd_[i];
        memberBegin_[i] = placed;
        memberEnd_[i] = placed;
        placed += count;
    }
    members_.assign(static_cast<std::size_t>(placed), 0);
    for (int r = 1; r <= n; ++r)
        members_[static_cast<std::size_t>(memberEnd_[networkOf(r)]++)] = r;
    firstOn_.assign(count.size(), 0);
    for (std::size_t c = 1; c < count.size(); ++c) firstOn_[c] = firstOn_[c - 1] + count[c];
    rails_.assign(static_cast<std::size_t>(firstOn_.back()), 0);
    // A copy serves as the write positions, since firstOn_ must keep the starts.
    std::vector<int> at(firstOn_.begin(), firstOn_.end());
    for (int r = 1; r <= n; ++r)
        if (IsPRailIndex(g_rails[r].pRail)) rails_[static_cast<std::size_t>(at[static_cast<std::size_t>(g_rails[r].pRail)]++)] = r;
}

TrackNetworks& Networks() { return g_networks; }

void SetTrackNetworkCheck(bool on) {
    g_check = on;
    // Switching the check either way starts the counts afresh.
    g_counts = TrackNetworkCheck{};
}
bool TrackNetworkCheckOn() { return g_check; }
void CountTrackNetworkCheck(bool same) {
    ++g_counts.checked;
    if (!same) ++g_counts.misses;
}
TrackNetworkCheck TrackNetworkCheckCounts() { return g_counts; }

}  // namespace sim
