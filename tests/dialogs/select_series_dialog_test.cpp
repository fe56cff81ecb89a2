// The series catalogue on the sample line's series files (a copy in a temp folder, so that files
// can be added and removed), driven through its control ids with the boxes answered by a script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "dialogs/select_series_dialog.h"
#include "model/dia_type.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/series.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/text/cp932.h"
#include "resources/series_dialog_ids.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "velmora_source_paths.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include "platform/ui/ui_private.h"
#include "shown_path.h"

namespace {

// SetUp copies these four into the temp folder of each test, so a test that adds no file of its
// own expects four entries in the list.
const char* const kSampleFiles[] = {"VD100.ini", "VM1000.ini", "VM3000.ini", "VM5000.ini"};

// Reads in binary so that the bytes, carriage returns included, reach the temp copy unchanged;
// Vm1000With relies on them. A file that can't be opened gives an empty string and no error here,
// so it would only show later as a failed expectation.
std::string ReadSource(const std::string& rel) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/data/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A copy of VM1000.ini with key=value lines replaced (an empty value drops the key).
std::string Vm1000With(const std::vector<std::pair<std::string, std::string>>& changes) {
    // Only the newline is split off by getline on a string stream, so each line of a CRLF file
    // still ends in its carriage return. That is why a replaced line gets "\r" back and the loop
    // adds just "\n".
    std::istringstream in(ReadSource("series_data/VM1000.ini"));
    std::string out, line;
    while (std::getline(in, line)) {
        bool dropped = false;
        // The key is matched together with its "=" at the start of the line, so a change to 画像
        // leaves the line 画像16=... alone. A key that the file doesn't have matches nothing and is
        // not added.
        for (const auto& c : changes)
            if (line.rfind(c.first + "=", 0) == 0) {
                // Dropping the whole line tests a missing key, which is a different case from a
                // key present with a bad value such as "0".
                if (c.second.empty())
                    dropped = true;
                else
                    line = c.first + "=" + c.second + "\r";
            }
        if (!dropped) out += line + "\n";
    }
    return out;
}

// Gives each test a private series folder and an empty series table. The dialog works on globals
// (the folder table, g_series, the counts, the signal settings), so SetUp and TearDown put these
// into a known state on both sides of a test. The usual course of a test is to build a dialog on
// Pattern(), act on it inside Run through Pick, Choose and button clicks, copy what the controls
// show into locals, and check the locals and the globals once Run has returned.
class SelectSeriesDialogTest : public dialogtest::DialogTest {
protected:
    void SetUp() override {
        // Saved before anything that can fail: googletest still calls TearDown after a fatal
        // failure in SetUp, and TearDown reads one saved entry for each slot.
        for (int i = 0; i < kFolderSlots; ++i) saved_.push_back(g_folderTable[i]);
        tmp_.MakeFolder("series_data");
        for (const char* f : kSampleFiles) tmp_.Write(std::string("series_data/") + f, ReadSource(std::string("series_data/") + f));
        std::string data;
        // A failed conversion leaves SetUp at once, and googletest then skips the test body, so no
        // test runs with half of the folders set.
        ASSERT_TRUE(plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/data/", &data));
        // The closing backslash is needed because Pattern() appends "*.*" directly to this entry.
        plat::CopyText(g_folderTable[kFolderDataSeries], kFolderPathSize, (In("series_data") + "\\").c_str());
        plat::CopyText(g_folderTable[kFolderImage], kFolderPathSize, (data + "image\\").c_str());
        plat::CopyText(g_folderTable[kFolderImage16], kFolderPathSize, (data + "image16\\").c_str());
        // The two table folders are stored without a closing backslash, unlike the series and
        // image folders above.
        plat::CopyText(g_folderTable[kFolderAcceleration], kFolderPathSize, (data + "table\\acceleration").c_str());
        plat::CopyText(g_folderTable[kFolderCurveLimit], kFolderPathSize, (data + "table\\curve_limit").c_str());
        ClearSeries();
    }
    // The folder table is shared by the whole test program, so the temp paths must not outlive the
    // test.
    void TearDown() override {
        ClearSeries();
        for (int i = 0; i < kFolderSlots; ++i) plat::CopyText(g_folderTable[i], kFolderPathSize, saved_[i].c_str());
    }
    // Also called between the cases of a table-driven test. It resets the number of velocity types
    // but not the records in g_velocities, so a test that writes to those has to undo it itself.
    static void ClearSeries() {
        // Series are numbered from 1: the first purchase lands in g_series[1], and slot 0 is left
        // alone here.
        for (int i = 1; i < kSeriesMax; ++i) InitSeries(&g_series[i]);
        g_seriesCount = 0;
        g_velocityCount = 0;
        g_simStarted = 0;
        g_mapSetting.SignalVersion = 0;
        g_mapSetting.HandleATC = 0;
    }
    // Reads the folder table at the time of the call, so it gives the temp folder only after SetUp
    // has filled the entry.
    std::string Pattern() const { return std::string(g_folderTable[kFolderDataSeries]) + "*.*"; }

    // Selects an entry by its exact title: the file name without its extension, or the series name
    // for a held series whose file is gone. The assertion leaves only this helper, so after a
    // missing title the drive goes on with the earlier selection.
    static void Pick(plat::Dialog& d, const char* title) {
        plat::ListBox list = d.GetListBox(IDC_SELSERIES_LIST);
        const int i = list.FindStringExact(-1, title);
        ASSERT_GE(i, 0) << title;
        list.SetCurSel(i);
        // The notification is sent by hand after the selection is set, so that the dialog's own
        // handler runs and updates the description, the holding text and the buttons.
        d.OnCommand(IDC_SELSERIES_LIST, plat::LBN_SELCHANGE);
    }
    // The entries of both count boxes start at one formation, so a count of 2 is index 1. The
    // count must be one the box offers: the sell box has only as many entries as formations are
    // held.
    static void Choose(plat::Dialog& d, int combo, int formations) {
        d.GetComboBox(combo).SetCurSel(formations - 1);
    }
    static std::vector<std::string> Lines(plat::Dialog& d) {
        std::vector<std::string> out;
        plat::ListBox l = d.GetListBox(IDC_SELSERIES_LINES);
        for (int i = 0; i < l.GetCount(); ++i) out.push_back(l.GetText(i));
        return out;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& b : boxes) out.push_back(b.text);
        return out;
    }
    // Two formations of the sample series VM1000 held, through a catalogue of their own.
    void HoldTwoFormations() {
        // This dialog is closed before the caller opens its own, so the caller's catalogue meets
        // the series as one already held when it builds its list.
        SelectSeriesDialog first(nullptr, Pattern(), nullptr);
        Run(first, [&](plat::Dialog& up) {
            Pick(up, "VM1000");
            Choose(up, IDC_SELSERIES_BUY_COUNT, 2);
            up.ClickDlgButton(IDC_SELSERIES_BUY);
            up.EndDialog(plat::IDCANCEL);
        });
    }

