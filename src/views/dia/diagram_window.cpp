/*
 * Runs the train graph window: it turns menu, toolbar, key, wheel and mouse input into changes of
 * the view state in view_ or into calls to the dia edit controller, then redraws. Keys and the
 * wheel mostly go through OnCommand, so a command behaves alike from every source. Each mode has
 * its own settings section, so a mode switch saves under the old mode before loading the new one.
 * A drag runs from BeginDrag through DragTo to the button's release, with a snapshot of the tables
 * that CancelDrag puts back. Printing and copying borrow view_ at another size, and SavedGeometry
 * returns it to the window's own afterwards.
 */
#include "views/dia/diagram_window.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "app/dia_edit/dia_edit_controller.h"
#include "app/dia_edit/stop_list_edits.h"
#include "dialogs/copy_figure_dialog.h"
#include "dialogs/line_color_dialog.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/rail.h"
#include "model/dmode.h"
#include "model/event_routing.h"
#include "model/operation.h"
#include "model/settings.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "services/busy_lock.h"
#include "services/main_window_messages.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "sim/running_helpers.h"
#include "storage/snapshot.h"
#include "storage/table_alloc.h"
#include "storage/windia.h"
#include "views/common/line_style_ui.h"
#include "views/common/shared_keys.h"
#include "model/shell_open.h"
#include "services/shell_settings.h"

