/*
 * Runs the frame around one track panel: it keeps the toolbar flag, font, caption and window
 * rectangle, and passes drawing, scrolling and unrecognised commands to the view it owns. The
 * panel number picks both the ini section and the manager's slot. Window state is read before the
 * frame window is created, because the rectangle and toolbar flag feed that creation, and the view
 * comes after, borrowing the frame's font by pointer. View state takes a separate path:
 * WriteViewState prints key lines and LoadViewState reads the same keys back. Toolbar and menu
 * ticks are worked out from current state each time.
 */
#include "views/operation/track_panel_window.h"

#include <cstdio>
#include <utility>

#include "app/main_settings.h"
#include "app/main_shell.h"
#include "model/map_setting.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "services/main_window_messages.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "views/common/child_window.h"
#include "views/common/line_style_ui.h"

namespace {

// The index is the panel number: button i opens panel i in OnCommand and shows the state of slot i
// in UpdateToolbarChecks. The ids do not simply count up: index 2 is 40512 and index 3 is 40511,
// so subtracting the first id instead of searching the table would swap those two panels.
constexpr int kToolbarPanelIds[16] = {40509, 40510, 40512, 40511, 40513, 40514, 40515, 40516,
                                      40517, 40518, 40519, 40520, 40521, 40522, 40523, 40524};

// The context must be the DisplayWindow pointer itself, as the constructor passes it; the cast
// from void* checks nothing.
void CaptionChanged(void* frame) { static_cast<DisplayWindow*>(frame)->UpdateCaption(); }

int ReadInt(const char* section, const char* key, int dflt, const char* ini) {
    return plat::GetPrivateProfileInt(section, key, dflt, ini);
}

}  // namespace

// A null manager is allowed: the view then starts without an edit controller, and the handlers
// below test vm_ before each use.
DisplayWindow::DisplayWindow(plat::Window* owner, ViewManager* manager, int number, LineStyle* lineStyles)
    : OperationFrame(owner, manager), number_(number), lineStyles_(lineStyles) {
    title_ = plat::LoadString(IDS_OPERATION_WINDOW);
    if (title_.empty()) title_ = "運行管理盤ウインドウ";
    reference_ = PtrIntPair(static_cast<plat::Window*>(this), kKindDisplayWindow);
    // Set ahead of LoadWindowState, which reads a font only when there is an ini path; without one
    // this default stays in force.
    font_ = DefaultFontSpec();
    LoadWindowState();
    CreateFrameWindow(title_, plat::WS_OVERLAPPEDWINDOW, rect_, IDR_PANEL_MENU);
    if (CreateToolBar(IDR_PANEL_TOOLBAR)) ShowToolBar(toolbarShown_);
    view_ = std::make_unique<DisplayView>(this, manager, &font_, lineStyles);
    view_->SetCaptionListener(&CaptionChanged, this);
    const plat::Rect client = GetClientRect();
    view_->CreateView(this, client);
    // The edit, board and train information windows start as null; SetLinkedWindows supplies them
    // later with the same reference and number.
    view_->SetLinks(reference_, manager ? manager->diaEditController() : nullptr, number, nullptr, nullptr, nullptr);
    view_->ResetViewOptions();
    LayoutView();
    UpdateCaption();
}

// The view goes first, while font_ and caption_, which it can still reach, are alive; by member
// order caption_ would be destroyed before it. reset() also clears view_ before deleting, so a
// late caption call finds null in UpdateCaption and returns.
DisplayWindow::~DisplayWindow() { view_.reset(); }

// Panel 3 gives "DisplayWindow03". The settings ini keeps its font apart, under
// "FontDisplayWindow03".
std::string DisplayWindow::Section() const { return plat::Format("DisplayWindow%02d", number_); }

// Only fills members and moves no window, so it has to run before CreateFrameWindow to have an
// effect on the opening position.
void DisplayWindow::LoadWindowState() {
    const std::string section = Section();
    const char* ini = g_settingsIniFile;
    const bool first = number_ == 0;
    // The four numbers are left, top, right and bottom edges, not sizes: panel 0 starts 700 wide
    // and 410 high, and the other panels share one 400 by 300 place.
    const views::IniRect dflt = first ? views::IniRect{section.c_str(), 0, 40, 700, 450}
                                      : views::IniRect{section.c_str(), 200, 100, 600, 400};
    if (ini[0]) {
        toolbarShown_ = ReadInt(section.c_str(), "ViewToolBar", 1, ini) != 0;
        LoadFontSpec(("Font" + section).c_str(), &font_, ini);
    }
    rect_ = views::ReadWindowRect(dflt, ini);
}

