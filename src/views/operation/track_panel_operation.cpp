// The dispatcher's mouse and keys on a track panel: levers and buttons, points and their modes,
// rail information, the panel copy.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "dialogs/rail_info_dialog.h"
#include "dialogs/station_dialog.h"
#include "model/detail.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dc.h"
#include "services/busy_lock.h"
#include "services/child_windows.h"
#include "services/main_window_messages.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/interlocking_messages.h"
#include "sim/point_control.h"
#include "sim/route_requests.h"
#include "sim/simulation_control.h"
#include "views/common/shared_keys.h"
#include "views/operation/message_window.h"
#include "views/operation/track_panel_rows.h"
#include "views/operation/track_panel_view.h"

namespace {

// Turns mouse clicks and keys on one panel into work on levers, points, rows, labels and dialogs.
// Each click is matched to an item by the hit tests of layout_, in a fixed order where an earlier
// match can use the click up. Setting a route takes two clicks, and selectedLever_ holds the rail
// of the chosen lever between them. A right click stores what lies under it in the context fields
// before the menu opens, since OnCommand reads the target from there. What a click or key means
// also depends on g_panelMode, which is global and not kept per panel.
void Post(const char* text) {
    if (g_messageList) g_messageList->AddMessage(text);
}

// Indexed by a point's controlMode, 0 to 5, so the order of the texts must follow the mode
// numbers, and a new mode needs both a text here and a wider cycle in OnLButtonDown.
const char* const kPointModeTexts[6] = {
    "ポイントが手動制御に設定されました。", "ポイントが復位制御に設定されました。",
    "ポイントが要求制御に設定されました。", "ポイントが通知制御に設定されました。",
    "ポイントが順序制御に設定されました。", "ポイントが併用制御に設定されました。",
};
// Indexed by a lever's controlMode, 0 to 2, under the same rule as the point texts.
const char* const kLeverModeTexts[3] = {
    "進路が手動制御に設定されました。",
    "進路が復位制御に設定されました。",
    "進路が要求制御に設定されました。",
};

bool Ctrl(unsigned flags) { return (flags & plat::MK_CONTROL) != 0; }

// Keys the panel does not take go to the shell's shared handler.
void HandleSharedKey(ViewManager* manager, unsigned vk, void* window) {
    if (manager) ForwardSharedKey(*manager, vk, static_cast<plat::Window*>(window));
}

}  // namespace

// True means the click is used up and the caller must return at once. That happens while the busy
// lock is held, and also during a fast simulation, where the click only asks the manager to finish
// it and does nothing to the item under the mouse.
bool DisplayView::Refused() {
    if (g_busyLock && !g_busyLock->CheckNotBusy(Handle())) return true;
    if (IsFastSimulating()) {
        if (manager_) manager_->FinishFastSimulation(Handle());
        return true;
    }
    return false;
}

// The interlocking may have been switched off (on the main window) while a lever was chosen: no
// lever is worked then, and a button clicked where it is no longer drawn would set a route whose
// locks hold the points.
void DisplayView::DropLeverWithoutInterlocking() {
    if (selectedLever_ && !g_mapSetting.UseInterlocking) selectedLever_ = 0;
}

