// コピー設定 (dialog 175): the page, copy and print geometry of the diagram and timetable windows,
// both the dialog and the settings object of its ini section. Kind 0 display page, 1 clipboard
// copy, 2 print.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

class CopyFigureDialog : public plat::Dialog {
public:
    // Reads the kind's section of iniFile at once (empty: the defaults).
    CopyFigureDialog(plat::Window* parent, int kind, const std::string& iniFile);

    static const char* SectionOf(int kind);  // null for another kind

    void LoadSize(int defaultWidth, int defaultHeight);
    void SetTimeRange(int left, int right) { timeLeft_ = left, timeRight_ = right; }
    void GetLayout(int* sizeX, int* sizeY, int* left, int* right, int* top, int* bottom, int* type) const;
    void GetTimeRange(int* left, int* right) const;
    void GetPageCount(int* pages) const;
    int kind() const { return kind_; }

    bool OnInitDialog() override;
    void OnOK() override;

private:
    int Read(const char* key, int dflt) const;
    void Write(const char* key, int value) const;

    int kind_;
    std::string ini_;
    int sizeX_ = 0, sizeY_ = 0;
    int marginLeft_ = 0, marginRight_ = 0, marginTop_ = 0, marginBottom_ = 0;
    int type_ = 0;
    int timeLeft_ = 0, timeRight_ = 0;
    int pages_ = 1;
};
