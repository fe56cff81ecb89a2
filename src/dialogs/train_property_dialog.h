// 編成・仕業設定: the duties (trains of the initial state) with their consists, initial positions
// and initial dias. Every change goes to the tables at once; 終了 closes. During a run it only
// shows the duties.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/dia_edit/rail_choice_list.h"
#include "platform/ui/dialog.h"
#include "services/ptr_int_pair.h"

class DiaEditController;

class TrainPropertyDialog : public plat::Dialog {
public:
    TrainPropertyDialog(plat::Window* parent, DiaEditController* controller, int train);

    int selectedDuty() const { return selected_; }
    int editedDuty() const { return editing_; }
    // 1 once something was changed.
    int changed() const { return changed_; }

    bool OnInitDialog() override;
    // Enter: closes as 終了 does, but not while a position is being edited.
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(unsigned id, int code) override;

    // The coupling dialog for a unit; tests replace it. 1 for OK with the series and name.
    std::function<int(int unit, int* series, std::string* name)> chooseUnit;

private:
    PtrIntPair Owner() { return PtrIntPair(this, 9); }
    void ShowState();
    void FillPositions();
    void Recount();
    void SendMain(unsigned message);
    void BeginEdit(int duty, int target, int direction);
    void ApplyPosition();
    void AddDuty();
    void DeleteDuty();
    // Adds a unit behind unit f (0: the first unit of the duty being added). True when added.
    bool AddUnitBehind(int f);
    void RemoveLastUnit();
    void EditUnit(int row);
    int LastUnit(int train) const;
    bool Box(const std::string& text, const char* caption, unsigned type);
    // The length and electrification refusals of a series at a rail, with their boxes.
    bool RefusePlace(int series, int rail, bool fits);
    // The information box when two series differ in performance.
    void WarnPerformance(int a, int b, const char* caption);

    DiaEditController* controller_;
    RailChoiceList choices_;
    int editing_ = 0;
    int addingUnit_ = 0;
    int selected_ = 1;
    std::vector<int> unitRows_;
    int targetFilter_ = 0;
    int directionFilter_ = 0;
    int changed_ = 0;
    bool newDuty_ = false;
};
