/*
 * Passes a key to the installed handler if there is one; otherwise Space starts or stops the
 * simulation according to g_simRunning and other keys are dropped.
 */
#include "views/operation/shared_keys.h"

#include "platform/ui/ui_types.h"
#include "services/run_state.h"
#include "services/view_manager.h"

SharedKeyHandler g_sharedKeyHandler = nullptr;

void HandleSharedKey(ViewManager* manager, unsigned key, void* window) {
    if (g_sharedKeyHandler) {
        g_sharedKeyHandler(manager, key, window);
        return;
    }
    if (key != plat::VK_SPACE || !manager) return;
    if (g_simRunning)
        manager->StopSimulation(window);
    else
        manager->StartSimulation(window);
}
