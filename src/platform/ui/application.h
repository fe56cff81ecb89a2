// The application object of the window layer: event loop, locale, screen.
#pragma once
#include <string>

#include "platform/ui/ui_types.h"

namespace plat {

class FrameWindow;

class Application {
public:
    // Starts the windowing system. X11 is chosen over Wayland when both are there, since windows
    // place themselves; QT_QPA_PLATFORM overrides (tests use "offscreen"). LC_NUMERIC stays "C".
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the event loop until Quit or until the main window is destroyed; returns the exit code.
    static int Run();
    static void Quit(int exitCode = 0);

    // The loop ends when this window is destroyed.
    static void SetMainWindow(FrameWindow* window);
    static FrameWindow* GetMainWindow();

    // The command line after the program name, as one CP932 text with arguments that hold blanks
    // in double quotes.
    static std::string GetCommandLine();

    // Handles pending events (also deferred deletions) and returns; for long jobs and tests.
    static void ProcessEvents();
    // Handles events for about ms milliseconds.
    static void ProcessEventsFor(int ms);

    // Whether a modal dialog, message box or file dialog is running (its loop is on the stack).
    static bool ModalRunning();
    // Ends every running modal dialog and box as its Cancel would, innermost first; each returns
    // once control is back in its loop (a forced quit).
    static void EndModals();
};

// Starts the windowing system with default arguments when no Application exists yet (tests).
void EnsureApplication();
// Ends what EnsureApplication started (tests, after the last window is gone).
void ShutdownApplication();

// LANG_ID_JAPANESE when the system locale is Japanese, else LANG_ID_ENGLISH.
unsigned GetSystemLanguage();
// The language the program runs its texts in; chooses the menu and dialog resource variants.
void SetThreadLanguage(unsigned languageId);
unsigned GetThreadLanguage();

// Size of the primary screen in pixels.
Size GetScreenSize();
// Whether the rectangle (desktop coordinates) shares at least one pixel with one of the screens;
// a rectangle of no size is taken as its top-left pixel. True when no screen is known.
bool RectMeetsAnyScreen(const Rect& rect);

// State of a key (virtual-key code) or mouse button: bit 0x8000 set while held down. GetKeyState
// gives Shift, Ctrl and Alt as the window's input event being handled had them (the keyboard's
// state now outside of one); GetAsyncKeyState always the state now.
short GetKeyState(unsigned vk);
short GetAsyncKeyState(unsigned vk);
// Cursor position in screen coordinates.
Point GetCursorPos();

}  // namespace plat
