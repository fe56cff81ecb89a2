// ダイヤ > ダイヤプロパティ and ダイヤ > 単位・標準時間設定: the dia title and comment, and the dia
// time unit with the standard stop and turnaround times on its grid.
#pragma once
#include "platform/ui/dialog.h"

struct DiaSetting;

class DiaPropertyDialog : public plat::Dialog {
public:
    explicit DiaPropertyDialog(plat::Window* parent);
    bool OnInitDialog() override;
    void OnOK() override;
};

class DiaTimeUnitDialog : public plat::Dialog {
public:
    DiaTimeUnitDialog(plat::Window* parent, DiaSetting* setting);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    // A unit below 1 s is refused: the lists of multiples and every rounding to the unit need a
    // positive step.
    void OnOK() override;

private:
    void SetUnitMode(bool unitMode);
    void RebuildLists();
    long TypedUnit() const;

    DiaSetting* setting_;
    int unitMode_ = 1;
};
