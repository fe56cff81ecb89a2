// ダイヤパターン設定 (one pattern: names, automatic first-station time, next-operation pattern)
// and パターン一覧 (every pattern: edit its dia, show its information, delete it).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class DiaEditController;

bool IsDiaPattern(int p);
// "<short name> name" of pattern p, as the pattern lists show it.
std::string DiaPatternLabel(int p);
// Fills a pattern combo: "パターンなし" (pattern 0), then each pattern keep takes (all when empty);
// items receives the pattern of each item; the item of pattern chosen is selected, else the first.
void FillDiaPatternCombo(plat::ComboBox combo, std::vector<int>* items, int chosen,
                         const std::function<bool(int p)>& keep = {});
// The pattern of the combo's selection, 0 for none.
int SelectedDiaPattern(plat::ComboBox combo, const std::vector<int>& items);
// The target where pattern p's own dia starts (first entry) or ends (last entry before the end),
// 0 when it has no such entry.
int DiaPatternStartTarget(int p);
int DiaPatternEndTarget(int p);

class DiaPatternDialog : public plat::Dialog {
public:
    DiaPatternDialog(int pattern, plat::Window* parent);

    bool OnInitDialog() override;
    void OnOK() override;

private:
    int pattern_;
    std::vector<int> items_;  // pattern of each combo item
};

class DiaPatternListDialog : public plat::Dialog {
public:
    DiaPatternListDialog(int dia, plat::Window* parent, DiaEditController* controller);

    int selectedPattern() const { return selected_; }

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(unsigned id, int code) override;

private:
    void FillList();
    int Chosen();  // the selection's pattern, or 0 after saying none is chosen
    void OnInfo();
    void OnDelete();

    int dia_;
    int selected_;
    plat::Window* parent_;
    DiaEditController* controller_;
    std::vector<int> items_;
};