// The numbered stages run in order and several of them return. A stage that does not return lets
// the same click reach the later ones, so moving a stage changes which item wins where items
// overlap.
void DisplayView::OnLButtonDown(unsigned flags, plat::Point p) {
    if (Refused()) return;
    ClearTypedCommand();
    DropLeverWithoutInterlocking();
    const int x = p.x, y = p.y;
    // 4. A selected lever waits for its button.
    if (selectedLever_) {
        // Both numbers passed to RequestRoute are rails, the one carrying the lever and the one
        // carrying the button. The selection is dropped whatever becomes of the request, so the
        // next click starts afresh.
        if (int button = layout_.HitTestButton(x, y)) {
            RequestRoute(selectedLever_, button, nullptr, 0, 1);
            selectedLever_ = 0;
            RequestRedrawAll();
            return;
        }
        // A second click on the chosen lever takes the choice back. A click that hits neither this
        // lever nor a button keeps the choice and goes on to the stages below.
        if (layout_.HitTestLever(x, y) == selectedLever_) {
            selectedLever_ = 0;
            RequestRedrawAll();
            return;
        }
    }
    // 5. Row editing and rail information.
    if (g_panelMode == kPanelRowPause) {
        PickBreak(x);
    } else if (g_panelMode == kPanelRowPosition) {
        SetRowOrigin(p);
        // The point boxes depend on the row origins, so they are built again before the next hit
        // test uses them.
        layout_.BuildPointBoxes();
        RequestRedrawAll();
    } else if (g_panelMode == kPanelRailInfo) {
        // The highlighted rail is passed as the excluded one, which lets a click pick another rail
        // at the same spot. A miss gives 0 and keeps the present highlight.
        if (int r = layout_.HitTestRail(x, y, highlightedItem_)) highlightedItem_ = r;
        RequestRedrawAll();
        return;
    }
    // 6. A point label being placed. Data loaded since may no longer hold the point: then
    // nothing is pending.
    if (placingPointLabel_ && !IsPointIndex(placingPointLabel_)) placingPointLabel_ = 0;
    if (placingPointLabel_) {
        Point& pt = g_points[placingPointLabel_];
        // The scroll offset is taken off first and the scale undone after. With offsetX -200,
        // scaleX 8192 and a click at x 300, the distance is 500 pixels and px becomes 500 * 4096 /
        // 8192 = 250 panel units.
        int px = layout_.ToPanelX(x - layout_.offsetX), py = layout_.ToPanelY(y - layout_.offsetY);
        // A label that belongs to a row is stored relative to that row's shift and origin, so both
        // are taken off here. The row index is checked before g_rows is read.
        if (pt.labelRow != 0 && g_panelMode != kPanelRowPause && IsRowIndex(pt.labelRow)) {
            px -= g_rows[pt.labelRow].shiftX + g_rows[pt.labelRow].originX;
            py -= g_rows[pt.labelRow].shiftY + g_rows[pt.labelRow].originY;
        }
        pt.labelX = px;
        pt.labelY = py;
        placingPointLabel_ = 0;
        MarkDataModified(1);  // the label position is saved with the map
        layout_.BuildPointBoxes();
        RequestRedrawAll();
        return;
    }
    // 7. The train information window takes the train.
    bool handled = false;
    if (trainInfo_) {
        // Taking the train does not end the click: a lever or point under the label is still
        // worked below. The flag only holds back the station dialog and the refusal at the end.
        if (int t = layout_.HitTestTrainLabel(x, y)) {
            trainInfo_->AddTrain(t);
            handled = true;
        }
    }
    const bool interlocking = g_mapSetting.UseInterlocking != 0;
    // Without a dia-edit window the click works the railway itself: levers when interlocking is
    // used, otherwise points directly. With the window open, a point click goes to its SwitchPoint
    // instead and levers are not tested.
    if (!diaEdit_) {
        if (interlocking) {
            // While a lever waits for its button no other lever can be chosen, released or have
            // its mode changed; leverRail stays 0 and the click passes on.
            const int leverRail = selectedLever_ ? 0 : layout_.HitTestLever(x, y);
            if (leverRail) {
                RouteLever& lever = g_routeLevers[g_rails[leverRail].routeLever];
                if (!Ctrl(flags)) {
                    // The twin rail may be missing, so each test checks the pointer first. Either
                    // a route set from the twin's lever or one ending at the twin's button counts
                    // as an opposing route and refuses the click.
                    const Rail* twin = RailAt(g_rails[leverRail].twinRail);
                    const bool twinLever = twin && IsRouteLeverIndex(twin->routeLever) &&
                                           LeverHasRoute(g_routeLevers[twin->routeLever]);
                    const bool twinButton =
                        twin && IsRouteButtonIndex(twin->routeButton) && g_routeButtons[twin->routeButton].lever != 0;
                    if (twinLever || twinButton) {
                        ReportRefusal("指定された発点は競合する対向進路が設定されています。");
                    } else if (!LeverHasRoute(lever)) {
                        // Choosing the lever sets nothing yet; the route is requested by a later
                        // click on a button.
                        selectedLever_ = leverRail;
                    } else if (int t = FindTrainInLeverRoute(g_rails[leverRail].routeLever)) {
                        ReportRefusal(plat::Format("%s編成が進路内に存在します。", g_trains[t].displayName).c_str());
                    } else {
                        ReleaseRoute(g_rails[leverRail].routeLever);
                        lever.retryTime = 0;  // cancelled by hand: no longer wanted
                    }
                } else {
                    // Steps 0, 1, 2 and back to 0. A value outside 0 to 2 also restarts at 0,
                    // which keeps the index into kLeverModeTexts valid.
                    lever.controlMode = (lever.controlMode >= 0 && lever.controlMode < 2) ? lever.controlMode + 1 : 0;
                    MarkDataModified(0);  // before a start the mode is saved with the map
                    Post(kLeverModeTexts[lever.controlMode]);
                }
                RequestRedrawAll();
                return;
            }
        } else if (int pt = layout_.HitTestPoint(x, y, 0)) {
            Point& point = g_points[pt];
            if (Ctrl(flags)) {
                // Steps 0 to 5 and back to 0; a value out of range restarts at 0, so the text
                // index below stays valid. savedMode is set to the same value so that the two
                // agree after a change by hand.
                point.controlMode = (point.controlMode >= 0 && point.controlMode < 5) ? point.controlMode + 1 : 0;
                point.savedMode = point.controlMode;
                MarkDataModified(0);  // before a start the mode is saved with the map
                Post(kPointModeTexts[point.controlMode]);
            } else {
                OperatePoint(pt, 1, 0, 0);
            }
            RequestRedrawAll();
        }
    } else if (int pt = layout_.HitTestPoint(x, y, 0)) {
        diaEdit_->SwitchPoint(pt);
        diaEdit_->Redraw();
        RequestRedrawAll();
        // The dia-edit window took the point: it is not refused as a hand throw as well.
        handled = true;
    }
    // 10.
    if (handled) return;
    if (!g_simStarted) {
        // The hit test names the box; the dialog edits the station the box belongs to.
        if (int box = layout_.HitTestStationDraw(x, y, 0)) {
            OpenStationDialog(g_stationDraws[box].station);
            return;
        }
    }
    // Reached only when nothing above used the click up. Points are not thrown by hand under
    // interlocking, and when the marks are hidden (interView 0) the message also says to turn
    // their display on, since the lever cannot be seen.
    if (interlocking && layout_.HitTestPoint(x, y, 0)) {
        ReportRefusal(options_.interView == 0
                          ? "指定されたポイントは操作出来ません。継電連動装置表示を有効にして、発点てこを操作して下さい。"
                          : "指定されたポイントは操作出来ません。発点てこを操作して下さい。");
    }
}