    // Entry i holds the text of folder slot i as it was before the test.
    std::vector<std::string> saved_;
};

TEST_F(SelectSeriesDialogTest, ListsTheFilesAndShowsTheChosenOnesDescription) {
    std::vector<std::string> lines;
    std::string comment, holding;
    int entries = 0, buyCounts = 0;
    // The flags start opposite to the expected values, so the checks fail if the drive never gets
    // to read the controls.
    bool sellEnabled = true, reloadEnabled = true, buyEnabled = false;
    SelectSeriesDialog d(nullptr, Pattern(), nullptr);
    Run(d, [&](plat::Dialog& up) {
        entries = up.GetListBox(IDC_SELSERIES_LIST).GetCount();
        Pick(up, "VM1000");
        lines = Lines(up);
        comment = up.GetDlgItemText(IDC_SELSERIES_COMMENT);
        holding = up.GetDlgItemText(IDC_SELSERIES_HOLDING);
        buyCounts = up.GetComboBox(IDC_SELSERIES_BUY_COUNT).GetCount();
        buyEnabled = up.IsDlgItemEnabled(IDC_SELSERIES_BUY);
        sellEnabled = up.IsDlgItemEnabled(IDC_SELSERIES_SELL);
        reloadEnabled = up.IsDlgItemEnabled(IDC_SELSERIES_RELOAD);
        up.EndDialog(plat::IDCANCEL);
    });
    EXPECT_EQ(entries, 4);
    // Fatal, because the checks below index up to lines[14].
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "形式：1000系通勤形電車");
    EXPECT_EQ(lines[1], "用途：通勤・各駅停車");
    EXPECT_EQ(lines[4], "両数：8両");
    EXPECT_EQ(lines[7], "最高速：110km/h");
    // The file gives rates as whole hundredths of a km/h/s: 330 is shown as 3.30, and 400 as 4.00
    // for the ATC brake.
    EXPECT_EQ(lines[8], "加速度：3.30km/h/s");
    EXPECT_EQ(lines[12], "ＡＴＣブレーキ：4.00km/h/s");
    EXPECT_EQ(lines[14], "走行特性シミュレート：対応");
    EXPECT_NE(comment.find("通勤形電車"), std::string::npos);
    EXPECT_EQ(holding, "未導入");
    // One purchase can take from 1 to 10 formations.
    EXPECT_EQ(buyCounts, 10);
    EXPECT_TRUE(buyEnabled);
    // With nothing held there is nothing to sell, and with the file in place there is nothing to
    // reload.
    EXPECT_FALSE(sellEnabled);
    EXPECT_FALSE(reloadEnabled);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SelectSeriesDialogTest, IntroducesAddsAndDisposesFormationsOfASampleSeries) {
    std::string heldText, afterMore, afterAll;
    int sellCounts = 0, countAfterMore = 0;
    SelectSeriesDialog d(nullptr, Pattern(), nullptr);
    Run(d, [&](plat::Dialog& up) {
        Pick(up, "VM1000");
        Choose(up, IDC_SELSERIES_BUY_COUNT, 2);
        up.ClickDlgButton(IDC_SELSERIES_BUY);
        heldText = up.GetDlgItemText(IDC_SELSERIES_HOLDING);
        // The sell box is refilled by the purchase: two formations held give two choices.
        sellCounts = up.GetComboBox(IDC_SELSERIES_SELL_COUNT).GetCount();
        Choose(up, IDC_SELSERIES_BUY_COUNT, 1);
        up.ClickDlgButton(IDC_SELSERIES_BUY);
        afterMore = up.GetDlgItemText(IDC_SELSERIES_HOLDING);
        countAfterMore = g_seriesCount;
        // Selling 3 is possible only because the second purchase raised the holding from 2 to 3
        // and the box with it.
        Choose(up, IDC_SELSERIES_SELL_COUNT, 3);
        up.ClickDlgButton(IDC_SELSERIES_SELL);
        afterAll = up.GetDlgItemText(IDC_SELSERIES_HOLDING);
        up.EndDialog(plat::IDCANCEL);
    });
    EXPECT_EQ(heldText, "使用：0／所有：2");
    EXPECT_EQ(sellCounts, 2);
    EXPECT_EQ(afterMore, "使用：0／所有：3");
    EXPECT_EQ(countAfterMore, 1);  // the second purchase added to the held series
    EXPECT_EQ(afterAll, "未導入");
    EXPECT_EQ(g_seriesCount, 0);  // neither owned nor used: removed
    // A series read from its file has found no pictures yet: both are reported, on the first purchase only
    // the parent had no reload to find them.
    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "形式写真が見つかりません。\n表示させるには、別途用意してインポートする必要があります。");
    EXPECT_EQ(texts[1], "形式アイコンが見つかりません。\n表示させるには、別途用意してインポートする必要があります。");
}

