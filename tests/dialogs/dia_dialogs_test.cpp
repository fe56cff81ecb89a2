// The time, safety device, electrification, dia property, time unit, train type and rollback
// dialogs, driven through their control ids with scripted message boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWidget>

#include <cstring>
#include <string>

#include "dialog_fixture.h"
#include "dialogs/dia_property_dialog.h"
#include "dialogs/dia_type_dialog.h"
#include "dialogs/electrification_dialog.h"
#include "dialogs/rollback_dialog.h"
#include "dialogs/safety_device_dialog.h"
#include "dialogs/select_map_dialog.h"
#include "dialogs/station_stop_time_dialog.h"
#include "dialogs/time_dialog.h"
#include "dialogs/velocity_type_dialog.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/series.h"
#include "model/map_setting.h"
#include "model/passenger_setting.h"
#include "model/station.h"
#include "app/main_settings.h"
#include "model/rail.h"
#include "model/settings.h"
#include "model/target.h"
#include "platform/sys/profile.h"
#include "storage/dia_io.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_private.h"
#include "resources/dia_dialog_ids.h"
#include "services/run_state.h"
#include "sim/consist.h"
#include "storage/rollback.h"
#include "shown_path.h"

namespace {

class DiaDialogTest : public dialogtest::DialogTest {
protected:
    // Qt widgets need an application object first. The fixtures derived from this one inherit the
    // function, so it is run for their suites as well.
    static void SetUpTestSuite() { plat::EnsureApplication(); }
    void SetUp() override {
        // These globals are written by the dialogs and by the tests, and TearDown puts them back
        // for the tests that follow.
        savedStart_ = g_startTime;
        savedSimTime_ = g_simTime;
        savedBrake_ = g_defaultBrakeRate;
        savedStarted_ = g_simStarted;
        // The dialogs that take a pointer work on map_ and dia_, so a test can compare these
        // members with their defaults after a refusal.
        DefaultMapSetting(&map_);
        DefaultDiaSetting(&dia_);
    }
    void TearDown() override {
        g_startTime = savedStart_;
        g_simTime = savedSimTime_;
        g_defaultBrakeRate = savedBrake_;
        g_simStarted = savedStarted_;
    }
    // The fields are set as raw text, so a test can also enter an empty, negative or oversized
    // value.
    static void SetTime(plat::Dialog& d, const char* h, const char* m, const char* s) {
        d.SetDlgItemText(IDC_TIME_HOURS, h);
        d.SetDlgItemText(IDC_TIME_MINUTES, m);
        d.SetDlgItemText(IDC_TIME_SECONDS, s);
    }
    MapSetting map_{};
    DiaSetting dia_{};

private:
    int savedStart_ = 0, savedSimTime_ = 0, savedBrake_ = 0, savedStarted_ = 0;
};

// ---- time fields ----

TEST_F(DiaDialogTest, StartTimeAcceptsZeroTo28HoursAndSetsTheClock) {
    // The limit applies to the total and not to the single fields: 0:05:-10 is 300 - 10 = 290 and
    // 0:90:00 is 5400. 28:00:00 is 100800 and still accepted, one second more is not. Empty fields
    // count as 0.
    struct Case {
        const char *h, *m, *s;
        int expected;  // -1 refused
    } const cases[] = {
        {"28", "00", "00", 100800}, {"28", "00", "01", -1}, {"", "", "", 0},  {"0", "0", "-1", -1},
        {"0", "5", "-10", 290},     {"0", "90", "0", 5400}, {"2", "0", "0", 7200}, {"99999999999", "0", "0", -1},
        // Beyond what the C library holds: the hours read as its largest or smallest number, which
        // no minutes bring back into the day.
        {"99999999999999999999", "60", "0", -1},    {"-99999999999999999999", "60", "0", -1},
    };
    for (const Case& c : cases) {
        g_startTime = 3 * 3600;
        // 1 is not among the expected values, so an accepted time must really have been written to
        // the clock.
        g_simTime = 1;
        StartTimeDialog d(nullptr);
        // In this mode the dialog carries the label 開始時刻 and sets both g_startTime and g_simTime.
        d.SetStartTimeMode(1);
        std::string label, shown;
        const int r = Run(d, [&](plat::Dialog& dlg) {
            label = dlg.GetDlgItemText(IDC_TIME_LABEL);
            shown = dlg.GetDlgItemText(IDC_TIME_HOURS) + ":" + dlg.GetDlgItemText(IDC_TIME_MINUTES) + ":" +
                    dlg.GetDlgItemText(IDC_TIME_SECONDS);
            SetTime(dlg, c.h, c.m, c.s);
            dlg.ClickDlgButton(plat::IDOK);
        });
        EXPECT_EQ(label, "開始時刻");
        EXPECT_EQ(shown, "03:00:00");
        // After a refusal the dialog stays open and the hook presses nothing more, so Run reports
        // IDCANCEL.
        if (c.expected < 0) {
            EXPECT_EQ(r, plat::IDCANCEL) << c.h << ":" << c.m << ":" << c.s;
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "時刻が不正です。再設定して下さい。\n");
            EXPECT_EQ(boxes[0].caption, "入力データエラー");
            EXPECT_EQ(g_startTime, 3 * 3600);
        } else {
            EXPECT_EQ(r, plat::IDOK) << c.h << ":" << c.m << ":" << c.s;
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(g_startTime, c.expected);
            EXPECT_EQ(g_simTime, c.expected);
        }
    }
}

TEST_F(DiaDialogTest, EventAndAccidentTimesAreTheirOwn) {
    DEvent event{0, 3600, 1};
    g_startTime = 100;
    StartTimeDialog d(nullptr);
    // With an event set, the time goes into the event: 1:02:03 is 3600 + 120 + 3 = 3723.
    // g_startTime must keep its 100.
    d.SetEvent(&event);
    EXPECT_EQ(Run(d, [&](plat::Dialog& dlg) {
                  SetTime(dlg, "1", "2", "3");
                  dlg.ClickDlgButton(plat::IDOK);
              }),
              plat::IDOK);
    EXPECT_EQ(event.time, 3723);
    EXPECT_EQ(g_startTime, 100);

    // After 27:00 plus an hour the proposal is shown as it is and refused when kept.
    AccidentTimeDialog a(nullptr, 27 * 3600 + 1800 + 3600, "発生時刻入力", "発生時刻入力");
    // The proposal is 102600 seconds, which is 28:30:00. The first OK keeps it and gets the one
    // box; the second, with 27:59:00, is accepted. So the dialog must stay usable after its
    // refusal.
    std::string title, hours;
    EXPECT_EQ(Run(a, [&](plat::Dialog& dlg) {
                  title = dlg.GetWindowText();
                  hours = dlg.GetDlgItemText(IDC_TIME_HOURS);
                  dlg.ClickDlgButton(plat::IDOK);
                  SetTime(dlg, "27", "59", "00");
                  dlg.ClickDlgButton(plat::IDOK);
              }),
              plat::IDOK);
    EXPECT_EQ(title, "発生時刻入力");
    EXPECT_EQ(hours, "28");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(a.GetTime(), 27 * 3600 + 59 * 60);
}

// ---- safety device ----

