// 発駅着駅選択: the origin and destination of the passenger edit window from two lists.
#pragma once

#include "platform/ui/dialog.h"

class OriginDestinationDialog : public plat::Dialog {
public:
    explicit OriginDestinationDialog(plat::Window* parent);
    void SetStations(int origin, int destination) {
        origin_ = origin;
        destination_ = destination;
    }
    int GetOrigin() const { return origin_; }
    int GetDestination() const { return destination_; }  // 0 = every other station

    bool OnInitDialog() override;
    void OnOK() override;

private:
    int origin_ = 0;
    int destination_ = 0;
};
