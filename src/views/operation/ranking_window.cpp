/*
 * Lists trains by load, delay and dispatch order and stations by waiting passengers, in sections
 * the user can hide, sort, filter and rearrange. RankingRows builds a section's rows from the
 * global data at each drawing. DrawSection notes the index of each row it draws in trainRows_ or
 * stationRows_, one entry per pixel row, and the mouse handlers read these maps to find what was
 * clicked. pos_, visible_ and total_ are in text lines; CountRows refreshes the last two and
 * ScrollTo keeps pos_ within them.
 */
#include "views/operation/ranking_window.h"

#include <algorithm>
#include <climits>

#include "model/diagram.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "services/main_window_messages.h"
#include "services/view_manager.h"
#include "sim/train_texts.h"
#include "views/operation/board_window.h"
#include "views/operation/message_window.h"
#include "views/operation/train_labels.h"

namespace views {

namespace {

const char* const kMenuNames[kRankingSections] = {"列車乗車率(&P)", "駅乗客数(&S)", "列車遅延(&D)", "運用状況(&O)"};
const char* const kTitles[kRankingSections] = {"列車乗車率", "駅乗客数", "列車遅延", "運用状況"};

bool IsStationSection(int section) { return section == kSectionStation; }

// The yardstick for crowded stations in RankingRows. The sum is long long so that adding many
// capacities does not overflow; without trains the result is 0.
int AverageCapacity() {
    if (g_trainCount <= 0) return 0;
    long long sum = 0;
    for (int t = 1; t <= g_trainCount; ++t) sum += g_trains[t].capacity;
    return static_cast<int>(sum / g_trainCount);
}

// i counts from 1, in stations or trains by section. A train's diagram number can be negative, so
// its absolute value is looked up; one outside the diagrams gives an empty name.
std::string CandidateName(int section, int i) {
    if (IsStationSection(section)) return g_stations[i].shortName;
    const int d = std::abs(g_trains[i].diagram);
    return IsDiagramIndex(d) ? g_diagrams[d].trainNumber : "";
}

}  // namespace

RankingSections DefaultRankingSections() {
    RankingSections s{};
    for (int n = 0; n < kRankingSections; ++n) s[n] = RankingSection{n + 1, n + 1, 0, 0};
    return s;
}

// The lowest level stands first. Pushing the others down by one keeps their order among
// themselves: from levels 1, 2, 3, 4, moving section index 2 gives 2, 3, 0, 5. A hidden section is
// shown again.
void MoveSectionToTop(RankingSections& s, int section) {
    // A level from the settings ini may stand at the top of the range: it stays last.
    for (int n = 0; n < kRankingSections; ++n)
        if (n != section && s[n].level < INT_MAX) ++s[n].level;
    s[section].level = 0;
    s[section].shown = 1;
}

std::vector<int> SectionsByLevel(const RankingSections& s) {
    // Equal levels, possible from the ini, keep the order of the section numbers. The list is
    // written out, so changing kRankingSections means changing it too.
    std::vector<int> order{0, 1, 2, 3};
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return s[a].level < s[b].level; });
    return order;
}

// A level below -1, which the ini can supply, keeps a section undrawn even when shown is set.
std::vector<int> SectionsToDraw(const RankingSections& s) {
    std::vector<int> drawn;
    for (int n : SectionsByLevel(s))
        if (s[n].shown && s[n].level >= -1) drawn.push_back(n);
    return drawn;
}

// A selection sort, quadratic in the rows and not stable, as a swap can carry a row past others
// with the same key: A, B, C with keys 2, 2, 1 come out as C, B, A.
void SortByKey(std::vector<RankingRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::size_t m = i;
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (rows[j].key < rows[m].key) m = j;
        std::swap(rows[i], rows[m]);
    }
}

