// 適用するダイヤパターンと、始発駅時刻を指定し下さい。: a dia pattern and the first-station time it
// is applied from, for the dia itself (mode 0) or for its next operation (mode 1). Reads the
// tables only; the caller applies the choice.
#pragma once

#include <vector>

#include "platform/ui/dialog.h"

// The first time of the series base + k × interval that is not earlier than t (interval ≥ 1).
int NextPatternTime(int base, int interval, int t);

class ApplyDiaPatternDialog : public plat::Dialog {
public:
    ApplyDiaPatternDialog(int dia, int mode, plat::Window* parent);

    int chosenPattern() const { return pattern_; }
    int chosenTime() const { return time_; }

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(unsigned id, int code) override;

private:
    // The time in the fields as typed (range-checked, false after a refusal).
    bool EnteredTime(int* t);
    // The selection's pattern interval and the entered time, false after a refusal.
    bool TimeStep(int* base, int* interval, int* t);
    void OnAutoTime();
    void OnStep(int sign);

    int dia_;
    int mode_;
    int pattern_ = 0;
    int time_ = 0;
    std::vector<int> items_;
};
