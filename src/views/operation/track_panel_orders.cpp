// The train orders of the panel's context menu, and the command dispatch of the view (the frame
// forwards its menu and toolbar commands here).
#include "model/point.h"
#include "model/train.h"
#include "resources/command_ids.h"
#include "services/child_windows.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "sim/passenger_routes.h"
#include "sim/running_helpers.h"
#include "sim/train_texts.h"
#include "views/operation/track_panel_view.h"

namespace {

// Carries out the commands of the view by trying groups in turn: panel commands first, then orders
// to the train, then levers, then the point. OnCommand returns true once a group has taken the id,
// and false lets the caller see that it was not used. Train orders change fields of the train in
// contextTrain_ directly and then go through OrderGiven, while dia and unit edits are passed to
// controller_. The targets come from the last right click, so they must be set before a command
// arrives.
constexpr int kOffsetMinutes[11] = {20, 15, 12, 10, 8, 6, 5, 4, 3, 2, 1};

}  // namespace

// Called after the fields of the train are changed, so that what is redrawn shows the new order.
void DisplayView::OrderGiven() {
    TrainOrderGiven(manager_);
    if (!HeldByManager()) Redraw();  // a panel the manager does not hold draws itself
}

// Positive minutes mean a later departure and negative an earlier one, stored in seconds. Giving 5
// sets departureOrder 2 and departureOffset 300; giving 5 again clears both, while giving -5
// instead replaces the offset with -300.
void DisplayView::SetDepartureOffset(int minutes) {
    if (!IsTrainIndex(contextTrain_)) return;
    Train& t = g_trains[contextTrain_];
    if (t.departureOrder == 2 && t.departureOffset == 60 * minutes) {
        t.departureOrder = 0;
        t.departureOffset = 0;
    } else {
        t.departureOrder = 2;
        t.departureOffset = 60 * minutes;
    }
    OrderGiven();
}

// True means the id is a train order, even where a missing manager or controller left nothing to
// do. Without a valid train it is false for every id, and OnCommand goes on to levers and points.
bool DisplayView::RunTrainCommand(unsigned id) {
    const int cmd = static_cast<int>(id);
    const int ti = contextTrain_;
    if (!IsTrainIndex(ti)) return false;
    Train& t = g_trains[ti];
    if (cmd >= ID_TRAIN_DEPART_LATE_FIRST && cmd <= ID_TRAIN_DEPART_LATE_LAST) {
        // The distance from the first id is the index into kOffsetMinutes: the first command gives
        // 20 minutes, the eleventh 1. The id range must not be longer than the table.
        SetDepartureOffset(kOffsetMinutes[cmd - ID_TRAIN_DEPART_LATE_FIRST]);
        return true;
    }
    if (cmd >= ID_TRAIN_DEPART_EARLY_FIRST && cmd <= ID_TRAIN_DEPART_EARLY_LAST) {
        SetDepartureOffset(-kOffsetMinutes[cmd - ID_TRAIN_DEPART_EARLY_FIRST]);
        return true;
    }
    // These ids are looked up in a table, and the slot number found also picks the target, so both
    // arrays must keep the same order.
    for (int k = 0; k < kSuspendAtSlots; ++k)
        if (cmd == kSuspendAtCommandIds[k]) {
            ToggleSuspendAt(ti, g_suspendAtTargets[k]);
            OrderGiven();
            return true;
        }
    switch (cmd) {
        case ID_TRAIN_FOLLOW:
            // Choosing the train already followed stops following it.
            SetFollowedTrain(followedTrain_ == ti ? 0 : ti);
            return true;
        case ID_TRAIN_BOARD_WINDOW:
            if (manager_) manager_->ShowTrainInBoardWindow(ti);
            return true;
        case ID_TRAIN_INFO_WINDOW:
            if (manager_) manager_->ShowTrainInTrainInfoWindow(ti);
            return true;
        case ID_TRAIN_SUSPEND:
            // Target 0 suspends without naming a place, where the slots above pass one.
            ToggleSuspendAt(ti, 0);
            OrderGiven();
            return true;
        case ID_TRAIN_NOTICE:
            // A second choice takes the notice order back to order 1. Giving it also wipes any
            // departure order, so an earlier delay or immediate departure does not remain beside
            // it.
            if (t.order == 3) {
                t.order = 1;
                t.suspendTarget = 0;
            } else {
                t.order = 3;
                t.suspendTarget = 0;
                t.departureOrder = 0;
                t.departureOffset = 0;
            }
            OrderGiven();
            return true;
        case ID_TRAIN_RESUME:
            t.order = 1;
            t.suspendTarget = 0;
            t.departureOffset = 0;
            OrderGiven();
            return true;
        case ID_TRAIN_DEPART_NOW:
            // Choosing it twice cancels it. It also replaces a timed order: from departureOrder 2
            // with offset 300 it goes to 1 with offset 0.
            t.departureOrder = t.departureOrder == 1 ? 0 : 1;
            t.departureOffset = 0;
            OrderGiven();
            return true;
        case ID_TRAIN_FIX_CURRENT_DIAGRAM:
            if (controller_) controller_->FixCurrentDiagram(ti, owner_);
            return true;
        case ID_TRAIN_REPLACE_CURRENT_DIAGRAM:
            if (controller_) controller_->ReplaceCurrentDiagram(ti, owner_);
            return true;
        case ID_TRAIN_EDIT_TRAIN_UNIT:
            if (controller_) controller_->EditTrainUnit(ti, owner_);
            return true;
        case ID_TRAIN_NEW_INITIAL_DIA:
            if (controller_) controller_->NewInitialDia(ti, owner_);
            return true;
        case ID_TRAIN_SELECT_INITIAL_DIA:
            if (controller_) controller_->SelectInitialDia(ti, owner_);
            return true;
        case ID_TRAIN_TEMPORARY_INITIAL_DIA:
            if (controller_) controller_->NewTemporaryOperation(ti, owner_);
            return true;
        default:
            return false;
    }
}

