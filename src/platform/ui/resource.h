// Resource formats: menus, dialog templates, toolbars and strings as plain data tables.
// Program code (src/resources) writes aggregate arrays of these records and registers them once at
// start-up; the layer builds menus and dialogs from them. Texts are CP932.
//
// Menu example:
//   const plat::MenuItemResource kMainMenuJa[] = {
//       {plat::MR_POPUP, 0, "ファイル(&F)"},
//         {plat::MR_ITEM, 40026, "ダイヤデータを開く(&O)..."},
//         {plat::MR_SEPARATOR},
//         {plat::MR_ITEM, 40073, "終了(&X)"},
//       {plat::MR_END},
//   };
// Dialog example (coordinates in dialog units, as the templates of the original platform):
//   const plat::ControlResource kTimeControls[] = {
//       {plat::CR_STATIC, -1, "時", 7, 9, 20, 8},
//       {plat::CR_EDIT, 1007, "", 30, 7, 24, 14, plat::CS_NUMBER},
//       {plat::CR_DEFPUSHBUTTON, 1, "OK", 120, 7, 50, 14},
//       {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 120, 24, 50, 14},
//   };
//   const plat::DialogResource kTimeDialog = {107, plat::LANG_ID_JAPANESE, "時刻の設定", 180, 60,
//       kTimeControls, std::size(kTimeControls)};
#pragma once
#include <cstddef>
#include <string>

namespace plat {

// ---- menus ----------------------------------------------------------------------------------

enum MenuRecordKind : unsigned char {
    MR_ITEM,       // a command item: id, text, flags (MF_GRAYED, MF_CHECKED)
    MR_SEPARATOR,  // a separator line
    MR_POPUP,      // opens a sub-menu with the text; the items up to its MR_END belong to it
    MR_END,        // closes the innermost open MR_POPUP
};

struct MenuItemResource {
    MenuRecordKind kind = MR_ITEM;
    int id = 0;
    const char* text = nullptr;
    unsigned flags = 0;
};

struct MenuResource {
    int id = 0;
    unsigned language = 0;  // LANG_ID_JAPANESE or LANG_ID_ENGLISH
    const MenuItemResource* items = nullptr;
    std::size_t count = 0;
};

// ---- dialog templates -----------------------------------------------------------------------

enum ControlKind : unsigned char {
    CR_STATIC,         // text label (CS_CENTER, CS_RIGHT, CS_SUNKEN)
    CR_GROUPBOX,       // framed group with a title
    CR_PUSHBUTTON,     // push button; BN_CLICKED
    CR_DEFPUSHBUTTON,  // the default push button (Enter)
    CR_CHECKBOX,       // automatic check box; BN_CLICKED
    CR_RADIO,          // automatic radio button; consecutive radios form a group (CS_GROUP starts one)
    CR_EDIT,           // edit field (CS_MULTILINE, CS_READONLY, CS_NUMBER, CS_PASSWORD); EN_CHANGE
    CR_DROPLIST,       // drop-down list without edit (CS_SORT); CBN_SELCHANGE
    CR_COMBO,          // editable drop-down (CS_SORT); CBN_SELCHANGE, CBN_EDITCHANGE
    CR_LISTBOX,        // list box (CS_SORT, CS_MULTISEL, CS_EXTENDEDSEL, CS_HSCROLL); LBN_SELCHANGE, LBN_DBLCLK
    CR_LISTCTRL,       // list with columns (report view, CS_FULLROWSELECT); NM_CLICK, NM_DBLCLK, LVN_ITEMCHANGED
    CR_BITMAP,         // static that shows a bitmap given at run time
    CR_OWNERDRAW,      // static painted by the dialog's OnDrawItem
};

// Control styles (CS_*).
constexpr unsigned CS_GROUP = 0x0001;          // radio: starts a new group
constexpr unsigned CS_DISABLED = 0x0002;
constexpr unsigned CS_HIDDEN = 0x0004;
constexpr unsigned CS_SORT = 0x0008;           // list box and combo boxes
constexpr unsigned CS_MULTISEL = 0x0010;       // list box: every click toggles
constexpr unsigned CS_EXTENDEDSEL = 0x0020;    // list box: Shift/Ctrl selection
constexpr unsigned CS_HSCROLL = 0x0040;        // list box: horizontal scroll bar
constexpr unsigned CS_MULTILINE = 0x0080;      // edit
constexpr unsigned CS_READONLY = 0x0100;       // edit
constexpr unsigned CS_NUMBER = 0x0200;         // edit: digits only
constexpr unsigned CS_PASSWORD = 0x0400;       // edit
constexpr unsigned CS_CENTER = 0x0800;         // static text alignment
constexpr unsigned CS_RIGHT = 0x1000;          // static text alignment
constexpr unsigned CS_SUNKEN = 0x2000;         // static / bitmap / owner-draw: sunken frame
constexpr unsigned CS_FULLROWSELECT = 0x4000;  // list control
constexpr unsigned CS_VSCROLL = 0x8000;        // multi-line edit: vertical scroll bar
constexpr unsigned CS_WANTRETURN = 0x10000;    // multi-line edit: Enter is a line break

struct ControlResource {
    ControlKind kind = CR_STATIC;
    int id = -1;  // -1 for labels that are never addressed
    const char* text = nullptr;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units; cx or cy 0 = natural size
    unsigned style = 0;
};

struct DialogResource {
    int id = 0;
    unsigned language = 0;  // LANG_ID_JAPANESE or LANG_ID_ENGLISH
    const char* caption = nullptr;
    short cx = 0, cy = 0;  // client size in dialog units; 0 = fit the controls
    const ControlResource* controls = nullptr;
    std::size_t count = 0;
    int menuId = 0;  // menu resource shown as the dialog's menu bar, 0 none
};

// ---- toolbars ------------------------------------------------------------------------------

struct ToolbarButtonResource {
    int id = 0;                    // command id; 0 = separator
    const char* text = nullptr;    // short button text
    const char* tip = nullptr;     // tool tip, may be null
    const char* image = nullptr;   // optional image file (CP932 path, program-relative), may be null
};

struct ToolbarResource {
    int id = 0;
    const ToolbarButtonResource* buttons = nullptr;
    std::size_t count = 0;
};

// ---- strings -------------------------------------------------------------------------------

struct StringResource {
    int id = 0;
    unsigned language = 0;
    const char* text = nullptr;
};

// ---- registration --------------------------------------------------------------------------
// Tables are kept by pointer: they must be static data. Registering a table again with the same
// (id, language) replaces the earlier one.
void RegisterMenus(const MenuResource* menus, std::size_t count);
void RegisterDialogs(const DialogResource* dialogs, std::size_t count);
void RegisterToolbars(const ToolbarResource* toolbars, std::size_t count);
void RegisterStrings(const StringResource* strings, std::size_t count);

// Lookups choose the variant of the resource language (SetResourceLanguage), falling back to the
// other language when only one exists. Null when no table has the id.
const MenuResource* FindMenuResource(int id);
const DialogResource* FindDialogResource(int id);
const ToolbarResource* FindToolbarResource(int id);

// The text of a string resource; empty when missing.
std::string LoadString(int id);

// The language of the resources that are loaded from now on (LANG_ID_JAPANESE or LANG_ID_ENGLISH).
void SetResourceLanguage(unsigned languageId);
unsigned GetResourceLanguage();

}  // namespace plat
