/*
 * Keeps one pointer per child window and runs every action on the windows through these slots,
 * skipping the empty ones. Opening fills the slot first and then shows and links the window,
 * because the linking calls read the slots. Closing leaves windows on the busy lock's hidden list
 * alone; otherwise it saves the settings, empties the slot, deletes the window and tells the
 * remaining windows. Activation events set the current track panel and, while a lock is held,
 * decide which window may stay in front. Handles go to the window_ops functions, which ignore null
 * ones.
 */
#include "services/view_manager.h"

#include <cstdint>
#include <string>

#include "services/main_window_messages.h"
#include "services/window_ops.h"
#include "platform/text/cp932.h"

ViewManager* g_viewManager = nullptr;

namespace {

// Gives a null handle for an empty slot, which the window_ops functions ignore, so most results
// can be passed on untested.
void* HandleOf(ViewWindow* w) { return w ? w->WindowHandle() : nullptr; }

bool ValidSlot(int i) { return i >= 0 && i < kDisplayWindowSlots; }

}  // namespace

ViewManager::ViewManager(void* owner, WarningManager* warningManager, LineStyle* displaySettings)
    : owner_(owner), warningManager_(warningManager), displaySettings_(displaySettings) {}

ViewManager::~ViewManager() {
    // Each slot is emptied before its window is deleted, so a call back into the manager during
    // the deletion finds no pointer to the dying window.
    for (DisplayWindowBase*& w : displayWindows_) {
        DisplayWindowBase* gone = w;
        w = nullptr;
        delete gone;
    }
    BoardWindowBase* board = boardWindow_;
    boardWindow_ = nullptr;
    delete board;
    TrainInfoWindowBase* info = trainInfoWindow_;
    trainInfoWindow_ = nullptr;
    delete info;
}

DisplayWindowBase* ViewManager::displayWindow(int i) const {
    return ValidSlot(i) ? displayWindows_[i] : nullptr;
}

// True for a window that OnWindowActivate put on the busy lock's list and minimised. The close
// methods refuse such a window, since the lock still lists its handle.
bool ViewManager::Hidden(ViewWindow* w) const {
    return g_busyLock && w && g_busyLock->IsHiddenWindow(w->WindowHandle());
}

// Until SetMainWindow has been called, the owner handle given to the constructor stands in for the
// main window.
void* ViewManager::MainHandle() const { return mainWindow_ ? mainWindow_->WindowHandle() : owner_; }

// ---- kinds ----------------------------------------------------------------------------------

::WindowKind ViewManager::WindowKind(void* window) const {
    // Without this test a null handle would match a window whose own handle is still null.
    if (!window) return kKindNone;
    if (mainWindow_ && window == mainWindow_->WindowHandle()) return kKindMainWindow;
    for (DisplayWindowBase* w : displayWindows_)
        if (w && window == w->WindowHandle()) return kKindDisplayWindow;
    if (diaEditWindow_ && window == diaEditWindow_->WindowHandle()) return kKindDiaEditWindow;
    if (diagramWindow_ && window == diagramWindow_->WindowHandle()) return kKindDiagramWindow;
    if (timetableWindow_ && window == timetableWindow_->WindowHandle()) return kKindTimetableWindow;
    // The log, board, train information, ranking, passenger and message windows are not compared
    // above, so they end here too, and LockKind counts them as the main window.
    return kKindNone;
}

::WindowKind ViewManager::LockKind(void* window) const {
    const ::WindowKind k = WindowKind(window);
    return k == kKindNone ? kKindMainWindow : k;
}

// The handler runs before this returns, so callers should not rely afterwards on data or windows
// they held before.
void ViewManager::RequestFreeAll() { SendWindowMessage(owner_, kMsgFreeAll); }

// ---- redraw broadcasts -----------------------------------------------------------------------

void ViewManager::RedrawAllViews() {
    // The diagram is laid out anew, where the other windows are only redrawn. The passenger
    // windows are not part of this broadcast.
    if (diagramWindow_) diagramWindow_->Relayout();
    if (diaEditWindow_) diaEditWindow_->Redraw();
    if (timetableWindow_) timetableWindow_->Redraw();
    if (logWindow_) logWindow_->Redraw();
    if (boardWindow_) boardWindow_->Redraw();
    if (trainInfoWindow_) trainInfoWindow_->Redraw();
    if (rankingWindow_) rankingWindow_->Redraw();
    if (messageWindow_) messageWindow_->Redraw();
    RedrawDisplayWindows();
}

void ViewManager::RedrawDisplayWindows() {
    for (DisplayWindowBase* w : displayWindows_)
        if (w) w->Redraw();
}

void ViewManager::RefreshDisplayWindows() {
    for (DisplayWindowBase* w : displayWindows_)
        if (w) w->Refresh();
}

