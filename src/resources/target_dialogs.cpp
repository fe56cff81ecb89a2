// Dialog templates of the display targets (187, 142), the extraction display (190), the
// first-arrival extraction (182) and the base station (177).
#include <iterator>

#include "platform/ui/ui_types.h"
#include "resources/resource_tables.h"
#include "resources/target_dialog_ids.h"

namespace res {

namespace {

using plat::ControlResource;
constexpr unsigned JA = plat::LANG_ID_JAPANESE;

// Ids 1 and 2 are the standard OK and Cancel numbers. The list ends at 7 + 150 = 157 and the
// buttons start 7 further on, at 164; 164 + 56 + 7 gives the dialog's width of 227.
const ControlResource kSwitchControls[] = {
    {plat::CR_LISTBOX, IDC_DTS_LIST, "", 7, 7, 150, 110},
    {plat::CR_DEFPUSHBUTTON, 1, "選択(&S)", 164, 7, 56, 14},
    {plat::CR_PUSHBUTTON, IDC_DTS_EDIT, "編集(&E)", 164, 31, 56, 14},
    {plat::CR_PUSHBUTTON, IDC_DTS_COPY, "コピー(&C)", 164, 48, 56, 14},
    {plat::CR_PUSHBUTTON, IDC_DTS_DELETE, "削除(&D)", 164, 65, 56, 14},
    {plat::CR_PUSHBUTTON, 2, "終了(&Q)", 164, 103, 56, 14},
};

// The shown list stands left of the hidden one, so "<<" is the show button and ">>" the hide
// button; swapping the lists means swapping the arrows too. Both lists accept extended selection,
// so several entries can be marked for one press. The protection box has id 1300, which is also
// the edit button of dialog 187; that works because a control id counts only within its own
// dialog.
const ControlResource kDisplayTargetControls[] = {
    {plat::CR_STATIC, -1, "名称", 7, 9, 24, 8},
    {plat::CR_EDIT, IDC_DT_NAME, "", 34, 7, 271, 12},
    {plat::CR_STATIC, -1, "表示", 7, 24, 60, 8},
    {plat::CR_LISTBOX, IDC_DT_SHOWN, "", 7, 34, 140, 130, plat::CS_EXTENDEDSEL},
    {plat::CR_PUSHBUTTON, IDC_DT_SHOW, "<<", 152, 60, 28, 14},
    {plat::CR_PUSHBUTTON, IDC_DT_HIDE, ">>", 152, 80, 28, 14},
    {plat::CR_STATIC, -1, "非表示", 185, 24, 60, 8},
    {plat::CR_LISTBOX, IDC_DT_HIDDEN, "", 185, 34, 120, 130, plat::CS_EXTENDEDSEL},
    {plat::CR_STATIC, -1, "表示位置", 7, 170, 36, 8},
    {plat::CR_EDIT, IDC_DT_POSITION, "", 46, 168, 50, 12},
    {plat::CR_CHECKBOX, IDC_DT_CROSS_SECTION, "輸送断面ウインドウ表示対象", 7, 186, 130, 10},
    {plat::CR_CHECKBOX, IDC_DT_PROTECTED, "編集保護", 142, 186, 60, 10},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 312, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "キャンセル", 312, 24, 50, 14},
};

// The drop lists are 160 and 120 high in a dialog of only 46, because that height covers the
// opened list.
const ControlResource kExtractControls[] = {
    {plat::CR_STATIC, -1, "対象", 7, 9, 24, 8},
    {plat::CR_DROPLIST, IDC_EX_TARGET, "", 34, 7, 120, 160},
    {plat::CR_STATIC, -1, "抽出", 7, 27, 24, 8},
    {plat::CR_DROPLIST, IDC_EX_KIND, "", 34, 25, 120, 120},
    {plat::CR_DEFPUSHBUTTON, 1, "設定", 162, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 162, 24, 50, 14},
};

// The arrow has an id of its own where the other plain labels in these templates have -1, so code
// can address it.
const ControlResource kFirstArrivalControls[] = {
    {plat::CR_DROPLIST, IDC_FA_START, "", 7, 7, 100, 160},
    {plat::CR_STATIC, IDC_FA_ARROW, "→", 110, 9, 12, 8, plat::CS_CENTER},
    {plat::CR_DROPLIST, IDC_FA_END, "", 125, 7, 100, 160},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 232, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 232, 24, 50, 14},
};

const ControlResource kBaseStationControls[] = {
    {plat::CR_DROPLIST, IDC_BS_TARGET, "", 7, 7, 120, 160},
    {plat::CR_DEFPUSHBUTTON, 1, "設定", 134, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 134, 24, 50, 14},
};

// Each count is taken from the array named beside it, so adding a control needs no other edit, but
// a new right-hand or bottom control may need a larger dialog size here.
const plat::DialogResource kDialogs[] = {
    {IDD_DISPLAY_TARGET_SWITCH, JA, "表示対象切替・編集", 227, 124, kSwitchControls, std::size(kSwitchControls)},
    {IDD_DISPLAY_TARGET, JA, "表示対象設定", 369, 203, kDisplayTargetControls, std::size(kDisplayTargetControls)},
    {IDD_EXTRACT_DISPLAY, JA, "抽出設定", 219, 46, kExtractControls, std::size(kExtractControls)},
    {IDD_FIRST_ARRIVAL_EXTRACT, JA, "先着列車抽出", 289, 45, kFirstArrivalControls, std::size(kFirstArrivalControls)},
    {IDD_BASE_STATION, JA, "基準駅選択", 191, 45, kBaseStationControls, std::size(kBaseStationControls)},
};

}  // namespace

DialogTable TargetDialogTemplates() { return {kDialogs, std::size(kDialogs)}; }

}  // namespace res
