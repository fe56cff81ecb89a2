#include "dialogs/dia_edit_dialogs.h"

#include "app/dia_edit/dia_edit_controller.h"
#include "dialogs/apply_dia_pattern_dialog.h"
#include "dialogs/dia_pattern_dialog.h"
#include "dialogs/dia_select_dialog.h"
#include "dialogs/dia_settings_dialog.h"
#include "dialogs/require_time_dialog.h"
#include "dialogs/train_property_dialog.h"

namespace {
plat::Window* Parent(PtrIntPair owner) { return static_cast<plat::Window*>(owner.first); }
}  // namespace

void InstallDiaEditDialogs(DiaEditController& controller, const std::string& settingsIni) {
    DiaEditDialogs dialogs = controller.dialogs();
    dialogs.diaSettings = [settingsIni](PtrIntPair owner, DiaEditDialogs::Settings& r) {
        DiaSettingsDialog dialog(Parent(owner));
        dialog.SetSettingsIni(settingsIni);
        if (r.dia) dialog.SetDiagram(r.dia);
        dialog.SetWorkDiagram(r.work);
        dialog.SetSeries(r.series);
        if (r.startRail) dialog.SetStartRail(r.startRail);
        dialog.SetPreviousDiagram(r.previousDia);
        dialog.SetStartTime(r.startTime);
        const int result = dialog.DoModal();
        r.chosenRail = dialog.GetStartRail();
        r.chosenTime = dialog.GetStartTime();
        r.changeStopPass = dialog.GetChangeStopPass();
        return result;
    };
    dialogs.diaSelect = [](PtrIntPair owner, DiaEditDialogs::Select& r) {
        DiaSelectDialog dialog(Parent(owner), r.table, r.count, r.mode, r.train, r.referenceDia, r.direction,
                               r.referenceEvents);
        const int result = dialog.DoModal();
        r.chosen = dialog.GetSelectedDia();
        return result;
    };
    dialogs.trainProperty = [](PtrIntPair owner, int train, DiaEditController* c) {
        TrainPropertyDialog dialog(Parent(owner), c, train);
        dialog.DoModal();
        return dialog.changed();
    };
    dialogs.applyPattern = [](PtrIntPair owner, DiaEditDialogs::ApplyPattern& r) {
        ApplyDiaPatternDialog dialog(r.dia, r.nextOperation, Parent(owner));
        const int result = dialog.DoModal();
        r.pattern = dialog.chosenPattern();
        r.startTime = dialog.chosenTime();
        return result;
    };
    dialogs.requireTime = [](PtrIntPair owner, DiaEditDialogs::RequireTime& r) {
        RequireTimeDialog dialog(Parent(owner), r.dia, r.event);
        const int result = dialog.DoModal();
        r.measure = dialog.measureChosen();
        return result;
    };
    dialogs.diaPattern = [](PtrIntPair owner, int pattern) {
        DiaPatternDialog dialog(pattern, Parent(owner));
        return dialog.DoModal();
    };
    dialogs.diaPatternList = [](PtrIntPair owner, int dia, DiaEditController* c, int* chosen) {
        DiaPatternListDialog dialog(dia, Parent(owner), c);
        const int result = dialog.DoModal();
        *chosen = dialog.selectedPattern();
        return result;
    };
    controller.SetDialogs(dialogs);
}
