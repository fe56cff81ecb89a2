// The panel's context menu: groups for the train, point, lever and buttons under the click, and
// what their point, lever, button and new-window items do.
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/point_init_dialog.h"
#include "dialogs/route_order_dialog.h"
#include "model/diagram.h"
#include "model/dia_type.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/menu.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "services/busy_lock.h"
#include "services/main_window_messages.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/interlocking_messages.h"
#include "sim/point_control.h"
#include "sim/route_requests.h"
#include "sim/train_texts.h"
#include "views/operation/track_panel_view.h"

namespace {

// One menu line held as data, so a group can be composed from top to bottom and handed to
// InsertOnTop in one go. It owns its text, so an entry may be built from a temporary string.
struct Entry {
    unsigned flags;
    int id;
    std::string text;
};

Entry Caption(const std::string& text) { return {plat::MF_STRING | plat::MF_GRAYED, 0, text}; }
Entry Separator() { return {plat::MF_SEPARATOR, 0, ""}; }
Entry MenuItem(int id, const char* text, bool checked = false) {
    return {plat::MF_STRING | (checked ? plat::MF_CHECKED : 0u), id, text};
}

// The group goes on top of what the menu holds; two separators part it from the groups below.
void InsertOnTop(plat::Menu& menu, std::vector<Entry> group, bool groupsBelow) {
    if (groupsBelow) {
        group.push_back(Separator());
        group.push_back(Separator());
    }
    // Each entry goes in at position 0, so the walk runs from last to first to keep the group's
    // order: A, B, C is inserted as C, then B, then A. An empty group inserts nothing, as the test
    // comes before the decrement.
    for (std::size_t i = group.size(); i-- > 0;)
        menu.InsertMenu(0, group[i].flags | plat::MF_BYPOSITION, group[i].id, group[i].text);
}

void Post(const char* text) {
    if (g_messageList) g_messageList->AddMessage(text);
}

// "%s %s %s" of a dia: train number, brief type name and destination text.
std::string DiaLabel(int d) {
    // No valid dia gives an empty label, and a type number outside the table leaves the type name
    // blank between its two spaces.
    if (!IsDiagramIndex(d)) return "";
    const Diagram& g = g_diagrams[d];
    const char* type = (g.dType >= 0 && g.dType < kDTypeSlots) ? g_dTypes[g.dType].shortName : "";
    return plat::Format("%s %s %s", g.trainNumber, type, g.destText);
}

const char* RailName(int rail) { return IsRailIndex(rail) ? g_rails[rail].name : ""; }


// Lets BuildSuspendAtMenu, which takes a MenuHolder, change a plat::Menu by command id. It keeps a
// reference, so the menu must outlive the adapter.
class MenuAdapter : public MenuHolder {
public:
    explicit MenuAdapter(plat::Menu& m) : m_(m) {}
    void CheckItem(int command, bool checked) override {
        m_.CheckMenuItem(static_cast<unsigned>(command), plat::MF_BYCOMMAND | (checked ? plat::MF_CHECKED : 0u));
    }
    void GreyItem(int command) override { m_.EnableMenuItem(static_cast<unsigned>(command), plat::MF_GRAYED); }
    void RemoveItem(int command) override { m_.RemoveMenu(static_cast<unsigned>(command), plat::MF_BYCOMMAND); }
    void SetItemText(int command, const char* text) override {
        m_.SetMenuItemText(static_cast<unsigned>(command), plat::MF_BYCOMMAND, text);
    }

private:
    plat::Menu& m_;
};

// Minutes in the order of the departure commands: entry i belongs to ID_TRAIN_DEPART_LATE_FIRST +
// i and to ID_TRAIN_DEPART_EARLY_FIRST + i, so table and ids must change together.
constexpr int kOffsetMinutes[11] = {20, 15, 12, 10, 8, 6, 5, 4, 3, 2, 1};

}  // namespace

