// The copy/print settings dialog through its control ids: what each kind shows, the checks of OK
// and what it writes.
#include "dialogs/copy_figure_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "dialog_fixture.h"
#include "platform/sys/profile.h"
#include "resources/resource_ids.h"
#include "services/run_state.h"

namespace {

// Operates CopyFigureDialog as a user would and checks the fields it shows, the message boxes it
// raises and the keys it stores. Each test builds a dialog with a kind number, and Run passes the
// open dialog to a lambda that fills fields and clicks OK or Cancel. The kind selects the profile
// section: 0 is DiaGramCopyFigureDisply, 1 is DiaGramCopyFigureClip and 2 is
// DiaGramCopyFigurePrint. Results are read back from the profile file or through the dialog's
// getters after Run returns.
class CopyFigureDialogTest : public dialogtest::DialogTest {
protected:
    void SetUp() override {
        ini_ = In("qvex.ini");
        g_simTime = 8 * 3600;
    }
    // The default text tells a key that was not written from one stored as 0 or left empty.
    std::string Key(const char* section, const char* key) {
        return plat::ReadProfileString(section, key, "<none>", ini_.c_str());
    }
    static void Time(plat::Dialog& d, const char* h1, const char* m1, const char* h2, const char* m2) {
        d.SetDlgItemText(IDC_CF_TIME_LEFT_HOUR, h1);
        d.SetDlgItemText(IDC_CF_TIME_LEFT_MINUTE, m1);
        d.SetDlgItemText(IDC_CF_TIME_RIGHT_HOUR, h2);
        d.SetDlgItemText(IDC_CF_TIME_RIGHT_MINUTE, m2);
    }
    std::string ini_;
};

TEST_F(CopyFigureDialogTest, TheCopyKindShowsItsSettingsAndWritesAllTenKeys) {
    // Stored beforehand so that the checked metafile button shows the type was read from the
    // profile; the click on bitmap later turns the key to 0.
    plat::WritePrivateProfileString("DiaGramCopyFigureClip", "Type", "1", ini_.c_str());
    CopyFigureDialog dialog(nullptr, 1, ini_);
    dialog.LoadSize(640, 480);
    // From 6:00 to 25:30, which OK stores as 21600 and 90000 + 1800 = 91800 seconds.
    dialog.SetTimeRange(6 * 3600, 25 * 3600 + 30 * 60);
    std::string shown[6];
    bool metafile = false, pagesReadOnly = false;
    const int result = Run(dialog, [&](plat::Dialog& d) {
        // Read before any field is changed, so these are the values the dialog opened with.
        shown[0] = d.GetDlgItemText(IDC_CF_SIZE_X);
        shown[1] = d.GetDlgItemText(IDC_CF_MARGIN_LEFT);
        shown[2] = d.GetDlgItemText(IDC_CF_TIME_LEFT_HOUR);
        shown[3] = d.GetDlgItemText(IDC_CF_TIME_RIGHT_HOUR);
        shown[4] = d.GetDlgItemText(IDC_CF_TIME_RIGHT_MINUTE);
        shown[5] = d.GetDlgItemText(IDC_CF_TIME_GROUP);
        metafile = d.IsDlgButtonChecked(IDC_CF_TYPE_METAFILE) == plat::BST_CHECKED;
        pagesReadOnly = d.IsDlgItemReadOnly(IDC_CF_PAGES);
        d.SetDlgItemText(IDC_CF_SIZE_X, "800");
        d.SetDlgItemText(IDC_CF_MARGIN_TOP, "x");  // does not parse: kept
        d.ClickDlgButton(IDC_CF_TYPE_BITMAP);
        d.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(plat::IDOK, result);
    EXPECT_EQ("640", shown[0]);
    EXPECT_EQ("10", shown[1]);
    // A one-digit hour is padded to two places with a space.
    EXPECT_EQ(" 6", shown[2]);
    EXPECT_EQ("25", shown[3]);  // hours past midnight stay
    EXPECT_EQ("30", shown[4]);
    EXPECT_EQ("コピー時刻範囲", shown[5]);
    EXPECT_TRUE(metafile);
    EXPECT_TRUE(pagesReadOnly);
    const char* s = "DiaGramCopyFigureClip";
    EXPECT_EQ("800", Key(s, "SizeX"));
    // This field was not touched, so the height given to LoadSize is written as it came.
    EXPECT_EQ("480", Key(s, "SizeY"));
    EXPECT_EQ("10", Key(s, "MarginTop"));
    EXPECT_EQ("0", Key(s, "Type"));
    EXPECT_EQ("21600", Key(s, "TimeLeft"));
    EXPECT_EQ("91800", Key(s, "TimeRight"));
    EXPECT_EQ("0", Key(s, "PageSize"));  // the copy kind leaves the page field empty
    int x = 0, type = -1;
    dialog.GetLayout(&x, nullptr, nullptr, nullptr, nullptr, nullptr, &type);
    EXPECT_EQ(800, x);
    EXPECT_EQ(0, type);
}

// The earlier time becomes the left one: 27:00 to 3:00 is returned as 10800 and 97200. The limit
// of 28:00 itself is accepted and 28:01 is not, and two equal times are a valid range. 596524
// hours are 2147486400 seconds, just above the int limit of 2147483647, so the check must hold
// without the product wrapping round to a small time.
TEST_F(CopyFigureDialogTest, TimesAreSwappedCheckedAgainst28HoursAndCancelWritesNothing) {
    struct Case {
        const char *h1, *m1, *h2, *m2;
        bool accepted;
        // The expected seconds after the swap; a refused case does not use them.
        int left, right;
    } cases[] = {
        {"27", "00", " 3", "00", true, 3 * 3600, 27 * 3600},
        {"28", "00", "10", "00", true, 10 * 3600, 28 * 3600},
        {"28", "01", "10", "00", false, 0, 0},
        {" 9", "15", " 9", "15", true, 9 * 3600 + 900, 9 * 3600 + 900},
        // More hours than seconds an int holds are refused like any other late time.
        {"999999", "00", "10", "00", false, 0, 0},
        {"10", "00", "596524", "99999", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.h1) + ":" + c.m1);
        CopyFigureDialog dialog(nullptr, 0, ini_);
        const int result = Run(dialog, [&](plat::Dialog& d) {
            Time(d, c.h1, c.m1, c.h2, c.m2);
            d.ClickDlgButton(plat::IDOK);
        });
        if (c.accepted) {
            EXPECT_EQ(plat::IDOK, result);
            int left = 0, right = 0;
            dialog.GetTimeRange(&left, &right);
            EXPECT_EQ(c.left, left);
            EXPECT_EQ(c.right, right);
            // An accepted case follows a refused one in the table, so this relies on boxes holding
            // the messages of the latest run alone.
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(plat::IDCANCEL, result);  // stayed open until the runner cancelled it
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ("時刻が不正です。再設定して下さい。\n", boxes[0].text);
            EXPECT_EQ("入力データエラー", boxes[0].caption);
        }
    }
    // The typed 12:00 would be stored as 43200, so the old 100 still being there shows that Cancel
    // wrote nothing.
    plat::WritePrivateProfileString("DiaGramCopyFigureDisply", "TimeLeft", "100", ini_.c_str());
    CopyFigureDialog dialog(nullptr, 0, ini_);
    Run(dialog, [&](plat::Dialog& d) {
        Time(d, "12", "00", "13", "00");
        d.ClickDlgButton(plat::IDCANCEL);
    });
    EXPECT_EQ("100", Key("DiaGramCopyFigureDisply", "TimeLeft"));
}

TEST_F(CopyFigureDialogTest, NumbersBeyondAnIntAreStoredAtTheNearestLimit) {
    // Wrapped round, "12345678901" was stored as the margin -539222987.
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"12345678901", "2147483647"},
        {"-12345678901", "-2147483648"},
        {" 2147483647", "2147483647"},
        {"42px", "42"},
    };
    // All cases share one profile file. Neighbouring cases expect different texts, so a value left
    // by the case before cannot satisfy the check. The last case shows that parsing stops at the
    // first character that is no digit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CopyFigureDialog dialog(nullptr, 1, ini_);
        dialog.LoadSize(640, 480);
        EXPECT_EQ(plat::IDOK, Run(dialog, [&](plat::Dialog& d) {
                      // The same text goes into a size and a margin, so both fields are held to
                      // the same limits.
                      d.SetDlgItemText(IDC_CF_SIZE_X, c.typed);
                      d.SetDlgItemText(IDC_CF_MARGIN_LEFT, c.typed);
                      d.ClickDlgButton(plat::IDOK);
                  }));
        EXPECT_EQ(c.stored, Key("DiaGramCopyFigureClip", "SizeX"));
        EXPECT_EQ(c.stored, Key("DiaGramCopyFigureClip", "MarginLeft"));
    }
}

