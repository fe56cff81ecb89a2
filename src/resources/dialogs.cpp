// Dialog templates held here (the import kind, data folder, start-up mode, origin and destination,
// passenger count, rail information, route order, point key, disruption, warning and passenger
// option dialogs, Japanese only) and the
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

// Same layout as the sound kinds with three radios fewer. At 14 units per radio that takes 42 off
// both heights: the frame shrinks from 86 to 44 and the dialog from 96 to 54. Adding a kind means
// growing both by 14 again.
const ControlResource kImportImageKindControls[] = {
    {plat::CR_GROUPBOX, -1, "", 7, 4, 112, 44},
    {plat::CR_RADIO, IDC_IMPORT_IMAGE_PHOTO, "形式写真", 16, 16, 96, 10, plat::CS_GROUP},
    {plat::CR_RADIO, IDC_IMPORT_IMAGE_ICON, "形式アイコン", 16, 30, 96, 10},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 129, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 129, 24, 50, 14},
};

// Browse has an id of its own, so pressing it is distinct from accepting with 1 or cancelling with
// 2. It is 14 high against 12 for the edit, hence its y of 6 instead of 7: both centre on 13.
// Button 1 is captioned as change rather than OK.
const ControlResource kDataFolderControls[] = {
    {plat::CR_STATIC, -1, "データフォルダ", 7, 9, 57, 8},
    {plat::CR_EDIT, IDC_DATA_FOLDER_PATH, "", 66, 7, 184, 12},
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

// The left half describes the ← direction and the right half the → direction. The signal and stop
// distance rows have one label at the left for two fields, so the right-hand field belongs to the
// → side. The gradient is a single value, labelled as toward → and in ‰: 10 means 10 m per 1000 m.
// The lower block edits a list of sections: a drop list for the side, the list itself, one set of
// fields, and buttons to add, replace or delete. Each speed limit has a check box that tells
// whether the number beside it counts.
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

// The upper list goes with the done, up and down buttons beside it, the lower one with the insert
// button. By its caption the done button switches an entry both ways, between done and not done.
// OK and Cancel fill the space beside the lower list, which ends level with Cancel at y 172 (122 +
// 50 and 158 + 14).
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

// The key is a plain edit without CS_NUMBER, so it may hold letters as well as digits. The buttons
// end at x 168, and a margin of 7 gives the width 175.
const ControlResource kPointInitControls[] = {
    {plat::CR_STATIC, -1, "キー", 7, 9, 20, 8},
    {plat::CR_EDIT, IDC_POINT_KEY, "", 30, 7, 80, 12},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 118, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 118, 24, 50, 14},
};

// The lists are 120 high in a dialog only 46 high. As with a Win32 combo box this is the opened
// extent, and the opened list may reach beyond the dialog's edge; reducing it to fit would leave
// hardly any room for stations. Nothing in the template keeps the two choices different, so equal
// stations are a case for the code that reads them.
const ControlResource kOriginDestinationControls[] = {
    {plat::CR_STATIC, -1, "発駅", 7, 9, 70, 8},
    {plat::CR_DROPLIST, IDC_OD_ORIGIN, "", 7, 23, 70, 120},
    {plat::CR_STATIC, -1, "着駅", 85, 9, 70, 8},
    {plat::CR_DROPLIST, IDC_OD_DESTINATION, "", 85, 23, 70, 120},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 162, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 162, 24, 50, 14},
};

// The labels around the field read as "about N people", so the number is presented as an estimate.
// The field has no CS_NUMBER, so the reading code must expect text that is not a number, or none.
const ControlResource kPassengerCountControls[] = {
    {plat::CR_STATIC, -1, "約", 5, 15, 12, 8},
    {plat::CR_EDIT, IDC_PASSENGER_COUNT, "", 20, 15, 35, 15},
    {plat::CR_STATIC, -1, "人", 60, 15, 8, 8},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 70, 5, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 70, 25, 50, 14},
};

