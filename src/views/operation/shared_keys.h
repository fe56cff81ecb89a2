// The keys a window does not take itself go to the shell's shared key handler (typed point keys,
// the command buffer, panel switching, the clock). The main window installs its handler here;
// without one a panel still starts and stops the clock with Space.
#pragma once

class ViewManager;

using SharedKeyHandler = void (*)(ViewManager* manager, unsigned key, void* window);
extern SharedKeyHandler g_sharedKeyHandler;

void HandleSharedKey(ViewManager* manager, unsigned key, void* window);
