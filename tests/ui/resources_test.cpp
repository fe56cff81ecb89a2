// The program's resource tables: well formed, loadable through the window layer in both
// languages, and the English variants in step with the Japanese ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui_types.h"
#include "resources/command_ids.h"
#include "resources/dia_dialog_ids.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "resources/string_table.h"

namespace {

using plat::LANG_ID_ENGLISH;
using plat::LANG_ID_JAPANESE;
using plat::MenuItemResource;
using plat::MenuResource;

// Menus that have no English variant, and commands that only the Japanese variant offers.
const std::set<int> kJapaneseOnlyMenus = {IDR_DIAGRAM_MENU, IDR_PASSENGER_EDIT_MENU, IDR_TIMETABLE_MENU};
// Passed as the skip set for the Japanese shape only. An English menu that did offer one of these
// commands would therefore show up as a difference.
const std::set<int> kJapaneseOnlyCommands = {ID_FILE_IMPORT_WINDIA};

// Collects pointers into the resource tables, keyed by menu id and language, for the tests to
// walk. The checks inside are EXPECTs because an ASSERT cannot be used in a function that returns
// a value.
std::map<std::pair<int, unsigned>, const MenuResource*> MenusByIdAndLanguage() {
    std::map<std::pair<int, unsigned>, const MenuResource*> menus;
    for (const res::MenuTable& t : res::AllMenuTables())
        for (std::size_t i = 0; i < t.count; ++i) {
            const MenuResource& m = t.items[i];
            // emplace leaves an existing entry alone, so on a duplicate the first definition stays
            // in the map and the failure names the second.
            EXPECT_TRUE(menus.emplace(std::make_pair(m.id, m.language), &m).second)
                << "menu " << m.id << " language " << m.language << " defined twice";
        }
    // The checks over the tables have something to go over: the main menu in both languages and
    // the menus that have only their Japanese variant.
    EXPECT_EQ(menus.count({IDR_MAIN_MENU, LANG_ID_JAPANESE}), 1u);
    EXPECT_EQ(menus.count({IDR_MAIN_MENU, LANG_ID_ENGLISH}), 1u);
    for (int id : kJapaneseOnlyMenus) EXPECT_EQ(menus.count({id, LANG_ID_JAPANESE}), 1u) << "menu " << id;
    return menus;
}

// The text must not be null. An empty one counts as ASCII, so callers that need some text check
// for that separately.
bool IsAscii(const char* text) {
    // The cast matters where char is signed: the byte 0xE3 would otherwise read as -29 and pass
    // for a value below 0x80.
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

// What two language variants of a menu have to share, record by record. The text is left out since
// it is the part that differs.
struct Record {
    int kind, id, flags, depth;
    bool operator==(const Record& o) const {
        return kind == o.kind && id == o.id && flags == o.flags && depth == o.depth;
    }
};

// The records without their texts, each with its popup depth; skipped commands left out.
std::vector<Record> Shape(const MenuResource& m, const std::set<int>& skip = {}) {
    // For a popup holding two items the depths come out as 0, 1, 1, 0: the end record steps back
    // before it is stored and the popup steps in after it is stored, so both ends of a popup lie
    // on the same level.
    std::vector<Record> shape;
    int depth = 0;
    for (std::size_t i = 0; i < m.count; ++i) {
        const MenuItemResource& r = m.items[i];
        if (r.kind == plat::MR_END) --depth;
        // Only plain items can be skipped. Popups and ends stay whatever their id, which keeps the
        // depths balanced.
        if (!(r.kind == plat::MR_ITEM && skip.count(r.id)))
            shape.push_back({r.kind, r.id, static_cast<int>(r.flags), depth});
        if (r.kind == plat::MR_POPUP) ++depth;
    }
    return shape;
}

std::string Describe(const Record& r) {
    // Indexed by the record's kind, so the order has to follow the numeric values of the MR_
    // constants, and the kind must be one of these four.
    static const char* const kKinds[] = {"item", "separator", "popup", "end"};
    return std::string(kKinds[r.kind]) + " " + std::to_string(r.id) + " flags " + std::to_string(r.flags) +
           " depth " + std::to_string(r.depth);
}

// The first record where two shapes differ, "" when they are the same.
std::string FirstDifference(const std::vector<Record>& a, const std::vector<Record>& b) {
    // Runs to the length of the longer shape. When one is merely the start of the other, the first
    // extra record is reported against "none": with 3 and 2 records that is record 2.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
        return "record " + std::to_string(i) + ": " + (i < a.size() ? Describe(a[i]) : "none") + " / " +
               (i < b.size() ? Describe(b[i]) : "none");
    }
    return "";
}

// Compares one level of a loaded menu with the records from r on; r ends past the level.
void ExpectLevel(const plat::Menu& menu, const MenuItemResource*& r, const MenuItemResource* end,
                 const std::string& where) {
    // Counts positions on this level only: a popup takes one position however many records it
    // holds. The record pointer is shared by reference with the recursive calls, so the whole tree
    // is read in one forward pass.
    int pos = 0;
    for (; r < end && r->kind != plat::MR_END; ++pos) {
        const unsigned at = static_cast<unsigned>(pos);
        SCOPED_TRACE(where + " position " + std::to_string(pos));
        if (r->kind == plat::MR_SEPARATOR) {
            // A separator has no command and reports 0, while a popup further down reports -1,
            // which is how the two are told apart by id.
            EXPECT_EQ(0, menu.GetMenuItemID(pos));
            ++r;
        } else if (r->kind == plat::MR_ITEM) {
            EXPECT_EQ(r->id, menu.GetMenuItemID(pos));
            EXPECT_EQ(r->text, menu.GetMenuString(at, plat::MF_BYPOSITION));
            // Only the grayed bit is compared. Other state bits the loaded menu may report are
            // masked off.
            EXPECT_EQ(static_cast<int>(r->flags & plat::MF_GRAYED),
                      menu.GetMenuState(at, plat::MF_BYPOSITION) & static_cast<int>(plat::MF_GRAYED));
            ++r;
        } else {
            EXPECT_EQ(-1, menu.GetMenuItemID(pos));
            EXPECT_EQ(r->text, menu.GetMenuString(at, plat::MF_BYPOSITION));
            plat::Menu* sub = menu.GetSubMenu(pos);
            // Steps from the popup to its first child before going down. For popup, item, end,
            // item the recursive call reads the item and stops at the end, the line after the call
            // passes that end, and this level goes on with the last item as position 1.
            ++r;
            // Without a sub-menu there is nothing to compare the children with, so this level
            // stops. The records stay unread, and the caller's check for leftovers fails as well.
            if (!sub) {
                ADD_FAILURE() << "no sub-menu";
                return;
            }
            ExpectLevel(*sub, r, end, where + "/" + std::to_string(pos));
            // The guard covers a table that runs out before the popup is closed, so the pointer
            // never passes the end.
            if (r < end) ++r;  // its MR_END
        }
    }
    // Catches entries the loaded menu has beyond those in the records, which the loop above would
    // not visit.
    EXPECT_EQ(pos, menu.GetMenuItemCount()) << where;
}

// The resource language and the registered tables are state shared by the whole process. Each test
// starts in Japanese with the tables registered, and the language found before it is put back
// afterwards.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousLanguage_ = plat::GetResourceLanguage();
        // Set before registering, because registration picks the toolbar texts by the current
        // language.
        plat::SetResourceLanguage(LANG_ID_JAPANESE);
        res::RegisterResources();
    }
    void TearDown() override {
        // Registered once more after the language is put back, so that the toolbars match it
        // again.
        plat::SetResourceLanguage(previousLanguage_);
        res::RegisterResources();
    }

