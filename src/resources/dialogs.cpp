// Dialog templates held here (the import kind, data folder, start-up mode, origin and destination
// and passenger count dialogs, Japanese only) and the menu of the popup warning dialog.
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