// The left column holds mean intervals between disruptions in minutes, not rates, so a high
// frequency needs the smaller number: 30 means about two an hour, 120 one in two hours. The right
// column holds mean recovery times, also in minutes, for the short, middle and long cases. The
// field below the frames is a count of simultaneous disruptions and has no unit.
const ControlResource kAccidentPropertyControls[] = {
    {plat::CR_GROUPBOX, -1, "平均支障間隔 [min]", 7, 4, 100, 60},
    {plat::CR_STATIC, -1, "高頻度", 14, 18, 36, 8},
    {plat::CR_EDIT, IDC_ACCPROP_FREQ_HIGH, "", 55, 16, 44, 12},
    {plat::CR_STATIC, -1, "中頻度", 14, 32, 36, 8},
    {plat::CR_EDIT, IDC_ACCPROP_FREQ_MIDDLE, "", 55, 30, 44, 12},
    {plat::CR_STATIC, -1, "低頻度", 14, 46, 36, 8},
    {plat::CR_EDIT, IDC_ACCPROP_FREQ_LOW, "", 55, 44, 44, 12},
    {plat::CR_GROUPBOX, -1, "平均復旧時間 [min]", 113, 4, 100, 60},
    {plat::CR_STATIC, -1, "短", 120, 18, 30, 8},
    {plat::CR_EDIT, IDC_ACCPROP_REPAIR_SHORT, "", 161, 16, 44, 12},
    {plat::CR_STATIC, -1, "中", 120, 32, 30, 8},
    {plat::CR_EDIT, IDC_ACCPROP_REPAIR_MIDDLE, "", 161, 30, 44, 12},
    {plat::CR_STATIC, -1, "長", 120, 46, 30, 8},
    {plat::CR_EDIT, IDC_ACCPROP_REPAIR_LONG, "", 161, 44, 44, 12},
    {plat::CR_STATIC, -1, "同時発生数", 7, 74, 50, 8},
    {plat::CR_EDIT, IDC_ACCPROP_MAX, "", 62, 72, 44, 12},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 221, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 221, 24, 50, 14},
};

// The one closing button has id 2 but is also the default button, so on Win32 both Enter and
// Escape end the dialog with 2. There is no row with id 1, and so no separate accept result to
// wait for. CS_HSCROLL is there for entries wider than the 260 units of the list.
const ControlResource kAccidentListControls[] = {
    {plat::CR_LISTBOX, IDC_ACCLIST_LIST, "", 7, 7, 260, 120, plat::CS_HSCROLL},
    {plat::CR_PUSHBUTTON, IDC_ACCLIST_ADD, "追加(&A)", 274, 7, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_ACCLIST_DELETE, "削除(&D)", 274, 25, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_ACCLIST_RECOVER, "復帰(&R)", 274, 43, 50, 14},
    {plat::CR_DEFPUSHBUTTON, 2, "終了", 274, 113, 50, 14},
};

