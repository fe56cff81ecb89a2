// 表示対象切替・編集 (dialog 187) chooses the display target a window shows and starts editing,
// copying or deleting one through the controller; 表示対象設定 (dialog 142) edits one display
// target: its name, its two flags, which targets it shows and at which row position.
#pragma once

#include <vector>

#include "platform/ui/dialog.h"
#include "services/ptr_int_pair.h"

class DiaEditController;

class DisplayTargetSwitchDialog : public plat::Dialog {
public:
    // passengerGraph: only display targets marked for the passenger graph window can be chosen.
    DisplayTargetSwitchDialog(plat::Window* parent, int passengerGraph, DiaEditController* controller,
                              PtrIntPair owner);

    void SetCurrentTarget(int index) { current_ = index; }  // 1-based
    int GetCurrentTarget() const { return current_; }

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(unsigned id, int code) override;

private:
    void Fill();
    void SelectionChanged();
    bool Choosable(int index) const;
    // Index of the selected line (1-based), 0 with none.
    int Selection();

    DiaEditController* controller_;
    PtrIntPair owner_;
    int passengerGraph_;
    int current_ = 1;
};

class DisplayTargetDialog : public plat::Dialog {
public:
    // index: the display target edited (1-based).
    DisplayTargetDialog(plat::Window* parent, int index);

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(unsigned id, int code) override;

    // Working state, by target: shown in the display target, and its row position there.
    bool shown(int target) const { return shown_.at(static_cast<std::size_t>(target)) != 0; }
    int position(int target) const { return position_.at(static_cast<std::size_t>(target)); }

private:
    bool Valid() const;  // the index names a display target
    void FillLists();
    void UpdatePositionField();
    void PositionTyped();
    void Move(int fromList, bool show);
    void ApplyProtection();

    int index_;
    std::vector<int> shown_;      // by target
    std::vector<int> shownMap_;   // shown list line -> target
    std::vector<int> hiddenMap_;  // hidden list line -> target
    std::vector<int> position_;   // by target
    int selected_ = 0;            // target of the one selected shown line, 0 none
    bool filling_ = false;        // our own writes to the position field
};
