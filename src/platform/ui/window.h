// Windows of the layer: the common base with its handlers, top-level frame windows and child views.
// Qt-free: program code derives from these classes and overrides the handlers it needs.
//
// Lifetime: program code owns its window objects and deletes them. Deleting a window (or calling
// DestroyWindow) is allowed anywhere, also from inside one of its own handlers or from a handler
// that it called synchronously; the layer releases the system window only after the running
// handler has returned. Destroying a window also destroys the windows it owns.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"

namespace plat {

class Bitmap;
class DC;
class Menu;
struct WindowImpl;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- existence and text ----
    bool IsWindow() const;  // the system window exists
    void DestroyWindow();   // OnDestroy, then the window goes; PostNcDestroy last
    void SetWindowText(const std::string& text);  // CP932
    std::string GetWindowText() const;

    // ---- placement ----
    // Top-level windows: the outer rectangle in screen coordinates. Child views: the rectangle in
    // the parent's client coordinates.
    Rect GetWindowRect() const;
    void MoveWindow(const Rect& rect, bool repaint = true);
    Rect GetClientRect() const;  // {0, 0, width, height}
    Point ClientToScreen(Point p) const;
    Point ScreenToClient(Point p) const;
    void ShowWindow(int command);  // SW_*
    bool IsWindowVisible() const;
    bool IsIconic() const;
    bool IsZoomed() const;
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    void SetFocus();
    Window* GetParent() const;

    // ---- painting ----
    void Invalidate(bool erase = true);
    void InvalidateRect(const Rect& rect);
    void UpdateWindow();  // paints pending invalid parts now
    // A back buffer that the layer keeps at the client size: recreated (filled with the colour)
    // before OnSize runs; the default OnPaint copies it to the window.
    void EnableBackBuffer(COLORREF fill);
    Bitmap& BackBuffer();

    // ---- timers ----
    // Starts or replaces timer id (periods from 1 ms); OnTimer(id) runs on every expiry.
    bool SetTimer(unsigned id, unsigned milliseconds);
    bool KillTimer(unsigned id);

    // ---- scroll bars (windows created with WS_HSCROLL / WS_VSCROLL) ----
    // A bar is shown while its range holds more than one page.
    void SetScrollInfo(int bar, const ScrollInfo& info, bool redraw = true);
    ScrollInfo GetScrollInfo(int bar) const;
    int SetScrollPos(int bar, int pos, bool redraw = true);  // returns the previous position
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minPos, int maxPos, bool redraw = true);

    // ---- messages ----
    // Runs the handler now: WM_CLOSE -> OnClose, WM_COMMAND -> OnCommand(low word, high word),
    // anything else -> OnMessage.
    LRESULT SendMessage(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The same later, from the event loop; dropped when the window is gone by then.
    void PostMessage(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

    // ---- mouse capture and dropped files ----
    void SetCapture();
    static void ReleaseCapture();
    void DragAcceptFiles(bool accept);

    // ---- handlers ----
    virtual void OnPaint(DC& dc);  // default: copies the back buffer when enabled
    virtual void OnSize(unsigned type, int cx, int cy);  // SIZE_RESTORED, SIZE_MINIMIZED, SIZE_MAXIMIZED
    virtual void OnTimer(unsigned id);
    virtual void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags);  // flags 0x4000: auto-repeat
    virtual void OnKeyUp(unsigned vk, unsigned repeat, unsigned flags);
    virtual void OnChar(unsigned ch, unsigned repeat, unsigned flags);  // one CP932 byte per call
    virtual void OnLButtonDown(unsigned flags, Point p);  // flags MK_*; p in client coordinates
    virtual void OnLButtonUp(unsigned flags, Point p);
    virtual void OnLButtonDblClk(unsigned flags, Point p);
    virtual void OnRButtonDown(unsigned flags, Point p);
    virtual void OnRButtonUp(unsigned flags, Point p);
    virtual void OnRButtonDblClk(unsigned flags, Point p);
    virtual void OnMouseMove(unsigned flags, Point p);
    // delta in WHEEL_DELTA units (positive away from the user); p in screen coordinates.
    // Return true when handled; unhandled wheels scroll the vertical bar.
    virtual bool OnMouseWheel(unsigned flags, short delta, Point p);
    virtual void OnHScroll(int code, int pos);  // SB_* codes; pos for SB_THUMBTRACK / SB_THUMBPOSITION
    virtual void OnVScroll(int code, int pos);
    // Menus, toolbar buttons and controls: (id, notification code). Return true when handled.
    virtual bool OnCommand(unsigned id, int code);
    // Before a popup of this window's menu (or one it tracks) opens.
    virtual void OnInitMenuPopup(Menu& popup, unsigned index, bool systemMenu);
    virtual void OnClose();  // default: DestroyWindow
    virtual void OnDestroy();
    virtual void PostNcDestroy();
    virtual void OnActivate(unsigned state, Window* other, bool minimized);  // WA_*
    virtual void OnSetFocus();
    virtual void OnKillFocus();
    // Dropped files as program paths (CP932, '\' separators); names CP932 cannot hold are left out.
    virtual void OnDropFiles(const std::vector<std::string>& paths);
    virtual LRESULT OnMessage(unsigned message, WPARAM wParam, LPARAM lParam);

    // ---- for the layer ----
    WindowImpl* Impl() const { return impl_.get(); }

protected:
    std::shared_ptr<WindowImpl> impl_;
};