private:
    unsigned previousLanguage_ = 0;
};

// Treats each table as a flat list of nested brackets: a popup opens, an end closes, and the depth
// may not fall below zero or finish above it.
TEST_F(ResourcesTest, MenuTablesAreWellFormed) {
    for (const auto& [key, menu] : MenusByIdAndLanguage()) {
        SCOPED_TRACE("menu " + std::to_string(key.first) + " language " + std::to_string(key.second));
        ASSERT_GT(menu->count, 0u);
        int depth = 0;
        // One set for the whole menu, its sub-menus included, so a command may appear only once
        // anywhere in it.
        std::set<int> ids;
        for (std::size_t i = 0; i < menu->count; ++i) {
            const MenuItemResource& r = menu->items[i];
            SCOPED_TRACE("record " + std::to_string(i));
            switch (r.kind) {
                case plat::MR_POPUP:
                    ASSERT_NE(nullptr, r.text);
                    // An ASSERT, because the next line reads the record after this one. A popup as
                    // the last record would be read past the end of the table.
                    ASSERT_LT(i + 1, menu->count);
                    EXPECT_NE(plat::MR_END, menu->items[i + 1].kind) << "empty popup";
                    ++depth;
                    break;
                case plat::MR_END:
                    --depth;
                    // Once an end has no popup to close, the depth means nothing for the records
                    // that follow, so the test stops here.
                    ASSERT_GE(depth, 0) << "end without popup";
                    break;
                case plat::MR_SEPARATOR:
                    EXPECT_EQ(0, r.id);
                    break;
                case plat::MR_ITEM:
                    EXPECT_GT(r.id, 0);
                    ASSERT_NE(nullptr, r.text);
                    EXPECT_STRNE("", r.text);
                    EXPECT_TRUE(ids.insert(r.id).second) << "command " << r.id << " twice";
                    break;
            }
            // The text is tested first because this switch demands one only for popups and items,
            // so separators and ends may carry null.
            if (key.second == LANG_ID_ENGLISH && r.text) {
                EXPECT_TRUE(IsAscii(r.text)) << r.text;
            }
        }
        EXPECT_EQ(0, depth) << "popup not closed";
    }
}