namespace views {

namespace {


// Pairs a settings key with the flag it stores. LoadSettings and SaveSettings both walk the one
// table, so a flag added here is read and written under the same key; renaming a key makes the
// value already saved under the old one unread.
struct FlagKey {
    const char* key;
    int DiagramFlags::*flag;
};
const FlagKey kFlagKeys[] = {
    {"ViewPlan", &DiagramFlags::ViewPlan},          {"ViewChange", &DiagramFlags::ViewChange},
    {"ViewResult", &DiagramFlags::ViewResult},      {"ViewDown", &DiagramFlags::ViewDown},
    {"ViewUp", &DiagramFlags::ViewUp},              {"ViewActive", &DiagramFlags::ViewActive},
    {"ViewSuspense", &DiagramFlags::ViewSuspense},  {"ViewDouble", &DiagramFlags::ViewDouble},
    {"ViewPass", &DiagramFlags::ViewPass},          {"ViewConnection", &DiagramFlags::ViewConnection},
    {"ViewEmphasisMode", &DiagramFlags::ViewEmphasisMode}, {"ViewTitle", &DiagramFlags::ViewTitle},
    {"ViewTrainName", &DiagramFlags::ViewTrainName}, {"ViewType", &DiagramFlags::ViewType},
    {"ViewNickName", &DiagramFlags::ViewNickName},  {"ViewFor", &DiagramFlags::ViewFor},
    {"ViewToolBar", &DiagramFlags::ViewToolBar},
};

// The flag commands and the flags they toggle.
struct FlagCommand {
    int id;
    int DiagramFlags::*flag;
    int DiagramFlags::*partner;  // one of the pair stays on
    bool relayout;
};
// OnCommand toggles these and OnInitMenuPopup ticks them from the same rows, so a new toggle needs
// only a row here. Partners must name each other in both rows, or the pair could be switched off
// from one side.
const FlagCommand kFlagCommands[] = {
    {ID_DIAGRAM_VIEW_PLAN, &DiagramFlags::ViewPlan, nullptr, false},
    {ID_DIAGRAM_VIEW_CHANGE, &DiagramFlags::ViewChange, nullptr, false},
    {ID_DIAGRAM_VIEW_RESULT, &DiagramFlags::ViewResult, nullptr, false},
    {ID_DIAGRAM_VIEW_DOWN, &DiagramFlags::ViewDown, &DiagramFlags::ViewUp, false},
    {ID_DIAGRAM_VIEW_UP, &DiagramFlags::ViewUp, &DiagramFlags::ViewDown, false},
    {ID_DIAGRAM_VIEW_ACTIVE, &DiagramFlags::ViewActive, &DiagramFlags::ViewSuspense, false},
    {ID_DIAGRAM_VIEW_SUSPENSE, &DiagramFlags::ViewSuspense, &DiagramFlags::ViewActive, false},
    {ID_DIAGRAM_VIEW_DOUBLE, &DiagramFlags::ViewDouble, nullptr, false},
    {ID_DIAGRAM_VIEW_PASS, &DiagramFlags::ViewPass, nullptr, false},
    {ID_DIAGRAM_VIEW_CONNECTION, &DiagramFlags::ViewConnection, nullptr, false},
    {ID_DIAGRAM_VIEW_TITLE, &DiagramFlags::ViewTitle, nullptr, true},
    {ID_DIAGRAM_VIEW_TRAIN_NAME, &DiagramFlags::ViewTrainName, nullptr, false},
    {ID_DIAGRAM_VIEW_NICK_NAME, &DiagramFlags::ViewNickName, nullptr, false},
};

// One choice of a group: the command stores value in the flag, and the menu ticks the row whose
// value equals it. Rows sharing a flag form the group, so their values must differ.
struct RadioCommand {
    int id;
    int DiagramFlags::*flag;
    int value;
};
const RadioCommand kRadioCommands[] = {
    {ID_DIAGRAM_EMPHASIS_NONE, &DiagramFlags::ViewEmphasisMode, 0},
    {ID_DIAGRAM_EMPHASIS_ONE, &DiagramFlags::ViewEmphasisMode, 1},
    {ID_DIAGRAM_EMPHASIS_ALL, &DiagramFlags::ViewEmphasisMode, 2},
    {ID_DIAGRAM_VIEW_TYPE_NONE, &DiagramFlags::ViewType, 0},
    {ID_DIAGRAM_VIEW_TYPE_ONE_LETTER, &DiagramFlags::ViewType, 1},
    {ID_DIAGRAM_VIEW_TYPE_BRIEF, &DiagramFlags::ViewType, 2},
    {ID_DIAGRAM_VIEW_TYPE_FULL, &DiagramFlags::ViewType, 3},
    {ID_DIAGRAM_VIEW_FOR_NONE, &DiagramFlags::ViewFor, 0},
    {ID_DIAGRAM_VIEW_FOR_ONE_LETTER, &DiagramFlags::ViewFor, 1},
    {ID_DIAGRAM_VIEW_FOR_BRIEF, &DiagramFlags::ViewFor, 2},
    {ID_DIAGRAM_VIEW_FOR_FULL, &DiagramFlags::ViewFor, 3},
};

// Indexed by DiagramMode: the position found in OnCommand is passed to SwitchMode as the mode, and
// the menu ticks the entry at view_.mode. The order must follow the enum.
const int kModeCommands[4] = {ID_DIAGRAM_MODE_PLAY, ID_DIAGRAM_MODE_EDIT, ID_DIAGRAM_MODE_PRINT, ID_DIAGRAM_MODE_POS};

// The font has a section of its own for each mode; mode 1 gives FontQVEXDiaGramWindowEdit.
std::string FontSection(int mode) { return std::string("Font") + DiagramSection(mode); }

}  // namespace

// The settings section of a mode, in the order of DiagramMode. A mode outside 0 to 3 falls back to
// the play section instead of reading past the array.
const char* DiagramSection(int mode) {
    static const char* const kSections[4] = {"QVEXDiaGramWindowPlay", "QVEXDiaGramWindowEdit", "QVEXDiaGramWindowPrint",
                                             "QVEXDiaGramWindowPos"};
    return kSections[mode >= 0 && mode < 4 ? mode : 0];
}

// Reads the stored layout through a dialog object that is built without a parent and never shown.
// The callers use kind 0 for the window and 2 for printing; the copy command opens its own dialog
// with kind 1. The client size is handed over before the layout is asked for. The margins come
// back as plain numbers: the window takes them as pixels, Print as millimetres.
DiagramCopySettings ReadDiagramCopySettings(int kind, int clientWidth, int clientHeight) {
    CopyFigureDialog settings(nullptr, kind, GetOperationWindowSettings().iniFile);
    settings.LoadSize(clientWidth, clientHeight);
    DiagramCopySettings s;
    settings.GetLayout(&s.sizeX, &s.sizeY, &s.marginLeft, &s.marginRight, &s.marginTop, &s.marginBottom, &s.type);
    settings.GetPageCount(&s.pages);  // below 1 prints one page (PrintDiagramPages)
    return s;
}

// The order matters. The mode is set first because it picks the settings section, and timeStart
// before LoadSettings because the end of the axis is computed from it. The frame needs the
// rectangle that was loaded, and width_ and height_ must hold the client size before Resized
// computes the graph area and makes the background bitmap.
DiaGramWindow::DiaGramWindow(plat::Window* mainWindow, ViewManager* vm) : OperationFrame(mainWindow, vm) {
    title_ = plat::LoadString(IDS_DIAGRAM_WINDOW);
    view_.mode = g_simStarted ? kDiagramPlay : kDiagramEdit;
    view_.timeStart = g_simTime;
    view_.timeEnd = g_simTime + 3600;
    view_.controller = Controller();
    plat::Rect rect;
    LoadSettings(&rect);
    // The scroll position counts minutes while the axis counts seconds: a start at 27000 (7:30)
    // gives position 450.
    view_.scrollPos = view_.timeStart / 60;
    CreateFrame(title_, plat::WS_OVERLAPPEDWINDOW | plat::WS_HSCROLL, rect, IDR_DIAGRAM_MENU);
    if (CreateToolBar(IDR_DIAGRAM_TOOLBAR)) ShowToolBar(view_.flags.ViewToolBar != 0);
    RefreshToolbar();
    const plat::Rect client = GetClientRect();
    width_ = client.Width();
    height_ = client.Height();
    Resized();
    Redraw();
}

DiaGramWindow::~DiaGramWindow() { ReleaseBuffers(); }

void DiaGramWindow::ReleaseBuffers() {
    if (snapshot_) DestroySnapshot(snapshot_);
    snapshot_ = nullptr;
    view_.emphasis.clear();
}

// Null without a view manager or when its controller is of another class, so the callers test the
// result before using it. Draw fetches it anew into view_.controller, which keeps the drawing from
// working with an outdated pointer.
DiaEditController* DiaGramWindow::Controller() const {
    return vm_ ? dynamic_cast<DiaEditController*>(vm_->diaEditController()) : nullptr;
}
DiaEditWindowBase* DiaGramWindow::DiaEdit() const { return vm_ ? vm_->diaEditWindow() : nullptr; }

// Loads the settings of the mode already set in view_.mode and hands the window rectangle back;
// moving the window is left to the caller. It also sets timeEnd from the timeStart in place, so
// the start must be valid beforehand.
void DiaGramWindow::LoadSettings(plat::Rect* rect) {
    const int m = view_.mode;
    const char* s = DiagramSection(m);
    // Wide enough for the whole toolbar.
    const IniRect r{s, m == kDiagramPrint ? 0 : 380, m == kDiagramPrint ? 40 : 450, m == kDiagramPrint ? 1000 : 1120, 750};
    *rect = ReadWindowRect(r);
    // The initialisers of DiagramFlags serve as defaults for missing keys. Just the result layer
    // depends on the mode: on in play mode, off in the others. The follow flag below has the same
    // rule.
    DiagramFlags defaults;
    defaults.ViewResult = m == kDiagramPlay ? 1 : 0;
    for (const FlagKey& k : kFlagKeys) view_.flags.*k.flag = ReadIniInt(s, k.key, defaults.*k.flag);
    view_.flattery = ReadIniInt(s, "flattery", m == kDiagramPlay ? 1 : 0);
    view_.platformRatio = ReadIniInt(s, "platform_ratio", 10);
    const int scale = ReadIniInt(s, "TimeScale", 3600);
    // The stored value is the length of the axis, not its end. It is held between one minute and
    // 100800 seconds: 30 becomes 60, 200000 becomes 100800. The lower bound keeps the span above
    // zero and VisibleMinutes at 1 or more.
    view_.timeEnd = view_.timeStart + std::min(std::max(scale, 60), kDiagramDayEnd);
    const std::string& ini = GetOperationWindowSettings().iniFile;
    if (!ini.empty()) {
        LoadFontSpec(FontSection(m).c_str(), &font_, ini.c_str());
        LoadLineStyles(s, view_.lineStyles, kDiagramLineStyles, ini.c_str());
    } else {
        font_ = g_defaultFont;
    }
}

// Writes under the section of the current mode, so SwitchMode has to call it before it changes
// view_.mode. Of the time axis the span alone is saved; the start comes from the clock or the
// scroll position.
void DiaGramWindow::SaveSettings() {
    const int m = view_.mode;
    const char* s = DiagramSection(m);
    SaveWindowRect(s, *this);
    for (const FlagKey& k : kFlagKeys) WriteIniInt(s, k.key, view_.flags.*k.flag);
    WriteIniInt(s, "flattery", view_.flattery);
    WriteIniInt(s, "platform_ratio", view_.platformRatio);
    WriteIniInt(s, "TimeScale", view_.Span());
    const std::string& ini = GetOperationWindowSettings().iniFile;
    // The font and line styles are written to a named file, so without one they are skipped, as
    // LoadSettings skips reading them.
    if (ini.empty()) return;
    SaveFontSpec(FontSection(m).c_str(), font_, ini.c_str());
    SaveLineStyles(s, view_.lineStyles, kDiagramLineStyles, ini.c_str());
}

namespace {
// The graph area inside a picture's margins; the toolbar's strip stays free (also on the copy).
void SetGraphArea(DiagramView& v, const DiagramCopySettings& c, int width, int height) {
    // The right and bottom margins are measured from the far edges: a width of 1000 with a right
    // margin of 20 puts graphRight at 980. The rows are laid out inside this area, so every change
    // of it marks the layout dirty.
    v.clientWidth = width;
    v.clientHeight = height;
    v.graphLeft = c.marginLeft;
    v.graphRight = width - c.marginRight;
    v.graphTop = c.marginTop + (v.flags.ViewToolBar ? plat::FrameWindow::ToolBarHeight() : 0);
    v.graphBottom = height - c.marginBottom;
    v.layoutDirty = 1;
}
}  // namespace

void DiaGramWindow::ComputeGraphArea(int kind) {
    SetGraphArea(view_, ReadDiagramCopySettings(kind, width_, height_), width_, height_);
}

// Called whenever width_ and height_ have changed. The drag background gets the new size and
// starts white until Redraw copies a drawing into it. A client area without width or height still
// gets a bitmap of at least 1 by 1.
void DiaGramWindow::Resized() {
    ComputeGraphArea(0);
    static_ = plat::Bitmap(std::max(1, width_), std::max(1, height_), plat::RGB(255, 255, 255));
}

// Collects what the drawing needs from outside the view: the font, the train shown in the board
// window and the dia open in the edit window, the last two for the emphasis. Each is 0 when its
// window is not there. Window, print and copy share it and therefore emphasise alike.
DiagramPicture DiaGramWindow::Picture() const {
    DiagramPicture pic;
    pic.font = font_;
    pic.boardTrain = vm_ && vm_->boardWindow() ? vm_->boardWindow()->GetTrain() : 0;
    pic.diaEditDia = DiaEdit() ? DiaEdit()->GetDia() : 0;
    return pic;
}

void DiaGramWindow::Draw(plat::DC& dc) {
    view_.controller = Controller();
    DiagramPicture pic = Picture();
    pic.caption = title_;
    DrawDiagram(view_, dc, 0, 0, pic);
    // The title is taken from the picture after the drawing, so it shows whatever caption the
    // picture holds by then. An empty caption or a map without stations leaves the title as it is.
    if (!pic.caption.empty() && g_stationCount > 0) SetWindowText(pic.caption);
    plat::ScrollInfo info;
    info.nMin = 0;
    // The scroll bar counts minutes from 0 to 1680, the 28 hours of the graph's day, and its page
    // is the visible part: a span of 3600 seconds gives a page of 60.
    info.nMax = kDiagramMaxMinute;
    info.nPage = static_cast<unsigned>(std::max(0, view_.VisibleMinutes()));
    info.nPos = view_.scrollPos;
    SetScrollInfo(plat::SB_HORZ, info);
}

// Has two ways to fill the back buffer. While a drag is active it copies the kept picture and lays
// the drag overlay on it, without drawing the whole graph for each mouse move. Otherwise the
// frame's own redraw runs, and before a start of the simulation its result is kept as the next
// drag's background.
void DiaGramWindow::Redraw() {
    if (!IsWindow()) return;
    plat::Bitmap& b = BackBuffer();
    if (b.IsNull()) return;
    if (dragActive_) {
        {
            // The inner block ends the drawing context's life before Invalidate asks for a repaint
            // from this bitmap.
            plat::DC dc(b);
            dc.BitBlt(0, 0, static_.Width(), static_.Height(), static_, 0, 0);
            DrawDragOverlay(view_, dc, posPointerY_, dragActive_);
        }
        Invalidate(false);
        return;
    }
    OperationFrame::Redraw();
    // The static picture keeps the last drawing made before a start: the drag background.
    if (!g_simStarted && !static_.IsNull()) {
        plat::DC dc(static_);
        dc.BitBlt(0, 0, b.Width(), b.Height(), b, 0, 0);
    }
}

void DiaGramWindow::Relayout() {
    view_.layoutDirty = 1;
    Redraw();
    Redraw();
}

void DiaGramWindow::FollowCurrentTime(int force) {
    view_.FollowCurrentTime(force, g_simTime, g_simStarted);
    Redraw();
}

void DiaGramWindow::ScrollToDia(int dia) {
    if (!IsDiagramIndex(dia)) return;
    // Puts the dia's mean time in the middle of the axis. With a mean time of 36000 and 60 visible
    // minutes the position is 600 - 30 = 570. Scroll also switches automatic following off, so the
    // clock does not pull the view away again.
    view_.Scroll(plat::SB_THUMBPOSITION, g_diagrams[dia].meanTime / 60 - view_.VisibleMinutes() / 2);
    Redraw();
}

// Does nothing when the dia is already selected, so a repeated call does not move a view the user
// has scrolled since. Dia 0 clears the selection and leaves the scroll position alone.
void DiaGramWindow::FocusDia(int dia) {
    if (dia == view_.selectedDia) return;
    SelectDiaChecked(dia);
    if (dia) ScrollToDia(dia);
}

// Returns 1 when the selection was made and 0 when the busy lock refused it; the callers must stop
// on 0. Clearing with dia 0 skips the lock, first puts back an unfinished drag and returns without
// a redraw. DragTo calls this for the dia already selected, to check the lock and bring the edit
// window up to date.
int DiaGramWindow::SelectDiaChecked(int dia) {
    if (dia == 0) {
        CancelDrag();
        view_.selectedDia = 0;
        return 1;
    }
    if (g_busyLock && !g_busyLock->CheckNotBusy(WindowHandle())) return 0;
    view_.selectedDia = dia;
    DiaEditController* c = Controller();
    // In this mode the selection goes to the controller as a train to focus on, and the dia edit
    // window is neither opened nor filled.
    if (g_wdiaMode) {
        if (c) c->FocusTrain(dia);
        Redraw();
        return 1;
    }
    // The edit window is looked up again after the message, because handling it may have created
    // the window. If there is still none, the dia stays selected in the graph alone.
    if (!DiaEdit()) SendToMain(kMsgOpenDiaEditWindow);
    if (DiaEditWindowBase* e = DiaEdit()) {
        e->ShowDia(dia);
        e->Redraw();
    }
    Redraw();
    return 1;
}

void DiaGramWindow::SwitchMode(int mode) {
    if (mode == view_.mode) {
        Redraw();
        return;
    }
    // Must come before the mode changes, since the section is chosen by view_.mode: afterwards the
    // old mode's flags and window size would overwrite the new mode's settings.
    SaveSettings();
    view_.mode = mode;
    dragActive_ = 0;
    // The position mode moves station rows, not dias, so it starts with neither a target nor a dia
    // selected.
    if (mode == kDiagramPos) {
        view_.posSelectedTarget = 0;
        view_.selectedDia = 0;
    }
    plat::Rect rect;
    LoadSettings(&rect);
    MoveWindow(rect);
    ShowToolBar(view_.flags.ViewToolBar != 0);
    RefreshToolbar();
    // Scroll clears the follow flag, so the value just loaded for the new mode is kept aside and
    // put back after the call. The call itself is needed because LoadSettings may have changed the
    // span.
    const int follow = view_.flattery;
    ComputeGraphArea(0);
    view_.Scroll(plat::SB_THUMBPOSITION, view_.timeStart / 60);
    view_.flattery = follow;
    Redraw();
}

void DiaGramWindow::OnClose() { SendToMain(kMsgCloseDiagramWindow); }

// The three direction buttons act as a group derived from two flags: down on and up off presses
// the first, the reverse the second, both on the third. Call it after each change of the flags
// shown here.
void DiaGramWindow::RefreshToolbar() {
    const DiagramFlags& f = view_.flags;
    CheckToolBarButton(ID_DIAGRAM_DOWN_ONLY, f.ViewDown && !f.ViewUp);
    CheckToolBarButton(ID_DIAGRAM_UP_ONLY, !f.ViewDown && f.ViewUp);
    CheckToolBarButton(ID_DIAGRAM_BOTH_DIRECTIONS, f.ViewDown && f.ViewUp);
    CheckToolBarButton(ID_DIAGRAM_VIEW_PLAN, f.ViewPlan);
    CheckToolBarButton(ID_DIAGRAM_VIEW_CHANGE, f.ViewChange);
    CheckToolBarButton(ID_DIAGRAM_VIEW_RESULT, f.ViewResult);
    CheckToolBarButton(ID_DIAGRAM_VIEW_DOUBLE, f.ViewDouble);
    CheckToolBarButton(ID_DIAGRAM_VIEW_PASS, f.ViewPass);
}

// Ends a drag and undoes it. The tables are restored only for a dia drag; a drag in position mode
// writes nothing until the button is released. dragged_ points into an event list the restore may
// replace, so it is dropped as well. Calling it with no drag under way is allowed.
void DiaGramWindow::CancelDrag() {
    if (dragActive_ && snapshot_ && view_.mode != kDiagramPos) RestoreSnapshot(snapshot_, WindowHandle());
    if (snapshot_) DestroySnapshot(snapshot_);
    snapshot_ = nullptr;
    dragActive_ = 0;
    dragged_ = nullptr;
}

// Tries the toggle table, the radio table and the modes before the switch. A case that ends in
// break gets the redraw at the bottom; one that returns true has redrawn already or changed
// nothing visible. False tells the caller that the command is not one of this window's.
bool DiaGramWindow::OnCommand(unsigned id, int) {
    const int cmd = static_cast<int>(id);
    DiaEditController* c = Controller();
    for (const FlagCommand& f : kFlagCommands)
        if (f.id == cmd) {
            int& v = view_.flags.*f.flag;
            v = !v;
            // Keeps one flag of a pair on. With down on and up off, toggling down gives 0 for
            // both, and this line then sets up to 1: the command turns into a change of direction
            // instead of an empty graph.
            if (f.partner && !v) view_.flags.*f.partner = 1;
            if (f.relayout) view_.layoutDirty = 1;
            RefreshToolbar();
            Redraw();
            return true;
        }
    for (const RadioCommand& r : kRadioCommands)
        if (r.id == cmd) {
            view_.flags.*r.flag = r.value;
            Redraw();
            return true;
        }
    for (int m = 0; m < 4; ++m)
        if (kModeCommands[m] == cmd) {
            SwitchMode(m);
            return true;
        }
    switch (cmd) {
        case ID_DIAGRAM_DOWN_ONLY:
        case ID_DIAGRAM_UP_ONLY:
        case ID_DIAGRAM_BOTH_DIRECTIONS:
            // Each flag is off only for the opposite command: down only gives 1 and 0, up only 0
            // and 1, both directions 1 and 1.
            view_.flags.ViewDown = cmd != ID_DIAGRAM_UP_ONLY;
            view_.flags.ViewUp = cmd != ID_DIAGRAM_DOWN_ONLY;
            RefreshToolbar();
            Redraw();
            return true;
        // The ratios come in inverse pairs, 8/16 with 16/8 and 14/16 with 16/14, so each step in
        // has a step out of the same size.
        case ID_DIAGRAM_ZOOM_IN_LARGE: view_.Zoom(8, 16); break;
        case ID_DIAGRAM_ZOOM_IN_SMALL: view_.Zoom(14, 16); break;
        case ID_DIAGRAM_ZOOM_OUT_SMALL: view_.Zoom(16, 14); break;
        case ID_DIAGRAM_ZOOM_OUT_LARGE: view_.Zoom(16, 8); break;
        case ID_DIAGRAM_PAGE_LEFT: view_.Scroll(plat::SB_PAGELEFT, 0); break;
        case ID_DIAGRAM_LINE_LEFT: view_.Scroll(plat::SB_LINELEFT, 0); break;
        case ID_DIAGRAM_LINE_RIGHT: view_.Scroll(plat::SB_LINERIGHT, 0); break;
        case ID_DIAGRAM_PAGE_RIGHT: view_.Scroll(plat::SB_PAGERIGHT, 0); break;
        case ID_DIAGRAM_AUTO_FOLLOW:
            view_.flattery = !view_.flattery;
            FollowCurrentTime(1);
            return true;
        case ID_DIAGRAM_NEXT_TARGET:
        case ID_DIAGRAM_PREVIOUS_TARGET:
            // With no other display target the command ends here and a running drag goes on. After
            // a step the rows belong to another target, so the drag, whose limits were taken from
            // the old rows, is cancelled.
            if (!view_.StepDisplayTarget(cmd == ID_DIAGRAM_NEXT_TARGET ? 1 : -1)) return true;
            CancelDrag();
            break;
        case ID_DIAGRAM_SWITCH_TARGET: {
            // The controller counts display targets from 1 while view_ counts from 0: target 0 is
            // passed as 1, and an answer of 3 is stored as 2.
            int index = view_.displayTarget + 1;
            if (c && c->SwitchDisplayTarget(&index, Ref())) {
                view_.displayTarget = index - 1;
                CancelDrag();
                view_.layoutDirty = 1;
            }
            break;
        }
        case ID_DIAGRAM_EXTRACTION:
            if (c) c->ShowExtraction(Ref());
            break;
        case ID_DIAGRAM_PLATFORM_WIDER:
        case ID_DIAGRAM_PLATFORM_NARROWER: {
            bool any = false;
            // Looks for a target whose platform rows are shown. Without one the new ratio has no
            // visible effect, so the user is told how to show them; the ratio is changed all the
            // same.
            for (int t = 1; t <= g_targetCount; ++t) any = any || g_targets[t].trackSeparator != 0;
            if (!any) {
                BusyHold hold(g_busyLock, kKindDiagramWindow);
                plat::MessageBox(WindowHandle(),
                                 "現在は番線表示されていません。\n\nダイヤグラムウインドウの左端の駅名の部分をクリックすると、\n"
                                 "該当の駅の番線が表示されます。\n",
                                 "操作アドバイス", plat::MB_OK);
            }
            // Steps by 4 and stops at 2 going down: 10 becomes 6, then 2, and stays there. The
            // next step up gives 6. There is no upper limit.
            view_.platformRatio = cmd == ID_DIAGRAM_PLATFORM_WIDER ? view_.platformRatio + 4 : std::max(2, view_.platformRatio - 4);
            view_.layoutDirty = 1;
            break;
        }
        case ID_DIAGRAM_UNDO:
            if (c) c->Undo();
            break;
        case ID_DIAGRAM_NEW_OPERATION:
            if (g_busyLock && !g_busyLock->CheckNotBusy(WindowHandle())) return true;
            // A new operation is drawn only while dias without an assigned operation are shown, so
            // the user may switch them on first. Answering no still creates it.
            if (!view_.flags.ViewSuspense) {
                const int answer = MessageBoxUnderLock(
                    kKindDiagramWindow, WindowHandle(),
                    "新規運用を作成しても、運用未指定列車を表示する設定にしないと、このウインドウには表示されません。"
                    "\n\n運用未指定列車を表示する設定に変更しますか？\n",
                    "設定確認", plat::MB_YESNO);
                if (answer == plat::IDYES) view_.flags.ViewSuspense = 1;
            }
            if (c) c->NewOperation(Ref());
            break;
        case ID_DIAGRAM_TRAIN_UNIT: {
            const int d = view_.selectedDia;
            const int unit = IsDiagramIndex(d) ? g_diagrams[d].unit : 0;
            if (c && IsUnitIndex(unit)) c->EditTrainUnit(g_units[unit].train, Ref());
            break;
        }
        case ID_DIAGRAM_EDIT_SELECT_DIA: if (c) c->EditSelectDia(Ref()); break;
        case ID_DIAGRAM_VIEW_SELECT_DIA: if (c) c->ViewSelectDia(Ref()); break;
        case ID_DIAGRAM_DELETE_DIA: if (c) c->DeleteTemporaryDia(Ref()); break;
        case ID_DIAGRAM_TOOLBAR:
            view_.flags.ViewToolBar = !view_.flags.ViewToolBar;
            ShowToolBar(view_.flags.ViewToolBar != 0);
            // The toolbar's height is part of the top of the graph, so showing or hiding the bar
            // moves the graph area.
            ComputeGraphArea(0);
            break;
        case ID_DIAGRAM_EXPORT: ExportWinDia(); return true;
        case ID_DIAGRAM_OPEN_EXPORT_FOLDER: ShellOpenFile(g_folderTable[kFolderExportWdia]); return true;
        case ID_DIAGRAM_FONT_SETTING:
            if (!EditFontSpec(&font_, kKindDiagramWindow, this)) return true;
            view_.layoutDirty = 1;
            break;
        case ID_DIAGRAM_LINE_COLOR: {
            int answer;
            {
                // The block releases the lock when the dialog closes, before the views are
                // redrawn. The dialog gets the window's own style array, not a copy made here.
                BusyHold hold(g_busyLock, kKindDiagramWindow);
                LineColorDialog dialog(view_.lineStyles, kDiagramLineStyles, this);
                answer = dialog.DoModal();
            }
            if (answer == plat::IDOK && c) c->RedrawAllViews();
            break;
        }
        // The page or picture laid out the station rows and the name column at its own size: the
        // window lays them out again before a click reads them.
        case ID_DIAGRAM_PRINT: Print(); break;
        case ID_DIAGRAM_PRINT_PAGE_SETTING:
        case ID_DIAGRAM_DISPLAY_PAGE_SETTING: {
            const int kind = cmd == ID_DIAGRAM_PRINT_PAGE_SETTING ? 2 : 0;
            CopyFigureDialog dialog(this, kind, GetOperationWindowSettings().iniFile);
            dialog.SetTimeRange(view_.timeStart, view_.timeEnd);
            int answer;
            {
                BusyHold hold(g_busyLock, kKindDiagramWindow);
                answer = dialog.DoModal();
            }
            if (answer != plat::IDOK) return true;
            dialog.GetTimeRange(&view_.timeStart, &view_.timeEnd);
            // The window's area changes only with its own margins; those of the print page are
            // read again by Print. The time range applies to the window in both cases.
            if (kind == 0) ComputeGraphArea(0);
            view_.layoutDirty = 1;
            // The scroll position must follow the start chosen in the dialog. A start at 30000
            // gives position 500.
            view_.Scroll(plat::SB_THUMBPOSITION, view_.timeStart / 60);
            break;
        }
        case ID_DIAGRAM_COPY: CopyToClipboard(); break;
        case ID_DIAGRAM_PAPER_SETTING: {
            BusyHold hold(g_busyLock, kKindDiagramWindow);
            // The same printer_ is handed to Print later, so the settings chosen here carry over
            // to it.
            plat::PrintDialog dialog(this, printer_, true);
            dialog.DoModal();
            return true;
        }
        case ID_DIAGRAM_CLEAR_SELECTION:
            CancelDrag();
            view_.selectedDia = 0;
            break;
        // The stop commands from here on act on contextEvent_, the entry ShowContextMenu picked
        // for the selected dia. It points into that dia's event list and is null when the menu
        // found no entry, so each command tests it.
        case ID_DIAGRAM_STOP_STANDARD:
            if (c && contextEvent_) diaedit::MakeStandardStopAt(*c, view_.selectedDia, contextEvent_, Ref());
            if (DiaEdit()) DiaEdit()->Redraw();
            break;
        case ID_DIAGRAM_PASS:
            if (c && contextEvent_) diaedit::MakePassAt(*c, view_.selectedDia, contextEvent_, Ref());
            if (DiaEdit()) DiaEdit()->Redraw();
            break;
        case ID_DIAGRAM_STOP_LATER:
        case ID_DIAGRAM_STOP_EARLIER:
            if (c && contextEvent_)
                diaedit::StepDeparture(*c, view_.selectedDia, contextEvent_, Ref(), 0, cmd == ID_DIAGRAM_STOP_LATER ? 1 : -1);
            if (DiaEdit()) DiaEdit()->Redraw();
            break;
        case ID_DIAGRAM_STOP_TIME:
            if (c && contextEvent_) {
                // An arrival stop first, then its departure time from the time dialog. The new
                // arrival may move the list, so the entry is found again by its position.
                const int d = view_.selectedDia;
                // The position is a plain distance from the start of the list: the fourth entry
                // has 3. It is -1 when the dia has no list, and the pointer is then left as it is.
                const long at = IsDiagramIndex(d) && g_diagrams[d].events ? contextEvent_ - g_diagrams[d].events : -1;
                diaedit::MakeArrivalStop(*c, d, contextEvent_, Ref());
                if (at >= 0 && g_diagrams[d].events) contextEvent_ = g_diagrams[d].events + at;
                diaedit::SetDepartureTimeAt(*c, d, contextEvent_, Ref());
            }
            if (DiaEdit()) DiaEdit()->Redraw();
            break;
        case ID_DIAGRAM_TERMINAL:
            if (c && contextEvent_) {
                // The dia ends here: a departure becomes the arrival, a standard stop earlier.
                const DEvent kept = *contextEvent_;
                const bool turned = contextEvent_->kind == DEV_DEPARTURE;
                DEvent* adjustment = nullptr;
                int adjustmentTime = 0;
                if (turned) {
                    const int stop = LookupStopTime(g_stopTimes, 0, contextEvent_->rail, 0);
                    contextEvent_->kind = DEV_ARRIVAL;
                    // An arrival lies one standard stop before the departure it replaces: 30000
                    // with a stop of 20 becomes 29980. A time of 0 is left at 0 and does not turn
                    // negative.
                    if (contextEvent_->time) contextEvent_->time -= stop;
                    // A departure moved by hand keeps its move: its adjustment, now the arrival's,
                    // goes as much earlier.
                    const Diagram& dg = g_diagrams[view_.selectedDia];
                    // Null when the departure is the first entry, so nothing in front of the list
                    // is read.
                    DEvent* before = contextEvent_ > dg.events ? contextEvent_ - 1 : nullptr;
                    if (before && before->kind == DEV_ADJUSTMENT && before->rail == kept.rail && before->time != 0 && kept.time != 0) {
                        adjustment = before;
                        adjustmentTime = before->time;
                        before->time -= stop;
                    }
                }
                // A refused end (coupling, consist length) leaves the departure as it was.
                if (!diaedit::MakeTerminal(*c, view_.selectedDia, contextEvent_, Ref()) && turned) {
                    *contextEvent_ = kept;
                    // The adjustment is put back together with the entry; restoring one without
                    // the other would leave them a standard stop apart.
                    if (adjustment) adjustment->time = adjustmentTime;
                }
            }
            if (DiaEdit()) DiaEdit()->Redraw();
            break;
        case ID_DIAGRAM_CLEAR_DIA: {
            // Not under another window's dialog: the dia edit window may be editing this dia.
            if (g_busyLock && !g_busyLock->CheckNotBusy(WindowHandle())) return true;
            // Kept before the selection is cleared, because SelectDiaChecked sets selectedDia to
            // 0. The edit window is closed before the dia is emptied, so it does not go on showing
            // an entry list that is gone.
            const int d = view_.selectedDia;
            SelectDiaChecked(0);
            SendToMain(kMsgCloseDiaEditWindow);
            if (IsDiagramIndex(d)) {
                ClearDiagram(d);
                MarkDataModified(0);
                // The timetable would go on showing the dia's column.
                if (vm_) vm_->RedrawAllViews();
            }
            break;
        }
        case ID_DIAGRAM_SELECT_NEXT_SAME:
        case ID_DIAGRAM_SELECT_NEXT_REVERSE:
            if (c) c->SelectNextOperation(view_.selectedDia, cmd == ID_DIAGRAM_SELECT_NEXT_SAME, Ref());
            break;
        case ID_DIAGRAM_NEW_NEXT_SAME:
        case ID_DIAGRAM_NEW_NEXT_REVERSE:
            if (c) c->NewNextOperation(view_.selectedDia, cmd == ID_DIAGRAM_NEW_NEXT_SAME, 1, Ref());
            break;
        case ID_DIAGRAM_NEW_NEXT_PATTERN:
            if (c) c->NewNextOperationWithPattern(view_.selectedDia, Ref());
            break;
        case ID_DIAGRAM_END_OPERATION:
            if (c) c->EndOperation(view_.selectedDia, Ref());
            break;
        default: return false;
    }
    Redraw();
    return true;
}

// Works out ticks and greyed items each time a menu opens, so commands need not keep the menu up
// to date. Play mode, following and viewing a dia need a started simulation, the editing commands
// one not started, and the print items the print mode.
void DiaGramWindow::OnInitMenuPopup(plat::Menu& m, unsigned, bool) {
    const DiagramFlags& f = view_.flags;
    auto check = [&](int id, bool on) { m.CheckMenuItem(static_cast<unsigned>(id), plat::MF_BYCOMMAND | (on ? plat::MF_CHECKED : plat::MF_UNCHECKED)); };
    auto enable = [&](int id, bool on) { m.EnableMenuItem(static_cast<unsigned>(id), plat::MF_BYCOMMAND | (on ? plat::MF_ENABLED : plat::MF_GRAYED)); };
    for (const FlagCommand& c : kFlagCommands) check(c.id, f.*c.flag != 0);
    for (const RadioCommand& r : kRadioCommands) check(r.id, f.*r.flag == r.value);
    for (int k = 0; k < 4; ++k) check(kModeCommands[k], view_.mode == k);
    const DiaEditController* c = Controller();
    check(ID_DIAGRAM_EXTRACTION, c && c->IsExtractionOn());
    check(ID_DIAGRAM_AUTO_FOLLOW, view_.flattery != 0);
    check(ID_DIAGRAM_TOOLBAR, f.ViewToolBar != 0);
    enable(ID_DIAGRAM_UNDO, g_useUndo && !g_simStarted);
    enable(ID_DIAGRAM_VIEW_SELECT_DIA, g_simStarted);
    enable(ID_DIAGRAM_AUTO_FOLLOW, g_simStarted);
    enable(ID_DIAGRAM_MODE_PLAY, g_simStarted);
    for (int id : {ID_DIAGRAM_NEW_OPERATION, ID_DIAGRAM_EDIT_SELECT_DIA, ID_DIAGRAM_DELETE_DIA, ID_DIAGRAM_MODE_EDIT, ID_DIAGRAM_MODE_POS})
        enable(id, !g_simStarted);
    for (int id : {ID_DIAGRAM_PRINT_PAGE_SETTING, ID_DIAGRAM_PAPER_SETTING, ID_DIAGRAM_PRINT}) enable(id, view_.mode == kDiagramPrint);
}

// Left and right scroll, or zoom with Ctrl; Shift picks the small step in both cases. So Right
// pages, Shift+Right moves a line, Ctrl+Right zooms in by the large step and Ctrl+Shift+Right by
// the small one. Up and Down act with Shift alone and are otherwise swallowed. Keys not handled
// here are passed on.
void DiaGramWindow::OnKeyDown(unsigned vk, unsigned, unsigned) {
    const HeldKeys held = ReadHeldKeys();
    const bool shift = held.shift, ctrl = held.ctrl;
    switch (vk) {
        case plat::VK_TAB: OnCommand(shift ? ID_DIAGRAM_NEXT_TARGET : ID_DIAGRAM_PREVIOUS_TARGET, 0); return;
        case plat::VK_ESCAPE:
            // A position drag has changed no table yet, so dropping the flags is enough. In the
            // other modes clearing the selection goes through CancelDrag, which restores the
            // dragged times.
            if (view_.mode == kDiagramPos) {
                view_.posSelectedTarget = 0;
                dragActive_ = 0;
            } else {
                SelectDiaChecked(0);
                Redraw();
            }
            return;
        case plat::VK_LEFT:
            OnCommand(ctrl ? (shift ? ID_DIAGRAM_ZOOM_OUT_SMALL : ID_DIAGRAM_ZOOM_OUT_LARGE)
                           : (shift ? ID_DIAGRAM_LINE_LEFT : ID_DIAGRAM_PAGE_LEFT), 0);
            return;
        case plat::VK_RIGHT:
            OnCommand(ctrl ? (shift ? ID_DIAGRAM_ZOOM_IN_SMALL : ID_DIAGRAM_ZOOM_IN_LARGE)
                           : (shift ? ID_DIAGRAM_LINE_RIGHT : ID_DIAGRAM_PAGE_RIGHT), 0);
            return;
        case plat::VK_UP:
        case plat::VK_DOWN:
            if (shift) OnCommand(vk == plat::VK_UP ? ID_DIAGRAM_PLATFORM_WIDER : ID_DIAGRAM_PLATFORM_NARROWER, 0);
            return;
        case plat::VK_F1 + 4:  // F5 and F6 are swallowed
        case plat::VK_F1 + 5: return;
        default: PassKey(vk);
    }
}

// Turning the wheel towards the user gives a negative delta and shows the next display target, or
// with Shift the next page of time. The wheel counts as handled in both cases.
bool DiaGramWindow::OnMouseWheel(unsigned, short delta, plat::Point) {
    if (ReadHeldKeys().shift) OnCommand(delta < 0 ? ID_DIAGRAM_PAGE_RIGHT : ID_DIAGRAM_PAGE_LEFT, 0);
    else OnCommand(delta < 0 ? ID_DIAGRAM_NEXT_TARGET : ID_DIAGRAM_PREVIOUS_TARGET, 0);
    return true;
}

void DiaGramWindow::OnHScroll(int code, int pos) {
    view_.Scroll(code, pos);
    Redraw();
}

// ---- mouse ------------------------------------------------------------------------------------

void DiaGramWindow::OnLButtonDown(unsigned, plat::Point p) {
    // The tests below run from the widest claim to the narrowest and the first that fits takes the
    // click: position mode, the name column, a started simulation, and last the dia under the
    // pointer. Moving one changes what a click means in the areas they share.
    if (g_busyLock && !g_busyLock->CheckNotBusy(WindowHandle())) return;
    if (view_.mode == kDiagramPos) {
        view_.posSelectedTarget = DiagramView::NearestRowTarget(p.y, false);
        dragActive_ = 1;
        posPointerY_ = p.y;
        Redraw();
        return;
    }
    if (p.x < view_.nameColumn) {
        if (const int t = DiagramView::NearestRowTarget(p.y, false)) {
            // A click on a name switches that target's platform rows on or off. This changes the
            // height of the layout, so the rows are computed again before the redraw.
            g_targets[t].trackSeparator = g_targets[t].trackSeparator ? 0 : 1;
            MarkDataModified(0);  // the track-row flag is saved with the map, as the station dialog's
            view_.layoutDirty = 1;
            Redraw();
        }
        return;
    }
    if (g_simStarted) {
        // Only targets with a station are considered here, because the station is then centred in
        // another window by the target's key.
        const int t = DiagramView::NearestRowTarget(p.y, true);
        if (t && vm_) vm_->CentreStationInCurrentWindow(g_targets[t].key);
        return;
    }
    const int hit = view_.HitTestDia(p.x, p.y);
    if (!hit) return;
    // The first click on a dia selects it; a drag can start only with a further press on the dia
    // already selected. This keeps a selecting click from shifting times.
    if (hit != view_.selectedDia) {
        if (SelectDiaChecked(hit) && g_messageList)
            g_messageList->AddMessage(plat::Format("%sのダイヤを編集できます。", g_diagrams[hit].trainNumber).c_str());
        return;
    }
    BeginDrag(p.x, p.y);
}

// Finds the departure to drag by the row nearest to the pointer and records the state the drag is
// measured from. When no entry qualifies, dragActive_ stays 0 and the following mouse moves do
// nothing.
void DiaGramWindow::BeginDrag(int x, int y) {
    const int d = view_.selectedDia;
    if (!IsDiagramIndex(d) || !g_diagrams[d].events) return;
    Diagram& dg = g_diagrams[d];
    DEvent* best = nullptr;
    int bestD = INT_MAX, bestTarget = 0;
    for (DEvent* e = dg.events; e->kind != DEV_END; ++e) {
        if (e->kind == DEV_HEADER || !IsRailIndex(e->rail)) continue;
        const int t = g_rails[e->rail].target;
        const int r = DiagramView::RowY(t);
        if (r == 0) continue;
        // An entry counts at the dia's first place or where an arrival belongs to it, so places
        // the train only passes cannot be grabbed. What is dragged is the departure found for the
        // entry, not the entry itself.
        if (!(IsAtFirstPlaceOfDiagram(e, &dg) || FindArrivalEvent(e, &dg))) continue;
        DEvent* dep = FindDepartureEvent(e, true);
        if (!dep) continue;
        // The strict comparison keeps the earlier entry on a tie: with rows at 100 and 140 and the
        // pointer at 120, the row at 100 is taken if it comes first in the list.
        if (std::abs(r - y) < bestD) bestD = std::abs(r - y), best = dep, bestTarget = t;
    }
    if (best) {
        view_.posSelectedTarget = bestTarget;
        dragged_ = best;
        // The index outlives the pointer: restoring the snapshot may put the event list elsewhere,
        // and DragTo then finds the entry again by this position.
        draggedIndex_ = best - dg.events;
        dragMoved_ = false;
        dragStartTime_ = best->time;
        dragStartX_ = x, dragStartY_ = y;
        if (snapshot_) DestroySnapshot(snapshot_);
        // Must be captured before any time changes, since cancelling the drag and dragging back to
        // the start both rely on it.
        snapshot_ = NewSnapshot(0);
        CaptureSnapshot(snapshot_);
        dragActive_ = 1;
    }
    // A dia made from a pattern moves as a whole, so its drag is measured from its first entry
    // after the header, whichever stop was grabbed.
    if (dg.appliedPattern) {
        const DEvent* first = dg.events->kind == DEV_HEADER ? dg.events + 1 : dg.events;
        dragStartTime_ = first->time;
    }
    // The limits span the drawn rows, with row 0 meaning not drawn. If none is drawn the start
    // values stay, and InsideDragLimits rejects every position.
    dragRowMin_ = INT_MAX, dragRowMax_ = 0;
    for (int t = 1; t <= g_targetCount; ++t)
        if (const int r = DiagramView::RowY(t)) dragRowMin_ = std::min(dragRowMin_, r), dragRowMax_ = std::max(dragRowMax_, r);
}

// The borders themselves are outside: with rows from 80 to 560 a pointer at 80 already counts as
// having left. OnMouseMove cancels the drag then, so the outermost rows act as its edge.
bool DiaGramWindow::InsideDragLimits(int x, int y) const {
    return view_.graphLeft + view_.nameColumn < x && x < view_.graphRight && dragRowMin_ < y && y < dragRowMax_;
}

// Applies the pointer's position to the tables. False means the selection was refused and the drag
// is already cancelled, so the caller must not finish it; true also covers a move that changed
// nothing. Only the horizontal position counts.
bool DiaGramWindow::DragTo(int x, int y) {
    (void)y;
    if (g_wdiaMode) return true;
    const int d = view_.selectedDia;
    DiaEditController* c = Controller();
    // Measured from the start of the drag, not from the last move, so the rounding to the dia unit
    // does not add up over many moves.
    const int shift = RoundToDiaUnit(view_.XToTime(x) - view_.XToTime(dragStartX_), 0);
    // Back where it began the drag changes nothing: the tables are as they were at its start, the
    // times after the stop that the running times would not give included.
    if (shift == 0 && snapshot_ && IsDiagramIndex(d)) {
        if (dragMoved_ && RestoreSnapshot(snapshot_, WindowHandle())) {
            dragMoved_ = false;
            if (dragged_) dragged_ = g_diagrams[d].events + draggedIndex_;
        }
        // Nothing more to do when the tables are as at the start. If the restore failed,
        // dragMoved_ is still set and the code below writes the start time back with a shift of 0.
        if (!dragMoved_) return true;
    }
    dragMoved_ = true;
    if (IsDiagramIndex(d) && g_diagrams[d].appliedPattern) {
        if (!SelectDiaChecked(d)) {
            CancelDrag();
            return false;
        }
        // The pattern is applied again at the new start, which sets the times of the whole dia: a
        // start of 30000 with a shift of 60 gives 30060.
        if (c) c->ApplyDiaPattern(d, g_diagrams[d].appliedPattern, dragStartTime_ + shift, Ref());
    } else if (dragged_) {
        dragged_->time = dragStartTime_ + shift;
        // A refused selection puts the times back: a half-dragged time would stay out of order.
        if (!SelectDiaChecked(d)) {
            CancelDrag();
            return false;
        }
        // Recomputes the times after the dragged entry, which would otherwise keep their old
        // distance from the start. The coupled dias are synchronised only after this, when the
        // times are final.
        AutoMeasureEventTimes(dragged_ + 1, d, 1);
    }
    if (c) c->MarkPatternChanged(d);
    SyncCoupledDiagrams(d);
    MarkDataModified(0);
    return true;
}

void DiaGramWindow::OnMouseMove(unsigned flags, plat::Point p) {
    if (view_.mode == kDiagramPos) {
        posPointerY_ = p.y;
        if (dragActive_) Redraw();
        return;
    }
    if (!dragActive_) return;
    // The flags must equal the left button alone. A further button or key reported in them, like a
    // pointer outside the limits, cancels the drag and brings the old times back.
    if (flags == plat::MK_LBUTTON && InsideDragLimits(p.x, p.y)) {
        if (DragTo(p.x, p.y)) Redraw();
        else Redraw();
    } else {
        CancelDrag();
        Redraw();
    }
}

void DiaGramWindow::OnLButtonUp(unsigned, plat::Point p) {
    if (!dragActive_) return;
    if (view_.mode == kDiagramPos) {
        const int t = view_.posSelectedTarget;
        const int k = view_.displayTarget;
        // Writes a row position only for a real target and for display targets 0 to 9. With no
        // target near the press, the drag just ends.
        if (IsTargetIndex(t) && k >= 0 && k < 10) {
            // The position the layout puts at the pointer, past the platform rows shown above it.
            int row = view_.RowPositionAt(p.y, t);
            // A position above the top is reported but still stored, as 0, so the row ends at the
            // top edge rather than where it was.
            if (row < 0) {
                row = 0;
                BusyHold hold(g_busyLock, kKindDiagramWindow);
                plat::MessageBox(WindowHandle(), "これより上には設定できません。", "範囲エラー", plat::MB_OK);
            }
            g_targets[t].axisPosition[k] = row;
            MarkDataModified(0);  // the row positions are saved with the map
        }
        dragActive_ = 0;
        view_.layoutDirty = 1;
        Redraw();
        return;
    }
    // The release applies its own position once more, as it may differ from the last move.
    // Dropping the snapshot afterwards is what makes the change final. Released outside the
    // limits, the drag is undone instead.
    if (InsideDragLimits(p.x, p.y)) {
        if (DragTo(p.x, p.y)) {
            // The dia edit, timetable and board windows show the dragged times too; before a
            // start no tick redraws them.
            if (vm_) vm_->RedrawAllViews();
            if (snapshot_) DestroySnapshot(snapshot_);
            snapshot_ = nullptr;
            dragActive_ = 0;
            dragged_ = nullptr;
        }
    } else {
        CancelDrag();
    }
    Redraw();
}

void DiaGramWindow::OnRButtonDown(unsigned, plat::Point p) {
    if (g_busyLock && !g_busyLock->CheckNotBusy(WindowHandle())) return;
    // In position mode the right button only abandons the drag; no row has been written by then.
    if (view_.mode == kDiagramPos) {
        view_.posSelectedTarget = 0;
        dragActive_ = 0;
        return;
    }
    ShowContextMenu(p.x, p.y);
}

// The stop items of the popup by the kind of the event under the pointer. The items that step or
// set the departure time and end the dia here are the dia edit window's own operations and are
// not offered from the graph yet.
void DiaGramWindow::AppendStopItems(plat::Menu& menu, const Diagram& dg, const DEvent* e) {
    // The standard stop at the entry's rail, used for the wording of the items only; the commands
    // do their own lookup. Kinds that none of the branches below name add no items.
    const int stop = LookupStopTime(g_stopTimes, 0, e->rail, 0);
    const int unit = g_diaSetting.unit;
    const DEvent* first = dg.events->kind == DEV_HEADER ? dg.events + 1 : dg.events;
    // The rail is compared as well as the place, so an entry on another rail than the first one is
    // treated as a later stop. At the first place a departure can be moved in time but not turned
    // into a pass or an end.
    const bool atFirstPlace = e->rail == first->rail && IsAtFirstPlaceOfDiagram(e, &dg);
    const bool departure = e->kind == DEV_DEPARTURE || e->kind == DEV_OPERATIONAL_STOP;
    auto standard = [&](bool extend, unsigned extra) {
        menu.AppendMenu(plat::MF_STRING | extra, ID_DIAGRAM_STOP_STANDARD,
                        plat::Format(extend ? "延長－標準(%d秒)停車(&D)" : "停車－標準(%d秒)(&D)", stop));
    };
    auto steps = [&] {
        menu.AppendMenu(plat::MF_STRING, ID_DIAGRAM_STOP_LATER, plat::Format("停車－　+%d秒(&P)", unit));
        menu.AppendMenu(plat::MF_STRING, ID_DIAGRAM_STOP_EARLIER, plat::Format("停車－　-%d秒(&M)", unit));
    };
    auto departureTime = [&](bool extend) {
        menu.AppendMenu(plat::MF_STRING, ID_DIAGRAM_STOP_TIME, extend ? "延長－発車時刻(&T)" : "停車－発車時刻(&T)");
    };
    auto pass = [&](unsigned extra) { menu.AppendMenu(plat::MF_STRING | extra, ID_DIAGRAM_PASS, "通過(&A)"); };
    auto terminal = [&](unsigned extra) { menu.AppendMenu(plat::MF_STRING | extra, ID_DIAGRAM_TERMINAL, "終着(&E)"); };
    if (departure && atFirstPlace) {
        steps();
        departureTime(false);
    } else if (departure) {
        // An arrival directly before on the same rail means the stop has a length of its own, so
        // it can be stepped. Without one the departure is a standard stop, and that item is ticked
        // instead. The first test keeps e[-1] inside the list.
        const bool withArrival = e > dg.events && e[-1].rail == e->rail && e[-1].kind == DEV_ARRIVAL;
        standard(false, withArrival ? 0u : plat::MF_CHECKED);
        if (withArrival) steps();
        departureTime(false);
        pass(0);
        terminal(0);
    } else if (e->kind == DEV_ARRIVAL) {
        // At the last place the dia ends already: the stop items are worded as an extension, and
        // the item for ending here is ticked and greyed.
        const bool last = IsAtLastPlace(e);
        standard(last, 0);
        if (!last) steps();
        departureTime(last);
        if (last) {
            terminal(plat::MF_GRAYED | plat::MF_CHECKED);
        } else {
            pass(0);
            terminal(0);
        }
    } else if (e->kind == DEV_PASS) {
        standard(false, 0);
        departureTime(false);
        pass(plat::MF_GRAYED | plat::MF_CHECKED);
    }
}

void DiaGramWindow::ShowContextMenu(int x, int y) {
    std::unique_ptr<plat::Menu> menu = plat::Menu::CreatePopupMenu();
    if (!g_simStarted) {
        // During a drag the right button means cancel, and no menu is opened.
        if (dragActive_) {
            CancelDrag();
            Redraw();
            return;
        }
        const int d = view_.selectedDia;
        if (!IsDiagramIndex(d)) {
            const int hit = view_.HitTestDia(x, y);
            if (hit && SelectDiaChecked(hit) && g_messageList)
                g_messageList->AddMessage(plat::Format("%sのダイヤを編集できます。", g_diagrams[hit].trainNumber).c_str());
        } else {
            Diagram& dg = g_diagrams[d];
            // The type index is checked before it is used, since it may lie outside the table; the
            // line then shows no type name.
            const char* typeName = dg.dType >= 0 && dg.dType < kDTypeSlots ? g_dTypes[dg.dType].shortName : "";
            menu->AppendMenu(plat::MF_STRING | plat::MF_GRAYED, 0, plat::Format("%s %s %s", dg.trainNumber, typeName, dg.destText));
            menu->AppendMenu(plat::MF_SEPARATOR, 0, "");
            menu->AppendMenu(plat::MF_STRING, ID_DIAGRAM_CLEAR_SELECTION, "選択解除(&C)");
            menu->AppendMenu(plat::MF_SEPARATOR, 0, "");
            // Cleared for each menu, so a stop command cannot act on the entry of an earlier menu,
            // whose list may have changed since.
            contextEvent_ = nullptr;
            // The times of such a dia come from its pattern, so the menu names the pattern and
            // offers no changes to single stops.
            if (dg.appliedPattern > 0 && dg.appliedPattern < kDPatternSlots) {
                menu->AppendMenu(plat::MF_STRING | plat::MF_GRAYED, 0, plat::Format("<%s>", g_dPatterns[dg.appliedPattern].name));
            } else if (dg.unit) {
                int bestD = INT_MAX;
                for (DEvent* e = dg.events; e && e->kind != DEV_END; ++e) {
                    const int r = view_.RowYOfRail(e->rail);
                    // An adjustment belongs to the entry after it, which a hand move shifted: the
                    // stop items are that entry's.
                    if (r == 0 || e->kind == DEV_HEADER || e->kind == DEV_ADJUSTMENT) continue;
                    // Takes the entry with the nearest row, whatever its distance; of two at the
                    // same distance the earlier one in the list stays.
                    if (std::abs(r - y) < bestD) bestD = std::abs(r - y), contextEvent_ = e;
                }
                if (contextEvent_) {
                    menu->AppendMenu(plat::MF_STRING | plat::MF_GRAYED, 0, g_rails[contextEvent_->rail].name);
                    menu->AppendMenu(plat::MF_SEPARATOR, 0, "");
                    AppendStopItems(*menu, dg, contextEvent_);
                }
            } else {
                menu->AppendMenu(plat::MF_SEPARATOR, 0, "");
                // Offered only for a dia with neither a pattern nor a unit, so a dia in use by an
                // operation is not deleted from this menu.
                menu->AppendMenu(plat::MF_STRING, ID_DIAGRAM_CLEAR_DIA, "ダイヤ削除(&D)");
            }
            menu->AppendMenu(plat::MF_SEPARATOR, 0, "");
            menu->AppendMenu(plat::MF_STRING, ID_DIAGRAM_SELECT_NEXT_SAME, "次運用選択　同方向(&1)");
            menu->AppendMenu(plat::MF_STRING, ID_DIAGRAM_SELECT_NEXT_REVERSE, "次運用選択　逆方向(&2)");
            menu->AppendMenu(plat::MF_STRING, ID_DIAGRAM_NEW_NEXT_SAME, "次運用新規　同方向(&3)");
            menu->AppendMenu(plat::MF_STRING, ID_DIAGRAM_NEW_NEXT_REVERSE, "次運用新規　逆方向(&4)");
            menu->AppendMenu(plat::MF_STRING, ID_DIAGRAM_NEW_NEXT_PATTERN, "次運用新規　パターン適用(&P)");
            if (dg.nextDiagram) {
                menu->AppendMenu(plat::MF_SEPARATOR, 0, "");
                menu->AppendMenu(plat::MF_STRING, ID_DIAGRAM_END_OPERATION, "次運用なし（運用終了）(&E)");
            }
        }
    }
    const plat::Point at = ClientToScreen(plat::Point{x, y});
    menu->TrackPopupMenu(plat::TPM_RIGHTBUTTON, at.x, at.y, this);
}

// Returns what the writer reports, or 0 when the dialog was cancelled or there is no shell window
// to show it. Passing times are written only if the graph currently shows them.
int DiaGramWindow::ExportWinDia() {
    // The clock stands while the file is chosen and written.
    SteppingHold stepping;
    FileDialogRequest request;
    request.open = false;
    request.defaultExtension = "dia";
    request.filter = "ダイヤデータファイル(*.dia)|*.dia||";
    request.initialFolder = g_folderTable[kFolderExportWdia];
    request.overwritePrompt = true;
    request.owner = WindowHandle();
    std::string path;
    bool chosen;
    {
        // The lock covers the dialog alone and is released before writing, while the clock stays
        // stopped until the function ends.
        BusyHold hold(g_busyLock, kKindDiagramWindow);
        MainWindowBase* shell = ShellWindow();
        chosen = shell && shell->FileDialog(request, &path);
    }
    int written = 0;
    if (chosen) {
        storage::WinDiaExportOptions options;
        options.showPasses = view_.flags.ViewPass != 0;
        written = storage::WriteWinDiaFile(path.c_str(), WindowHandle(), options);
    }
    return written;
}

// ---- printing and the clipboard ---------------------------------------------------------------

namespace {
// Keeps the window's geometry and time range while view_ draws at another size, and puts them back
// at the end of the scope. It must be created before the first change; every way out, including a
// cancelled dialog or a failure, then restores the window and marks its layout dirty.
struct SavedGeometry {
    DiagramView& v;
    int w, h, l, t, r, b, s, e;
    explicit SavedGeometry(DiagramView& view)
        : v(view), w(view.clientWidth), h(view.clientHeight), l(view.graphLeft), t(view.graphTop),
          r(view.graphRight), b(view.graphBottom), s(view.timeStart), e(view.timeEnd) {}
    ~SavedGeometry() {
        v.clientWidth = w, v.clientHeight = h, v.graphLeft = l, v.graphTop = t, v.graphRight = r, v.graphBottom = b;
        v.timeStart = s, v.timeEnd = e;
        v.printing = 0;
        v.layoutDirty = 1;
    }
};
}  // namespace

int DiaGramWindow::Print() {
    SavedGeometry saved(view_);
    const DiagramCopySettings c = ReadDiagramCopySettings(2, width_, height_);
    int answer;
    {
        BusyHold hold(g_busyLock, kKindDiagramWindow);
        plat::PrintDialog dialog(this, printer_, false);
        answer = dialog.DoModal();
    }
    if (answer != plat::IDOK) return 0;
    // Opened only after the dialog was accepted, as the dialog may have changed the printer in
    // printer_.
    plat::PrintDC dc(printer_);
    auto fail = [&](const char* text) {
        BusyHold hold(g_busyLock, kKindDiagramWindow);
        plat::MessageBox(WindowHandle(), text, "プリント失敗", plat::MB_OK);
        return 0;
    };
    if (dc.StartDoc("ダイヤグラム印刷") <= 0) return fail("印刷が開始できませんでした。\n");
    const int W = dc.GetDeviceCaps(plat::PHYSICALWIDTH), H = dc.GetDeviceCaps(plat::PHYSICALHEIGHT);
    const int dx = dc.GetDeviceCaps(plat::LOGPIXELSX), dy = dc.GetDeviceCaps(plat::LOGPIXELSY);
    view_.clientWidth = W, view_.clientHeight = H;
    // Converts millimetres to device dots at 25.4 mm to the inch: a margin of 10 at 600 dots per
    // inch gives 236. Width and height use their own resolutions, which may differ. The toolbar's
    // strip is not added on paper.
    view_.graphLeft = static_cast<int>(dx * c.marginLeft / 25.4);
    view_.graphRight = W - static_cast<int>(dx * c.marginRight / 25.4);
    view_.graphTop = static_cast<int>(dy * c.marginTop / 25.4);
    view_.graphBottom = H - static_cast<int>(dy * c.marginBottom / 25.4);
    // The pages and the copy emphasise the dias the window emphasises.
    DiagramPicture pic = Picture();
    // A page or the document that did not reach the printer is reported, not taken for printed.
    const int result = PrintDiagramPages(view_, dc, c.pages, pic);
    // 0 stands for a failed page and a negative result for a document that could not be closed;
    // each has its own message, and both make Print return 0.
    if (result == 0) return fail("印刷中にエラーが発生しました。\n");
    if (result < 0) return fail("印刷を終了できませんでした。\n");
    return 1;
}

int DiaGramWindow::CopyToClipboard() {
    SavedGeometry saved(view_);
    CopyFigureDialog dialog(this, 1, GetOperationWindowSettings().iniFile);
    // The window's size is handed to the dialog as its starting size; the size read back after OK
    // is the one drawn.
    dialog.LoadSize(width_, height_);
    dialog.SetTimeRange(view_.timeStart, view_.timeEnd);
    int answer;
    {
        BusyHold hold(g_busyLock, kKindDiagramWindow);
        answer = dialog.DoModal();
    }
    if (answer != plat::IDOK) return 0;
    DiagramCopySettings c;
    dialog.GetLayout(&c.sizeX, &c.sizeY, &c.marginLeft, &c.marginRight, &c.marginTop, &c.marginBottom, &c.type);
    const int W = std::max(1, c.sizeX), H = std::max(1, c.sizeY);
    // The picture and its copy on the clipboard (for the vector form the bitmap beside it): a size
    // typed beyond what the memory holds would take the machine's memory instead of failing.
    const std::uint64_t pixels = static_cast<std::uint64_t>(W) * static_cast<std::uint64_t>(H);
    // Counts 8 bytes per pixel, 4 for the picture and 4 for its copy: 4000 by 3000 needs
    // 96,000,000 bytes. Two large sizes can exceed 64 bits once multiplied by 8, so the product is
    // capped at the maximum and does not wrap to a small number that would pass the test.
    const std::uint64_t bytes = pixels > UINT64_MAX / 8 ? UINT64_MAX : pixels * 8;
    std::string figures;
    if (!storage::BytesFitInMemory(bytes, &figures)) {
        BusyHold hold(g_busyLock, kKindDiagramWindow);
        const std::string text =
            plat::Format(Bi("コピーする図（%d×%dピクセル）を作るメモリがありません。\n",
                            "There is not enough memory for the picture to copy (%d x %d pixels).\n"),
                         W, H) +
            figures;
        plat::MessageBox(WindowHandle(), text.c_str(), Bi("コピー失敗", "Copy Failed"), plat::MB_OK);
        return 0;
    }
    SetGraphArea(view_, c, W, H);
    // The copy shows the dialog's range; the window keeps its own.
    dialog.GetTimeRange(&view_.timeStart, &view_.timeEnd);
    view_.layoutDirty = 1;
    DiagramPicture pic = Picture();
    // Type 1 puts a vector picture on the clipboard, any other type a bitmap. Both run the same
    // drawing, so they differ in form and not in content.
    if (c.type == 1) {
        plat::SvgDC dc(W, H);
        DrawDiagram(view_, dc, 0, 0, pic);
        return plat::SetClipboardMetafile(dc.Close()) ? 1 : 0;
    }
    plat::Bitmap b(W, H, plat::RGB(255, 255, 255));
    {
        // The block closes the drawing context before the bitmap is handed to the clipboard.
        plat::DC dc(b);
        DrawDiagram(view_, dc, 0, 0, pic);
    }
    return plat::SetClipboardBitmap(b) ? 1 : 0;
}

// The window is registered after its constructor has run, and the constructor already draws once.
// Code reached from that first drawing must not expect the manager to have been given this window
// here yet.
DiaGramWindow* OpenDiagramWindow(plat::Window* mainWindow, ViewManager* vm) {
    auto* w = new DiaGramWindow(mainWindow, vm);
    if (vm) vm->SetDiagramWindow(w);
    return w;
}

}  // namespace views
