// The program's frame window: a grey client area behind the child windows, the main menu, the
// simulation timer and the program's end. Its work is MainShell's (app/main_shell.h); this class
// only wires the window layer's handlers to it.
#pragma once

#include "app/main_shell.h"
#include "platform/ui/window.h"
#include "services/view_manager.h"

class MainWindow : public plat::FrameWindow, public MainShell {
public:
    // Builds the core, creates the frame with menu 101 and reopens the child windows; the
    // first timer tick finishes start-up.
    explicit MainWindow(const std::string& commandLine);
    ~MainWindow() override;

    // plat::Window handlers.
    void OnTimer(unsigned id) override;
    bool OnCommand(unsigned id, int code) override;
    void OnInitMenuPopup(plat::Menu& popup, unsigned index, bool systemMenu) override;
    void OnClose() override;
    void OnSize(unsigned type, int cx, int cy) override;
    void OnActivate(unsigned state, plat::Window* other, bool minimized) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnChar(unsigned ch, unsigned repeat, unsigned flags) override;
    void OnDropFiles(const std::vector<std::string>& paths) override;
    plat::LRESULT OnMessage(unsigned message, plat::WPARAM wParam, plat::LPARAM lParam) override;

    bool FileDialog(const FileDialogRequest& request, std::string* path) override;
    // The dialogs the core asks for (main_window_dialogs.cpp).
    int SafetyDeviceDialog(void* parent, MapSetting* setting) override;
    int TimeDialog(void* parent, const char* caption, int proposed, int* chosen) override;
    int EventTimeDialog(void* parent, DEvent* event) override;
    int ChooseSoundKind(void* parent, std::string* subfolder) override;
    int ChooseImageKind(void* parent, std::string* subfolder) override;

protected:
    void* FrameHandle() override { return static_cast<plat::Window*>(this); }
    void FrameSetTimer(unsigned id, int ms) override;
    void FrameKillTimer(unsigned id) override;
    void FrameCheckMenu(int command, bool checked) override;
    WindowRect FrameRect() override;
    bool FrameIconic() override { return IsIconic(); }
    bool FrameZoomed() override { return IsZoomed(); }
    void FrameDestroy() override;
    void FrameRepaint() override;
    bool ShiftKeyDown() override;
    bool WindowHasModal(void* window) override;
    bool FrameModalRunning() override;
    void FrameEndModals() override;
    int RunDataFolderDialog() override;
    int RunStartupModeDialog(int preset, int* chosen) override;
    void LoadImages() override;
    void BeforeNamedWindowCloses(int window, ViewWindow* w) override;
    ViewWindow* CreateNamedWindow(int window) override;
    int FrameRunDialog(int command, int* value, std::string* text) override;

private:
    // The window a dialog the core asks for is owned by: the one given, else this.
    plat::Window* DialogOwner(void* parent) { return parent ? static_cast<plat::Window*>(parent) : this; }
    // The rollback dialog over the owner: the menu's over this, "/stack" typed in any window over
    // that window.
    int RunRollbackDialog(void* owner);

    bool destroyed_ = false;
};

// The window operations of the core (services/window_ops.h) on the layer's windows.
void InstallLayerWindowOps();

// The windows of the dialogs layer that the core asks the view manager for: the popup warning of
// the warning holders.
void AddDialogFactories(ViewManager::Factories* factories);
