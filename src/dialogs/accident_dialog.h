// One disruption set up by hand: its kind and place, a speed limit or a stop, a passenger surge
// factor, its duration and the five texts that announce it; appended on OK.
#pragma once

#include <vector>

#include "platform/ui/dialog.h"

class AccidentDialog : public plat::Dialog {
public:
    enum Kind { kBetween, kRail, kPoint, kUnit, kStation };

    // origin: 2 manual or 3 initial; start: seconds from 0:00.
    AccidentDialog(plat::Window* parent, int origin, int start);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;

    Kind kind() const;

private:
    void UpdateKindControls();
    void UpdateOptionRules();
    void UpdateExpectedRule();
    void UpdateMessages();

    int origin_;
    int start_;
    std::vector<int> rails_;  // the rails between the two places, as 1321 lists them
    bool edited_[5] = {};
};

// The surge factor of a random passenger surge: 2 + RandomBelow (18), so 2..19.
int RandomSurgeFactor();
