// Menus of the operation views: track panel, train orders, board window, passenger windows.
// The passenger edit window's menu exists in Japanese only.
#include <iterator>

#include "resources/command_ids.h"
#include "resources/menu_records.h"
#include "resources/resource_ids.h"
#include "resources/resource_tables.h"

namespace res {

namespace {

using namespace menu_records;

// ---- track panel ----------------------------------------------------------------------------

const plat::MenuItemResource kPanelJa[] = {
    {POPUP, 0, "編集(&E)"},
        {ITEM, ID_PANEL_AUTO_ROW, "表示位置自動修正"},
        {ITEM, ID_PANEL_CLEAR_ROW, "表示位置初期化"},
        {ITEM, ID_PANEL_ADJUST_SPAN, "表示間隔自動修正"},
        {SEP},
        {ITEM, ID_PANEL_ROW_PAUSE, "表示区切り変更"},
        {ITEM, ID_PANEL_ROW_POSITION, "表示位置変更"},
        {SEP},
        {ITEM, ID_PANEL_RAIL_INFORMATION, "線路情報"},
    {END},
    {POPUP, 0, "拡大・縮小(&Z)"},
        {ITEM, ID_PANEL_ZOOM_X_IN_LARGE, "横拡大－大"},
        {ITEM, ID_PANEL_ZOOM_X_IN_SMALL, "横拡大－小"},
        {ITEM, ID_PANEL_ZOOM_X_OUT_SMALL, "横縮小－小"},
        {ITEM, ID_PANEL_ZOOM_X_OUT_LARGE, "横縮小－大"},
        {SEP},
        {ITEM, ID_PANEL_ZOOM_Y_IN_LARGE, "縦拡大－大"},
        {ITEM, ID_PANEL_ZOOM_Y_IN_SMALL, "縦拡大－小"},
        {ITEM, ID_PANEL_ZOOM_Y_OUT_SMALL, "縦縮小－小"},
        {ITEM, ID_PANEL_ZOOM_Y_OUT_LARGE, "縦縮小－大"},
    {END},
    {POPUP, 0, "表示(&V)"},
        {POPUP, 0, "列車種別表示"},
            {ITEM, ID_PANEL_VIEW_TYPE_NONE, "なし"},
            {ITEM, ID_PANEL_VIEW_TYPE_ONE_LETTER, "一文字名称"},
            {ITEM, ID_PANEL_VIEW_TYPE_BRIEF, "略記名称"},
            {ITEM, ID_PANEL_VIEW_TYPE_FULL, "完全名称"},
        {END},
        {POPUP, 0, "行先表示"},
            {ITEM, ID_PANEL_VIEW_FOR_NONE, "なし"},
            {ITEM, ID_PANEL_VIEW_FOR_ONE_LETTER, "一文字名称"},
            {ITEM, ID_PANEL_VIEW_FOR_BRIEF, "略記名称"},
            {ITEM, ID_PANEL_VIEW_FOR_FULL, "完全名称"},
        {END},
        {SEP},
        {ITEM, ID_PANEL_SMART_VIEW, "簡易表示"},
        {ITEM, ID_PANEL_TRACK_VIEW, "軌道回路単位表示"},
        {POPUP, 0, "線路表示色"},
            {ITEM, ID_PANEL_RAIL_VIEW_ASPECT_LIMIT, "信号現示＋制限"},
            {ITEM, ID_PANEL_RAIL_VIEW_ASPECT, "信号現示"},
            {ITEM, ID_PANEL_RAIL_VIEW_OCCUPANCY, "短絡軌道回路"},
        {END},
        {SEP},
        {ITEM, ID_PANEL_ROUTE_VIEW, "乗車列車進路表示"},
        {ITEM, ID_PANEL_BOARD_VIEW, "列番強調表示－乗車列車"},
        {ITEM, ID_PANEL_FLATTERY_VIEW, "列番強調表示－追従列車"},
        {SEP},
        {POPUP, 0, "継電連動装置表示"},
            {ITEM, ID_PANEL_INTER_VIEW_NONE, "なし"},
            {ITEM, ID_PANEL_INTER_VIEW_MAIN, "主要"},
            {ITEM, ID_PANEL_INTER_VIEW_FULL, "完全"},
        {END},
        {ITEM, ID_PANEL_SPEED_ASPECT_VIEW, "速度現示表示", plat::MF_GRAYED},
        {ITEM, ID_PANEL_VIEW_IMAGE16, "列車アイコン表示"},
        {POPUP, 0, "時計表示"},
            {ITEM, ID_PANEL_CLOCK_NONE, "なし"},
            {ITEM, ID_PANEL_CLOCK_TOP_LEFT, "左上"},
            {ITEM, ID_PANEL_CLOCK_TOP_RIGHT, "右上"},
            {ITEM, ID_PANEL_CLOCK_BOTTOM_LEFT, "左下"},
            {ITEM, ID_PANEL_CLOCK_BOTTOM_RIGHT, "右下"},
        {END},
        {SEP},
        {ITEM, ID_PANEL_FONT_SETTING, "フォント設定"},
        {ITEM, ID_PANEL_TOOLBAR, "ツールバー表示"},
    {END},
    {POPUP, 0, "シミュレート(&S)"},
        {ITEM, ID_PANEL_FAST_SIMULATION, "高速シミュレート"},
    {END},
    {POPUP, 0, "ウインドウ(&W)"},
        {ITEM, ID_PANEL_NEW_WINDOW, "新規ウインドウ"},
        {ITEM, ID_PANEL_CLOSE, "閉じる"},
        {ITEM, ID_PANEL_NEXT_WINDOW, "ウインドウ切替"},
        {SEP},
        // Texts are replaced by the panels' captions once the panels exist.
        {ITEM, ID_PANEL_WINDOW_FIRST + 0, "ウインドウ00"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 1, "ウインドウ01"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 2, "ウインドウ02"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 3, "ウインドウ03"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 4, "ウインドウ04"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 5, "ウインドウ05"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 6, "ウインドウ06"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 7, "ウインドウ07"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 8, "ウインドウ08"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 9, "ウインドウ09"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 10, "ウインドウ10"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 11, "ウインドウ11"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 12, "ウインドウ12"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 13, "ウインドウ13"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 14, "ウインドウ14"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 15, "ウインドウ15"},
    {END},
};

// A menu is a flat list in which POPUP opens a level and END closes the innermost open one; the
// indentation is only for the reader. A missing END would pull the following menus into the one
// before. Popups have id 0, so they can be found by position only, and separators count: under
// View, Rail Color is at 5. Order, ids and Alt letters of the top menus match kPanelJa. The window
// entries take sixteen consecutive ids, so id minus ID_PANEL_WINDOW_FIRST gives the index, 0 to
// 15.
const plat::MenuItemResource kPanelEn[] = {
    {POPUP, 0, "&Edit"},
        {ITEM, ID_PANEL_AUTO_ROW, "Auto Row Layout"},
        {ITEM, ID_PANEL_CLEAR_ROW, "Clear Row Layout"},
        {ITEM, ID_PANEL_ADJUST_SPAN, "Auto Row Spacing"},
        {SEP},
        {ITEM, ID_PANEL_ROW_PAUSE, "Edit Row Breaks"},
        {ITEM, ID_PANEL_ROW_POSITION, "Edit Row Positions"},
        {SEP},
        {ITEM, ID_PANEL_RAIL_INFORMATION, "Rail Information"},
    {END},
    {POPUP, 0, "&Zoom"},
        {ITEM, ID_PANEL_ZOOM_X_IN_LARGE, "Horizontal Zoom In (Large)"},
        {ITEM, ID_PANEL_ZOOM_X_IN_SMALL, "Horizontal Zoom In (Small)"},
        {ITEM, ID_PANEL_ZOOM_X_OUT_SMALL, "Horizontal Zoom Out (Small)"},
        {ITEM, ID_PANEL_ZOOM_X_OUT_LARGE, "Horizontal Zoom Out (Large)"},
        {SEP},
        {ITEM, ID_PANEL_ZOOM_Y_IN_LARGE, "Vertical Zoom In (Large)"},
        {ITEM, ID_PANEL_ZOOM_Y_IN_SMALL, "Vertical Zoom In (Small)"},
        {ITEM, ID_PANEL_ZOOM_Y_OUT_SMALL, "Vertical Zoom Out (Small)"},
        {ITEM, ID_PANEL_ZOOM_Y_OUT_LARGE, "Vertical Zoom Out (Large)"},
    {END},
    {POPUP, 0, "&View"},
        {POPUP, 0, "Train Type"},
            {ITEM, ID_PANEL_VIEW_TYPE_NONE, "None"},
            {ITEM, ID_PANEL_VIEW_TYPE_ONE_LETTER, "One-Letter Name"},
            {ITEM, ID_PANEL_VIEW_TYPE_BRIEF, "Short Name"},
            {ITEM, ID_PANEL_VIEW_TYPE_FULL, "Full Name"},
        {END},
        {POPUP, 0, "Destination"},
            {ITEM, ID_PANEL_VIEW_FOR_NONE, "None"},
            {ITEM, ID_PANEL_VIEW_FOR_ONE_LETTER, "One-Letter Name"},
            {ITEM, ID_PANEL_VIEW_FOR_BRIEF, "Short Name"},
            {ITEM, ID_PANEL_VIEW_FOR_FULL, "Full Name"},
        {END},
        {SEP},
        {ITEM, ID_PANEL_SMART_VIEW, "Simple View"},
        {ITEM, ID_PANEL_TRACK_VIEW, "Track Circuit View"},
        {POPUP, 0, "Rail Color"},
            {ITEM, ID_PANEL_RAIL_VIEW_ASPECT_LIMIT, "Signal Aspect and Limit"},
            {ITEM, ID_PANEL_RAIL_VIEW_ASPECT, "Signal Aspect"},
            {ITEM, ID_PANEL_RAIL_VIEW_OCCUPANCY, "Occupied Track Circuits"},
        {END},
        {SEP},
        {ITEM, ID_PANEL_ROUTE_VIEW, "Route of Boarded Train"},
        {ITEM, ID_PANEL_BOARD_VIEW, "Highlight Boarded Train"},
        {ITEM, ID_PANEL_FLATTERY_VIEW, "Highlight Followed Train"},
        {SEP},
        {POPUP, 0, "Interlocking"},
            {ITEM, ID_PANEL_INTER_VIEW_NONE, "None"},
            {ITEM, ID_PANEL_INTER_VIEW_MAIN, "Main"},
            {ITEM, ID_PANEL_INTER_VIEW_FULL, "Full"},
        {END},
        {ITEM, ID_PANEL_SPEED_ASPECT_VIEW, "Speed Aspect", plat::MF_GRAYED},
        {ITEM, ID_PANEL_VIEW_IMAGE16, "Train Icons"},
        {POPUP, 0, "Clock"},
            {ITEM, ID_PANEL_CLOCK_NONE, "None"},
            {ITEM, ID_PANEL_CLOCK_TOP_LEFT, "Top Left"},
            {ITEM, ID_PANEL_CLOCK_TOP_RIGHT, "Top Right"},
            {ITEM, ID_PANEL_CLOCK_BOTTOM_LEFT, "Bottom Left"},
            {ITEM, ID_PANEL_CLOCK_BOTTOM_RIGHT, "Bottom Right"},
        {END},
        {SEP},
        {ITEM, ID_PANEL_FONT_SETTING, "Font Setting"},
        {ITEM, ID_PANEL_TOOLBAR, "Toolbar"},
    {END},
    {POPUP, 0, "&Simulation"},
        {ITEM, ID_PANEL_FAST_SIMULATION, "Fast Simulation"},
    {END},
    {POPUP, 0, "&Window"},
        {ITEM, ID_PANEL_NEW_WINDOW, "New Window"},
        {ITEM, ID_PANEL_CLOSE, "Close"},
        {ITEM, ID_PANEL_NEXT_WINDOW, "Switch Window"},
        {SEP},
        {ITEM, ID_PANEL_WINDOW_FIRST + 0, "Window 00"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 1, "Window 01"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 2, "Window 02"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 3, "Window 03"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 4, "Window 04"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 5, "Window 05"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 6, "Window 06"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 7, "Window 07"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 8, "Window 08"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 9, "Window 09"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 10, "Window 10"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 11, "Window 11"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 12, "Window 12"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 13, "Window 13"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 14, "Window 14"},
        {ITEM, ID_PANEL_WINDOW_FIRST + 15, "Window 15"},
    {END},
};

// ---- train orders ---------------------------------------------------------------------------
// The order items of the board window's menus (123, 189); the track panel's popup (132) has
// the follow and window items in front of them.

#define VELMORA_ORDER_ITEMS_JA                                                   \
    {ITEM, ID_TRAIN_SUSPEND, "抑止(&S)"},                                        \
    {POPUP, 0, "駅指定抑止"},                                                    \
        {ITEM, ID_TRAIN_SUSPEND_AT_0, "0(&0)"},                                  \
        {ITEM, ID_TRAIN_SUSPEND_AT_1, "1(&1)"},                                  \
        {ITEM, ID_TRAIN_SUSPEND_AT_2, "2(&2)"},                                  \
        {ITEM, ID_TRAIN_SUSPEND_AT_3, "3(&3)"},                                  \
        {ITEM, ID_TRAIN_SUSPEND_AT_4, "4(&4)"},                                  \
    {END},                                                                       \
    {ITEM, ID_TRAIN_NOTICE, "通知運転(&N)"},                                     \
    {ITEM, ID_TRAIN_RESUME, "運転再開(&R)"},                                     \
    {SEP},                                                                       \
    {ITEM, ID_TRAIN_DEPART_NOW, "当駅発車(&0)"},                                 \
    {POPUP, 0, "延発"},                                                          \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 0, "20分"},                          \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 1, "15分"},                          \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 2, "12分"},                          \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 3, "10分"},                          \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 4, "8分"},                           \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 5, "6分"},                           \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 6, "5分"},                           \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 7, "4分"},                           \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 8, "3分"},                           \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 9, "2分"},                           \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 10, "1分"},                          \
    {END},                                                                       \
    {POPUP, 0, "早発"},                                                          \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 0, "20分"},                         \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 1, "15分"},                         \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 2, "12分"},                         \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 3, "10分"},                         \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 4, "8分"},                          \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 5, "6分"},                          \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 6, "5分"},                          \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 7, "4分"},                          \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 8, "3分"},                          \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 9, "2分"},                          \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 10, "1分"},                         \
    {END},                                                                       \
    {SEP},                                                                       \
    {ITEM, ID_TRAIN_FIX_CURRENT_DIAGRAM, "ダイヤ修正(&D)"},                      \
    {ITEM, ID_TRAIN_REPLACE_CURRENT_DIAGRAM, "運用変更(&C)"}

