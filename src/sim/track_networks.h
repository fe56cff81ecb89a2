// The separate networks of track a map can hold: rails joined by a link they have or can be given
// by a point in any of its positions, by their twin or by a shared connection. Trains run along
// the links, so a train's body stays within the network of its head rail, and a question about
// the rails of one network need not look at the trains of another.
//
// Which rails are joined changes only where the map is loaded or edited, never in the seconds the
// simulation runs on its own: the networks found inside a quiet stretch hold until it ends or is
// broken while the rail, connection and point tables keep their bounds. Outside a stretch there
// are none, and the callers look at every train as before.
#pragma once

#include <vector>

#include "sim/table_bounds.h"

namespace sim {

class TrackNetworks {
public:
    // True inside a quiet stretch, with the networks made for it.
    bool Ready();
    // The network of rail r, a rail of the table; Ready() must have said so.
    int Of(int r) const { return network_[static_cast<std::size_t>(r)]; }
    // The rails of rail r's network, in rail order; r a rail of the table.
    const int* RailsWithBegin(int r) const { return members_.data() + memberBegin_[static_cast<std::size_t>(Of(r))]; }
    const int* RailsWithEnd(int r) const { return members_.data() + memberEnd_[static_cast<std::size_t>(Of(r))]; }
    // The rails on connection c, in rail order; none for a connection outside the table.
    const int* RailsOnBegin(int c) const { return rails_.data() + On(c, 0); }
    const int* RailsOnEnd(int c) const { return rails_.data() + On(c, 1); }

private:
    std::size_t On(int c, int end) const {
        const std::size_t i = static_cast<std::size_t>(c) + static_cast<std::size_t>(end);
        return c >= 1 && i < firstOn_.size() ? static_cast<std::size_t>(firstOn_[i]) : 0;
    }
    void Build(unsigned stretch);

    KeptTableBounds bounds_;
    std::vector<int> network_;  // per rail
    std::vector<int> firstOn_;  // per connection, and one past the last: where its rails start in rails_
    std::vector<int> rails_;
    // Per network (by its number, a rail): where its rails start and end in members_.
    std::vector<int> memberBegin_, memberEnd_;
    std::vector<int> members_;
};

TrackNetworks& Networks();

// With the check on, the questions that look only at the trains of a network look at every train
// as well, and count where the two differ.
struct TrackNetworkCheck {
    int checked = 0;
    int misses = 0;
};
void SetTrackNetworkCheck(bool on);
bool TrackNetworkCheckOn();
void CountTrackNetworkCheck(bool same);
TrackNetworkCheck TrackNetworkCheckCounts();

}  // namespace sim
