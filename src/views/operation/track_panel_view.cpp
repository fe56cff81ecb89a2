/*
 * Keeps a track panel's scroll position, back buffer and caption in step with its size, scale and
 * followed train. Changes go into the layout object or the view's own fields, and Redraw then
 * paints the result into the back buffer, which OnPaint merely copies to the window. Redraw also
 * applies the follow rule first, so a repaint can scroll the panel. SetScale and CentreOn move the
 * view without repainting and leave that to their callers. The panel mode is a global shared with
 * the other panels, while the highlight and the followed train belong to one view.
 */
#include "views/operation/track_panel_view.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "model/rail.h"
#include "model/route_lever.h"
#include "services/message_list.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/ui/dc.h"
#include "services/child_windows.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"

namespace {

constexpr plat::COLORREF kBlack = plat::RGB(0, 0, 0);

}  // namespace

bool LeverHasRoute(const RouteLever& l) {
    // With setButton 0, a nonzero retryTime and targetButton 3 the route counts as waiting; the
    // same lever with retryTime 0 has none.
    return l.setButton != 0 || (l.retryTime != 0 && l.targetButton != 0 && l.setButton != l.targetButton);
}

DisplayView::DisplayView(plat::Window* frame, ViewManager* manager, FontSpec* font, LineStyle* lineStyles)
    : frame_(frame), manager_(manager), font_(font), lineStyles_(lineStyles) {
    layout_.BuildPointBoxes();
    leverRails_.reserve(64);
    buttonRails_.reserve(64);
}

DisplayView::~DisplayView() = default;

bool DisplayView::CreateView(plat::Window* parent, const plat::Rect& rect) {
    // Redraw reads this flag: without a window the buffer is still painted, but nothing is
    // invalidated.
    hasWindow_ = Create(parent, rect, plat::WS_HSCROLL | plat::WS_VSCROLL);
    return hasWindow_;
}

void* DisplayView::Handle() const {
    // HeldByManager compares this pointer with the one in the manager's slot, so a view with a
    // frame must be known by the frame and not by itself.
    plat::Window* w = frame_ ? frame_ : const_cast<DisplayView*>(this);
    return static_cast<void*>(w);
}

void DisplayView::SetLinks(PtrIntPair owner, DiaEditControllerBase* controller, int number,
                           DiaEditWindowBase* diaEdit, BoardWindowBase* board, TrainInfoWindowBase* trainInfo) {
    // The dia edit and board windows decide the route shown and the label colours: a panel shows
    // them come and go at once, not at whatever redraws it next (nothing does before a start).
    const bool shownChanges = diaEdit != diaEdit_ || board != board_;
    owner_ = owner;
    controller_ = controller;
    number_ = number;
    diaEdit_ = diaEdit;
    board_ = board;
    trainInfo_ = trainInfo;
    if (shownChanges) Redraw();
}

void DisplayView::FreeLayoutCaches() {
    layout_.AllocLabelGrid(0, 0);
}

void DisplayView::Refresh() {
    PanelLayoutChanged();  // new data, or rows edited elsewhere
    // A lever chosen in the data before names a rail of that data: the next button clicked in
    // the new data would set a route from whatever lever stands on that rail there. A pending
    // label placement likewise names a point of that data.
    selectedLever_ = 0;
    placingPointLabel_ = 0;
    layout_.BuildPointBoxes();
    layout_.ApplyScrolls();
    UpdateCaption();
    Redraw();
}

void DisplayView::Resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    layout_.width = width;
    layout_.height = height;
    layout_.AllocLabelGrid(width, height);
    // A size of 0 by 0 is kept in the layout, but the bitmap is at least 1 by 1.
    buffer_.Create(std::max(width, 1), std::max(height, 1), kBlack);
    layout_.ApplyScrolls();
    UpdateCaption();
    Redraw();
}

void DisplayView::OnSize(unsigned type, int cx, int cy) {
    // Minimising keeps the old size and picture. An unchanged size is skipped only when a buffer
    // exists, so the first call still creates one.
    if (type == plat::SIZE_MINIMIZED || (cx == layout_.width && cy == layout_.height && !buffer_.IsNull())) return;
    Resize(cx, cy);
}

