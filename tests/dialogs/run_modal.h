// Runs a dialog modally: drive acts on each modal dialog that comes up (nested ones too), and
// whatever it leaves up is cancelled.
#pragma once

#include <functional>

#include "platform/ui/dialog.h"

namespace dialogtest {

inline int RunModal(plat::Dialog& d, const std::function<void(plat::Dialog&)>& drive) {
    plat::Dialog::SetModalHook([&](plat::Dialog& up) {
        drive(up);
        if (up.IsWindowVisible()) up.EndDialog(plat::IDCANCEL);
    });
    const int r = d.DoModal();
    plat::Dialog::SetModalHook(nullptr);
    return r;
}

}  // namespace dialogtest