// Each kind radio has its target list on the same line, 1 unit higher: 16 and 15, 34 and 33, down
// to 88 and 87. Only the section kind needs two lists, for its two ends. The duration radios pair
// likewise with a percentage and with minutes, while the unlimited one has no field. CS_GROUP on
// the first radio of each set keeps kind and duration independent. The point list has CS_SORT, so
// the position of an entry need not be the order in which it was added; code must not use it as an
// index into its own data.
const ControlResource kAccidentControls[] = {
    // Frames first, under the controls; each group of radios stands together, since the layer
    // groups consecutive radios, and in the tab order of the frame it lies in.
    {plat::CR_GROUPBOX, -1, "支障パターン", 7, 4, 300, 106},
    {plat::CR_GROUPBOX, -1, "制限速度", 7, 114, 96, 30},
    {plat::CR_GROUPBOX, -1, "旅客倍率", 109, 114, 102, 30},
    {plat::CR_GROUPBOX, -1, "支障時間", 7, 148, 300, 44},
    {plat::CR_GROUPBOX, -1, "表示メッセージ", 7, 196, 300, 92},
    {plat::CR_RADIO, IDC_ACC_KIND_BETWEEN, "区間支障", 14, 16, 50, 10, plat::CS_GROUP},
    {plat::CR_RADIO, IDC_ACC_KIND_RAIL, "区画支障", 14, 34, 50, 10},
    {plat::CR_RADIO, IDC_ACC_KIND_POINT, "ポイント支障", 14, 52, 62, 10},
    {plat::CR_RADIO, IDC_ACC_KIND_UNIT, "車両支障", 14, 70, 50, 10},
    {plat::CR_RADIO, IDC_ACC_KIND_STATION, "旅客急増", 14, 88, 50, 10},
    {plat::CR_DROPLIST, IDC_ACC_FROM, "", 78, 15, 100, 120},
    {plat::CR_DROPLIST, IDC_ACC_TO, "", 188, 15, 100, 120},
    {plat::CR_DROPLIST, IDC_ACC_RAIL, "", 78, 33, 210, 120},
    {plat::CR_DROPLIST, IDC_ACC_POINT, "", 78, 51, 100, 120, plat::CS_SORT},
    {plat::CR_DROPLIST, IDC_ACC_UNIT, "", 78, 69, 100, 120},
    {plat::CR_DROPLIST, IDC_ACC_STATION, "", 78, 87, 100, 120},
    {plat::CR_CHECKBOX, IDC_ACC_STOP, "停止", 14, 127, 30, 10},
    {plat::CR_EDIT, IDC_ACC_SPEED, "", 46, 125, 26, 12},
    {plat::CR_STATIC, -1, "[km/h]", 75, 127, 26, 8},
    {plat::CR_CHECKBOX, IDC_ACC_FACTOR_RANDOM, "ランダム", 116, 127, 46, 10},
    {plat::CR_EDIT, IDC_ACC_FACTOR, "", 164, 125, 26, 12},
    {plat::CR_STATIC, -1, "倍", 193, 127, 12, 8},
    {plat::CR_RADIO, IDC_ACC_TIME_RANDOM, "ランダム", 14, 160, 46, 10, plat::CS_GROUP},
    {plat::CR_RADIO, IDC_ACC_TIME_FIXED, "設定値", 106, 160, 40, 10},
    {plat::CR_RADIO, IDC_ACC_TIME_ENDLESS, "無期限", 204, 160, 40, 10},
    {plat::CR_EDIT, IDC_ACC_PERCENT, "", 62, 158, 26, 12},
    {plat::CR_STATIC, -1, "%", 91, 160, 10, 8},
    {plat::CR_EDIT, IDC_ACC_MINUTES, "", 148, 158, 26, 12},
    {plat::CR_STATIC, -1, "分間", 177, 160, 20, 8},
    {plat::CR_CHECKBOX, IDC_ACC_SHOW_EXPECTED, "復旧見込み時刻表示", 14, 176, 90, 10},
    {plat::CR_STATIC, -1, "管理用", 14, 210, 40, 8},
    {plat::CR_COMBO, IDC_ACC_TITLE, "", 60, 208, 240, 80},
    {plat::CR_STATIC, -1, "発生時", 14, 226, 40, 8},
    {plat::CR_COMBO, IDC_ACC_START_TEXT, "", 60, 224, 240, 80},
    {plat::CR_STATIC, -1, "状態表示", 14, 242, 40, 8},
    {plat::CR_COMBO, IDC_ACC_STATUS_TEXT, "", 60, 240, 240, 80},
    {plat::CR_STATIC, -1, "見込表示", 14, 258, 40, 8},
    {plat::CR_COMBO, IDC_ACC_EXPECTED_TEXT, "", 60, 256, 240, 80},
    {plat::CR_STATIC, -1, "復旧時", 14, 274, 40, 8},
    {plat::CR_COMBO, IDC_ACC_END_TEXT, "", 60, 272, 240, 80},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 314, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 314, 24, 50, 14},
};

// Ids 1 and 2 do not mean OK and Cancel here. By the captions, 1 switches between resume and stop,
// 2 resumes and closes, and closing alone is IDC_POPUPWARN_CLOSE. On Win32 Escape arrives as 2, so
// it counts as resume and close. Code for this dialog has to handle 1 itself, as a default that
// ends the dialog would not fit a switch.
const ControlResource kPopupWarningControls[] = {
    {plat::CR_LISTBOX, IDC_POPUPWARN_LIST, "", 7, 7, 300, 80, plat::CS_HSCROLL},
    {plat::CR_DEFPUSHBUTTON, 1, "再開／停止(&S)", 7, 92, 70, 14},
    {plat::CR_PUSHBUTTON, 2, "再開＋閉じる(&R)", 83, 92, 70, 14},
    {plat::CR_PUSHBUTTON, IDC_POPUPWARN_CLOSE, "閉じる(&C)", 159, 92, 70, 14},
};

