// The train graph's state and what it computes without a display: the time axis, the station
// rows, the grid steps, scrolling and zoom, which dias each layer draws, the line of one dia and
// the hit test. The window (diagram_window.h) and the drawing (diagram_drawing.h) work on it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/diagram.h"
#include "model/line_style.h"

class DiaEditController;

namespace views {

constexpr int kDiagramDayEnd = 100800;  // 28:00
constexpr int kDiagramMaxMinute = 1680;
constexpr int kDiagramLineStyles = 20;

enum DiagramMode { kDiagramPlay = 0, kDiagramEdit = 1, kDiagramPrint = 2, kDiagramPos = 3 };

// Array positions of the line styles: the twelve dia styles (ids 8..19), then the scale lines (0..7).
inline int StyleSlot(int id) { return id >= 8 ? id - 8 : id + 12; }
// The twenty styles with their defaults, in array order.
void DefaultDiagramLineStyles(LineStyle* styles);

enum DiagramLayer { kLayerPlan = 0, kLayerChanged = 1, kLayerResult = 2 };

struct DiagramFlags {
    int ViewPlan = 1, ViewChange = 1, ViewResult = 0;
    int ViewUp = 1, ViewDown = 1, ViewActive = 1, ViewSuspense = 1, ViewDouble = 1;
    int ViewPass = 0, ViewConnection = 1, ViewEmphasisMode = 2, ViewTitle = 1, ViewTrainName = 1;
    int ViewType = 0, ViewNickName = 1, ViewFor = 0, ViewToolBar = 1;
};

// Receives the pen moves of one dia's line.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual void Polyline(const int* xy, int points) {
        for (int i = 0; i < points; ++i) LineTo(xy[2 * i], xy[2 * i + 1]);
    }
    // A platform name at (x, y); below: written under the row (alignment top-left).
    virtual void PlatformLabel(int /*x*/, int /*y*/, bool /*below*/, const char* /*name*/) {}
};

struct LabelAnchor {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool has1 = false, has2 = false;
};

class DiagramView {
public:
    DiagramView();

    // ---- geometry ----
    int clientWidth = 0, clientHeight = 0;
    int graphLeft = 0, graphTop = 0, graphRight = 0, graphBottom = 0;
    int nameColumn = 0;
    int topMargin = 0;
    int timeStart = 0, timeEnd = 3600;
    int majorStep = 3600, minorStep = 600;

    // ---- state ----
    DiagramFlags flags;
    int flattery = 0;  // follows the clock
    int displayTarget = 0;  // 0-based
    int mode = kDiagramEdit;
    int platformRatio = 10;
    int layoutDirty = 1;
    int selectedDia = 0;
    int posSelectedTarget = 0;
    int printing = 0;
    int scrollPos = 0;  // minutes
    LineStyle lineStyles[kDiagramLineStyles];
    const DiaEditController* controller = nullptr;
    std::vector<int> emphasis;  // zero-terminated once built
    int emphasisedDia = 0;
    LabelAnchor anchor;

    // ---- time axis ----
    int Span() const { return timeEnd - timeStart; }
    int TimeToX(int t, int fold) const;
    int XToTime(int x) const;
    int VisibleMinutes() const { return Span() / 60; }

    // Grid steps by the span.
    void ChooseGridSteps();
    // Reduces the display target to the count of display targets (0 when there is none).
    void ReduceDisplayTarget();

    // ---- layout ----
    // Top margin and name column from the text sizes of the current font, then (when dirty)
    // the rows of the Targets and Platforms.
    void ComputeRows(int zeroHeight, int titleHeight, const std::function<int(const char*)>& textWidth);
    static int RowY(int target);
    static int BandTop(int target);
    static int BandBottom(int target);
    static bool PlatformDisplay(int target);
    int RowYOfRail(int rail) const;  // 0 = not shown
    // The row position in the current display target at which target's row is laid out at y
    // (truncated towards zero; negative above the top).
    int RowPositionAt(int y, int target) const;
    int StationScaleStyle(int target) const;  // a line style id
    // The Target with a drawn row nearest to y (stationOnly: with a station); 0 none.
    static int NearestRowTarget(int y, bool stationOnly);

    // ---- scrolling ----
    // code: the SB_* codes; sets the range from the position, clears auto-follow.
    void Scroll(int code, int pos);
    void Zoom(int num, int den);
    void FollowCurrentTime(int force, int simTime, int simStarted);
    // Next (+1) or previous (-1) display target; false when there is none.
    bool StepDisplayTarget(int step);

    // ---- filters ----
    bool DirectionShown(int direction) const;
    bool IsShownPlanDia(const Diagram& d) const;
    // Layers of the picture, in drawing order: (table, count, layer).
    void BuildEmphasis(int boardTrain, int diaEditDia, int simStarted);
    // The plan dia a changed dia was copied from (following copies of copies); d itself when it
    // is no copy, 0 for no dia.
    static int RootOfChangeChain(int d);
    // Single (2), multiple (1) or no (0) selection state of a dia of the layer.
    int SelectionState(const Diagram* table, int count, int d, int layer) const;
    // The line style id of a dia in its layer and state; -1: the train type's pen.
    int DiaStyleId(int layer, int state) const;

    // ---- one dia's line ----
    void TrainLine(const Diagram* table, int count, int d, int dx, int dy, bool labels, LineSink& sink);
    // The label text of a dia.
    std::string LabelText(const Diagram* table, int d) const;
    // The coupling offset of a dia (3 pixels per dia in front of it).
    int CouplingOffset(const Diagram* table, int count, int d) const;

    // ---- hit test ----
    int HitTestDia(int x, int y) const;

    // The clock's scroll position for the follow command.
    static int FollowPosition(int simTime, int simStarted);

private:
    // How the layout maps row positions to pixels.
    struct RowScale {
        int minR = 0;
        int spacing = 0;  // positions per platform row
        double f = 1.0;   // pixels per position
        int base = 0;     // y of the lowest position
    };
    bool HasDisplayTarget() const;
    RowScale ScaleOfRows() const;
    void Clamp();
    bool ShownStop(const DEvent& e) const;
    int LeavingEdge(const DEvent* list, const DEvent* e, int row) const;
    int EnteringEdge(const DEvent* list, const DEvent* e, int row) const;
    void DrawLeadLine(const Diagram* table, int count, int d, int cx, int cy, int dx, int dy, LineSink& sink) const;
};

}  // namespace views
