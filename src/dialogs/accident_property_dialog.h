// How often automatic disruptions come, how long they last and how many may run at once: the
// core's settings edited in place, in minutes.
#pragma once

#include "platform/ui/dialog.h"

class AccidentPropertyDialog : public plat::Dialog {
public:
    explicit AccidentPropertyDialog(plat::Window* parent);
    bool OnInitDialog() override;
    void OnOK() override;
};