void DisplayView::OnPaint(plat::DC& dc) {
    if (!buffer_.IsNull()) dc.BitBlt(0, 0, layout_.width, layout_.height, buffer_, 0, 0);
}

void DisplayView::Redraw() {
    // Until Resize has made the buffer there is nothing to paint on, so early calls from setters
    // do nothing.
    if (buffer_.IsNull()) return;
    // This may scroll, so it comes before the scroll bars and the painting, which then use the new
    // position. It must not call Redraw itself, or the two would recurse.
    ApplyFollowRule();
    UpdateScrollBars();
    buffer_.Fill(kBlack);
    {
        plat::DC dc(buffer_);
        PaintPanel(dc);
    }
    if (hasWindow_) Invalidate(false);
}

bool DisplayView::HeldByManager() {
    if (!manager_) return false;
    // The number alone is not proof, since the slot may be empty or hold another panel; the handle
    // decides.
    DisplayWindowBase* w = manager_->displayWindow(number_);
    return w && w->WindowHandle() == Handle();
}

void DisplayView::RequestRedrawAll() {
    // Every open panel shows the change; a panel the manager does not hold redraws itself.
    if (HeldByManager())
        manager_->RedrawDisplayWindows();
    else
        Redraw();
}

void DisplayView::SetScale(int x, int y) {
    layout_.SetScale(x, y);
    layout_.ApplyScrolls();
    UpdateCaption();
}

void DisplayView::Zoom(int dx, int dy) {
    SetScale(layout_.scaleX + dx, layout_.scaleY + dy);
    Redraw();
}

void DisplayView::CentreOn(int x, int y) {
    // Scroll positions count steps of 20 pixels. If x lies at 1000 and the panel is 600 wide, the
    // position is (1000 - 300) / 20 = 35. The division drops the remainder, so the centre can be
    // up to 19 pixels off.
    layout_.ScrollTo(false, (layout_.ToScreenX(x) - layout_.width / 2) / 20);
    layout_.ScrollTo(true, (layout_.ToScreenY(y) - layout_.height / 2) / 20);
    UpdateCaption();
}

void DisplayView::SetScrollPosition(int h, int v) {
    layout_.ScrollTo(false, h);
    layout_.ScrollTo(true, v);
    UpdateCaption();
    Redraw();
}

void DisplayView::ScrollRequest(bool vertical, int code, int pos) {
    layout_.ApplyScroll(vertical, code, pos);
    UpdateCaption();
    Redraw();
}

void DisplayView::OnHScroll(int code, int pos) { ScrollRequest(false, code, pos); }
void DisplayView::OnVScroll(int code, int pos) { ScrollRequest(true, code, pos); }

bool DisplayView::OnMouseWheel(unsigned flags, short delta, plat::Point) {
    // Shift turns the wheel sideways. Only the sign of delta counts: one call moves one page,
    // however large the delta.
    if (flags & plat::MK_SHIFT)
        ScrollRequest(false, delta > 0 ? plat::SB_PAGELEFT : plat::SB_PAGERIGHT);
    else
        ScrollRequest(true, delta > 0 ? plat::SB_PAGEUP : plat::SB_PAGEDOWN);
    return true;
}

void DisplayView::OnActivate(unsigned state, plat::Window*, bool) {
    if (manager_) manager_->OnDisplayWindowActivate(state != plat::WA_INACTIVE, number_, Handle());
}

void DisplayView::OnDropFiles(const std::vector<std::string>& paths) {
    if (frame_) frame_->OnDropFiles(paths);
}

void DisplayView::SetFollowedTrain(int train) {
    // Zero means that no train is followed, and negative numbers become zero.
    followedTrain_ = std::max(train, 0);
    Redraw();
    UpdateCaption();
}

void DisplayView::ShowTrain(int train) {
    // Showing a different train ends the following, or the follow rule in the next Redraw could
    // pull the view back. Showing the followed train itself keeps it.
    if (train != followedTrain_) followedTrain_ = 0;
    if (train != 0 && IsTrainIndex(train)) {
        ScreenPoint p = layout_.TrainLabelPoint(train);
        // The label point includes the scroll offset, which is taken off before converting,
        // because CentreOn expects panel units.
        CentreOn(layout_.ToPanelX(p.x - layout_.offsetX), layout_.ToPanelY(p.y - layout_.offsetY));
        Redraw();
    }
    UpdateCaption();
}