TEST(ParseHundredths, ReadsTheDecimalDigitsExactly) {
    // The digits beyond the second are cut and not rounded: 1.239 gives 123. Reading 2.30 as a
    // double and multiplying by 100 would give slightly less than 230 and be cut to 229, which is
    // why the digits are read directly. Text after the number is ignored, and values beyond an int
    // stop at its largest or smallest number.
    struct Case {
        const char* text;
        int expected;
    } const cases[] = {
        {"2.30", 230}, {"3.60", 360}, {"0.004", 0}, {"1.239", 123}, {"  4", 400}, {"-0.5", -50},
        {"abc", 0},    {".5", 50},    {"7.", 700},  {"2.3x", 230},  {"", 0},   {"99999999999", 2147483647},
        // An exponent moves the point as the C library's reading does; one without digits is not read.
        {"25e-1", 250}, {"1E2", 10000}, {"0.0235e2", 235}, {"2.5e", 250}, {"2.5e+", 250}, {"-4e-3", 0},
        {"1e999999", 2147483647}, {"-1e30", -2147483647 - 1}, {"9e-99999", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseHundredths(c.text), c.expected) << c.text;
}

TEST_F(DiaDialogTest, SafetyDeviceStoresTheDecelerationExactlyAndRefusesBadValues) {
    g_defaultBrakeRate = 1024 * 4;  // 4 km/h/s: the limit is (4096 - 98) * 100 / 1024 = 390.4
    // handleAtc is the expected deceleration in hundredths, 280 being the default that a refusal
    // leaves. 0.004 is refused because it reads as 0 hundredths. 390 lies under the limit of 390.4
    // and 391 above it.
    struct Case {
        const char* margin;
        const char* decel;
        const char* text;  // null: accepted
        int handleAtc;
    } const cases[] = {
        {"5", "2.30", nullptr, 230},
        {"4", "2.30", "信号余裕距離は5[m]以上確保しなければなりません。\n再設定して下さい。\n", 280},
        {"5", "0.004", "信号現示計算減速度は正の値でなければなりません。\n再設定して下さい。\n", 280},
        {"5", "3.90", nullptr, 390},  // 399.36 truncates to 399 <= 3998
        {"5", "25e-1", nullptr, 250},
        {"5", "3.91", "信号現示計算減速度が列車性能を上回っています。\n余裕を持たせて再設定して下さい。\n", 280},
    };
    for (const Case& c : cases) {
        // Every case starts from the defaults again, so 2.80 is shown each time and a value stored
        // by the case before cannot be mistaken for a kept one.
        DefaultMapSetting(&map_);
        SafetyDeviceDialog d(nullptr, &map_);
        std::string decelShown;
        const int r = Run(d, [&](plat::Dialog& dlg) {
            decelShown = dlg.GetDlgItemText(IDC_SAFETY_DECELERATION);
            dlg.SetDlgItemText(IDC_SAFETY_MARGIN, c.margin);
            dlg.SetDlgItemText(IDC_SAFETY_DECELERATION, c.decel);
            dlg.ClickDlgButton(plat::IDOK);
        });
        EXPECT_EQ(decelShown, "2.80");
        EXPECT_EQ(map_.HandleATC, c.handleAtc) << c.decel;
        if (c.text) {
            EXPECT_EQ(r, plat::IDCANCEL) << c.margin << " " << c.decel;
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.text);
            // The margin must stay at its default of 10 even where the typed 5 was valid and the
            // deceleration was at fault: either both values are stored or neither.
            EXPECT_EQ(map_.BreakSpareDist, 10);
        } else {
            EXPECT_EQ(r, plat::IDOK) << c.decel;
            EXPECT_EQ(map_.BreakSpareDist, 5);
        }
    }
}

TEST_F(DiaDialogTest, SafetyDeviceYardAndCharacteristicsSwitchTheirFields) {
    // The brake rate bounds the accepted deceleration. It is set high enough that the default of
    // 2.80 passes when OK is pressed.
    g_defaultBrakeRate = 1024 * 4;
    // With the yard setting on, the device list holds one line and is disabled, the departure
    // distance is read-only and the station order can be chosen. The click on the yard button
    // below reverses the last two.
    map_.UseArea = 1;
    map_.UseCharacteristic = 0;
    map_.SignalVersion = 1114;
    // 2 stands for the track button and 1 for the station button, as the check after OK shows.
    map_.ElectriType = 2;
    SafetyDeviceDialog d(nullptr, &map_);
    const int r = Run(d, [&](plat::Dialog& dlg) {
        EXPECT_EQ(dlg.GetComboBox(IDC_SAFETY_DEVICE).GetCount(), 1);
        EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_SAFETY_DEVICE));
        EXPECT_EQ(dlg.GetComboBox(IDC_SAFETY_SIGNAL_VERSION).GetCurSel(), 2);
        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_SAFETY_ELECTRI_TRACK), plat::BST_CHECKED);
        EXPECT_TRUE(dlg.IsDlgItemReadOnly(IDC_SAFETY_DEPARTURE_DISTANCE));
        EXPECT_TRUE(dlg.IsDlgItemEnabled(IDC_SAFETY_STATION_ORDER));
        EXPECT_TRUE(dlg.IsDlgItemReadOnly(IDC_SAFETY_REACCEL_SPEED));
        // The fields must follow the two buttons at once, before OK; the checks that follow are
        // the opposite of those above.
        dlg.ClickDlgButton(IDC_SAFETY_YARD);
        dlg.ClickDlgButton(IDC_SAFETY_CHARACTERISTIC);
        EXPECT_FALSE(dlg.IsDlgItemReadOnly(IDC_SAFETY_DEPARTURE_DISTANCE));
        EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_SAFETY_STATION_ORDER));
        EXPECT_FALSE(dlg.IsDlgItemReadOnly(IDC_SAFETY_REACCEL_SPEED));
        dlg.ClickDlgButton(IDC_SAFETY_ELECTRI_STATION);
        dlg.GetComboBox(IDC_SAFETY_SIGNAL_VERSION).SetCurSel(0);
        dlg.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(r, plat::IDOK);
    EXPECT_EQ(map_.UseArea, 0);
    EXPECT_EQ(map_.UseCharacteristic, 1);
    EXPECT_EQ(map_.ElectriType, 1);
    EXPECT_EQ(map_.SignalVersion, 1042);
}

TEST_F(DiaDialogTest, EnglishSafetyDeviceFormStoresItsFieldsAndKeepsTheElectrification) {
    g_defaultBrakeRate = 1024 * 4;
    // The resource language holds for the whole program and is put back at the end. The loop uses
    // EXPECT and not ASSERT, so a failed check still reaches that line.
    const unsigned previous = plat::GetResourceLanguage();
    plat::SetResourceLanguage(plat::LANG_ID_ENGLISH);
    // The English form has no electrification buttons. Two different values are tried, because a
    // dialog that stored a fixed number would pass with one of them.
    for (int electri : {0, 2}) {
        DefaultMapSetting(&map_);
        map_.ElectriType = electri;
        map_.UseArea = 1;
        SafetyDeviceDialog d(nullptr, &map_);
        std::string caption;
        // Starts as true so that the check below fails if the hook did not run.
        bool radios = true;
        const int r = Run(d, [&](plat::Dialog& dlg) {
            caption = dlg.GetWindowText();
            radios = dlg.HasDlgItem(IDC_SAFETY_ELECTRI_NONE) || dlg.HasDlgItem(IDC_SAFETY_ELECTRI_TRACK);
            dlg.SetDlgItemText(IDC_SAFETY_MARGIN, "12");
            dlg.ClickDlgButton(IDC_SAFETY_YARD);
            dlg.ClickDlgButton(plat::IDOK);
        });
        EXPECT_EQ(caption, "Safety Deviece");
        EXPECT_FALSE(radios);
        EXPECT_EQ(r, plat::IDOK);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(map_.BreakSpareDist, 12);
        EXPECT_EQ(map_.UseArea, 0);
        EXPECT_EQ(map_.ElectriType, electri);
    }
    plat::SetResourceLanguage(previous);
}