// The sort is ascending, so the wanted order is put into the key: order 1 keeps the measured
// value, 0 replaces it with the index and 2 negates it. kept decides whether extraction lets the
// row through.
std::vector<RankingRow> RankingRows(int section, const RankingSection& s) {
    std::vector<RankingRow> rows;
    const int average = AverageCapacity();
    const int n = IsStationSection(section) ? g_stationCount : g_trainCount;
    if (IsStationSection(section) ? !g_stations : !g_trains) return rows;
    for (int i = 1; i <= n; ++i) {
        RankingRow r{i, 0, CandidateName(section, i), "", kBlack};
        bool kept = true;
        if (section == kSectionLoad) {
            const Train& t = g_trains[i];
            r.key = t.loadPercent;
            // The limits are shares of the train's own maximum: with maxLoadPercent 200, a load of
            // 130 is kept and magenta, and 170 is red.
            kept = t.loadPercent > t.maxLoadPercent * 0.6;
            r.value = plat::Format("%4d%%", t.loadPercent);
            r.colour = t.loadPercent > t.maxLoadPercent * 0.8 ? kRed : t.loadPercent > t.maxLoadPercent * 0.6 ? kMagenta : kBlack;
        } else if (section == kSectionStation) {
            const int w = g_stations[i].waitingTotal;
            r.key = w;
            // Measured against the average train capacity: with 140, a station with 150 waiting is
            // kept and magenta, and one with 300 is red.
            kept = w > average;
            r.value = plat::Format("%4d人", w);
            r.colour = w > 2 * average ? kRed : w > average ? kMagenta : kBlack;
        } else if (section == kSectionDelay) {
            const int delay = g_trains[i].delay;
            r.key = delay;
            kept = delay > 60;
            r.value = DelayText(delay);
            r.colour = delay > 600 ? kRed : delay > 60 ? kMagenta : kBlack;
        } else {
            const int order = g_trains[i].order;
            // Orders 1 and 2 share the highest key, 3 comes next and the rest get 0, so a
            // descending sort starts with 1 and 2. Extraction drops order 1 alone.
            r.key = order == 1 || order == 2 ? 2 : order == 3 ? 1 : 0;
            kept = order != 1;
            char text[64];
            // Fills text as well as returning the colour, so it must come before text is copied
            // into r.value.
            r.colour = DispatchOrderText(text, sizeof text, i);
            r.value = text;
        }
        if (s.extract && !kept) continue;
        // Negating INT_MIN would overflow, so it becomes INT_MAX, which still sorts the smallest
        // value last in descending order.
        if (s.order == 0) r.key = i;
        else if (s.order == 2) r.key = r.key == INT_MIN ? INT_MAX : -r.key;
        rows.push_back(std::move(r));
    }
    SortByKey(rows);
    return rows;
}

// The result is the number of the last line counted from 0, as the scroll bar's inclusive nMax
// needs. Each shown section adds its candidates and one blank line; the 2 removes the final blank
// and starts the count at 0. With 10 trains, 5 stations and all sections shown, 11 + 6 + 11 + 11 =
// 39 gives 37.
int CountTotalRows(const RankingSections& s) {
    int total = 0;
    for (int n = 0; n < kRankingSections; ++n)
        if (s[n].shown) total += (IsStationSection(n) ? g_stationCount : g_trainCount) + 1;
    return std::max(0, total - 2);
}

// Returns the new top line. A code without a case, such as SB_ENDSCROLL, just applies the limits,
// which is how callers bring pos back into range. A page leaves four lines of the old view in
// sight.
int ScrollTo(int code, int thumb, int pos, int visible, int total) {
    const int step = std::max(1, visible - 4);
    long long p = pos;
    switch (code) {
        case plat::SB_LINEUP: p -= 1; break;
        case plat::SB_LINEDOWN: p += 1; break;
        case plat::SB_PAGEUP: p -= step; break;
        case plat::SB_PAGEDOWN: p += step; break;
        case plat::SB_THUMBPOSITION:
        case plat::SB_THUMBTRACK: p = thumb; break;
        case plat::SB_TOP: p = INT_MIN; break;
        case plat::SB_BOTTOM: p = INT_MAX; break;
        default: break;
    }
    p = std::min<long long>(p, static_cast<long long>(total) - visible + 1);
    p = std::max<long long>(p, 0);
    return static_cast<int>(p);
}

