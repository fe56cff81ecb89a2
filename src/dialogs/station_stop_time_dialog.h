// ダイヤ > 標準停車時間設定: stop and turnaround times per target or per platform rail, optionally
// per train type or per velocity type, on a private copy of the stop-time list installed on OK.
#pragma once
#include <vector>

#include "platform/ui/dialog.h"

struct DiaSetting;
struct StopTime;

class StationStopTimeDialog : public plat::Dialog {
public:
    StationStopTimeDialog(plat::Window* parent, DiaSetting* setting);
    ~StationStopTimeDialog() override;
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void FillTypeLists();
    void FillLineList(int keep);
    void ShowLine();
    void ChooseTime(bool turnaround);
    void ToggleKey(int clicked);
    bool RailMode() const;
    int TypeKey() const;      // train type of the entries shown, 0 any
    int VelocityKey() const;  // velocity type, 0 any
    int SelectedKey(int* target, int* rail) const;  // false (0) when no line is selected
    const StopTime* Entry(int target, int rail, int turnaround);

    DiaSetting* setting_;
    StopTime* copy_ = nullptr;
    int capacity_ = 0;
    std::vector<int> lineKeys_;  // target (target mode) or rail (rail mode) of each line
};