// A right click first serves as cancel: it drops a chosen lever or a label being placed and then
// opens no menu.
void DisplayView::OnRButtonDown(unsigned, plat::Point p) {
    if (Refused()) return;
    ClearTypedCommand();
    lastRightClick_ = p;
    // All targets are cleared before the early returns, so no command can act on an item left over
    // from an earlier click.
    contextTrain_ = contextPoint_ = contextLeverRail_ = contextLeverButtonRail_ = contextButtonRail_ = 0;
    DropLeverWithoutInterlocking();
    if (selectedLever_) {
        selectedLever_ = 0;
        RequestRedrawAll();
        return;
    }
    if (g_panelMode == kPanelRowPause || g_panelMode == kPanelRowPosition) {
        NextRow();
        // The scroll extent takes in the origin of the current row, so the ranges are worked out
        // again once NextRow has moved on.
        layout_.ApplyScrolls();
        UpdateCaption();
        Redraw();
    }
    if (placingPointLabel_) {
        placingPointLabel_ = 0;
        RequestRedrawAll();
        return;
    }
    contextTrain_ = layout_.HitTestTrainLabel(p.x, p.y);
    if (!g_mapSetting.UseInterlocking) {
        // Every point is tested here, not just one hit. Where boxes overlap, the dia-edit window
        // switches each point holding the pixel, while without it contextPoint_ ends as the
        // highest number among them.
        for (int pt = 1; IsPointIndex(pt); ++pt) {
            if (!layout_.PointBoxHolds(pt, p.x, p.y)) continue;
            if (diaEdit_) {
                diaEdit_->SwitchPoint(pt);
                diaEdit_->Redraw();
                RequestRedrawAll();
            } else {
                contextPoint_ = pt;
            }
        }
    } else {
        contextLeverRail_ = layout_.HitTestLever(p.x, p.y);
        contextLeverButtonRail_ = layout_.HitTestLeverButton(p.x, p.y);
        contextButtonRail_ = layout_.HitTestButton(p.x, p.y);
    }
    std::unique_ptr<plat::Menu> menu = BuildContextMenu();
    if (!menu || !menu->GetSubMenu(0)) return;
    // The clock runs on while the menu is open, and a coupling then deletes a train and moves the
    // trains behind it down one number: the train clicked is found again by its leading unit,
    // whose number stays, so the order goes to it and not to the train now under its old number.
    views::PopupTrain clicked;
    clicked.Pick(contextTrain_);
    plat::Point at = hasWindow_ ? ClientToScreen(p) : p;
    // With TPM_RETURNCMD the menu hands back the chosen id and sends no command message, so it is
    // passed to OnCommand below. It is 0 when the menu is closed without a choice.
    const int command = menu->GetSubMenu(0)->TrackPopupMenu(plat::TPM_RIGHTBUTTON | plat::TPM_RETURNCMD, at.x, at.y, this);
    contextTrain_ = clicked.Now();
    if (command > 0) OnCommand(static_cast<unsigned>(command), 0);
}