// Goes over both languages, so a menu missing on either side is found. The shapes themselves are
// compared once per pair, from the Japanese entry.
TEST_F(ResourcesTest, EveryJapaneseMenuHasAnEnglishTwinOfTheSameShape) {
    const auto menus = MenusByIdAndLanguage();
    for (const auto& [key, menu] : menus) {
        const int id = key.first;
        SCOPED_TRACE("menu " + std::to_string(id));
        if (key.second == LANG_ID_ENGLISH) {
            EXPECT_TRUE(menus.count({id, LANG_ID_JAPANESE})) << "English menu without a Japanese one";
            continue;
        }
        // The tables may hold these two languages and no third.
        ASSERT_EQ(LANG_ID_JAPANESE, key.second);
        auto en = menus.find({id, LANG_ID_ENGLISH});
        // A listed menu must really lack its English variant. Adding one means taking the id off
        // the list, after which the shapes are compared like the others.
        if (kJapaneseOnlyMenus.count(id)) {
            EXPECT_EQ(menus.end(), en);
            continue;
        }
        // An ASSERT, since the iterator is dereferenced on the next line.
        ASSERT_NE(menus.end(), en) << "no English variant";
        // Compared with an empty string so that a failure prints the first differing record of
        // both sides instead of a bare false.
        EXPECT_EQ("", FirstDifference(Shape(*menu, kJapaneseOnlyCommands), Shape(*en->second)));
    }
}

TEST_F(ResourcesTest, EveryMenuLoadsThroughTheLayerInEitherLanguage) {
    const auto menus = MenusByIdAndLanguage();
    // Gathers the ids alone, as the two variants of a menu share one id and it is loaded once per
    // language below.
    std::set<int> ids;
    for (const auto& entry : menus) ids.insert(entry.first.first);
    for (unsigned language : {LANG_ID_JAPANESE, LANG_ID_ENGLISH}) {
        plat::SetResourceLanguage(language);
        for (int id : ids) {
            // States the fallback the layer must follow: a menu without an English variant loads
            // its Japanese one. at() would throw if even that were absent.
            auto variant = menus.find({id, language});
            const MenuResource* expected =
                variant != menus.end() ? variant->second : menus.at({id, LANG_ID_JAPANESE});
            const std::string where = "menu " + std::to_string(id) + " language " + std::to_string(language);
            // No new registration is needed between languages here. Setting the resource language
            // is enough for LoadMenu to choose the variant.
            std::unique_ptr<plat::Menu> loaded = plat::Menu::LoadMenu(id);
            ASSERT_NE(nullptr, loaded) << where;
            const MenuItemResource* r = expected->items;
            ExpectLevel(*loaded, r, expected->items + expected->count, where);
            // ExpectLevel stops at an end record even on the top level, so a stray end would leave
            // records unread. This check finds them.
            EXPECT_EQ(expected->items + expected->count, r) << where << ": records left over";
        }
    }
}

