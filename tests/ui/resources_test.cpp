// The program's resource tables: well formed, loadable through the window layer in both
// languages, and the English variants in step with the Japanese ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui_types.h"
#include "resources/command_ids.h"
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
const std::set<int> kJapaneseOnlyCommands = {ID_FILE_IMPORT_WINDIA};

std::map<std::pair<int, unsigned>, const MenuResource*> MenusByIdAndLanguage() {
    std::map<std::pair<int, unsigned>, const MenuResource*> menus;
    for (const res::MenuTable& t : res::AllMenuTables())
        for (std::size_t i = 0; i < t.count; ++i) {
            const MenuResource& m = t.items[i];
            EXPECT_TRUE(menus.emplace(std::make_pair(m.id, m.language), &m).second)
                << "menu " << m.id << " language " << m.language << " defined twice";
        }
    return menus;
}

bool IsAscii(const char* text) {
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

struct Record {
    int kind, id, flags, depth;
    bool operator==(const Record& o) const {
        return kind == o.kind && id == o.id && flags == o.flags && depth == o.depth;
    }
};

// The records without their texts, each with its popup depth; skipped commands left out.
std::vector<Record> Shape(const MenuResource& m, const std::set<int>& skip = {}) {
    std::vector<Record> shape;
    int depth = 0;
    for (std::size_t i = 0; i < m.count; ++i) {
        const MenuItemResource& r = m.items[i];
        if (r.kind == plat::MR_END) --depth;
        if (!(r.kind == plat::MR_ITEM && skip.count(r.id)))
            shape.push_back({r.kind, r.id, static_cast<int>(r.flags), depth});
        if (r.kind == plat::MR_POPUP) ++depth;
    }
    return shape;
}

std::string Describe(const Record& r) {
    static const char* const kKinds[] = {"item", "separator", "popup", "end"};
    return std::string(kKinds[r.kind]) + " " + std::to_string(r.id) + " flags " + std::to_string(r.flags) +
           " depth " + std::to_string(r.depth);
}

// The first record where two shapes differ, "" when they are the same.
std::string FirstDifference(const std::vector<Record>& a, const std::vector<Record>& b) {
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
    int pos = 0;
    for (; r < end && r->kind != plat::MR_END; ++pos) {
        const unsigned at = static_cast<unsigned>(pos);
        SCOPED_TRACE(where + " position " + std::to_string(pos));
        if (r->kind == plat::MR_SEPARATOR) {
            EXPECT_EQ(0, menu.GetMenuItemID(pos));
            ++r;
        } else if (r->kind == plat::MR_ITEM) {
            EXPECT_EQ(r->id, menu.GetMenuItemID(pos));
            EXPECT_EQ(r->text, menu.GetMenuString(at, plat::MF_BYPOSITION));
            EXPECT_EQ(static_cast<int>(r->flags & plat::MF_GRAYED),
                      menu.GetMenuState(at, plat::MF_BYPOSITION) & static_cast<int>(plat::MF_GRAYED));
            ++r;
        } else {
            EXPECT_EQ(-1, menu.GetMenuItemID(pos));
            EXPECT_EQ(r->text, menu.GetMenuString(at, plat::MF_BYPOSITION));
            plat::Menu* sub = menu.GetSubMenu(pos);
            ++r;
            if (!sub) {
                ADD_FAILURE() << "no sub-menu";
                return;
            }
            ExpectLevel(*sub, r, end, where + "/" + std::to_string(pos));
            if (r < end) ++r;  // its MR_END
        }
    }
    EXPECT_EQ(pos, menu.GetMenuItemCount()) << where;
}

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousLanguage_ = plat::GetResourceLanguage();
        plat::SetResourceLanguage(LANG_ID_JAPANESE);
        res::RegisterResources();
    }
    void TearDown() override {
        plat::SetResourceLanguage(previousLanguage_);
        res::RegisterResources();
    }

private:
    unsigned previousLanguage_ = 0;
};

