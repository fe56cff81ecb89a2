// The line and colour dialog through its control ids: it edits a copy, OK writes it back, Cancel
// leaves the caller's styles alone, colour areas keep their pen.
#include "dialogs/line_color_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dialog_fixture.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/ui_types.h"
#include "resources/resource_ids.h"

namespace {

// Each test opens the dialog on three line styles through the fixture's Run and works the controls
// by id in a callback that ends with OK or Cancel. What the controls show is copied to locals
// inside the callback and checked after Run returns, next to the styles array that dialog and test
// share. A scripted responder answers the colour picker, so no second window has to be driven.
class LineColorDialogTest : public dialogtest::DialogTest {
protected:
    LineColorDialogTest() {
        const struct {
            int forLine, pen, width;
            plat::COLORREF colour;
            const char* name;
        } rows[3] = {{1, 0, 500, plat::RGB(1, 2, 3), "時刻目盛線"},
                     {1, 2, 600, plat::RGB(4, 5, 6), "計画ダイヤ－通常"},
                     {0, 0, 0, plat::RGB(7, 8, 9), "背景"}};
        // The ids run from 40 to 42 and so differ from the list indexes. The second width, 600, is
        // one the width list does not offer, and the third row has ForLine 0, which makes it a
        // colour area.
        for (int i = 0; i < 3; ++i) {
            styles[i].id = 40 + i;
            styles[i].ForLine = rows[i].forLine;
            styles[i].nPenStyle = rows[i].pen;
            styles[i].nPointWidth = rows[i].width;
            styles[i].colour = rows[i].colour;
            std::strcpy(styles[i].ItemName, rows[i].name);
        }
    }
    // The responder is set through a plain function and outlives the test, so it is taken away
    // here.
    ~LineColorDialogTest() override { plat::SetColorDialogResponder(nullptr); }
    LineStyle styles[3];
};

TEST_F(LineColorDialogTest, EditsGoBackOnOkOnly) {
    plat::SetColorDialogResponder([](plat::COLORREF* c) {
        *c = plat::RGB(200, 100, 50);
        return true;
    });
    // Cancel runs first and OK second on the same styles. The second pass finds width 500 at index
    // 2 again only because the first one changed nothing.
    for (int ok = 0; ok < 2; ++ok) {
        SCOPED_TRACE(ok);
        LineColorDialog dialog(styles, 3, nullptr);
        int items = 0, width = -2;
        std::string widthText;
        const int result = Run(dialog, [&](plat::Dialog& d) {
            items = d.GetListBox(IDC_LC_ITEMS).GetCount();
            width = d.GetComboBox(IDC_LC_WIDTH).GetCurSel();
            widthText = d.GetComboBox(IDC_LC_WIDTH).GetLBText(width);
            d.ClickDlgButton(IDC_LC_DASH_DOT);
            d.GetComboBox(IDC_LC_WIDTH).SetCurSel(9);
            // The new selection is announced by hand, as it would be after a user's pick.
            d.OnCommand(IDC_LC_WIDTH, plat::CBN_SELCHANGE);
            d.ClickDlgButton(IDC_LC_COLOUR);
            d.ClickDlgButton(ok ? plat::IDOK : plat::IDCANCEL);
        });
        EXPECT_EQ(ok ? plat::IDOK : plat::IDCANCEL, result);
        EXPECT_EQ(3, items);
        EXPECT_EQ(2, width);  // 500 is the third width
        EXPECT_EQ("0.50", widthText);
        EXPECT_EQ(ok ? 3 : 0, styles[0].nPenStyle);
        EXPECT_EQ(ok ? 3000 : 500, styles[0].nPointWidth);
        EXPECT_EQ(ok ? plat::RGB(200, 100, 50) : plat::RGB(1, 2, 3), styles[0].colour);
        EXPECT_EQ(40, styles[0].id);
    }
}

TEST_F(LineColorDialogTest, AnUnlistedWidthShowsNoChoiceAndColourAreasHaveNoPen) {
    LineColorDialog dialog(styles, 3, nullptr);
    // These start as the opposite of what is expected below, so a callback that did not run could
    // not pass for a good result.
    int width = 0;
    bool comboOn = true, radioOn = true;
    Run(dialog, [&](plat::Dialog& d) {
        d.GetListBox(IDC_LC_ITEMS).SetCurSel(1);
        d.OnCommand(IDC_LC_ITEMS, plat::LBN_SELCHANGE);
        width = d.GetComboBox(IDC_LC_WIDTH).GetCurSel();
        d.GetListBox(IDC_LC_ITEMS).SetCurSel(2);
        d.OnCommand(IDC_LC_ITEMS, plat::LBN_SELCHANGE);
        comboOn = d.IsDlgItemEnabled(IDC_LC_WIDTH);
        radioOn = d.IsDlgItemEnabled(IDC_LC_SOLID);
        d.ClickDlgButton(plat::IDOK);
    });
    EXPECT_LT(width, 0);
    EXPECT_FALSE(comboOn);
    EXPECT_FALSE(radioOn);
    // OK was pressed although this row had shown no chosen width; an empty choice must not replace
    // the 600.
    EXPECT_EQ(600, styles[1].nPointWidth);  // untouched
    EXPECT_EQ(0, styles[2].nPenStyle);
}

}  // namespace