// The main menu as the window layer loads it for each interface language: the texts the program
// has always shown, the English ones with their own spelling and letters.
TEST_F(ResourcesTest, MainMenuShowsTheTextsOfTheInterfaceLanguage) {
    // A popup has no command id to look it up by, so the top-level titles are addressed by their
    // position in the bar.
    struct Popup {
        int position;
        const char* english;
        const char* japanese;
    };
    const Popup popups[] = {
        {0, "&File", "ファイル(&F)"}, {1, "&Simulattion", "シミュレート(&S)"}, {2, "&Dia", "ダイヤ(&D)"},
        {3, "&Map", "マップ(&M)"},    {7, "O&ption", "オプション(&P)"},      {8, "&Window", "ウインドウ(&W)"},
    };
    // Commands are looked up by id, which finds them at any depth, so the table need not say which
    // popup holds an item.
    struct Item {
        int command;
        const char* english;
        const char* japanese;
    };
    // Compared character for character, mnemonic and all, so a corrected spelling such as
    // "Velocity" for "Verocity" would fail here and has to be changed in both places.
    const Item items[] = {
        {ID_FILE_SELECT_SYSTEM_MAP, "Select System Map(&M)", "マップ選択"},
        {ID_FILE_OPEN_USER_DIA, "Open User Dia", "ダイヤデータを開く"},
        {ID_FILE_WRITE_USER_DIA, "Write User Dia", "ダイヤデータを上書き保存"},
        {ID_FILE_WRITE_AS_USER_DIA, "Write As User Dia", "ダイヤデータを別名で保存"},
        {ID_FILE_IMPORT, "Import", "データ自動インポート"},
        {ID_FILE_OPEN_CREW_MESSAGE, "Open Crew Message", "車内放送データを開く"},
        {ID_FILE_OUTPUT_TEXT_LOG_FILE, "Output Text Log File", "テキスト形式ログの出力"},
        {ID_FILE_OPEN_TEXT_LOG_FOLDER, "Open Text Log Folder", "テキスト形式フォルダを参照"},
        {ID_FILE_OPEN_DIA_LOG_FOLDER, "Open Dia Log Folder", "ダイヤ形式フォルダを参照"},
        {ID_FILE_QUIT, "Quit", "終了"},
        {ID_SIMULATION_START, "Start", "スタート"},
        {ID_SIMULATION_FAST_SIMULATION, "Fast Simulation", "高速シミュレート"},
        {ID_SIMULATION_STOP, "Stop", "ストップ"},
        {ID_SIMULATION_ROLLBACK, "Rollback", "ロールバック"},
        {ID_SIMULATION_INITIALIZE_STATE, "Initialize State", "初期状態に戻す"},
        {ID_SIMULATION_PASSENGER_OPTION, "Passenger Option(&P)", "乗客数シミュレートモード(&P)"},
        {ID_SIMULATION_USE_INTERLOCKING, "Use Interlocking", "継電連動装置操作盤方式"},
        {ID_DIA_EDIT_SELECT_DIA, "Edit Select Dia", "選択ダイヤ編集"},
        {ID_DIA_VIEW_SELECT_DIA, "View Select Dia", "選択ダイヤ表示"},
        {ID_DIA_DELETE_DIA, "Delete Dia", "臨時ダイヤ削除"},
        {ID_DIA_AUTOMATIC_DESTINATION, "Automatic Destination", "行先表示自動設定"},
        {ID_DIA_SIMULATION_START_TIME, "Simulation Start Time(&M)", "開始時刻設定"},
        {ID_DIA_DIA_TIME_UNIT, "Dia Time Unit(&U)", "単位・標準時間設定"},
        {ID_DIA_DIA_TYPE, "Dia Type(&T)", "列車種別設定"},
        {ID_DIA_SELECT_SERIES, "Select Series(&R)", "形式設定"},
        {ID_DIA_TRAIN_PROPERTY, "Train Property", "編成・仕業設定"},
        {ID_DIA_STATION_STOP_TIME, "Station Stop Time(&W)", "標準停車時間設定"},
        {ID_DIA_VELOCITY_TYPE, "Verocity Type(&V)", "速度種別設定"},
        {ID_DIA_SAFETY_DEVICE, "Safety Device(S)", "信号設定"},
        {ID_DIA_DIA_PROPERTY, "Dia Property(P)", "ダイヤプロパティ"},
        {ID_MAP_CHANGE_ELECTRIFICATION, "Change Electrification to All Rail (&A)", "電化方式一括設定"},
        {ID_MAP_SIGNAL_PROPERTY, "Signal Property", "信号詳細設定"},
        {ID_OPERATION_ALL_SUSPEND, "Suspend", "抑止"},
        {ID_OPERATION_ALL_NOTICE, "Notice", "通知運転"},
        {ID_OPERATION_ALL_RESUME, "Resume", "運転再開"},
        {ID_OPERATION_LEFTWARD_STOP, "Stop", "抑止"},
        {ID_OPERATION_LEFTWARD_NOTICE, "Notice", "通知運転"},
        {ID_OPERATION_LEFTWARD_RESUME, "Resume", "運転再開"},
        {ID_OPERATION_RIGHTWARD_STOP, "Stop", "抑止"},
        {ID_OPERATION_RIGHTWARD_NOTICE, "Notice", "通知運転"},
        {ID_OPERATION_RIGHTWARD_RESUME, "Resume", "運転再開"},
        {ID_ACCIDENT_AUTO_HIGH, "High Frequency", "高頻度"},
        {ID_ACCIDENT_AUTO_MIDDLE, "Middle Frequency", "中頻度"},
        {ID_ACCIDENT_AUTO_LOW, "Low Frequency", "低頻度"},
        {ID_ACCIDENT_CLEAR, "Clear", "なし"},
        {ID_ACCIDENT_IMMEDIATELY, "Immediately", "自動設定"},
        {ID_ACCIDENT_SIGNAL_BREAKDOWN, "Signal Breakdown", "信号機故障"},
        {ID_ACCIDENT_EMERGENCY_MEASURES, "Emergency Measures", "非常停止装置"},
        {ID_ACCIDENT_RAIL_FRACTION, "Rail Fraction", "線路破断"},
        {ID_ACCIDENT_POINT_BREAKDOWN, "Point Breakdown", "ポイント故障"},
        {ID_ACCIDENT_TRAIN_BREAKDOWN_STOP, "Train Breakdown(Stop)", "車両故障停止"},
        {ID_ACCIDENT_TRAIN_BREAKDOWN_LIMIT, "Train Breakdown(Limit)", "車両故障速度"},
        {ID_ACCIDENT_PASSENGER_INCREASE, "Passenger Increase", "旅客急増"},
        {ID_ACCIDENT_DURATION_SHORT, "Short", "短"},
        {ID_ACCIDENT_DURATION_MIDDLE, "Middle", "中"},
        {ID_ACCIDENT_DURATION_LONG, "Long", "長"},
        {ID_ACCIDENT_PROPERTY, "Accident Property", "運転支障設定"},
        {ID_RATIO_0_5X, "0.5x", "0.5倍"},
        {ID_RATIO_60X, "60x", "60倍"},
        {ID_RATIO_960X, "960x", "960倍"},
        {ID_OPTION_DRAWING_FREQUENCY_HIGH, "High", "高"},
        {ID_OPTION_DRAWING_FREQUENCY_MIDDLE, "Middle", "中"},
        {ID_OPTION_DRAWING_FREQUENCY_LOW, "Low", "低"},
        {ID_OPTION_DRAWING_FREQUENCY_FULL, "Full", "完全"},
        {ID_OPTION_SOUND, "Sound", "サウンド"},
        {ID_OPTION_USE_DIRECT_SOUND, "Use DirectSound", "DirectSound"},
        {ID_OPTION_FONT_SETTING, "Font Setting", "フォント設定"},
        {ID_OPTION_LINE_AND_COLOR_SETTING, "Line and Color Setting(&L)", "線種・配色設定"},
        {ID_OPTION_COMPACT_TITLE_BAR, "Compact Title Bar", "簡易タイトルバー表示"},
        {ID_OPTION_CHECK_INTERNET_CONNECTION, "Check Internet Connection", "インターネット接続確認"},
        {ID_OPTION_USE_UNDO, "Use Undo", "元に戻す対応"},
        {ID_OPTION_USE_DUPLICATE_CHECK, "Use Automatic Duplicate Check", "番線重複自動チェック"},
        {ID_OPTION_BACKUP, "Backup", "自動バックアップ"},
        {ID_OPTION_WARNING, "Warning", "警告設定"},
        {ID_OPTION_EXTENSION, "Extention", "拡張機能"},
        {ID_WINDOW_STATION_DIALOG, "Station Dialog(&S)", "駅情報設定ダイアログ"},
        {ID_HELP_ONLINE, "Help(Online)", "使用説明（インターネット）"},
        {ID_HELP_FAQ, "FAQ", "よくある質問・要望"},
        {ID_HELP_QUESTIONNAIRE, "Questionnaire", "アンケート回答"},
        {ID_HELP_HOMEPAGE, "Homepage", "ホームページ"},
    };
    for (int english : {0, 1}) {
        SCOPED_TRACE(english ? "English" : "Japanese");
        plat::SetResourceLanguage(english ? LANG_ID_ENGLISH : LANG_ID_JAPANESE);
        // Loaded afresh for each language, because a menu keeps the texts it was loaded with.
        std::unique_ptr<plat::Menu> menu = plat::Menu::LoadMenu(IDR_MAIN_MENU);
        ASSERT_NE(nullptr, menu);
        for (const Popup& p : popups)
            EXPECT_EQ(english ? p.english : p.japanese,
                      menu->GetMenuString(static_cast<unsigned>(p.position), plat::MF_BYPOSITION))
                << "popup " << p.position;
        for (const Item& i : items)
            EXPECT_EQ(english ? i.english : i.japanese,
                      menu->GetMenuString(static_cast<unsigned>(i.command), plat::MF_BYCOMMAND))
                << "command " << i.command;
    }
}

