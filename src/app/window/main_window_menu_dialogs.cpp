// The dialogs the core asks the main window for, on the window layer, and the rollback dialog of
// the menu and of "/stack".
#include "app/window/main_window.h"
#include "dialogs/rollback_dialog.h"
#include "dialogs/safety_device_dialog.h"
#include "dialogs/time_dialog.h"
#include "model/map_setting.h"
#include "platform/sys/message_box.h"
#include "storage/rollback.h"

int MainWindow::SafetyDeviceDialog(void* parent, MapSetting* setting) {
    ::SafetyDeviceDialog dialog(DialogOwner(parent), setting);
    return dialog.DoModal() == plat::IDOK ? 1 : 0;
}

int MainWindow::TimeDialog(void* parent, const char* caption, int proposed, int* chosen) {
    AccidentTimeDialog dialog(DialogOwner(parent), proposed, caption, caption);
    if (dialog.DoModal() != plat::IDOK) return 0;
    *chosen = dialog.GetTime();
    return 1;
}

int MainWindow::EventTimeDialog(void* parent, DEvent* event) {
    if (!event) return 0;
    StartTimeDialog dialog(DialogOwner(parent));
    dialog.SetEvent(event);
    return dialog.DoModal() == plat::IDOK ? 1 : 0;
}

int MainWindow::RunRollbackDialog(void* owner) {
    if (!g_rollbackStack) return 0;
    RollbackDialog dialog(DialogOwner(owner), g_rollbackStack, viewManager());
    return dialog.DoModal();
}
