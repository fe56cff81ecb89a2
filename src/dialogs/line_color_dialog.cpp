/*
 * Edits a caller's array of line styles through a private copy. OnInitDialog fills the copy and
 * the item list in the same order, so a list line is an index into both arrays. Commands change
 * the selected copy and redraw the preview, and OnOK writes the copies back.
 */
#include "dialogs/line_color_dialog.h"

#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dc.h"
#include "resources/resource_ids.h"
#include "views/common/draw_helpers.h"

namespace {
// The position in this table is the nPenStyle value, both when a radio is checked and when one is
// clicked.
const int kStyleRadios[4] = {IDC_LC_SOLID, IDC_LC_DASH, IDC_LC_DOT, IDC_LC_DASH_DOT};
}

// In thousandths, listed with two decimals: 250 reads 0.25. The combo line is the index here.
const int LineColorDialog::kWidths[12] = {100, 250, 500, 750, 1000, 1250, 1500, 1750, 2000, 3000, 4000, 5000};

// A null array counts as empty, so source_ is not read in that case.
LineColorDialog::LineColorDialog(LineStyle* styles, int count, plat::Window* parent)
    : plat::Dialog(IDD_LINE_COLOR, parent), source_(styles), count_(styles ? count : 0) {}

// The pointer leads into copy_ and is null with no selection; it must not be kept once copy_ is
// assigned or cleared.
LineStyle* LineColorDialog::Selected() {
    const int i = GetListBox(IDC_LC_ITEMS).GetCurSel();
    return i >= 0 && i < static_cast<int>(copy_.size()) ? &copy_[static_cast<std::size_t>(i)] : nullptr;
}

bool LineColorDialog::OnInitDialog() {
    copy_.assign(static_cast<std::size_t>(count_), LineStyle{});
    for (int i = 0; i < count_; ++i) CopyLineStyle(&copy_[static_cast<std::size_t>(i)], &source_[i]);
    plat::ListBox list = GetListBox(IDC_LC_ITEMS);
    list.ResetContent();
    for (const LineStyle& s : copy_) list.AddString(s.ItemName);
    if (!copy_.empty()) list.SetCurSel(0);
    UpdateControls();
    return true;
}

void LineColorDialog::UpdateControls() {
    plat::ComboBox widths = GetComboBox(IDC_LC_WIDTH);
    // Emptied for every item, so one that is not a line shows no widths.
    widths.ResetContent();
    const LineStyle* s = Selected();
    const bool line = s && s->ForLine != 0;
    for (int id : kStyleRadios) EnableDlgItem(id, line);
    EnableDlgItem(IDC_LC_WIDTH, line);
    if (line) {
        // A pen style outside 0 .. 3 passes id 0, which is none of the four radios.
        CheckRadioButton(IDC_LC_SOLID, IDC_LC_DASH_DOT,
                         s->nPenStyle >= 0 && s->nPenStyle < 4 ? kStyleRadios[s->nPenStyle] : 0);
        // A width that is not in kWidths leaves -1, so no line is selected and the record keeps
        // its width until another is picked.
        int chosen = -1;
        for (int i = 0; i < 12; ++i) {
            widths.AddString(plat::Format("%4.2lf", kWidths[i] * 0.001));
            if (kWidths[i] == s->nPointWidth) chosen = i;
        }
        widths.SetCurSel(chosen);
    }
    InvalidateDlgItem(IDC_LC_PREVIEW);
}

bool LineColorDialog::OnCommand(unsigned id, int code) {
    LineStyle* s = Selected();
    switch (static_cast<int>(id)) {
        case IDC_LC_ITEMS:
            if (code == plat::LBN_SELCHANGE) UpdateControls();
            return true;
        case IDC_LC_COLOUR: {
            if (!s) return true;
            // The chooser works on a local value, so cancelling it leaves the record's colour
            // alone.
            plat::COLORREF colour = s->colour;
            if (plat::ChooseColor(this, &colour)) {
                s->colour = colour;
                InvalidateDlgItem(IDC_LC_PREVIEW);
            }
            return true;
        }
        case IDC_LC_SOLID:
        case IDC_LC_DASH:
        case IDC_LC_DOT:
        case IDC_LC_DASH_DOT:
            if (s && s->ForLine) {
                for (int k = 0; k < 4; ++k)
                    if (kStyleRadios[k] == static_cast<int>(id)) s->nPenStyle = k;
                InvalidateDlgItem(IDC_LC_PREVIEW);
            }
            return true;
        case IDC_LC_WIDTH:
            if (code == plat::CBN_SELCHANGE && s && s->ForLine) {
                const int i = GetComboBox(IDC_LC_WIDTH).GetCurSel();
                if (i >= 0 && i < 12) s->nPointWidth = kWidths[i];
                InvalidateDlgItem(IDC_LC_PREVIEW);
            }
            return true;
        default: return plat::Dialog::OnCommand(id, code);
    }
}

void LineColorDialog::OnDrawItem(int id, plat::DC& dc, const plat::Rect& rect) {
    if (id != IDC_LC_PREVIEW) return;
    const LineStyle* s = Selected();
    if (!s) return;
    // A style that is not for a line previews as a filled area; a line is drawn on white at mid
    // height, 10 in from either side.
    if (!s->ForLine) {
        dc.FillSolidRect(rect, s->colour);
        return;
    }
    dc.FillSolidRect(rect, plat::RGB(255, 255, 255));
    const int y = (rect.top + rect.bottom) / 2;
    DrawLineStyleLine(*s, rect.left + 10, y, rect.right - 10, y, dc);
}

void LineColorDialog::OnOK() {
    // The bound on copy_ keeps the loop inside the copies even when they were never filled.
    for (int i = 0; i < count_ && i < static_cast<int>(copy_.size()); ++i) CopyLineStyle(&source_[i], &copy_[static_cast<std::size_t>(i)]);
    copy_.clear();
    EndDialog(plat::IDOK);
}

void LineColorDialog::OnCancel() {
    copy_.clear();
    EndDialog(plat::IDCANCEL);
}
