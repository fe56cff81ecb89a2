// ダイヤ > 速度種別設定: the velocity types, edited one at a time in the global table, with the
// diagrams that use the shown type. There is no OK: 編集適用 and 削除 write at once, 終了 closes.
#pragma once
#include <vector>

#include "platform/ui/dialog.h"

class VelocityTypeDialog : public plat::Dialog {
public:
    explicit VelocityTypeDialog(plat::Window* parent);
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    // Enter closes the dialog, but not over a type being edited: its values are typed still.
    void OnOK() override;

    void OnAdd();
    void OnDelete();
    void OnStartEditing();
    void OnApply();
    void OnAbandon();
    int shownType() const { return shown_; }
    // Whether 編集適用 or 削除 changed the table.
    bool changed() const { return changed_; }

private:
    void Refresh();
    void FillSeries(bool all, int selected);
    bool SeriesMissing();
    void ShowType(int v);

    int shown_ = 1;
    int editing_ = 0;             // the type being edited, 0 = none
    std::vector<int> seriesOf_;   // series per line of 1168
    int diagramsListed_ = 0;
    bool changed_ = false;
};
