// The view of a track panel: it draws the line from the tables into its back buffer, follows a
// train, and takes the dispatcher's mouse and keys (routes, points, modes, orders, row editing).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/line_style.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "services/ptr_int_pair.h"
#include "views/operation/track_panel_layout.h"

class BoardWindowBase;
class DiaEditControllerBase;
class DiaEditWindowBase;
class TrainInfoWindowBase;
class ViewManager;
struct LineStyle;

namespace plat {
class DC;
class Menu;
}  // namespace plat

struct RouteLever;

// A lever's route is set, or wanted and waiting for its retry.
bool LeverHasRoute(const RouteLever& lever);

// Panel modes shared by every panel (g_panelMode).
enum PanelMode {
    kPanelNormal = 0,
    kPanelRowPause = 1,
    kPanelRowPosition = 3,
    kPanelRailInfo = 4,
    kPanelStationHighlight = 5,
};

class DisplayView : public plat::View {
public:
    // frame: the owning frame (its handle is the panel's window handle), may be null in tests.
    DisplayView(plat::Window* frame, ViewManager* manager, FontSpec* font, LineStyle* lineStyles);
    ~DisplayView() override;

    bool CreateView(plat::Window* parent, const plat::Rect& rect);
    void ResetViewOptions() { options_ = PanelOptions{}; }
    void SetLinks(PtrIntPair owner, DiaEditControllerBase* controller, int number, DiaEditWindowBase* diaEdit,
                  BoardWindowBase* board, TrainInfoWindowBase* trainInfo);
    void FreeLayoutCaches();
    void Refresh();
    void Redraw();
    void RequestRedrawAll();
    // Whether the view manager holds this panel in its slot (tests and tools make panels it
    // does not hold).
    bool HeldByManager();
    void SetScale(int x, int y);
    void Zoom(int dx, int dy);
    void CentreOn(int x, int y);
    void SetScrollPosition(int h, int v);
    void SetFollowedTrain(int train);
    int followedTrain() const { return followedTrain_; }
    void ShowTrain(int train);
    void ShowStation(int station);
    void HighlightStation(int station, int item);
    void ScrollRequest(bool vertical, int code, int pos = 0);  // with caption and redraw
    void ToggleRailInformation();
    // The client size as WM_SIZE gives it (also used headless).
    void Resize(int width, int height);

    // ---- drawing ----
    void UpdateScrollBars();
    void PaintPanel(plat::DC& dc);
    void ComputeRouteMarks();

    // ---- row layout editing ----
    void AutoRow();
    void ClearRow();
    void AdjustSpan();
    void ToggleRowPause() { ToggleRowMode(kPanelRowPause); }
    void ToggleRowPosition() { ToggleRowMode(kPanelRowPosition); }
    void EndRowEdit();
    void NextRow();
    void PickBreak(int clickX);
    void ApplyBreak();
    // With fewer than r rows: row r, placed below row r - 1, beginning at the unfolded x -shiftX.
    void AddRow(int r, int shiftX);
    void RowSpacing(int r);
    void SetRowOrigin(plat::Point p);
    // Moves the current row's origin by (dx, dy) panel units.
    void MoveRowOrigin(int dx, int dy);
    int currentRow() const { return currentRow_; }
    int breakPosition() const { return breakPos_; }
    void SetBreakPosition(int b) { breakPos_ = b; }

    // ---- operation ----
    void OnLButtonDown(unsigned flags, plat::Point p) override;
    void OnRButtonDown(unsigned flags, plat::Point p) override;
    void OnLButtonDblClk(unsigned flags, plat::Point p) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    bool OnCommand(unsigned id, int code) override;
    void OnSize(unsigned type, int cx, int cy) override;
    void OnPaint(plat::DC& dc) override;
    void OnHScroll(int code, int pos) override;
    void OnVScroll(int code, int pos) override;
    bool OnMouseWheel(unsigned flags, short delta, plat::Point p) override;
    void OnActivate(unsigned state, plat::Window* other, bool minimized) override;
    void OnDropFiles(const std::vector<std::string>& paths) override;
    // The context menu for what lies under the click (context fields set by OnRButtonDown);
    // null when the panel mode offers none.
    std::unique_ptr<plat::Menu> BuildContextMenu();
    // Copies the whole panel to the clipboard as a bitmap (F2); the bitmap when made.
    bool CopyPanelToClipboard();
    // Late or early departure by signed minutes (a second time withdraws it).
    void SetDepartureOffset(int minutes);
    void NormalRouteOfLever(int leverRail);

