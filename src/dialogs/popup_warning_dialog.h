// The modeless popup of warnings: each line stops the clock; its buttons resume or stop it, close
// the window, release popup warnings until the next load or open the warning settings. A holder
// in test mode (the settings dialog's test button) gets one whose every control only closes it.
#pragma once

#include "platform/ui/dialog.h"
#include "services/child_windows.h"

class WarningManager;

class PopupWarningDialog : public plat::Dialog, public PopupWarningWindowBase {
public:
    PopupWarningDialog(plat::Window* owner, WarningManager* holder, int testMode);
    // Made and shown modeless on the owner; it deletes itself once its window is gone.
    static PopupWarningDialog* Open(void* owner, WarningManager* holder, int testMode);

    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

    // PopupWarningWindowBase
    void* WindowHandle() override { return static_cast<plat::Window*>(this); }
    void AddWarning(const char* text) override;
    void ShowTrainWarnings() override;
    WindowRect GetRect() override;
    void MoveTo(const WindowRect& rect) override;
    void Destroy() override;

    int savedRunFlag() const { return savedRunFlag_; }

private:
    void ClearOnNewSecond();
    void PauseClock();
    void UpdateExtent();
    void Release(bool withAccidents);
    void CloseByHolder();

    plat::Window* owner_;
    WarningManager* holder_;
    int lastClearTime_ = 0;
    int savedRunFlag_ = 0;
    bool holdingClock_ = false;  // the clock stands because a warning here stopped it
    int testMode_;
};

// Every popup-type setting among the first g_warningSettingCount events becomes a plain beep;
// the disruption events only withAccidents.
void ReleasePopupWarnings(bool withAccidents);
