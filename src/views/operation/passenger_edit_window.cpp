/*
 * Edits passenger demand between two stations as a curve over the day, with a strip of buttons
 * above the graph. Keys, buttons and menu items all end in OnCommand, which tries the view
 * commands first, then those for the station pair, then those that need a loaded origin; clicks on
 * the graph set or remove points directly. PointAt turns pixels into time and count, and XOfTime
 * and YOfCount turn them back for Draw, so the three must agree. The demand itself lives in the
 * shared model tables, and edits pass through Changed, which marks the data modified and repaints.
 */
#include "views/operation/passenger_edit_window.h"

#include <algorithm>
#include <climits>

#include "app/line_style.h"
#include "dialogs/origin_destination_dialog.h"
#include "dialogs/passenger_count_dialog.h"
#include "model/operation.h"
#include "model/passenger.h"
#include "model/station.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/resource.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "services/busy_lock.h"
#include "services/main_window_messages.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/passenger_flow.h"
#include "views/common/line_style_ui.h"
#include "views/operation/train_labels.h"

namespace views {

namespace {

// Client coordinates, used both for drawing and for finding the button under a press, so a moved
// button stays clickable where it is seen. All of them have to lie above kStripBottom, since
// presses below it go to the graph.
const EditButton kButtons[] = {
    {IDC_PEDIT_ORIGIN, "発駅", {10, 10, 50, 30}},
    {IDC_PEDIT_DESTINATION, "着駅", {10, 30, 50, 50}},
    {IDC_PEDIT_REVERSE, "逆方向", {220, 20, 280, 40}},
    {IDC_PEDIT_DEMAND_UP, "＋", {95, 50, 115, 70}},
    {IDC_PEDIT_DEMAND_DOWN, "－", {115, 50, 135, 70}},
    {IDC_PEDIT_DEMAND_INPUT, "入力", {135, 50, 175, 70}},
    {IDC_PEDIT_PER_HOUR_UP, "＋", {405, 30, 425, 50}},
    {IDC_PEDIT_PER_HOUR_DOWN, "－", {425, 30, 445, 50}},
    {IDC_PEDIT_PER_HOUR_INPUT, "入力", {445, 30, 485, 50}},
    {IDC_PEDIT_PER_TRAIN_UP, "＋", {405, 50, 425, 70}},
    {IDC_PEDIT_PER_TRAIN_DOWN, "－", {425, 50, 445, 70}},
    {IDC_PEDIT_PER_TRAIN_INPUT, "入力", {445, 50, 485, 70}},
};

constexpr int kStripBottom = 100;

// Multiplies each point of one direction's curve. Fractions are cut off: growing by 1.05 takes 50
// to 52, and 10 would stay at 10 but is raised to 11. Points at 0 stay at 0. The shares are
// rebuilt once, after all counts have changed.
void ScalePair(int from, int to, double factor, bool atLeastOneMore) {
    for (int i = 0; i < g_passengerDemandCount; ++i) {
        Passenger& p = g_passengerDemands[i];
        if (p.fromStation != from || p.toStation != to) continue;
        const double scaled = p.count * factor;
        // Converting a double beyond the int range is undefined, so the limit is tested before the
        // cast.
        int c = scaled >= INT_MAX ? INT_MAX : static_cast<int>(scaled);
        // Truncation alone would leave counts below 20 where they are.
        if (atLeastOneMore && p.count > 0 && c <= p.count && p.count < INT_MAX) c = p.count + 1;
        p.count = c;
    }
    RebuildPassengerShares();
}

}  // namespace

// Brings both numbers into range: origin 1 to n, destination 0 to n, where 0 stands for every
// station not set separately. Origin becomes 0 only when there are no stations, which is what
// callers test before touching the tables.
void RepairPair(PassengerEditView& v) {
    const int n = g_stations ? g_stationCount : 0;
    if (n <= 0) {
        v.origin = v.destination = 0;
        return;
    }
    if (v.origin < 1 || v.origin > n) v.origin = 1;
    if (v.destination < 0 || v.destination > n) v.destination = 0;
}

// hScale is seconds per pixel and vScale passengers per pixel; the count's zero line lies 20
// pixels above the bottom. Time snaps to the nearest ten minutes: x 107 at scale 60 from 18000 is
// 24420, which becomes 24600. In a window 400 high, y 300 at scale 10 gives (400 - 300 - 20) * 10
// = 800. Presses under the zero line give 0.
DemandPoint PointAt(const PassengerEditView& v, int clientHeight, int x, int y) {
    long long t = (static_cast<long long>(x) * v.hScale + v.leftTime + 300) / 600 * 600;
    t = std::clamp<long long>(t, 0, kPassengerDayEnd);
    const long long c = std::max<long long>(0, static_cast<long long>(clientHeight - y - 20) * v.vScale);
    return DemandPoint{static_cast<int>(t), static_cast<int>(std::min<long long>(c, INT_MAX))};
}

// The way back from PointAt: 24600 from 18000 at scale 60 lands on x 110, the snapped place rather
// than the pressed 107. The divisor is kept at 1 or more.
int XOfTime(const PassengerEditView& v, int t) { return (t - v.leftTime) / std::max(1, v.hScale); }

// A count of 800 at scale 10 in a window 400 high gives y 300. Large counts can come out above the
// graph, even negative.
int YOfCount(const PassengerEditView& v, int clientHeight, int count) {
    return clientHeight - count / std::max(1, v.vScale) - 20;
}

// Steps through 1 to n and passes over the destination: with three stations and destination 2,
// origin 1 goes to 3. The loop is bounded, so a single station that is also the destination cannot
// hang it.
void NextOrigin(PassengerEditView& v) {
    const int n = g_stationCount;
    if (n <= 0) return;
    for (int k = 0; k < n; ++k) {
        v.origin = v.origin >= n ? 1 : v.origin + 1;
        if (v.origin != v.destination) return;
    }
}

// The cycle has n + 1 places because 0 belongs to it, hence the extra turn. With three stations
// and origin 3, destination 2 goes to 0.
void NextDestination(PassengerEditView& v) {
    const int n = g_stationCount;
    if (n <= 0) return;
    for (int k = 0; k <= n; ++k) {
        v.destination = v.destination >= n ? 0 : v.destination + 1;
        if (v.destination != v.origin) return;
    }
}

// Refuses when the destination is 0, since an origin has to be a real station.
bool SwapPair(PassengerEditView& v) {
    if (v.destination == 0) return false;
    std::swap(v.origin, v.destination);
    return true;
}

// Returns true for a view command even when a limit leaves the view as it was. Zooming in lowers
// the scale: from 60 to 40 seconds per pixel, an hour widens from 60 to 90 pixels.
bool ApplyViewCommand(PassengerEditView& v, int id) {
    switch (id) {
        case ID_PEDIT_LEFT: v.leftTime = std::max(0, v.leftTime - 1800); return true;
        case ID_PEDIT_RIGHT: v.leftTime = std::min(kPassengerDayEnd, v.leftTime + 1800); return true;
        case ID_PEDIT_ZOOM_X_IN: v.hScale = std::max(20, v.hScale - 20); return true;
        case ID_PEDIT_ZOOM_X_OUT: v.hScale += 20; return true;
        case ID_PEDIT_ZOOM_Y_IN: v.vScale = std::max(2, v.vScale - 2); return true;
        case ID_PEDIT_ZOOM_Y_OUT: v.vScale += 2; return true;
        default: return false;
    }
}

void GrowPairDemand(int from, int to) { ScalePair(from, to, 1.05, true); }
// Not an exact inverse of growing: 50 grows to 52 and shrinks to 49. Repeated shrinking takes a
// count down to 0, and growing cannot bring it back from there.
void ShrinkPairDemand(int from, int to) { ScalePair(from, to, 1.0 / 1.05, false); }

// The sum is made in 64 bits, so it cannot overflow before the clamp; 5 with a step of -10 becomes
// 0.
void StepFigure(int* figure, int delta) {
    const long long v = static_cast<long long>(*figure) + delta;
    *figure = static_cast<int>(std::clamp<long long>(v, 0, INT_MAX));
}

// A pair whose points are all 0 counts as having no curve, because scaling zeros to a new total is
// impossible.
bool HasOwnCurve(int from, int to) {
    for (int i = 0; i < g_passengerDemandCount; ++i) {
        const Passenger& p = g_passengerDemands[i];
        if (p.fromStation == from && p.toStation == to && p.count != 0) return true;
    }
    return false;
}

const EditButton* EditButtonAt(plat::Point p) {
    // Neighbouring buttons share an edge; the first match in table order wins.
    for (const EditButton& b : kButtons)
        if (b.rect.Contains(p)) return &b;
    return nullptr;
}

PassengerEditWindow::PassengerEditWindow(plat::Window* mainWindow, ViewManager* vm) : OperationFrame(mainWindow, vm) {
    RepairPair(view_);
    CreateFrame(plat::LoadString(IDS_PASSENGER_EDIT_WINDOW), plat::WS_OVERLAPPEDWINDOW, ReadWindowRect(kRect),
                IDR_PASSENGER_EDIT_MENU);
}

int PassengerEditWindow::Box(const char* text, const char* caption) {
    return MessageBoxUnderLock(kKindPassengerEditWindow, WindowHandle(), text, caption, plat::MB_OK);
}

// tellGraph is true for edits of the demand curves and false for the two per-station figures,
// which do not alter the curves.
void PassengerEditWindow::Changed(bool tellGraph) {
    MarkDataModified(1);
    Redraw();
    if (tellGraph) SendToMain(kMsgPassengerDemandChanged);
}

void PassengerEditWindow::OnClose() {
    if (main_) SetWindowForeground(static_cast<plat::Window*>(main_));
    // Comes last because the main window deletes this window in answer to the message.
    SendToMain(kMsgClosePassengerEditWindow);
}

void PassengerEditWindow::OnKeyDown(unsigned vk, unsigned, unsigned) {
    int id = 0;
    switch (vk) {
        case plat::VK_LEFT: id = ID_PEDIT_LEFT; break;
        case plat::VK_RIGHT: id = ID_PEDIT_RIGHT; break;
        case plat::VK_UP: id = ID_PEDIT_ZOOM_Y_IN; break;
        case plat::VK_DOWN: id = ID_PEDIT_ZOOM_Y_OUT; break;
        // VK_F1 + n is the key F(n + 1): F2 steps the origin, F5 to F8 change the two figures. F9
        // is swallowed here instead of being passed on.
        case plat::VK_F1 + 1: id = IDC_PEDIT_ORIGIN; break;
        case plat::VK_F1 + 4: id = IDC_PEDIT_PER_HOUR_UP; break;
        case plat::VK_F1 + 5: id = IDC_PEDIT_PER_HOUR_DOWN; break;
        case plat::VK_F1 + 6: id = IDC_PEDIT_PER_TRAIN_UP; break;
        case plat::VK_F1 + 7: id = IDC_PEDIT_PER_TRAIN_DOWN; break;
        case plat::VK_F1 + 8: return;
        default: PassKey(vk); return;
    }
    OnCommand(static_cast<unsigned>(id), 0);
}

void PassengerEditWindow::OnLButtonDown(unsigned, plat::Point p) {
    if (p.y < kStripBottom) {
        if (const EditButton* b = EditButtonAt(p)) OnCommand(static_cast<unsigned>(b->id), plat::BN_CLICKED);
        return;
    }
    // The pair may date from a different number of stations, so it is checked again before it is
    // used as an index.
    RepairPair(view_);
    if (view_.origin == 0) return;  // nothing is loaded
    const DemandPoint d = PointAt(view_, ClientHeight(), p.x, p.y);
    SetPassengerDemand(view_.origin, view_.destination, d.time, d.count);
    Changed(true);
}

// The strip's buttons are push buttons: the second press of a double click is one more click, so
// quick clicks on "＋" or "発駅" each count. On the graph a double click adds nothing to its first press.
void PassengerEditWindow::OnLButtonDblClk(unsigned, plat::Point p) {
    if (p.y >= kStripBottom) return;
    if (const EditButton* b = EditButtonAt(p)) OnCommand(static_cast<unsigned>(b->id), plat::BN_CLICKED);
}

void PassengerEditWindow::OnRButtonDown(unsigned, plat::Point p) {
    if (p.y < kStripBottom) return;
    RepairPair(view_);
    if (view_.origin == 0) return;
    const DemandPoint d = PointAt(view_, ClientHeight(), p.x, p.y);
    // Only the time counts, so a press at any height removes the point nearest in ten-minute
    // steps.
    RemovePassengerDemand(view_.origin, view_.destination, d.time);
    Changed(true);
}

void PassengerEditWindow::EnterDayTotal() {
    // The total can be non-zero without a curve of the pair's own, so both tests are needed, and
    // each has its own message.
    const int total = PassengerDemandBetween(view_.origin, view_.destination, 1);
    if (total == 0) {
        Box("乗客数が設定されていない場合には、数値指定はできません。\n", "乗客数エラー");
        return;
    }
    if (!HasOwnCurve(view_.origin, view_.destination)) {
        // The figure comes from the every-other-station curve; there is nothing of the pair's own to scale.
        Box("この発着駅には専用の乗客数が設定されていないため、数値指定はできません。\n"
            "指定以外各駅の乗客数を変更して下さい。\n",
            "乗客数エラー");
        return;
    }
    // The dialog starts from the present total but works on a copy, so cancelling changes nothing.
    int count = total;
    if (!AskCount(&count)) return;
    SetPassengerDemandTotal(view_.origin, view_.destination, count);
    Changed(true);
}

// The pointer leads straight into the station's record, which is written only when the dialog is
// accepted with a valid number.
void PassengerEditWindow::EnterFigure(int* figure) {
    if (AskCount(figure)) Changed(false);
}

// Leaves *count untouched on cancel and on a negative entry; 0 is accepted.
bool PassengerEditWindow::AskCount(int* count) {
    PassengerCountDialog dialog(this);
    dialog.SetCount(*count);
    int result;
    {
        // The braces end the hold when the dialog closes, before Box shows an error under the lock
        // on its own account.
        BusyHold hold(g_busyLock, kKindPassengerEditWindow);
        result = dialog.DoModal();
    }
    if (result != 1) return false;
    if (dialog.GetCount() < 0) {
        Box("負の値は設定できません。\n", "乗客数エラー");
        return false;
    }
    *count = dialog.GetCount();
    return true;
}

bool PassengerEditWindow::OnCommand(unsigned id, int) {
    const int command = static_cast<int>(id);
    if (ApplyViewCommand(view_, command)) {
        Redraw();
        return true;
    }
    RepairPair(view_);
    // Stays valid for the second switch: the commands that change view_.origin return from the
    // first one. It is null when no station is loaded.
    Station* origin = IsStationIndex(view_.origin) ? &g_stations[view_.origin] : nullptr;
    switch (command) {
        case IDC_PEDIT_ORIGIN: NextOrigin(view_); Redraw(); return true;
        case IDC_PEDIT_DESTINATION: NextDestination(view_); Redraw(); return true;
        case IDC_PEDIT_REVERSE:
            if (!SwapPair(view_)) Box("指定以外各駅を発駅に設定することは出来ません。\n", "発駅指定エラー");
            Redraw();
            return true;
        case ID_PEDIT_SELECT_STATIONS: {
            OriginDestinationDialog dialog(this);
            dialog.SetStations(view_.origin, view_.destination);
            if (dialog.DoModal() == 1) {
                view_.origin = dialog.GetOrigin();
                view_.destination = dialog.GetDestination();
                // The dialog's numbers are range-checked like any others before Draw uses them as
                // indexes.
                RepairPair(view_);
            }
            Redraw();
            return true;
        }
        case ID_PEDIT_COPY:
            if (!CopyPassengerDemand(view_.origin, view_.destination)) Box("コピーするデータがありません。", "操作エラー");
            Redraw();
            return true;
        case ID_PEDIT_PASTE:
            if (!g_passengerDemandClipboard) {
                Box("コピー元のデータがありません。", "操作エラー");
                return true;
            }
            if (origin) {
                PastePassengerDemand(view_.origin, view_.destination);
                Changed(true);
            }
            return true;
        default: break;
    }
    // Without a station the editing commands do nothing but still count as handled. The range test
    // relies on the six figure ids being consecutive, from PER_HOUR_UP to PER_TRAIN_INPUT.
    if (!origin) return command == IDC_PEDIT_DEMAND_UP || command == IDC_PEDIT_DEMAND_DOWN ||
                        command == IDC_PEDIT_DEMAND_INPUT || (command >= IDC_PEDIT_PER_HOUR_UP && command <= IDC_PEDIT_PER_TRAIN_INPUT);
    switch (command) {
        case IDC_PEDIT_DEMAND_UP: GrowPairDemand(view_.origin, view_.destination); Changed(true); return true;
        case IDC_PEDIT_DEMAND_DOWN: ShrinkPairDemand(view_.origin, view_.destination); Changed(true); return true;
        case IDC_PEDIT_DEMAND_INPUT: EnterDayTotal(); return true;
        case IDC_PEDIT_PER_HOUR_UP: StepFigure(&origin->passengerParam1, 10); Changed(false); return true;
        case IDC_PEDIT_PER_HOUR_DOWN: StepFigure(&origin->passengerParam1, -10); Changed(false); return true;
        case IDC_PEDIT_PER_HOUR_INPUT: EnterFigure(&origin->passengerParam1); return true;
        case IDC_PEDIT_PER_TRAIN_UP: StepFigure(&origin->passengerParam2, 10); Changed(false); return true;
        case IDC_PEDIT_PER_TRAIN_DOWN: StepFigure(&origin->passengerParam2, -10); Changed(false); return true;
        case IDC_PEDIT_PER_TRAIN_INPUT: EnterFigure(&origin->passengerParam2); return true;
        default: return false;
    }
}

// Paints from back to front: grid, hour labels, curves, buttons, then figures. A steep curve can
// run up into the strip, and the filled buttons then cover it.
void PassengerEditWindow::Draw(plat::DC& dc) {
    const int W = ClientWidth(), H = ClientHeight();
    dc.SetBkMode(plat::TRANSPARENT);
    auto line = [&](int x1, int y1, int x2, int y2, plat::COLORREF c) {
        dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, c));
        dc.MoveTo(x1, y1);
        dc.LineTo(x2, y2);
    };
    const plat::COLORREF grid = plat::RGB(163, 255, 255);
    // Lines go up from the zero line every 10 pixels, so each step is worth 10 * vScale
    // passengers. The test follows the drawing, so even a very low window gets one line.
    for (int y = H - 20;; y -= 10) {
        line(0, y, W, y, grid);
        if (y <= kStripBottom) break;
    }
    for (int t = 0; t <= kPassengerDayEnd; t += 600) {
        const int x = XOfTime(view_, t);
        if (x >= 0 && x <= W) line(x, kStripBottom, x, H - 20, plat::RGB(211, 255, 255));
    }
    plat::Font small;
    MakeWindowFont(&small, dc, 12);
    plat::Font old = dc.SelectFont(small);
    dc.SetTextColor(kBlack);
    for (int t = 0; t <= kPassengerDayEnd; t += 3600) {
        const int x = XOfTime(view_, t);
        // The margin of 40 pixels keeps labels whose hour lies just outside the window but whose
        // text reaches into it.
        if (x < -40 || x > W + 40) continue;
        line(x, kStripBottom, x, H - 20, grid);
        const std::string label = plat::Format("%2d:%02d", t / 3600, t / 60 % 60);
        dc.TextOut(x - dc.GetTextExtent(label).cx / 2, H - 20, label);
    }
    RepairPair(view_);
    // Joins the pair's points in table order, starting from the left end of the zero line, so they
    // have to stand in order of time to run left to right. The dots take a second pass so that
    // they lie on top of the line.
    auto curve = [&](int from, int to, plat::COLORREF c, bool dots) {
        dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, c));
        dc.MoveTo(0, H - 20);
        for (int i = 0; i < g_passengerDemandCount; ++i) {
            const Passenger& p = g_passengerDemands[i];
            if (p.fromStation == from && p.toStation == to) dc.LineTo(XOfTime(view_, p.time), YOfCount(view_, H, p.count));
        }
        if (!dots) return;
        dc.SelectBrush(plat::Brush(c));
        for (int i = 0; i < g_passengerDemandCount; ++i) {
            const Passenger& p = g_passengerDemands[i];
            if (p.fromStation != from || p.toStation != to) continue;
            const int x = XOfTime(view_, p.time), y = YOfCount(view_, H, p.count);
            dc.Ellipse(x - 2, y - 2, x + 2, y + 2);
        }
    };
    if (view_.origin) {
        // The opposite direction goes first, in grey, so that the edited curve stays visible where
        // they cross.
        curve(view_.destination, view_.origin, kGrey, false);
        curve(view_.origin, view_.destination, kBlue, true);
    }
    // The buttons of the strip.
    for (const EditButton& b : kButtons) {
        dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, kGrey));
        dc.SelectBrush(plat::Brush(plat::RGB(236, 236, 236)));
        dc.Rectangle(b.rect.left, b.rect.top, b.rect.right, b.rect.bottom);
        const plat::Size s = dc.GetTextExtent(b.text);
        dc.SetTextColor(kBlack);
        dc.TextOut((b.rect.left + b.rect.right - s.cx) / 2, (b.rect.top + b.rect.bottom - s.cy) / 2, b.text);
    }
    dc.SelectFont(old);
    // With no station loaded, only the grid and buttons appear; the lines below index g_stations
    // with the origin.
    if (!view_.origin) return;
    plat::Font text;
    MakeWindowFont(&text, dc, 14);
    old = dc.SelectFont(text);
    dc.SetTextAlign(plat::TA_LEFT | plat::TA_TOP);
    auto put = [&](int x, int y, const std::string& s, plat::COLORREF c) { DrawColouredText(dc, x, y, s, c); };
    const Station& o = g_stations[view_.origin];
    put(55, 10, plat::Format("%s（計%6d人）", o.shortName, PassengerDemandAt(view_.origin)), kBlack);
    if (view_.destination)
        put(55, 30, plat::Format("%s（計%6d人）", g_stations[view_.destination].shortName, PassengerDemandAt(view_.destination)),
            kBlack);
    else
        put(55, 30, "指定以外各駅", kBlack);
    put(10, 50, "総乗降客数", kBlack);
    put(190, 50, plat::Format("%d人", PassengerDemandBetween(view_.origin, view_.destination, 1)), kBlack);
    // Destination 0 has no single opposite direction to total, so a hint takes the figure's place.
    if (view_.destination) {
        put(10, 70, "逆方向総乗降客数", kGrey);
        put(150, 70, plat::Format("%d人", PassengerDemandBetween(view_.destination, view_.origin, 1)), kGrey);
    } else {
        put(10, 70, "逆方向は各発駅を指定して設定して下さい。", kGrey);
    }
    put(300, 10, "乗客数簡易シミュレート", kBlack);
    put(300, 30, "１時間当たり", kBlack);
    put(500, 30, plat::Format("%d人", o.passengerParam1), kBlack);
    put(300, 50, "１列車当たり", kBlack);
    put(500, 50, plat::Format("%d人", o.passengerParam2), kBlack);
    dc.SelectFont(old);
}

// The window is also entered in the view manager's slot, if there is one; its deletion is left to
// the main window.
PassengerEditWindow* OpenPassengerEditWindow(plat::Window* mainWindow, ViewManager* vm) {
    auto* w = new PassengerEditWindow(mainWindow, vm);
    if (vm) vm->SetPassengerEditWindow(w);
    return w;
}

}  // namespace views
