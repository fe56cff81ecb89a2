// Runs a dialog modally: drive acts on each modal dialog that comes up (nested ones too), and
// whatever it leaves up is cancelled. A dialog that ends before it comes up fails the test, as
// the checks of drive would not have been made, unless mustComeUp is false.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/dialog.h"

namespace dialogtest {

inline int RunModal(plat::Dialog& d, const std::function<void(plat::Dialog&)>& drive, bool mustComeUp = true) {
    bool driven = false;
    plat::Dialog::SetModalHook([&](plat::Dialog& up) {
        driven = true;
        drive(up);
        if (up.IsWindowVisible()) up.EndDialog(plat::IDCANCEL);
    });
    const int r = d.DoModal();
    plat::Dialog::SetModalHook(nullptr);
    if (mustComeUp) {
        EXPECT_TRUE(driven) << "the dialog never came up";
    }
    return r;
}

}  // namespace dialogtest
