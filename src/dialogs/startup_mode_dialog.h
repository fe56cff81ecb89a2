// The start-up choice, shown on the first tick when Shift is held or a reset was asked for on the
// command line: normal start (0), reset of the window positions (1) or of every setting (2).
// Cancel ends the program; a reset ends it too, and the close handler performs the reset.
#pragma once

#include "platform/ui/dialog.h"

class StartupModeDialog : public plat::Dialog {
public:
    explicit StartupModeDialog(plat::Window* parent);

    // The pending reset of the command line: 1 window positions, 2 all settings, 3 settings, 0
    // none. 3 has no line of its own and shows as a normal start.
    void SetMode(int mode) { mode_ = mode; }
    // The chosen mode, read after OK.
    void GetMode(int* mode) const { *mode = mode_; }

    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;

private:
    void ShowDescription();

    int mode_ = 0;
};