TEST_F(SelectSeriesDialogTest, TheIntroducedRecordCarriesTheFileInRunningUnits) {
    int reloads = 0;
    SelectSeriesDialog d(nullptr, Pattern(), [&] { ++reloads; });
    Run(d, [&](plat::Dialog& up) {
        Pick(up, "VM1000");
        // No count is chosen first, so this also checks that the purchase defaults to one
        // formation.
        up.ClickDlgButton(IDC_SELSERIES_BUY);
        up.EndDialog(plat::IDCANCEL);
    });
    ASSERT_EQ(g_seriesCount, 1);
    const Series& s = g_series[1];
    EXPECT_STREQ(s.name, "1000系通勤形電車");
    EXPECT_EQ(s.keepCount, 1);
    EXPECT_EQ(s.cars, 8);
    // Running units are 1024 to one km/h/s, in integer arithmetic: 330 * 1024 / 100 = 3379 with
    // the remainder dropped, and 400 * 1024 / 100 = 4096 exactly.
    EXPECT_EQ(s.acceleration, 330 * 1024 / 100);
    EXPECT_EQ(s.atcBrake, 400 * 1024 / 100);
    EXPECT_NE(s.accelerationTable, nullptr);
    // One purchase calls the parent's reload callback once.
    EXPECT_EQ(reloads, 1);
}

