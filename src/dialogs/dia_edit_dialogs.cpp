/*
 * Connects the controller to the concrete dialog classes through a set of callable members, so the
 * controller can run a dialog knowing only the request. Each lambda builds its dialog on the
 * stack, passes the inputs from the request, runs it modally and copies the choices back.
 * InstallDiaEditDialogs takes the controller's set, fills in the lambdas and gives it back at the
 * end.
 */
#include "dialogs/dia_edit_dialogs.h"

#include "app/dia_edit/dia_edit_controller.h"
#include "dialogs/apply_dia_pattern_dialog.h"
#include "dialogs/dia_pattern_dialog.h"
#include "dialogs/dia_select_dialog.h"
#include "dialogs/dia_settings_dialog.h"
#include "dialogs/display_target_dialogs.h"
#include "dialogs/require_time_dialog.h"
#include "dialogs/target_choice_dialogs.h"
#include "model/dmode.h"
#include "platform/sys/message_box.h"
#include "services/busy_lock.h"
#include "dialogs/train_property_dialog.h"

namespace {
// The first half of the pair carries the window pointer; the second carries the window kind, which
// displayTargetSwitch compares.
plat::Window* Parent(PtrIntPair owner) { return static_cast<plat::Window*>(owner.first); }
}  // namespace

void InstallDiaEditDialogs(DiaEditController& controller, const std::string& settingsIni) {
    // Starting from a copy of the present set keeps the members that are not assigned below.
    DiaEditDialogs dialogs = controller.dialogs();
    // The path is captured by value because the lambda runs after this function has returned, when
    // the reference may no longer be valid.
    dialogs.diaSettings = [settingsIni](PtrIntPair owner, DiaEditDialogs::Settings& r) {
        DiaSettingsDialog dialog(Parent(owner));
        dialog.SetSettingsIni(settingsIni);
        // A request without a diagram, or further down without a start rail, skips the setter and
        // leaves the dialog's own initial value.
        if (r.dia) dialog.SetDiagram(r.dia);
        dialog.SetWorkDiagram(r.work);
        dialog.SetSeries(r.series);
        if (r.startRail) dialog.SetStartRail(r.startRail);
        dialog.SetPreviousDiagram(r.previousDia);
        dialog.SetStartTime(r.startTime);
        const int result = dialog.DoModal();
        // The choices are copied back even after a cancel, so the caller has to look at the result
        // before using them.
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
        // Returns whether something was changed, not how the dialog was closed as most of the
        // others do.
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
    // This lambda's signature has no controller argument, so it captures the pointer. The
    // controller therefore has to stay at its address while the set is in use.
    DiaEditController* c = &controller;
    dialogs.displayTargetSwitch = [c](PtrIntPair owner, int* index) {
        // The passenger graph window offers only the display targets marked for it.
        DisplayTargetSwitchDialog dialog(Parent(owner), owner.second == kKindPassengerGraphWindow, c, owner);
        dialog.SetCurrentTarget(*index);
        const int result = dialog.DoModal();
        *index = dialog.GetCurrentTarget();
        return result;
    };
    dialogs.displayTargetEdit = [](PtrIntPair owner, int index) {
        // An index that is not live counts as a cancel and opens nothing. The cast matters because
        // a lambda with a deduced return type needs the same type from both returns.
        if (!IsLiveDModeIndex(index)) return static_cast<int>(plat::IDCANCEL);
        DisplayTargetDialog dialog(Parent(owner), index);
        return dialog.DoModal();
    };
    dialogs.extractDisplay = [](PtrIntPair owner, int* target, int* mode) {
        ExtractDisplayDialog dialog(Parent(owner));
        // Target and mode go both ways: they seed the dialog and are then overwritten with what it
        // holds, whatever the result.
        dialog.SetTarget(*target);
        dialog.SetExtractKind(*mode);
        const int result = dialog.DoModal();
        dialog.GetTarget(target);
        dialog.GetExtractKind(mode);
        return result;
    };
    // The lambdas above were put in a local copy, so the controller has none of them until this
    // call.
    controller.SetDialogs(dialogs);
}