// Has the same ids in the same order as the Japanese macro; only the texts differ. The number
// added to the late and early ids is an index, not minutes: the steps are 20, 15, 12, 10, 8, 6, 5,
// 4, 3, 2 and 1, so index 0 means 20 minutes and index 6 means 5. Both popups use the same steps,
// so one index stands for the same time in each. A step inserted or moved here changes what the
// ids mean and has to be made in both macros, both popups and the code that reads the ids.
#define VELMORA_ORDER_ITEMS_EN                                                   \
    {ITEM, ID_TRAIN_SUSPEND, "Suspend"},                                         \
    {POPUP, 0, "Suspend At"},                                                    \
        {ITEM, ID_TRAIN_SUSPEND_AT_0, "0(&0)"},                                  \
        {ITEM, ID_TRAIN_SUSPEND_AT_1, "1(&1)"},                                  \
        {ITEM, ID_TRAIN_SUSPEND_AT_2, "2(&2)"},                                  \
        {ITEM, ID_TRAIN_SUSPEND_AT_3, "3(&3)"},                                  \
        {ITEM, ID_TRAIN_SUSPEND_AT_4, "4(&4)"},                                  \
    {END},                                                                       \
    {ITEM, ID_TRAIN_NOTICE, "Notice"},                                           \
    {ITEM, ID_TRAIN_RESUME, "Resume"},                                           \
    {SEP},                                                                       \
    {ITEM, ID_TRAIN_DEPART_NOW, "Depart Now"},                                   \
    {POPUP, 0, "Depart Late"},                                                   \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 0, "20 min"},                        \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 1, "15 min"},                        \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 2, "12 min"},                        \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 3, "10 min"},                        \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 4, "8 min"},                         \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 5, "6 min"},                         \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 6, "5 min"},                         \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 7, "4 min"},                         \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 8, "3 min"},                         \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 9, "2 min"},                         \
        {ITEM, ID_TRAIN_DEPART_LATE_FIRST + 10, "1 min"},                        \
    {END},                                                                       \
    {POPUP, 0, "Depart Early"},                                                  \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 0, "20 min"},                       \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 1, "15 min"},                       \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 2, "12 min"},                       \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 3, "10 min"},                       \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 4, "8 min"},                        \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 5, "6 min"},                        \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 6, "5 min"},                        \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 7, "4 min"},                        \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 8, "3 min"},                        \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 9, "2 min"},                        \
        {ITEM, ID_TRAIN_DEPART_EARLY_FIRST + 10, "1 min"},                       \
    {END},                                                                       \
    {SEP},                                                                       \
    {ITEM, ID_TRAIN_FIX_CURRENT_DIAGRAM, "Fix Current Diagram"},                 \
    {ITEM, ID_TRAIN_REPLACE_CURRENT_DIAGRAM, "Replace Current Diagram"}

