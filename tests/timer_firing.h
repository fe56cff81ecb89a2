// A firing of a window timer as the window layer delivers it, for tests that run a timer's
// handler by hand: its event is counted, the firing begins, its handler is entered.
#pragma once

#include "platform/sys/message_box.h"

namespace test_support {

struct TimerFiringAsDelivered {
    bool delivered = (plat::NoteDelivery(), true);
    plat::TimerFiring firing;
    bool entered = (plat::NoteDelivery(), true);
};

}  // namespace test_support