// ---- electrification ----

TEST_F(DiaDialogTest, ElectrificationOpensOnTheGivenKindAndReturnsTheChosenOne) {
    ElectrificationDialog d(nullptr, 3);
    std::string shown;
    EXPECT_EQ(Run(d, [&](plat::Dialog& dlg) {
                  plat::ComboBox c = dlg.GetComboBox(IDC_ELECTRIFICATION_KIND);
                  shown = c.GetLBText(c.GetCurSel());
                  c.SetCurSel(6);
                  dlg.ClickDlgButton(plat::IDOK);
              }),
              plat::IDOK);
    EXPECT_EQ(shown, "直流 1500[V]");
    EXPECT_EQ(d.GetElectrification(), 6);
}

// ---- dia property and time unit ----

TEST_F(DiaDialogTest, DiaPropertyWritesTitleAndComment) {
    // This dialog takes no setting pointer and works on g_diaSetting itself, not on the fixture's
    // dia_.
    plat::CopyText(g_diaSetting.DiaTitle, "old");
    plat::CopyText(g_mapName, "線");
    DiaPropertyDialog d(nullptr);
    EXPECT_EQ(Run(d, [&](plat::Dialog& dlg) {
                  EXPECT_EQ(dlg.GetDlgItemText(IDC_DIA_MAP_NAME), "線");
                  EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_DIA_MAP_NAME));
                  dlg.SetDlgItemText(IDC_DIA_TITLE, "平日ダイヤ");
                  dlg.SetDlgItemText(IDC_DIA_COMMENT, "朝の増発");
                  dlg.ClickDlgButton(plat::IDOK);
              }),
              plat::IDOK);
    EXPECT_STREQ(g_diaSetting.DiaTitle, "平日ダイヤ");
    EXPECT_STREQ(g_diaSetting.dia_comment, "朝の増発");
}

// A comment of several lines typed up to the field's limit is stored as the field shows it, its
// last line whole: the limit counts each line break as the two bytes it takes in the comment.
TEST_F(DiaDialogTest, DiaPropertyKeepsACommentOfManyLinesTypedToTheLimit) {
    // Six lines of 50 characters with five breaks are 305 typed characters and 310 bytes as the
    // comment stores them. Both are over the 255 that fit, so the field has to cut while typing.
    const std::string line(50, 'x');
    std::string typed;
    for (int i = 0; i < 6; ++i) typed += (i ? "\n" : "") + line;
    std::string shown;
    DiaPropertyDialog d(nullptr);
    EXPECT_EQ(Run(d, [&](plat::Dialog& dlg) {
                  // The control's widget carries its id as the object name. The text is inserted
                  // into the widget directly, since the limit on typed input is what is tested
                  // here.
                  auto* comment = plat::WidgetOf(&dlg)->findChild<QPlainTextEdit*>(QString::number(IDC_DIA_COMMENT));
                  // An ASSERT leaves just this lambda; the checks after Run still follow.
                  ASSERT_NE(comment, nullptr);
                  comment->clear();
                  comment->setFocus();
                  comment->insertPlainText(QString::fromLatin1(typed.c_str()));
                  shown = dlg.GetDlgItemText(IDC_DIA_COMMENT);
                  dlg.ClickDlgButton(plat::IDOK);
              }),
              plat::IDOK);
    // 52 is the first line of 50 and the two bytes of its break.
    EXPECT_EQ(shown.substr(0, 52), line + "\r\n");
    EXPECT_LE(shown.size(), 255u);
    // The field already held to the limit, so storing must not cut off anything more.
    EXPECT_EQ(std::string(g_diaSetting.dia_comment), shown);
}

TEST_F(DiaDialogTest, TimeUnitListsMultiplesAndStoresOnTheNewGrid) {
    // 45 and 120 are both multiples of 15, so the first look at the lists shows them unchanged.
    dia_.unit = 15;
    dia_.standard = 45;
    dia_.reverse = 120;
    DiaTimeUnitDialog d(nullptr, &dia_);
    const int r = Run(d, [&](plat::Dialog& dlg) {
        // The dialog opens with the unit being entered. OK stays disabled until the switch button
        // has fixed the unit and filled the two lists.
        EXPECT_FALSE(dlg.IsDlgItemEnabled(plat::IDOK));
        dlg.ClickDlgButton(IDC_UNIT_SWITCH);
        plat::ComboBox stop = dlg.GetComboBox(IDC_UNIT_STOP_TIME);
        plat::ComboBox turn = dlg.GetComboBox(IDC_UNIT_TURNAROUND_TIME);
        // The stop list is one line longer, because it begins with 通過 before its 240 multiples of
        // the unit. A turnaround has no such line.
        EXPECT_EQ(stop.GetCount(), 241);
        EXPECT_EQ(turn.GetCount(), 240);
        EXPECT_EQ(stop.GetLBText(stop.GetCurSel()), "45秒");
        EXPECT_EQ(turn.GetLBText(turn.GetCurSel()), "120秒");
        // The switch goes back to entering the unit, and the next press fills the lists again with
        // multiples of 20.
        dlg.ClickDlgButton(IDC_UNIT_SWITCH);
        dlg.SetDlgItemText(IDC_UNIT_TIME, "20");
        dlg.ClickDlgButton(IDC_UNIT_SWITCH);
        EXPECT_EQ(stop.GetLBText(stop.GetCurSel()), "40秒");  // 45 / 20 = line 2
        EXPECT_EQ(turn.GetLBText(turn.GetCurSel()), "120秒");
        dlg.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(r, plat::IDOK);
    EXPECT_EQ(dia_.unit, 20);
    // What is stored is the time of the selected line, 40, and not the former 45.
    EXPECT_EQ(dia_.standard, 40);
    EXPECT_EQ(dia_.reverse, 120);
}

TEST_F(DiaDialogTest, TimeUnitBelowOneSecondIsRefusedWithoutLooping) {
    // Text that is not a number is refused in the same way as 0 and a negative unit. A unit below
    // 1 could not step through the list of multiples.
    for (const char* unit : {"0", "-5", "x"}) {
        dia_.unit = 15;
        DiaTimeUnitDialog d(nullptr, &dia_);
        // -1 is no possible count, so it shows whether the hook got as far as reading the list.
        int stopLines = -1;
        const int r = Run(d, [&](plat::Dialog& dlg) {
            dlg.SetDlgItemText(IDC_UNIT_TIME, unit);
            dlg.ClickDlgButton(IDC_UNIT_SWITCH);
            stopLines = dlg.GetComboBox(IDC_UNIT_STOP_TIME).GetCount();
            dlg.ClickDlgButton(plat::IDOK);
        });
        EXPECT_EQ(r, plat::IDCANCEL) << unit;
        EXPECT_EQ(stopLines, 1) << unit;  // 通過 only
        ASSERT_EQ(boxes.size(), 1u) << unit;
        EXPECT_EQ(boxes[0].text, "時刻が不正です。再設定して下さい。\n");
        EXPECT_EQ(dia_.unit, 15);
    }
}

// ---- train types ----

class DiaTypeDialogTest : public DiaDialogTest {
protected:
    void SetUp() override {
        DiaDialogTest::SetUp();
        // The slots are cleared before each test, because the dialog writes its result into this
        // table.
        for (DType& t : types_) t = DType{};
        count_ = 0;
    }
    // Slot 0 is not used for a type; the first one is types_[1], and count_ is the number of types
    // from there on.
    DType types_[kDTypeSlots];
    int count_ = 0;
};

TEST_F(DiaTypeDialogTest, AddsUpTo127TypesAndCancelKeepsTheTable) {
    DiaTypeDialog d(types_, &count_, nullptr);
    const int r = Run(
        d,
        [&](plat::Dialog& dlg) {
            EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_TYPE_NAME));
            EXPECT_TRUE(dlg.IsDlgItemEnabled(IDC_TYPE_ADD));
            dlg.ClickDlgButton(IDC_TYPE_ADD);
            EXPECT_TRUE(dlg.IsDlgItemEnabled(IDC_TYPE_NAME));
            EXPECT_EQ(dlg.GetDlgItemText(IDC_TYPE_NAME), "新規種別01");
            // Together with the press above these are 128 presses. 127 of them add a type, and the
            // last one gets the box about the limit.
            for (int k = 2; k <= 128; ++k) dlg.ClickDlgButton(IDC_TYPE_ADD);
            EXPECT_EQ(dlg.GetListBox(IDC_TYPE_LIST).GetCount(), 127);
            dlg.ClickDlgButton(plat::IDCANCEL);
        },
        {plat::IDOK});
    EXPECT_EQ(r, plat::IDCANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "これ以上増やせません。");
    EXPECT_EQ(boxes[0].caption, "制限オーバー");
    // The 127 types existed in the dialog alone: after Cancel neither the count nor the first slot
    // of the caller has changed.
    EXPECT_EQ(count_, 0);
    EXPECT_STREQ(types_[1].name, "");
}