void DisplayView::ShowStation(int station) {
    followedTrain_ = 0;
    if (station != 0) {
        // The bounds start inverted and stay so when no box belongs to the station; the test after
        // the loop then leaves the view where it is.
        int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
        for (int i = 1; IsStationDrawIndex(i); ++i) {
            const StationDraw& s = g_stationDraws[i];
            if (s.station != station) continue;
            // Boxes of one station may lie on different rows, so the row offsets are added to
            // compare them where they are drawn.
            x1 = std::min(x1, s.drawX1 + RowOffsetX(s.row));
            y1 = std::min(y1, s.drawY1 + RowOffsetY(s.row));
            x2 = std::max(x2, s.drawX2 + RowOffsetX(s.row));
            y2 = std::max(y2, s.drawY2 + RowOffsetY(s.row));
        }
        if (x1 <= x2 && y1 <= y2) {
            // The sum is formed in 64 bits because two large int coordinates could overflow before
            // the halving.
            CentreOn(static_cast<int>((static_cast<long long>(x1) + x2) / 2),
                     static_cast<int>((static_cast<long long>(y1) + y2) / 2));
            Redraw();
        }
    }
    UpdateCaption();
}

void DisplayView::HighlightStation(int station, int item) {
    if (station == 0) {
        highlightedStation_ = 0;
        highlightedItem_ = 0;
        g_panelMode = kPanelNormal;
    } else {
        highlightedStation_ = station;
        highlightedItem_ = item;
        g_panelMode = kPanelStationHighlight;
    }
    Redraw();
}

void DisplayView::ApplyFollowRule() {
    // The train table may have become shorter than the followed number, so this check must precede
    // the access to g_trains.
    if (followedTrain_ == 0 || followedTrain_ > g_trainCount) return;
    if (IsRailIndex(g_trains[followedTrain_].headRail)) {
        ScreenPoint p = layout_.TrainLabelPoint(followedTrain_);
        // The scroll distance that would put the train in the middle of the panel, independent of
        // the present scroll position.
        const int w = p.x - layout_.offsetX - layout_.width / 2;
        // Scrolling waits until the train is more than a fifth of the width from where it was last
        // centred. At width 1000 and a stored value of 400, 590 leaves the view alone and 601
        // scrolls it. This spares a small scroll on every repaint.
        if (std::abs(g_lastFollowCentreX - w) > layout_.width / 5) {
            layout_.ScrollTo(false, w / 20);
            g_lastFollowCentreX = w;
        }
        const int hgt = p.y - layout_.offsetY - layout_.height / 2;
        if (std::abs(g_lastFollowCentreY - hgt) > layout_.height / 5) {
            layout_.ScrollTo(true, hgt / 20);
            g_lastFollowCentreY = hgt;
        }
    }
    // The caption names the followed train, which changes its number as it runs on into the next
    // dia of its operation, whether or not the rule scrolled just now.
    UpdateCaption();
}

std::string DisplayView::CaptionText() const {
    char text[256];
    ComposePanelCaption(layout_, number_, followedTrain_, text, sizeof text);
    return text;
}

void DisplayView::UpdateCaption() {
    // Only a notification: the text is not passed along, and CaptionText composes it when asked.
    // Without a listener nothing happens.
    if (captionListener_) captionListener_(captionFrame_);
}

void DisplayView::ToggleRailInformation() {
    // Any mode other than rail information, row editing included, is replaced by it; leaving it
    // leads to the normal mode, not back to the earlier one.
    if (g_panelMode == kPanelRailInfo) {
        g_panelMode = kPanelNormal;
    } else {
        g_panelMode = kPanelRailInfo;
        // HighlightStation uses the same field for its item, so it is set to the first item here
        // instead of keeping an old value.
        highlightedItem_ = 1;
        if (g_messageList) g_messageList->AddMessage("線路をダブルクリックしてください。");
    }
    RequestRedrawAll();
}