void DisplayWindow::SaveWindowState() {
    const char* ini = g_settingsIniFile;
    if (!ini[0]) return;
    const std::string section = Section();
    views::SaveWindowRect(section.c_str(), *this, ini);
    plat::WritePrivateProfileString(section.c_str(), "ViewToolBar", toolbarShown_ ? "1" : "0", ini);
    SaveFontSpec(("Font" + section).c_str(), font_, ini);
}

void DisplayWindow::LoadViewState(const char* section, const char* iniPath) {
    // A minimised or maximised window is left where it is, since its present rectangle is not its
    // normal one. Otherwise the current edges serve as defaults, so a file without position keys
    // does not shift the window.
    if (IsWindow() && !IsIconic() && !IsZoomed()) {
        const plat::Rect r = GetWindowRect();
        MoveWindow(views::ReadWindowRect(views::IniRect{section, r.left, r.top, r.right, r.bottom}, iniPath));
    }
    // This is a reference into the view, so the assignments below change its options directly.
    // Scale, scroll position and followed train go through the view's setters instead.
    PanelOptions& o = view_->options();
    o.viewType = ReadInt(section, "ViewType", 2, iniPath);
    o.viewFor = ReadInt(section, "ViewFor", 2, iniPath);
    o.smartView = ReadInt(section, "SmartView", 0, iniPath) != 0;
    o.trackView = ReadInt(section, "TrackView", 0, iniPath) != 0;
    o.railView = ReadInt(section, "RailView", 0, iniPath);
    o.routeView = ReadInt(section, "RouteView", 1, iniPath) != 0;
    o.boardView = ReadInt(section, "BoardView", 1, iniPath) != 0;
    o.flatteryView = ReadInt(section, "FlatteryView", 1, iniPath) != 0;
    o.interView = ReadInt(section, "InterView", 1, iniPath);
    o.viewImage16 = ReadInt(section, "ViewImage16", 1, iniPath) != 0;
    o.clockPosition = ReadInt(section, "ClockPosition", 0, iniPath);
    toolbarShown_ = ReadInt(section, "ViewToolBar", 1, iniPath) != 0;
    LoadFontSpec(section, &font_, iniPath);
    // A file may hold scales of 0 or below, which the panel conversions divide by, and a
    // negative followed train: both are brought into range.
    view_->SetScale(ReadInt(section, "ScaleX", kDefaultPanelScale, iniPath), ReadInt(section, "ScaleY", kDefaultPanelScale, iniPath));
    view_->SetScrollPosition(ReadInt(section, "ScrollPosX", 0, iniPath), ReadInt(section, "ScrollPosY", 0, iniPath));
    view_->SetFollowedTrain(std::max(ReadInt(section, "FlatteryTrain", 0, iniPath), 0));
}

// Writes key lines without a section header, so the header must already stand in the file for
// LoadViewState to find them. The keys and the 1/0 form of the flags must stay in step with that
// method.
void DisplayWindow::WriteViewState(std::FILE* f) {
    // The position keys are left out for a minimised or maximised window; on loading, the panel's
    // own rectangle then stands in for them.
    if (IsWindow() && !IsIconic() && !IsZoomed()) {
        const plat::Rect r = GetWindowRect();
        std::fprintf(f, "PosLeft=%ld\nPosTop=%ld\nPosRight=%ld\nPosBottom=%ld\n", static_cast<long>(r.left),
                     static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom));
    }
    const PanelOptions& o = view_->options();
    std::fprintf(f, "ViewType=%d\nViewFor=%d\n", o.viewType, o.viewFor);
    std::fprintf(f, "SmartView=%s\nTrackView=%s\n", o.smartView ? "1" : "0", o.trackView ? "1" : "0");
    std::fprintf(f, "RailView=%d\n", o.railView);
    std::fprintf(f, "RouteView=%s\nBoardView=%s\nFlatteryView=%s\n", o.routeView ? "1" : "0", o.boardView ? "1" : "0",
                 o.flatteryView ? "1" : "0");
    std::fprintf(f, "InterView=%d\nViewImage16=%s\nClockPosition=%d\n", o.interView, o.viewImage16 ? "1" : "0",
                 o.clockPosition);
    std::fprintf(f, "ViewToolBar=%s\n", toolbarShown_ ? "1" : "0");
    WriteFontSpecLines(f, font_);
    std::fprintf(f, "ScaleX=%d\nScaleY=%d\n", view_->layout().scaleX, view_->layout().scaleY);
    std::fprintf(f, "ScrollPosX=%d\nScrollPosY=%d\n", view_->layout().h.pos, view_->layout().v.pos);
    std::fprintf(f, "FlatteryTrain=%d\n", view_->followedTrain());
}