void DisplayView::OnLButtonDblClk(unsigned, plat::Point p) {
    if (g_busyLock && !g_busyLock->CheckNotBusy(Handle())) return;
    ClearTypedCommand();
    if (g_panelMode == kPanelRailInfo) {
        // Nothing is excluded here, unlike in the single click, so the rail under the mouse is
        // taken even when it is already highlighted.
        if (int r = layout_.HitTestRail(p.x, p.y, 0)) highlightedItem_ = r;
        RequestRedrawAll();
        OpenRailInfoDialog();
        return;
    }
    const int t = layout_.HitTestTrainLabel(p.x, p.y);
    if (!t) return;
    // A started train runs its dia with a minus sign; the dia itself is the absolute value.
    const int dia = std::abs(g_trains[t].diagram);
    if (IsDiagramIndex(dia)) {
        if (!g_simStarted)
            Post(plat::Format("%s編成の初期ダイヤ%sを編集できます。", g_trains[t].displayName,
                              g_diagrams[dia].trainNumber)
                     .c_str());
        void* main = manager_ ? manager_->owner() : nullptr;
        if (!diaEdit_) SendWindowMessage(main, kMsgOpenDiaEditWindow);
        // diaEdit_ is read again because the message above may have opened the window. If this
        // panel still has none, the manager's window is used, and with neither the dia is not
        // shown.
        DiaEditWindowBase* edit = diaEdit_ ? diaEdit_ : (manager_ ? manager_->diaEditWindow() : nullptr);
        if (edit) {
            edit->ShowDia(dia);
            edit->Redraw();
        }
        SendWindowMessage(main, kMsgShowEditedDia);
    }
    // The board window gets the train even when its dia number is not valid.
    if (board_) board_->SetTrain(t);
}

// The busy lock is held for as long as the dialog runs. The details are copied back only when it
// ends with 1, the value of IDOK, so a cancel leaves g_detailTable as it was.
void DisplayView::OpenRailInfoDialog() {
    if (!IsRailIndex(highlightedItem_)) return;
    RailInfoDialog dialog(hasWindow_ ? this : nullptr, highlightedItem_);
    if (g_detailTable) dialog.SetDetails(*g_detailTable);
    BusyHold hold(g_busyLock, owner_.second ? owner_.second : kKindDisplayWindow);
    if (dialog.DoModal() == 1 && g_detailTable) dialog.GetDetails(g_detailTable);
}

// Before a start the stations can be edited from their boxes; every view shows the result.
void DisplayView::OpenStationDialog(int station) {
    StationDialog dialog(hasWindow_ ? this : nullptr, station, 0, manager_);
    int result;
    {
        BusyHold hold(g_busyLock, owner_.second ? owner_.second : kKindDisplayWindow);
        result = dialog.DoModal();
    }
    if (result == plat::IDOK && manager_) manager_->RedrawAllViews();
}

// ---- keys -------------------------------------------------------------------------------------

