// ダイヤ設定: the settings of one dia (train number, type, destination, crew, velocity type,
// nickname, remarks, coupled settings) and, for a new dia, its start position and start time. An
// existing dia is changed in place on OK; a new dia's values go into the caller's work record.
#pragma once

#include <string>

#include "app/dia_edit/rail_choice_list.h"
#include "platform/ui/dialog.h"

struct Diagram;

class DiaSettingsDialog : public plat::Dialog {
public:
    explicit DiaSettingsDialog(plat::Window* parent);

    void SetDiagram(int dia);
    void SetWorkDiagram(Diagram* record) { work_ = record; }
    void SetSeries(int series) { series_ = series; }
    void SetStartRail(int rail) { startRail_ = rail; }
    void SetPreviousDiagram(int dia) { previous_ = dia; }
    void SetStartTime(int seconds) { startTime_ = seconds; }
    // The settings ini that keeps the ChangeStopPass choice (section DiagramInfo); empty: none.
    void SetSettingsIni(const std::string& path) { settingsIni_ = path; }

    int GetStartRail() const { return startRail_; }
    int GetStartTime() const { return startTime_; }
    int GetChangeStopPass() const { return changeStopPass_; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(unsigned id, int code) override;

private:
    bool IsPatternModel() const;
    void FillPositions();

    RailChoiceList choices_;
    Diagram* work_ = nullptr;
    int dia_ = 0;
    int targetFilter_ = 0;
    int directionFilter_ = 0;
    int startRail_ = 0;
    int series_ = 0;
    int startTime_ = 0;
    int previous_ = 0;
    int changeStopPass_ = 1;
    bool railGiven_ = false;
    std::string settingsIni_;
};
