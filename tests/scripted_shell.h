// A main window whose dialogs a test answers. An unset answer is the headless one: Cancel.
#pragma once

#include <functional>
#include <string>

#include "services/child_windows.h"

// Forwards the main window's dialog calls to std::function members that a test assigns, passing
// arguments and results through unchanged. Each override checks its member first, because calling
// an empty std::function throws std::bad_function_call. The members are read at the time of the
// call, so a test can replace an answer between two dialogs.
class ScriptedShell : public MainWindowBase {
public:
    explicit ScriptedShell(void* handle = nullptr) : handle_(handle) {}

    std::function<bool(const FileDialogRequest&, std::string*)> fileDialog;
    std::function<int(void*, MapSetting*)> safetyDeviceDialog;
    std::function<int(void*, std::string*)> chooseSoundKind;
    std::function<int(void*, std::string*)> chooseImageKind;
    std::function<void()> closeWarningPopup;
    std::function<int(void*, const char*, int, int*)> timeDialog;
    std::function<int(void*, DEvent*)> eventTimeDialog;

    void* WindowHandle() override { return handle_; }
    // The board and train info windows handed over are dropped, so no pointer to them is kept
    // here.
    void SetBoardWindow(BoardWindowBase*) override {}
    void SetTrainInfoWindow(TrainInfoWindowBase*) override {}
    // Without an answer the && stops early: the result is false and *path stays as the caller left
    // it.
    bool FileDialog(const FileDialogRequest& r, std::string* path) override {
        return fileDialog && fileDialog(r, path);
    }
    int SafetyDeviceDialog(void* parent, MapSetting* m) override {
        return safetyDeviceDialog ? safetyDeviceDialog(parent, m) : 0;
    }
    int ChooseSoundKind(void* parent, std::string* sub) override {
        return chooseSoundKind ? chooseSoundKind(parent, sub) : 0;
    }
    int ChooseImageKind(void* parent, std::string* sub) override {
        return chooseImageKind ? chooseImageKind(parent, sub) : 0;
    }
    void CloseWarningPopup() override {
        if (closeWarningPopup) closeWarningPopup();
    }
    // Unset, this returns 0 and leaves *chosen unwritten; a scripted answer has to fill it itself.
    int TimeDialog(void* parent, const char* caption, int proposed, int* chosen) override {
        return timeDialog ? timeDialog(parent, caption, proposed, chosen) : 0;
    }
    int EventTimeDialog(void* parent, DEvent* event) override {
        return eventTimeDialog ? eventTimeDialog(parent, event) : 0;
    }

private:
    // Only stored and handed back, never released here.
    void* handle_;
};
