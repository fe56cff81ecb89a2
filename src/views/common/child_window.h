// What every child window of the main window shares: its place in the settings ini, the frame
// with its back buffer, activation and dropped files, the keys it passes on to the shell, and the
// window font.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/window.h"
#include "services/child_windows.h"

class ViewManager;

namespace views {

// Set by the main window before it opens any of these windows.
struct OperationWindowSettings {
    std::string iniFile;   // the settings ini (program path); empty: defaults, nothing written
    // The keys a window does not use itself (the shell's shared key handler); unset: dropped.
    std::function<void(unsigned vk, void* window)> sharedKey;
    // The display target dialog of the controller: true with the chosen number (1-based).
    std::function<bool(int current, int mode, PtrIntPair owner, int* chosen)> switchDisplayTarget;
};
void SetOperationWindowSettings(OperationWindowSettings settings);
const OperationWindowSettings& GetOperationWindowSettings();
// The extended style a child window is created with: the compact title bar as the option stands
// when the window opens, and dropped files accepted.
unsigned ChildWindowExStyle();

// A window rectangle section: PosLeft .. PosBottom with defaults.
struct IniRect {
    const char* section;
    int left, top, right, bottom;
};
// Read from the settings ini (or the given ini file) and kept on the screen.
plat::Rect ReadWindowRect(const IniRect& r);
plat::Rect ReadWindowRect(const IniRect& r, const char* iniFile);
// Written "%ld" unless the window is minimised or maximised.
void SaveWindowRect(const char* section, const plat::Window& w);
void SaveWindowRect(const char* section, const plat::Window& w, const char* iniFile);
int ReadIniInt(const char* section, const char* key, int dflt);
void WriteIniInt(const char* section, const char* key, int value);

// The program-wide font for drawing on dc: g_defaultFont at its point size for dc's resolution,
// or at the given pixel height.
void MakeWindowFont(plat::Font* font, const plat::DC& dc, int height = 0);

// How these windows start a drawing: the window font selected on dc while the scope lives (the
// old font selected back at its end), black text aligned left and top on a transparent
// background.
class WindowTextScope {
public:
    explicit WindowTextScope(plat::DC& dc, int height = 0);
    ~WindowTextScope();
    WindowTextScope(const WindowTextScope&) = delete;
    WindowTextScope& operator=(const WindowTextScope&) = delete;

private:
    plat::DC& dc_;
    plat::Font font_;
    plat::Font old_;
};

// A frame of these windows. Base is the window interface of the view manager it implements.
template <class Base>
class OperationFrame : public plat::FrameWindow, public Base {
public:
    OperationFrame(plat::Window* mainWindow, ViewManager* vm) : main_(mainWindow), vm_(vm) {}

    void* WindowHandle() override { return static_cast<plat::Window*>(this); }
    void Redraw() override {
        if (!IsWindow()) return;
        plat::Bitmap& b = BackBuffer();
        if (b.IsNull()) return;
        b.Fill(plat::RGB(255, 255, 255));
        plat::DC dc(b);
        Draw(dc);
        Invalidate(false);
    }

    void OnActivate(unsigned state, plat::Window*, bool) override;
    void OnDropFiles(const std::vector<std::string>& paths) override;
    void OnSize(unsigned, int cx, int cy) override {
        width_ = cx;
        height_ = cy;
        Resized();
        Redraw();
    }

    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }

protected:
    // Creates the frame: title, style, the ini rectangle, the main window as owner, menu; accepts
    // dropped files and draws into a white back buffer.
    bool CreateFrame(const std::string& title, unsigned style, const plat::Rect& rect, int menuId = 0);
    // The same frame without the back buffer, for a frame whose client is a view of its own.
    bool CreateFrameWindow(const std::string& title, unsigned style, const plat::Rect& rect, int menuId);
    virtual void Draw(plat::DC& dc) = 0;
    virtual void Resized() {}
    // Tells the main window (private message, no parameters).
    void SendToMain(unsigned message);
    void PassKey(unsigned vk);

    plat::Window* main_;
    ViewManager* vm_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace views
