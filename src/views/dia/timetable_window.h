// The timetable window (時刻表ウインドウ): the timetable as a printed train timetable, down and up
// sections, one column per dia; a small editor of the selected column through the dia-edit
// controller; printing and HTML station timetables.
#pragma once

#include <memory>
#include <string>

#include "app/line_style.h"
#include "platform/ui/print.h"
#include "services/ptr_int_pair.h"
#include "views/common/child_window.h"
#include "views/dia/timetable_drawing.h"
#include "views/dia/timetable_html.h"
#include "views/dia/timetable_layout.h"

class DiaEditController;

namespace views {

class TimeTableWindow : public OperationFrame<TimetableWindowBase> {
public:
    static constexpr const char* kSection = "QVEXTimeTableWindow";
    TimeTableWindow(plat::Window* mainWindow, ViewManager* vm);
    ~TimeTableWindow() override;

    void SetLinks(DiaEditWindowBase* diaEdit, DiaEditController* controller);
    void SaveSettings();
    void ReleaseBuffers();

    // TimetableWindowBase
    void Redraw() override;
    void ApplyDisplayTarget() override;
    void ScrollToDia(int dia) override { ShowTrain(dia); }
    void LinkDiaEditWindow(DiaEditWindowBase* diaEdit) override { diaEdit_ = diaEdit; }
    void ShowTrain(int dia);

    void SelectDia(int dia, bool clearCell);
    void SelectCell(int target, int rowKind);
    DEvent* FindSelectedEvent(bool strict);
    void ScrollColumns(int code, int position);
    void ScrollRows(int code, int position);
    // Prints on the kept printer setup (the print dialog answers first); false when nothing printed.
    bool OnFilePrint();
    // The picture as it is drawn now, to the clipboard.
    bool CopyToClipboard();
    // The HTML pages of both directions into the folder; the number of files written.
    int ExportStationTimetables(const std::string& folder, const StationHtmlOptions& options);
    // 駅時刻表出力: the dialog, then both directions into the folder it chose.
    int RunExportDialog();
    // The output folder of this run (first the ExportHtml folder of Path.ini).
    static std::string& HtmlFolder();
    // 基準駅設定: the chosen target becomes the base target of the column order.
    int RunBaseStationDialog();
    // 先着列車抽出: the chosen start and end are kept and the first arrivals between them marked.
    int RunFirstArrivalDialog();
    int firstArrivalStart() const { return firstArrivalStart_; }
    int firstArrivalEnd() const { return firstArrivalEnd_; }

    void OnClose() override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnLButtonDown(unsigned flags, plat::Point p) override;
    void OnRButtonDown(unsigned flags, plat::Point p) override;
    bool OnMouseWheel(unsigned flags, short delta, plat::Point p) override;
    void OnHScroll(int code, int pos) override { ScrollColumns(code, pos); }
    void OnVScroll(int code, int pos) override { ScrollRows(code, pos); }
    bool OnCommand(unsigned id, int code) override;
    void OnInitMenuPopup(plat::Menu& popup, unsigned index, bool systemMenu) override;

    TimetableLayout& layout() { return layout_; }
    TimetableFlags& flags() { return layout_.flags; }
    int displayTarget() const { return displayTarget_; }
    int selectedDia() const { return selectedDia_; }
    int selectedTarget() const { return selectedTarget_; }
    int selectedRowKind() const { return selectedRowKind_; }
    plat::PrinterSetup& printerSetup() { return printer_; }
    const LineStyle* lineStyles() const { return styles_; }

protected:
    void Draw(plat::DC& dc) override;
    void Resized() override { ReadDisplayArea(); }

private:
    void ComputeArea();
    // The display page settings as they are now (shared with the diagram window), then the area.
    void ReadDisplayArea();
    void OpenStationDialogAt(int y);
    void FollowSelection();
    void Render() { Redraw(); }
    void ToggleSection(int* flag, int* other);
    void UpdateToolbarButtons();
    void ShowToolbar();
    void ApplyAndRender() {
        ApplyDisplayTarget();
        Render();
    }
    TimetablePaint Paint();

    TimetableLayout layout_;
    LineStyle styles_[3];
    FontSpec font_;
    PtrIntPair* ref_ = nullptr;
    DiaEditWindowBase* diaEdit_ = nullptr;
    DiaEditController* controller_ = nullptr;
    plat::PrinterSetup printer_;
    int displayTarget_ = 0;
    int selectedDia_ = 0;
    int selectedTarget_ = 0;
    int selectedRowKind_ = 0;
    int firstArrivalStart_ = 1;
    int firstArrivalEnd_ = 1;
    int margins_[4] = {4, 4, 4, 4};
    bool redrawing_ = false;
    bool again_ = false;  // left, right, top, bottom (display page settings)
};

TimeTableWindow* OpenTimetableWindow(plat::Window* mainWindow, ViewManager* vm);

}  // namespace views