void DisplayView::RailInfoStep(unsigned vk) {
    Rail* r = RailAt(highlightedItem_);
    if (!r) return;
    if (vk == plat::VK_LEFT || vk == plat::VK_RIGHT) {
        // The links are chosen by which end is drawn further left. With drawX1 100 and drawX2 200,
        // Left follows nextRail and Right follows prevRail; with the ends swapped, so are the
        // links.
        const bool firstSmaller = r->drawX1 < r->drawX2;  // map x of the ends
        int link;
        if (vk == plat::VK_LEFT)
            link = firstSmaller ? r->nextRail : r->prevRail;
        else
            link = r->drawX1 <= r->drawX2 ? r->prevRail : r->nextRail;
        // A link can carry a minus sign, so only its size is used as the rail number. If that is
        // no valid rail, the highlight stays.
        link = std::abs(link);
        if (IsRailIndex(link)) highlightedItem_ = link;
        return;
    }
    // Up or Down: the nearest rail above or below that is not this track or linked to it.
    const bool up = vk == plat::VK_UP;
    // Twice the height of the rail's middle. Comparing sums avoids halving, and a rail at equal
    // height stays a candidate for both Up and Down.
    const int sum = r->drawY1 + r->drawY2;
    int best = 0;
    long long bestD = 0;
    for (int k = 1; IsRailIndex(k); ++k) {
        if (k == highlightedItem_) continue;
        const Rail& o = g_rails[k];
        if (o.pRail == r->pRail && o.pRail != 0) continue;
        if (std::abs(o.nextRail) == highlightedItem_ || std::abs(o.prevRail) == highlightedItem_ ||
            std::abs(r->nextRail) == k || std::abs(r->prevRail) == k)
            continue;
        const int s = o.drawY1 + o.drawY2;
        if (up ? s > sum : s < sum) continue;
        auto sq = [](long long a) { return a * a; };
        // Height differences are divided by 256 after squaring, so they weigh far less than
        // sideways ones. A rail 64 units above at both ends scores 16 + 16 = 32, one shifted 8
        // units sideways at both ends scores 128, and the first wins. One row of difference adds
        // 256. On a tie the lower rail number stays.
        long long d = sq(o.drawY1 - r->drawY1) / 256 + sq(o.drawY2 - r->drawY2) / 256 + sq(o.drawX1 - r->drawX1) +
                      sq(o.drawX2 - r->drawX2) + 256 * sq(o.row - r->row);
        if (!best || d < bestD) best = k, bestD = d;
    }
    if (best) highlightedItem_ = best;
}

void DisplayView::OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) {
    // Only codes from Tab (9) to F12 (123) are looked at here.
    if (vk < 9 || vk > 123) {
        HandleSharedKey(manager_, vk, Handle());
        return;
    }
    const HeldKeys held = ReadHeldKeys();
    const bool shift = held.shift, ctrl = held.ctrl;
    const int mode = g_panelMode;
    const bool rowMode = mode == kPanelRowPause || mode == kPanelRowPosition;
    switch (vk) {
        case plat::VK_TAB:
            if (shift && manager_)
                manager_->NextDisplayWindow(number_);
            else
                HandleSharedKey(manager_, vk, Handle());
            return;
        case plat::VK_RETURN:
            // As a double click: refused while another window's dialog holds the lock.
            if (mode == kPanelRailInfo && !(g_busyLock && !g_busyLock->CheckNotBusy(Handle()))) OpenRailInfoDialog();
            return;
        case plat::VK_ESCAPE:
            // Each press undoes one thing, the first that applies: row mode, rail information,
            // label placing, the typed command, then the chosen lever or the dia-edit window.
            if (rowMode) {
                ToggleRowMode(mode);
            } else if (mode == kPanelRailInfo) {
                g_panelMode = kPanelNormal;
                RequestRedrawAll();
            } else if (placingPointLabel_) {
                placingPointLabel_ = 0;
                RequestRedrawAll();
            } else if (g_commandBuffer[0]) {
                ClearTypedCommand();
            } else if (!diaEdit_) {
                if (selectedLever_) {
                    selectedLever_ = 0;
                    RequestRedrawAll();
                }
            } else if (g_busyLock && !g_busyLock->CheckNotBusy(Handle())) {
                // The dia edit window is not closed under a dialog that is still at work.
            } else if (!g_simStarted) {
                SendWindowMessage(manager_ ? manager_->owner() : nullptr, kMsgCloseDiaEditWindow);
            } else {
                // Running: the dia-edit window closes through its own commit question.
                SendWindowMessage(diaEdit_->WindowHandle(), plat::WM_CLOSE);
            }
            return;
        case plat::VK_SPACE:
            if (rowMode) {
                NextRow();
                layout_.ApplyScrolls();
                UpdateCaption();
                Redraw();
            } else if (mode == kPanelRailInfo) {
                if (const Rail* r = RailAt(highlightedItem_); r && IsRailIndex(r->twinRail)) highlightedItem_ = r->twinRail;
                RequestRedrawAll();
            } else {
                HandleSharedKey(manager_, vk, Handle());
            }
            return;
        case plat::VK_LEFT:
        case plat::VK_RIGHT:
        case plat::VK_UP:
        case plat::VK_DOWN: {
            const bool horizontal = vk == plat::VK_LEFT || vk == plat::VK_RIGHT;
            const bool forward = vk == plat::VK_RIGHT || vk == plat::VK_DOWN;
            if (mode == kPanelRowPause) {
                if (!horizontal) return;
                // The break moves only between the neighbours found within rowStart_ and rowEnd_.
                breakPos_ = forward ? NextBreak(breakPos_, rowEnd_) : PrevBreak(breakPos_, rowStart_);
                ApplyBreak();
                layout_.BuildPointBoxes();
                RequestRedrawAll();
            } else if (mode == kPanelRowPosition) {
                const int step = forward ? 20 : -20;
                MoveRowOrigin(horizontal ? step : 0, horizontal ? 0 : step);
                // The view scrolls the same way the row origin moves. The vertical codes also
                // serve the horizontal bar, as SB_LINELEFT and SB_LINERIGHT have the same values.
                ScrollRequest(!horizontal, forward ? plat::SB_LINEDOWN : plat::SB_LINEUP);
            } else if (mode == kPanelRailInfo) {
                RailInfoStep(vk);
                RequestRedrawAll();
            } else if (ctrl) {
                // Right and Down zoom in, Left and Up zoom out, by the large step or, with Shift,
                // the small one, the same amounts the zoom commands use.
                const int step = (shift ? 64 : 256) * (forward ? 1 : -1);
                Zoom(horizontal ? step : 0, horizontal ? 0 : step);
            } else {
                ScrollRequest(!horizontal, shift ? (forward ? plat::SB_LINEDOWN : plat::SB_LINEUP)
                                                 : (forward ? plat::SB_PAGEDOWN : plat::SB_PAGEUP));
            }
            return;
        }
        case plat::VK_F1 + 1:  // F2
            CopyPanelToClipboard();
            return;
        // F3, F4, F5, F11 and F12 are swallowed here and do not reach the shared handler.
        case plat::VK_F1 + 2:
        case plat::VK_F1 + 3:
        case plat::VK_F1 + 4:
        case plat::VK_F1 + 10:
        case plat::VK_F1 + 11:
            return;
        case plat::VK_F1 + 5:  // F6
            ToggleRailInformation();
            return;
        default:
            HandleSharedKey(manager_, vk, Handle());
            (void)repeat;
            (void)flags;
            return;
    }
}

