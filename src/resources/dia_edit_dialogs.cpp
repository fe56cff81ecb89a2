// Dialog templates of the dia settings, dia selection, trainset and duty, and coupling dialogs
// (Japanese only).
#include <iterator>

#include "resources/dia_edit_dialog_ids.h"
#include "platform/ui/ui_types.h"
#include "resources/resource_tables.h"

namespace res {

namespace {

using plat::ControlResource;
// Describes four dialogs as constant data: one array of control rows per dialog, and kDialogs,
// which ties each array to a template id, caption and size. A row holds kind, id, text, x, y,
// width, height and an optional style. Captions and frames share id -1, while 1 and 2 are the
// Win32 numbers for OK and Cancel. Drop lists and edit fields are empty here, so their contents
// have to be supplied when the dialog runs. DiaEditDialogTemplates is the way out of the unnamed
// namespace.
constexpr unsigned JA = plat::LANG_ID_JAPANESE;

// Labels sit 2 units lower than the field beside them so that both centre on one line: an edit at
// y 7 with height 12 and a label at y 9 with height 8 both centre on 13. The height 120 of a drop
// list is its opened extent, as for a Win32 combo box, so it may overlap the rows below. CS_NUMBER
// limits the time fields to digits but sets no upper bound; 75 minutes is for the reading code to
// judge.
const ControlResource kDiaSettingsControls[] = {
    {plat::CR_STATIC, -1, "列車番号", 7, 9, 50, 8},
    {plat::CR_EDIT, IDC_DS_TRAIN_NUMBER, "", 60, 7, 80, 12},
    {plat::CR_STATIC, -1, "列車種別", 7, 25, 50, 8},
    {plat::CR_DROPLIST, IDC_DS_TRAIN_TYPE, "", 60, 23, 80, 120},
    {plat::CR_STATIC, -1, "行先表示", 7, 41, 50, 8},
    {plat::CR_COMBO, IDC_DS_DESTINATION, "", 60, 39, 80, 120},
    {plat::CR_CHECKBOX, IDC_DS_DESTINATION_AUTO, "行先表示自動設定", 146, 40, 80, 10},
    {plat::CR_STATIC, -1, "乗務員", 7, 57, 50, 8},
    {plat::CR_DROPLIST, IDC_DS_CREW, "", 60, 55, 80, 120},
    {plat::CR_CHECKBOX, IDC_DS_COUPLED_ALL, "併結列車一括指定", 146, 56, 100, 10},
    {plat::CR_STATIC, -1, "速度種別", 7, 73, 50, 8},
    {plat::CR_DROPLIST, IDC_DS_VELOCITY, "", 60, 71, 80, 120},
    {plat::CR_CHECKBOX, IDC_DS_CHANGE_STOP_PASS, "種別変更時停通自動設定", 146, 72, 104, 10},
    {plat::CR_STATIC, -1, "愛称", 7, 89, 50, 8},
    {plat::CR_EDIT, IDC_DS_NICKNAME, "", 60, 87, 80, 12},
    {plat::CR_EDIT, IDC_DS_NICKNAME_NUMBER, "", 146, 87, 24, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "号", 172, 89, 10, 8},
    {plat::CR_STATIC, -1, "備考記事", 7, 105, 50, 8},
    {plat::CR_EDIT, IDC_DS_REMARKS, "", 60, 103, 186, 12},
    {plat::CR_GROUPBOX, -1, "始発駅情報", 7, 120, 240, 66},
    {plat::CR_DROPLIST, IDC_DS_START_RAIL, "", 14, 132, 120, 120},
    {plat::CR_STATIC, -1, "初期位置限定表示", 140, 134, 70, 8},
    {plat::CR_DROPLIST, IDC_DS_TARGET_FILTER, "", 14, 150, 120, 120},
    {plat::CR_DROPLIST, IDC_DS_DIRECTION_FILTER, "", 140, 150, 70, 60},
    {plat::CR_EDIT, IDC_TIME_HOURS, "", 14, 168, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "時", 36, 170, 10, 8},
    {plat::CR_EDIT, IDC_TIME_MINUTES, "", 48, 168, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "分", 70, 170, 10, 8},
    {plat::CR_EDIT, IDC_TIME_SECONDS, "", 82, 168, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "秒", 104, 170, 10, 8},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 140, 192, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "キャンセル", 196, 192, 50, 14},
};

// Id 1 is captioned as select and id 2 as finish, so 2 is the way out without a selection. Both
// columns end at y 145 (25 + 120 and 131 + 14), which with a margin of 7 gives the height 152 in
// kDialogs.
const ControlResource kDiaSelectControls[] = {
    {plat::CR_DROPLIST, IDC_SEL_DIAS, "", 7, 7, 200, 160},
    {plat::CR_LISTBOX, IDC_SEL_STOPS, "", 7, 25, 200, 120},
    {plat::CR_STATIC, -1, "列車番号検索", 214, 9, 60, 8},
    {plat::CR_EDIT, IDC_SEL_SEARCH, "", 214, 19, 70, 12},
    {plat::CR_DROPLIST, IDC_SEL_UNIT_FILTER, "", 214, 37, 70, 120},
    {plat::CR_DROPLIST, IDC_SEL_DIRECTION_FILTER, "", 214, 55, 70, 60},
    {plat::CR_PUSHBUTTON, IDC_SEL_FIRST_DIA, "初期ダイヤ", 214, 73, 70, 14},
    {plat::CR_CHECKBOX, IDC_SEL_FIRST_TRAINS, "始発列車のみ", 214, 93, 70, 10},
    {plat::CR_DEFPUSHBUTTON, 1, "選択", 214, 114, 70, 14},
    {plat::CR_PUSHBUTTON, 2, "終了", 214, 131, 70, 14},
};

// There is no OK row: id 2, captioned as finish, closes the dialog, and the initial position has
// begin, apply and cancel buttons of its own. Name, initial dia, consist and final position are
// read-only, so code has to refresh them after a change. By their captions, the add and remove
// buttons work on the last unit of the formation.
const ControlResource kTrainPropertyControls[] = {
    {plat::CR_DROPLIST, IDC_TP_DUTIES, "", 7, 7, 140, 120},
    {plat::CR_STATIC, -1, "仕業名", 7, 25, 40, 8},
    {plat::CR_EDIT, IDC_TP_NAME, "", 50, 23, 97, 12, plat::CS_READONLY},
    {plat::CR_PUSHBUTTON, IDC_TP_ADD_DUTY, "仕業追加", 154, 7, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_TP_DELETE_DUTY, "仕業削除", 208, 7, 50, 14},
    {plat::CR_GROUPBOX, -1, "初期位置", 7, 40, 251, 60},
    {plat::CR_DROPLIST, IDC_TP_POSITION, "", 14, 52, 130, 120},
    {plat::CR_STATIC, -1, "初期位置限定表示", 150, 54, 70, 8},
    {plat::CR_DROPLIST, IDC_TP_TARGET_FILTER, "", 14, 70, 130, 120},
    {plat::CR_DROPLIST, IDC_TP_DIRECTION_FILTER, "", 150, 70, 60, 60},
    {plat::CR_PUSHBUTTON, IDC_TP_EDIT_BEGIN, "編集開始", 14, 84, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_TP_EDIT_APPLY, "編集適用", 68, 84, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_TP_EDIT_CANCEL, "編集中止", 122, 84, 50, 14},
    {plat::CR_STATIC, -1, "初期ダイヤ", 7, 108, 50, 8},
    {plat::CR_EDIT, IDC_TP_INITIAL_DIA, "", 60, 106, 198, 12, plat::CS_READONLY},
    {plat::CR_PUSHBUTTON, IDC_TP_NEW_DIA, "新規設定", 60, 122, 48, 14},
    {plat::CR_PUSHBUTTON, IDC_TP_SELECT_DIA, "選択", 111, 122, 34, 14},
    {plat::CR_PUSHBUTTON, IDC_TP_TEMPORARY_DIA, "臨時運用（初期ダイヤなし）", 148, 122, 110, 14},
    {plat::CR_GROUPBOX, -1, "編成併結", 7, 142, 251, 90},
    {plat::CR_LISTBOX, IDC_TP_UNITS, "", 14, 154, 160, 56},
    {plat::CR_EDIT, IDC_TP_CONSIST, "", 14, 214, 160, 12, plat::CS_READONLY},
    {plat::CR_PUSHBUTTON, IDC_TP_ADD_UNIT, "最後尾編成追加", 180, 154, 72, 14},
    {plat::CR_PUSHBUTTON, IDC_TP_REMOVE_UNIT, "最後尾編成削除", 180, 172, 72, 14},
    {plat::CR_PUSHBUTTON, IDC_TP_EDIT_UNIT, "情報編集", 180, 190, 72, 14},
    {plat::CR_STATIC, -1, "最終位置", 7, 240, 50, 8},
    {plat::CR_EDIT, IDC_TP_FINAL_POSITION, "", 60, 238, 140, 12, plat::CS_READONLY},
    {plat::CR_PUSHBUTTON, 2, "終了", 208, 236, 50, 14},
};

// The farthest edges, 176 + 50 = 226 and 25 + 12 = 37, plus a margin of 7 give the size 233 by 44
// in kDialogs.
const ControlResource kCouplingControls[] = {
    {plat::CR_STATIC, -1, "形式", 7, 9, 40, 8},
    {plat::CR_DROPLIST, IDC_CP_SERIES, "", 50, 7, 120, 120},
    {plat::CR_STATIC, -1, "編成名", 7, 27, 40, 8},
    {plat::CR_EDIT, IDC_CP_NAME, "", 50, 25, 120, 12},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 176, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "キャンセル", 176, 24, 50, 14},
};

// std::size takes each count from the array type at compile time, so a new control row needs no
// edit here unless it outgrows the width or height. A new control array stays unreachable until it
// gets an entry.
const plat::DialogResource kDialogs[] = {
    {IDD_COUPLING, JA, "併結設定", 233, 44, kCouplingControls, std::size(kCouplingControls)},
    {IDD_TRAIN_PROPERTY, JA, "編成・仕業設定", 265, 257, kTrainPropertyControls, std::size(kTrainPropertyControls)},
    {IDD_DIA_SELECT, JA, "ダイヤ選択", 291, 152, kDiaSelectControls, std::size(kDiaSelectControls)},
    {IDD_DIA_SETTINGS, JA, "ダイヤ設定", 254, 213, kDiaSettingsControls, std::size(kDiaSettingsControls)},
};

}  // namespace

// Hands out the static table with its count. The rows last for the whole run, so the caller has
// nothing to free.
DialogTable DiaEditDialogTemplates() { return {kDialogs, std::size(kDialogs)}; }

}  // namespace res
