/*
 * Forwards each window operation to a function the window layer has installed, and does nothing
 * when the handle is null or the function is missing. All calls share the one table behind Ops,
 * which SetWindowOps replaces as a whole.
 */
#include "services/window_ops.h"

#include <utility>

namespace {

// Built on first use, so the table exists even for a call made during static initialisation.
WindowOps& Ops() {
    static WindowOps ops;
    return ops;
}

}  // namespace

// Passing the returned table back to this function restores the former operations, which suits a
// temporary replacement.
WindowOps SetWindowOps(WindowOps ops) {
    WindowOps old = std::move(Ops());
    Ops() = std::move(ops);
    return old;
}

const WindowOps& GetWindowOps() { return Ops(); }

void ShowWindowNormal(void* window) {
    if (window && Ops().showNormal) Ops().showNormal(window);
}

void MinimizeWindow(void* window) {
    if (window && Ops().minimize) Ops().minimize(window);
}

void SetWindowTopMost(void* window, bool on) {
    if (window && Ops().setTopMost) Ops().setTopMost(window, on);
}

void BringWindowToTop(void* window) {
    if (window && Ops().bringToTop) Ops().bringToTop(window);
}

void SetWindowForeground(void* window) {
    if (window && Ops().setForeground) Ops().setForeground(window);
}

void SetWindowToolStyle(void* window, bool on) {
    if (window && Ops().setToolWindow) Ops().setToolWindow(window, on);
}

void SetWindowCaption(void* window, const char* text) {
    if (window && Ops().setCaption) Ops().setCaption(window, text ? text : "");
}

void SetWindowMenuItem(void* window, int command, const char* text, bool checked, bool enabled) {
    if (window && Ops().setMenuItem) Ops().setMenuItem(window, command, text ? text : "", checked, enabled);
}

std::intptr_t SendWindowMessage(void* window, unsigned message, std::uintptr_t wParam,
                                std::intptr_t lParam) {
    // A handler may itself return 0, so callers cannot tell that from an unsent message.
    if (!window || !Ops().sendMessage) return 0;
    return Ops().sendMessage(window, message, wParam, lParam);
}

bool ScreenSize(int* width, int* height) {
    int w = 0, h = 0;
    // The outputs are written only on success, and either pointer may be null.
    if (!Ops().screenSize || !Ops().screenSize(&w, &h)) return false;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

bool RectMeetsAnyScreen(int left, int top, int right, int bottom) {
    // Unknown screens count as met, so ClampWindowToScreen does not move the rectangle to the
    // primary screen for want of information.
    return !Ops().meetsAnyScreen || Ops().meetsAnyScreen(left, top, right, bottom);
}