void FillSectionMenus(plat::Menu& menu, const RankingSections& s) {
    for (int n : SectionsByLevel(s)) {
        auto sub = plat::Menu::CreatePopupMenu();
        sub->AppendMenu(s[n].shown ? plat::MF_CHECKED : 0u, kStatusViewCommandIds[n], "表示(&V)");
        if (s[n].level != 0) sub->AppendMenu(plat::MF_STRING, kStatusTopCommandIds[n], "一番上へ(&T)");
        sub->AppendMenu(plat::MF_SEPARATOR, 0, "");
        const char* orders[3] = {"登録順(&N)", "昇順(&I)", "降順(&D)"};
        for (int k = 0; k < 3; ++k)
            sub->AppendMenu(s[n].order == k ? plat::MF_CHECKED : 0u, kStatusOrderCommandIds[n][k], orders[k]);
        sub->AppendMenu(plat::MF_SEPARATOR, 0, "");
        sub->AppendMenu(s[n].extract ? plat::MF_CHECKED : 0u, kStatusExtractCommandIds[n], "抽出表示(&E)");
        menu.AppendPopup(std::move(sub), kMenuNames[n]);
    }
}

// Takes the ids FillSectionMenus hands out and changes just the settings; counting and redrawing
// are left to the caller. false means the id belongs to something else.
bool ApplySectionCommand(RankingSections& s, int id) {
    for (int n = 0; n < kRankingSections; ++n) {
        if (id == kStatusViewCommandIds[n]) {
            s[n].shown = !s[n].shown;
            return true;
        }
        if (id == kStatusTopCommandIds[n]) {
            MoveSectionToTop(s, n);
            return true;
        }
        if (id == kStatusExtractCommandIds[n]) {
            s[n].extract = !s[n].extract;
            return true;
        }
        for (int k = 0; k < 3; ++k)
            if (id == kStatusOrderCommandIds[n][k]) {
                s[n].order = k;
                return true;
            }
    }
    return false;
}

IniRect RankingWindow::DefaultRect() {
    const int left = BoardWindow::DefaultRect().right;
    return IniRect{kRect.section, left, kRect.top, left + kRect.right - kRect.left, kRect.bottom};
}

RankingWindow::RankingWindow(plat::Window* mainWindow, ViewManager* vm) : OperationFrame(mainWindow, vm) {
    // The defaults go to ReadIniInt as fallbacks, so they must be set before the loop.
    sections_ = DefaultRankingSections();
    for (int n = 0; n < kRankingSections; ++n) {
        RankingSection& s = sections_[n];
        s.shown = ReadIniInt(kRect.section, plat::Format("ItemView%02d", n).c_str(), s.shown);
        s.level = ReadIniInt(kRect.section, plat::Format("ItemLevel%02d", n).c_str(), s.level);
        s.order = ReadIniInt(kRect.section, plat::Format("ItemOrder%02d", n).c_str(), s.order);
        s.extract = ReadIniInt(kRect.section, plat::Format("ItemExtract%02d", n).c_str(), s.extract);
    }
    CreateFrame(plat::LoadString(IDS_STATUS_WINDOW),
                plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_THICKFRAME | plat::WS_VSCROLL, ReadWindowRect(DefaultRect()));
    // Sizes the pixel maps from the client height, so it has to follow CreateFrame; Draw shows
    // nothing while they are empty.
    Resized();
    Scroll(plat::SB_ENDSCROLL, 0);
}