// Builds the popup from the context fields, where 0 means that nothing of that kind was hit; the
// caller owns the result and gets null outside the normal panel mode. Each group goes on top of
// the earlier ones, so the calls run in the reverse of the order seen: the buttons end up above
// lever, point and train.
std::unique_ptr<plat::Menu> DisplayView::BuildContextMenu() {
    if (g_panelMode != kPanelNormal) return nullptr;
    std::unique_ptr<plat::Menu> root;
    if (contextTrain_) root = plat::Menu::LoadMenu(IDR_TRAIN_ORDER_MENU);
    if (!root) {
        root = plat::Menu::LoadMenu(IDR_EMPTY_POPUP_MENU);
        if (root && root->GetSubMenu(0)) root->GetSubMenu(0)->RemoveMenu(ID_EMPTY_POPUP_PLACEHOLDER, plat::MF_BYCOMMAND);
    }
    // With neither resource an empty popup is made by hand, because the groups below need a
    // submenu 0 to write into.
    if (!root) {
        root = plat::Menu::CreateMenu();
        root->AppendPopup(plat::Menu::CreatePopupMenu(), "");
    }
    plat::Menu& menu = *root->GetSubMenu(0);
    bool any = false;
    if (contextTrain_) {
        AddTrainGroup(menu);
        any = true;
    }
    if (contextPoint_) {
        AddPointGroup(menu, any);
        any = true;
    }
    if (contextLeverRail_) {
        AddLeverGroup(menu, any);
        any = true;
    }
    if (!g_simStarted && contextLeverButtonRail_) {
        AddButtonGroup(menu, any, true);
        any = true;
    }
    if (!g_simStarted && contextButtonRail_) {
        AddButtonGroup(menu, any, false);
        any = true;
    }
    if (any) menu.AppendMenu(plat::MF_SEPARATOR, 0, "");
    menu.AppendMenu(plat::MF_STRING, ID_PANEL_NEW_WINDOW_AT, "新規ウインドウ－位置(&P)");
    if (contextTrain_) menu.AppendMenu(plat::MF_STRING, ID_PANEL_NEW_WINDOW_TRAIN, "新規ウインドウ－列車(&T)");
    return root;
}

// Puts a heading and the set-up items above the resource's own train items, then checks or removes
// those items to fit the train. contextTrain_ must be a valid train, as it is used directly as the
// index.
void DisplayView::AddTrainGroup(plat::Menu& menu) {
    const int t = contextTrain_;
    const Train& train = g_trains[t];
    char caption[512];
    TrainCaption(caption, sizeof caption, t);
    std::vector<Entry> group{Caption(caption), Separator()};
    if (!g_simStarted) {
        group.push_back(MenuItem(ID_TRAIN_EDIT_TRAIN_UNIT, "編成・仕業設定(&I)"));
        group.push_back(Separator());
        group.push_back(MenuItem(ID_TRAIN_NEW_INITIAL_DIA, "初期ダイヤ－新規(&N)"));
        group.push_back(MenuItem(ID_TRAIN_SELECT_INITIAL_DIA, "初期ダイヤ－選択(&S)"));
        group.push_back(MenuItem(ID_TRAIN_TEMPORARY_INITIAL_DIA, "初期ダイヤ－臨時(&R)"));
        group.push_back(Separator());
    }
    InsertOnTop(menu, group, false);
    MenuAdapter adapter(menu);
    BuildSuspendAtMenu(adapter, t, 0);
    menu.CheckMenuItem(ID_TRAIN_FOLLOW, plat::MF_BYCOMMAND | (followedTrain_ == t ? plat::MF_CHECKED : 0u));
    menu.CheckMenuItem(ID_TRAIN_DEPART_NOW, plat::MF_BYCOMMAND | (train.departureOrder == 1 ? plat::MF_CHECKED : 0u));
    // departureOffset is in seconds, positive for late and negative for early. With 300, entry 6
    // (5 minutes) checks ID_TRAIN_DEPART_LATE_FIRST + 6; with -300 the early item of the same
    // index is checked; an offset not in the table checks none.
    if (train.departureOrder == 1 || train.departureOrder == 2) {
        for (int i = 0; i < 11; ++i) {
            if (train.departureOffset == 60 * kOffsetMinutes[i])
                menu.CheckMenuItem(ID_TRAIN_DEPART_LATE_FIRST + i, plat::MF_BYCOMMAND | plat::MF_CHECKED);
            if (train.departureOffset == -60 * kOffsetMinutes[i])
                menu.CheckMenuItem(ID_TRAIN_DEPART_EARLY_FIRST + i, plat::MF_BYCOMMAND | plat::MF_CHECKED);
        }
    }
    // Before a start the two current-diagram items go. After it, a train with a negative diagram
    // number loses the suspend, notice, resume and departure items; for 0 or above nothing is
    // removed here.
    if (!g_simStarted) {
        menu.RemoveMenu(ID_TRAIN_FIX_CURRENT_DIAGRAM, plat::MF_BYCOMMAND);
        menu.RemoveMenu(ID_TRAIN_REPLACE_CURRENT_DIAGRAM, plat::MF_BYCOMMAND);
    } else if (train.diagram < 0) {
        for (int id : {ID_TRAIN_SUSPEND, ID_TRAIN_NOTICE, ID_TRAIN_RESUME, ID_TRAIN_DEPART_NOW, ID_TRAIN_FIX_CURRENT_DIAGRAM})
            menu.RemoveMenu(static_cast<unsigned>(id), plat::MF_BYCOMMAND);
        // One loop covers both departure blocks, so the early ids must follow the late ones and no
        // other command may have an id between them.
        for (int id = ID_TRAIN_DEPART_LATE_FIRST; id <= ID_TRAIN_DEPART_EARLY_LAST; ++id)
            menu.RemoveMenu(static_cast<unsigned>(id), plat::MF_BYCOMMAND);
    }
}