TEST_F(SelectSeriesDialogTest, AFullTableTakesNoNewSeriesButMoreFormationsOfAHeldOne) {
    // Fills slots 1 to kSeriesMax - 2, so that just the last slot, kSeriesMax - 1, is free. The
    // made-up names match no sample file, so the purchases below can't be taken for additions to
    // these records.
    for (int i = 1; i < kSeriesMax - 1; ++i) {
        plat::CopyText(g_series[i].name, plat::Format("形%d", i).c_str());
        g_series[i].keepCount = 1;
    }
    g_seriesCount = kSeriesMax - 2;
    std::string held;
    SelectSeriesDialog d(nullptr, Pattern(), nullptr);
    Run(d, [&](plat::Dialog& up) {
        Pick(up, "VM1000");
        up.ClickDlgButton(IDC_SELSERIES_BUY);  // the 127th series
        // Drops the messages of the successful purchase, so that the first text checked below is
        // the refusal of VM3000.
        boxes.clear();
        Pick(up, "VM3000");
        up.ClickDlgButton(IDC_SELSERIES_BUY);
        Pick(up, "VM1000");
        // The table is full by now, but this series already has a record: 1 formation held and 4
        // more make 5, with no new slot needed.
        Choose(up, IDC_SELSERIES_BUY_COUNT, 4);
        up.ClickDlgButton(IDC_SELSERIES_BUY);
        held = up.GetDlgItemText(IDC_SELSERIES_HOLDING);
        up.EndDialog(plat::IDCANCEL);
    });
    ASSERT_EQ(g_seriesCount, kSeriesMax - 1);
    EXPECT_EQ(Texts().at(0), "これ以上は追加できません。");
    EXPECT_STREQ(g_series[kSeriesMax - 1].name, "1000系通勤形電車");
    EXPECT_EQ(held, "使用：0／所有：5");
}

TEST_F(SelectSeriesDialogTest, TheMeasuringSeriesKeepsItsLastFormation) {
    std::vector<std::string> refused;
    std::string afterOne;
    SelectSeriesDialog d(nullptr, Pattern(), nullptr);
    Run(d, [&](plat::Dialog& up) {
        Pick(up, "VM1000");
        Choose(up, IDC_SELSERIES_BUY_COUNT, 2);
        // Set up only after the purchase, when the series has its number: measuringSeries holds an
        // index into g_series, here 1, and 0 means no series.
        up.ClickDlgButton(IDC_SELSERIES_BUY);
        // Type 1 (left as earlier tests set it) measures no held series; type 2 measures this one.
        g_velocityCount = 2;
        g_velocities[1].measuringSeries = 0;
        plat::CopyText(g_velocities[2].name, "快速");
        g_velocities[2].measuringSeries = 1;
        boxes.clear();
        // Selling both would remove the series that type 2 measures with, so it is refused as a
        // whole; selling one of the two is allowed.
        Choose(up, IDC_SELSERIES_SELL_COUNT, 2);
        up.ClickDlgButton(IDC_SELSERIES_SELL);
        refused = Texts();
        Choose(up, IDC_SELSERIES_SELL_COUNT, 1);
        up.ClickDlgButton(IDC_SELSERIES_SELL);
        afterOne = up.GetDlgItemText(IDC_SELSERIES_HOLDING);
        up.EndDialog(plat::IDCANCEL);
    });
    // ClearSeries leaves these records as they are, so the link and the name are taken back here
    // for the tests that follow.
    g_velocities[2].measuringSeries = 0;
    g_velocities[2].name[0] = '\0';
    EXPECT_EQ(refused, std::vector<std::string>{
                           "この形式は速度種別快速の計測用形式データに指定されているため、処分できません。\n"});
    EXPECT_EQ(afterOne, "使用：0／所有：1");
    EXPECT_EQ(g_series[1].keepCount, 1);
}