void RankingWindow::SaveSettings() {
    SaveWindowRect(kRect.section, *this);
    for (int n = 0; n < kRankingSections; ++n) {
        const RankingSection& s = sections_[n];
        WriteIniInt(kRect.section, plat::Format("ItemView%02d", n).c_str(), s.shown);
        WriteIniInt(kRect.section, plat::Format("ItemLevel%02d", n).c_str(), s.level);
        WriteIniInt(kRect.section, plat::Format("ItemOrder%02d", n).c_str(), s.order);
        WriteIniInt(kRect.section, plat::Format("ItemExtract%02d", n).c_str(), s.extract);
    }
}

void RankingWindow::FreeRowMaps() {
    trainRows_.clear();
    stationRows_.clear();
}

void RankingWindow::Refresh() {
    CountRows();
    Scroll(plat::SB_ENDSCROLL, 0);
}

void RankingWindow::CountRows() {
    // Without a measured line height no line counts as visible; Draw counts again once it knows
    // the height.
    visible_ = lineHeight_ > 0 ? ClientHeight() / lineHeight_ : 0;
    total_ = CountTotalRows(sections_);
}

void RankingWindow::Resized() {
    // One entry per pixel row and one spare, so the maps are not empty even at height 0. Old
    // entries are cleared, as they belong to the former layout.
    trainRows_.assign(static_cast<std::size_t>(std::max(0, ClientHeight())) + 1, 0);
    stationRows_.assign(trainRows_.size(), 0);
    CountRows();
    pos_ = ScrollTo(plat::SB_ENDSCROLL, 0, pos_, visible_, total_);
}

void RankingWindow::Scroll(int code, int thumb) {
    pos_ = ScrollTo(code, thumb, pos_, visible_, total_);
    Redraw();
}

void RankingWindow::OnClose() { SendToMain(kMsgCloseStatusWindow); }

void RankingWindow::OnKeyDown(unsigned vk, unsigned, unsigned) {
    if (vk == plat::VK_UP) Scroll(plat::SB_LINEUP, 0);
    else if (vk == plat::VK_DOWN) Scroll(plat::SB_LINEDOWN, 0);
    else PassKey(vk);
}

void RankingWindow::OnVScroll(int code, int pos) { Scroll(code, pos); }

bool RankingWindow::OnMouseWheel(unsigned, short delta, plat::Point) {
    if (delta < 0) Scroll(plat::SB_PAGEDOWN, 0);
    else if (delta > 0) Scroll(plat::SB_PAGEUP, 0);
    return true;
}

void RankingWindow::OnLButtonDown(unsigned, plat::Point p) {
    if (!vm_) return;
    if (const int t = TrainAtRow(trainRows_, p.y)) vm_->FollowTrainInCurrentWindow(t);
    if (const int s = TrainAtRow(stationRows_, p.y)) vm_->CentreStationInCurrentWindow(s);
}

void RankingWindow::OnLButtonDblClk(unsigned, plat::Point p) {
    const int t = TrainAtRow(trainRows_, p.y);
    if (t && vm_ && vm_->boardWindow()) vm_->boardWindow()->SetTrain(t);
}

void RankingWindow::OnRButtonDown(unsigned, plat::Point p) {
    // The train is remembered because the menu's choice arrives later, in OnCommand.
    popupTrain_.Pick(TrainAtRow(trainRows_, p.y));
    popupStation_ = TrainAtRow(stationRows_, p.y);
    auto menu = plat::Menu::CreatePopupMenu();
    FillTrainPopup(*menu, popupTrain_.picked(), vm_ && vm_->boardWindow(), vm_ && vm_->trainInfoWindow());
    if (menu->GetMenuItemCount() > 0) menu->AppendMenu(plat::MF_SEPARATOR, 0, "");
    FillSectionMenus(*menu, sections_);
    const plat::Point s = ClientToScreen(p);
    menu->TrackPopupMenu(plat::TPM_RIGHTBUTTON, s.x, s.y, this);
}