// Neither closing button is captioned as a cancel: 1 saves the settings and 2 applies them as a
// temporary change, which by the note at the bottom lasts until dia data is loaded. On Win32
// Escape also arrives as 2, so it must not be taken as discarding the edits. One set of fields on
// the right serves the whole event list, and the delay is in seconds.
const ControlResource kWarningSettingsControls[] = {
    {plat::CR_LISTBOX, IDC_WARNSET_EVENTS, "", 7, 7, 90, 120},
    {plat::CR_STATIC, -1, "警告方式", 104, 9, 50, 8},
    {plat::CR_DROPLIST, IDC_WARNSET_TYPE, "", 104, 20, 150, 120},
    {plat::CR_STATIC, -1, "警告開始時間", 104, 40, 55, 8},
    {plat::CR_EDIT, IDC_WARNSET_DELAY, "", 160, 38, 36, 12},
    {plat::CR_STATIC, -1, "秒後", 200, 40, 20, 8},
    {plat::CR_STATIC, -1, "ユーザ設定警告音　ＷＡＶファイル", 104, 58, 150, 8},
    {plat::CR_EDIT, IDC_WARNSET_WAVE, "", 104, 69, 150, 12},
    {plat::CR_PUSHBUTTON, IDC_WARNSET_TEST, "警告テスト(&T)", 104, 85, 60, 14},
    {plat::CR_PUSHBUTTON, IDC_WARNSET_BROWSE, "参照(&B)", 204, 85, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_WARNSET_RELEASE_ALL, "ポップアップ警告の全解除(&A)", 7, 133, 120, 14},
    {plat::CR_STATIC, -1, "一時変更はダイヤデータ読み込み時まで有効です。", 7, 152, 200, 8},
    {plat::CR_DEFPUSHBUTTON, 1, "設定保存", 262, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "一時変更", 262, 24, 50, 14},
};

// These are check boxes, not radios, so the template allows any combination, including the omit
// box together with the others; what then takes effect is up to the code reading them. The omit
// box has a frame of its own, with a note that ticking it speeds up part of the processing. That
// note is 16 high to hold two lines of 8.
const ControlResource kPassengerOptionControls[] = {
    {plat::CR_CHECKBOX, IDC_PSIM_GRAPH, "駅間詳細設定乗客数", 18, 11, 90, 10},
    {plat::CR_GROUPBOX, -1, "簡易シミュレート", 10, 30, 102, 47},
    {plat::CR_CHECKBOX, IDC_PSIM_HOUR, "１時間当たり乗客数", 18, 45, 88, 10},
    {plat::CR_CHECKBOX, IDC_PSIM_TRAIN, "１列車当たり乗客数", 18, 61, 88, 10},
    {plat::CR_GROUPBOX, -1, "", 5, 85, 170, 42},
    {plat::CR_CHECKBOX, IDC_PSIM_OFF, "乗客数シミュレートの省略", 18, 95, 120, 10},
    {plat::CR_STATIC, -1, "これをチェックすると、一部の処理が高速化されます。", 10, 107, 160, 16},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 125, 10, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 125, 35, 50, 14},
};