void ViewManager::UpdateDisplayWindowStates() {
    // Each open window receives the whole slot array, so this must run after a slot was filled or
    // emptied, as the open and close methods do.
    for (DisplayWindowBase* w : displayWindows_)
        if (w) w->UpdateToolbarChecks(displayWindows_);
}

// Passes on the current pointers, null ones included, which is how the panels drop a closed board
// or train information window. SetDiaEditController and SetDiaEditWindow only store their pointer,
// so a change there reaches open panels only through a separate call of this.
void ViewManager::LinkDisplayWindows() {
    for (DisplayWindowBase* w : displayWindows_)
        if (w) w->SetLinkedWindows(diaEditController_, diaEditWindow_, boardWindow_, trainInfoWindow_);
}

void ViewManager::SetStationHighlightAll(int station, int item) {
    for (DisplayWindowBase* w : displayWindows_)
        if (w) w->HighlightStation(station, item);
}

// ---- track-panel windows ---------------------------------------------------------------------

DisplayWindowBase* ViewManager::OpenDisplayWindow(int i) {
    if (!ValidSlot(i)) return nullptr;
    // An open window is returned as it is; ShowDisplayWindow is the call that brings it to the
    // front.
    if (displayWindows_[i]) return displayWindows_[i];
    if (!factories_.displayWindow) return nullptr;
    DisplayWindowBase* w = factories_.displayWindow(owner_, this, i, displaySettings_);
    if (!w) return nullptr;
    // The slot is filled before the window is shown, because showing can activate it and lead back
    // into the manager, and UpdateDisplayWindowStates below reads the slots.
    displayWindows_[i] = w;
    ShowWindowNormal(w->WindowHandle());
    w->SetLinkedWindows(diaEditController_, diaEditWindow_, boardWindow_, trainInfoWindow_);
    UpdateDisplayWindowStates();
    return w;
}

void ViewManager::NewDisplayWindow(int scaleX, int scaleY, int centreX, int centreY, int train) {
    int i = 0;
    while (i < kDisplayWindowSlots && displayWindows_[i]) ++i;
    if (i == kDisplayWindowSlots) return;
    DisplayWindowBase* w = OpenDisplayWindow(i);
    if (!w) return;
    // The scales arrive as offsets from 2048: -1024 and 0 set 1024 and 2048, while 0 and 0 leave
    // the new window's own scale.
    if (scaleX != 0 || scaleY != 0) w->SetScale(scaleX + 2048, scaleY + 2048);
    if (centreX != 0 || centreY != 0) w->CentreOn(centreX, centreY);
    if (train != 0) w->SetFollowedTrain(train);
    w->Redraw();
}

void ViewManager::CloseDisplayWindow(int i) {
    if (!ValidSlot(i)) return;
    DisplayWindowBase* w = displayWindows_[i];
    if (!w || Hidden(w)) return;
    // The current index returns to 0 even if slot 0 is empty; the calls on the current window then
    // do nothing until a track panel is activated or slot 0 is filled.
    if (i == currentDisplay_) currentDisplay_ = 0;
    // The state is saved while the view still exists, so this has to stay ahead of DestroyView.
    w->SaveWindowState();
    w->DestroyView();
    displayWindows_[i] = nullptr;
    delete w;
    UpdateDisplayWindowStates();
}

void ViewManager::CloseAllDisplayWindows() {
    // Windows on the busy lock's hidden list stay open, as CloseDisplayWindow refuses them.
    for (int i = 0; i < kDisplayWindowSlots; ++i) CloseDisplayWindow(i);
}

void ViewManager::ShowDisplayWindow(int i) {
    if (!ValidSlot(i)) return;
    if (displayWindows_[i])
        SetWindowForeground(displayWindows_[i]->WindowHandle());
    else
        OpenDisplayWindow(i);
}

// Searches upwards from the slot after i and then wraps round to the slots below i. With 2 and 14
// open and i = 14, it tries 15, 0 and 1 and brings 2 forward. With i = -1 the first loop covers
// all slots and the second none.
void ViewManager::NextDisplayWindow(int i) {
    if (i < -1) i = -1;
    if (i > kDisplayWindowSlots - 1) i = kDisplayWindowSlots - 1;
    for (int k = i + 1; k < kDisplayWindowSlots; ++k)
        if (displayWindows_[k]) return SetWindowForeground(displayWindows_[k]->WindowHandle());
    for (int k = 0; k < i; ++k)
        if (displayWindows_[k]) return SetWindowForeground(displayWindows_[k]->WindowHandle());
}