TEST_F(ResourcesTest, StringTableInBothLanguagesAndThroughTheLayer) {
    EXPECT_STREQ("鉄道運行管理シミュレータ「ヴェルモラ」", res::StringText(IDS_PRODUCT_TITLE, res::kLanguageJapanese));
    EXPECT_STREQ("Railway Traffic Control Simulator \"Velmora\"",
                 res::StringText(IDS_PRODUCT_TITLE, res::kLanguageEnglish));
    EXPECT_STREQ("「ヴェルモラ」", res::StringText(IDS_SHORT_NAME, res::kLanguageJapanese));
    EXPECT_STREQ("\"Velmora\"", res::StringText(IDS_SHORT_NAME, res::kLanguageEnglish));
    // An id without a text gives an empty string and not null, which EXPECT_STREQ tells apart.
    EXPECT_STREQ("", res::StringText(13, res::kLanguageJapanese));
    EXPECT_STREQ("", res::StringText(0, res::kLanguageEnglish));
    // Any language other than English reads the Japanese texts.
    EXPECT_STREQ(res::StringText(IDS_BOARD_WINDOW, res::kLanguageJapanese), res::StringText(IDS_BOARD_WINDOW, 0));

    const int ids[] = {IDS_MESSAGE_WINDOW,        IDS_TIMETABLE_WINDOW,       IDS_DIAGRAM_WINDOW, IDS_DIA_EDIT_WINDOW,
                       IDS_BOARD_WINDOW,          IDS_TRAIN_INFO_WINDOW,      IDS_STATUS_WINDOW,  IDS_PASSENGER_EDIT_WINDOW,
                       IDS_PASSENGER_GRAPH_WINDOW, IDS_LOG_WINDOW,            IDS_OPERATION_WINDOW, IDS_PRODUCT_TITLE,
                       IDS_SHORT_NAME};
    // Checks the table and the window layer against each other: what LoadString returns under each
    // language has to equal the table's own text.
    for (int id : ids) {
        SCOPED_TRACE("string " + std::to_string(id));
        const std::string ja = res::StringText(id, res::kLanguageJapanese);
        const std::string en = res::StringText(id, res::kLanguageEnglish);
        EXPECT_FALSE(ja.empty());
        // At least one non-ASCII byte is required, so an English text put in the Japanese column
        // is caught. The opposite mistake is caught by the check on the English text.
        EXPECT_FALSE(IsAscii(ja.c_str()));
        EXPECT_FALSE(en.empty());
        EXPECT_TRUE(IsAscii(en.c_str()));
        plat::SetResourceLanguage(LANG_ID_JAPANESE);
        EXPECT_EQ(ja, plat::LoadString(id));
        plat::SetResourceLanguage(LANG_ID_ENGLISH);
        EXPECT_EQ(en, plat::LoadString(id));
    }
}

