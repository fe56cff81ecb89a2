/*
 * Shows the day's passengers on the links between stations as bars beside a column of station
 * names. RebuildStationLinks turns the rail network into a tree of link stations, and
 * ComputeLinkLoads lays the demand of station pairs along it and picks a starting zoom.
 * CheckStationLinks keeps that result in loads_, and Draw joins it with the rows TargetRowY gives
 * for the current display target. The links live in the global station data, so CheckStationLinks
 * has to run after they change or the bars stay as they were.
 */
#include "views/operation/passenger_graph_window.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "model/dmode.h"
#include "model/operation.h"
#include "model/passenger.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/station.h"
#include "model/target.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/resource.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "services/busy_lock.h"
#include "services/main_window_messages.h"
#include "services/view_manager.h"
#include "views/operation/train_labels.h"

namespace views {

namespace {

// crossSectionOrder holds a station number: the next station towards the root, or 0 where the
// chain ends. The index is not checked here, so callers do that first.
int& LinkOf(int station) { return g_stations[station].crossSectionOrder; }

int PointOfRail(int rail) {
    const int p = IsRailIndex(rail) ? g_rails[rail].pRail : 0;
    return IsPRailIndex(p) ? g_pRails[p].point : 0;
}

// Builds the tree depth first: a station is linked when first reached and expanded at once. Its
// link is the station the search came from, not always the shortest way to the root. With tracks
// 1-2, 2-3 and 1-3, and station 1's rail towards 2 numbered lowest, 3 hangs under 2.
class LinkBuilder {
public:
    void Expand(int s) {
        // Every (rail, field) is followed once in this station's expansion.
        std::vector<char> seen(static_cast<std::size_t>(g_railCount + 1) * 2, 0);
        for (int r = 1; r <= g_railCount; ++r) {
            if (g_rails[r].station != s) continue;
            Follow(s, r, 0, seen);
            Follow(s, r, 1, seen);
        }
    }

private:
    static int Link(int rail, int field) {
        const int v = field == 0 ? g_rails[rail].nextRail : g_rails[rail].prevRail;
        return v < 0 ? -v : v;
    }
    void Follow(int s, int r, int field, std::vector<char>& seen) {
        const int d = g_rails[r].direction;
        int q = Link(r, field);
        while (IsRailIndex(q)) {
            char& mark = seen[static_cast<std::size_t>(q) * 2 + field];
            // Ends loops of rails and the recursion through points. The two fields have separate
            // marks, so a rail can be passed once in each.
            if (mark) return;
            mark = 1;
            const int t = g_rails[q].station;
            if (t != 0 && t != s) {
                // Station 1 is the root and keeps link 0; other stations keep the first link they
                // get. Without these tests a ring of stations would be expanded for ever.
                if (IsStationIndex(t) && t != 1 && LinkOf(t) == 0) {
                    LinkOf(t) = s;
                    Expand(t);
                }
                return;
            }
            if (const int point = PointOfRail(q)) {
                // The other rails on the same point with the same direction are branches, followed
                // in the same field with the shared marks; the loop then goes on along q.
                for (int o = 1; o <= g_railCount; ++o)
                    if (o != q && PointOfRail(o) == point && g_rails[o].direction == d) Follow(s, o, field, seen);
            }
            q = Link(q, field);
        }
    }
};

plat::COLORREF TargetLineColour(int station) {
    return IsStationIndex(station) && g_stations[station].scale == 3 ? plat::RGB(127, 255, 255)
                                                                      : plat::RGB(191, 255, 255);
}

bool Offered(int index) {
    const int k = index + 1;
    return IsLiveDModeIndex(k) && g_dModes[k].crossSectionTarget != 0;
}

}  // namespace

void RebuildStationLinks() {
    if (!g_stations || g_stationCount <= 0) return;
    // A non-zero link counts as visited, so old links must go before the search.
    for (int s = 1; s <= g_stationCount; ++s) LinkOf(s) = 0;
    // Stations that the rails do not join to station 1 keep link 0 and are roots of their own.
    LinkBuilder().Expand(1);
}

// A journey climbs from a to the first station both chains share, then descends to b. Marking a's
// chain +1 and b's chain -1 cancels the shared part and leaves the links used. With links 2 to 1,
// 3 to 2 and 4 to 2, a demand of 50 from 3 to 4 leaves +1 at 3 and -1 at 4, so toward[3] and
// away[4] grow by 50.
LinkLoads ComputeLinkLoads(int clientWidth) {
    LinkLoads l;
    const int n = g_stations ? g_stationCount : 0;
    l.away.assign(static_cast<std::size_t>(std::max(0, n)) + 1, 0);
    l.toward.assign(l.away.size(), 0);
    std::vector<int> mark(l.away.size(), 0);
    auto walk = [&](int s, int delta) {
        int steps = 0;
        while (s != 0) {
            // A chain without a ring visits at most n stations, so more steps, or a number that is
            // no station, mean a broken tree. The limit also ends the later walks made for demand.
            if (!IsStationIndex(s) || steps++ > n) {
                l.cycle = true;
                return;
            }
            mark[static_cast<std::size_t>(s)] += delta;
            s = LinkOf(s);
        }
    };
    // Every station's chain is walked, with demand or without: a broken tree is reported even
    // where no passengers travel over it.
    for (int s = 1; s <= n && !l.cycle; ++s) walk(s, 0);
    for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b) {
            if (a == b) continue;
            const int demand = PassengerDemandBetween(a, b, 1);
            if (demand == 0) continue;
            std::fill(mark.begin(), mark.end(), 0);
            walk(a, 1);
            walk(b, -1);
            for (int s = 1; s <= n; ++s) {
                if (mark[static_cast<std::size_t>(s)] < 0) l.away[static_cast<std::size_t>(s)] += demand;
                else if (mark[static_cast<std::size_t>(s)] > 0) l.toward[static_cast<std::size_t>(s)] += demand;
            }
        }
    l.largest = 1;
    for (std::size_t s = 0; s < l.away.size(); ++s) l.largest = std::max({l.largest, l.away[s], l.toward[s]});
    // Leaves 50 pixels for the label strip and about 50 free on the right: 9000 passengers in a
    // width of 400 give 9000 / 300 = 30 per pixel. The inner max prevents a division by zero in a
    // narrow window.
    const long long q = l.largest / std::max(1, clientWidth - 100);
    l.scale = q > 5 ? static_cast<int>(std::min<long long>(q, INT_MAX)) : 5;
    return l;
}

