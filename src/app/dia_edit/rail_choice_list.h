// The start positions offered by the dia settings and the trainset dialogs: rails of a target
// and direction on which a train can stand and from which the track leads on to points, in the
// panel's left-to-right order.
#pragma once

#include <vector>

class RailChoiceList {
public:
    // Room for n rails (the dialogs give the rail count).
    explicit RailChoiceList(int n = 0) { rails_.reserve(n > 0 ? n + 1 : 1); }

    // Target 0: every target (direction 2 ascending, then direction 1 descending); direction 0:
    // both. Returns the number of candidates.
    int CollectStartRails(int target, int direction);
    // 1 when the rail was taken into the list, 0 when its track does not lead to points.
    int AddSorted(int rail);
    void InsertAt(int position, int rail);
    void Free() { rails_.clear(); }

    int count() const { return static_cast<int>(rails_.size()); }
    int at(int i) const { return i >= 0 && i < count() ? rails_[i] : 0; }
    const std::vector<int>& rails() const { return rails_; }

private:
    std::vector<int> rails_;
};
