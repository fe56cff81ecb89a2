// The keys every window passes on when it does not use them itself: Space starts and stops the
// clock, typed text collects in g_commandBuffer (sim/simulation_control.h, shown in the main
// window's caption) and is acted on after every key: a point's key name throws that point (with
// Ctrl it cycles the point's control mode), "\" and a hexadecimal digit brings that track-panel
// window to the front, and slash commands ("/load", "/save", "/norand", "/version", ...) reach
// maintenance and test functions. During a fast simulation any key only ends it.
//
// Entry point: a window's OnKeyDown calls HandleSharedKeyDown with the key it does not handle,
// itself as the window, and the Shift and Ctrl state at the time of the key. Windows of the
// layer do this through ForwardSharedKey (views/common/shared_keys.h), which reads the key state.
#pragma once

#include <functional>

#include "sim/diagram_end.h"

class ViewManager;

// Virtual-key codes the handler knows (those of the window layer, platform/ui/ui_types.h).
namespace vkey {
constexpr unsigned kBack = 0x08;
constexpr unsigned kTab = 0x09;
constexpr unsigned kReturn = 0x0D;
constexpr unsigned kShift = 0x10;
constexpr unsigned kControl = 0x11;
constexpr unsigned kPause = 0x13;
constexpr unsigned kEscape = 0x1B;
constexpr unsigned kSpace = 0x20;
constexpr unsigned kLeft = 0x25;
constexpr unsigned kDown = 0x28;
constexpr unsigned kInsert = 0x2D;
constexpr unsigned kDelete = 0x2E;
constexpr unsigned kNumpad0 = 0x60;
constexpr unsigned kNumpad9 = 0x69;
constexpr unsigned kMultiply = 0x6A;
constexpr unsigned kAdd = 0x6B;
constexpr unsigned kSubtract = 0x6D;
constexpr unsigned kDecimal = 0x6E;
constexpr unsigned kDivide = 0x6F;
constexpr unsigned kF1 = 0x70;
constexpr unsigned kF12 = 0x7B;
}  // namespace vkey

// The modifier keys held when the key went down.
struct HeldKeys {
    bool shift = false;
    bool ctrl = false;
};

// The longest typed text; the next key starts anew.
constexpr int kMaxTypedCommand = 20;

void HandleSharedKeyDown(ViewManager& vm, unsigned key, void* window, HeldKeys held);

// What the typed commands open that lives above the core. Empty members: the command says that
// it is not available.
struct KeyCommandHooks {
    // "/stack": the rollback dialog, run modally for the window (the handler holds the busy lock
    // and the stepping around it); its modal result, 1 when a point was restored.
    std::function<int(void* window)> rollbackDialog;
};
extern KeyCommandHooks g_keyCommandHooks;

// The trains the windows follow, taken before a rollback dialog runs: the point restored may
// number the trains otherwise (couplings and splits of the run).
struct FollowedBeforeRollback {
    explicit FollowedBeforeRollback(ViewManager& vm) : followed(&vm) {}
    FollowedTrains followed;
    TrainsByLeadingUnit byUnit;
};

// After a rollback point was restored, from the menu or typed: the windows that follow a train
// follow its leading unit into the train it is in now, the signals of the restored state, the
// message list begun anew with the restore, and every window showing the restored tables.
void ShowRestoredRollback(ViewManager& vm, const FollowedBeforeRollback& before);