// A negative axis position means not shown, and that y stays 0. The rest are stretched from 20 to
// clientHeight - 10: in a height of 430, positions 0, 50 and 100 give 20, 220 and 420.
std::vector<int> TargetRowY(int k, int clientHeight) {
    std::vector<int> y(static_cast<std::size_t>(std::max(0, g_targetCount)) + 1, 0);
    if (!IsDModeIndex(k) || !g_targets) return y;
    int lo = INT_MAX, hi = INT_MIN;
    for (int t = 1; t <= g_targetCount; ++t) {
        const int p = g_targets[t].axisPosition[k - 1];
        if (p < 0) continue;
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    if (lo > hi) return y;
    const float factor = hi > lo ? static_cast<float>(static_cast<double>(clientHeight - 30) / (hi - lo)) : 0.0f;
    for (int t = 1; t <= g_targetCount; ++t) {
        const int p = g_targets[t].axisPosition[k - 1];
        if (p >= 0) y[static_cast<std::size_t>(t)] = static_cast<int>(static_cast<float>(p - lo) * factor) + 20;
    }
    return y;
}

int NextGraphTarget(int index, int step) {
    const int count = g_dModeCount;
    if (count <= 0) return index;
    int i = index;
    for (int k = 0; k <= count; ++k) {
        // Adding count before the second % keeps a backward step in range: from 0 with four
        // targets, -1 becomes 3. The loop can come round to index itself, so a sole offered target
        // is found again.
        i = ((i + step) % count + count) % count;
        if (Offered(i)) return i;
    }
    return 0;
}

int CheckedGraphTarget(int index) { return index < g_dModeCount && Offered(index) ? index : 0; }

// 3456 is cut to 3 with power 1000, giving n 3000, step 300 and interval 1500. The floors of 1
// matter for small loads, since a step of 0 would keep the grid loop in Draw from ending.
GraphGrid GridOf(long long largest) {
    long long n = std::max(1LL, largest), power = 1;
    while (n > 10) {
        n /= 10;
        power *= 10;
    }
    n *= power;
    return GraphGrid{n, std::max(1LL, n / 10), std::max(1LL, n / 2)};
}

PassengerGraphWindow::PassengerGraphWindow(plat::Window* mainWindow, ViewManager* vm) : OperationFrame(mainWindow, vm) {
    ref_ = new PtrIntPair(static_cast<plat::Window*>(this), kKindPassengerGraphWindow);
    const plat::Rect r = ReadWindowRect(kRect);
    width_ = r.Width();
    RebuildPassengerShares();
    CheckStationLinks();
    CreateFrame(plat::LoadString(IDS_PASSENGER_GRAPH_WINDOW), plat::WS_OVERLAPPEDWINDOW, r, IDR_PASSENGER_GRAPH_MENU);
}

PassengerGraphWindow::~PassengerGraphWindow() { FreeArrays(); }

// Can run more than once, as ref_ is nulled. Afterwards the switch command does nothing and Draw
// leaves out the bars.
void PassengerGraphWindow::FreeArrays() {
    delete ref_;
    ref_ = nullptr;
    loads_.away.clear();
    loads_.toward.clear();
}

void PassengerGraphWindow::CheckStationLinks() {
    // New arrays every time, so a file with more stations never reads past them.
    loads_ = ComputeLinkLoads(ClientWidth());
    if (loads_.cycle) {
        BusyHold hold(g_busyLock, kKindPassengerGraphWindow);
        plat::MessageBox(WindowHandle(),
                         "駅の接続関係の判別に失敗しました。\n輸送断面の描画に不具合が生じる可能性があります。\n\n"
                         "駅接続関係再設定を行うと修正される可能性があります。\n",
                         "設定エラー", plat::MB_OK);
    }
}

void PassengerGraphWindow::OnClose() { SendToMain(kMsgClosePassengerGraphWindow); }

void PassengerGraphWindow::OnKeyDown(unsigned vk, unsigned, unsigned) {
    if (vk == plat::VK_TAB) OnCommand(ID_PGRAPH_NEXT_TARGET, 0);
    else if (vk == plat::VK_RIGHT) OnCommand(ID_PGRAPH_ZOOM_IN, 0);
    else if (vk == plat::VK_LEFT) OnCommand(ID_PGRAPH_ZOOM_OUT, 0);
    else PassKey(vk);
}

bool PassengerGraphWindow::OnMouseWheel(unsigned, short delta, plat::Point) {
    if (delta < 0) OnCommand(ID_PGRAPH_NEXT_TARGET, 0);
    else if (delta > 0) OnCommand(ID_PGRAPH_PREVIOUS_TARGET, 0);
    return true;
}

bool PassengerGraphWindow::OnCommand(unsigned id, int) {
    switch (static_cast<int>(id)) {
        case ID_PGRAPH_NEXT_TARGET:
        case ID_PGRAPH_PREVIOUS_TARGET:
            if (g_dModeCount <= 0) return true;
            index_ = NextGraphTarget(index_, id == ID_PGRAPH_NEXT_TARGET ? 1 : -1);
            Redraw();
            return true;
        case ID_PGRAPH_SWITCH_TARGET: {
            const auto& f = GetOperationWindowSettings().switchDisplayTarget;
            int chosen = 0;
            // The callback may be unset. It works with 1-based numbers while index_ starts at 0,
            // so 1 is added going in and taken off coming out.
            if (f && ref_ && f(index_ + 1, 1, *ref_, &chosen)) {
                index_ = chosen - 1;
                Redraw();
            }
            return true;
        }
        case ID_PGRAPH_RESET_LINKS: {
            const int answer = MessageBoxUnderLock(kKindPassengerGraphWindow, WindowHandle(),
                                                   "駅の接続関係を再設定します。\nこのウインドウの駅の表示が不自然な場合は、"
                                                   "改善される可能性があります。\nよろしいですか？",
                                                   "設定確認", plat::MB_YESNO);
            if (answer != plat::IDYES) return true;
            // Must come before CheckStationLinks, which reads the new links. That call also sets
            // loads_.scale afresh, dropping a zoom chosen earlier.
            RebuildStationLinks();
            MarkDataModified(1);  // the link stations are saved with the map
            // The bars follow the new tree at once.
            CheckStationLinks();
            Redraw();
            return true;
        }
        // The scale is passengers per pixel, so zooming in lowers it: from 20 to 15 a load of 3000
        // grows from 150 to 200 pixels.
        case ID_PGRAPH_ZOOM_IN: loads_.scale = std::max(5, loads_.scale - 5); Redraw(); return true;
        case ID_PGRAPH_ZOOM_OUT: loads_.scale += 5; Redraw(); return true;
        default: return false;
    }
}

void PassengerGraphWindow::Draw(plat::DC& dc) {
    const int W = ClientWidth(), H = ClientHeight();
    index_ = CheckedGraphTarget(index_);
    const int k = index_ + 1;
    SetWindowText(plat::LoadString(IDS_PASSENGER_GRAPH_WINDOW) +
                  (IsLiveDModeIndex(k) ? plat::Format("　%s", g_dModes[k].name) : std::string()));
    plat::Font font;
    MakeWindowFont(&font, dc);
    const plat::Font old = dc.SelectFont(font);
    dc.SetBkMode(plat::TRANSPARENT);
    auto line = [&](int x1, int y1, int x2, int y2, plat::COLORREF c) {
        dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, c));
        dc.MoveTo(x1, y1);
        dc.LineTo(x2, y2);
    };
    const int scale = std::max(1, loads_.scale);
    // 1. scale grid
    const GraphGrid g = GridOf(loads_.largest);
    dc.SetTextColor(kBlack);
    dc.SetTextAlign(plat::TA_CENTER | plat::TA_BOTTOM);
    // Twice n reaches past the largest load, since n keeps its leading digit: 1999 gives n 1000
    // and a grid up to 2000.
    for (long long v = 0; v <= 2 * g.n; v += g.step) {
        const int x = static_cast<int>(v / scale) + 50;
        line(x, 0, x, H, plat::RGB(163, 255, 255));
        if (v % g.interval == 0) dc.TextOut(x, 20, plat::Format("%lld", v));
    }
    // Rows of the targets and stations.
    const std::vector<int> ty = TargetRowY(k, H);
    std::vector<int> sy(static_cast<std::size_t>(std::max(0, g_stationCount)) + 1, 0);
    std::vector<char> shown(sy.size(), 0);
    for (int t = 1; t < static_cast<int>(ty.size()); ++t) {
        const int s = g_targets[t].key;
        if (!IsStationIndex(s) || ty[static_cast<std::size_t>(t)] == 0) continue;
        sy[static_cast<std::size_t>(s)] = ty[static_cast<std::size_t>(t)];
        shown[static_cast<std::size_t>(s)] = 1;
    }
    // 2. target lines
    for (int t = 1; t < static_cast<int>(ty.size()); ++t)
        if (IsStationIndex(g_targets[t].key) && ty[static_cast<std::size_t>(t)] != 0)
            line(50, ty[static_cast<std::size_t>(t)], W, ty[static_cast<std::size_t>(t)], TargetLineColour(g_targets[t].key));
    // 3. link bars
    for (int t = 1; t < static_cast<int>(ty.size()); ++t) {
        const int s = g_targets[t].key;
        if (!IsStationIndex(s) || !shown[static_cast<std::size_t>(s)]) continue;
        const int p = LinkOf(s);
        if (!IsStationIndex(p) || !shown[static_cast<std::size_t>(p)]) continue;
        // Stations added since the loads were computed have no entry yet and get no bar.
        if (static_cast<std::size_t>(s) >= loads_.away.size()) continue;
        const int ys = sy[static_cast<std::size_t>(s)], yp = sy[static_cast<std::size_t>(p)];
        // away runs from the link station to s, so it goes up the window when s stands above its
        // link station and down otherwise. Red is the upward load, blue the downward one, set one
        // pixel apart so that both stay visible.
        const long long up = ys < yp ? loads_.away[static_cast<std::size_t>(s)] : loads_.toward[static_cast<std::size_t>(s)];
        const long long down = ys < yp ? loads_.toward[static_cast<std::size_t>(s)] : loads_.away[static_cast<std::size_t>(s)];
        const int xu = static_cast<int>(up / scale) + 50, xd = static_cast<int>(down / scale) + 50;
        line(-1, ys - 1, xu, ys - 1, kRed);
        line(xu, ys - 1, xu, yp - 1, kRed);
        line(-1, yp - 1, xu, yp - 1, kRed);
        line(1, ys + 1, xd, ys + 1, kBlue);
        line(xd, ys + 1, xd, yp + 1, kBlue);
        line(1, yp + 1, xd, yp + 1, kBlue);
    }
    // 4. label strip
    dc.FillSolidRect(plat::Rect{0, 0, 50, H}, kWhite);
    dc.SetTextAlign(plat::TA_LEFT | plat::TA_BOTTOM);
    for (int t = 1; t < static_cast<int>(ty.size()); ++t) {
        const int y = ty[static_cast<std::size_t>(t)];
        if (!IsStationIndex(g_targets[t].key) || y == 0) continue;
        // The white strip has just covered the bars left of x = 50, so the target lines, which
        // began there, are continued across it.
        line(0, y, 50, y, TargetLineColour(g_targets[t].key));
        dc.SetTextColor(kBlack);
        dc.TextOut(0, y, g_targets[t].shortName);
    }
    // 5.
    line(50, 0, 50, H, kBlack);
    dc.SelectFont(old);
}

PassengerGraphWindow* OpenPassengerGraphWindow(plat::Window* mainWindow, ViewManager* vm) {
    auto* w = new PassengerGraphWindow(mainWindow, vm);
    if (vm) vm->SetPassengerGraphWindow(w);
    return w;
}

}  // namespace views
