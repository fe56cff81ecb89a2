// The passing order of one set of points: which dias pass next, which passed, and the route
// requests waiting at them. Works on a copy, installed on OK.
#pragma once

#include <vector>

#include "model/point.h"
#include "platform/ui/dialog.h"

class RouteOrderDialog : public plat::Dialog {
public:
    RouteOrderDialog(plat::Window* parent, int point);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;

    // The copy as the dialog holds it (without the closing entry) and its cursor.
    const std::vector<PointOrder>& entries() const { return entries_; }
    int cursor() const { return cursor_; }

private:
    void FillLists(int select);
    void UpdateButtons();
    void Move(int from, int to);
    void Done();
    void Up();
    void Down();
    void Insert();

    int point_;
    std::vector<PointOrder> entries_;
    int cursor_ = 0;
};