TEST_F(ResourcesTest, MenuTablesAreWellFormed) {
    for (const auto& [key, menu] : MenusByIdAndLanguage()) {
        SCOPED_TRACE("menu " + std::to_string(key.first) + " language " + std::to_string(key.second));
        ASSERT_GT(menu->count, 0u);
        int depth = 0;
        std::set<int> ids;
        for (std::size_t i = 0; i < menu->count; ++i) {
            const MenuItemResource& r = menu->items[i];
            SCOPED_TRACE("record " + std::to_string(i));
            switch (r.kind) {
                case plat::MR_POPUP:
                    ASSERT_NE(nullptr, r.text);
                    ASSERT_LT(i + 1, menu->count);
                    EXPECT_NE(plat::MR_END, menu->items[i + 1].kind) << "empty popup";
                    ++depth;
                    break;
                case plat::MR_END:
                    --depth;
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
            if (key.second == LANG_ID_ENGLISH && r.text) {
                EXPECT_TRUE(IsAscii(r.text)) << r.text;
            }
        }
        EXPECT_EQ(0, depth) << "popup not closed";
    }
}

TEST_F(ResourcesTest, EveryJapaneseMenuHasAnEnglishTwinOfTheSameShape) {
    const auto menus = MenusByIdAndLanguage();
    for (const auto& [key, menu] : menus) {
        const int id = key.first;
        SCOPED_TRACE("menu " + std::to_string(id));
        if (key.second == LANG_ID_ENGLISH) {
            EXPECT_TRUE(menus.count({id, LANG_ID_JAPANESE})) << "English menu without a Japanese one";
            continue;
        }
        ASSERT_EQ(LANG_ID_JAPANESE, key.second);
        auto en = menus.find({id, LANG_ID_ENGLISH});
        if (kJapaneseOnlyMenus.count(id)) {
            EXPECT_EQ(menus.end(), en);
            continue;
        }
        ASSERT_NE(menus.end(), en) << "no English variant";
        EXPECT_EQ("", FirstDifference(Shape(*menu, kJapaneseOnlyCommands), Shape(*en->second)));
    }
}

TEST_F(ResourcesTest, EveryMenuLoadsThroughTheLayerInEitherLanguage) {
    const auto menus = MenusByIdAndLanguage();
    std::set<int> ids;
    for (const auto& entry : menus) ids.insert(entry.first.first);
    for (unsigned language : {LANG_ID_JAPANESE, LANG_ID_ENGLISH}) {
        plat::SetResourceLanguage(language);
        for (int id : ids) {
            auto variant = menus.find({id, language});
            const MenuResource* expected =
                variant != menus.end() ? variant->second : menus.at({id, LANG_ID_JAPANESE});
            const std::string where = "menu " + std::to_string(id) + " language " + std::to_string(language);
            std::unique_ptr<plat::Menu> loaded = plat::Menu::LoadMenu(id);
            ASSERT_NE(nullptr, loaded) << where;
            const MenuItemResource* r = expected->items;
            ExpectLevel(*loaded, r, expected->items + expected->count, where);
            EXPECT_EQ(expected->items + expected->count, r) << where << ": records left over";
        }
    }
}

TEST_F(ResourcesTest, StringTableInBothLanguagesAndThroughTheLayer) {
    EXPECT_STREQ("鉄道運行管理シミュレータ「ヴェルモラ」", res::StringText(IDS_PRODUCT_TITLE, res::kLanguageJapanese));
    EXPECT_STREQ("Railway Traffic Control Simulator \"Velmora\"",
                 res::StringText(IDS_PRODUCT_TITLE, res::kLanguageEnglish));
    EXPECT_STREQ("「ヴェルモラ」", res::StringText(IDS_SHORT_NAME, res::kLanguageJapanese));
    EXPECT_STREQ("\"Velmora\"", res::StringText(IDS_SHORT_NAME, res::kLanguageEnglish));
    EXPECT_STREQ("", res::StringText(13, res::kLanguageJapanese));
    EXPECT_STREQ("", res::StringText(0, res::kLanguageEnglish));
    // Any language other than English reads the Japanese texts.
    EXPECT_STREQ(res::StringText(IDS_BOARD_WINDOW, res::kLanguageJapanese), res::StringText(IDS_BOARD_WINDOW, 0));

    const int ids[] = {IDS_MESSAGE_WINDOW,        IDS_TIMETABLE_WINDOW,       IDS_DIAGRAM_WINDOW, IDS_DIA_EDIT_WINDOW,
                       IDS_BOARD_WINDOW,          IDS_TRAIN_INFO_WINDOW,      IDS_STATUS_WINDOW,  IDS_PASSENGER_EDIT_WINDOW,
                       IDS_PASSENGER_GRAPH_WINDOW, IDS_LOG_WINDOW,            IDS_OPERATION_WINDOW, IDS_PRODUCT_TITLE,
                       IDS_SHORT_NAME};
    for (int id : ids) {
        SCOPED_TRACE("string " + std::to_string(id));
        const std::string ja = res::StringText(id, res::kLanguageJapanese);
        const std::string en = res::StringText(id, res::kLanguageEnglish);
        EXPECT_FALSE(ja.empty());
        EXPECT_FALSE(IsAscii(ja.c_str()));
        EXPECT_FALSE(en.empty());
        EXPECT_TRUE(IsAscii(en.c_str()));
        plat::SetResourceLanguage(LANG_ID_JAPANESE);
        EXPECT_EQ(ja, plat::LoadString(id));
        plat::SetResourceLanguage(LANG_ID_ENGLISH);
        EXPECT_EQ(en, plat::LoadString(id));
    }
}

TEST_F(ResourcesTest, ToolbarsMatchAcrossLanguagesAndFollowTheRegisteredLanguage) {
    const res::ToolbarTable ja = res::Toolbars(LANG_ID_JAPANESE);
    const res::ToolbarTable en = res::Toolbars(LANG_ID_ENGLISH);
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
            if (a.buttons[i].id == 0) continue;
            EXPECT_TRUE(ids.insert(a.buttons[i].id).second) << "command " << a.buttons[i].id << " twice";
            ASSERT_NE(nullptr, a.buttons[i].text);
            ASSERT_NE(nullptr, b.buttons[i].text);
            EXPECT_STRNE("", a.buttons[i].text);
            EXPECT_TRUE(IsAscii(b.buttons[i].text)) << b.buttons[i].text;
            if (b.buttons[i].tip) {
                EXPECT_TRUE(IsAscii(b.buttons[i].tip)) << b.buttons[i].tip;
            }
        }
    }
    // The layer keeps one toolbar per id: registering again switches the texts.
    plat::SetResourceLanguage(LANG_ID_ENGLISH);
    res::RegisterResources();
    const plat::ToolbarResource* panel = plat::FindToolbarResource(IDR_PANEL_TOOLBAR);
    ASSERT_NE(nullptr, panel);
    EXPECT_STREQ("Start", panel->buttons[0].text);
    plat::SetResourceLanguage(LANG_ID_JAPANESE);
    res::RegisterResources();
    panel = plat::FindToolbarResource(IDR_PANEL_TOOLBAR);
    ASSERT_NE(nullptr, panel);
    EXPECT_STREQ("スタート", panel->buttons[0].text);
}