// The whole menu sits in one outer popup, the form Win32 needs for a context menu: the submenu at
// position 0 is what gets shown. Four records come before the shared orders, three items and a
// separator, so the shared part starts at position 4. The station popup is therefore at 5, the
// late popup at 10 and the early popup at 11. As popups have no id of their own, adding an item in
// front shifts all of these for code that looks them up by position. The macro ends without a
// comma, which is supplied here.
const plat::MenuItemResource kTrainOrderJa[] = {
    {POPUP, 0, "指令"},
        {ITEM, ID_TRAIN_FOLLOW, "自動追従"},
        {ITEM, ID_TRAIN_BOARD_WINDOW, "乗車ウインドウ"},
        {ITEM, ID_TRAIN_INFO_WINDOW, "列車情報ウインドウ"},
        {SEP},
        VELMORA_ORDER_ITEMS_JA,
    {END},
};

// Keeps the same four records in front of the shared orders as kTrainOrderJa, so a submenu has the
// same position in both languages: Suspend At is at 5 in each. An item added to one table only
// would break that match, and code using positions would then open a different submenu depending
// on the language.
const plat::MenuItemResource kTrainOrderEn[] = {
    {POPUP, 0, "Operation"},
        {ITEM, ID_TRAIN_FOLLOW, "Following Drawing"},
        {ITEM, ID_TRAIN_BOARD_WINDOW, "Board Window"},
        {ITEM, ID_TRAIN_INFO_WINDOW, "Train Infomation Window"},
        {SEP},
        VELMORA_ORDER_ITEMS_EN,
    {END},
};