// Paints the whole scroll range into a bitmap by resizing layout_ for a moment, so everything
// changed here must be put back before returning. False means nothing reached the clipboard.
bool DisplayView::CopyPanelToClipboard() {
    const int keepW = layout_.width, keepH = layout_.height;
    // One scroll position is 20 pixels, so a range of 0 to 100 gives 2000 pixels. An unset range,
    // 0 to 0, falls back to the client size.
    const int w = (layout_.h.max != 0 || layout_.h.min != 0) ? (layout_.h.max - layout_.h.min) * 20 : keepW;
    const int hgt = (layout_.v.max != 0 || layout_.v.min != 0) ? (layout_.v.max - layout_.v.min) * 20 : keepH;
    bool copied = false;
    // The product is formed in 64 bits so that it cannot overflow, and the limit is 67,108,864
    // pixels, such as 8192 x 8192.
    if (w > 0 && hgt > 0 && static_cast<long long>(w) * hgt <= 64LL * 1024 * 1024) {
        layout_.width = w;
        layout_.height = hgt;
        layout_.AllocLabelGrid(w, hgt);
        layout_.offsetX = layout_.offsetY = 0;
        plat::Bitmap copy(w, hgt, plat::RGB(0, 0, 0));
        if (!copy.IsNull()) {
            const bool hadWindow = hasWindow_;
            hasWindow_ = false;  // the copy sets no scroll bars
            {
                plat::DC dc(copy);
                PaintPanel(dc);
            }
            hasWindow_ = hadWindow;
            copied = plat::SetClipboardBitmap(copy);
        }
    }
    // Runs on failure as well. The label grid must match the client size again, and ApplyScrolls
    // sets the offsets that were zeroed for the copy.
    layout_.width = keepW;
    layout_.height = keepH;
    layout_.AllocLabelGrid(keepW, keepH);
    layout_.ApplyScrolls();
    UpdateCaption();
    Redraw();
    return copied;
}
