// The dia edit window: the stop list of one dia, edited row by row, and the dias of its
// operation above and below it. One instance at most; the main window opens, links and closes it.
// What it shows and where a click lands are computed in dia_edit_window_rows.h; the edits are the
// controller's (app/dia_edit/stop_list_edits.h).
#pragma once

#include <string>

#include "platform/ui/gdi.h"
#include "platform/ui/window.h"
#include "services/child_windows.h"
#include "views/common/child_window.h"
#include "views/dia/dia_edit_window_rows.h"

class DiaEditController;
class ViewManager;
struct Snapshot;
struct TrackConflictList;

namespace views {

class DiaEditWindow : public OperationFrame<DiaEditWindowBase> {
public:
    DiaEditWindow(plat::Window* mainWindow, ViewManager* vm);
    ~DiaEditWindow() override;

    void SetController(DiaEditController* controller);
    DiaEditController* controller() const { return controller_; }
    void SaveSettings();
    void ReleaseBuffers();

    // ---- DiaEditWindowBase ----
    void Redraw() override;
    int GetDia() override { return dia_; }
    void AutoMeasureAndSet() override;
    void SwitchPoint(int point) override;
    // As OpenDia unless the dia is edited already (the controller, diagram and track panels).
    void ShowDia(int dia) override;
    int BeginEdit(int train) override;
    int BeginReplace(Diagram* table, int count, int index, int train) override;
    // The chosen operation copied once per unit of the train, the copies coupled; 0 when a copy failed.
    int CopyOperationForTrain(const Diagram* table, int count, int source);

    void OpenDia(int dia) override;  // from the top row
    void SetDia(int dia);
    void CommitEdit();
    void CancelEdit();
    void RenumberEditSeries(int deleted, int last) override;
    void Close() { OnClose(); }
    void Scroll(int code, int position);
    void SetFontSize(int index);
    void StoreStopPattern();  // F5
    bool IsTrainStandingAt(int index) const;

    // ---- state for the tests and the drawing ----
    PtrIntPair owner() const { return owner_; }
    int train() const { return train_; }
    int firstEditable() const { return firstEditable_; }
    int firstShown() const { return scroll_.pos; }
    int rowsPerPage() const { return scroll_.page; }
    int fontIndex() const { return fontIndex_; }
    int textHeight() const { return textHeight_; }
    int rowHeight() const { return rowHeight_; }
    bool detailTimes() const { return detailTimes_; }
    bool detailDia() const { return detailDia_; }
    const DiaEditHitAreas& areas() const { return areas_; }
    const Snapshot* editSnapshot() const { return snapshot_; }

    // ---- handlers ----
    void OnSize(unsigned type, int cx, int cy) override;
    void OnClose() override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnLButtonDown(unsigned flags, plat::Point p) override;
    void OnRButtonDown(unsigned flags, plat::Point p) override;
    void OnVScroll(int code, int pos) override;
    bool OnMouseWheel(unsigned flags, short delta, plat::Point p) override;
    void OnInitMenuPopup(plat::Menu& popup, unsigned index, bool systemMenu) override;
    bool OnCommand(unsigned id, int code) override;

private:
    void Draw(plat::DC& dc) override;
    void DrawGuide(plat::DC& dc);
    void DrawHeadLine(plat::DC& dc, int dia);
    void DrawCoupledFormationLine(plat::DC& dc, int dia);
    void DrawOperationLine(plat::DC& dc, int dia);
    void DrawStopRows(plat::DC& dc, int dia);
    void DrawPatternRows(plat::DC& dc, int dia);
    void DrawCouplingLines(plat::DC& dc, int dia);
    void Text(plat::DC& dc, const std::string& text, plat::COLORREF colour, int advance = 4);
    void Band(plat::DC& dc, int top, int height, plat::COLORREF colour);

    bool IsPatternDia() const;
    int Box(const char* text, const char* caption, unsigned type);
    void CloseThroughMain();
    void OpenForEdit(int dia);
    void AfterPointChange();
    void FollowEditedDia();
    void RowClick(const DiaEditClick& click, bool right);

    void OnCommit();
    void OnCancelEdit();
    void OnPreviousOperation();
    void OnNextOperation();
    void OnFirstOperation();
    void OnLastOperation();
    void OnCoupledFormation();
    void OnEditInfo();
    void OnApplyDiaPattern();
    void OnClearDiaPattern();
    void ApplyDiaPattern(int dia, int pattern, int time);
    void RegisterDiaPattern();
    void OnDiaPatternInfo();
    void OnDiaPatternList();
    void RecomputeTimes(int dia, int flag);
    void EditRequireTime(int dia, int index);  // the 基 column of entry index
    void CouplingCommand(int command);

    DiaEditController* controller_ = nullptr;
    PtrIntPair owner_;
    int dia_ = 0;
    int train_ = 0;
    bool detailDia_ = false;
    bool detailTimes_ = false;
    int nextDia_ = 0;
    int firstEditable_ = -1;
    Snapshot* snapshot_ = nullptr;
    TrackConflictList* conflicts_ = nullptr;
    int fontIndex_ = 3;
    int textHeight_ = 14;
    int rowHeight_ = 16;
    DiaEditScroll scroll_;
    DiaEditHitAreas areas_;
    bool drawing_ = false;
    bool redrawAgain_ = false;
    int x_ = 0;  // drawing cursor
    int y_ = 0;
    int lineHeight_ = 14;
};

// Opens the window (the main window keeps it in the view manager's slot).
DiaEditWindow* OpenDiaEditWindow(plat::Window* mainWindow, ViewManager* vm);

}  // namespace views
