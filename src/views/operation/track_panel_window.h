// The frame of a track panel: window state in the settings ini, view state in the dia file,
// the menu bar and toolbar; nearly every command goes on to its view.
#pragma once

#include <memory>
#include <string>

#include "app/line_style.h"
#include "platform/ui/window.h"
#include "services/child_windows.h"
#include "services/ptr_int_pair.h"
#include "views/common/child_window.h"
#include "views/operation/track_panel_view.h"

class ViewManager;
struct LineStyle;

class DisplayWindow : public views::OperationFrame<DisplayWindowBase> {
public:
    // owner: the main window's layer window (null: a top-level panel of its own).
    DisplayWindow(plat::Window* owner, ViewManager* manager, int number, LineStyle* lineStyles);
    ~DisplayWindow() override;

    // ---- DisplayWindowBase ----
    void SetLinkedWindows(DiaEditControllerBase* controller, DiaEditWindowBase* diaEdit, BoardWindowBase* board,
                          TrainInfoWindowBase* trainInfo) override;
    void SaveWindowState() override;
    void DestroyView() override;
    void Refresh() override;
    void Redraw() override;
    void UpdateToolbarChecks(DisplayWindowBase* const* slots) override;
    std::string GetCaption() override { return caption_; }
    void SetScale(int scaleX, int scaleY) override;
    void CentreOn(int x, int y) override;
    void ShowTrain(int train) override;
    void SetFollowedTrain(int train) override;
    int FollowedTrain() override;
    void ShowStation(int station) override;
    void HighlightStation(int station, int item) override;
    void LoadViewState(const char* section, const char* iniPath) override;
    void WriteViewState(std::FILE* file) override;
    void ResumeRowEdit() override;

    // ---- frame ----
    void LoadWindowState();
    void UpdateCaption();
    DisplayView* view() { return view_.get(); }
    int number() const { return number_; }
    bool toolbarShown() const { return toolbarShown_; }
    FontSpec& font() { return font_; }

    bool OnCommand(unsigned id, int code) override;
    void OnClose() override;
    void OnSize(unsigned type, int cx, int cy) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnInitMenuPopup(plat::Menu& popup, unsigned index, bool systemMenu) override;
    void OnActivate(unsigned state, plat::Window* other, bool minimized) override;

protected:
    void Draw(plat::DC&) override {}  // the view draws into a buffer of its own

private:
    std::string Section() const;
    void LayoutView();
    void RestoreToolbarChecks();

    int number_;
    LineStyle* lineStyles_;
    std::string title_;
    PtrIntPair reference_;
    FontSpec font_;
    std::unique_ptr<DisplayView> view_;
    std::string caption_;
    bool toolbarShown_ = true;
    plat::Rect rect_{};
};

// The view manager's maker of track panels: the main window installs it as
// ViewManager::Factories::displayWindow, and the Window menu's map command then opens a panel with
// OpenTrackPanel.
DisplayWindowBase* MakeTrackPanel(void* owner, ViewManager* manager, int number, LineStyle* lineStyles);
// Opens panel 0 (or brings it forward) through the manager, installing MakeTrackPanel first when
// the manager has no maker of panels yet. Returns the panel.
DisplayWindowBase* OpenTrackPanel(ViewManager& manager, int number = 0);