TEST_F(DiaTypeDialogTest, TypedNamesUpdateTheListAndAreCutOnWholeCharactersToTheirFields) {
    count_ = 1;
    plat::CopyText(types_[1].name, "普通");
    types_[1].lineStyle.nPointWidth = 750;
    DiaTypeDialog d(types_, &count_, nullptr);
    // Eleven two-byte characters: 22 bytes for a field of 20.
    const std::string longName = "特別快速急行準急区間快速";
    const int r = Run(d, [&](plat::Dialog& dlg) {
        plat::ComboBox widths = dlg.GetComboBox(IDC_TYPE_WIDTH);
        EXPECT_EQ(widths.GetLBText(widths.GetCurSel()), "0.75");
        // Setting the name must change the line in the list at once and keep it selected, without
        // adding a second line.
        dlg.SetDlgItemText(IDC_TYPE_NAME, "快速");
        plat::ListBox list = dlg.GetListBox(IDC_TYPE_LIST);
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetText(0), "快速");
        EXPECT_EQ(list.GetCurSel(), 0);
        // The letter name takes 20 bytes, which is ten whole characters. With the single-byte a in
        // front, nine characters end at 1 + 18 = 19, and the tenth would need byte 21.
        dlg.SetDlgItemText(IDC_TYPE_LETTER_NAME, longName);
        dlg.SetDlgItemText(IDC_TYPE_SHORT_NAME, "a" + longName);
        // The dotted button is stored as pen style 2, as checked below.
        dlg.ClickDlgButton(IDC_TYPE_DOTTED);
        dlg.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(r, plat::IDOK);
    EXPECT_STREQ(types_[1].name, "快速");
    EXPECT_EQ(std::string(types_[1].letterName), longName.substr(0, 20));
    EXPECT_EQ(std::string(types_[1].shortName), ("a" + longName).substr(0, 19));  // not 20: that splits a character
    EXPECT_EQ(types_[1].lineStyle.nPenStyle, 2);
    EXPECT_EQ(count_, 1);
}

// ---- rollback ----

class RollbackDialogTest : public DiaDialogTest {
protected:
    void SetUp() override {
        DiaDialogTest::SetUp();
        InitRollbackStack(&stack_);
        // Points are taken whatever memory the machine has free just now.
        stack_.MinAvailPhys = stack_.MinAvailPageFile = 0;
    }
    void TearDown() override {
        // The points are freed before the base class puts its globals back, the reverse of SetUp.
        FreeRollbackStack(&stack_);
        DiaDialogTest::TearDown();
    }
    // Fills an entry by hand as a point kept in a file. The file itself is not written: the list
    // needs just the time and the label, and a test of a failing restore needs it to be absent. A
    // full stack would give a negative index.
    void AddFilePoint(int time, const char* file, const char* label = "手動ロールバック") {
        const int i = AddRollbackEntry(&stack_);
        ASSERT_GE(i, 0);
        RollbackEntry& e = stack_.entries[i];
        e.time = time;
        plat::CopyText(e.fileName, file);
        plat::CopyText(e.label, label);
    }
    RollbackStack stack_{};
};

TEST_F(RollbackDialogTest, BeforeAStartTheListIsEmptyAndOnlyTheOptionsChange) {
    // One point is on the stack, yet before the start of a run the list must not show it and there
    // must be nothing to restore or store.
    g_simStarted = 0;
    stack_.RollBackFile = 0;
    stack_.RollBackFast = 1;
    AddFilePoint(3600, In("missing.csv").c_str());
    RollbackDialog d(nullptr, &stack_, nullptr);
    const int r = Run(d, [&](plat::Dialog& dlg) {
        EXPECT_EQ(dlg.GetListBox(IDC_ROLLBACK_LIST).GetCount(), 0);
        EXPECT_FALSE(dlg.IsDlgItemEnabled(plat::IDOK));
        EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_ROLLBACK_STORE_NOW));
        EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_ROLLBACK_SAVE_EXECUTED));
        // The double-click is sent directly as a notification. It must neither close the dialog
        // nor touch a point, though OK is disabled.
        dlg.OnCommand(IDC_ROLLBACK_LIST, plat::LBN_DBLCLK);  // nothing to restore
        EXPECT_TRUE(dlg.IsWindowVisible());
        // The two options are stored when they are clicked, so they hold although the dialog is
        // then closed with Cancel.
        dlg.ClickDlgButton(IDC_ROLLBACK_ON_DISK);
        dlg.ClickDlgButton(IDC_ROLLBACK_AT_FAST);
        dlg.ClickDlgButton(plat::IDCANCEL);
    });
    EXPECT_EQ(r, plat::IDCANCEL);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(stack_.RollBackFile, 1);
    EXPECT_EQ(stack_.RollBackFast, 0);
    EXPECT_EQ(stack_.entries[0].rollbacksSince, 0);
}