// The letter after a single '&' of a label, upper-cased; 0 for none.
char Mnemonic(const char* text) {
    for (const char* c = text; c && *c; ++c) {
        if (*c != '&') continue;
        if (c[1] == '&') {
            ++c;
            continue;
        }
        const unsigned char m = static_cast<unsigned char>(c[1]);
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
        std::vector<std::map<char, std::string>> levels(1);
        for (std::size_t i = 0; i < menu->count; ++i) {
            const MenuItemResource& r = menu->items[i];
            if (r.kind == plat::MR_END) {
                if (levels.size() > 1) levels.pop_back();
                continue;
            }
            if (r.kind == plat::MR_SEPARATOR) continue;
            if (const char m = Mnemonic(r.text)) {
                auto [at, fresh] = levels.back().emplace(m, r.text);
                EXPECT_TRUE(fresh) << "menu " << key.first << ": '" << m << "' in \"" << at->second << "\" and \""
                                   << r.text << "\"";
            }
            if (r.kind == plat::MR_POPUP) levels.emplace_back();
        }
    }
    int dialogsWithMenus = 0;
    for (const res::DialogTable& table : res::AllDialogTables())
        for (std::size_t k = 0; k < table.count; ++k) {
            const plat::DialogResource& d = table.items[k];
            if (!d.menuId) continue;
            ++dialogsWithMenus;
            std::map<char, std::string> controls;
            for (std::size_t c = 0; c < d.count; ++c)
                if (const char m = Mnemonic(d.controls[c].text)) controls.emplace(m, d.controls[c].text);
            for (unsigned language : {LANG_ID_JAPANESE, LANG_ID_ENGLISH}) {
                plat::SetResourceLanguage(language);
                if (plat::FindDialogResource(d.id) != &d) continue;  // the other language's twin is shown
                const auto menu = menus.find({d.menuId, language});
                if (menu == menus.end()) continue;
                int depth = 0;
                for (std::size_t i = 0; i < menu->second->count; ++i) {
                    const MenuItemResource& r = menu->second->items[i];
                    if (r.kind == plat::MR_END) --depth;
                    if (r.kind != plat::MR_POPUP || depth++ != 0) continue;
                    const auto clash = controls.find(Mnemonic(r.text));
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
            ASSERT_NE(nullptr, d);
            EXPECT_EQ(LANG_ID_JAPANESE, d->language);  // Japanese only, also for English
        }
        const plat::DialogResource* d = plat::FindDialogResource(id);
        std::set<int> ids;
        for (std::size_t i = 0; i < d->count; ++i) {
            if (d->controls[i].id == -1) continue;
            EXPECT_TRUE(ids.insert(d->controls[i].id).second) << "control " << d->controls[i].id << " twice";
        }
        EXPECT_TRUE(ids.count(1) && ids.count(2)) << "OK and Cancel";
    }
}

}  // namespace
