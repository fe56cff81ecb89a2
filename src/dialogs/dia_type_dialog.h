// ダイヤ > 列車種別設定: the train types (names, passenger handling, and the colour, style and width
// of their diagram lines) on a private copy of all slots, written back on OK.
#pragma once
#include <vector>

#include "model/dia_type.h"
#include "platform/ui/dialog.h"

class DiaTypeDialog : public plat::Dialog {
public:
    // types: kDTypeSlots records; count: the types in use (1 .. count).
    DiaTypeDialog(DType* types, int* count, plat::Window* parent);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;
    void OnAddType();

private:
    void FillList(int select);
    void ShowType();
    int SelectedType() const;  // 0 when no line is selected
    void EnableEditing(bool enable);
    void StoreName(int id);

    DType* types_;
    int* count_;
    std::vector<DType> copy_;
    int copyCount_ = 0;
    bool showing_ = false;  // the edits are being filled: their change notes are not typing
};
