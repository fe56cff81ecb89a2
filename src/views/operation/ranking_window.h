// The status window (状態一覧): trains ranked by load, delay and operation status, and stations by
// waiting passengers, in four sections the dispatcher shows, orders, sorts and filters.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "views/common/child_window.h"
#include "views/operation/message_window.h"

namespace plat {
class Menu;
}

namespace views {

enum RankingSectionId { kSectionLoad = 0, kSectionStation = 1, kSectionDelay = 2, kSectionStatus = 3 };
constexpr int kRankingSections = 4;

struct RankingSection {
    int shown;
    int level;
    int order;    // 0 registration order, 1 ascending, 2 descending
    int extract;  // non-zero: only the rows that pass the section's rule
};
using RankingSections = std::array<RankingSection, kRankingSections>;
RankingSections DefaultRankingSections();

// The section at the top gets level 0 and is shown; every other level grows by one.
void MoveSectionToTop(RankingSections& s, int section);
// Sections by ascending level, equal levels by number.
std::vector<int> SectionsByLevel(const RankingSections& s);
// The shown sections in that order as the window draws them: from level -1 up (one below is
// never drawn), whatever levels the settings ini gave, without a walk over the levels between.
std::vector<int> SectionsToDraw(const RankingSections& s);

// One row: the train or station, its key for sorting, its name, value text and colour.
struct RankingRow {
    int index;
    int key;
    std::string name;
    std::string value;
    plat::COLORREF colour;
};
// The rows of a section as drawn: filtered when asked, sorted by the section's order.
std::vector<RankingRow> RankingRows(int section, const RankingSection& s);
// Each position from the first takes the first smallest key of the rest (index and key swapped
// together), as the list has always been sorted: equal keys do not keep their order.
void SortByKey(std::vector<RankingRow>& rows);

// Rows of the shown sections for the scroll range: (trains or stations + 1) each, less 2, at
// least 0.
int CountTotalRows(const RankingSections& s);
// The first shown row after a scroll request (SB_* code) from pos.
int ScrollTo(int code, int thumb, int pos, int visible, int total);

// The section submenus of the popup in display order.
void FillSectionMenus(plat::Menu& menu, const RankingSections& s);
// A section command (183 .. 207) applied to the sections; false for other ids.
bool ApplySectionCommand(RankingSections& s, int id);

class RankingWindow : public OperationFrame<RankingWindowBase> {
public:
    // Beside the board window's default right edge, as the board's default leaves it in either
    // language, and wide enough for its title beside the caption's buttons.
    static constexpr IniRect kRect{"RankingWindow", 1030, 40, 1260, 450};
    static IniRect DefaultRect();
    RankingWindow(plat::Window* mainWindow, ViewManager* vm);

    void Redraw() override;
    void Refresh() override;
    void SaveSettings();
    void FreeRowMaps();

    void OnClose() override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnVScroll(int code, int pos) override;
    bool OnMouseWheel(unsigned flags, short delta, plat::Point p) override;
    void OnLButtonDown(unsigned flags, plat::Point p) override;
    void OnLButtonDblClk(unsigned flags, plat::Point p) override;
    void OnRButtonDown(unsigned flags, plat::Point p) override;
    bool OnCommand(unsigned id, int code) override;

    const RankingSections& sections() const { return sections_; }
    int scrollPos() const { return pos_; }
    int visibleRows() const { return visible_; }
    int totalRows() const { return total_; }
    const std::vector<int>& trainRows() const { return trainRows_; }
    const std::vector<int>& stationRows() const { return stationRows_; }

protected:
    void Draw(plat::DC& dc) override;
    void Resized() override;

private:
    void CountRows();
    void Scroll(int code, int thumb);
    void DrawSection(plat::DC& dc, int section, int& y);

    RankingSections sections_;
    int pos_ = 0;
    int visible_ = 0;
    int total_ = 0;
    int lineHeight_ = 16;
    std::vector<int> trainRows_;
    std::vector<int> stationRows_;
    PopupTrain popupTrain_;
    int popupStation_ = 0;
};

RankingWindow* OpenRankingWindow(plat::Window* mainWindow, ViewManager* vm);

}  // namespace views
