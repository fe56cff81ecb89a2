/*
 * Edits a copy of one point's order list and writes it back only in OnOK. cursor_ splits the copy:
 * entries before it are done, the one at it is current and those after it are pending; it stays
 * between 0 and the entry count, where the count means all done. Each button changes entries_ or
 * cursor_, then FillLists redraws both lists. Insert also touches the point's live request states
 * at once.
 */
#include "dialogs/route_order_dialog.h"

#include <algorithm>
#include <string>

#include "model/diagram.h"
#include "model/rail.h"
#include "model/dia_type.h"
#include "platform/text/cp932.h"
#include "resources/resource_ids.h"
#include "sim/interlocking_messages.h"
#include "sim/point_control.h"

namespace {

std::string DiaText(int d) {
    if (!IsDiagramIndex(d)) return "  ";
    const Diagram& g = g_diagrams[d];
    const char* type = (g.dType >= 0 && g.dType < kDTypeSlots) ? g_dTypes[g.dType].shortName : "";
    return plat::Format("%s %s %s", g.trainNumber, type, g.destText);
}

}  // namespace

RouteOrderDialog::RouteOrderDialog(plat::Window* parent, int point) : plat::Dialog(IDD_ROUTE_ORDER, parent), point_(point) {}

bool RouteOrderDialog::OnInitDialog() {
    entries_.clear();
    cursor_ = 0;
    if (IsPointIndex(point_)) {
        const Point& p = g_points[point_];
        // An entry with diagram 0 closes the list and is not copied.
        for (const PointOrder* e = p.orderList; e && e->diagram != 0; ++e) entries_.push_back(*e);
        cursor_ = static_cast<int>(entries_.size());
        // The cursor keeps its place: a dia that passes these points twice has two entries, and
        // its first one may be long done.
        const long at = p.orderList && p.orderCursor ? p.orderCursor - p.orderList : -1;
        if (at >= 0 && at <= static_cast<long>(entries_.size())) cursor_ = static_cast<int>(at);
    }
    FillLists(cursor_ < static_cast<int>(entries_.size()) ? cursor_ : -1);
    return true;
}

void RouteOrderDialog::FillLists(int select) {
    plat::ListBox list = GetListBox(IDC_ORDER_LIST);
    list.ResetContent();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const PointOrder& e = entries_[i];
        const int idx = static_cast<int>(i);
        const char* mark = idx < cursor_ ? "＜完了＞" : idx == cursor_ ? "＜現状＞" : "＜未了＞";
        // The time is in seconds: 3723 shows as 1:02:03.
        list.AddString(plat::Format("%2d:%02d:%02d %s %s", e.time / 3600, e.time / 60 % 60, e.time % 60, mark,
                                    DiaText(e.diagram).c_str()));
    }
    list.SetCurSel(select);
    plat::ListBox requests = GetListBox(IDC_ORDER_REQUESTS);
    requests.ResetContent();
    if (IsPointIndex(point_)) {
        const Point& p = g_points[point_];
        static const char* const kStates[4] = {"", "＜進路待機＞", "＜進路開通＞", "＜進路通過＞"};
        for (int s = 0; s < kPointRequestSlots; ++s) {
            const int st = p.requestState[s];
            // The used slots are taken to be contiguous, so the first state outside 1 to 3 ends
            // the list. The item data below carries the slot number to Insert.
            if (st < 1 || st > 3) break;
            int row = requests.AddString(plat::Format("%s %s", kStates[st], DiaText(p.requestDiagram[s]).c_str()));
            requests.SetItemData(row, s);
        }
        if (requests.GetCount() > 0) requests.SetCurSel(0);
    }
    UpdateButtons();
}

void RouteOrderDialog::UpdateButtons() {
    const int s = GetListBox(IDC_ORDER_LIST).GetCurSel();
    SetDlgItemText(IDC_ORDER_DONE, s == cursor_ ? "完了へ" : "現状へ");
    EnableDlgItem(IDC_ORDER_UP, s > 0);
    EnableDlgItem(IDC_ORDER_DOWN, s >= 0 && s + 1 < static_cast<int>(entries_.size()));
}

// to is the index the entry ends up at, counted after its removal: in A B C D, Move(3, 1) gives A
// D B C and Move(0, 2) gives B C A D. cursor_ is left to the caller.
void RouteOrderDialog::Move(int from, int to) {
    PointOrder e = entries_[static_cast<std::size_t>(from)];
    entries_.erase(entries_.begin() + from);
    entries_.insert(entries_.begin() + to, e);
}