TEST_F(SelectSeriesDialogTest, AFaultyFileIsRefusedWithItsReason) {
    // Each case gives the changes to VM1000.ini, the two signal settings, and the expected
    // message, or null where the purchase must succeed. The last case shows that the train mass is
    // required only while 走行特性 is on: with that at 0 the missing mass is accepted.
    struct Case {
        std::vector<std::pair<std::string, std::string>> changes;
        int signalVersion, handleAtc;
        const char* text;
    } const cases[] = {
        {{{"両数", ""}}, 0, 0, "両数が正しく設定されていません。"},
        {{{"軌間", "0"}}, 0, 0, "軌間が正しく設定されていません。"},
        {{{"ＡＴＣブレーキ", "9"}}, 0, 0,
         "加速度・減速度の中に小さ過ぎるものがあります。\n単位km/h/sを１００倍して整数で設定して下さい。"},
        {{{"列車質量", ""}}, 0, 0, "列車質量が正しく設定されていません。"},
        {{{"モータ個数", "0"}}, 0, 0, "モータ個数が正しく設定されていません。"},
        // 400: a = 4096 - 98 = 3998; a signal setting of 391 gives 4003 > a.
        {{}, 1042, 391,
         "この形式の減速度（4.00[km/h/s]）は信号設定に対して余裕が足りません。\n信号設定を変更してから形式読み込みを行って下さい。"},
        {{}, 1042, 390, nullptr},  // 3993 fits
        {{}, 1041, 391, nullptr},  // older signals: no margin check
        {{{"走行特性", "0"}, {"列車質量", ""}}, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "accepted");
        // Must come before the two settings below, as it resets them to 0 along with the series
        // bought in the case before.
        ClearSeries();
        g_mapSetting.SignalVersion = c.signalVersion;
        // The setting is converted like the brake rates of the file: 391 * 1024 / 100 = 4003 lies
        // above the limit of 3998, while 390 gives 3993 and lies below it.
        g_mapSetting.HandleATC = c.handleAtc;
        // Every case overwrites the same file, which the catalogue lists as "trial" beside the
        // four samples.
        tmp_.Write("series_data/trial.ini", Vm1000With(c.changes));
        SelectSeriesDialog d(nullptr, Pattern(), [] {});
        Run(d, [&](plat::Dialog& up) {
            Pick(up, "trial");
            up.ClickDlgButton(IDC_SELSERIES_BUY);
            up.EndDialog(plat::IDCANCEL);
        });
        if (c.text) {
            EXPECT_EQ(g_seriesCount, 0);
            // Exactly one box: the purchase stops at the first fault found. The assertion is fatal
            // because boxes[0] is read next.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.text);
            EXPECT_EQ(boxes[0].caption, "データエラー");
        } else {
            EXPECT_EQ(g_seriesCount, 1);
        }
    }
}

// The picture names come from the series file: a name that climbs out of its folder is not
// loaded, the fallbacks are drawn (white.bmp 150 x 100 for the photo, black.bmp 16 x 16 for the
// icon) instead of the icon and photo the names reach.
TEST_F(SelectSeriesDialogTest, PictureNamesLeadingOutOfTheirFolderDrawTheFallbacks) {
    // Each name points into the other picture's folder, so a picture loaded by mistake would be
    // one of the wrong kind, with a size that differs from the fallback's.
    tmp_.Write("series_data/trial.ini", Vm1000With({{"画像", "..\\image16\\VM1000.bmp"},
                                                    {"画像16", "..\\image\\VM1000.bmp"}}));
    QSize photo, icon;
    SelectSeriesDialog d(nullptr, Pattern(), nullptr);
    Run(d, [&](plat::Dialog& up) {
        Pick(up, "trial");
        // Looks up the label by its object name, which is the control id in decimal. A label that
        // isn't found gives QSize(), which is -1 x -1 and so equals neither expected size.
        auto size = [&](int id) {
            const QLabel* l = plat::WidgetOf(&up)->findChild<QLabel*>(QString::number(id));
            return l ? l->pixmap().size() : QSize();
        };
        photo = size(IDC_SELSERIES_PHOTO);
        icon = size(IDC_SELSERIES_ICON);
        up.EndDialog(plat::IDCANCEL);
    });
    EXPECT_EQ(photo, QSize(150, 100));
    EXPECT_EQ(icon, QSize(16, 16));
}

