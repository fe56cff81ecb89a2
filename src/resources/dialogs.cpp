// Dialog templates held here (the import kind, data folder, start-up mode, origin and destination,
// passenger count, rail information, route order and point key dialogs, Japanese only) and the
// menu of the popup warning dialog.
#include <iterator>

#include "resources/command_ids.h"
#include "resources/menu_records.h"
#include "resources/resource_ids.h"
#include "resources/resource_tables.h"

namespace res {

namespace {

using namespace menu_records;
using plat::ControlResource;

// The radios start unchecked: OK without a choice counts as a cancel.
const ControlResource kImportSoundKindControls[] = {
    {plat::CR_GROUPBOX, -1, "", 7, 4, 112, 86},
    {plat::CR_RADIO, IDC_IMPORT_SOUND_STATION, "発車メロディ", 16, 16, 96, 10, plat::CS_GROUP},
    {plat::CR_RADIO, IDC_IMPORT_SOUND_OPEN, "ドア開け音", 16, 30, 96, 10},
    {plat::CR_RADIO, IDC_IMPORT_SOUND_CLOSE, "ドア閉め音", 16, 44, 96, 10},
    {plat::CR_RADIO, IDC_IMPORT_SOUND_ATC, "ＡＴＣ音", 16, 58, 96, 10},
    {plat::CR_RADIO, IDC_IMPORT_SOUND_WARNING, "警告音", 16, 72, 96, 10},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 129, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 129, 24, 50, 14},
};

const ControlResource kImportImageKindControls[] = {
    {plat::CR_GROUPBOX, -1, "", 7, 4, 112, 44},
    {plat::CR_RADIO, IDC_IMPORT_IMAGE_PHOTO, "形式写真", 16, 16, 96, 10, plat::CS_GROUP},
    {plat::CR_RADIO, IDC_IMPORT_IMAGE_ICON, "形式アイコン", 16, 30, 96, 10},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 129, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 129, 24, 50, 14},
};

const ControlResource kDataFolderControls[] = {
    {plat::CR_STATIC, -1, "データフォルダ", 7, 9, 50, 8},
    {plat::CR_EDIT, IDC_DATA_FOLDER_PATH, "", 60, 7, 190, 12},
    {plat::CR_PUSHBUTTON, IDC_DATA_FOLDER_BROWSE, "参照(&B)", 256, 6, 50, 14},
    {plat::CR_DEFPUSHBUTTON, 1, "変更", 202, 28, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 256, 28, 50, 14},
};

// The dialog fills the list and the description and sets its title with the short name.
const ControlResource kStartupModeControls[] = {
    {plat::CR_DROPLIST, IDC_STARTUP_MODE_LIST, "", 7, 7, 186, 0},
    {plat::CR_EDIT, IDC_STARTUP_MODE_DESCRIPTION, "", 7, 26, 186, 48,
     plat::CS_MULTILINE | plat::CS_READONLY | plat::CS_VSCROLL},
    {plat::CR_DEFPUSHBUTTON, 1, "実行", 89, 80, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 143, 80, 50, 14},
};