void ViewManager::UpdateWindowMenuItem(int i, int command, DisplayWindowBase* window) {
    if (!ValidSlot(i) || !window) return;
    DisplayWindowBase* slot = displayWindows_[i];
    // The hexadecimal digit keeps the access key to one character for all 16 slots: empty slot 10
    // gives "No.10(&A)  \A".
    std::string text = slot ? plat::Format("%s(&%X)  \\%X", slot->GetCaption().c_str(), i, i)
                            : plat::Format("No.%d(&%X)  \\%X", i, i, i);
    // The check mark shows on the item of the window that owns the menu, and items of empty slots
    // are disabled.
    SetWindowMenuItem(window->WindowHandle(), command, text.c_str(), slot && slot == window,
                      slot != nullptr);
}

void ViewManager::ShowTrainInCurrentWindow(int train) {
    if (DisplayWindowBase* w = displayWindow(currentDisplay_)) w->ShowTrain(train);
}

void ViewManager::FollowTrainInCurrentWindow(int train) {
    if (DisplayWindowBase* w = displayWindow(currentDisplay_)) w->SetFollowedTrain(train);
}

void ViewManager::CentreStationInCurrentWindow(int station) {
    if (DisplayWindowBase* w = displayWindow(currentDisplay_)) w->ShowStation(station);
}

// ---- board and train information windows -----------------------------------------------------

PopupWarningWindowBase* ViewManager::CreatePopupWarning(void* owner, WarningManager* holder, int testMode) {
    // The manager stores no pointer to the popup, so it neither closes nor deletes it; that is
    // left to the caller.
    return factories_.popupWarning ? factories_.popupWarning(owner, holder, testMode) : nullptr;
}

void ViewManager::OpenBoardWindow() {
    if (boardWindow_ || !factories_.boardWindow) return;
    BoardWindowBase* b = factories_.boardWindow(owner_, this);
    if (!b) return;
    // Has to precede LinkDisplayWindows, which hands this member to the panels.
    boardWindow_ = b;
    ShowWindowNormal(b->WindowHandle());
    b->SetDiaEditLinks(diaEditController_, diaEditWindow_);
    LinkDisplayWindows();
    if (trainInfoWindow_) trainInfoWindow_->SetBoardWindow(b);
    if (mainWindow_) mainWindow_->SetBoardWindow(b);
    RedrawAllViews();
}

void ViewManager::CloseBoardWindow() {
    BoardWindowBase* b = boardWindow_;
    if (!b || Hidden(b)) return;
    b->SaveSettings();
    b->DeleteWindowRef();
    boardWindow_ = nullptr;
    delete b;
    if (hooks_.unloadTrainSounds) hooks_.unloadTrainSounds();
    // The panels, the train information window and the main window were given the board's pointer
    // on opening, so all three must now receive null before anything uses it again.
    LinkDisplayWindows();
    if (trainInfoWindow_) trainInfoWindow_->SetBoardWindow(nullptr);
    if (mainWindow_) mainWindow_->SetBoardWindow(nullptr);
    RedrawAllViews();
}

// Works like OpenBoardWindow, but the other views are not redrawn, neither here nor on closing.
void ViewManager::OpenTrainInfoWindow() {
    if (trainInfoWindow_ || !factories_.trainInfoWindow) return;
    TrainInfoWindowBase* t = factories_.trainInfoWindow(owner_, this);
    if (!t) return;
    trainInfoWindow_ = t;
    ShowWindowNormal(t->WindowHandle());
    t->SetBoardWindow(boardWindow_);
    LinkDisplayWindows();
    if (mainWindow_) mainWindow_->SetTrainInfoWindow(t);
}

void ViewManager::CloseTrainInfoWindow() {
    TrainInfoWindowBase* t = trainInfoWindow_;
    if (!t || Hidden(t)) return;
    t->ClearTrains();
    t->SaveSettings();
    t->FreeRowMap();
    trainInfoWindow_ = nullptr;
    delete t;
    LinkDisplayWindows();
    if (mainWindow_) mainWindow_->SetTrainInfoWindow(nullptr);
}

void ViewManager::ShowTrainInBoardWindow(int train) {
    if (!boardWindow_) OpenBoardWindow();
    // Tested again because opening fails when no maker is installed or it returns null.
    if (boardWindow_) boardWindow_->SetTrain(train);
}

void ViewManager::ShowTrainInTrainInfoWindow(int train) {
    if (!trainInfoWindow_) OpenTrainInfoWindow();
    if (trainInfoWindow_) trainInfoWindow_->AddTrain(train);
}

// ---- activation and title bars ---------------------------------------------------------------