TEST_F(SelectSeriesDialogTest, AHeldSeriesWhoseFileIsGoneIsListedByNameAndFoundAgainByReloading) {
    SelectSeriesDialog first(nullptr, Pattern(), nullptr);
    Run(first, [&](plat::Dialog& up) {
        Pick(up, "VM1000");
        up.ClickDlgButton(IDC_SELSERIES_BUY);
        up.EndDialog(plat::IDCANCEL);
    });
    ASSERT_EQ(g_seriesCount, 1);
    const std::string file = tmp_.Os("series_data/VM1000.ini");
    const std::string bytes = tmp_.Read("series_data/VM1000.ini");
    // Kept along with the bytes so that the file can be put back with the same contents and the
    // same modification time.
    const auto written = std::filesystem::last_write_time(file);
    std::filesystem::remove(file);

    std::vector<std::string> lines;
    std::string comment, heldAfter;
    bool buy = true, reload = false, reloadAfter = true;
    int entries = 0, entriesAfter = 0;
    SelectSeriesDialog d(nullptr, Pattern(), nullptr);
    Run(d, [&](plat::Dialog& up) {
        // Still four entries: the three files left, and the held series under its own name.
        entries = up.GetListBox(IDC_SELSERIES_LIST).GetCount();
        Pick(up, "1000系通勤形電車");
        lines = Lines(up);
        comment = up.GetDlgItemText(IDC_SELSERIES_COMMENT);
        buy = up.IsDlgItemEnabled(IDC_SELSERIES_BUY);
        reload = up.IsDlgItemEnabled(IDC_SELSERIES_RELOAD);
        // Cleared before the direct command, so that the check of Texts() covers that command and
        // the reload after it: the first gives one message, the second none.
        boxes.clear();
        // Sending the command directly gets past the disabled button, so the handler itself has to
        // refuse the purchase.
        up.OnCommand(IDC_SELSERIES_BUY, 0);  // disabled: a command that reaches it all the same
        // The file is put back as it was; reloading finds it for the held series.
        tmp_.Write("series_data/VM1000.ini", bytes);
        std::filesystem::last_write_time(file, written);
        up.ClickDlgButton(IDC_SELSERIES_RELOAD);
        entriesAfter = up.GetListBox(IDC_SELSERIES_LIST).GetCount();
        // After the reload the entry goes by its file title again instead of the series name, so
        // it has to be picked under that title.
        Pick(up, "VM1000");
        heldAfter = up.GetDlgItemText(IDC_SELSERIES_HOLDING);
        reloadAfter = up.IsDlgItemEnabled(IDC_SELSERIES_RELOAD);
        up.EndDialog(plat::IDCANCEL);
    });
    EXPECT_EQ(entries, 4);
    EXPECT_EQ(lines, (std::vector<std::string>{"＜システムエラー＞", "形式情報ファイル不明"}));
    EXPECT_EQ(comment, "形式情報ファイルが見つかりません。再読込を行って下さい。");
    EXPECT_FALSE(buy);
    EXPECT_TRUE(reload);
    EXPECT_EQ(Texts(), std::vector<std::string>{"形式情報ファイルが見つかりません。"});
    EXPECT_EQ(entriesAfter, 4);
    EXPECT_EQ(heldAfter, "使用：0／所有：1");
    EXPECT_FALSE(reloadAfter);
    EXPECT_EQ(g_series[1].keepCount, 1);
}