// Despite its name the popup holds one item, a placeholder with an id of its own, so code can find
// it by id without knowing its text or position. It has no MF_GRAYED flag, unlike the speed aspect
// item of the panel menu, so as loaded it can be chosen and sends its id like an ordinary command.
const plat::MenuItemResource kEmptyPopupJa[] = {
    {POPUP, 0, ""},
        {ITEM, ID_EMPTY_POPUP_PLACEHOLDER, "なし"},
    {END},
};

// Uses the same placeholder id as the Japanese table, so code that looks for the item needs no
// regard for the language. The END closes the popup and is a record like the others: this table
// counts three, POPUP, ITEM and END.
const plat::MenuItemResource kEmptyPopupEn[] = {
    {POPUP, 0, ""},
        {ITEM, ID_EMPTY_POPUP_PLACEHOLDER, "None"},
    {END},
};

// ---- board window ---------------------------------------------------------------------------

const plat::MenuItemResource kBoardJa[] = {
    {POPUP, 0, "指令(&O)"},
        VELMORA_ORDER_ITEMS_JA,
    {END},
    {POPUP, 0, "手動(&M)"},
        {ITEM, ID_BOARD_RUN_LEFTWARD, "←方向運転"},
        {ITEM, ID_BOARD_RUN_RIGHTWARD, "→方向運転"},
        {SEP},
        {ITEM, ID_BOARD_MANUAL_STOP, "停止(&S)"},
    {END},
    {POPUP, 0, "表示(&V)"},
        {ITEM, ID_BOARD_METER, "スピードメータ"},
        {ITEM, ID_BOARD_PICTURE, "形式写真"},
        {ITEM, ID_BOARD_DIA_DETAIL, "ダイヤ詳細"},
        {SEP},
        {ITEM, ID_BOARD_FONT_LARGEST, "最大"},
        {ITEM, ID_BOARD_FONT_LARGE, "大"},
        {ITEM, ID_BOARD_FONT_MEDIUM, "中"},
        {ITEM, ID_BOARD_FONT_SMALL, "小"},
        {ITEM, ID_BOARD_FONT_SMALLEST, "最小"},
    {END},
    {ITEM, ID_BOARD_NEXT, "次(&N)"},
    {ITEM, ID_BOARD_PREVIOUS, "前(&B)"},
};

