// マップ > 電化方式一括設定: one electrification kind (0 .. 6), which the caller then gives to every
// track connection.
#pragma once
#include "platform/ui/dialog.h"

constexpr int kElectrificationKinds = 7;

class ElectrificationDialog : public plat::Dialog {
public:
    ElectrificationDialog(plat::Window* parent, int initial);
    bool OnInitDialog() override;
    void OnOK() override;
    int GetElectrification() const { return kind_; }

private:
    int kind_;
};