// Composes the group for contextPoint_, which must be a valid point: state and throw items first,
// then the control modes, then either the map settings (before a start) or the order items (after
// it, in modes 4 and 5).
void DisplayView::AddPointGroup(plat::Menu& menu, bool groupsBelow) {
    const Point& p = g_points[contextPoint_];
    std::vector<Entry> group{Caption(plat::Format("ポイント %s", p.key)), Separator()};
    // A locked point shows a greyed note in place of the throw and route items; the mode items
    // below stay available.
    if (PointApproachLock(contextPoint_) != 0) {
        group.push_back(Caption("接近鎖錠中"));
        group.push_back(Separator());
    } else {
        // The route item needs a train holding the point, a closed connection at that train's
        // rail, and either more than two positions or mode 4 or 5. A rail without a valid
        // connection counts as closed.
        const int waiting = p.holder;
        const Rail* waitingRail = RailAt(p.holderRail);
        if (IsTrainIndex(waiting) && (p.positions > 2 || p.controlMode == 4 || p.controlMode == 5) && waitingRail &&
            !(IsPRailIndex(waitingRail->pRail) && g_pRails[waitingRail->pRail].open)) {
            const Train& t = g_trains[waiting];
            std::string text = t.diagram >= 1 ? DiaLabel(t.diagram) + " 進路構成(&T)"
                                              : plat::Format("%s編成 進路構成(&T)", t.displayName);
            group.push_back(MenuItem(ID_POINT_ROUTE_BUILD, text.c_str()));
            group.push_back(Separator());
        }
        if (p.positions < 3) {
            group.push_back(MenuItem(ID_POINT_THROW, "転換(&F)"));
        } else {
            group.push_back(MenuItem(ID_POINT_THROW, "正順転換(&F)"));
            group.push_back(MenuItem(ID_POINT_THROW_REVERSE, "逆順転換(&B)"));
        }
        group.push_back(Separator());
    }
    // A mode that differs from the saved one is temporary. None of the six modes is checked then,
    // and choosing one sets both fields, which ends the temporary state.
    const bool temporary = p.controlMode != p.savedMode;
    if (temporary) {
        group.push_back(Caption("一時手動制御中"));
        group.push_back(Separator());
    }
    static const char* const kModes[6] = {"手動制御(&M)", "復位制御(&R)", "要求制御(&A)",
                                          "通知制御(&N)", "順序制御(&O)", "併用制御(&D)"};
    // m serves as mode number, label index and index into kPointModeCommandIds, so the three must
    // stay in the same order.
    for (int m = 0; m < 6; ++m) group.push_back(MenuItem(kPointModeCommandIds[m], kModes[m], !temporary && p.controlMode == m));
    if (!g_simStarted) {
        group.push_back(Separator());
        group.push_back(MenuItem(ID_POINT_SET_NORMAL, "定位設定(&D)"));
        group.push_back(MenuItem(ID_POINT_KEY_SETTING, "キー設定(&S)"));
        group.push_back(MenuItem(ID_POINT_PLACE_LABEL, "位置修正(&P)"));
    } else if (p.controlMode == 4 || p.controlMode == 5) {
        group.push_back(Separator());
        // orderCursor points at the present entry of an order list. Diagram 0 counts as no entry,
        // and the following entry is looked at only after a present one was found.
        if (p.orderCursor && p.orderCursor->diagram) {
            group.push_back(Caption("現：" + DiaLabel(p.orderCursor->diagram)));
            if (p.orderCursor[1].diagram) group.push_back(Caption("次：" + DiaLabel(p.orderCursor[1].diagram)));
        }
        group.push_back(MenuItem(ID_POINT_CHANGE_ORDER, "順序変更(&C)"));
        group.push_back(Separator());
        static const char* const kStates[4] = {"", "：待機", "：開通", "：通過"};
        // The slot number travels in the command id: slot 2 becomes ID_POINT_PASS_SLOT_FIRST + 2,
        // and RunPointCommand subtracts the base again. Slots with a state outside 1 to 3 get no
        // item.
        for (int s = 0; s < kPointRequestSlots; ++s) {
            const int st = p.requestState[s];
            if (st < 1 || st > 3) continue;
            group.push_back(MenuItem(ID_POINT_PASS_SLOT_FIRST + s, (DiaLabel(p.requestDiagram[s]) + kStates[st]).c_str()));
        }
    }
    InsertOnTop(menu, group, groupsBelow);
}