void DisplayWindow::SetLinkedWindows(DiaEditControllerBase* controller, DiaEditWindowBase* diaEdit, BoardWindowBase* board,
                                     TrainInfoWindowBase* trainInfo) {
    view_->SetLinks(reference_, controller, number_, diaEdit, board, trainInfo);
}

// Ends the view's window but not the view object, which stays in view_ until the frame's
// destructor.
void DisplayWindow::DestroyView() {
    view_->FreeLayoutCaches();
    view_->DestroyWindow();
}

void DisplayWindow::Refresh() { view_->Refresh(); }
void DisplayWindow::Redraw() { view_->Redraw(); }
void DisplayWindow::SetScale(int x, int y) { view_->SetScale(x, y); }
void DisplayWindow::CentreOn(int x, int y) { view_->CentreOn(x, y); }
void DisplayWindow::ShowTrain(int train) { view_->ShowTrain(train); }
void DisplayWindow::SetFollowedTrain(int train) { view_->SetFollowedTrain(train); }

// Unlike its neighbours this one may be asked while there is no view; 0 means that no train is
// followed.
int DisplayWindow::FollowedTrain() { return view_ ? view_->followedTrain() : 0; }
void DisplayWindow::ShowStation(int station) { view_->ShowStation(station); }
void DisplayWindow::HighlightStation(int station, int item) { view_->HighlightStation(station, item); }
void DisplayWindow::ResumeRowEdit() { view_->EndRowEdit(); }

// caption_ holds the view's part alone, which is also what GetCaption returns; the window title is
// put in front only for the title bar. It starts empty, so an empty first caption leaves the plain
// title from the constructor.
void DisplayWindow::UpdateCaption() {
    if (!view_) return;
    std::string caption = view_->CaptionText();
    // A following panel asks at every redraw; the title bar is set only when it reads otherwise.
    if (caption == caption_) return;
    caption_ = std::move(caption);
    SetWindowText(title_ + " " + caption_);
}

// A null slots array counts as no open panels and releases all the panel buttons.
void DisplayWindow::UpdateToolbarChecks(DisplayWindowBase* const* slots) {
    if (!toolbarShown_) return;
    // Start and stop are never pressed together, and before the simulation has been started
    // neither is.
    CheckToolBarButton(ID_PANEL_CLOCK_START, g_simStarted && g_simRunning);
    CheckToolBarButton(ID_PANEL_CLOCK_STOP, g_simStarted && !g_simRunning);
    CheckToolBarButton(ID_PANEL_FAST_SIMULATION, IsFastSimulating());
    // The slot number indexes kToolbarPanelIds, so kDisplayWindowSlots must not grow beyond its 16
    // entries.
    for (int i = 0; i < kDisplayWindowSlots; ++i) CheckToolBarButton(kToolbarPanelIds[i], slots && slots[i] != nullptr);
}

// A click on a toolbar button flips its pressed state by itself; a command that changed nothing
// (the panel of the button already open, a cancelled target time, a refused start) must not
// leave it so.
void DisplayWindow::RestoreToolbarChecks() { UpdateToolbarChecks(vm_ ? vm_->displayWindows() : nullptr); }

void DisplayWindow::LayoutView() {
    if (!view_ || !IsWindow()) return;
    const plat::Rect c = GetClientRect();
    // The wish to show the toolbar and its real visibility must both hold before room is taken.
    // With a bar 28 pixels high the view runs from 28 down to the client bottom, so it loses
    // height and is not pushed out below.
    const int top = (toolbarShown_ && IsToolBarVisible()) ? ToolBarHeight() : 0;
    view_->MoveWindow({0, top, c.right, c.bottom});
    const plat::Rect v = view_->GetClientRect();
    // The layout is resized only if it still holds another size after the move, which spares a
    // second pass when the move has already updated it.
    if (v.Width() != view_->layout().width || v.Height() != view_->layout().height) view_->Resize(v.Width(), v.Height());
}