// Next and Back are plain items on the menu bar itself, after the three popups, so choosing them
// sends a command at once instead of opening a list. The table thus ends with an ITEM: END closes
// a popup and does not mark the end of a table, so a reader has to stop at the record count. Bar
// positions are 0 Operation, 1 Manual, 2 View, 3 Next and 4 Back, the same as in kBoardJa. Within
// Operation the shared orders start at position 0.
const plat::MenuItemResource kBoardEn[] = {
    {POPUP, 0, "&Operation"},
        VELMORA_ORDER_ITEMS_EN,
    {END},
    {POPUP, 0, "&Manual"},
        {ITEM, ID_BOARD_RUN_LEFTWARD, "Run Leftward"},
        {ITEM, ID_BOARD_RUN_RIGHTWARD, "Run Rightward"},
        {SEP},
        {ITEM, ID_BOARD_MANUAL_STOP, "&Stop"},
    {END},
    {POPUP, 0, "&View"},
        {ITEM, ID_BOARD_METER, "Speed Meter"},
        {ITEM, ID_BOARD_PICTURE, "Series Photo"},
        {ITEM, ID_BOARD_DIA_DETAIL, "Dia Detail"},
        {SEP},
        {ITEM, ID_BOARD_FONT_LARGEST, "Largest"},
        {ITEM, ID_BOARD_FONT_LARGE, "Large"},
        {ITEM, ID_BOARD_FONT_MEDIUM, "Medium"},
        {ITEM, ID_BOARD_FONT_SMALL, "Small"},
        {ITEM, ID_BOARD_FONT_SMALLEST, "Smallest"},
    {END},
    {ITEM, ID_BOARD_NEXT, "&Next"},
    {ITEM, ID_BOARD_PREVIOUS, "&Back"},
};