TEST_F(RollbackDialogTest, APointThatCannotBeReadIsNotRestored) {
    g_simStarted = 1;
    // The later point is added first, so the list has to sort: the entry at 3600 comes out on top.
    AddFilePoint(7200, In("gone_b.csv").c_str());
    AddFilePoint(3600, In("gone_a.csv").c_str());
    // The text in front of a line comes from this count and not from the line's place: 0 is shown
    // as （最新） and 1 as （1回前）.
    stack_.entries[0].rollbacksSince = 1;
    RollbackDialog d(nullptr, &stack_, nullptr);
    std::string first, second;
    bool stillOpen = false;
    const int r = Run(d, [&](plat::Dialog& dlg) {
        plat::ListBox list = dlg.GetListBox(IDC_ROLLBACK_LIST);
        ASSERT_EQ(list.GetCount(), 2);
        first = list.GetText(0);
        second = list.GetText(1);
        // The file is missing, so the restore fails and the dialog must stay open. The
        // double-click below takes the same way and must fail too.
        dlg.ClickDlgButton(plat::IDOK);
        stillOpen = dlg.IsWindowVisible();
        dlg.OnCommand(IDC_ROLLBACK_LIST, plat::LBN_DBLCLK);
        dlg.ClickDlgButton(plat::IDCANCEL);
    });
    EXPECT_EQ(first, "（最新） 1:00:00 手動ロールバック");
    EXPECT_EQ(second, "（1回前） 2:00:00 手動ロールバック");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(r, plat::IDCANCEL);
    EXPECT_FALSE(boxes.empty());  // the reader's own report
    // The counts move on with a restore that succeeds; after the two failures they must be as they
    // were.
    EXPECT_EQ(stack_.entries[0].rollbacksSince, 1);
    EXPECT_EQ(stack_.entries[1].rollbacksSince, 0);
}

// The passengers' planned routes of the route-search model are not part of a point: the
// rollback searches them again from the point's time and the initial timetable, as opening
// executed data does, instead of keeping those of the later state the run had reached. Those of
// the conventional model are part of it and come back as they were at the point.
TEST_F(RollbackDialogTest, PlannedRoutesAreThoseOfThePoint) {
    // The passenger settings are not among the globals the base fixture restores, so they are
    // saved here and put back at the end.
    const int savedModel = g_passengerSetting.model;
    const int savedOff = g_passengerOff;
    g_passengerOff = 0;
    for (const int model : {0, 1}) {
        SCOPED_TRACE(model);
        g_passengerSetting.model = model;
        // Each round needs a stack without the point of the round before, or the list would not
        // have exactly one line.
        FreeRollbackStack(&stack_);
        AllocStationTable(2);
        g_stationCount = 2;
        UseStationSlots(g_stationCount);
        g_simStarted = 1;
        g_simTime = 9 * 3600;
        // With 0 the point is held in memory as a snapshot, which the check on the new entry
        // confirms; no file is involved.
        stack_.RollBackFile = 0;
        // At the point the conventional plan rides dia 2 to station 2.
        Station& st = g_stations[1];
        // The point is taken at 9:00. Boarding at 32700 is 9:05 and arrival at 33000 is 9:10, so
        // the plan lies just after it.
        st.firstLegDiagram[2] = 2;
        st.plannedArrival[2] = 33000;
        st.firstLegBoarding[2] = 32700;
        const int point = AddManualRollbackPoint(&stack_);
        ASSERT_GE(point, 0);
        ASSERT_NE(stack_.entries[point].snapshot, nullptr);
        // Later in the run the searches found a ride on dia 3 (there is no such dia now).
        g_simTime = 11 * 3600;
        // Both kinds of plan are overwritten with the ride on dia 3, boarding at 36000 and
        // arriving at 36300. Whatever still shows these values after the restore was not brought
        // back to the point.
        for (int g = 0; g < kPassengerGroups; ++g) st.plannedRoutes[g][2] = PassengerRouteEntry{5, 36000, 36300, 3, 1};
        st.firstLegDiagram[2] = 3;
        st.plannedArrival[2] = 36300;
        st.firstLegBoarding[2] = 36000;
        RollbackDialog d(nullptr, &stack_, nullptr);
        const int r = Run(d, [&](plat::Dialog& dlg) {
            plat::ListBox list = dlg.GetListBox(IDC_ROLLBACK_LIST);
            ASSERT_EQ(list.GetCount(), 1);
            // The line is selected explicitly, so the OK that follows acts on this point.
            list.SetCurSel(0);
            dlg.ClickDlgButton(plat::IDOK);
        });
        EXPECT_EQ(r, plat::IDOK);
        // The clock back at 9:00 shows that the restore took place, whichever model is in use.
        EXPECT_EQ(g_simTime, 9 * 3600);
        if (model == 1) {
            for (int g = 0; g < kPassengerGroups; ++g) {
                // The new search finds no way, because there is no dia to ride: the cost is the
                // largest int and the diagram 0. An entry that was merely kept would still name
                // dia 3.
                EXPECT_EQ(st.plannedRoutes[g][2].cost, 2147483647) << g;
                EXPECT_EQ(st.plannedRoutes[g][2].diagram, 0) << g;
            }
        } else {
            EXPECT_EQ(st.firstLegDiagram[2], 2);
            EXPECT_EQ(st.plannedArrival[2], 33000);
            EXPECT_EQ(st.firstLegBoarding[2], 32700);
        }
        // The station table is made anew for each model, so the overwritten plans cannot reach the
        // next round.
        FreeStationTable();
        g_stationCount = 0;
    }
    g_passengerSetting.model = savedModel;
    g_passengerOff = savedOff;
}

// The list is put in time order by swapping the first earliest point of the rest into each place,
// so points of one time need not keep the order of the stack.
TEST_F(RollbackDialogTest, PointsAreListedInTheOrderTheSwapsLeave) {
    g_simStarted = 1;
    // In the first case the earliest is c in place 3; swapped with a it gives c, b, a, and b and a
    // have changed their order. In the last case d and a change places, which gives d, b, c, a. A
    // stable sort would fail these two cases.
    struct Case {
        std::vector<std::pair<int, const char*>> points;  // time and label, in stack order
        std::vector<const char*> listed;                  // labels top down
    };
    const Case cases[] = {
        {{{7200, "a"}, {7200, "b"}, {3600, "c"}}, {"c", "b", "a"}},
        {{{7200, "a"}, {3600, "b"}, {7200, "c"}}, {"b", "a", "c"}},
        {{{3600, "a"}, {3600, "b"}, {3600, "c"}}, {"a", "b", "c"}},
        {{{7200, "a"}, {7200, "b"}, {7200, "c"}, {3600, "d"}}, {"d", "b", "c", "a"}},
    };
    for (const Case& c : cases) {
        // The stack is shared by the cases, so the points of the case before have to go first.
        FreeRollbackStack(&stack_);
        for (const auto& [time, label] : c.points) AddFilePoint(time, In("p.csv").c_str(), label);
        RollbackDialog d(nullptr, &stack_, nullptr);
        std::vector<std::string> lines;
        Run(d, [&](plat::Dialog& dlg) {
            plat::ListBox list = dlg.GetListBox(IDC_ROLLBACK_LIST);
            for (int k = 0; k < list.GetCount(); ++k) lines.push_back(list.GetText(k));
            dlg.ClickDlgButton(plat::IDCANCEL);
        });
        // Checked with ASSERT because the loop below reads c.listed by the index of lines.
        ASSERT_EQ(lines.size(), c.listed.size());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // The space in front makes sure that the label is compared from its beginning; the
            // time before it is not part of this test.
            const std::string tail = std::string(" ") + c.listed[k];
            EXPECT_EQ(lines[k].substr(lines[k].size() - tail.size()), tail) << "line " << k << ": " << lines[k];
        }
    }
}