void DisplayView::AddLeverGroup(plat::Menu& menu, bool groupsBelow) {
    const int rail = contextLeverRail_;
    const RouteLever& l = g_routeLevers[g_rails[rail].routeLever];
    std::vector<Entry> group{Caption("発点てこ"), Caption(RailName(rail))};
    if (LeverHasRoute(l)) {
        group.push_back(Separator());
        group.push_back(MenuItem(ID_LEVER_REBUILD, "再構成(&C)"));
    }
    group.push_back(Separator());
    group.push_back(MenuItem(ID_LEVER_MODE_MANUAL, "手動制御(&M)", l.controlMode == 0));
    group.push_back(MenuItem(ID_LEVER_MODE_RESTORE, "復位制御(&R)", l.controlMode == 1));
    group.push_back(MenuItem(ID_LEVER_MODE_REQUEST, "要求制御(&A)", l.controlMode == 2));
    group.push_back(Separator());
    group.push_back(MenuItem(ID_LEVER_ROUTE_AFTER_STOP, "停車後進路設定(&S)", l.stationStop != 0));
    if (!g_simStarted) {
        group.push_back(Separator());
        group.push_back(MenuItem(ID_LEVER_SET_NORMAL, "定位設定(&D)", l.targetButton == l.setButton));
        group.push_back(MenuItem(ID_LEVER_SHOW, "てこ表示(&V)", l.shown != 0));
    }
    InsertOnTop(menu, group, groupsBelow);
}

