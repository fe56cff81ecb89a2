// Menus: menu bars loaded from menu resources and popup menus built at run time. Qt-free.
// Items are addressed by command id (MF_BYCOMMAND, searched through sub-menus) or by position
// (MF_BYPOSITION). Texts are CP932; "&" marks the access key and "\t" starts the key text.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ui_types.h"

namespace plat {

class Window;
struct MenuImpl;

class Menu {
public:
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // A menu of the resource in the resource language; null when there is none.
    static std::unique_ptr<Menu> LoadMenu(int resourceId);
    static std::unique_ptr<Menu> CreateMenu();
    static std::unique_ptr<Menu> CreatePopupMenu();

    int GetMenuItemCount() const;
    // Command id at a position; -1 for a sub-menu or a bad position, 0 for a separator.
    int GetMenuItemID(int pos) const;
    Menu* GetSubMenu(int pos) const;  // owned by this menu

    // flags: MF_STRING or MF_SEPARATOR, with MF_GRAYED / MF_DISABLED / MF_CHECKED.
    // pos -1 appends; MF_BYCOMMAND inserts before the item with that id.
    bool InsertMenu(int pos, unsigned flags, int id, const std::string& text);
    bool AppendMenu(unsigned flags, int id, const std::string& text);
    // A sub-menu; this menu takes it over.
    bool InsertPopup(int pos, std::unique_ptr<Menu> popup, const std::string& text, unsigned flags = 0);
    bool AppendPopup(std::unique_ptr<Menu> popup, const std::string& text);

    // Previous state (MF_CHECKED / MF_UNCHECKED, MF_GRAYED / MF_ENABLED) or -1 when not found.
    int CheckMenuItem(unsigned item, unsigned flags);
    int EnableMenuItem(unsigned item, unsigned flags);
    // Every command item of this menu and of its sub-menus available.
    void EnableAllCommands();
    bool SetMenuItemText(unsigned item, unsigned flags, const std::string& text);
    std::string GetMenuString(unsigned item, unsigned flags) const;
    int GetMenuState(unsigned item, unsigned flags) const;  // -1 when not found
    bool RemoveMenu(unsigned item, unsigned flags);  // removes (and deletes) the item
    bool DeleteMenu(unsigned item, unsigned flags) { return RemoveMenu(item, flags); }

    // Shows the menu at a screen point. Without TPM_RETURNCMD the chosen command is posted to the
    // owner's OnCommand and the result is nonzero when the menu was shown; with it the command id
    // is returned (0 for none) and nothing is posted.
    int TrackPopupMenu(unsigned flags, int x, int y, Window* owner);

    // Tests: while set, TrackPopupMenu asks this function for the command instead of showing
    // the menu (0 = dismissed). OnInitMenuPopup still runs first.
    static void SetPopupResponder(std::function<int(Menu& menu, Point at)> responder);

    MenuImpl* Impl() const { return impl_.get(); }

private:
    Menu();
    friend struct MenuImpl;
    std::unique_ptr<MenuImpl> impl_;
};

}  // namespace plat