// First compares the two toolbar tables as they are, then registers them in turn to see that the
// layer hands out the matching one.
TEST_F(ResourcesTest, ToolbarsMatchAcrossLanguagesAndFollowTheRegisteredLanguage) {
    const res::ToolbarTable ja = res::Toolbars(LANG_ID_JAPANESE);
    const res::ToolbarTable en = res::Toolbars(LANG_ID_ENGLISH);
    // The counts here and inside the loop are ASSERTs, because both tables are then indexed with
    // the same number.
    ASSERT_EQ(ja.count, en.count);
    for (std::size_t t = 0; t < ja.count; ++t) {
        const plat::ToolbarResource& a = ja.items[t];
        const plat::ToolbarResource& b = en.items[t];
        SCOPED_TRACE("toolbar " + std::to_string(a.id));
        ASSERT_EQ(a.id, b.id);
        ASSERT_EQ(a.count, b.count);
        std::set<int> ids;
        for (std::size_t i = 0; i < a.count; ++i) {
            EXPECT_EQ(a.buttons[i].id, b.buttons[i].id) << "button " << i;
            // Entries with id 0 may occur many times and need no text, so they only have to stand
            // at the same place in both languages.
            if (a.buttons[i].id == 0) continue;
            EXPECT_TRUE(ids.insert(a.buttons[i].id).second) << "command " << a.buttons[i].id << " twice";
            ASSERT_NE(nullptr, a.buttons[i].text);
            ASSERT_NE(nullptr, b.buttons[i].text);
            EXPECT_STRNE("", a.buttons[i].text);
            EXPECT_TRUE(IsAscii(b.buttons[i].text)) << b.buttons[i].text;
            // A tip is optional, so a null one is passed over, whereas the text above must be
            // there.
            if (b.buttons[i].tip) {
                EXPECT_TRUE(IsAscii(b.buttons[i].tip)) << b.buttons[i].tip;
            }
        }
    }
    // The layer keeps one toolbar per id: registering again switches the texts.
    plat::SetResourceLanguage(LANG_ID_ENGLISH);
    // Has to follow the language change: for toolbars, setting the language alone is not what
    // switches the texts.
    res::RegisterResources();
    const plat::ToolbarResource* panel = plat::FindToolbarResource(IDR_PANEL_TOOLBAR);
    ASSERT_NE(nullptr, panel);
    EXPECT_STREQ("Start", panel->buttons[0].text);
    plat::SetResourceLanguage(LANG_ID_JAPANESE);
    res::RegisterResources();
    // Looked up again because the registration has just changed. The pointer from before it was
    // for the English toolbar.
    panel = plat::FindToolbarResource(IDR_PANEL_TOOLBAR);
    ASSERT_NE(nullptr, panel);
    EXPECT_STREQ("スタート", panel->buttons[0].text);
}

// The letter after a single '&' of a label, upper-cased; 0 for none.
char Mnemonic(const char* text) {
    // A null text is accepted and gives 0, so separators and controls without a label can be
    // passed as they are.
    for (const char* c = text; c && *c; ++c) {
        if (*c != '&') continue;
        // A doubled '&' shows a literal ampersand. Both characters are passed over, so "A &&
        // B(&C)" gives 'C'.
        if (c[1] == '&') {
            ++c;
            continue;
        }
        const unsigned char m = static_cast<unsigned char>(c[1]);
        // The first single '&' decides. One at the very end of the text, or in front of a
        // non-ASCII letter, gives 0. The unsigned value also keeps toupper within the range it is
        // defined for.
        return m < 0x80 ? static_cast<char>(std::toupper(m)) : 0;
    }
    return 0;
}