void ViewManager::OnWindowActivate(bool active, void* window) {
    if (hooks_.popupWarningActive) hooks_.popupWarningActive(active);
    void* diaEdit = HandleOf(diaEditWindow_);
    if (!active) {
        // Once the window is deactivated, the dia edit window must not stay above the windows of
        // other programs.
        SetWindowTopMost(diaEdit, false);
        return;
    }
    if (diaEdit) {
        SetWindowTopMost(diaEdit, true);
        // This raises the activated window only within the normal z-order, so the top-most dia
        // edit window still lies above it.
        BringWindowToTop(window);
    }
    ::WindowKind owner = g_busyLock ? g_busyLock->owner() : kKindNone;
    // While the main window holds the lock, any other window that gets activated is listed as
    // hidden and minimised. Being listed also protects it from the close methods.
    if (owner == kKindMainWindow) {
        if (window && window != MainHandle()) {
            g_busyLock->AddHiddenWindow(window);
            MinimizeWindow(window);
        }
        return;
    }
    // A lock held by a track panel, or no lock at all, gives null here, and the activation stands
    // as it is.
    void* busy = owner == kKindDiaEditWindow     ? diaEdit
                 : owner == kKindDiagramWindow   ? HandleOf(diagramWindow_)
                 : owner == kKindTimetableWindow ? HandleOf(timetableWindow_)
                                                 : nullptr;
    if (!busy) return;
    // If the dia edit window is the busy one, this takes back the top-most state set above.
    SetWindowTopMost(busy, false);
    // Bringing the busy window forward activates it; when it is the one being activated that
    // would only come back here.
    if (busy != window) SetWindowForeground(busy);
}

void ViewManager::OnDisplayWindowActivate(bool active, int i, void* window) {
    // Deactivation leaves the index alone, so commands given from another window still reach the
    // track panel used last.
    if (active && ValidSlot(i)) currentDisplay_ = i;
    OnWindowActivate(active, window);
}

void ViewManager::SetCompactTitleBar(bool on) {
    ViewWindow* named[] = {diaEditWindow_,       diagramWindow_,         timetableWindow_,
                           logWindow_,           boardWindow_,           trainInfoWindow_,
                           rankingWindow_,       passengerEditWindow_,   passengerGraphWindow_,
                           messageWindow_};
    auto apply = [on](ViewWindow* w) {
        void* h = HandleOf(w);
        if (!h) return;
        SetWindowToolStyle(h, on);
        // A frame shows its new title bar only after it was shown anew.
        MinimizeWindow(h);
        ShowWindowNormal(h);
    };
    for (ViewWindow* w : named) apply(w);
    for (DisplayWindowBase* w : displayWindows_) apply(w);
}

// ---- screen clamp ----------------------------------------------------------------------------

namespace {

// Moves the edges a and b back by the part of a that lies past limit - 100.
void PullBack(int& a, int& b, int limit) {
    // Computed in 64 bits because positions near the int limits would overflow. With limit 1920, a
    // = 1900 and b = 2300 give over = 80 and become 1820 and 2220; a = 1820 gives 0 and stays.
    std::int64_t over = static_cast<std::int64_t>(a) + 100 - limit;
    if (over <= 0) return;
    std::int64_t nb = static_cast<std::int64_t>(b) - over;
    a = static_cast<int>(a - over);
    // Only b needs the lower bound, since a always ends at limit - 100.
    b = static_cast<int>(nb < INT32_MIN ? INT32_MIN : nb);
}

}  // namespace

void ClampWindowToScreen(int& left, int& top, int& right, int& bottom, int screenWidth,
                         int screenHeight) {
    PullBack(left, right, screenWidth);
    PullBack(top, bottom, screenHeight);
}

void BringOntoPrimaryScreen(int& left, int& top, int& right, int& bottom) {
    const auto shift = [](int& a, int& b, bool outside) {
        if (!outside) return;
        // The edges -500 and -100 become 0 and 400. The extent of extreme values can exceed an
        // int, so it is taken in 64 bits and capped.
        const std::int64_t nb = static_cast<std::int64_t>(b) - a;
        a = 0;
        b = static_cast<int>(nb > INT32_MAX ? INT32_MAX : nb);
    };
    // The right edge is exclusive, so 0 already means that no pixel is on the screen. Each axis is
    // shifted on its own.
    shift(left, right, right <= 0);
    shift(top, bottom, bottom <= 0);
}

void ClampWindowToScreen(int& left, int& top, int& right, int& bottom) {
    int w = 0, h = 0;
    if (!ScreenSize(&w, &h)) return;
    ClampWindowToScreen(left, top, right, bottom, w, h);
    // The clamp above only pulls back from the right and bottom; this handles the left and top. A
    // rectangle on a second screen to the left meets that screen and stays there.
    if (!RectMeetsAnyScreen(left, top, right, bottom)) BringOntoPrimaryScreen(left, top, right, bottom);
}

MainWindowBase* ShellWindow() { return g_viewManager ? g_viewManager->mainWindow() : nullptr; }
