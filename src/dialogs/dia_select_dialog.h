// ダイヤ選択: one dia of the live or the initial dias, chosen for one of seven purposes (edit,
// delete temporary dias, a train's initial dia, view, replacement, next operation, coupling),
// with the stops of the selected dia and the dias that follow it. Mode 2 deletes in the dialog.
#pragma once

#include <vector>

#include "app/dia_edit/dia_selection.h"
#include "platform/ui/dialog.h"

class DiaSelectDialog : public plat::Dialog {
public:
    DiaSelectDialog(plat::Window* parent, Diagram* table, int count, int mode, int train, int referenceDia,
                    int direction, const DEvent* referenceEvents);

    int GetSelectedDia() const { return result_; }
    const std::vector<int>& shown() const { return shown_; }

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(unsigned id, int code) override;

private:
    void Rebuild();
    void FillStops();
    int Selected() const;

    DiaSelection selection_;
    std::vector<int> shown_;
    std::vector<int> rowDias_;
    int result_ = 0;
};