// A letter used twice in one place only moves the focus between its owners: Alt and the letter
// no longer choose anything. The English menus are this program's own wording, so within each of
// their levels every letter names one thing (the Japanese menus keep the letters they were given,
// a few of them shared). A dialog's menu bar, in either language it is shown with, takes no letter
// of the dialog's controls.
TEST_F(ResourcesTest, NoMnemonicNamesTwoThingsInOnePlace) {
    const auto menus = MenusByIdAndLanguage();
    for (const auto& [key, menu] : menus) {
        if (key.second != LANG_ID_ENGLISH) continue;
        // A stack with one map per open menu level, starting with the bar itself. The same letter
        // may be used again in another popup, as those are different places.
        std::vector<std::map<char, std::string>> levels(1);
        for (std::size_t i = 0; i < menu->count; ++i) {
            const MenuItemResource& r = menu->items[i];
            if (r.kind == plat::MR_END) {
                // Keeps the bottom map in place, so back() remains valid even when a table has an
                // end too many.
                if (levels.size() > 1) levels.pop_back();
                continue;
            }
            if (r.kind == plat::MR_SEPARATOR) continue;
            if (const char m = Mnemonic(r.text)) {
                // The popup's own title is entered before its level is opened, so it competes with
                // its siblings and not with its children. emplace keeps the first owner, which
                // lets the message name both labels.
                auto [at, fresh] = levels.back().emplace(m, r.text);
                EXPECT_TRUE(fresh) << "menu " << key.first << ": '" << m << "' in \"" << at->second << "\" and \""
                                   << r.text << "\"";
            }
            if (r.kind == plat::MR_POPUP) levels.emplace_back();
        }
    }
    // Counts the dialogs examined, so that the test cannot pass merely because no dialog has a
    // menu.
    int dialogsWithMenus = 0;
    for (const res::DialogTable& table : res::AllDialogTables())
        for (std::size_t k = 0; k < table.count; ++k) {
            const plat::DialogResource& d = table.items[k];
            if (!d.menuId) continue;
            ++dialogsWithMenus;
            std::map<char, std::string> controls;
            // Letters shared between controls are not judged here. The first owner is kept, which
            // is enough to name a control that clashes with the menu bar.
            for (std::size_t c = 0; c < d.count; ++c)
                if (const char m = Mnemonic(d.controls[c].text)) controls.emplace(m, d.controls[c].text);
            for (unsigned language : {LANG_ID_JAPANESE, LANG_ID_ENGLISH}) {
                plat::SetResourceLanguage(language);
                // Compared by address: the layer returns the template it would show for the
                // language, and only that one can meet the menu of the same language.
                if (plat::FindDialogResource(d.id) != &d) continue;  // the other language's twin is shown
                const auto menu = menus.find({d.menuId, language});
                // A menu without a variant in this language is passed over. Its Japanese form is
                // compared in the Japanese round.
                if (menu == menus.end()) continue;
                int depth = 0;
                for (std::size_t i = 0; i < menu->second->count; ++i) {
                    const MenuItemResource& r = menu->second->items[i];
                    if (r.kind == plat::MR_END) --depth;
                    // Only the popups on the bar itself count. The first gets past with depth 0
                    // and raises it to 1, a nested popup raises it to 2 and is skipped, and the
                    // ends bring it down again. The increment runs for popups alone, since ||
                    // stops at the first true operand.
                    if (r.kind != plat::MR_POPUP || depth++ != 0) continue;
                    // A title without a letter gives 0, which was never stored above, so it cannot
                    // clash.
                    const auto clash = controls.find(Mnemonic(r.text));
                    // The message is built only when the check fails, and then clash points to an
                    // entry, so dereferencing it there is valid.
                    EXPECT_TRUE(clash == controls.end())
                        << "dialog " << d.id << " menu language " << language << ": '" << clash->first << "' in \""
                        << r.text << "\" and the control \"" << clash->second << "\"";
                }
            }
        }
    EXPECT_GT(dialogsWithMenus, 0);
}

