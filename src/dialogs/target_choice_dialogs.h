// Small dialogs choosing targets by their station names: 抽出設定 (dialog 190, the extraction
// display of the diagram window), 先着列車抽出 (dialog 182) and 基準駅選択 (dialog 177) of the
// timetable window. Targets are exchanged 1-based.
#pragma once

#include "platform/ui/dialog.h"

class ExtractDisplayDialog : public plat::Dialog {
public:
    explicit ExtractDisplayDialog(plat::Window* parent);

    void SetTarget(int target) { target_ = target; }
    void GetTarget(int* target) const { *target = target_; }
    void SetExtractKind(int kind) { kind_ = kind; }
    void GetExtractKind(int* kind) const { *kind = kind_; }

    // The texts of the kinds 0..6, in the order of the combo.
    static const char* const kKindTexts[7];

    bool OnInitDialog() override;
    void OnOK() override;

private:
    int target_ = 1;
    int kind_ = 0;
};

class FirstArrivalExtractDialog : public plat::Dialog {
public:
    explicit FirstArrivalExtractDialog(plat::Window* parent);

    void SetTargets(int start, int end) {
        start_ = start;
        end_ = end;
    }
    void GetTargets(int* start, int* end) const {
        *start = start_;
        *end = end_;
    }

    bool OnInitDialog() override;
    void OnOK() override;

private:
    int start_ = 1;
    int end_ = 1;
};

class BaseStationDialog : public plat::Dialog {
public:
    explicit BaseStationDialog(plat::Window* parent);

    void SetBaseTarget(int target) { base_ = target; }  // 0: none
    int GetBaseTarget() const { return base_; }

    bool OnInitDialog() override;
    void OnOK() override;

private:
    int base_ = 1;
};