// The current entry becomes done by moving the cursor alone; any other entry is made current. A
// pending one moves to the cursor. A done one moves to the end of the done part and the cursor
// steps back onto it: in A B C D with C current, choosing A gives B A C D with A current.
void RouteOrderDialog::Done() {
    const int s = GetListBox(IDC_ORDER_LIST).GetCurSel();
    if (s < 0) return;
    int moved = s;
    if (s == cursor_) {
        ++cursor_;
    } else if (s > cursor_) {
        Move(s, cursor_);
        moved = cursor_;
    } else {
        Move(s, cursor_ - 1);
        moved = --cursor_;
    }
    FillLists(moved);
}

void RouteOrderDialog::Up() {
    const int s = GetListBox(IDC_ORDER_LIST).GetCurSel();
    if (s <= 0) return;
    // Between current and done it is the boundary that moves, not the entry: the row stays and
    // turns done. A further Up then swaps it with the row above.
    if (s == cursor_) {
        ++cursor_;
        FillLists(s);
        return;
    }
    Move(s, s - 1);
    FillLists(s - 1);
}

void RouteOrderDialog::Down() {
    const int s = GetListBox(IDC_ORDER_LIST).GetCurSel();
    if (s < 0 || s + 1 >= static_cast<int>(entries_.size())) return;
    // The mirror of Up: the last done entry becomes current again without changing rows.
    if (s == cursor_ - 1) {
        --cursor_;
        FillLists(s);
        return;
    }
    Move(s, s + 1);
    FillLists(s + 1);
}

void RouteOrderDialog::Insert() {
    plat::ListBox requests = GetListBox(IDC_ORDER_REQUESTS);
    const int row = requests.GetCurSel();
    if (row < 0 || !IsPointIndex(point_)) return;
    Point& p = g_points[point_];
    const int slot = static_cast<int>(requests.GetItemData(row));
    // The state is read from the point again, and only a waiting request, state 1, can be
    // inserted.
    if (slot < 0 || slot >= kPointRequestSlots || p.requestState[slot] != 1) return;
    // Locked while a train claims the points, as a request let through from the panel's menu.
    if (PointClaimant(point_)) {
        ReportRefusal("指定されたポイントは鎖錠中です。");
        return;
    }
    const int d = p.requestDiagram[slot];
    // The search starts at the cursor, so a done entry of the same dia is not reused; a dia that
    // passes twice gets its later entry. Without a match, a new entry with zero time goes in at
    // the cursor.
    auto found = std::find_if(entries_.begin() + cursor_, entries_.end(), [d](const PointOrder& e) { return e.diagram == d; });
    if (found != entries_.end()) {
        for (int s = 0; s < kPointRequestSlots; ++s)
            if (p.requestState[s] == 2 || p.requestState[s] == 3) p.requestState[s] = 1;
        Move(static_cast<int>(found - entries_.begin()), cursor_);
    } else {
        entries_.insert(entries_.begin() + cursor_, PointOrder{d, 0, 0});
    }
    FillLists(cursor_);
}

bool RouteOrderDialog::OnCommand(unsigned id, int code) {
    switch (id) {
        case IDC_ORDER_LIST:
            if (code == plat::LBN_SELCHANGE) UpdateButtons();
            return true;
        case IDC_ORDER_DONE: Done(); return true;
        case IDC_ORDER_UP: Up(); return true;
        case IDC_ORDER_DOWN: Down(); return true;
        case IDC_ORDER_INSERT: Insert(); return true;
        default: return false;
    }
}

void RouteOrderDialog::OnOK() {
    if (!IsPointIndex(point_)) return EndDialog(2);
    // entries_ holds copies, so the old list can be freed before they are written. orderCursor
    // pointed into that list and has to be set anew below.
    FreePointOrderList(point_);
    AllocPointOrderList(point_, static_cast<int>(std::max<std::size_t>(entries_.size(), g_diagramCount + 1)));
    Point& p = g_points[point_];
    // The last slot is kept for the closing zero entry, by which OnInitDialog finds the end. With
    // capacity 5 and 3 entries, slots 0 to 2 are filled and slot 3 closes the list.
    for (std::size_t i = 0; i < entries_.size() && static_cast<int>(i) + 1 < p.orderCapacity; ++i) p.orderList[i] = entries_[i];
    p.orderList[std::min<std::size_t>(entries_.size(), static_cast<std::size_t>(std::max(p.orderCapacity - 1, 0)))] = PointOrder{0, 0, 0};
    p.orderCursor = p.orderList + std::min(cursor_, std::max(p.orderCapacity - 1, 0));
    // All requests of the point are dropped. Counting down keeps the slots still to be visited in
    // place if a removal shifts the later ones.
    for (int s = kPointRequestSlots - 1; s >= 0; --s)
        if (p.requestState[s] != 0 || p.requestDiagram[s] != 0) RemovePointRequest(point_, s);
    EndDialog(1);
}
