// The main window's dialogs: those of its menu commands and those the core asks for.
#include "app/window/main_window.h"

#include "dialogs/accident_dialog.h"
#include "dialogs/accident_list_dialog.h"
#include "dialogs/accident_property_dialog.h"
#include "dialogs/import_kind_dialog.h"
#include "dialogs/line_color_dialog.h"
#include "dialogs/passenger_option_dialog.h"
#include "dialogs/popup_warning_dialog.h"
#include "dialogs/select_series_dialog.h"
#include "dialogs/station_dialog.h"
#include "dialogs/warning_settings_dialog.h"
#include "app/line_style.h"
#include "views/common/line_style_ui.h"
#include "services/busy_lock.h"
#include "services/run_state.h"
#include "services/shell_settings.h"

namespace {

plat::Window* ParentOr(void* parent, plat::Window* fallback) {
    return parent ? static_cast<plat::Window*>(parent) : fallback;
}

template <class D>
int ChooseKind(plat::Window* parent, std::string* subfolder) {
    D dialog(parent);
    if (dialog.DoModal() != 1) return 0;
    if (subfolder) *subfolder = dialog.GetSubfolder();
    return 1;
}

}  // namespace

void AddDialogFactories(ViewManager::Factories* factories) {
    factories->popupWarning = [](void* owner, WarningManager* holder, int testMode) -> PopupWarningWindowBase* {
        return PopupWarningDialog::Open(owner, holder, testMode);
    };
}

int MainWindow::FrameRunDialog(ShellDialog which) {
    switch (which) {
        case ShellDialog::Accident: {
            AccidentDialog dialog(this, 2, g_simTime + 1);
            return dialog.DoModal();
        }
        case ShellDialog::AccidentList: {
            AccidentListDialog dialog(this);
            return dialog.DoModal();
        }
        case ShellDialog::AccidentProperty: {
            AccidentPropertyDialog dialog(this);
            return dialog.DoModal();
        }
        case ShellDialog::WarningSettings: {
            WarningSettingsDialog dialog(this);
            return dialog.DoModal();
        }
        case ShellDialog::PassengerOption: {
            PassengerOptionDialog dialog(this);
            return dialog.DoModal();
        }
        case ShellDialog::Font: return EditFontSpec(&g_defaultFont, kKindMainWindow, this) ? 1 : 2;
        case ShellDialog::LineColor: {
            LineColorDialog dialog(lineStyles(), kMainLineStyleCount, this);
            return dialog.DoModal();
        }
        case ShellDialog::SelectSeries: {
            SelectSeriesDialog dialog(this, std::string(g_folderTable[kFolderDataSeries]) + "*.*", [this] { LoadImages(); });
            return dialog.DoModal();
        }
        case ShellDialog::StationSelect: {
            StationSelectDialog dialog(this, viewManager());
            return dialog.DoModal();
        }
    }
    return -1;
}

int MainWindow::ChooseSoundKind(void* parent, std::string* subfolder) {
    return ChooseKind<ImportSoundKindDialog>(ParentOr(parent, this), subfolder);
}

int MainWindow::ChooseImageKind(void* parent, std::string* subfolder) {
    return ChooseKind<ImportImageKindDialog>(ParentOr(parent, this), subfolder);
}
