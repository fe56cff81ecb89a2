// Everything the map holds about one rail and its twin, shown read-only; the sub-section list
// can be edited on the dialog's own copy, which is dropped when it closes.
#pragma once

#include "model/detail.h"
#include "platform/ui/dialog.h"

class RailInfoDialog : public plat::Dialog {
public:
    RailInfoDialog(plat::Window* parent, int rail);
    void SetDetails(const DetailTable& table) { details_.Assign(table.AsPair()); }
    void GetDetails(DetailTable* table) const { table->Assign(details_.AsPair()); }
    const DetailTable& details() const { return details_; }

    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;

private:
    void FillDetailList(int select);
    int ChosenRail() const;
    bool ReadDetail(Detail* d);
    void ShowSelected();
    // Detail records of the chosen rail in table order: index of the list line's record.
    int RecordOfLine(int line) const;

    int rail_;
    int left_ = 0;   // the rail of direction 1
    int right_ = 0;  // the other one
    DetailTable details_{0};
};