// ---- select map ----

class SelectMapDialogTest : public DiaDialogTest {
protected:
    void SetUp() override {
        DiaDialogTest::SetUp();
        tmp_.MakeFolder("maps");
        tmp_.MakeFolder("maps/sub");
        // The contents are a single letter, so the names and details must come from the folder and
        // the ini files and not from reading a map.
        for (const char* name : {"alpha.kqb", "beta.kqb"}) tmp_.Write(std::string("maps/") + name, "x");
        // The two paths are globals. They are pointed into the temporary folder for the test and
        // put back in TearDown, so the program's own ini files are not written.
        plat::CopyText(savedMapIni_, g_systemMapIniFile);
        plat::CopyText(savedSettings_, g_settingsIniFile);
        plat::CopyText(g_systemMapIniFile, In("system_map.ini").c_str());
        plat::CopyText(g_settingsIniFile, In("settings.ini").c_str());
        // The details of a map are stored under its name without the extension, while the startup
        // map below is named with it.
        plat::WritePrivateProfileString("beta", "map_name", "ベータ線", g_systemMapIniFile);
        plat::WritePrivateProfileString("beta", "DiaTitle", "平日", g_systemMapIniFile);
        plat::WritePrivateProfileString("Path", "DefaultKqb", "alpha.kqb", g_settingsIniFile);
    }
    void TearDown() override {
        plat::CopyText(g_systemMapIniFile, savedMapIni_);
        plat::CopyText(g_settingsIniFile, savedSettings_);
        DiaDialogTest::TearDown();
    }
    char savedMapIni_[kDiaPathSize] = "";
    char savedSettings_[256] = "";
};

