// 線種・配色設定 (dialog 181): the colour, pen style and width of each of a window's line styles,
// edited on a copy that goes back to the caller's records only on OK.
#pragma once

#include <vector>

#include "model/line_style.h"
#include "platform/ui/dialog.h"

class LineColorDialog : public plat::Dialog {
public:
    LineColorDialog(LineStyle* styles, int count, plat::Window* parent);

    // The widths offered (1/1000 pt).
    static const int kWidths[12];

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(unsigned id, int code) override;
    void OnDrawItem(int id, plat::DC& dc, const plat::Rect& rect) override;

    const std::vector<LineStyle>& working() const { return copy_; }

private:
    void UpdateControls();
    LineStyle* Selected();

    LineStyle* source_;
    int count_;
    std::vector<LineStyle> copy_;
};
