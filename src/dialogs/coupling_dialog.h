// 併結設定: the series and the name of one unit of a consist; only series with units still free
// (or the unit's own) are offered.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class CouplingDialog : public plat::Dialog {
public:
    CouplingDialog(plat::Window* parent, int unit);

    int GetSeries() const { return series_; }
    // The entered name, cut to the unit's name field.
    void GetName(char* destination, int size) const;
    const std::string& name() const { return name_; }

    bool OnInitDialog() override;
    void OnOK() override;

private:
    int unit_;
    int series_ = 0;
    std::string name_;
    std::vector<int> listed_;
};