// Disposing of the last formations of the only held series, whose file is gone, leaves the
// catalogue nothing to list: it closes, and the data still counts as changed, so that the removal
// is saved (or asked about) like any other.
TEST_F(SelectSeriesDialogTest, DisposingOfTheLastEntryClosesTheCatalogueWithTheDataMarkedChanged) {
    HoldTwoFormations();
    ASSERT_EQ(g_seriesCount, 1);
    // With all sample files gone, the held series is the only entry left, listed by its name.
    for (const char* f : kSampleFiles) std::filesystem::remove(tmp_.Os(std::string("series_data/") + f));
    // Set to 0 so that a 1 after the run can only come from this dialog. The old value is put back
    // before the checks, so a failing check can't leave it changed for other tests.
    const int savedModified = g_dataModified;
    g_dataModified = 0;
    boxes.clear();
    SelectSeriesDialog d(nullptr, Pattern(), nullptr);
    // The drive doesn't end the dialog itself: selling both formations empties the list, which
    // brings up the message checked below and closes the catalogue.
    const int r = Run(d, [&](plat::Dialog& up) {
        Pick(up, "1000系通勤形電車");
        Choose(up, IDC_SELSERIES_SELL_COUNT, 2);
        up.ClickDlgButton(IDC_SELSERIES_SELL);
    });
    const int modified = g_dataModified;
    g_dataModified = savedModified;
    EXPECT_EQ(r, plat::IDCANCEL);
    EXPECT_EQ(g_seriesCount, 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"形式データが見つかりませんでした。"});
    EXPECT_EQ(modified, 1);
}

TEST_F(SelectSeriesDialogTest, AfterASimulationStartOnlyTheCatalogueIsShown) {
    HoldTwoFormations();
    // Set after the purchase, which needs the buttons still enabled. As two formations are held, a
    // disabled sell button must come from the simulation start and not from an empty holding.
    g_simStarted = 1;
    int entries = 0;
    bool enabled[3] = {true, true, true};
    SelectSeriesDialog d(nullptr, Pattern(), nullptr);
    Run(d, [&](plat::Dialog& up) {
        entries = up.GetListBox(IDC_SELSERIES_LIST).GetCount();
        Pick(up, "VM1000");
        const int ids[3] = {IDC_SELSERIES_BUY, IDC_SELSERIES_SELL, IDC_SELSERIES_INFO};
        for (int i = 0; i < 3; ++i) enabled[i] = up.IsDlgItemEnabled(ids[i]);
        up.EndDialog(plat::IDCANCEL);
    });
    EXPECT_EQ(entries, 4);
    EXPECT_FALSE(enabled[0]);
    EXPECT_FALSE(enabled[1]);
    EXPECT_FALSE(enabled[2]);
}

TEST_F(SelectSeriesDialogTest, NoFolderOrNoFileCancelsTheDialog) {
    tmp_.MakeFolder("empty");
    // The first folder is never created and the second exists but is empty, which gives two
    // different messages. The expected path is written with forward slashes, although the pattern
    // is passed with a backslash.
    struct Case {
        std::string pattern, text;
    } const cases[] = {
        {In("none") + "\\*.*", "形式データのフォルダ\n" + testpaths::Shown(In("none")) + "/*.*\nが開けませんでした。"},
        {In("empty") + "\\*.*", "形式データが見つかりませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The dialog gives up before it is shown: its box comes before any drive.
        plat::ScriptedMessageBoxes scripted;
        SelectSeriesDialog d(nullptr, c.pattern, nullptr);
        bool shown = false;
        EXPECT_EQ(Run(d, [&](plat::Dialog&) { shown = true; }), plat::IDCANCEL);
        // The dialog must cancel during its own start, so the drive is never called.
        EXPECT_FALSE(shown);
        ASSERT_EQ(scripted.shown().size(), 1u);
        EXPECT_EQ(scripted.shown()[0].text, c.text);
        EXPECT_EQ(scripted.shown()[0].caption, "データエラー");
    }
}

TEST_F(SelectSeriesDialogTest, SeriesInformationNeedsAHeldSeries) {
    SelectSeriesDialog d(nullptr, Pattern(), nullptr);
    Run(d, [&](plat::Dialog& up) {
        Pick(up, "VM3000");
        // The information button can be clicked although nothing is held, and its handler refuses.
        // The sell button is disabled, so its command is sent directly; the two refusals have the
        // same text, hence the two equal entries expected below.
        up.ClickDlgButton(IDC_SELSERIES_INFO);
        up.OnCommand(IDC_SELSERIES_SELL, 0);  // disabled: a command that reaches it all the same
        up.EndDialog(plat::IDCANCEL);
    });
    EXPECT_EQ(Texts(), (std::vector<std::string>{"この形式は所有されていません。", "この形式は所有されていません。"}));
}
}  // namespace
