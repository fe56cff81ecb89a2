// The settings dialogs of the File, Simulation, Dia and Map menus and the dialogs the core asks
// the main window for, on the window layer.
#include "app/window/main_window.h"
#include "dialogs/dia_property_dialog.h"
#include "dialogs/dia_type_dialog.h"
#include "dialogs/electrification_dialog.h"
#include "dialogs/rollback_dialog.h"
#include "dialogs/safety_device_dialog.h"
#include "dialogs/select_map_dialog.h"
#include "dialogs/station_stop_time_dialog.h"
#include "dialogs/time_dialog.h"
#include "dialogs/velocity_type_dialog.h"
#include "model/dia_type.h"
#include "model/map_setting.h"
#include "model/settings.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/shell_settings.h"
#include "resources/command_ids.h"
#include "storage/rollback.h"

namespace {

plat::Window* Owner(void* parent, plat::Window* self) { return parent ? static_cast<plat::Window*>(parent) : self; }

}  // namespace

int MainWindow::SafetyDeviceDialog(void* parent, MapSetting* setting) {
    ::SafetyDeviceDialog dialog(Owner(parent, this), setting);
    return dialog.DoModal() == plat::IDOK ? 1 : 0;
}

int MainWindow::TimeDialog(void* parent, const char* caption, int proposed, int* chosen) {
    AccidentTimeDialog dialog(Owner(parent, this), proposed, caption, caption);
    if (dialog.DoModal() != plat::IDOK) return 0;
    *chosen = dialog.GetTime();
    return 1;
}

int MainWindow::EventTimeDialog(void* parent, DEvent* event) {
    if (!event) return 0;
    StartTimeDialog dialog(Owner(parent, this));
    dialog.SetEvent(event);
    return dialog.DoModal() == plat::IDOK ? 1 : 0;
}

int MainWindow::RunTypedRollbackDialog(void* window) {
    if (!g_rollbackStack) return 0;
    RollbackDialog dialog(Owner(window, this), g_rollbackStack, viewManager());
    return dialog.DoModal();
}

int MainWindow::RunMenuDialog(int command, int* value, std::string* text) {
    switch (command) {
        case ID_DIA_SIMULATION_START_TIME: {
            StartTimeDialog dialog(this);
            dialog.SetStartTimeMode(1);
            return dialog.DoModal();
        }
        case ID_DIA_DIA_TIME_UNIT: {
            DiaTimeUnitDialog dialog(this, &g_diaSetting);
            return dialog.DoModal();
        }
        case ID_DIA_DIA_TYPE: {
            DiaTypeDialog dialog(g_dTypes, &g_dTypeLast, this);
            return dialog.DoModal();
        }
        case ID_DIA_STATION_STOP_TIME: {
            StationStopTimeDialog dialog(this, &g_diaSetting);
            return dialog.DoModal();
        }
        case ID_DIA_VELOCITY_TYPE: {
            // The dialog has no OK: it writes as it goes, and its end counts as OK when it did.
            VelocityTypeDialog dialog(this);
            dialog.DoModal();
            return dialog.changed() ? plat::IDOK : plat::IDCANCEL;
        }
        case ID_DIA_DIA_PROPERTY: {
            DiaPropertyDialog dialog(this);
            return dialog.DoModal();
        }
        case ID_DIA_SAFETY_DEVICE: {
            ::SafetyDeviceDialog dialog(this, &g_mapSetting);
            return dialog.DoModal();
        }
        case ID_MAP_CHANGE_ELECTRIFICATION: {
            ElectrificationDialog dialog(this, value ? *value : 0);
            const int answer = dialog.DoModal();
            if (answer == plat::IDOK && value) *value = dialog.GetElectrification();
            return answer;
        }
        case ID_FILE_SELECT_SYSTEM_MAP: {
            std::string folder = g_folderTable[kFolderSystemMap];
            if (!folder.empty() && !plat::EndsWithBackslash(folder)) folder += '\\';
            SelectMapDialog dialog(this, folder + "*.*");
            const int answer = dialog.DoModal();
            if (answer == plat::IDOK && text) *text = dialog.GetMapName();
            return answer;
        }
        case ID_SIMULATION_ROLLBACK: {
            if (!g_rollbackStack) return 0;
            RollbackDialog dialog(this, g_rollbackStack, viewManager());
            return dialog.DoModal();
        }
        default:
            return 0;
    }
}