bool RankingWindow::OnCommand(unsigned id, int) {
    if (HandleTrainPopupCommand(vm_, id, popupTrain_.Now())) return true;
    if (!ApplySectionCommand(sections_, static_cast<int>(id))) return false;
    CountRows();
    Redraw();
    return true;
}

void RankingWindow::Redraw() {
    // Duties added or deleted, an import or an undo change the train and station counts without
    // a data file being opened: the range follows them, so every row can be scrolled to.
    const int total = total_;
    CountRows();
    if (total_ != total) pos_ = ScrollTo(plat::SB_ENDSCROLL, 0, pos_, visible_, total_);
    // The bar first: showing or hiding it resizes the client area, which must not happen while
    // the back buffer is drawn on.
    if (IsWindow() && g_trainCount > 0 && g_stationCount > 0) {
        plat::ScrollInfo info;
        info.nMin = 0;
        info.nMax = total_;
        info.nPage = static_cast<unsigned>(std::max(0, visible_));
        info.nPos = pos_;
        SetScrollInfo(plat::SB_VERT, info, true);
    }
    OperationFrame::Redraw();
}

void RankingWindow::Draw(plat::DC& dc) {
    if (g_trainCount <= 0 || g_stationCount <= 0 || trainRows_.empty() || stationRows_.empty()) return;
    // Without this, clicks would still hit rows that have moved or gone since the last drawing.
    std::fill(trainRows_.begin(), trainRows_.end(), 0);
    std::fill(stationRows_.begin(), stationRows_.end(), 0);
    const WindowTextScope scope(dc);
    dc.SetBkColor(kWhite);
    const int before = lineHeight_;
    lineHeight_ = dc.GetTextExtent("　").cy + 1;
    if (before != lineHeight_) CountRows();
    // Lines scrolled out at the top get a negative y: pos_ 3 with a line height of 17 starts at
    // -51, so the fourth line lands at 0.
    int y = -(lineHeight_ * pos_);
    for (int n : SectionsToDraw(sections_)) {
        DrawSection(dc, n, y);
        // The blank line after a section, matching the 1 that CountTotalRows adds for it.
        y += lineHeight_;
    }
}

void RankingWindow::DrawSection(plat::DC& dc, int section, int& y) {
    const int n = IsStationSection(section) ? g_stationCount : g_trainCount;
    int nameWidth = 0;
    // Measured over all candidates, not just the extracted or visible ones, so the value column
    // stays put while scrolling or filtering.
    for (int i = 1; i <= n; ++i) nameWidth = std::max(nameWidth, dc.GetTextExtent(CandidateName(section, i) + " ").cx);
    const std::vector<RankingRow> rows = RankingRows(section, sections_[section]);
    // The section title is written in this case alone, to tell which list has no matches.
    if (rows.empty()) {
        dc.SetTextColor(kBlack);
        dc.TextOut(0, y, kTitles[section]);
        y += lineHeight_;
        dc.TextOut(0, y, "抽出表示該当なし");
        y += lineHeight_;
        return;
    }
    std::vector<int>& map = IsStationSection(section) ? stationRows_ : trainRows_;
    const int last = static_cast<int>(map.size()) - 1;
    for (const RankingRow& r : rows) {
        if (y >= ClientHeight()) break;
        dc.SetTextColor(r.colour);
        dc.TextOut(0, y, r.name);
        dc.TextOut(nameWidth, y, r.value);
        // The whole height of the line gets the index, so a click anywhere on it finds the row.
        // Lines above the window or cut off at its end are clamped to keep the subscript inside
        // the map.
        for (int row = y; row < y + lineHeight_; ++row)
            map[static_cast<std::size_t>(std::clamp(row, 0, last))] = r.index;
        y += lineHeight_;
    }
}

RankingWindow* OpenRankingWindow(plat::Window* mainWindow, ViewManager* vm) {
    auto* w = new RankingWindow(mainWindow, vm);
    if (vm) vm->SetRankingWindow(w);
    return w;
}

}  // namespace views