// Serves two kinds of button: the one that belongs to a lever, with its flag in labelShown, and a
// route button, with its flag in shown. Each has its own command, so RunLeverCommand knows which
// rail to use.
void DisplayView::AddButtonGroup(plat::Menu& menu, bool groupsBelow, bool leverButton) {
    const int rail = leverButton ? contextLeverButtonRail_ : contextButtonRail_;
    bool shown;
    if (leverButton)
        shown = g_routeLevers[g_rails[rail].routeLever].labelShown != 0;
    else
        shown = g_routeButtons[g_rails[rail].routeButton].shown != 0;
    std::vector<Entry> group{Caption("着点ボタン"), Caption(RailName(rail)), Separator(),
                             MenuItem(leverButton ? ID_LEVER_BUTTON_SHOW : ID_BUTTON_SHOW, "ボタン表示(&B)", shown)};
    InsertOnTop(menu, group, groupsBelow);
}

// ---- point commands -----------------------------------------------------------------------------

void DisplayView::RunPointCommand(unsigned id) {
    const int pi = contextPoint_;
    if (!IsPointIndex(pi)) return;
    Point& p = g_points[pi];
    const int cmd = static_cast<int>(id);
    for (int m = 0; m < 6; ++m)
        if (cmd == kPointModeCommandIds[m]) {
            p.controlMode = p.savedMode = m;
            MarkDataModified(0);  // before a start the mode is saved with the map
            RequestRedrawAll();
            return;
        }
    switch (cmd) {
        case ID_POINT_THROW:
            OperatePoint(pi, 1, 0, 0);
            break;
        case ID_POINT_THROW_REVERSE:
            OperatePoint(pi, -1, 0, 0);
            break;
        case ID_POINT_ROUTE_BUILD:
            // Kind 3, for the waiting train: not a hand throw, so request and notice control stay
            // and the core stays quiet; the panel reports the failure itself.
            if (IsTrainIndex(p.holder) && !OperatePoint(pi, 1, 3, p.holderRail)) ReportRefusal("進路構成に失敗しました。");
            break;
        case ID_POINT_SET_NORMAL:
            p.normalPosition = p.position;
            MarkDataModified(1);  // the point settings are saved with the map
            break;
        case ID_POINT_KEY_SETTING: {
            PointInitDialog dialog(hasWindow_ ? this : nullptr);
            dialog.SetPoint(pi);
            BusyHold hold(g_busyLock, kKindDisplayWindow);
            if (dialog.DoModal() == 1) {
                MarkDataModified(1);
                SendWindowMessage(manager_ ? manager_->owner() : nullptr, kMsgDataInit);
            }
            break;
        }
        case ID_POINT_PLACE_LABEL:
            Post("ポイント記号の表示位置を、クリックして下さい。");
            // This only arms the placing. While the field is set, DrawPointLabels greys the labels
            // of the other points.
            placingPointLabel_ = pi;
            break;
        default:
            // Pass items and the order item share this branch. If PassOutOfOrder returns true the
            // command is finished; if it returns false, control goes on to the order dialog for
            // the same point. Ids of neither kind leave without a redraw.
            if (cmd >= ID_POINT_PASS_SLOT_FIRST && cmd <= ID_POINT_PASS_SLOT_LAST) {
                if (PassOutOfOrder(PointOrderCursorIndex(&p), pi, cmd - ID_POINT_PASS_SLOT_FIRST)) break;
            } else if (cmd != ID_POINT_CHANGE_ORDER) {
                return;
            }
            // The order item is offered for a locked point too, so the lock is tested here before
            // the dialog opens.
            if (PointApproachLock(contextPoint_) != 0) {
                ReportRefusal("指定されたポイントは鎖錠中です。");
                break;
            }
            {
                SteppingHold stepping;
                RouteOrderDialog dialog(hasWindow_ ? this : nullptr, pi);
                BusyHold hold(g_busyLock, kKindDisplayWindow);
                dialog.DoModal();
            }
            break;
    }
    RequestRedrawAll();
}

// ---- lever and button commands ------------------------------------------------------------------