// Go by the captions for the track buttons: IDC_STATION_TRACK_UP adds a track and
// IDC_STATION_TRACK_DOWN deletes one; neither moves a row. A melody time of 0 seconds means no
// departure melody, as the note in the frame tells the user, so 0 is a valid entry and not a
// missing one. The door closing times are in seconds as minimum, middle and maximum; the template
// does not enforce their order. CS_FULLROWSELECT makes the whole row of the track list show the
// selection, not just its first column.
const ControlResource kStationControls[] = {
    {plat::CR_STATIC, -1, "一文字駅名", 7, 9, 50, 8},
    {plat::CR_EDIT, IDC_STATION_LETTER_NAME, "", 60, 7, 40, 12},
    {plat::CR_STATIC, -1, "略記駅名", 110, 9, 40, 8},
    {plat::CR_EDIT, IDC_STATION_SHORT_NAME, "", 152, 7, 80, 12},
    {plat::CR_STATIC, -1, "駅名", 7, 25, 50, 8},
    {plat::CR_EDIT, IDC_STATION_NAME, "", 60, 23, 172, 12},
    {plat::CR_STATIC, -1, "駅規模", 7, 41, 50, 8},
    {plat::CR_DROPLIST, IDC_STATION_SCALE, "", 60, 39, 70, 80},
    {plat::CR_CHECKBOX, IDC_STATION_TRACK_SEPARATOR, "番線区切り線表示", 140, 41, 90, 10},
    {plat::CR_STATIC, -1, "時刻表示", 7, 57, 50, 8},
    {plat::CR_DROPLIST, IDC_STATION_TIME_DISPLAY, "", 60, 55, 70, 80},
    {plat::CR_STATIC, -1, "番線名称", 140, 57, 40, 8},
    {plat::CR_DROPLIST, IDC_STATION_TRACK_NAMES, "", 180, 55, 70, 80},
    {plat::CR_GROUPBOX, -1, "発車メロディ", 7, 72, 250, 44},
    {plat::CR_STATIC, -1, "時間 (秒)", 14, 86, 40, 8},
    {plat::CR_EDIT, IDC_STATION_MELODY_TIME, "", 56, 84, 30, 12},
    {plat::CR_STATIC, -1, "ＷＡＶファイル", 90, 86, 56, 8},
    {plat::CR_EDIT, IDC_STATION_MELODY_FILE, "", 148, 84, 102, 12},
    {plat::CR_PUSHBUTTON, IDC_STATION_BROWSE, "参照(&B)", 144, 99, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_STATION_PLAY, "再生(&P)", 200, 99, 50, 14},
    {plat::CR_STATIC, -1, "（時間を0秒にすると、発車メロディなしに設定されます）", 14, 98, 128, 16},
    {plat::CR_GROUPBOX, -1, "ドア閉め時間 (秒)", 7, 120, 250, 28},
    {plat::CR_STATIC, -1, "最小値", 14, 133, 30, 8},
    {plat::CR_EDIT, IDC_STATION_DOOR_MIN, "", 46, 131, 30, 12},
    {plat::CR_STATIC, -1, "中間値", 90, 133, 30, 8},
    {plat::CR_EDIT, IDC_STATION_DOOR_MID, "", 122, 131, 30, 12},
    {plat::CR_STATIC, -1, "最大値", 166, 133, 30, 8},
    {plat::CR_EDIT, IDC_STATION_DOOR_MAX, "", 198, 131, 30, 12},
    {plat::CR_LISTCTRL, IDC_STATION_TRACKS, "", 7, 154, 250, 80, plat::CS_FULLROWSELECT},
    {plat::CR_PUSHBUTTON, IDC_STATION_TRACK_UP, "番線追加(&A)", 7, 238, 60, 14},
    {plat::CR_PUSHBUTTON, IDC_STATION_TRACK_DOWN, "番線削除(&D)", 72, 238, 60, 14},
    {plat::CR_PUSHBUTTON, IDC_STATION_TRACK_NAME, "番線名称(&N)", 137, 238, 60, 14},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 264, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 264, 24, 50, 14},
};

// The dialog caption is just "name setting" and no row tells which item is being named, so the
// user knows it only from where the dialog was opened. The short name gets 80 units and the full
// name 140.
const ControlResource kPlatformNameControls[] = {
    {plat::CR_STATIC, -1, "略記名称", 7, 9, 40, 8},
    {plat::CR_EDIT, IDC_PLATFORM_SHORT_NAME, "", 50, 7, 80, 12},
    {plat::CR_STATIC, -1, "名称", 7, 25, 40, 8},
    {plat::CR_EDIT, IDC_PLATFORM_NAME, "", 50, 23, 140, 12},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 198, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 198, 24, 50, 14},
};

