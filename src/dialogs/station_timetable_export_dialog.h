// 駅時刻表出力: the output folder of the HTML station timetables and the layout of their entries.
// The options are remembered in the settings ini (section StationTimeTable); the folder is not.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

class StationTimetableExportDialog : public plat::Dialog {
public:
    // iniFile: the settings ini; empty: the defaults, nothing written.
    StationTimetableExportDialog(plat::Window* parent, std::string iniFile);

    void SetFolder(const std::string& path) { folder_ = path.substr(0, 255); }
    void GetFolder(std::string* path) const { *path = folder_; }
    void GetOptions(int* doubleTable, int* smallFontType, int* smallFontFor, int* viewTypePos, int* viewForPos) const;

    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;

private:
    plat::Window* parent_;
    std::string ini_;
    std::string folder_;
    int doubleTable_ = 0;
    int smallFontType_ = 1;
    int smallFontFor_ = 1;
    int viewTypePos_ = 0;
    int viewForPos_ = 0;
};