TEST_F(CopyFigureDialogTest, APageCountBelowOneIsRefusedOnlyForPrinting) {
    {
        CopyFigureDialog dialog(nullptr, 2, ini_);
        std::string unit, group;
        const int result = Run(dialog, [&](plat::Dialog& d) {
            unit = d.GetDlgItemText(IDC_CF_MARGIN_LEFT_UNIT);
            group = d.GetDlgItemText(IDC_CF_TIME_GROUP);
            d.SetDlgItemText(IDC_CF_PAGES, "0");
            d.ClickDlgButton(plat::IDOK);
        });
        EXPECT_EQ(plat::IDCANCEL, result);
        EXPECT_EQ("[mm]", unit);
        EXPECT_EQ("印刷時刻範囲", group);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("分割数が不正です。再設定して下さい。\n", boxes[0].text);
        // A refused OK must not even create the key. This has to come before the block below,
        // which stores 4 in the same file.
        EXPECT_EQ("<none>", Key("DiaGramCopyFigurePrint", "PageSize"));
    }
    {
        CopyFigureDialog dialog(nullptr, 2, ini_);
        Run(dialog, [&](plat::Dialog& d) {
            d.SetDlgItemText(IDC_CF_PAGES, "4");
            d.ClickDlgButton(plat::IDOK);
        });
        EXPECT_EQ("4", Key("DiaGramCopyFigurePrint", "PageSize"));
        // The margin was not typed, so this is the print kind's own default; the copy kind starts
        // at 10 and the display kind at 4.
        EXPECT_EQ("25", Key("DiaGramCopyFigurePrint", "MarginLeft"));
    }
    CopyFigureDialog display(nullptr, 0, ini_);
    // The same page check must not stop this kind, whose page field is empty.
    EXPECT_EQ(plat::IDOK, Run(display, [&](plat::Dialog& d) { d.ClickDlgButton(plat::IDOK); }));
    EXPECT_EQ("4", Key("DiaGramCopyFigureDisply", "MarginLeft"));
    // Starts at -1 so that the 0 expected below must have been set by GetPageCount.
    int pages = -1;
    display.GetPageCount(&pages);
    EXPECT_EQ(0, pages);  // the read-only field is empty: stored as it parses
}

}  // namespace