// Button 1 is captioned as set and button 2 as finish, not OK and Cancel. Id 2 therefore leaves
// the choice, and need not undo anything set before.
const ControlResource kStationSelectControls[] = {
    {plat::CR_DROPLIST, IDC_STATION_SELECT_LIST, "", 7, 7, 120, 120},
    {plat::CR_DEFPUSHBUTTON, 1, "設定", 134, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "終了", 134, 24, 50, 14},
};

// Five file rows repeat every 30 units, with their edits at y 53, 83, 113, 143 and 173. The three
// sounds have browse and play buttons, the photo and the icon only browse. By its label the ATC
// sound is used only with DirectSound. A sixth row would put its edit at y 203 and need a dialog
// 30 units higher than the present 192.
const ControlResource kSeriesInfoControls[] = {
    {plat::CR_STATIC, -1, "略記形式名", 7, 9, 60, 8},
    {plat::CR_EDIT, IDC_SERIES_SHORT_NAME, "", 80, 7, 80, 12},
    {plat::CR_STATIC, -1, "形式名", 7, 25, 60, 8},
    {plat::CR_EDIT, IDC_SERIES_NAME, "", 80, 23, 170, 12},
    {plat::CR_STATIC, -1, "ドア開け音", 7, 43, 70, 8},
    {plat::CR_STATIC, -1, "ＷＡＶファイル", 7, 55, 70, 8},
    {plat::CR_EDIT, IDC_SERIES_OPEN_SOUND, "", 80, 53, 120, 12},
    {plat::CR_PUSHBUTTON, IDC_SERIES_OPEN_BROWSE, "参照", 204, 52, 30, 14},
    {plat::CR_PUSHBUTTON, IDC_SERIES_OPEN_PLAY, "再生", 238, 52, 30, 14},
    {plat::CR_STATIC, -1, "ドア閉め音", 7, 73, 70, 8},
    {plat::CR_STATIC, -1, "ＷＡＶファイル", 7, 85, 70, 8},
    {plat::CR_EDIT, IDC_SERIES_CLOSE_SOUND, "", 80, 83, 120, 12},
    {plat::CR_PUSHBUTTON, IDC_SERIES_CLOSE_BROWSE, "参照", 204, 82, 30, 14},
    {plat::CR_PUSHBUTTON, IDC_SERIES_CLOSE_PLAY, "再生", 238, 82, 30, 14},
    {plat::CR_STATIC, -1, "ＡＴＣ音(DirectSound使用時のみ)", 7, 103, 130, 8},
    {plat::CR_STATIC, -1, "ＷＡＶファイル", 7, 115, 70, 8},
    {plat::CR_EDIT, IDC_SERIES_ATC_SOUND, "", 80, 113, 120, 12},
    {plat::CR_PUSHBUTTON, IDC_SERIES_ATC_BROWSE, "参照", 204, 112, 30, 14},
    {plat::CR_PUSHBUTTON, IDC_SERIES_ATC_PLAY, "再生", 238, 112, 30, 14},
    {plat::CR_STATIC, -1, "形式写真", 7, 133, 70, 8},
    {plat::CR_STATIC, -1, "ＢＭＰファイル", 7, 145, 70, 8},
    {plat::CR_EDIT, IDC_SERIES_PHOTO, "", 80, 143, 120, 12},
    {plat::CR_PUSHBUTTON, IDC_SERIES_PHOTO_BROWSE, "参照", 204, 142, 30, 14},
    {plat::CR_STATIC, -1, "形式アイコン", 7, 163, 70, 8},
    {plat::CR_STATIC, -1, "ＢＭＰファイル", 7, 175, 70, 8},
    {plat::CR_EDIT, IDC_SERIES_ICON, "", 80, 173, 120, 12},
    {plat::CR_PUSHBUTTON, IDC_SERIES_ICON_BROWSE, "参照", 204, 172, 30, 14},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 276, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 276, 24, 50, 14},
};