const ControlResource kRailInfoControls[] = {
    {plat::CR_GROUPBOX, -1, "←方向", 7, 4, 150, 40},
    {plat::CR_STATIC, -1, "略記名称", 12, 16, 40, 8},
    {plat::CR_EDIT, IDC_RAIL_LEFT_SHORT_NAME, "", 55, 14, 96, 12},
    {plat::CR_STATIC, -1, "名称", 12, 30, 40, 8},
    {plat::CR_EDIT, IDC_RAIL_LEFT_NAME, "", 55, 28, 96, 12},
    {plat::CR_GROUPBOX, -1, "→方向", 163, 4, 150, 40},
    {plat::CR_STATIC, -1, "略記名称", 168, 16, 40, 8},
    {plat::CR_EDIT, IDC_RAIL_RIGHT_SHORT_NAME, "", 211, 14, 96, 12},
    {plat::CR_STATIC, -1, "名称", 168, 30, 40, 8},
    {plat::CR_EDIT, IDC_RAIL_RIGHT_NAME, "", 211, 28, 96, 12},
    {plat::CR_STATIC, -1, "駅", 7, 52, 30, 8},
    {plat::CR_DROPLIST, IDC_RAIL_TARGET, "", 40, 50, 110, 80},
    {plat::CR_STATIC, -1, "駅構内", 163, 52, 40, 8},
    {plat::CR_DROPLIST, IDC_RAIL_YARD_TARGET, "", 205, 50, 108, 80},
    {plat::CR_STATIC, -1, "信号", 7, 68, 30, 8},
    {plat::CR_DROPLIST, IDC_RAIL_LEFT_SIGNAL, "", 40, 66, 110, 80},
    {plat::CR_DROPLIST, IDC_RAIL_RIGHT_SIGNAL, "", 205, 66, 108, 80},
    {plat::CR_STATIC, -1, "電化", 7, 84, 30, 8},
    {plat::CR_DROPLIST, IDC_RAIL_ELECTRIFICATION, "", 40, 82, 110, 80},
    {plat::CR_CHECKBOX, IDC_RAIL_SINGLE_TRACK, "単線区間指定", 163, 84, 80, 10},
    {plat::CR_CHECKBOX, IDC_RAIL_LIMIT_CHECK, "制限速度", 7, 100, 50, 10},
    {plat::CR_EDIT, IDC_RAIL_LIMIT, "", 60, 98, 40, 12},
    {plat::CR_STATIC, -1, "km/h", 103, 100, 20, 8},
    {plat::CR_STATIC, -1, "区間距離", 163, 100, 40, 8},
    {plat::CR_EDIT, IDC_RAIL_LENGTH, "", 205, 98, 50, 12},
    {plat::CR_STATIC, -1, "m", 258, 100, 10, 8},
    {plat::CR_STATIC, -1, "→方向勾配", 7, 116, 50, 8},
    {plat::CR_EDIT, IDC_RAIL_GRADIENT, "", 60, 114, 40, 12},
    {plat::CR_STATIC, -1, "‰", 103, 116, 10, 8},
    {plat::CR_STATIC, -1, "曲線半径", 163, 116, 40, 8},
    {plat::CR_EDIT, IDC_RAIL_RADIUS, "", 205, 114, 50, 12},
    {plat::CR_STATIC, -1, "m", 258, 116, 10, 8},
    {plat::CR_STATIC, -1, "停止目標距離", 7, 132, 55, 8},
    {plat::CR_EDIT, IDC_RAIL_LEFT_STOP, "", 60, 130, 40, 12},
    {plat::CR_EDIT, IDC_RAIL_RIGHT_STOP, "", 205, 130, 50, 12},
    {plat::CR_STATIC, -1, "m", 258, 132, 10, 8},
    {plat::CR_STATIC, -1, "ポイント", 7, 148, 40, 8},
    {plat::CR_EDIT, IDC_RAIL_POINT_KEY, "", 60, 146, 60, 12},
    {plat::CR_STATIC, -1, "詳細設定", 7, 166, 40, 8},
    {plat::CR_DROPLIST, IDC_RAIL_DETAIL_SIDE, "", 60, 164, 110, 60},
    {plat::CR_LISTBOX, IDC_RAIL_DETAIL_LIST, "", 7, 180, 200, 60},
    {plat::CR_STATIC, -1, "開始位置", 215, 180, 40, 8},
    {plat::CR_EDIT, IDC_RAIL_DETAIL_START, "", 260, 178, 50, 12},
    {plat::CR_STATIC, -1, "終了位置", 215, 194, 40, 8},
    {plat::CR_EDIT, IDC_RAIL_DETAIL_END, "", 260, 192, 50, 12},
    {plat::CR_CHECKBOX, IDC_RAIL_DETAIL_LIMIT_CHECK, "制限速度", 215, 208, 45, 10},
    {plat::CR_EDIT, IDC_RAIL_DETAIL_LIMIT, "", 260, 206, 50, 12},
    {plat::CR_STATIC, -1, "勾配", 215, 222, 40, 8},
    {plat::CR_EDIT, IDC_RAIL_DETAIL_GRADIENT, "", 260, 220, 50, 12},
    {plat::CR_STATIC, -1, "曲線半径", 215, 236, 40, 8},
    {plat::CR_EDIT, IDC_RAIL_DETAIL_RADIUS, "", 260, 234, 50, 12},
    {plat::CR_PUSHBUTTON, IDC_RAIL_DETAIL_ADD, "追加(&A)", 7, 246, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_RAIL_DETAIL_REPLACE, "置換(&R)", 62, 246, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_RAIL_DETAIL_DELETE, "削除(&D)", 117, 246, 50, 14},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 205, 266, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 263, 266, 50, 14},
};