// Holds the same orders as the first popup of kBoardJa, wrapped alone so that they can serve as a
// context menu. Nothing comes before the shared part, so the station popup is at position 1 here
// but at 5 in kTrainOrderJa. Code that handles both menus by position has to allow for this
// difference of 4. Because the items come from the macro, an order added there appears in the menu
// bar, in this popup and in the panel's popup together.
const plat::MenuItemResource kBoardPopupJa[] = {
    {POPUP, 0, "指令"},
        VELMORA_ORDER_ITEMS_JA,
    {END},
};

// The English counterpart, with the same positions as kBoardPopupJa. It is the last use of the
// order macros, which are undefined right after it; a further menu built from them has to be
// placed above those lines.
const plat::MenuItemResource kBoardPopupEn[] = {
    {POPUP, 0, "Operation"},
        VELMORA_ORDER_ITEMS_EN,
    {END},
};

#undef VELMORA_ORDER_ITEMS_JA
#undef VELMORA_ORDER_ITEMS_EN

// ---- passenger windows ----------------------------------------------------------------------

const plat::MenuItemResource kPassengerEditJa[] = {
    {ITEM, ID_PEDIT_LEFT, "←"},
    {ITEM, ID_PEDIT_ZOOM_Y_IN, "縦拡大"},
    {ITEM, ID_PEDIT_ZOOM_Y_OUT, "縦縮小"},
    {ITEM, ID_PEDIT_ZOOM_X_IN, "横拡大"},
    {ITEM, ID_PEDIT_ZOOM_X_OUT, "横縮小"},
    {ITEM, ID_PEDIT_RIGHT, "→"},
    {SEP},
    {ITEM, ID_PEDIT_SELECT_STATIONS, "発着駅選択"},
    {SEP},
    {ITEM, ID_PEDIT_COPY, "コピー"},
    {ITEM, ID_PEDIT_PASTE, "貼り付け"},
};

