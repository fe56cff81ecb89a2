// The key of one set of points: the name typed on any window to throw them.
#pragma once

#include "platform/ui/dialog.h"

class PointInitDialog : public plat::Dialog {
public:
    explicit PointInitDialog(plat::Window* parent);
    void SetPoint(int point) { point_ = point; }
    bool OnInitDialog() override;
    void OnOK() override;

private:
    int point_ = 0;
};