TEST_F(ResourcesTest, DialogTemplatesAreRegisteredWithDistinctControls) {
    for (int id : {IDD_IMPORT_SOUND_KIND, IDD_IMPORT_IMAGE_KIND, IDD_ORIGIN_DESTINATION, IDD_PASSENGER_COUNT,
                   IDD_DATA_FOLDER, IDD_STARTUP_MODE}) {
        SCOPED_TRACE("dialog " + std::to_string(id));
        for (unsigned language : {LANG_ID_JAPANESE, LANG_ID_ENGLISH}) {
            plat::SetResourceLanguage(language);
            const plat::DialogResource* d = plat::FindDialogResource(id);
            // Stops the test on a missing template, so the second lookup after the loop, with
            // English still set, can be used without another check.
            ASSERT_NE(nullptr, d);
            EXPECT_EQ(LANG_ID_JAPANESE, d->language);  // Japanese only, also for English
        }
        const plat::DialogResource* d = plat::FindDialogResource(id);
        std::set<int> ids;
        for (std::size_t i = 0; i < d->count; ++i) {
            // The id -1 is shared by controls that the code does not address, so it is exempt from
            // being unique.
            if (d->controls[i].id == -1) continue;
            EXPECT_TRUE(ids.insert(d->controls[i].id).second) << "control " << d->controls[i].id << " twice";
        }
        // 1 and 2 are the standard ids IDOK and IDCANCEL.
        EXPECT_TRUE(ids.count(1) && ids.count(2)) << "OK and Cancel";
    }
}

// A dialog with an English template is built by the same code in either language: every control
// the code addresses in the Japanese form must be in the English one, of the same kind, and the
// English form holds no control of its own. The English safety device form leaves out the
// electrification group, whose radios the dialog skips when they are absent.
TEST_F(ResourcesTest, EnglishDialogTemplatesCarryTheControlsOfTheirJapaneseTwins) {
    // The only permitted differences, by dialog. The ids are taken out of the Japanese list before
    // the comparison.
    const std::map<int, std::set<int>> leftOutInEnglish = {
        {IDD_SAFETY_DEVICE, {IDC_SAFETY_ELECTRI_NONE, IDC_SAFETY_ELECTRI_STATION, IDC_SAFETY_ELECTRI_TRACK}},
    };
    // Both language variants are gathered first, so that a twin can be found whichever table it
    // comes from.
    std::map<std::pair<int, unsigned>, const plat::DialogResource*> dialogs;
    for (const res::DialogTable& table : res::AllDialogTables())
        for (std::size_t k = 0; k < table.count; ++k)
            EXPECT_TRUE(dialogs.emplace(std::make_pair(table.items[k].id, table.items[k].language), &table.items[k]).second)
                << "dialog " << table.items[k].id << " language " << table.items[k].language << " defined twice";
    std::set<int> pairs;
    for (const auto& [key, english] : dialogs) {
        if (key.second != LANG_ID_ENGLISH) continue;
        SCOPED_TRACE("dialog " + std::to_string(key.first));
        const auto japanese = dialogs.find({key.first, LANG_ID_JAPANESE});
        ASSERT_NE(japanese, dialogs.end()) << "an English template without its Japanese one";
        pairs.insert(key.first);
        // Reduces a template to its addressable controls and their kinds. Position, size and text
        // are dropped, as these may differ between the languages.
        const auto kinds = [](const plat::DialogResource& d) {
            std::map<int, int> byId;
            for (std::size_t i = 0; i < d.count; ++i)
                if (d.controls[i].id != -1) byId[d.controls[i].id] = d.controls[i].kind;
            return byId;
        };
        std::map<int, int> expected = kinds(*japanese->second);
        const auto skip = leftOutInEnglish.find(key.first);
        if (skip != leftOutInEnglish.end()) {
            // erase returns 1 only if the Japanese form has the control, so an exception that no
            // longer applies fails. Should the English form gain the control, the reverse check
            // below reports it.
            for (int id : skip->second) EXPECT_EQ(expected.erase(id), 1u) << "control " << id << " left out";
        }
        const std::map<int, int> got = kinds(*english);
        for (const auto& [id, kind] : expected) {
            const auto it = got.find(id);
            // Recorded and passed over, so one run lists all the controls missing from the form.
            if (it == got.end()) {
                ADD_FAILURE() << "control " << id << " missing from the English form";
                continue;
            }
            EXPECT_EQ(it->second, kind) << "control " << id << " of another kind";
        }
        // The reverse direction: together with the loop above it makes the two sets of ids equal,
        // apart from the listed exceptions.
        for (const auto& [id, kind] : got) EXPECT_TRUE(expected.count(id)) << "control " << id << " only in English";
        // The size is compared because both forms are expected to take up the same space.
        EXPECT_EQ(english->cx, japanese->second->cx);
        EXPECT_EQ(english->cy, japanese->second->cy);
        // An ASSERT, because IsAscii reads through the pointer.
        ASSERT_NE(english->caption, nullptr);
        EXPECT_TRUE(IsAscii(english->caption)) << english->caption;
    }
    // Names the translated dialogs exactly. A new English template has to be added here, and a
    // loop that found none would fail at this point.
    EXPECT_EQ(pairs, (std::set<int>{IDD_SAFETY_DEVICE, IDD_SELECT_MAP}));
}

}  // namespace