    // ---- state for the frame and tests ----
    PanelLayout& layout() { return layout_; }
    const PanelLayout& layout() const { return layout_; }
    PanelOptions& options() { return options_; }
    int number() const { return number_; }
    int selectedLever() const { return selectedLever_; }
    int contextTrain() const { return contextTrain_; }
    int contextPoint() const { return contextPoint_; }
    int contextLeverRail() const { return contextLeverRail_; }
    int contextLeverButtonRail() const { return contextLeverButtonRail_; }
    int contextButtonRail() const { return contextButtonRail_; }
    int highlightedItem() const { return highlightedItem_; }
    int highlightedStation() const { return highlightedStation_; }
    int placingPointLabel() const { return placingPointLabel_; }
    int routeDiagram() const { return routeDiagram_; }
    int routeTrain() const { return routeTrain_; }
    plat::Bitmap& backBuffer() { return buffer_; }
    void* Handle() const;
    // Caption text without the title ("No.%d %s").
    std::string CaptionText() const;
    void SetCaptionListener(void (*listener)(void* frame), void* frame) {
        captionListener_ = listener;
        captionFrame_ = frame;
    }

private:
    void ToggleRowMode(int mode);
    void UpdateCaption();
    void ApplyFollowRule();
    void FinishRowStep();
    bool Refused();
    void DropLeverWithoutInterlocking();
    void DrawPointLabels(plat::DC& dc);
    void DrawJumps(plat::DC& dc);
    void DrawStations(plat::DC& dc, bool marks);
    void DrawRails(plat::DC& dc, bool marks);
    void DrawButtons(plat::DC& dc);
    void DrawLevers(plat::DC& dc);
    void DrawTrains(plat::DC& dc);
    void TextAt(plat::DC& dc, int x, int y, const char* text);
    plat::COLORREF Item(int k) const;
    void OpenStationDialog(int station);
    void OpenRailInfoDialog();
    void RailInfoStep(unsigned vk);
    void RunPointCommand(unsigned id);
    void RunLeverCommand(unsigned id);
    bool RunTrainCommand(unsigned id);
    void AddPointGroup(plat::Menu& menu, bool groupsBefore);
    void AddLeverGroup(plat::Menu& menu, bool groupsBefore);
    void AddButtonGroup(plat::Menu& menu, bool groupsBefore, bool leverButton);
    void AddTrainGroup(plat::Menu& menu);
    // After a train order: passengers plan again and every panel shows the order.
    void OrderGiven();

    plat::Window* frame_;
    ViewManager* manager_;
    FontSpec* font_;
    LineStyle* lineStyles_;
    plat::Bitmap buffer_;
    PanelLayout layout_;
    PanelOptions options_;
    PtrIntPair owner_;
    int number_ = 0;
    DiaEditControllerBase* controller_ = nullptr;
    DiaEditWindowBase* diaEdit_ = nullptr;
    BoardWindowBase* board_ = nullptr;
    TrainInfoWindowBase* trainInfo_ = nullptr;
    plat::Point lastRightClick_{};
    int contextTrain_ = 0;
    int contextPoint_ = 0;
    int contextLeverRail_ = 0;
    int contextLeverButtonRail_ = 0;
    int contextButtonRail_ = 0;
    int highlightedItem_ = 0;
    int highlightedStation_ = 0;
    int selectedLever_ = 0;
    int currentRow_ = 0;
    int breakPos_ = 0;
    int rowStart_ = 0;
    int rowEnd_ = 0;
    int placingPointLabel_ = 0;
    int followedTrain_ = 0;
    int routeDiagram_ = 0;
    int routeTrain_ = 0;
    // Rails with a lever or a button, gathered in the rail layer so the later layers need not
    // walk the rails again; the capacity is kept from frame to frame.
    std::vector<int> leverRails_;
    std::vector<int> buttonRails_;
    std::string text_;
    std::string stateText_;
    void (*captionListener_)(void* frame) = nullptr;
    void* captionFrame_ = nullptr;
    bool hasWindow_ = false;
};
