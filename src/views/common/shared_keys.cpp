/*
 * Reads Shift and Ctrl through a replaceable function and sends a window's unused keys, together
 * with those modifiers, to the shared handler. The assertions stop the build if the handler's key
 * codes and the layer's drift apart.
 */
#include "views/common/shared_keys.h"

#include "app/key_handler.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_types.h"

// The handler's key codes are the layer's.
static_assert(vkey::kBack == plat::VK_BACK && vkey::kTab == plat::VK_TAB && vkey::kReturn == plat::VK_RETURN &&
              vkey::kShift == plat::VK_SHIFT && vkey::kControl == plat::VK_CONTROL && vkey::kPause == plat::VK_PAUSE &&
              vkey::kEscape == plat::VK_ESCAPE && vkey::kSpace == plat::VK_SPACE && vkey::kLeft == plat::VK_LEFT &&
              vkey::kDown == plat::VK_DOWN && vkey::kInsert == plat::VK_INSERT && vkey::kDelete == plat::VK_DELETE &&
              vkey::kNumpad0 == plat::VK_NUMPAD0 && vkey::kNumpad9 == plat::VK_NUMPAD9 &&
              vkey::kMultiply == plat::VK_MULTIPLY && vkey::kAdd == plat::VK_ADD &&
              vkey::kSubtract == plat::VK_SUBTRACT && vkey::kDecimal == plat::VK_DECIMAL &&
              vkey::kDivide == plat::VK_DIVIDE && vkey::kF1 == plat::VK_F1 && vkey::kF12 == plat::VK_F12);

namespace {

HeldKeys LayerHeldKeys() {
    HeldKeys held;
    // The high bit says the key is down. The low bit, which flips at each press, is masked out.
    held.shift = plat::GetKeyState(plat::VK_SHIFT) & 0x8000;
    held.ctrl = plat::GetKeyState(plat::VK_CONTROL) & 0x8000;
    return held;
}

// Never null, since SetHeldKeysReader puts the default in for null; ReadHeldKeys therefore calls
// it without a test.
HeldKeys (*g_heldKeysReader)() = &LayerHeldKeys;

}  // namespace

HeldKeys ReadHeldKeys() { return g_heldKeysReader(); }

void SetHeldKeysReader(HeldKeys (*reader)()) { g_heldKeysReader = reader ? reader : &LayerHeldKeys; }

void ForwardSharedKey(ViewManager& vm, unsigned vk, plat::Window* window) {
    HandleSharedKeyDown(vm, vk, window, ReadHeldKeys());
}
