// The names and media files of one held series; files are chosen by dialog, kept by name only,
// and the sounds can be played.
#pragma once

#include "platform/ui/dialog.h"

class SeriesInfoDialog : public plat::Dialog {
public:
    explicit SeriesInfoDialog(plat::Window* parent);
    void SetSeries(int series) { series_ = series; }
    bool OnInitDialog() override;
    bool OnCommand(unsigned id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    int series_ = 0;
};