TEST_F(SelectMapDialogTest, ListsTheMapFilesWithTheirDetailsAndSetsTheStartupMap) {
    // The pattern matches everything in the folder, so leaving out the folder sub is up to the
    // dialog.
    SelectMapDialog d(nullptr, In("maps") + "\\*.*");
    std::vector<std::string> lines, first, second, after;
    std::string title;
    // Copies the detail lines out, since they have to be compared after the dialog has closed.
    auto details = [](plat::Dialog& dlg) {
        std::vector<std::string> out;
        plat::ListBox l = dlg.GetListBox(IDC_MAP_DETAILS);
        for (int i = 0; i < l.GetCount(); ++i) out.push_back(l.GetText(i));
        return out;
    };
    const int r = Run(d, [&](plat::Dialog& dlg) {
        plat::ListBox maps = dlg.GetListBox(IDC_MAP_LIST);
        for (int i = 0; i < maps.GetCount(); ++i) lines.push_back(maps.GetText(i));
        first = details(dlg);
        maps.SetCurSel(1);
        // As in Win32, setting the selection in code sends no notification, so the test sends the
        // one a click would cause.
        dlg.OnCommand(IDC_MAP_LIST, plat::LBN_SELCHANGE);
        second = details(dlg);
        title = dlg.GetDlgItemText(IDC_MAP_DIA_TITLE);
        // The startup map changes from alpha to beta. The note appears in the details right away,
        // and the key in the settings file is checked at the end.
        dlg.ClickDlgButton(IDC_MAP_SET_DEFAULT);
        after = details(dlg);
        dlg.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(r, plat::IDOK);
    EXPECT_EQ(lines, (std::vector<std::string>{"alpha", "beta"}));  // the sub-folder is not a map
    // There is no section for alpha, so its three details are empty, and the note on the startup
    // map follows as a fourth line. A map that is not the startup map has three lines.
    EXPECT_EQ(first, (std::vector<std::string>{"", "", "", "起動時のマップです"}));
    EXPECT_EQ(second, (std::vector<std::string>{"ベータ線", "", ""}));
    EXPECT_EQ(title, "平日");
    EXPECT_EQ(after, (std::vector<std::string>{"ベータ線", "", "", "起動時のマップです"}));
    EXPECT_EQ(d.GetMapName(), In("maps") + "\\beta.kqb");
    char key[64] = "";
    plat::GetPrivateProfileString("Path", "DefaultKqb", "", key, sizeof key, g_settingsIniFile);
    EXPECT_STREQ(key, "beta.kqb");
}

TEST_F(SelectMapDialogTest, AMissingOrEmptyFolderCancelsWithItsMessage) {
    // The boxes come before the dialog is up.
    plat::ScriptedMessageBoxes scripted;
    SelectMapDialog missing(nullptr, In("nowhere") + "\\*.*");
    // No hook is needed: the dialog has to close by itself, or the test would wait here.
    EXPECT_EQ(missing.DoModal(), plat::IDCANCEL);
    // This folder was made in SetUp but holds no map, which leads to a different message than a
    // folder that cannot be opened.
    SelectMapDialog empty(nullptr, In("maps\\sub") + "\\*.*");
    EXPECT_EQ(empty.DoModal(), plat::IDCANCEL);
    ASSERT_EQ(scripted.shown().size(), 2u);
    // The message shows the folder with slashes, including the one in front of the pattern.
    EXPECT_EQ(scripted.shown()[0].text, "マップデータのフォルダ\n" + testpaths::Shown(In("nowhere")) + "/*.*\nが開けませんでした。");
    EXPECT_EQ(scripted.shown()[0].caption, "データエラー");
    EXPECT_EQ(scripted.shown()[1].text, "マップデータが見つかりませんでした。");
}

// ---- velocity types ----

class VelocityTypeDialogTest : public DiaDialogTest {
protected:
    void SetUp() override {
        DiaDialogTest::SetUp();
        savedSeries_ = g_seriesCount;
        // The dialog lists the first g_seriesCount series, so two named ones are set up here and
        // the former count is put back afterwards.
        g_seriesCount = 2;
        plat::CopyText(g_series[1].name, "甲形");
        g_series[1].cars = 4;
        plat::CopyText(g_series[2].name, "乙形");
        g_series[2].cars = 6;
        FreeAllVelocityEntries();
        g_velocityCount = 0;
        // Velocity types count from 1. Both get a short and a long name, by which the lists and
        // messages can tell them apart.
        for (int v = 1; v <= 2; ++v) {
            InitVelocity(&g_velocities[v]);
            plat::FormatText(g_velocities[v].shortName, sizeof g_velocities[v].shortName, "V%d", v);
            plat::FormatText(g_velocities[v].name, sizeof g_velocities[v].name, "速度%d", v);
        }
        g_velocityCount = 2;
        AllocDiagramTable(4);
        g_diagramCount = 1;
        g_diagrams[1].direction = 1;
        // The one dia uses type 2, so that type cannot be deleted while type 1 is free.
        g_diagrams[1].velocity = 2;
        plat::CopyText(g_diagrams[1].trainNumber, "101");
        // Types can be edited just before the start of a run; the last test in this group sets
        // this to 1.
        g_simStarted = 0;
    }
    void TearDown() override {
        // The tables are released before the counts are set to 0, and the base class puts its
        // globals back last.
        FreeDiagramTable();
        g_diagramCount = 0;
        FreeAllVelocityEntries();
        g_velocityCount = 0;
        g_seriesCount = savedSeries_;
        DiaDialogTest::TearDown();
    }
    int savedSeries_ = 0;
};

TEST_F(VelocityTypeDialogTest, EditsApplyAndAbandonAndRefusalsKeepTheTable) {
    VelocityTypeDialog d(nullptr);
    const int r = Run(
        d,
        [&](plat::Dialog& dlg) {
            // The dialog opens with the first type shown and not being edited, hence the disabled
            // apply button and the read-only speed.
            EXPECT_EQ(dlg.GetComboBox(IDC_VELOCITY_LIST).GetCount(), 2);
            EXPECT_FALSE(dlg.IsDlgItemEnabled(IDC_VELOCITY_APPLY));
            EXPECT_TRUE(dlg.IsDlgItemReadOnly(IDC_VELOCITY_MAX_SPEED));
            // Type 2 is used by a diagram: listed, and not deleted.
            dlg.GetComboBox(IDC_VELOCITY_LIST).SetCurSel(1);
            dlg.OnCommand(IDC_VELOCITY_LIST, plat::CBN_SELCHANGE);
            EXPECT_EQ(dlg.GetListBox(IDC_VELOCITY_DIAGRAMS).GetCount(), 1);
            dlg.ClickDlgButton(IDC_VELOCITY_DELETE);
            // Add a third, abandon it; add again, a negative speed is refused, 0 is taken.
            dlg.ClickDlgButton(IDC_VELOCITY_ADD);
            // While a type is being edited the dialog cannot be cancelled; the way out is to apply
            // or to abandon.
            EXPECT_FALSE(dlg.IsDlgItemEnabled(plat::IDCANCEL));
            // All series are offered during editing. After applying, the list holds only the one
            // chosen for the type.
            EXPECT_EQ(dlg.GetComboBox(IDC_VELOCITY_SERIES).GetCount(), 2);
            dlg.ClickDlgButton(IDC_VELOCITY_ABANDON);
            // Abandoning the added type must leave the table as it was before the button was
            // pressed.
            EXPECT_EQ(g_velocityCount, 2);
            dlg.ClickDlgButton(IDC_VELOCITY_ADD);
            dlg.SetDlgItemText(IDC_VELOCITY_SHORT_NAME, "急");
            dlg.SetDlgItemText(IDC_VELOCITY_MAX_SPEED, "-1");
            dlg.GetComboBox(IDC_VELOCITY_SERIES).SetCurSel(1);
            dlg.ClickDlgButton(IDC_VELOCITY_APPLY);
            // A refused type is not counted yet. Editing goes on with the typed values, so
            // changing the speed to 0 is enough for the next press to succeed.
            EXPECT_EQ(g_velocityCount, 2);
            dlg.SetDlgItemText(IDC_VELOCITY_MAX_SPEED, "0");
            dlg.ClickDlgButton(IDC_VELOCITY_APPLY);
            EXPECT_EQ(g_velocityCount, 3);
            EXPECT_EQ(dlg.GetComboBox(IDC_VELOCITY_SERIES).GetCount(), 1);  // only the type's series
            // Type 3 is unused: deleted after the question.
            dlg.ClickDlgButton(IDC_VELOCITY_DELETE);
            dlg.ClickDlgButton(plat::IDCANCEL);
        },
        {plat::IDOK, plat::IDOK, plat::IDOK});
    EXPECT_EQ(r, plat::IDCANCEL);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "この速度種別を適用しているダイヤがあるため、削除できません。");
    EXPECT_EQ(boxes[1].text, "最高速度は正の値しか指定できません。");
    // The brackets are empty because the new type was given a short name but no long one.
    EXPECT_EQ(boxes[2].text, "現在のデータ()を削除します。\nよろしいですか？");
    EXPECT_EQ(g_velocityCount, 2);
    // The count is back at 2, but a type was applied and deleted in between, and that counts as a
    // change.
    EXPECT_TRUE(d.changed());
}

// Enter typed into a field does not stand in for 追加; it closes the dialog, except over a type
// being edited, whose typed values stay for 編集適用.
TEST_F(VelocityTypeDialogTest, EnterKeepsATypeBeingEditedAndOtherwiseCloses) {
    // Sends a real key press to the field through Qt, since the handling of Enter is tested and
    // not the OK button. Returns false if the field does not exist.
    auto enter = [](plat::Dialog& dlg, int id) {
        QWidget* field = plat::WidgetOf(&dlg)->findChild<QWidget*>(QString::number(id));
        if (!field) return false;
        field->setFocus();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &key);
        return true;
    };
    VelocityTypeDialog d(nullptr);
    bool open = false;
    std::string typed;
    const int r = Run(d, [&](plat::Dialog& dlg) {
        dlg.ClickDlgButton(IDC_VELOCITY_EDIT);
        dlg.SetDlgItemText(IDC_VELOCITY_MAX_SPEED, "125");
        // The same key in the same field has two meanings: here the type is being edited and the
        // dialog stays open, while after applying it closes the dialog with IDOK.
        EXPECT_TRUE(enter(dlg, IDC_VELOCITY_MAX_SPEED));
        open = dlg.IsWindowVisible();
        typed = dlg.GetDlgItemText(IDC_VELOCITY_MAX_SPEED);
        dlg.ClickDlgButton(IDC_VELOCITY_APPLY);
        EXPECT_TRUE(enter(dlg, IDC_VELOCITY_MAX_SPEED));
        if (dlg.IsWindowVisible()) {  // the test fails below, not by hanging
            dlg.ClickDlgButton(IDC_VELOCITY_ABANDON);
            dlg.ClickDlgButton(plat::IDCANCEL);
        }
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(typed, "125");
    EXPECT_EQ(g_velocities[1].maxSpeed, 125);
    EXPECT_EQ(r, plat::IDOK);
    EXPECT_EQ(g_velocityCount, 2);
}

// strtod reads "nan" as a number that compares as neither negative nor positive; it is no speed.
TEST_F(VelocityTypeDialogTest, AMaximumSpeedOfNanIsRefusedLikeANegativeOne) {
    // 90 is the value that must survive the refused input.
    g_velocities[1].maxSpeed = 90;
    VelocityTypeDialog d(nullptr);
    bool stillEditing = false;
    Run(d, [&](plat::Dialog& dlg) {
        dlg.ClickDlgButton(IDC_VELOCITY_EDIT);
        dlg.SetDlgItemText(IDC_VELOCITY_MAX_SPEED, "nan");
        dlg.ClickDlgButton(IDC_VELOCITY_APPLY);
        // The apply button is enabled during editing alone, so this shows that the refusal did not
        // end it.
        stillEditing = dlg.IsDlgItemEnabled(IDC_VELOCITY_APPLY);
        dlg.ClickDlgButton(IDC_VELOCITY_ABANDON);
        dlg.ClickDlgButton(plat::IDCANCEL);
    });
    EXPECT_TRUE(stillEditing);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "最高速度は正の値しか指定できません。");
    EXPECT_EQ(g_velocities[1].maxSpeed, 90);
    EXPECT_FALSE(d.changed());
}

TEST_F(VelocityTypeDialogTest, WithoutSeriesOrAfterAStartNothingChanges) {
    // A velocity type needs a series, so with none both adding and editing are answered with an
    // error box, and neither begins. That is why Cancel works right afterwards.
    g_seriesCount = 0;
    VelocityTypeDialog d(nullptr);
    Run(d, [&](plat::Dialog& dlg) {
        dlg.ClickDlgButton(IDC_VELOCITY_ADD);
        dlg.ClickDlgButton(IDC_VELOCITY_EDIT);
        dlg.ClickDlgButton(plat::IDCANCEL);
    });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "データエラー");
    EXPECT_EQ(g_velocityCount, 2);
    EXPECT_FALSE(d.changed());

    g_seriesCount = 2;
    // With series present again, the run that has started is the one reason left for the disabled
    // buttons. Looking through the types stays possible.
    g_simStarted = 1;
    VelocityTypeDialog started(nullptr);
    Run(started, [&](plat::Dialog& dlg) {
        for (int id : {IDC_VELOCITY_ADD, IDC_VELOCITY_DELETE, IDC_VELOCITY_EDIT, IDC_VELOCITY_APPLY})
            EXPECT_FALSE(dlg.IsDlgItemEnabled(id)) << id;
        EXPECT_TRUE(dlg.IsDlgItemEnabled(IDC_VELOCITY_LIST));
        dlg.ClickDlgButton(plat::IDCANCEL);
    });
}