const ControlResource kRouteOrderControls[] = {
    {plat::CR_LISTBOX, IDC_ORDER_LIST, "", 7, 7, 220, 110},
    {plat::CR_PUSHBUTTON, IDC_ORDER_DONE, "完了／未了へ", 233, 7, 60, 14},
    {plat::CR_PUSHBUTTON, IDC_ORDER_UP, "上へ", 233, 25, 60, 14},
    {plat::CR_PUSHBUTTON, IDC_ORDER_DOWN, "下へ", 233, 43, 60, 14},
    {plat::CR_LISTBOX, IDC_ORDER_REQUESTS, "", 7, 122, 220, 50},
    {plat::CR_PUSHBUTTON, IDC_ORDER_INSERT, "順序挿入", 233, 122, 60, 14},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 233, 140, 60, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 233, 158, 60, 14},
};

const ControlResource kPointInitControls[] = {
    {plat::CR_STATIC, -1, "キー", 7, 9, 20, 8},
    {plat::CR_EDIT, IDC_POINT_KEY, "", 30, 7, 80, 12},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 118, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 118, 24, 50, 14},
};

const ControlResource kOriginDestinationControls[] = {
    {plat::CR_STATIC, -1, "発駅", 7, 9, 70, 8},
    {plat::CR_DROPLIST, IDC_OD_ORIGIN, "", 7, 23, 70, 120},
    {plat::CR_STATIC, -1, "着駅", 85, 9, 70, 8},
    {plat::CR_DROPLIST, IDC_OD_DESTINATION, "", 85, 23, 70, 120},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 162, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 162, 24, 50, 14},
};

const ControlResource kPassengerCountControls[] = {
    {plat::CR_STATIC, -1, "約", 5, 15, 12, 8},
    {plat::CR_EDIT, IDC_PASSENGER_COUNT, "", 20, 15, 35, 15},
    {plat::CR_STATIC, -1, "人", 60, 15, 8, 8},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 70, 5, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 70, 25, 50, 14},
};

const plat::DialogResource kDialogs[] = {
    {IDD_RAIL_INFO, JA, "線路情報入力", 320, 286, kRailInfoControls, std::size(kRailInfoControls)},
    {IDD_ROUTE_ORDER, JA, "順序変更", 300, 178, kRouteOrderControls, std::size(kRouteOrderControls)},
    {IDD_POINT_INIT, JA, "ポイント初期設定", 175, 44, kPointInitControls, std::size(kPointInitControls)},
    {IDD_IMPORT_SOUND_KIND, JA, "インポート先を選択して下さい", 186, 96, kImportSoundKindControls,
     std::size(kImportSoundKindControls)},
    {IDD_IMPORT_IMAGE_KIND, JA, "インポート先を選択して下さい", 186, 54, kImportImageKindControls,
     std::size(kImportImageKindControls)},
    {IDD_DATA_FOLDER, JA, "データフォルダ変更", 313, 49, kDataFolderControls, std::size(kDataFolderControls)},
    {IDD_STARTUP_MODE, JA, "起動モード選択", 200, 101, kStartupModeControls, std::size(kStartupModeControls)},
    {IDD_ORIGIN_DESTINATION, JA, "発駅着駅選択", 219, 46, kOriginDestinationControls,
     std::size(kOriginDestinationControls)},
    {IDD_PASSENGER_COUNT, JA, "人数設定", 127, 46, kPassengerCountControls, std::size(kPassengerCountControls)},
};

const plat::MenuItemResource kPopupWarningJa[] = {
    {POPUP, 0, "ポップアップ警告の一時解除(&T)"},
        {ITEM, ID_POPUPWARN_RELEASE_EXCEPT_ACCIDENTS, "運転支障以外(&R)"},
        {ITEM, ID_POPUPWARN_RELEASE_ALL, "全項目(&A)"},
    {END},
    {POPUP, 0, "警告設定(&W)"},
        {ITEM, ID_POPUPWARN_WARNING_SETTINGS, "詳細設定(&S)"},
    {END},
};

const plat::MenuItemResource kPopupWarningEn[] = {
    {POPUP, 0, "&Release Popup Warnings"},
        {ITEM, ID_POPUPWARN_RELEASE_EXCEPT_ACCIDENTS, "Except &Accidents"},
        {ITEM, ID_POPUPWARN_RELEASE_ALL, "&All Items"},
    {END},
    {POPUP, 0, "&Warning"},
        {ITEM, ID_POPUPWARN_WARNING_SETTINGS, "&Settings"},
    {END},
};

const plat::MenuResource kMenus[] = {
    {IDR_POPUP_WARNING_MENU, JA, kPopupWarningJa, std::size(kPopupWarningJa)},
    {IDR_POPUP_WARNING_MENU, EN, kPopupWarningEn, std::size(kPopupWarningEn)},
};

}  // namespace

DialogTable Dialogs() { return {kDialogs, std::size(kDialogs)}; }

MenuTable DialogMenus() { return {kMenus, std::size(kMenus)}; }

}  // namespace res
