// What the shell does to top-level windows it only knows by handle: show, minimise, z-order,
// title bar style, caption, Window-menu items, private messages, screen size.
//
// A window handle is the window layer's window object of the frame (its plat::Window*), passed as
// void*; every caller uses that same value for one window (message-box owner, busy-lock entries,
// activation). The core never looks inside it. The window layer installs the operations when the
// main window is created; without them every call is skipped, so the core runs headless and tests
// install recording ones.
#pragma once

#include <cstdint>
#include <functional>

struct WindowOps {
    std::function<void(void* window)> showNormal;  // show in the normal state, restoring a minimised one
    std::function<void(void* window)> minimize;
    std::function<void(void* window, bool on)> setTopMost;  // no move, size or activation
    std::function<void(void* window)> bringToTop;     // top of the normal z-order, no activation
    std::function<void(void* window)> setForeground;  // to the front and activated
    // Tool-window style (small title bar, no taskbar entry) on or off; the frame is re-applied
    // without moving, sizing or activating the window.
    std::function<void(void* window, bool on)> setToolWindow;
    std::function<void(void* window, const char* text)> setCaption;  // CP932
    // The menu-bar item of the command: its text (CP932), check mark and availability.
    std::function<void(void* window, int command, const char* text, bool checked, bool enabled)>
        setMenuItem;
    // Runs the window's handler of the message now and returns its result.
    std::function<std::intptr_t(void* window, unsigned message, std::uintptr_t wParam,
                                std::intptr_t lParam)>
        sendMessage;
    // Size of the primary screen in pixels; false when not known.
    std::function<bool(int* width, int* height)> screenSize;
    // Whether a window rectangle shares a pixel with one of the screens (a second screen may lie
    // left of or above the primary one).
    std::function<bool(int left, int top, int right, int bottom)> meetsAnyScreen;
};

// Returns the operations it replaces.
WindowOps SetWindowOps(WindowOps ops);
const WindowOps& GetWindowOps();

// The operations by name; a null window or a missing operation does nothing (sendMessage gives 0,
// ScreenSize false).
void ShowWindowNormal(void* window);
void MinimizeWindow(void* window);
void SetWindowTopMost(void* window, bool on);
void BringWindowToTop(void* window);
void SetWindowForeground(void* window);
void SetWindowToolStyle(void* window, bool on);
void SetWindowCaption(void* window, const char* text);
void SetWindowMenuItem(void* window, int command, const char* text, bool checked, bool enabled);
std::intptr_t SendWindowMessage(void* window, unsigned message, std::uintptr_t wParam = 0,
                                std::intptr_t lParam = 0);
bool ScreenSize(int* width, int* height);
// True also when the screens are not known.
bool RectMeetsAnyScreen(int left, int top, int right, int bottom);
