// What a window of the layer calls from its OnKeyDown for every key it does not use itself:
// reads Shift and Ctrl and passes the key to the shared handler (app/key_handler.h) with the
// window as the owner of what the key opens.
#pragma once

class ViewManager;
namespace plat {
class Window;
}

void ForwardSharedKey(ViewManager& vm, unsigned vk, plat::Window* window);
