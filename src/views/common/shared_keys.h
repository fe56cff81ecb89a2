// The modifier keys every window reads, and the keys it passes on. What a window of the layer
// calls from its OnKeyDown for every key it does not use itself: reads Shift and Ctrl and passes
// the key to the shared handler (app/key_handler.h) with the window as the owner of what the key
// opens.
#pragma once

#include "app/key_handler.h"

class ViewManager;
namespace plat {
class Window;
}

// Shift and Ctrl as the key or mouse event being handled had them (the layer's key state), or as
// the reader a test set gives them.
HeldKeys ReadHeldKeys();
// Replaces the reader of ReadHeldKeys; null gives the layer's key state back.
void SetHeldKeysReader(HeldKeys (*reader)());

void ForwardSharedKey(ViewManager& vm, unsigned vk, plat::Window* window);
