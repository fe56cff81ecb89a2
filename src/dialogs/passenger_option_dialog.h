// Whether passengers are simulated and from which sources new ones come.
#pragma once

#include "platform/ui/dialog.h"

class PassengerOptionDialog : public plat::Dialog {
public:
    explicit PassengerOptionDialog(plat::Window* parent);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;

private:
    void ApplyEnabling();
};