// ---- stop times ----

class StopTimeDialogTest : public DiaDialogTest {
protected:
    void SetUp() override {
        DiaDialogTest::SetUp();
        // Rail 1 belongs to target 1 and rail 2 to target 2, so the dialog lists both stations.
        AllocTargetTable(3);
        g_targetCount = 2;
        plat::CopyText(g_targets[1].name, "東駅");
        plat::CopyText(g_targets[2].name, "西駅");
        AllocRailTable(4);
        g_railCount = 2;
        g_rails[1].target = 1;
        g_rails[2].target = 2;
        ResetStopTimes();
        // The function returns the list, which may have moved while growing, so the pointer must
        // be taken over. The entry gives target 2 a stop of 30 seconds; target 1 has none and uses
        // the standard.
        g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 2, 0, 0, 0, 0, 30);
        dia_.unit = 15;
        dia_.standard = 45;
        dia_.reverse = 120;
        dia_.stop_time_velocity = 0;
    }
    void TearDown() override {
        // The list is emptied before and after each test, so no entry passes from one test to the
        // next.
        ResetStopTimes();
        FreeRailTable();
        g_railCount = 0;
        FreeTargetTable();
        g_targetCount = 0;
        DiaDialogTest::TearDown();
    }
    static std::vector<std::string> Lines(plat::Dialog& dlg) {
        std::vector<std::string> out;
        plat::ListBox l = dlg.GetListBox(IDC_STOP_LINES);
        for (int i = 0; i < l.GetCount(); ++i) out.push_back(l.GetText(i));
        return out;
    }
    // Selects a line and sends the notification a user's choice would cause; without it the dialog
    // would not learn of the change.
    static void Choose(plat::Dialog& dlg, int id, int line) {
        dlg.GetComboBox(id).SetCurSel(line);
        dlg.OnCommand(id, plat::CBN_SELCHANGE);
    }
};

TEST_F(StopTimeDialogTest, StandardPassAndTimesOnACopyInstalledOnOk) {
    StationStopTimeDialog d(nullptr, &dia_);
    std::vector<std::string> before, after;
    int stopSel = -1, stopCount = 0;
    const int r = Run(d, [&](plat::Dialog& dlg) {
        before = Lines(dlg);
        // The stop list holds 標準, 通過 and 240 multiples of the unit of 15 seconds.
        stopCount = dlg.GetComboBox(IDC_STOP_STOP_TIME).GetCount();
        // 東駅: 45 s is line 4 of 標準, 通過, 15, 30, 45 (the fifth line).
        Choose(dlg, IDC_STOP_STOP_TIME, 4);
        Choose(dlg, IDC_STOP_TURNAROUND_TIME, 8);  // 120 s
        stopSel = dlg.GetComboBox(IDC_STOP_STOP_TIME).GetCurSel();
        // 西駅: 通過, then back to 標準 for its turnaround (it has none).
        dlg.GetListBox(IDC_STOP_LINES).SetCurSel(1);
        dlg.OnCommand(IDC_STOP_LINES, plat::LBN_SELCHANGE);
        // The entry of 30 seconds is replaced by 通過, which is stored as a stop of 0 seconds and
        // not by removing the entry.
        Choose(dlg, IDC_STOP_STOP_TIME, 1);
        after = Lines(dlg);
        EXPECT_EQ(g_stopTimes[0].seconds, 30);  // the global list is untouched until OK
        dlg.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(r, plat::IDOK);
    EXPECT_EQ(stopCount, 2 + 240);
    // A station without an entry shows the standard with its seconds in brackets. 西駅 has its own
    // stop time but no turnaround.
    EXPECT_EQ(before, (std::vector<std::string>{"東駅　標準（ 45秒）／標準（120秒）", "西駅　 30秒／標準（120秒）"}));
    EXPECT_EQ(after, (std::vector<std::string>{"東駅　 45秒／120秒", "西駅　通過／標準（120秒）"}));
    EXPECT_EQ(LookupStopTimeFor(g_stopTimes, 1, 0, 0, 0, 0), 45);
    // The third number of the key separates the two times of a station: 0 looks up the stop and 1
    // the turnaround.
    EXPECT_EQ(LookupStopTimeFor(g_stopTimes, 1, 0, 1, 0, 0), 120);
    EXPECT_EQ(LookupStopTimeFor(g_stopTimes, 2, 0, 0, 0, 0), 0);
    EXPECT_EQ(stopSel, 4);
}

TEST_F(StopTimeDialogTest, CancelKeepsTheListAndTheKeysAreExclusive) {
    StationStopTimeDialog d(nullptr, &dia_);
    std::string velocityFirst;
    const int r = Run(
        d,
        [&](plat::Dialog& dlg) {
            // The change to 標準 and the switch to velocity types both happen on the dialog's copy;
            // after Cancel the entry of 30 seconds and the setting must be as before.
            Choose(dlg, IDC_STOP_STOP_TIME, 0);
            dlg.ClickDlgButton(IDC_STOP_BY_VELOCITY);
            // Type and velocity cannot both be the key, so checking one must clear the other. The
            // box tells the user so and needs the one scripted answer.
            EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_STOP_BY_TYPE), plat::BST_UNCHECKED);
            velocityFirst = dlg.GetComboBox(IDC_STOP_VELOCITY_LIST).GetLBText(0);
            dlg.ClickDlgButton(plat::IDCANCEL);
        },
        {plat::IDOK});
    EXPECT_EQ(r, plat::IDCANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "列車種別と速度種別の同時指定はできません。\n一方のみが有効になります。");
    EXPECT_EQ(velocityFirst, "速度種別無指定");
    EXPECT_EQ(LookupStopTimeFor(g_stopTimes, 2, 0, 0, 0, 0), 30);
    EXPECT_EQ(dia_.stop_time_velocity, 0);
}

}  // namespace