void DisplayWindow::OnSize(unsigned type, int, int) {
    // Skipped when minimised, so that the view keeps its last real size instead of being laid out
    // in an empty client area.
    if (type == plat::SIZE_MINIMIZED) return;
    LayoutView();
}

void DisplayWindow::OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) { view_->OnKeyDown(vk, repeat, flags); }

void DisplayWindow::OnActivate(unsigned state, plat::Window*, bool) {
    if (vm_) vm_->OnDisplayWindowActivate(state != plat::WA_INACTIVE, number_, WindowHandle());
}

void DisplayWindow::OnClose() {
    // Panel 0 stands for the whole program: closing it asks first, and Yes only sends a quit
    // request to the main window. This handler does not close the panel itself, and No leaves
    // everything as it was.
    if (number_ == 0) {
        if (plat::MessageBox(WindowHandle(), "このウインドウを閉じると、プログラムは終了します。\nよろしいですか？\n", "終了確認",
                             plat::MB_YESNO) == plat::IDYES)
            SendWindowMessage(vm_ ? vm_->owner() : nullptr, kMsgQuitRequest);
        return;
    }
    // The close message carries no panel number, so the number is left in this global and must be
    // set before the message is sent.
    g_displayWindowToClose = number_;
    // The main window saves the window state and deletes the panel; without one the manager
    // does it at once (the layer lets a window go from inside its own handler).
    if (vm_ && vm_->mainWindow())
        SendWindowMessage(vm_->owner(), kMsgCloseDisplayWindow);
    else if (vm_)
        vm_->CloseDisplayWindow(number_);
}

// Tries the Window menu range first, then the toolbar's panel buttons, then the frame's own
// commands; whatever remains goes to the view, whose answer is returned.
bool DisplayWindow::OnCommand(unsigned id, int code) {
    const int cmd = static_cast<int>(id);
    // This id range is contiguous, so the offset from its first id is the panel number.
    if (cmd >= ID_PANEL_WINDOW_FIRST && cmd <= ID_PANEL_WINDOW_LAST) {
        if (vm_) vm_->ShowDisplayWindow(cmd - ID_PANEL_WINDOW_FIRST);
        return true;
    }
    for (int i = 0; i < 16; ++i)
        if (cmd == kToolbarPanelIds[i]) {
            if (vm_) vm_->ShowDisplayWindow(i);
            RestoreToolbarChecks();
            return true;
        }
    switch (cmd) {
        case ID_PANEL_FONT_SETTING:
            // The view holds a pointer to font_, so an accepted edit reaches it at once and needs
            // only a redraw.
            if (EditFontSpec(&font_, kKindDisplayWindow, this)) view_->Redraw();
            return true;
        case ID_PANEL_TOOLBAR:
            toolbarShown_ = !toolbarShown_;
            ShowToolBar(toolbarShown_);
            // Must follow ShowToolBar, because LayoutView asks whether the bar is visible to find
            // the view's top edge.
            LayoutView();
            RestoreToolbarChecks();  // a hidden toolbar is not kept up to date
            return true;
        case ID_PANEL_NEW_WINDOW:
            if (vm_) vm_->NewDisplayWindow(0, 0, 0, 0, 0);
            return true;
        case ID_PANEL_CLOSE:
            // Takes the same path as the close button, including the question for panel 0.
            OnClose();
            return true;
        case ID_PANEL_NEXT_WINDOW:
            if (vm_) vm_->NextDisplayWindow(number_);
            return true;
        case ID_PANEL_CLOCK_START:
            if (vm_) vm_->StartSimulation(WindowHandle());
            RestoreToolbarChecks();
            return true;
        case ID_PANEL_FAST_SIMULATION:
            if (vm_) vm_->StartFastSimulation(WindowHandle());
            RestoreToolbarChecks();
            return true;
        case ID_PANEL_CLOCK_STOP:
            if (vm_) vm_->StopSimulation(WindowHandle());
            RestoreToolbarChecks();
            return true;
        default:
            return view_->OnCommand(id, code);
    }
}