// Each entry gives template id, language, caption, width, height, controls and their count.
// Captions are not unique: the two import dialogs share one, and so do IDD_ACCIDENT and
// IDD_ACCIDENT_PROPERTY, so a dialog has to be identified by its id. The popup warning alone fills
// the last field, a menu id that must match an entry in kMenus; the others leave it at its
// default. Its height of 113 is the button edge 92 + 14 = 106 plus 7, with nothing added for the
// menu bar.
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
    {IDD_STATION, JA, "駅情報設定", 321, 258, kStationControls, std::size(kStationControls)},
    {IDD_SERIES_INFO, JA, "形式情報設定", 333, 192, kSeriesInfoControls, std::size(kSeriesInfoControls)},
    {IDD_PLATFORM_NAME, JA, "名称設定", 255, 44, kPlatformNameControls, std::size(kPlatformNameControls)},
    {IDD_STATION_SELECT, JA, "駅選択", 191, 44, kStationSelectControls, std::size(kStationSelectControls)},
    {IDD_ACCIDENT_PROPERTY, JA, "運転支障設定", 278, 90, kAccidentPropertyControls, std::size(kAccidentPropertyControls)},
    {IDD_ACCIDENT_LIST, JA, "運転支障一覧", 331, 134, kAccidentListControls, std::size(kAccidentListControls)},
    {IDD_ACCIDENT, JA, "運転支障設定", 371, 294, kAccidentControls, std::size(kAccidentControls)},
    {IDD_POPUP_WARNING, JA, "ポップアップ警告", 314, 113, kPopupWarningControls, std::size(kPopupWarningControls),
     IDR_POPUP_WARNING_MENU},
    {IDD_WARNING_SETTINGS, JA, "警告設定", 319, 164, kWarningSettingsControls, std::size(kWarningSettingsControls)},
    {IDD_PASSENGER_OPTION, JA, "乗客数シミュレート設定", 182, 134, kPassengerOptionControls,
     std::size(kPassengerOptionControls)},
};

// The flat array encodes a tree: POPUP opens a submenu, the rows after it belong to it, and END
// closes it. The indentation is for the reader only, so a dropped END would put the next submenu
// inside the previous one. POPUP rows have id 0 because opening a submenu sends no command.
const plat::MenuItemResource kPopupWarningJa[] = {
    {POPUP, 0, "ポップアップ警告の一時解除(&T)"},
        {ITEM, ID_POPUPWARN_RELEASE_EXCEPT_ACCIDENTS, "運転支障以外(&R)"},
        {ITEM, ID_POPUPWARN_RELEASE_ALL, "全項目(&A)"},
    {END},
    {POPUP, 0, "警告設定(&W)"},
        {ITEM, ID_POPUPWARN_WARNING_SETTINGS, "詳細設定(&S)"},
    {END},
};

// Has the same rows, order and command ids as the Japanese array, since handlers go by id; add or
// remove a command in both. The access key of the first item is the c in "Accidents", which leaves
// A free for "All Items" in the same submenu.
const plat::MenuItemResource kPopupWarningEn[] = {
    {POPUP, 0, "&Temporarily Release Popup Warnings"},
        {ITEM, ID_POPUPWARN_RELEASE_EXCEPT_ACCIDENTS, "Except A&ccidents"},
        {ITEM, ID_POPUPWARN_RELEASE_ALL, "&All Items"},
    {END},
    {POPUP, 0, "&Warning"},
        {ITEM, ID_POPUPWARN_WARNING_SETTINGS, "&Settings"},
    {END},
};

// Both entries have the same menu id and differ in language, so the dialog entry names one id and
// the language decides the text. The dialog itself exists only in Japanese, the menu in both
// languages.
const plat::MenuResource kMenus[] = {
    {IDR_POPUP_WARNING_MENU, JA, kPopupWarningJa, std::size(kPopupWarningJa)},
    {IDR_POPUP_WARNING_MENU, EN, kPopupWarningEn, std::size(kPopupWarningEn)},
};

}  // namespace

// Exposes the templates to the rest of the program; the arrays themselves stay private to this
// source. They are static, so the table stays valid for the whole run.
DialogTable Dialogs() { return {kDialogs, std::size(kDialogs)}; }

// The menus form a table of their own, apart from Dialogs(). Whoever builds the popup warning
// dialog needs both, because its template holds only the id of the menu and not its items.
MenuTable DialogMenus() { return {kMenus, std::size(kMenus)}; }

}  // namespace res
