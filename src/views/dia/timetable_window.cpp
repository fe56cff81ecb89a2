/*
 * Runs the timetable window: it keeps the view flags, margins, font, line styles and selection,
 * and turns keys, mouse and menu commands into changes of them. ApplyDisplayTarget prepares the
 * station rows and serial numbers, then Redraw lays the table out, sets the scroll bars and draws
 * into the back buffer. Clicks are resolved through the row maps and bands of that last drawing,
 * so they fit what is on the screen. Edits go through the controller, whose route-display dia has
 * to match the selection first. Printing and copying borrow the same layout object for another
 * device, so each is followed by a new rendering for the screen.
 */
#include "views/dia/timetable_window.h"

#include <algorithm>
#include <cstring>

#include "app/dia_edit/dia_edit_controller.h"
#include "app/dia_edit/stop_list_edits.h"
#include "app/main_shell.h"
#include "dialogs/copy_figure_dialog.h"
#include "dialogs/line_color_dialog.h"
#include "dialogs/station_dialog.h"
#include "dialogs/station_timetable_export_dialog.h"
#include "dialogs/target_choice_dialogs.h"
#include "model/diagram.h"
#include "model/dmode.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/route_search.h"
#include "model/settings.h"
#include "model/target.h"
#include "model/shell_open.h"
#include "platform/fs/file.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "services/busy_lock.h"
#include "services/main_window_messages.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "views/common/line_style_ui.h"

