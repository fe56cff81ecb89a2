// The coupling dialog driven through its control ids.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialogs/coupling_dialog.h"
#include "model/series.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "resources/dia_edit_dialog_ids.h"

namespace {

// The fixture gives the dialog two units: unit 1 belongs to series 1 and is named A01, unit 2 has
// no series. Units and series are both counted from 1.
class Coupling : public ::testing::Test {
protected:
    void SetUp() override {
        AllocUnitTable(4);
        g_unitCount = 2;
        // Entry 0 is a filler that keeps the indexes equal to those of g_series. keep minus use is
        // what is left: 0 for 1000系, 1 for 2000系, 0 for 3000系.
        const struct {
            const char* name;
            int cars, keep, use;
        } series[] = {{"", 0, 0, 0}, {"1000系", 8, 3, 3}, {"2000系", 4, 2, 1}, {"3000系", 6, 1, 1}};
        for (int s = 1; s <= 3; ++s) {
            InitSeries(&g_series[s]);
            plat::CopyText(g_series[s].name, sizeof g_series[s].name, series[s].name);
            g_series[s].cars = series[s].cars;
            g_series[s].keepCount = series[s].keep;
            g_series[s].useCount = series[s].use;
        }
        g_seriesCount = 3;
        g_units[1].series = 1;
        plat::CopyText(g_units[1].name, sizeof g_units[1].name, "A01");
    }
    void TearDown() override {
        // The hook is static and would otherwise still run in the next test's DoModal.
        plat::Dialog::SetModalHook(nullptr);
        for (int s = 1; s <= 3; ++s) InitSeries(&g_series[s]);
        g_seriesCount = 0;
        FreeUnitTable();
        g_unitCount = g_unitCapacity = 0;
    }
    plat::ScriptedMessageBoxes boxes_;
};

TEST_F(Coupling, OffersFreeSeriesAndTheUnitsOwnAndReturnsTheChoice) {
    CouplingDialog dialog(nullptr, 1);
    plat::Dialog::SetModalHook([](plat::Dialog& d) {
        plat::ComboBox list = d.GetComboBox(IDC_CP_SERIES);
        // 1000系 has no unit left but is the unit's own; 3000系 is used up.
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetLBText(0), "1000系 8両");
        EXPECT_EQ(list.GetLBText(1), "2000系 4両");
        EXPECT_EQ(list.GetCurSel(), 0);
        EXPECT_EQ(d.GetDlgItemText(IDC_CP_NAME), "A01");
        list.SetCurSel(1);
        d.SetDlgItemText(IDC_CP_NAME, "B02");
        d.ClickDlgButton(1);
    });
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    EXPECT_EQ(dialog.GetSeries(), 2);
    char name[24];
    dialog.GetName(name, sizeof name);
    EXPECT_STREQ(name, "B02");
}

TEST_F(Coupling, ALongNameIsCutToTheUnitsField) {
    CouplingDialog dialog(nullptr, 1);
    plat::Dialog::SetModalHook([](plat::Dialog& d) {
        // Fifteen characters of two bytes make 30 bytes. A cut inside a character would leave an
        // odd length, which the check on the remainder finds, and the prefix check shows that the
        // start is kept unchanged.
        d.SetDlgItemText(IDC_CP_NAME, "あいうえおかきくけこさしすせそ");
        d.ClickDlgButton(1);
    });
    ASSERT_EQ(dialog.DoModal(), plat::IDOK);
    EXPECT_LE(dialog.name().size(), sizeof(Unit::name) - 1);
    EXPECT_EQ(dialog.name().size() % 2, 0u);  // whole characters only
    EXPECT_EQ(std::string("あいうえおかきくけこさしすせそ").compare(0, dialog.name().size(), dialog.name()), 0);
}

TEST_F(Coupling, NoUsableSeriesClosesAsCancelledAfterTheBox) {
    // 2000系 now has both of its units in use, so no series has one left, and unit 2 has no series
    // of its own to offer instead.
    g_series[2].useCount = 2;
    CouplingDialog dialog(nullptr, 2);  // a unit without a series
    // Were the dialog left open, the hook would press OK.
    plat::Dialog::SetModalHook([](plat::Dialog& d) { d.EndDialog(plat::IDOK); });
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "形式エラー");
}

}  // namespace