void DisplayView::NormalRouteOfLever(int leverRail) {
    if (!IsRailIndex(leverRail)) return;
    const int lever = g_rails[leverRail].routeLever;
    if (!IsRouteLeverIndex(lever)) return;
    // Membership is read from the lock on the rail's connection, so the route meant is the one the
    // lever holds now. If it holds none, the second pass just clears the lever's old marks.
    auto inRoute = [lever](const Rail& r) { return IsPRailIndex(r.pRail) && g_pRails[r.pRail].routeLock == lever; };
    // The first pass only reads. A conflict on the last rail must be found before any mark is
    // written, or half a normal route would remain.
    for (int k = 1; IsRailIndex(k); ++k) {
        const Rail& r = g_rails[k];
        if (inRoute(r) && r.routeSetLever != 0 && r.routeSetLever != lever) {
            plat::MessageBox(Handle(), "この進路には競合する定位進路が存在します。", "進路エラー", plat::MB_OK);
            return;
        }
    }
    RouteLever& l = g_routeLevers[lever];
    for (int k = 1; IsRailIndex(k); ++k) {
        Rail& r = g_rails[k];
        if (inRoute(r)) {
            if (r.direction == l.direction) r.routeSetLever = lever;
        } else if (r.routeSetLever == lever) {
            // Only this lever's own marks outside its route go; other levers keep theirs.
            r.routeSetLever = 0;
        }
    }
    l.targetButton = l.setButton;
    MarkDataModified(1);  // the normal route marks are saved with the map
}

void DisplayView::RunLeverCommand(unsigned id) {
    const int cmd = static_cast<int>(id);
    // The button commands come first because they have their own context rails; the click need not
    // have hit a lever, and the lever test further down would drop them.
    if (cmd == ID_LEVER_BUTTON_SHOW) {
        if (IsRailIndex(contextLeverButtonRail_) && IsRouteLeverIndex(g_rails[contextLeverButtonRail_].routeLever)) {
            RouteLever& l = g_routeLevers[g_rails[contextLeverButtonRail_].routeLever];
            l.labelShown = !l.labelShown;
            MarkDataModified(1);
        }
        RequestRedrawAll();
        return;
    }
    if (cmd == ID_BUTTON_SHOW) {
        if (IsRailIndex(contextButtonRail_) && IsRouteButtonIndex(g_rails[contextButtonRail_].routeButton)) {
            RouteButton& b = g_routeButtons[g_rails[contextButtonRail_].routeButton];
            b.shown = !b.shown;
            MarkDataModified(1);
        }
        RequestRedrawAll();
        return;
    }
    if (!IsRailIndex(contextLeverRail_)) return;
    const int lever = g_rails[contextLeverRail_].routeLever;
    if (!IsRouteLeverIndex(lever)) return;
    RouteLever& l = g_routeLevers[lever];
    switch (cmd) {
        case ID_LEVER_REBUILD:
            if (l.setButton != 0) {
                // A train inside the route keeps it: releasing would free rails under the train.
                if (int t = FindTrainInLeverRoute(lever)) {
                    ReportRefusal(plat::Format("%s編成が進路内に存在します。", g_trains[t].displayName).c_str());
                    break;
                }
                // Both ends are fetched before the release, so the request does not depend on what
                // ReleaseRoute leaves in setButton.
                const int start = contextLeverRail_;
                const int end = FindRailOfRouteButton(l.setButton);
                ReleaseRoute(lever);
                RequestRoute(start, end, nullptr, 1, 1);
            }
            break;
        case ID_LEVER_MODE_MANUAL:
        case ID_LEVER_MODE_RESTORE:
        case ID_LEVER_MODE_REQUEST:
            // The three ids must be consecutive: the manual item gives 0, the restore item 1 and
            // the request item 2, as AddLeverGroup checks them.
            l.controlMode = cmd - ID_LEVER_MODE_MANUAL;
            MarkDataModified(0);  // before a start the mode is saved with the map
            return;
        case ID_LEVER_ROUTE_AFTER_STOP:
            l.stationStop = !l.stationStop;
            MarkDataModified(0);
            break;
        case ID_LEVER_SET_NORMAL:
            NormalRouteOfLever(contextLeverRail_);  // the lever's colour shows its normal route
            break;
        case ID_LEVER_SHOW:
            l.shown = !l.shown;
            MarkDataModified(1);
            break;
        default:
            return;
    }
    RequestRedrawAll();
}
