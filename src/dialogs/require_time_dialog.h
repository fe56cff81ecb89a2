// 基準運転時分の設定: one reference running time of a dia's velocity type, from the previous
// departure to one row of its stop list. 自動計測 removes the stored time and asks the caller to
// measure it.
#pragma once

#include "model/diagram.h"
#include "platform/ui/dialog.h"

class RequireTimeDialog : public plat::Dialog {
public:
    RequireTimeDialog(plat::Window* parent, int dia, DEvent* event);

    // The dialog ended with OK through 自動計測. Kept apart from the event's time, which may be 0
    // already on a live dia.
    bool measureChosen() const { return measure_; }
    int fromRail() const { return from_; }
    int toRail() const { return to_; }
    int kind() const { return kind_; }

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(unsigned id, int code) override;

private:
    void OnAutoMeasure();

    int dia_;
    DEvent* event_;
    int from_ = 0;
    int to_ = 0;
    int kind_ = 0;
    int velocity_ = 0;
    bool measure_ = false;
};
