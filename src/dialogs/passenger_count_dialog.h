// 人数設定: one whole number of passengers.
#pragma once

#include "platform/ui/dialog.h"

// Carries the count in through SetCount and out through GetCount; OnOK changes it if the text
// starts with a number.
class PassengerCountDialog : public plat::Dialog {
public:
    explicit PassengerCountDialog(plat::Window* parent);
    void SetCount(int count) { count_ = count; }
    int GetCount() const { return count_; }

    bool OnInitDialog() override;
    void OnOK() override;

private:
    int count_ = 0;
};
