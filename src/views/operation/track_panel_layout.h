// The track panel's coordinate system, without a window: panel units on rows scaled to screen
// pixels, the scroll records, the point boxes, the label grid and the hit tests. The view keeps
// one and tests drive it directly.
#pragma once

#include <cstdint>
#include <vector>

// Scales are in 1/4096 (4096 = one panel unit per pixel); they stay inside these bounds so the
// panel conversions never divide by zero or overflow.
constexpr int kMinPanelScale = 64;
constexpr int kMaxPanelScale = 1 << 20;
constexpr int kDefaultPanelScale = 4096;
int ClampPanelScale(int scale);

// Program-wide state of every panel: the last follow centre (pixels).
extern int g_lastFollowCentreX;
extern int g_lastFollowCentreY;

// Raised whenever rows or element positions change (row editing, a load): every panel then
// measures the drawing's extent again instead of keeping the one it measured.
void PanelLayoutChanged();

struct ScrollRecord {
    int min = 0;
    int max = 0;
    int page = 1;
    int pos = 0;
};

struct ScreenPoint {
    int x = 0, y = 0;
};

struct ScreenLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct PanelOptions {
    int viewType = 2;
    int viewFor = 2;
    int smartView = 0;
    int trackView = 0;
    int railView = 0;
    int routeView = 1;
    int boardView = 1;
    int flatteryView = 1;
    int interView = 1;
    int viewImage16 = 1;
    int clockPosition = 0;
};

class PanelLayout {
public:
    int scaleX = kDefaultPanelScale;
    int scaleY = kDefaultPanelScale;
    int offsetX = 0;  // always -20 x the scroll position
    int offsetY = 0;
    int width = 0;  // client size
    int height = 0;
    int thickness = 3;
    ScrollRecord h, v;
    int currentRow = 0;  // row position editing widens the scroll extent to its origin
    int interView = 1;   // which interlocking marks count (PanelOptions::interView)
    int trackView = 0;

    // ---- transforms ----
    int ToScreenX(int u) const { return static_cast<int>((static_cast<std::int64_t>(scaleX) * u) >> 12); }
    int ToScreenY(int u) const { return static_cast<int>((static_cast<std::int64_t>(scaleY) * u) >> 12); }
    int ToPanelX(int p) const { return static_cast<int>((static_cast<std::int64_t>(p) * 4096) / scaleX); }
    int ToPanelY(int p) const { return static_cast<int>((static_cast<std::int64_t>(p) * 4096) / scaleY); }
    int RowToScreenX(int row, int u) const;
    int RowToScreenY(int row, int u) const;

    // Screen ends of a rail (direction 1 one thickness lower); zeros for a bad index.
    ScreenLine RailEnds(int rail) const;
    // Mark of the lever on a rail, of its button, and of the destination button on a rail.
    ScreenPoint LeverMark(int lever) const;
    ScreenPoint LeverButtonMark(int lever) const;
    ScreenPoint ButtonMark(int button) const;
    // The label point of a train on its head rail.
    ScreenPoint TrainLabelPoint(int train) const;
    // Interlocking marks that count for drawing and hit tests.
    bool LeverVisible(int lever) const;
    bool LeverButtonVisible(int lever) const;
    bool ButtonVisible(int button) const;

    // ---- scale and scroll ----
    void SetScale(int x, int y);
    // The scroll request of one bar (SB_* code): ranges from the drawing, the position clamped,
    // the offset set, the point boxes rebuilt.
    void ApplyScroll(bool vertical, int code, int pos);
    void ApplyScrolls() {
        ApplyScroll(false, 8, 0);
        ApplyScroll(true, 8, 0);
    }
    void ScrollTo(bool vertical, int pos) { ApplyScroll(vertical, 4, pos); }

    // ---- caches ----
    // Point boxes for points 1..count and the rail thickness.
    void BuildPointBoxes();
    // One cell per 8 x 8 pixels of a width x height client.
    void AllocLabelGrid(int w, int h);
    void ClearLabelGrid();
    void MarkLabelCells(int train, ScreenPoint label);
    int LabelCell(int x, int y) const;
    int gridColumns() const { return gridCols_; }

    // ---- hit tests (client pixels; 0 for none) ----
    int HitTestTrainLabel(int x, int y) const;
    int HitTestRail(int x, int y, int excluded) const;
    int HitTestPoint(int x, int y, int excluded) const;
    int HitTestStationDraw(int x, int y, int excluded) const;
    int HitTestLever(int x, int y) const;        // the rail carrying the lever
    int HitTestLeverButton(int x, int y) const;  // the rail carrying the lever
    int HitTestButton(int x, int y) const;       // the rail carrying the button
    // Whether the point's box strictly holds the pixel.
    bool PointBoxHolds(int p, int x, int y) const;

    const std::vector<int>& boxMinX() const { return CurrentPointBoxes().boxMinX_; }
    const std::vector<int>& boxMinY() const { return CurrentPointBoxes().boxMinY_; }
    const std::vector<int>& boxMaxX() const { return CurrentPointBoxes().boxMaxX_; }
    const std::vector<int>& boxMaxY() const { return CurrentPointBoxes().boxMaxY_; }

private:
    // The panel-unit extent of the rail ends, kept between scroll requests so that a re-centre
    // during a redraw does not walk the rails again.
    struct Extent {
        long generation = -1;
        const void* rails = nullptr;
        int count = -1;
        int mode = -1;
        int maxX = 0, minY = 0, maxY = 0;
    };
    const Extent& DrawingExtent() const;
    mutable Extent extent_;
    // The rows are shared by every panel: another panel's row edit, a start that ends a row edit
    // or other data move the rails under the boxes, which are then built again before use.
    struct BoxSource {
        long generation = -1;
        const void* rails = nullptr;
        int railCount = -1;
        const void* points = nullptr;
        int pointCount = -1;
        int mode = -1;
        bool operator==(const BoxSource& o) const {
            return generation == o.generation && rails == o.rails && railCount == o.railCount &&
                   points == o.points && pointCount == o.pointCount && mode == o.mode;
        }
    };
    static BoxSource BoxSourceNow();
    void FillPointBoxes() const;
    const PanelLayout& CurrentPointBoxes() const;
    mutable BoxSource boxSource_;
    mutable std::vector<int> boxMinX_, boxMinY_, boxMaxX_, boxMaxY_;
    std::vector<int> grid_;
    int gridCols_ = 0;
    int gridRows_ = 0;
};

// The name of the stretch of line a panel shows ("%s", "%s-%s", ...), from the station boxes
// fully inside it; empty when none.
void DescribeVisibleStretch(const PanelLayout& layout, char* out, int size);
// The caption text without the title: "No.%d %s" (stretch) or "No.%d  %s" (the followed train's
// caption), bounded to the buffer and cut on a character boundary.
void ComposePanelCaption(const PanelLayout& layout, int number, int followedTrain, char* out, int size);
