// The main window's dialogs: those of its menu commands, by command, and the import kind
// questions and the popup warning the core asks for.
#include "app/window/main_window.h"

#include "dialogs/accident_dialog.h"
#include "dialogs/accident_list_dialog.h"
#include "dialogs/accident_property_dialog.h"
#include "dialogs/dia_property_dialog.h"
#include "dialogs/dia_type_dialog.h"
#include "dialogs/electrification_dialog.h"
#include "dialogs/import_kind_dialog.h"
#include "dialogs/line_color_dialog.h"
#include "dialogs/passenger_option_dialog.h"
#include "dialogs/popup_warning_dialog.h"
#include "dialogs/safety_device_dialog.h"
#include "dialogs/select_map_dialog.h"
#include "dialogs/select_series_dialog.h"
#include "dialogs/station_dialog.h"
#include "dialogs/station_stop_time_dialog.h"
#include "dialogs/time_dialog.h"
#include "dialogs/velocity_type_dialog.h"
#include "dialogs/warning_settings_dialog.h"
#include "app/line_style.h"
#include "model/dia_type.h"
#include "model/map_setting.h"
#include "model/settings.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/command_ids.h"
#include "services/busy_lock.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "views/common/line_style_ui.h"

namespace {

// Runs an import kind dialog of class D, which needs a constructor taking the parent, DoModal and
// GetSubfolder. The result 1 is the value of IDOK; any other answer returns 0 and leaves
// *subfolder as it was. A null subfolder is allowed when the caller needs just the answer.
template <class D>
int ChooseKind(plat::Window* parent, std::string* subfolder) {
    D dialog(parent);
    if (dialog.DoModal() != 1) return 0;
    if (subfolder) *subfolder = dialog.GetSubfolder();
    return 1;
}

}  // namespace

void AddDialogFactories(ViewManager::Factories* factories) {
    // Only the popup warning entry is set here, so factories that were added earlier stay in
    // place. The callback captures nothing and can outlive this call.
    factories->popupWarning = [](void* owner, WarningManager* holder, int testMode) -> PopupWarningWindowBase* {
        return PopupWarningDialog::Open(owner, holder, testMode);
    };
}

// Runs the dialog that belongs to a menu command and returns its answer, or 0 for a command
// without one. value and text carry data in or out for a few commands and may be null. The cases
// have their own braces because a switch may not jump past the construction of a dialog object
// into a later case.
int MainWindow::FrameRunDialog(int command, int* value, std::string* text) {
    switch (command) {
        case ID_ACCIDENT_MANUAL_SETTING: {
            // The proposed time is one step after the current simulation time: at 36000 the dialog
            // starts with 36001.
            AccidentDialog dialog(this, 2, g_simTime + 1);
            return dialog.DoModal();
        }
        case ID_ACCIDENT_LIST: {
            AccidentListDialog dialog(this);
            return dialog.DoModal();
        }
        case ID_ACCIDENT_PROPERTY: {
            AccidentPropertyDialog dialog(this);
            return dialog.DoModal();
        }
        case ID_OPTION_WARNING: {
            WarningSettingsDialog dialog(this);
            return dialog.DoModal();
        }
        case ID_SIMULATION_PASSENGER_OPTION: {
            PassengerOptionDialog dialog(this);
            return dialog.DoModal();
        }
        // EditFontSpec answers yes or no, so the result is mapped to 1 and 2, the values of IDOK
        // and IDCANCEL, to match what the other dialogs return.
        case ID_OPTION_FONT_SETTING: return EditFontSpec(&g_defaultFont, kKindMainWindow, this) ? 1 : 2;
        case ID_OPTION_LINE_AND_COLOR_SETTING: {
            LineColorDialog dialog(lineStyles(), kMainLineStyleCount, this);
            return dialog.DoModal();
        }
        case ID_DIA_SELECT_SERIES: {
            // The pattern is appended directly, so this folder entry must end in a separator. The
            // callback lets the dialog have the pictures reloaded while it is still open.
            SelectSeriesDialog dialog(this, std::string(g_folderTable[kFolderDataSeries]) + "*.*", [this] { LoadImages(); });
            return dialog.DoModal();
        }
        case ID_WINDOW_STATION_DIALOG: {
            StationSelectDialog dialog(this, viewManager());
            return dialog.DoModal();
        }
        case ID_DIA_SIMULATION_START_TIME: {
            StartTimeDialog dialog(this);
            // The mode has to be set before DoModal. The same dialog class also serves
            // EventTimeDialog, which gives it an event instead.
            dialog.SetStartTimeMode(1);
            return dialog.DoModal();
        }
        case ID_DIA_DIA_TIME_UNIT: {
            DiaTimeUnitDialog dialog(this, &g_diaSetting);
            return dialog.DoModal();
        }
        case ID_DIA_DIA_TYPE: {
            // The last index is passed by address, so the dialog can change the extent of the
            // table as well as its entries.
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
        // The leading :: picks the dialog class; inside this class the plain name means the member
        // function SafetyDeviceDialog. This command edits the global map setting, while the member
        // function works on the one it is given.
        case ID_DIA_SAFETY_DEVICE: {
            ::SafetyDeviceDialog dialog(this, &g_mapSetting);
            return dialog.DoModal();
        }
        case ID_MAP_CHANGE_ELECTRIFICATION: {
            // With no value supplied the dialog starts from 0, and its choice is then not reported
            // back. A supplied value changes only on OK.
            ElectrificationDialog dialog(this, value ? *value : 0);
            const int answer = dialog.DoModal();
            if (answer == plat::IDOK && value) *value = dialog.GetElectrification();
            return answer;
        }
        case ID_FILE_SELECT_SYSTEM_MAP: {
            std::string folder = g_folderTable[kFolderSystemMap];
            // The separator is added only where it is missing, so C:\Maps becomes C:\Maps\*.*. An
            // empty folder stays empty, because a lone backslash would mean the root of the drive.
            if (!folder.empty() && !plat::EndsWithBackslash(folder)) folder += '\\';
            SelectMapDialog dialog(this, folder + "*.*");
            const int answer = dialog.DoModal();
            if (answer == plat::IDOK && text) *text = dialog.GetMapName();
            return answer;
        }
        // A null owner makes DialogOwner fall back to this window. Without a rollback stack the
        // call returns 0 and shows nothing.
        case ID_SIMULATION_ROLLBACK: return RunRollbackDialog(nullptr);
        default: return 0;
    }
}

// The parent may be null, in which case the main window owns the dialog; the same holds for
// ChooseImageKind.
int MainWindow::ChooseSoundKind(void* parent, std::string* subfolder) {
    return ChooseKind<ImportSoundKindDialog>(DialogOwner(parent), subfolder);
}

int MainWindow::ChooseImageKind(void* parent, std::string* subfolder) {
    return ChooseKind<ImportImageKindDialog>(DialogOwner(parent), subfolder);
}
