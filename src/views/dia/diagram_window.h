// The diagram window (train graph) in its four modes: Play, Edit, Print and Pos.
#pragma once

#include <string>

#include "app/line_style.h"
#include "platform/ui/print.h"
#include "views/common/child_window.h"
#include "views/dia/diagram_drawing.h"

struct Snapshot;
namespace plat {
class Menu;
}

namespace views {

// The mode's settings section ("QVEXDiaGramWindowPlay", ...).
const char* DiagramSection(int mode);

// Page, copy and print settings of the ini by kind: 0 the window's page, 1 the clipboard copy,
// 2 the print (margins in pixels for 0 and 1, millimetres for 2).
struct DiagramCopySettings {
    int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    int pages = 1;
    int sizeX = 0, sizeY = 0;
    int type = 0;  // 0 bitmap, 1 vector picture
};
DiagramCopySettings ReadDiagramCopySettings(int kind, int clientWidth, int clientHeight);

class DiaGramWindow : public OperationFrame<DiagramWindowBase> {
public:
    DiaGramWindow(plat::Window* mainWindow, ViewManager* vm);
    ~DiaGramWindow() override;

    // DiagramWindowBase
    void Redraw() override;
    void Relayout() override;
    void SelectDia(int dia) override { SelectDiaChecked(dia); }
    void FollowCurrentTime(int force) override;
    void OnPlayMode() override { SwitchMode(kDiagramPlay); }
    void OnEditMode() override { SwitchMode(kDiagramEdit); }
    void FocusDia(int dia) override;
    void SetSelectedDia(int dia) override { view_.selectedDia = dia; }
    void ScrollToDia(int dia) override;

    int SelectDiaChecked(int dia);  // 1 done, 0 refused
    void SwitchMode(int mode);
    void LoadSettings(plat::Rect* rect);
    void SaveSettings();
    void ReleaseBuffers();

    // Printing and the clipboard; the result is 1 when pages or a picture were made.
    int Print();
    int CopyToClipboard();
    // The shown dias as a WinDIA file chosen in the save dialog; 1 when written.
    int ExportWinDia();
    plat::PrinterSetup& printerSetup() { return printer_; }

    void OnClose() override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    bool OnMouseWheel(unsigned flags, short delta, plat::Point p) override;
    bool OnCommand(unsigned id, int code) override;
    void OnHScroll(int code, int pos) override;
    void OnLButtonDown(unsigned flags, plat::Point p) override;
    void OnLButtonUp(unsigned flags, plat::Point p) override;
    void OnMouseMove(unsigned flags, plat::Point p) override;
    void OnRButtonDown(unsigned flags, plat::Point p) override;
    void OnInitMenuPopup(plat::Menu& popup, unsigned index, bool systemMenu) override;

    DiagramView& view() { return view_; }
    const plat::Bitmap& staticPicture() const { return static_; }
    int dragActive() const { return dragActive_; }
    DEvent* draggedEvent() const { return dragged_; }
    Snapshot* dragSnapshot() const { return snapshot_; }

protected:
    void Draw(plat::DC& dc) override;
    void Resized() override;

private:
    void ComputeGraphArea(int kind);
    // What a drawing of the window takes from it: the font and the dias to emphasise.
    DiagramPicture Picture() const;
    void CancelDrag();
    void BeginDrag(int x, int y);
    bool DragTo(int x, int y);
    bool InsideDragLimits(int x, int y) const;
    void ShowContextMenu(int x, int y);
    void AppendStopItems(plat::Menu& menu, const Diagram& dg, const DEvent* e);
    void RefreshToolbar();
    void ToggleFlag(int* flag, int* partner);
    DiaEditController* Controller() const;
    DiaEditWindowBase* DiaEdit() const;
    PtrIntPair Ref() const { return PtrIntPair{const_cast<DiaGramWindow*>(this), 4}; }

    DiagramView view_;
    FontSpec font_;
    std::string title_;
    plat::Bitmap static_;
    plat::PrinterSetup printer_;
    int dragActive_ = 0;
    DEvent* dragged_ = nullptr;
    long draggedIndex_ = 0;  // dragged_'s place in its list, found again after a restore
    bool dragMoved_ = false;  // the drag has changed the tables since its snapshot
    DEvent* contextEvent_ = nullptr;
    int dragStartTime_ = 0, dragStartX_ = 0, dragStartY_ = 0;
    int dragRowMin_ = 0, dragRowMax_ = 0;
    int posPointerY_ = 0;
    Snapshot* snapshot_ = nullptr;
};

DiaGramWindow* OpenDiagramWindow(plat::Window* mainWindow, ViewManager* vm);

}  // namespace views