// Sets the ticks afresh whichever popup is opening; the index and system menu arguments are not
// used.
void DisplayWindow::OnInitMenuPopup(plat::Menu& popup, unsigned, bool) {
    auto tick = [&popup](int id, bool on) {
        popup.CheckMenuItem(static_cast<unsigned>(id), plat::MF_BYCOMMAND | (on ? plat::MF_CHECKED : plat::MF_UNCHECKED));
    };
    const PanelOptions& o = view_->options();
    // The panel mode is a global shared by the panels, while the options in o belong to this view
    // alone.
    tick(ID_PANEL_ROW_PAUSE, g_panelMode == kPanelRowPause);
    tick(ID_PANEL_ROW_POSITION, g_panelMode == kPanelRowPosition);
    tick(ID_PANEL_RAIL_INFORMATION, g_panelMode == kPanelRailInfo);
    tick(ID_PANEL_SMART_VIEW, o.smartView);
    tick(ID_PANEL_TRACK_VIEW, o.trackView);
    tick(ID_PANEL_ROUTE_VIEW, o.routeView);
    tick(ID_PANEL_BOARD_VIEW, o.boardView);
    tick(ID_PANEL_FLATTERY_VIEW, o.flatteryView);
    tick(ID_PANEL_VIEW_IMAGE16, o.viewImage16);
    tick(ID_PANEL_TOOLBAR, toolbarShown_);
    // Relies on the four ids following each other in the order of the viewType values; the viewFor
    // and clock loops below need the same of theirs.
    for (int i = 0; i < 4; ++i) tick(ID_PANEL_VIEW_TYPE_NONE + i, o.viewType == i);
    for (int i = 0; i < 4; ++i) tick(ID_PANEL_VIEW_FOR_NONE + i, o.viewFor == i);
    tick(ID_PANEL_RAIL_VIEW_ASPECT_LIMIT, o.railView == 0);
    tick(ID_PANEL_RAIL_VIEW_ASPECT, o.railView == 1);
    tick(ID_PANEL_RAIL_VIEW_OCCUPANCY, o.railView == 2);
    // Full is 1 and main is 2. A value outside 0 to 2 leaves all three entries without a tick.
    tick(ID_PANEL_INTER_VIEW_NONE, o.interView == 0);
    tick(ID_PANEL_INTER_VIEW_FULL, o.interView == 1);
    tick(ID_PANEL_INTER_VIEW_MAIN, o.interView == 2);
    for (int i = 0; i < 5; ++i) tick(ID_PANEL_CLOCK_NONE + i, o.clockPosition == i);
    // Without interlocking in the map setting the three entries are greyed, but the tick of the
    // stored choice stays.
    const unsigned grey = g_mapSetting.UseInterlocking ? plat::MF_ENABLED : plat::MF_GRAYED;
    for (int id : {ID_PANEL_INTER_VIEW_NONE, ID_PANEL_INTER_VIEW_MAIN, ID_PANEL_INTER_VIEW_FULL})
        popup.EnableMenuItem(static_cast<unsigned>(id), plat::MF_BYCOMMAND | grey);
    popup.EnableMenuItem(ID_PANEL_SPEED_ASPECT_VIEW, plat::MF_BYCOMMAND | plat::MF_GRAYED);
    if (vm_)
        for (int i = 0; i < kDisplayWindowSlots; ++i) vm_->UpdateWindowMenuItem(i, ID_PANEL_WINDOW_FIRST + i, this);
}

// The owner must have been a plat::Window* when it became void*, since the cast back is unchecked.
// The new panel belongs to the receiver.
DisplayWindowBase* MakeTrackPanel(void* owner, ViewManager* manager, int number, LineStyle* lineStyles) {
    return new DisplayWindow(static_cast<plat::Window*>(owner), manager, number, lineStyles);
}

DisplayWindowBase* OpenTrackPanel(ViewManager& manager, int number) {
    if (!manager.factories().displayWindow) {
        // The whole set is copied, changed in one member and put back, so makers already installed
        // for other windows survive.
        ViewManager::Factories f = manager.factories();
        f.displayWindow = &MakeTrackPanel;
        manager.SetFactories(f);
    }
    DisplayWindowBase* w = manager.OpenDisplayWindow(number);
    // The manager may return null, in which case nothing is refreshed and the caller gets null
    // too.
    if (w) w->Refresh();
    return w;
}