namespace views {

namespace {


// Ties an ini key to a flag through a member pointer, so that the constructor and SaveSettings
// walk one table and cannot disagree on a key.
struct FlagKey {
    const char* key;
    int TimetableFlags::*flag;
};
// A flag without an entry here is neither loaded nor saved.
constexpr FlagKey kFlagKeys[] = {
    {"ViewDown", &TimetableFlags::down},         {"ViewUp", &TimetableFlags::up},
    {"ViewSuspense", &TimetableFlags::suspense}, {"ViewDouble", &TimetableFlags::dbl},
    {"ViewPass", &TimetableFlags::pass},         {"ViewSecond", &TimetableFlags::second},
    {"ViewColon", &TimetableFlags::colon},       {"ViewSphere", &TimetableFlags::sphere},
    {"ViewDeadHead", &TimetableFlags::deadHead}, {"ViewTitle", &TimetableFlags::title},
    {"ViewTrainName", &TimetableFlags::trainName}, {"ViewType", &TimetableFlags::type},
    {"ViewForName", &TimetableFlags::forName},   {"ViewNickName", &TimetableFlags::nickName},
    {"ViewRemark", &TimetableFlags::remark},     {"ViewXAxis", &TimetableFlags::xAxis},
    {"ViewToolBar", &TimetableFlags::toolBar},
};

// The plain toggles of the 表示内容 menu; true: the toolbar shows their state.
struct FlagCommand {
    int id;
    int TimetableFlags::*flag;
    bool toolbar;
};
// The two direction flags are left out because they go through ToggleSection, and the toolbar flag
// because changing it also moves the drawing area. A flag toggled from this table needs just a new
// rendering.
constexpr FlagCommand kFlagCommands[] = {
    {ID_TIMETABLE_VIEW_SUSPENSE, &TimetableFlags::suspense, false},
    {ID_TIMETABLE_VIEW_DOUBLE, &TimetableFlags::dbl, false},
    {ID_TIMETABLE_VIEW_PASS, &TimetableFlags::pass, true},
    {ID_TIMETABLE_VIEW_SECOND, &TimetableFlags::second, true},
    {ID_TIMETABLE_VIEW_COLON, &TimetableFlags::colon, true},
    {ID_TIMETABLE_VIEW_SPHERE, &TimetableFlags::sphere, false},
    {ID_TIMETABLE_VIEW_DEAD_HEAD, &TimetableFlags::deadHead, true},
    {ID_TIMETABLE_VIEW_TITLE, &TimetableFlags::title, false},
    {ID_TIMETABLE_VIEW_TRAIN_NAME, &TimetableFlags::trainName, false},
    {ID_TIMETABLE_VIEW_TYPE, &TimetableFlags::type, false},
    {ID_TIMETABLE_VIEW_FOR_NAME, &TimetableFlags::forName, false},
    {ID_TIMETABLE_VIEW_NICK_NAME, &TimetableFlags::nickName, false},
    {ID_TIMETABLE_VIEW_REMARK, &TimetableFlags::remark, false},
    {ID_TIMETABLE_X_AXIS, &TimetableFlags::xAxis, false},
};

// Page settings kinds of the window (the display one is shared with the diagram window).
constexpr int kPageDisplay = 0;
constexpr int kPagePrint = 2;

// Null stands for "no ini file"; the font and line style calls are skipped then.
const char* Ini() {
    const std::string& ini = GetOperationWindowSettings().iniFile;
    return ini.empty() ? nullptr : ini.c_str();
}

// The four margins of a page settings kind (pixels on the screen, millimetres on paper).
void ReadMargins(int kind, int* m) {
    // The dialog object is built without being shown, just to read its stored layout. The order in
    // m is left, right, top, bottom, as ComputeArea and the printing use it.
    const CopyFigureDialog settings(nullptr, kind, GetOperationWindowSettings().iniFile);
    settings.GetLayout(nullptr, nullptr, &m[0], &m[1], &m[2], &m[3], nullptr);
}

}  // namespace

TimeTableWindow::TimeTableWindow(plat::Window* mainWindow, ViewManager* vm) : OperationFrame(mainWindow, vm) {
    // Owned by the window and deleted in ReleaseBuffers. It is handed to the controller's edits to
    // tell where they come from.
    ref_ = new PtrIntPair(static_cast<plat::Window*>(this), kKindTimetableWindow);
    DefaultTimetableStyles(styles_);
    // The initial values in TimetableFlags serve as the defaults for missing keys, and any
    // non-zero number is stored as 1.
    for (const FlagKey& k : kFlagKeys) layout_.flags.*k.flag = ReadIniInt(kSection, k.key, layout_.flags.*k.flag) != 0;
    font_ = DefaultFontSpec();
    // The default styles and font are set before this, so they stand when there is no ini file.
    if (Ini()) {
        LoadFontSpec(plat::Format("Font%s", kSection).c_str(), &font_, Ini());
        LoadLineStyles(kSection, styles_, 3, Ini());
    }
    ReadMargins(kPageDisplay, margins_);
    // Wide enough for the whole toolbar.
    const plat::Rect r = ReadWindowRect(IniRect{kSection, 0, 450, 670, 750});
    width_ = r.Width();
    height_ = r.Height();
    // The cast gives null for a missing controller or one of another type; the handlers below
    // therefore test controller_ before using it.
    if (vm) controller_ = dynamic_cast<DiaEditController*>(vm->diaEditController());
    if (controller_) {
        diaEdit_ = controller_->diaEditWindow();
        // SetWindows takes the three windows together, so the other two are passed back unchanged.
        controller_->SetWindows(controller_->diagramWindow(), diaEdit_, this);
    }
    // Has to come before the first drawing, since the layout finds no stations until the row
    // positions are set.
    ApplyDisplayTarget();
    CreateFrame(plat::LoadString(IDS_TIMETABLE_WINDOW), plat::WS_OVERLAPPEDWINDOW | plat::WS_HSCROLL | plat::WS_VSCROLL, r,
                IDR_TIMETABLE_MENU);
    CreateToolBar(IDR_TIMETABLE_TOOLBAR);
    ShowToolbar();
    Render();
}

// The links are cleared just where they still point to this window, so a later window that has
// taken its place stays registered. The controller is used here, so it must still exist or have
// been taken away through SetLinks.
TimeTableWindow::~TimeTableWindow() {
    if (controller_ && controller_->timetableWindow() == this)
        controller_->SetWindows(controller_->diagramWindow(), controller_->diaEditWindow(), nullptr);
    if (vm_ && vm_->timetableWindow() == this) vm_->SetTimetableWindow(nullptr);
    ReleaseBuffers();
}

void TimeTableWindow::SetLinks(DiaEditWindowBase* diaEdit, DiaEditController* controller) {
    diaEdit_ = diaEdit;
    controller_ = controller;
}

void TimeTableWindow::SaveSettings() {
    SaveWindowRect(kSection, *this);
    for (const FlagKey& k : kFlagKeys) WriteIniInt(kSection, k.key, layout_.flags.*k.flag ? 1 : 0);
    // The rectangle and the flags are saved in any case; the font and styles need the ini file.
    if (Ini()) {
        SaveFontSpec(plat::Format("Font%s", kSection).c_str(), font_, Ini());
        SaveLineStyles(kSection, styles_, 3, Ini());
    }
}

// Empties the layout and its hit maps together, so the queries find no dia or row afterwards. A
// second call does no harm, because ref_ is null by then and deleting null does nothing.
void TimeTableWindow::ReleaseBuffers() {
    layout_.ascending.clear();
    layout_.descending.clear();
    layout_.serial.clear();
    layout_.dias.clear();
    layout_.laidOut = false;
    for (auto& m : layout_.rowTarget) m.clear();
    for (auto& m : layout_.rowKind) m.clear();
    layout_.bands.clear();
    delete ref_;
    ref_ = nullptr;
}

void TimeTableWindow::ApplyDisplayTarget() {
    // The second addition and modulo bring negative values into range: -1 with 3 display targets
    // gives 2. Without any display target the value is left as it is.
    if (g_dModeCount > 0) displayTarget_ = ((displayTarget_ % g_dModeCount) + g_dModeCount) % g_dModeCount;
    SetTargetRowPositions(displayTarget_);
    ComputeDiagramMeanTimes();
    // The columns run in serial order, which depends on the base station, so the numbers are
    // assigned again before the next layout.
    AssignDiagramSerialOrder(g_diaSetting.base_target);
}

// Restores the screen geometry from the window size and margins. Printing writes paper sizes into
// the same layout members, so the area must be computed again before the next screen layout.
void TimeTableWindow::ComputeArea() {
    layout_.clientWidth = width_;
    layout_.clientHeight = height_;
    layout_.areaLeft = margins_[0];
    layout_.areaRight = width_ - margins_[1];
    // The tool bar covers the top of the client area, so its height is added to the upper margin
    // while it is shown.
    layout_.areaTop = margins_[2] + (layout_.flags.toolBar ? plat::FrameWindow::ToolBarHeight() : 0);
    layout_.areaBottom = height_ - margins_[3];
}

void TimeTableWindow::ReadDisplayArea() {
    ReadMargins(kPageDisplay, margins_);
    ComputeArea();
}

// The result points into this window's styles and font instead of copying them, so it is meant for
// one drawing and must not outlive the window.
TimetablePaint TimeTableWindow::Paint() {
    TimetablePaint p;
    p.styles = styles_;
    p.font = &font_;
    p.selectedDia = selectedDia_;
    p.selectedTarget = selectedTarget_;
    p.selectedRowKind = selectedRowKind_;
    p.displayTarget = displayTarget_;
    return p;
}

void TimeTableWindow::Draw(plat::DC& dc) {
    ComputeArea();
    // Laid out again on the DC that is drawn to, since the column widths come from that device's
    // text measures. The drawing returns the window title.
    LayoutTimetable(layout_, dc, font_);
    SetWindowText(DrawTimetableSections(layout_, dc, Paint()));
}

// The scroll bars are set before the drawing: a bar that appears or goes resizes the client area
// and remakes the back buffer, and the drawing starts again at the new size.
void TimeTableWindow::Redraw() {
    if (!IsWindow()) return;
    // A call that arrives while a drawing is under way just leaves a note in again_, and the outer
    // call starts over. Drawing here would use the buffer and layout the outer call is still
    // working with.
    if (redrawing_) {
        again_ = true;
        return;
    }
    redrawing_ = true;
    // The number of rounds is limited because a scroll bar can change the client size, which can
    // change the range and with it the bar once more.
    for (int round = 0; round < 4; ++round) {
        again_ = false;
        plat::Bitmap& b = BackBuffer();
        if (b.IsNull()) break;
        {
            // The measuring DC ends with this block, before the scroll bars can cause the back
            // buffer to be remade under it.
            plat::DC measure(b);
            ComputeArea();
            LayoutTimetable(layout_, measure, font_);
        }
        // A view with fewer columns or rows than the last one (another mode, a hidden section,
        // another display target, a larger window) takes the positions back into its range; an
        // area too small for one column (a minimised window) shows nothing and keeps them.
        if (layout_.columnsPerBand > 0) {
            // A thumb move to the present position changes nothing but applies the clamp.
            TimetableLayout::Scroll(layout_.h, kScrollThumbPosition, layout_.h.pos);
            TimetableLayout::Scroll(layout_.v, kScrollThumbPosition, layout_.v.pos);
        }
        const TimetableScroll* bars[2] = {&layout_.h, &layout_.v};
        for (int i = 0; i < 2; ++i) {
            plat::ScrollInfo info;
            info.nMax = bars[i]->max;
            // nPage is unsigned, so a negative column count would turn into a huge page; it is cut
            // to 0 first.
            info.nPage = static_cast<unsigned>(std::max(0, bars[i]->page));
            info.nPos = bars[i]->pos;
            SetScrollInfo(i == 0 ? plat::SB_HORZ : plat::SB_VERT, info);
        }
        // The size changed while the bars were set, so this layout is out of date and is not
        // drawn.
        if (again_) continue;
        // Fetched again rather than reusing b, since setting the bars may have replaced the
        // buffer.
        plat::Bitmap& buffer = BackBuffer();
        buffer.Fill(plat::RGB(255, 255, 255));
        plat::DC dc(buffer);
        Draw(dc);
        if (!again_) break;
    }
    redrawing_ = false;
    Invalidate(false);
}

// Dia 0 clears the selection. Without clearCell the station row stays selected, which lets the
// arrow keys walk along one row from dia to dia.
void TimeTableWindow::SelectDia(int dia, bool clearCell) {
    selectedDia_ = dia;
    if (clearCell) selectedTarget_ = 0;
    if (controller_) controller_->SetRouteDisplayDia(dia);
    // When a controller is there and the view manager knows this window, the redrawing is left to
    // the controller's call above; otherwise the window has to render itself.
    if (!controller_ || !vm_ || vm_->timetableWindow() != this) Render();
}

// The controller's edits work on its route-display dia (its route states, its undo point),
// which another window may have put on a dia of its own since this column was selected.
void TimeTableWindow::FollowSelection() {
    // Called right before an edit. Callers look the event up again afterwards, so that no event
    // pointer from before the switch is used.
    if (controller_ && selectedDia_ && controller_->routeDisplayDia() != selectedDia_)
        controller_->SetRouteDisplayDia(selectedDia_);
}

void TimeTableWindow::SelectCell(int target, int rowKind) {
    selectedTarget_ = target;
    selectedRowKind_ = rowKind;
    Render();
}

// Without strict the first event at the selected station is returned, whatever its kind. With
// strict the kind must match the selected row: for a stop with an arrival and a departure, the
// departure row skips the arrival and returns the second entry. A pass fits either time row, and
// no event fits the track row. The pointer leads into the dia's event list, so it should be used
// before that list can change.
DEvent* TimeTableWindow::FindSelectedEvent(bool strict) {
    if (!IsDiagramIndex(selectedDia_) || !selectedTarget_) return nullptr;
    for (DEvent* e = FirstDEvent(g_diagrams[selectedDia_].events); e && e->kind != DEV_END; ++e) {
        if (!IsRailIndex(e->rail) || g_rails[e->rail].target != selectedTarget_) continue;
        if (!strict) return e;
        const bool fits = (e->kind == DEV_DEPARTURE && selectedRowKind_ == kRowDeparture) ||
                          (e->kind == DEV_ARRIVAL && selectedRowKind_ == kRowArrival) ||
                          (e->kind == DEV_PASS && (selectedRowKind_ == kRowArrival || selectedRowKind_ == kRowDeparture));
        if (fits) return e;
    }
    return nullptr;
}

// The position counts for the two thumb codes alone; the other codes move from the present
// position, so their callers pass 0.
void TimeTableWindow::ScrollColumns(int code, int position) {
    TimetableLayout::Scroll(layout_.h, code, position);
    Render();
}

void TimeTableWindow::ScrollRows(int code, int position) {
    TimetableLayout::Scroll(layout_.v, code, position);
    Render();
}

void TimeTableWindow::ShowTrain(int dia) {
    // Returning early keeps the scroll positions when the dia is selected already.
    if (dia == selectedDia_) return;
    SelectDia(dia, true);
    int hpos = 0, vpos = 0;
    // The dia stays selected even when a filter or a hidden direction leaves it without a column;
    // just the scrolling is dropped.
    if (!layout_.PositionsOfDia(dia, &hpos, &vpos)) return;
    // The wished position can be negative or past the end, and the clamp in Scroll brings it into
    // range: -2 becomes 0.
    TimetableLayout::Scroll(layout_.h, kScrollThumbPosition, hpos);
    TimetableLayout::Scroll(layout_.v, kScrollThumbPosition, vpos);
    Render();
}

// Keeps at least one direction visible. Switching the down section off while the up section is
// hidden shows the up section instead, so the view changes sides and does not become empty.
void TimeTableWindow::ToggleSection(int* flag, int* other) {
    if (*flag) {
        *flag = 0;
        if (!*other) *other = 1;
    } else {
        *flag = 1;
    }
}

void TimeTableWindow::UpdateToolbarButtons() {
    const TimetableFlags& f = layout_.flags;
    if (!f.toolBar) return;
    // The direction buttons are worked out from both flags, so down = 1 and up = 0 presses the
    // first one and releases the other two.
    CheckToolBarButton(ID_TIMETABLE_DOWN_ONLY, f.down && !f.up);
    CheckToolBarButton(ID_TIMETABLE_UP_ONLY, f.up && !f.down);
    CheckToolBarButton(ID_TIMETABLE_BOTH_DIRECTIONS, f.down && f.up);
    CheckToolBarButton(ID_TIMETABLE_VIEW_PASS, f.pass != 0);
    CheckToolBarButton(ID_TIMETABLE_VIEW_SECOND, f.second != 0);
    CheckToolBarButton(ID_TIMETABLE_VIEW_COLON, f.colon != 0);
    CheckToolBarButton(ID_TIMETABLE_VIEW_DEAD_HEAD, f.deadHead != 0);
}

void TimeTableWindow::ShowToolbar() {
    ShowToolBar(layout_.flags.toolBar != 0);
    UpdateToolbarButtons();
}

// The window does not destroy itself here; closing is left to the main window that gets this
// message.
void TimeTableWindow::OnClose() { SendToMain(kMsgCloseTimetableWindow); }

void TimeTableWindow::OnKeyDown(unsigned vk, unsigned, unsigned) {
    const unsigned key = vk & 0xFF;
    // Digits and F2 end here and do not reach PassKey at the bottom, unlike other keys without a
    // case.
    if ((key >= '0' && key <= '9') || (key >= plat::VK_NUMPAD0 && key <= plat::VK_NUMPAD0 + 9) || key == 0x71)  // F2
        return;
    switch (key) {
        case plat::VK_TAB: ApplyAndRender(); return;
        case plat::VK_RETURN: {
            // The first lookup tests whether there is something to edit, so the controller's dia
            // is not switched for nothing; the second gives the event after a possible switch.
            if (FindSelectedEvent(true)) FollowSelection();
            DEvent* e = FindSelectedEvent(true);
            if (e && controller_ && ref_) diaedit::SetDepartureTimeAt(*controller_, selectedDia_, e, *ref_);
            return;
        }
        case plat::VK_ESCAPE: SelectDia(0, true); return;
        // A selected departure goes to MakePassAt, and an arrival or a pass to MakeStandardStopAt,
        // so pressing the key again can turn the stop back. Without a fitting event the key is
        // passed on.
        case plat::VK_SPACE: {
            if (FindSelectedEvent(true)) FollowSelection();
            DEvent* e = FindSelectedEvent(true);
            if (!e || !controller_ || !ref_) break;
            // The stop edits of the dia edit window, with their refusals and what follows an edit.
            if (e->kind == DEV_DEPARTURE) diaedit::MakePassAt(*controller_, selectedDia_, e, *ref_);
            else diaedit::MakeStandardStopAt(*controller_, selectedDia_, e, *ref_);
            controller_->RedrawAllViews();
            Render();
            return;
        }
        case plat::VK_LEFT:
        case plat::VK_RIGHT:
            // With a selection the arrows change the dia, otherwise they scroll the columns. The
            // neighbours are taken from the dias in use, so one without a column can be reached,
            // and beyond either end the result 0 clears the selection.
            if (selectedDia_) {
                const int d = key == plat::VK_LEFT ? TimetableLayout::PreviousDia(selectedDia_) : TimetableLayout::NextDia(selectedDia_);
                SelectDia(d, false);
            } else {
                ScrollColumns(key == plat::VK_LEFT ? kScrollLineUp : kScrollLineDown, 0);
            }
            return;
        case plat::VK_UP: ScrollRows(kScrollLineUp, 0); return;
        case plat::VK_DOWN: ScrollRows(kScrollLineDown, 0); return;
        default: break;
    }
    PassKey(vk);
}

void TimeTableWindow::OnLButtonDown(unsigned, plat::Point p) {
    int section = kSectionDown;
    // Outside the drawn columns dia is 0, and target and kind are then 0 too. The section is set
    // just on a hit, and it picks the row map for the lookups that follow.
    const int dia = layout_.DiaAtPoint(p.x, p.y, &section);
    const int target = dia ? layout_.RowTargetAt(section, p.y) : 0;
    const int kind = dia ? layout_.RowKindAt(section, p.y) : 0;
    // Handled before anything touches the selection, so a click on a station name leaves the
    // selected dia as it is.
    if (p.x < layout_.areaLeft + layout_.stationColumnWidth) {
        OpenStationDialogAt(p.y);
        return;
    }
    // A hit in a dia's column at a height without a station row, such as the train number or type,
    // opens the dia settings.
    const bool header = dia && target == 0;
    // Choosing another column selects the dia without a cell; a further click in that column picks
    // the cell. A click on empty space has dia 0 and clears the selection.
    if (selectedDia_ && selectedDia_ != dia) {
        SelectDia(dia, true);
        SelectCell(0, 0);
        if (header && controller_ && ref_) controller_->EditDiaSettings(dia, *ref_);
        return;
    }
    if (selectedDia_ && selectedDia_ == dia) {
        // A second click on the selected track cell moves the stop to the sibling track.
        if (target && target == selectedTarget_ && kind == kRowTrack && kind == selectedRowKind_) {
            // The lookup is not strict here because a strict one finds no event for the track row.
            if (FindSelectedEvent(false)) FollowSelection();
            DEvent* e = FindSelectedEvent(false);
            if (e && controller_) {
                diaedit::SwitchToSiblingTrack(*controller_, e);
                return;
            }
        }
        if (header) {
            if (controller_ && ref_) controller_->EditDiaSettings(dia, *ref_);
        } else {
            SelectCell(target, kind);
        }
        return;
    }
    SelectDia(dia, true);
    if (header && controller_ && ref_) controller_->EditDiaSettings(dia, *ref_);
}

// A station name: the target drawn at that height, in the section above or below the boundary.
void TimeTableWindow::OpenStationDialogAt(int y) {
    // The click lies left of the columns, so DiaAtPoint cannot name the section and the boundary
    // between the two has to decide it.
    const int section = y < layout_.sectionBoundary ? kSectionDown : kSectionUp;
    const int target = layout_.RowTargetAt(section, y);
    if (!IsTargetIndex(target)) return;
    StationDialog dialog(this, 0, target, vm_);
    int answer;
    {
        // The busy hold ends with this block, so the lock is released before the views are
        // redrawn.
        BusyHold hold(g_busyLock, kKindTimetableWindow);
        answer = dialog.DoModal();
    }
    if (answer != plat::IDOK) return;
    if (controller_) controller_->RedrawAllViews();
    else Render();
}

void TimeTableWindow::OnRButtonDown(unsigned, plat::Point p) {
    std::unique_ptr<plat::Menu> menu = plat::Menu::CreatePopupMenu();
    if (selectedDia_) {
        // Just the selected column offers the edit entry. A right click elsewhere clears the
        // selection, and the menu then has no entries.
        if (layout_.DiaAtPoint(p.x, p.y) == selectedDia_) {
            menu->AppendMenu(plat::MF_STRING, ID_TIMETABLE_OPEN_DIA_EDIT, "ダイヤ編集ウインドウ(&C)");
            menu->AppendMenu(plat::MF_SEPARATOR, 0, "");
        } else {
            SelectDia(0, true);
        }
    }
    const plat::Point s = ClientToScreen(p);
    menu->TrackPopupMenu(plat::TPM_RIGHTBUTTON, s.x, s.y, this);
}

bool TimeTableWindow::OnMouseWheel(unsigned flags, short delta, plat::Point) {
    // One wheel event moves a whole page whatever the size of delta, as its sign alone is used.
    // With Shift the columns move instead of the rows.
    const int code = delta < 0 ? kScrollPageDown : kScrollPageUp;
    if (flags & plat::MK_SHIFT) ScrollColumns(code, 0);
    else ScrollRows(code, 0);
    return true;
}

// The marks are read from the flags each time a popup opens, so menu and view agree however a flag
// was changed.
void TimeTableWindow::OnInitMenuPopup(plat::Menu& popup, unsigned, bool) {
    const TimetableFlags& f = layout_.flags;
    auto check = [&](int id, int on) { popup.CheckMenuItem(static_cast<unsigned>(id), on ? plat::MF_CHECKED : plat::MF_UNCHECKED); };
    check(ID_TIMETABLE_VIEW_DOWN, f.down);
    check(ID_TIMETABLE_VIEW_UP, f.up);
    for (const FlagCommand& c : kFlagCommands) check(c.id, f.*c.flag);
    check(ID_TIMETABLE_TOOLBAR, f.toolBar);
}

bool TimeTableWindow::OnCommand(unsigned id, int) {
    TimetableFlags& f = layout_.flags;
    const int cmd = static_cast<int>(id);
    // The plain toggles are answered from the table before the switch, which is why they have no
    // case below.
    for (const FlagCommand& c : kFlagCommands)
        if (cmd == c.id) {
            f.*c.flag = !(f.*c.flag);
            if (c.toolbar) UpdateToolbarButtons();
            Render();
            return true;
        }
    // Cases that leave with break have changed a direction and share the button update and
    // rendering at the end; the others do their own redrawing and return.
    switch (cmd) {
        case ID_TIMETABLE_VIEW_DOWN: ToggleSection(&f.down, &f.up); break;
        case ID_TIMETABLE_VIEW_UP: ToggleSection(&f.up, &f.down); break;
        case ID_TIMETABLE_DOWN_ONLY:
            // The wanted direction is switched on before the other goes off. From up alone: down
            // becomes 1, then up becomes 0, and ToggleSection finds down still visible and changes
            // nothing more.
            if (!f.down) ToggleSection(&f.down, &f.up);
            if (f.up) ToggleSection(&f.up, &f.down);
            break;
        case ID_TIMETABLE_UP_ONLY:
            if (!f.up) ToggleSection(&f.up, &f.down);
            if (f.down) ToggleSection(&f.down, &f.up);
            break;
        case ID_TIMETABLE_BOTH_DIRECTIONS:
            if (!f.down) ToggleSection(&f.down, &f.up);
            if (!f.up) ToggleSection(&f.up, &f.down);
            break;
        case ID_TIMETABLE_COLUMN_PAGE_LEFT: ScrollColumns(kScrollPageUp, 0); return true;
        case ID_TIMETABLE_COLUMN_LEFT: ScrollColumns(kScrollLineUp, 0); return true;
        case ID_TIMETABLE_COLUMN_RIGHT: ScrollColumns(kScrollLineDown, 0); return true;
        case ID_TIMETABLE_COLUMN_PAGE_RIGHT: ScrollColumns(kScrollPageDown, 0); return true;
        case ID_TIMETABLE_ROW_PAGE_UP: ScrollRows(kScrollPageUp, 0); return true;
        case ID_TIMETABLE_ROW_UP: ScrollRows(kScrollLineUp, 0); return true;
        case ID_TIMETABLE_ROW_DOWN: ScrollRows(kScrollLineDown, 0); return true;
        case ID_TIMETABLE_ROW_PAGE_DOWN: ScrollRows(kScrollPageDown, 0); return true;
        // Wrapped here: without any display target the first one stays.
        case ID_TIMETABLE_NEXT_TARGET:
            // Steps round the list: with 3 display targets, index 2 is followed by 0, and the
            // previous command leads from 0 to 2.
            displayTarget_ = displayTarget_ + 1 < g_dModeCount ? displayTarget_ + 1 : 0;
            ApplyAndRender();
            return true;
        case ID_TIMETABLE_PREVIOUS_TARGET:
            displayTarget_ = displayTarget_ > 0 ? displayTarget_ - 1 : std::max(0, g_dModeCount - 1);
            ApplyAndRender();
            return true;
        case ID_TIMETABLE_SWITCH_TARGET: {
            // The controller counts display targets from 1 and this window from 0, so the index is
            // shifted on the way in and back. A refused change keeps the old one.
            int index = displayTarget_ + 1;
            if (controller_ && ref_ && controller_->SwitchDisplayTarget(&index, *ref_)) displayTarget_ = index - 1;
            ApplyAndRender();
            return true;
        }
        case ID_TIMETABLE_FONT_SETTING:
            if (EditFontSpec(&font_, kKindTimetableWindow, this)) ApplyAndRender();
            return true;
        case ID_TIMETABLE_TOOLBAR:
            f.toolBar = !f.toolBar;
            ShowToolbar();
            // The area top depends on the tool bar, so it is computed again before the view is
            // rendered.
            ReadDisplayArea();
            ApplyAndRender();
            return true;
        case ID_TIMETABLE_PAPER_SETTING: {
            BusyHold hold(g_busyLock, kKindTimetableWindow);
            plat::PrintDialog(this, printer_, true).DoModal();
            return true;
        }
        case ID_TIMETABLE_PRINT: OnFilePrint(); return true;
        case ID_TIMETABLE_EXPORT_HTML: RunExportDialog(); return true;
        case ID_TIMETABLE_OPEN_EXPORT_FOLDER: ShellOpenFile(HtmlFolder().c_str()); return true;
        case ID_TIMETABLE_OPEN_DIA_EDIT:
            // The command counts as handled even when the program is busy, so it is not offered to
            // another handler.
            if (g_busyLock && !g_busyLock->CheckNotBusy(WindowHandle())) return true;
            // The edit window is opened through the controller when this window has no link to
            // one, and its pointer is fetched afterwards. It may still be null, which the next
            // test allows for.
            if (!diaEdit_ && controller_) {
                controller_->OpenDiaEditWindow();
                diaEdit_ = controller_->diaEditWindow();
            }
            // The dia edit window keeps its place when it edits this dia already.
            if (diaEdit_) diaEdit_->ShowDia(selectedDia_);
            if (controller_) controller_->RedrawAllViews();
            else Render();
            return true;
        case ID_TIMETABLE_BASE_STATION: RunBaseStationDialog(); return true;
        case ID_TIMETABLE_FIRST_ARRIVAL: RunFirstArrivalDialog(); return true;
        case ID_TIMETABLE_PRINT_PAGE_SETTING:
        case ID_TIMETABLE_DISPLAY_PAGE_SETTING: {
            const int kind = cmd == ID_TIMETABLE_PRINT_PAGE_SETTING ? kPagePrint : kPageDisplay;
            CopyFigureDialog dialog(this, kind, GetOperationWindowSettings().iniFile);
            int answer;
            {
                BusyHold hold(g_busyLock, kKindTimetableWindow);
                answer = dialog.DoModal();
            }
            if (answer != plat::IDOK) return true;
            // Just the display margins are held in margins_; the print margins are read when
            // printing starts.
            if (kind == kPageDisplay) ReadDisplayArea();
            ApplyAndRender();
            return true;
        }
        case ID_TIMETABLE_LINE_COLOR: {
            int answer;
            {
                BusyHold hold(g_busyLock, kKindTimetableWindow);
                answer = LineColorDialog(styles_, 3, this).DoModal();
            }
            if (answer != plat::IDOK) return true;
            if (controller_) {
                // The dialog worked on styles_ itself, so a redraw is enough to show the new
                // colours.
                controller_->RedrawAllViews();
            } else {
                Render();
            }
            return true;
        }
        default: return false;
    }
    UpdateToolbarButtons();
    Render();
    return true;
}

bool TimeTableWindow::OnFilePrint() {
    // Printing switches the single row of columns off, so the user's choice is put back
    // afterwards, whichever way the printing ends.
    const int savedW = width_, savedH = height_, savedX = layout_.flags.xAxis;
    int mm[4];
    ReadMargins(kPagePrint, mm);
    int answer;
    {
        BusyHold hold(g_busyLock, kKindTimetableWindow);
        answer = plat::PrintDialog(this, printer_).DoModal();
    }
    bool printed = false, unfinished = false;
    if (answer == plat::IDOK) {
        plat::PrintDC dc(printer_);
        // When the document cannot be started the layout has not been touched yet, so the message
        // is all there is to do.
        if (dc.StartDoc("時刻表印刷") <= 0) {
            plat::MessageBox(WindowHandle(), "印刷が開始できませんでした。\n", "プリント失敗", plat::MB_OK);
        } else {
            // Both settings make Layout wrap the columns into bands, since paper cannot be
            // scrolled sideways.
            layout_.printing = true;
            layout_.flags.xAxis = 0;
            const int w = dc.GetDeviceCaps(plat::PHYSICALWIDTH), h = dc.GetDeviceCaps(plat::PHYSICALHEIGHT);
            // Pixels per millimetre, from 25.4 mm to the inch: at 600 dpi a margin of 10 mm
            // becomes 236 pixels.
            const double dx = dc.GetDeviceCaps(plat::LOGPIXELSX) / 25.4, dy = dc.GetDeviceCaps(plat::LOGPIXELSY) / 25.4;
            // Set directly instead of through ComputeArea, which would put the window's size and
            // pixel margins in place of the paper's.
            layout_.clientWidth = w;
            layout_.clientHeight = h;
            layout_.areaLeft = static_cast<int>(dx * mm[0]);
            layout_.areaTop = static_cast<int>(dy * mm[2]);
            layout_.areaRight = w - static_cast<int>(dx * mm[1]);
            layout_.areaBottom = h - static_cast<int>(dy * mm[3]);
            // Measured on the printer DC, because its text sizes differ from those of the screen.
            LayoutTimetable(layout_, dc, font_);
            DrawTimetableSections(layout_, dc, Paint(), &dc);
            // Cleared before the screen is rendered again, or the screen layout would go on using
            // the printing rules.
            layout_.printing = false;
            printed = dc.EndDoc() > 0;
            unfinished = !printed;
        }
    }
    width_ = savedW;
    height_ = savedH;
    layout_.flags.xAxis = savedX;
    // Done after a cancelled dialog as well; after a print it replaces the paper layout with one
    // for the screen.
    ApplyAndRender();
    // A document that did not reach the printer whole is told, not taken for printed.
    if (unfinished) plat::MessageBox(WindowHandle(), "印刷を終了できませんでした。\n", "プリント失敗", plat::MB_OK);
    return printed;
}

bool TimeTableWindow::CopyToClipboard() {
    // The picture has the size of the window and uses the area and scroll positions of the last
    // drawing, so it shows the part of the table now in view.
    plat::SvgDC dc(width_, height_);
    LayoutTimetable(layout_, dc, font_);
    DrawTimetableSections(layout_, dc, Paint());
    const bool ok = plat::SetClipboardMetafile(dc.Close());
    // The layout was just measured on the picture's DC, so the screen needs its own again even
    // when the copy failed.
    Render();
    return ok;
}

std::string& TimeTableWindow::HtmlFolder() {
    // The folder chosen in the dialog stays for the rest of the run, not in Path.ini.
    static std::string folder;
    static bool set = false;
    // The folder table is read on the first call alone; a later change there has no effect on this
    // value. The reference lets the export dialog write its choice straight into it, and it is
    // shared by the windows opened later.
    if (!set) {
        folder = g_folderTable[kFolderExportHtml];
        set = true;
    }
    return folder;
}

namespace {
// The lock is given back when the dialog closes, so the caller's export or redraw starts without
// it.
int ModalUnderLock(plat::Dialog& dialog) {
    BusyHold hold(g_busyLock, kKindTimetableWindow);
    return dialog.DoModal();
}
}  // namespace

int TimeTableWindow::RunExportDialog() {
    StationTimetableExportDialog dialog(this, Ini() ? Ini() : "");
    dialog.SetFolder(HtmlFolder());
    // Cancelling leaves the remembered folder as it was and gives 0; otherwise the result is the
    // number of pages written.
    if (ModalUnderLock(dialog) != plat::IDOK) return 0;
    dialog.GetFolder(&HtmlFolder());
    StationHtmlOptions o;
    dialog.GetOptions(&o.doubleTable, &o.smallFontType, &o.smallFontFor, &o.viewTypePos, &o.viewForPos);
    return ExportStationTimetables(HtmlFolder(), o);
}

int TimeTableWindow::RunBaseStationDialog() {
    BaseStationDialog dialog(this);
    dialog.SetBaseTarget(g_diaSetting.base_target);
    if (ModalUnderLock(dialog) != plat::IDOK) return 0;
    // The base station belongs to the dia settings shared by the views, not to this window, which
    // is why the data is marked as modified.
    g_diaSetting.base_target = dialog.GetBaseTarget();
    MarkDataModified(1);  // the base station is saved with the dia settings
    ApplyAndRender();
    return 1;
}

int TimeTableWindow::RunFirstArrivalDialog() {
    FirstArrivalExtractDialog dialog(this);
    // The two stations are kept in the window, so the dialog opens with the last choice. They are
    // replaced just on OK.
    dialog.SetTargets(firstArrivalStart_, firstArrivalEnd_);
    if (ModalUnderLock(dialog) != plat::IDOK) return 0;
    dialog.GetTargets(&firstArrivalStart_, &firstArrivalEnd_);
    // The search clears every dia's mark before it sets the new ones.
    SearchTimetableRoute(firstArrivalStart_, firstArrivalEnd_);
    // The marks sit on the dias themselves, so other views can be affected and are redrawn through
    // the controller where there is one.
    if (controller_) controller_->RedrawAllViews();
    else Render();
    return 1;
}

int TimeTableWindow::ExportStationTimetables(const std::string& folder, const StationHtmlOptions& o) {
    // An empty folder name or one that cannot be created ends the export before the lock is taken,
    // with 0 files.
    if (folder.empty() || !plat::CreateFolders(folder.c_str())) return 0;
    BusyHold hold(g_busyLock, kKindTimetableWindow);
    // Works from the present layout, so the pages follow the dias and stations now shown. The
    // directions are independent: if the down pages fail, the up pages are still written.
    const int down = WriteStationTimetableHtml(layout_, styles_, folder, o, true, WindowHandle());
    const int up = WriteStationTimetableHtml(layout_, styles_, folder, o, false, WindowHandle());
    // A failed direction returns -1 and counts as 0, so that it does not take away from the other:
    // -1 and 3 give 3.
    return (down > 0 ? down : 0) + (up > 0 ? up : 0);
}

TimeTableWindow* OpenTimetableWindow(plat::Window* mainWindow, ViewManager* vm) {
    auto* w = new TimeTableWindow(mainWindow, vm);
    // Registered after the constructor has finished, so the view manager does not know the window
    // while it is being built. The destructor takes the entry back.
    if (vm) vm->SetTimetableWindow(w);
    return w;
}

}  // namespace views
