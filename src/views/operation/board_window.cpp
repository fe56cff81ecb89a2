/*
 * Turns menu commands, keys and timer ticks into orders for one followed train and keeps its
 * announcement moving. OnCommand handles stepping between trains, view switches, manual running
 * and the dia-edit orders itself and hands what remains to ApplyTrainOrder; the orders write
 * straight into g_trains. The stored train index can lie past the existing trains, so handlers go
 * through GetTrain, which then gives 0. One set of menu rules serves both the menu bar and the
 * popup through MenuHolder; the bar keeps its changes between openings and has to be restored
 * first, while the popup is loaded anew each time. Each timer tick composes the announcement
 * before it redraws.
 */
#include "views/operation/board_window.h"

#include <algorithm>
#include <memory>

#include "model/operation.h"
#include "model/rail.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "services/main_window_messages.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "sim/diagram_end.h"
#include "sim/passenger_routes.h"
#include "sim/running_helpers.h"
#include "sim/sim_records.h"
#include "sim/sound_output.h"
#include "sim/train_state.h"
#include "views/operation/train_labels.h"

namespace views {

namespace {

// Minutes of the 延発 and 早発 items in id order.
constexpr int kOffsetMinutes[11] = {20, 15, 12, 10, 8, 6, 5, 4, 3, 2, 1};

bool IsOffsetCommand(int id) {
    return (id >= ID_TRAIN_DEPART_LATE_FIRST && id <= ID_TRAIN_DEPART_LATE_LAST) ||
           (id >= ID_TRAIN_DEPART_EARLY_FIRST && id <= ID_TRAIN_DEPART_EARLY_LAST);
}

// Call it only for ids that IsOffsetCommand accepts, as any other would index outside the table.
// The fourth late item gives 10, the first early item -20.
int OffsetMinutesOf(int id) {
    if (id >= ID_TRAIN_DEPART_LATE_FIRST && id <= ID_TRAIN_DEPART_LATE_LAST)
        return kOffsetMinutes[id - ID_TRAIN_DEPART_LATE_FIRST];
    return -kOffsetMinutes[id - ID_TRAIN_DEPART_EARLY_FIRST];
}

// Gives the position of the id among the suspend-at items, or -1, by which ApplyTrainOrder tells
// that the command is another order.
int SuspendAtSlotOf(int id) {
    for (int k = 0; k < kSuspendAtSlots; ++k)
        if (kSuspendAtCommandIds[k] == id) return k;
    return -1;
}

// The timetable items a train off its timetable cannot take.
void ForEachTimetableOrder(const std::function<void(int)>& f) {
    for (int id : {ID_TRAIN_SUSPEND, ID_TRAIN_NOTICE, ID_TRAIN_RESUME, ID_TRAIN_DEPART_NOW, ID_TRAIN_FIX_CURRENT_DIAGRAM})
        f(id);
    // Late and early items are walked as one range, so their ids must stay consecutive with the
    // late ones first.
    for (int id = ID_TRAIN_DEPART_LATE_FIRST; id <= ID_TRAIN_DEPART_EARLY_LAST; ++id) f(id);
}

// The bar also keeps what the rules changed for the last train: 抑止 named after a suspend
// place and the suspend-at slots that train had no stop for go back to the menu resource's
// items, for the rules to fill for this train.
void RestoreOrderItems(plat::Menu* bar) {
    plat::Menu* orders = bar ? bar->GetSubMenu(0) : nullptr;
    plat::Menu* slots = orders ? orders->GetSubMenu(1) : nullptr;
    // A fresh copy of the resource serves as the source of the original texts; from points into it
    // and is valid only while fresh lives.
    const std::unique_ptr<plat::Menu> fresh = plat::Menu::LoadMenu(IDR_BOARD_MENU);
    const plat::Menu* from = fresh ? fresh->GetSubMenu(0) : nullptr;
    if (!slots || !from) return;
    orders->SetMenuItemText(ID_TRAIN_SUSPEND, plat::MF_BYCOMMAND,
                            from->GetMenuString(ID_TRAIN_SUSPEND, plat::MF_BYCOMMAND));
    // Going upwards matters: when slot k is put back, the slots before it are already there, so
    // position k is its original place. With 0, 1 and 3 left, slot 2 lands between 1 and 3.
    for (int k = 0; k < kSuspendAtSlots; ++k) {
        const unsigned id = static_cast<unsigned>(kSuspendAtCommandIds[k]);
        if (slots->GetMenuState(id, plat::MF_BYCOMMAND) < 0)
            slots->InsertMenu(k, plat::MF_BYPOSITION | plat::MF_STRING, static_cast<int>(id),
                              from->GetMenuString(id, plat::MF_BYCOMMAND));
    }
}

}  // namespace

void SetDepartureOffset(int train, int minutes) {
    if (!IsTrainIndex(train)) return;
    Train& t = g_trains[train];
    // Both fields must match for a cancel. Order -5 stores -300 seconds; a second -5 returns to
    // the timetable, whereas -3 replaces it with -180.
    if (t.departureOrder == kDepartWithOffset && t.departureOffset == minutes * 60) {
        t.departureOrder = kDepartByTimetable;
        t.departureOffset = 0;
    } else {
        t.departureOrder = kDepartWithOffset;
        t.departureOffset = minutes * 60;
    }
}

// Changes only the train's order fields and redraws nothing; OnCommand reports the change
// afterwards. A false result tells it that the command was not handled.
bool ApplyTrainOrder(int train, int command) {
    if (!IsTrainIndex(train)) return false;
    Train& t = g_trains[train];
    const int slot = SuspendAtSlotOf(command);
    if (command == ID_TRAIN_SUSPEND) {
        ToggleSuspendAt(train, 0);
    } else if (slot >= 0) {
        // The command id only names a slot; the place to suspend at is looked up in
        // g_suspendAtTargets, which must still match the menu the user saw.
        ToggleSuspendAt(train, g_suspendAtTargets[slot]);
    } else if (command == ID_TRAIN_NOTICE) {
        // Acts as a switch. Setting the notice order drops a pending suspend target and departure
        // order; taking it back leaves the departure order alone.
        if (t.order != kOrderNotice) {
            t.order = kOrderNotice;
            t.suspendTarget = 0;
            t.departureOrder = kDepartByTimetable;
            t.departureOffset = 0;
        } else {
            t.order = kOrderNormal;
            t.suspendTarget = 0;
        }
    } else if (command == ID_TRAIN_RESUME) {
        t.order = kOrderNormal;
        t.suspendTarget = 0;
        t.departureOffset = 0;
    } else if (command == ID_TRAIN_DEPART_NOW) {
        // Replaces an offset order if one is set, so the offset is cleared with it; the same
        // command again returns to the timetable.
        t.departureOrder = t.departureOrder == kDepartNow ? kDepartByTimetable : kDepartNow;
        t.departureOffset = 0;
    } else if (IsOffsetCommand(command)) {
        SetDepartureOffset(train, OffsetMinutesOf(command));
    } else {
        return false;
    }
    return true;
}

// Has two cases: a train not facing the opposite way is given a path and started, while one facing
// the opposite way is only turned round and needs a second command to start.
bool ManualRun(int train, int direction) {
    if (!IsTrainIndex(train) || IsOnTimetable(train)) return false;
    Train& t = g_trains[train];
    if (t.direction != OppositeDirection(direction)) {
        // Given while a 停止 still brakes the train, the run command takes the stop back: the path
        // search keeps a running train's used-up stop distance, so it is lifted first.
        if (IsMovingState(t.state) && t.stopDistanceFine <= 0) t.stopDistanceFine = 1;
        UpdateTrainPath(train);
        // Only a waiting train has its state changed: at a station it departs by way of the bell,
        // elsewhere it accelerates at once. A train already moving just gets its new path.
        if (t.state == kStateReady)
            SetTrainState(train, sim::RailStation(t.headRail) ? kStateBell : kStateAccelerating);
        return true;
    }
    // Turning needs a standing train whose leading rail has a twin; otherwise nothing changes and
    // the caller gets false.
    if (IsMovingState(t.state) || !IsRailIndex(t.headRail) || !g_rails[t.headRail].twinRail) return false;
    if (!TurnTrainAround(train, direction)) return false;
    // The turn makes the new leading unit's dia the train's: a train run by hand stays off its
    // timetable (its dias left the points' passing orders when it was taken off), so the next
    // command starts it.
    if (t.diagram > 0) t.diagram = -t.diagram;
    // The path found before the turn led the other way, so it has to be searched again from the
    // new head.
    UpdateTrainPath(train);
    return true;
}

bool ManualStop(int train) {
    if (!IsTrainIndex(train)) return false;
    Train& t = g_trains[train];
    // Distances of 0 make a moving train brake now. ManualRun recognises such a stop by the fine
    // distance and lifts it to 1 when the train is to run on.
    t.stopDistance = 0;
    t.stopDistanceFine = 0;
    ManualStopTrain(train);
    return true;
}

// Needs a menu with all its items present and enabled, because the rules grey or remove items but
// never bring them back.
void ApplyBoardMenuRules(MenuHolder& menu, int train, bool popup, const BoardViewFlags& flags) {
    auto off = [&](int id) {
        if (popup) menu.RemoveItem(id);
        else menu.GreyItem(id);
    };
    const bool valid = IsTrainIndex(train);
    menu.CheckItem(ID_BOARD_METER, flags.meter != 0);
    menu.CheckItem(ID_BOARD_PICTURE, flags.picture != 0);
    menu.CheckItem(ID_BOARD_DIA_DETAIL, flags.diaGram != 0);
    // Exactly one font item is checked for sizes 1 to 5, and none for a stored size outside that
    // range.
    for (int size = 1; size <= 5; ++size) menu.CheckItem(kBoardFontCommandIds[size], size == flags.fontSize);
    if (valid) {
        BuildSuspendAtMenu(menu, train, popup ? 1 : 0);
        if (!g_simStarted) {
            menu.GreyItem(ID_BOARD_RUN_LEFTWARD);
            menu.GreyItem(ID_BOARD_RUN_RIGHTWARD);
            menu.GreyItem(ID_BOARD_MANUAL_STOP);
        } else if (IsOnTimetable(train)) {
            // The stop command stays available here, since it is what takes a train off its
            // timetable and makes the two run commands usable.
            menu.GreyItem(ID_BOARD_RUN_LEFTWARD);
            menu.GreyItem(ID_BOARD_RUN_RIGHTWARD);
        }
    } else {
        menu.GreyItem(ID_BOARD_RUN_LEFTWARD);
        menu.GreyItem(ID_BOARD_RUN_RIGHTWARD);
        menu.GreyItem(ID_BOARD_MANUAL_STOP);
        for (int id : kSuspendAtCommandIds) {
            menu.SetItemText(id, "--");
            menu.GreyItem(id);
        }
    }
    // The bar still carries the marks of its last opening, perhaps for another train, so all
    // departure marks are cleared before the current one is set.
    menu.CheckItem(ID_TRAIN_DEPART_NOW, false);
    for (int id = ID_TRAIN_DEPART_LATE_FIRST; id <= ID_TRAIN_DEPART_EARLY_LAST; ++id) menu.CheckItem(id, false);
    if (!valid) {
        ForEachTimetableOrder(off);
        // Kept out of ForEachTimetableOrder because a train off its timetable may still have its
        // diagram replaced.
        off(ID_TRAIN_REPLACE_CURRENT_DIAGRAM);
        for (int id : kSuspendAtCommandIds) off(id);
        return;
    }
    const Train& t = g_trains[train];
    if (t.departureOrder == kDepartNow) menu.CheckItem(ID_TRAIN_DEPART_NOW, true);
    // Items count in minutes, the train in seconds: an offset of -180 checks the early item of 3
    // minutes.
    if (t.departureOrder == kDepartWithOffset)
        for (int id = ID_TRAIN_DEPART_LATE_FIRST; id <= ID_TRAIN_DEPART_EARLY_LAST; ++id)
            if (OffsetMinutesOf(id) * 60 == t.departureOffset) menu.CheckItem(id, true);
    // Before the simulation starts only the two dia-edit orders go; the other orders can already
    // be given.
    if (!g_simStarted) {
        off(ID_TRAIN_FIX_CURRENT_DIAGRAM);
        off(ID_TRAIN_REPLACE_CURRENT_DIAGRAM);
        return;
    }
    if (!IsOnTimetable(train)) ForEachTimetableOrder(off);
}

void LayerMenuHolder::CheckItem(int command, bool checked) {
    // Without plat::MF_CHECKED the call removes the mark, so one method serves both ways.
    menu_.CheckMenuItem(static_cast<unsigned>(command), plat::MF_BYCOMMAND | (checked ? plat::MF_CHECKED : 0u));
}
void LayerMenuHolder::GreyItem(int command) {
    menu_.EnableMenuItem(static_cast<unsigned>(command), plat::MF_BYCOMMAND | plat::MF_GRAYED);
}
void LayerMenuHolder::RemoveItem(int command) { menu_.RemoveMenu(static_cast<unsigned>(command), plat::MF_BYCOMMAND); }
void LayerMenuHolder::SetItemText(int command, const char* text) {
    menu_.SetMenuItemText(static_cast<unsigned>(command), plat::MF_BYCOMMAND, text);
}

int BoardFontHeight(int size) {
    // Entry 0 only lets the sizes index the table directly; the range test never reads it.
    static const int kHeights[6] = {14, 10, 12, 14, 16, 18};
    return size >= 1 && size <= 5 ? kHeights[size] : 14;
}

// ---- the window -------------------------------------------------------------------------------

IniRect BoardWindow::DefaultRect() {
    IniRect r = kRect;
    // Only the right edge differs, so the window keeps its position and height in both languages.
    if (g_englishUi) r.right = kEnglishRight;
    return r;
}

BoardWindow::BoardWindow(plat::Window* mainWindow, ViewManager* vm) : OperationFrame(mainWindow, vm) {
    // Owned by this window and lent to the dia-edit controller; freed by DeleteWindowRef or the
    // destructor, whichever comes first.
    ref_ = new PtrIntPair(static_cast<plat::Window*>(this), kKindBoardWindow);
    const plat::Rect r = ReadWindowRect(DefaultRect());
    width_ = r.Width();
    height_ = r.Height();
    // Train 1 through SetTrain, so the sound output follows the train the board shows.
    SetTrain(1);
    ticker_ = TickerState{};
    flags_.meter = ReadIniInt(kRect.section, "ViewMeter", 1) != 0;
    flags_.picture = ReadIniInt(kRect.section, "ViewPicture", 1) != 0;
    flags_.diaGram = ReadIniInt(kRect.section, "ViewDiaGram", 1) != 0;
    flags_.explanation = ReadIniInt(kRect.section, "ViewExplanation", 1) != 0;
    // Goes through SetFontSize so that the pixel height follows. An odd stored size is kept as it
    // is, while the height falls back to 14.
    SetFontSize(ReadIniInt(kRect.section, "font", 3));
    CreateFrame(plat::LoadString(IDS_BOARD_WINDOW), plat::WS_OVERLAPPEDWINDOW, r, IDR_BOARD_MENU);
    // Five ticks a second at 20 pixels each scroll the text about 100 pixels per second.
    SetTimer(kTimerId, 200);
}

BoardWindow::~BoardWindow() { delete ref_; }

// The number of trains can fall below the stored index, for example after another line is loaded;
// 0 then stands for no train while train_ keeps its value.
int BoardWindow::GetTrain() { return train_ >= 1 && train_ <= g_trainCount ? train_ : 0; }

// The index is stored even if no such train exists; sounds and ticker then stay as they are.
void BoardWindow::SetTrain(int train) {
    train_ = train;
    if (!IsTrainIndex(train)) return;
    if (g_soundManager) g_soundManager->LoadTrainSounds(train);
    // The new train starts with an empty band at the right edge. With wasStanding set, a train
    // that is already moving is introduced by its departure text.
    ticker_.x = ClientWidth();
    ticker_.wasStanding = true;
    ticker_.shown.clear();
    ticker_.shownSituation = TickerSituation{};
    if (vm_) vm_->RedrawAllViews();
    else Redraw();
}

void BoardWindow::SetDiaEditLinks(DiaEditControllerBase* controller, DiaEditWindowBase* diaEdit) {
    controller_ = controller;
    diaEdit_ = diaEdit;
}

void BoardWindow::SaveSettings() {
    // Stopped first, so no further tick composes or draws from here on.
    KillTimer(kTimerId);
    SaveWindowRect(kRect.section, *this);
    WriteIniInt(kRect.section, "ViewMeter", flags_.meter ? 1 : 0);
    WriteIniInt(kRect.section, "ViewPicture", flags_.picture ? 1 : 0);
    WriteIniInt(kRect.section, "ViewDiaGram", flags_.diaGram ? 1 : 0);
    WriteIniInt(kRect.section, "ViewExplanation", flags_.explanation ? 1 : 0);
    WriteIniInt(kRect.section, "font", flags_.fontSize);
}

void BoardWindow::DeleteWindowRef() {
    delete ref_;
    // Cleared so that the destructor does not free it a second time and OnCommand sees that the
    // dia-edit orders can no longer be passed on.
    ref_ = nullptr;
}

void BoardWindow::SetFontSize(int size) {
    flags_.fontSize = size;
    fontHeight_ = BoardFontHeight(size);
}

// The window does not destroy itself; it asks the main window to close it.
void BoardWindow::OnClose() { SendToMain(kMsgCloseBoardWindow); }

// The text starts again from the new right edge, since its old offset was measured in the old
// width.
void BoardWindow::Resized() { ticker_.x = ClientWidth(); }

void BoardWindow::OnTimer(unsigned id) {
    // train_ may be used directly below because GetTrain has just confirmed it.
    if (!g_timerEnabled || id != kTimerId || g_trainCount <= 0 || !GetTrain() || IsFastSimulating()) {
        // Idle: the fast simulation's firings on either side of this one run as one stretch.
        plat::ForgetIdleTimerFiring();
        return;
    }
    ComposeAnnouncement(ticker_, train_, g_simTime);
    Redraw();
}

void BoardWindow::OnKeyDown(unsigned vk, unsigned, unsigned) {
    // The arrow keys take the same path as the menu items, so wrapping and sound loading behave
    // alike.
    if (vk == plat::VK_LEFT) OnCommand(ID_BOARD_PREVIOUS, 0);
    else if (vk == plat::VK_RIGHT) OnCommand(ID_BOARD_NEXT, 0);
    else PassKey(vk);
}

void BoardWindow::OnRButtonDown(unsigned, plat::Point p) {
    // bar owns the popup and has to outlive TrackPopupMenu, so it stays a local of this method.
    auto bar = plat::Menu::LoadMenu(IDR_BOARD_POPUP_MENU);
    if (!bar || !bar->GetSubMenu(0)) return;
    plat::Menu& popup = *bar->GetSubMenu(0);
    LayerMenuHolder holder(popup);
    ApplyBoardMenuRules(holder, GetTrain(), true, flags_);
    const plat::Point s = ClientToScreen(p);
    popup.TrackPopupMenu(plat::TPM_RIGHTBUTTON, s.x, s.y, this);
}

void BoardWindow::OnInitMenuPopup(plat::Menu& popup, unsigned, bool systemMenu) {
    if (systemMenu) return;
    // The bar keeps its items from one opening to the next and the rules only grey: every item
    // available first, with the slots and texts the rules change put back. Only as 指令 itself
    // opens: its submenus open while it shows, and the rules applied to a submenu cannot rename
    // 抑止 or take out the slots again.
    plat::Menu* bar = GetMenu();
    if (bar && &popup == bar->GetSubMenu(0)) RestoreOrderItems(bar);
    popup.EnableAllCommands();
    LayerMenuHolder holder(popup);
    ApplyBoardMenuRules(holder, GetTrain(), false, flags_);
}

bool BoardWindow::OnCommand(unsigned id, int) {
    const int command = static_cast<int>(id);
    const int train = GetTrain();  // 0 when the stored index is past the trains
    switch (command) {
        case ID_BOARD_NEXT:
        case ID_BOARD_PREVIOUS: {
            if (g_trainCount <= 0) return true;
            // Wraps at both ends: with 5 trains, 5 steps on to 1 and 1 steps back to 5. From 0,
            // next gives the first train and previous the last.
            int t = train + (command == ID_BOARD_NEXT ? 1 : -1);
            if (t > g_trainCount) t = 1;
            if (t < 1) t = g_trainCount;
            SetTrain(t);
            Redraw();
            return true;
        }
        case ID_BOARD_METER: flags_.meter = !flags_.meter; Redraw(); return true;
        case ID_BOARD_PICTURE: flags_.picture = !flags_.picture; Redraw(); return true;
        case ID_BOARD_DIA_DETAIL: flags_.diaGram = !flags_.diaGram; Redraw(); return true;
        case ID_BOARD_RUN_LEFTWARD:
        case ID_BOARD_RUN_RIGHTWARD:
        case ID_BOARD_MANUAL_STOP: {
            const bool acted = command == ID_BOARD_MANUAL_STOP
                                   ? ManualStop(train)
                                   : ManualRun(train, command == ID_BOARD_RUN_LEFTWARD ? 1 : 2);
            // The train turned, started or left its timetable: every window shows it at once,
            // also with the clock stopped, when nothing else redraws them.
            if (acted && vm_) vm_->RedrawAllViews();
            else Redraw();
            return true;
        }
        case ID_TRAIN_FIX_CURRENT_DIAGRAM:
        case ID_TRAIN_REPLACE_CURRENT_DIAGRAM: {
            DiaEditControllerBase* controller = vm_ ? vm_->diaEditController() : nullptr;
            // The controller receives the reference by dereferencing ref_, so the order is dropped
            // once that has been released.
            if (train && controller && ref_) {
                if (command == ID_TRAIN_FIX_CURRENT_DIAGRAM) controller->FixCurrentDiagram(train, *ref_);
                else controller->ReplaceCurrentDiagram(train, *ref_);
            }
            Redraw();
            return true;
        }
        default: break;
    }
    for (int size = 1; size <= 5; ++size)
        if (command == kBoardFontCommandIds[size]) {
            SetFontSize(size);
            Redraw();
            return true;
        }
    // Comes last, after every command of the window itself. With no train followed it gives false
    // and the command counts as unhandled.
    if (ApplyTrainOrder(train, command)) {
        TrainOrderGiven(vm_);
        if (!vm_) Redraw();
        return true;
    }
    return false;
}

// The caller receives a window made with new. mainWindow must really point to a plat::Window, as
// the cast from void checks nothing.
BoardWindowBase* CreateBoardWindow(void* mainWindow, ViewManager* vm) {
    return new BoardWindow(static_cast<plat::Window*>(mainWindow), vm);
}

}  // namespace views