const plat::MenuItemResource kPassengerGraphJa[] = {
    {POPUP, 0, "表示対象(&T)"},
        {ITEM, ID_PGRAPH_NEXT_TARGET, "次(&N)"},
        {ITEM, ID_PGRAPH_PREVIOUS_TARGET, "前(&B)"},
        {SEP},
        {ITEM, ID_PGRAPH_SWITCH_TARGET, "表示対象切替・編集(&S)"},
        {SEP},
        {ITEM, ID_PGRAPH_RESET_LINKS, "駅接続関係再設定(&R)"},
    {END},
    {POPUP, 0, "拡大・縮小(&Z)"},
        {ITEM, ID_PGRAPH_ZOOM_IN, "拡大(&I)     →"},
        {ITEM, ID_PGRAPH_ZOOM_OUT, "縮小(&O)    ←"},
    {END},
};

// Here a tab separates the caption from the key name, which Win32 menus draw in a column of its
// own, so no padding is needed. Right and Left are the arrow keys that the Japanese texts show as
// → and ←: Right zooms in and Left zooms out. The ids, the order and the letters after & are the
// same as in kPassengerGraphJa, Back keeping the B.
const plat::MenuItemResource kPassengerGraphEn[] = {
    {POPUP, 0, "&Target"},
        {ITEM, ID_PGRAPH_NEXT_TARGET, "&Next"},
        {ITEM, ID_PGRAPH_PREVIOUS_TARGET, "&Back"},
        {SEP},
        {ITEM, ID_PGRAPH_SWITCH_TARGET, "&Switch or Edit Target"},
        {SEP},
        {ITEM, ID_PGRAPH_RESET_LINKS, "&Reset Station Links"},
    {END},
    {POPUP, 0, "&Zoom"},
        {ITEM, ID_PGRAPH_ZOOM_IN, "Zoom &In\tRight"},
        {ITEM, ID_PGRAPH_ZOOM_OUT, "Zoom &Out\tLeft"},
    {END},
};

// One row for each menu and language, holding id, language, records and record count. Rows that
// share an id are the language versions of one menu, so a lookup has to compare both fields. The
// count covers every record, including POPUP, SEP and END, and those a macro expands to: the
// shared orders make 41, so kBoardPopupJa has 41 + 2 = 43 and kTrainOrderJa has 41 + 6 = 47.
// std::size follows such changes without help. kPassengerEditJa opens no popup, so its 11 records
// all lie at the top level.
const plat::MenuResource kMenus[] = {
    {IDR_PANEL_MENU, JA, kPanelJa, std::size(kPanelJa)},
    {IDR_PANEL_MENU, EN, kPanelEn, std::size(kPanelEn)},
    {IDR_TRAIN_ORDER_MENU, JA, kTrainOrderJa, std::size(kTrainOrderJa)},
    {IDR_TRAIN_ORDER_MENU, EN, kTrainOrderEn, std::size(kTrainOrderEn)},
    {IDR_EMPTY_POPUP_MENU, JA, kEmptyPopupJa, std::size(kEmptyPopupJa)},
    {IDR_EMPTY_POPUP_MENU, EN, kEmptyPopupEn, std::size(kEmptyPopupEn)},
    {IDR_BOARD_MENU, JA, kBoardJa, std::size(kBoardJa)},
    {IDR_BOARD_MENU, EN, kBoardEn, std::size(kBoardEn)},
    {IDR_BOARD_POPUP_MENU, JA, kBoardPopupJa, std::size(kBoardPopupJa)},
    {IDR_BOARD_POPUP_MENU, EN, kBoardPopupEn, std::size(kBoardPopupEn)},
    {IDR_PASSENGER_EDIT_MENU, JA, kPassengerEditJa, std::size(kPassengerEditJa)},
    {IDR_PASSENGER_GRAPH_MENU, JA, kPassengerGraphJa, std::size(kPassengerGraphJa)},
    {IDR_PASSENGER_GRAPH_MENU, EN, kPassengerGraphEn, std::size(kPassengerGraphEn)},
};

}  // namespace

// The only name in this source with external linkage; the menus are reached through it. It passes
// on the address and the row count of kMenus, which has static storage, so the address stays valid
// for the whole run. The count is that of the rows, one for each menu and language, not of the
// different menu ids: 13 rows cover 7 ids. A menu added above becomes available once it has a row
// in kMenus, and this function needs no change for it.
MenuTable OperationViewMenus() { return {kMenus, std::size(kMenus)}; }

}  // namespace res