bool DisplayView::OnCommand(unsigned id, int) {
    const int cmd = static_cast<int>(id);
    // Both helpers take a reference to a field of options_, redraw only this panel and return
    // true, so a case can return their result directly.
    auto option = [this](int& field, int value) {
        field = value;
        Redraw();
        return true;
    };
    auto toggle = [this](int& field) {
        field = !field;
        Redraw();
        return true;
    };
    switch (cmd) {
        case ID_PANEL_AUTO_ROW: AutoRow(); return true;
        case ID_PANEL_CLEAR_ROW: ClearRow(); return true;
        case ID_PANEL_ADJUST_SPAN:
            // Code 6 is SB_TOP, which sends each bar to its start. Once rows exist, AdjustSpan
            // does the work instead.
            if (g_rowCount <= 0) {
                layout_.ApplyScroll(false, 6, 0);
                layout_.ApplyScroll(true, 6, 0);
                UpdateCaption();
                Redraw();
            } else {
                AdjustSpan();
            }
            return true;
        case ID_PANEL_ROW_PAUSE: ToggleRowPause(); return true;
        case ID_PANEL_ROW_POSITION: ToggleRowPosition(); return true;
        case ID_PANEL_RAIL_INFORMATION: ToggleRailInformation(); return true;
        case ID_PANEL_ZOOM_X_IN_LARGE: Zoom(256, 0); return true;
        case ID_PANEL_ZOOM_X_IN_SMALL: Zoom(64, 0); return true;
        case ID_PANEL_ZOOM_X_OUT_SMALL: Zoom(-64, 0); return true;
        case ID_PANEL_ZOOM_X_OUT_LARGE: Zoom(-256, 0); return true;
        case ID_PANEL_ZOOM_Y_IN_LARGE: Zoom(0, 256); return true;
        case ID_PANEL_ZOOM_Y_IN_SMALL: Zoom(0, 64); return true;
        case ID_PANEL_ZOOM_Y_OUT_SMALL: Zoom(0, -64); return true;
        case ID_PANEL_ZOOM_Y_OUT_LARGE: Zoom(0, -256); return true;
        // The second argument is the plain scroll bar code: 0 and 1 move a line back and on, 2 and
        // 3 a page.
        case ID_PANEL_SCROLL_PAGE_LEFT: ScrollRequest(false, 2); return true;
        case ID_PANEL_SCROLL_LINE_LEFT: ScrollRequest(false, 0); return true;
        case ID_PANEL_SCROLL_LINE_RIGHT: ScrollRequest(false, 1); return true;
        case ID_PANEL_SCROLL_PAGE_RIGHT: ScrollRequest(false, 3); return true;
        case ID_PANEL_SCROLL_PAGE_UP: ScrollRequest(true, 2); return true;
        case ID_PANEL_SCROLL_LINE_UP: ScrollRequest(true, 0); return true;
        case ID_PANEL_SCROLL_LINE_DOWN: ScrollRequest(true, 1); return true;
        case ID_PANEL_SCROLL_PAGE_DOWN: ScrollRequest(true, 3); return true;
        case ID_PANEL_SMART_VIEW: return toggle(options_.smartView);
        case ID_PANEL_TRACK_VIEW: return toggle(options_.trackView);
        case ID_PANEL_ROUTE_VIEW: return toggle(options_.routeView);
        case ID_PANEL_BOARD_VIEW: return toggle(options_.boardView);
        case ID_PANEL_FLATTERY_VIEW: return toggle(options_.flatteryView);
        case ID_PANEL_VIEW_IMAGE16: return toggle(options_.viewImage16);
        case ID_PANEL_RAIL_VIEW_ASPECT_LIMIT: return option(options_.railView, 0);
        case ID_PANEL_RAIL_VIEW_ASPECT: return option(options_.railView, 1);
        case ID_PANEL_RAIL_VIEW_OCCUPANCY: return option(options_.railView, 2);
        case ID_PANEL_INTER_VIEW_NONE: return option(options_.interView, 0);
        // The stored values do not follow the order of the menu: 2 is the main marks and 1 the
        // full set, so these ids cannot be turned into values by subtraction like the ranges
        // further down.
        case ID_PANEL_INTER_VIEW_MAIN: return option(options_.interView, 2);
        case ID_PANEL_INTER_VIEW_FULL: return option(options_.interView, 1);
        case ID_PANEL_NEW_WINDOW_AT:
            // The new panel gets this one's scales and the clicked spot in panel units. With
            // offsetX -200, scaleX 4096 and a click at 300, that is 500.
            if (manager_)
                manager_->NewDisplayWindow(layout_.scaleX, layout_.scaleY,
                                           layout_.ToPanelX(lastRightClick_.x - layout_.offsetX),
                                           layout_.ToPanelY(lastRightClick_.y - layout_.offsetY), 0);
            return true;
        case ID_PANEL_NEW_WINDOW_TRAIN:
            if (manager_) manager_->NewDisplayWindow(layout_.scaleX, layout_.scaleY, 0, 0, contextTrain_);
            return true;
        default:
            break;
    }
    // In these three ranges the value is the distance from the first id, so the ids must stay
    // consecutive and in the order of the option values.
    if (cmd >= ID_PANEL_VIEW_TYPE_NONE && cmd <= ID_PANEL_VIEW_TYPE_FULL) return option(options_.viewType, cmd - ID_PANEL_VIEW_TYPE_NONE);
    if (cmd >= ID_PANEL_VIEW_FOR_NONE && cmd <= ID_PANEL_VIEW_FOR_FULL) return option(options_.viewFor, cmd - ID_PANEL_VIEW_FOR_NONE);
    if (cmd >= ID_PANEL_CLOCK_NONE && cmd <= ID_PANEL_CLOCK_BOTTOM_RIGHT) return option(options_.clockPosition, cmd - ID_PANEL_CLOCK_NONE);
    if (RunTrainCommand(id)) return true;
    if ((cmd >= ID_LEVER_MODE_MANUAL && cmd <= ID_LEVER_BUTTON_SHOW) || cmd == ID_BUTTON_SHOW || cmd == ID_LEVER_REBUILD ||
        cmd == ID_LEVER_ROUTE_AFTER_STOP) {
        RunLeverCommand(id);
        return true;
    }
    // With a point under the last right click, any id still left counts as handled, whatever
    // RunPointCommand makes of it. New commands of other kinds must therefore be tested above
    // this.
    if (IsPointIndex(contextPoint_)) {
        RunPointCommand(id);
        return true;
    }
    return false;
}
