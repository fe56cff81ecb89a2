/*
 * Keeps a list of picked trains and draws each as a column of live facts, the latest pick at the
 * left. While painting, Draw notes in columnMap_ which train covers each pixel column, and the
 * mouse handlers look trains up there, so a click matches what was last painted. Resized gives
 * that map its size; after FreeRowMap empties it, nothing is drawn until it is sized again. When
 * train numbers change, the list is rewritten through PickedTrains::Map.
 */
#include "views/operation/train_info_window.h"

#include <algorithm>
#include <cstdlib>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/rail.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "services/main_window_messages.h"
#include "services/texts.h"
#include "services/view_manager.h"
#include "sim/train_texts.h"
#include "views/operation/message_window.h"
#include "views/operation/train_labels.h"

namespace views {

// With 5, 3, 8, 2 listed, adding 8 rotates only the part up to it and gives 8, 5, 3, 2; adding 9
// instead puts it in front of all four. The number is not checked here; Draw passes over invalid
// ones.
void PickedTrains::Add(int train) {
    auto it = std::find(trains_.begin(), trains_.end(), train);
    if (it == trains_.end()) trains_.insert(trains_.begin(), train);
    else std::rotate(trains_.begin(), it, it + 1);
}

void PickedTrains::Renumber(int deleted, int keeper) {
    if (deleted <= 0) return;
    Map([deleted, keeper](int f) { return TrainAfterDeletion(f, deleted, keeper); });
}

// Builds a new list in the old order, dropping results of 0 or below and repeats. If 9 becomes 7
// and the others stay, 7, 4, 9 turns into 7, 4.
void PickedTrains::Map(const std::function<int(int)>& now) {
    std::vector<int> kept;
    for (int f : trains_) {
        f = now(f);
        if (f > 0 && std::find(kept.begin(), kept.end(), f) == kept.end()) kept.push_back(f);
    }
    trains_.swap(kept);
}

// An invalid train index gives the defaults: all flags false and both texts empty.
TrainInfoTexts TrainInfoTextsOf(int train) {
    TrainInfoTexts x;
    if (!IsTrainIndex(train)) return x;
    const Train& t = g_trains[train];
    // The sign of the diagram decides: negative is parked, positive is on the timetable, and 0 is
    // neither.
    x.parked = t.diagram < 0;
    x.onDiagram = t.diagram > 0;
    // A missing event counts as the end of the list, and testing for it first keeps the kind from
    // being read through null.
    x.listEnded = x.onDiagram && (!t.event || t.event->kind == DEV_END);
    x.hasStopRail = t.stopRail != 0;
    x.stopRailName = IsRailIndex(t.stopRail) ? g_rails[t.stopRail].name : "";
    x.distance = StopDistanceText(t.stopDistance, t.stopDistanceFine);
    return x;
}

TrainInfoWindow::TrainInfoWindow(plat::Window* mainWindow, ViewManager* vm) : OperationFrame(mainWindow, vm) {
    hourDraw_ = ReadIniInt(kRect.section, "HourDraw", 0) != 0;
    CreateFrame(plat::LoadString(IDS_TRAIN_INFO_WINDOW), plat::WS_OVERLAPPEDWINDOW, ReadWindowRect(kRect));
    // Sizes the column map before the first redraw, as Draw does nothing while the map is empty.
    Resized();
    Redraw();
}

void TrainInfoWindow::AddTrain(int train) {
    picked_.Add(train);
    Redraw();
}

void TrainInfoWindow::ClearTrains() {
    picked_.Clear();
    Redraw();
}

void TrainInfoWindow::SaveSettings() {
    SaveWindowRect(kRect.section, *this);
    WriteIniInt(kRect.section, "HourDraw", hourDraw_ ? 1 : 0);
}

// Only asks the main window to close this one; nothing is saved or destroyed here.
void TrainInfoWindow::OnClose() { SendToMain(kMsgCloseTrainInfoWindow); }

// One entry per client pixel plus a spare: a width of 380 gives 381 entries, and even a width of 0
// leaves one, so Draw always has a last entry to write to.
void TrainInfoWindow::Resized() { columnMap_.assign(static_cast<std::size_t>(std::max(0, ClientWidth())) + 1, 0); }

void TrainInfoWindow::OnKeyDown(unsigned vk, unsigned, unsigned) {
    // The four arrow key codes are consecutive, so this range swallows just them; other keys are
    // passed on.
    if (vk >= plat::VK_LEFT && vk <= plat::VK_DOWN) return;
    PassKey(vk);
}

int TrainInfoWindow::TrainAt(int x) const { return TrainAtRow(columnMap_, x); }

void TrainInfoWindow::OnLButtonDown(unsigned, plat::Point p) {
    const int train = TrainAt(p.x);
    if (!train) return;
    if (board_) board_->SetTrain(train);
    if (vm_) vm_->FollowTrainInCurrentWindow(train);
}

void TrainInfoWindow::OnRButtonDown(unsigned, plat::Point p) {
    // The choice is stored because the menu command arrives later, in OnCommand, without a mouse
    // position.
    popupTrain_.Pick(TrainAt(p.x));
    auto menu = plat::Menu::CreatePopupMenu();
    FillTrainPopup(*menu, popupTrain_.picked(), vm_ && vm_->boardWindow(), false);
    menu->AppendMenu(plat::MF_SEPARATOR, 0, "");
    menu->AppendMenu(plat::MF_STRING | (hourDraw_ ? plat::MF_CHECKED : 0u), ID_TRAININFO_HOUR_DRAW,
                     "詳細時刻表示(&D)");
    const plat::Point s = ClientToScreen(p);
    menu->TrackPopupMenu(plat::TPM_RIGHTBUTTON, s.x, s.y, this);
}

bool TrainInfoWindow::OnCommand(unsigned id, int) {
    if (id == ID_POPUP_BOARD_WINDOW) return HandleTrainPopupCommand(vm_, id, popupTrain_.Now());
    if (id == ID_TRAININFO_HOUR_DRAW) {
        hourDraw_ = !hourDraw_;
        Redraw();
        return true;
    }
    return false;
}

void TrainInfoWindow::Draw(plat::DC& dc) {
    if (g_trainCount <= 0 || columnMap_.empty()) return;
    // Cleared on each paint, so the caption area and the space right of the last column read as 0,
    // no train.
    std::fill(columnMap_.begin(), columnMap_.end(), 0);
    const WindowTextScope scope(dc);
    const int h = dc.GetTextExtent("　").cy + 2;
    const char* captions[] = {TextNum(), TextPosi(), TextDia(), TextDist(), TextState(), TextTurnState()};
    int left = 0;
    for (int row = 0; row < 6; ++row) {
        dc.TextOut(0, row * h, captions[row]);
        left = std::max(left, dc.GetTextExtent(captions[row]).cx);
    }
    left += 4;
    for (int train : picked_.trains()) {
        // A skipped train takes no width; the next one moves into its place.
        if (!IsTrainIndex(train)) continue;
        const Train& t = g_trains[train];
        const TrainInfoTexts x = TrainInfoTextsOf(train);
        const int L = left, X = L + 4;
        dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, kGrey));
        dc.MoveTo(L, 0);
        dc.LineTo(L, ClientHeight());
        int right = X;
        // Widens the column to the farthest right edge drawn so far; the bottom edges are not
        // needed, since rows have a fixed height.
        auto keep = [&](Extent e) { right = std::max(right, e.right); };
        // A parked train holds its diagram as a negative number: -12 still shows diagram 12, with
        // parked turning type and destination grey.
        const int d = std::abs(t.diagram);
        keep(DrawDiagramIdentity(dc, X, 0, d, x.parked));
        Extent place = DrawColouredText(dc, X, h, IsRailIndex(t.headRail) ? g_rails[t.headRail].name : "", kBlack);
        std::string state;
        const Colour sc = TrainStateText(t, kBlack, &state, true);
        keep(place);
        keep(DrawColouredText(dc, place.right + 8, h, state, sc));
        if (x.onDiagram) {
            if (!x.listEnded) {
                dc.SetTextColor(kBlack);
                keep(EdgesOf(X, 2 * h, DrawTrainLabel(X, 2 * h, t, hourDraw_, dc)));
                Extent dist = x.hasStopRail ? DrawColouredText(dc, X, 3 * h, x.distance, kBlack)
                                            : DrawColouredText(dc, X, 3 * h, "進路不定", kOrange);
                keep(dist);
                keep(EdgesOf(dist.right + 4, 3 * h, DrawTrainTimeLabel(dist.right + 4, 3 * h, t, dc)));
            }
        } else if (x.hasStopRail) {
            // Trains with diagram 0 come here as well as parked ones, so the grey rows mean not on
            // a timetable.
            keep(DrawColouredText(dc, X, 2 * h, x.stopRailName, kGrey));
            keep(DrawColouredText(dc, X, 3 * h, x.distance, kGrey));
        } else {
            keep(DrawColouredText(dc, X, 2 * h, "　　", kGrey));
            keep(DrawColouredText(dc, X, 3 * h, PaddedString("進路不定", 8, 2), kOrange));
        }
        char mode[128];
        const plat::COLORREF mc = TrainModeText(mode, sizeof mode, train);
        Extent m = DrawColouredText(dc, X, 4 * h, mode, mc);
        keep(m);
        dc.SetTextColor(kBlack);
        keep(EdgesOf(m.right + 4, 4 * h, DrawTrainStatusLabel(m.right + 4, 4 * h, t, false, dc)));
        // A next diagram of 0 means none, and row 5 then stays empty.
        const int next = IsDiagramIndex(d) ? g_diagrams[d].nextDiagram : 0;
        if (next) keep(DrawDiagramIdentity(dc, X, 5 * h, next, x.parked));
        const int last = static_cast<int>(columnMap_.size()) - 1;
        // Pixels past the window edge all fall on the spare last entry. With 381 entries, a column
        // from 350 to 420 marks 350 to 379 and then keeps writing entry 380, so the index stays in
        // range.
        for (int c = L; c < right; ++c) columnMap_[static_cast<std::size_t>(std::min(c, last))] = train;
        left = right;
    }
}

TrainInfoWindowBase* CreateTrainInfoWindow(void* mainWindow, ViewManager* vm) {
    return new TrainInfoWindow(static_cast<plat::Window*>(mainWindow), vm);
}

}  // namespace views
