// How each warning event is signalled and after how long: the core's settings edited in memory;
// 設定保存 also writes the event shown to the settings ini.
#pragma once

#include <memory>

#include "platform/ui/dialog.h"

class WarningManager;

class WarningSettingsDialog : public plat::Dialog {
public:
    explicit WarningSettingsDialog(plat::Window* parent);
    ~WarningSettingsDialog() override;
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;
    void OnCancel() override;

    int currentEvent() const { return current_; }
    // The holder of the test button's popup.
    WarningManager* testHolder() const { return holder_.get(); }

private:
    bool StoreEvent();
    void OnEventChange();
    void ShowEvent(int row);
    void ApplyFieldRule();
    void Browse();
    void Test();
    void ReleaseAll();
    void Finish(int result);

    std::unique_ptr<WarningManager> holder_;
    int current_ = 0;
};