// An overlapped top-level window with an optional menu bar and docked toolbar.
class FrameWindow : public Window {
public:
    FrameWindow();
    ~FrameWindow() override;

    // style: WS_OVERLAPPEDWINDOW etc. (WS_HSCROLL / WS_VSCROLL give the frame scroll bars);
    // exStyle: WS_EX_TOOLWINDOW, WS_EX_TOPMOST, WS_EX_ACCEPTFILES. An owned window stays in front
    // of its owner and goes with it. menuId 0: no menu. A frame with a caption or a sizing border
    // is never smaller than kMinTrackWidth x kMinTrackHeight, as the system keeps such windows
    // (a rectangle of no size, from a damaged settings file, still gives a window to take hold of).
    static constexpr int kMinTrackWidth = 112;
    static constexpr int kMinTrackHeight = 27;
    bool Create(const std::string& caption, unsigned style, const Rect& rect, Window* owner = nullptr,
                int menuId = 0, unsigned exStyle = 0);

    // The menu bar; the frame owns the menu.
    void SetMenu(std::unique_ptr<Menu> menu);
    Menu* GetMenu() const;
    void DrawMenuBar();  // shows changes of the menu's structure

    // A toolbar of the toolbar resource, docked at the top of the client area (over the top
    // ToolBarHeight() pixels). Its buttons send OnCommand(id, 0).
    bool CreateToolBar(int toolbarId);
    void ShowToolBar(bool show);
    bool IsToolBarVisible() const;
    static int ToolBarHeight() { return 26; }
    void CheckToolBarButton(int id, bool checked);
    void EnableToolBarButton(int id, bool enabled);

    void SetTopMost(bool topMost);
    bool IsTopMost() const;
    void SetToolWindow(bool toolWindow);  // small title bar, no taskbar entry
    bool IsToolWindow() const;
    void BringWindowToTop();  // raise within the normal z-order, no activation
    void SetForegroundWindow();  // raise and activate
    bool IsActive() const;
    void SetIcon(const Bitmap& icon);
};

// A child window inside another window's client area.
class View : public Window {
public:
    View();
    ~View() override;
    // rect in the parent's client coordinates; style WS_HSCROLL / WS_VSCROLL for scroll bars.
    bool Create(Window* parent, const Rect& rect, unsigned style = 0);
};

}  // namespace plat
