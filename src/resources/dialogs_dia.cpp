// Dialog templates of the File, Simulation, Dia and Map menus: time, rollback, select map,
// electrification, safety device, dia property, time unit, stop time, train type and velocity
// type. The select map and safety device dialogs also exist in English.
#include <iterator>

#include "resources/dia_dialog_ids.h"
#include "resources/menu_records.h"
#include "resources/resource_tables.h"

namespace res {

namespace {

using namespace menu_records;
using plat::ControlResource;

// Each record gives kind, id, text, x, y, width and height, with an optional style that stays at
// its default when left out. The two colons sit in the gaps between the edits: hours end at 7 + 24
// = 31, the colon runs from 33 to 41 and minutes start at 43. Both colons carry id -1, so that id
// can't single out a control. Ids 1 and 2 are the Win32 values of IDOK and IDCANCEL.
const ControlResource kTimeControls[] = {
    {plat::CR_EDIT, IDC_TIME_LABEL, "", 7, 7, 110, 12, plat::CS_READONLY},
    {plat::CR_EDIT, IDC_TIME_HOURS, "", 7, 25, 24, 12},
    {plat::CR_STATIC, -1, "：", 33, 27, 8, 8},
    {plat::CR_EDIT, IDC_TIME_MINUTES, "", 43, 25, 24, 12},
    {plat::CR_STATIC, -1, "：", 69, 27, 8, 8},
    {plat::CR_EDIT, IDC_TIME_SECONDS, "", 79, 25, 24, 12},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 125, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 125, 24, 50, 14},
};

// CS_GROUP on the in-memory radio opens the group which the on-disk radio joins by following it
// without the flag, so keep the two adjacent and in this order. The group boxes are only frames
// drawn around coordinates: a control moved out of one has to be repositioned by hand, since
// nothing in the record ties it to its box.
const ControlResource kRollbackControls[] = {
    {plat::CR_LISTBOX, IDC_ROLLBACK_LIST, "", 7, 7, 215, 110},
    {plat::CR_DEFPUSHBUTTON, 1, "ロールバック復元", 229, 7, 106, 14},
    {plat::CR_PUSHBUTTON, 2, "戻る", 229, 25, 106, 14},
    {plat::CR_PUSHBUTTON, IDC_ROLLBACK_STORE_NOW, "現在時刻を格納(&A)", 229, 50, 106, 14},
    {plat::CR_PUSHBUTTON, IDC_ROLLBACK_SAVE_EXECUTED, "実行中データとして保存(&S)", 229, 68, 106, 14},
    {plat::CR_GROUPBOX, -1, "ロールバック格納方式", 7, 122, 160, 40},
    {plat::CR_RADIO, IDC_ROLLBACK_IN_MEMORY, "メモリ格納型（高速・メモリ浪費）", 14, 134, 150, 10, plat::CS_GROUP},
    {plat::CR_RADIO, IDC_ROLLBACK_ON_DISK, "ディスク格納型（低速・メモリ節約）", 14, 148, 150, 10},
    {plat::CR_GROUPBOX, -1, "ロールバック条件", 175, 122, 160, 40},
    {plat::CR_CHECKBOX, IDC_ROLLBACK_AT_TERMINAL, "終着駅到着時(&T)", 182, 134, 150, 10},
    {plat::CR_CHECKBOX, IDC_ROLLBACK_AT_FAST, "高速シミュレート開始時(&F)", 182, 148, 150, 10},
};

// The title and comment edits are read-only, so they show text without letting the user type in
// it. Setting the startup map has its own button and id, apart from OK.
const ControlResource kSelectMapControls[] = {
    {plat::CR_LISTBOX, IDC_MAP_LIST, "", 7, 7, 120, 150},
    {plat::CR_LISTBOX, IDC_MAP_DETAILS, "", 135, 7, 200, 50},
    {plat::CR_EDIT, IDC_MAP_DIA_TITLE, "", 135, 62, 200, 12, plat::CS_READONLY},
    {plat::CR_EDIT, IDC_MAP_DIA_COMMENT, "", 135, 79, 200, 60, plat::CS_MULTILINE | plat::CS_READONLY | plat::CS_VSCROLL},
    {plat::CR_PUSHBUTTON, IDC_MAP_SET_DEFAULT, "起動時のマップに設定(&S)", 135, 145, 100, 14},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 231, 165, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "Cancel", 285, 165, 50, 14},
};

// Ids and rectangles repeat the Japanese form, so code that addresses controls by id works with
// either one. A control added, moved or renumbered there needs the same change here; only the text
// of the default-map button differs.
const ControlResource kSelectMapControlsEn[] = {
    {plat::CR_LISTBOX, IDC_MAP_LIST, "", 7, 7, 120, 150},
    {plat::CR_LISTBOX, IDC_MAP_DETAILS, "", 135, 7, 200, 50},
    {plat::CR_EDIT, IDC_MAP_DIA_TITLE, "", 135, 62, 200, 12, plat::CS_READONLY},
    {plat::CR_EDIT, IDC_MAP_DIA_COMMENT, "", 135, 79, 200, 60, plat::CS_MULTILINE | plat::CS_READONLY | plat::CS_VSCROLL},
    {plat::CR_PUSHBUTTON, IDC_MAP_SET_DEFAULT, "Set Default Map(&S)", 135, 145, 100, 14},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 231, 165, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "Cancel", 285, 165, 50, 14},
};

// The height of a drop list counts its opened list, as in a Win32 template. That is why 100 is
// valid here although the list would end at 7 + 100 = 107 in a dialog only 44 high.
const ControlResource kElectrificationControls[] = {
    {plat::CR_DROPLIST, IDC_ELECTRIFICATION_KIND, "", 7, 7, 100, 100},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 115, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 115, 24, 50, 14},
};

// Expands to the control records that both language forms share, in tab order. Only the six
// parameters vary by language; captions written in the body appear alike in both. The last record
// has no trailing comma, so the place of use must add one. Every line but the last needs its
// backslash, and a // comment inside would swallow the lines joined after it. DECEL gets a label
// 18 high instead of 8, which leaves room for a second line of text.
#define SAFETY_COMMON(TYPE, VERSION, DECEL, YARD, ORDER, CHARS)                                                   \
    {plat::CR_STATIC, -1, TYPE, 7, 9, 60, 8}, {plat::CR_DROPLIST, IDC_SAFETY_DEVICE, "", 70, 7, 60, 60},        \
        {plat::CR_STATIC, -1, VERSION, 7, 25, 60, 8},                                                           \
        {plat::CR_DROPLIST, IDC_SAFETY_SIGNAL_VERSION, "", 70, 23, 60, 100},                                    \
        {plat::CR_STATIC, -1, "信号余裕距離", 7, 41, 60, 8}, {plat::CR_EDIT, IDC_SAFETY_MARGIN, "", 70, 39, 40, 12}, \
        {plat::CR_STATIC, -1, "[m]", 112, 41, 20, 8}, {plat::CR_STATIC, -1, DECEL, 7, 52, 60, 18},               \
        {plat::CR_EDIT, IDC_SAFETY_DECELERATION, "", 70, 55, 40, 12}, {plat::CR_STATIC, -1, "[km/h/s]", 112, 57, 37, 8}, \
        {plat::CR_GROUPBOX, -1, "進路制御距離設定", 150, 4, 150, 44},                                           \
        {plat::CR_STATIC, -1, "到着時進路確保距離", 155, 16, 80, 8},                                              \
        {plat::CR_EDIT, IDC_SAFETY_ARRIVAL_DISTANCE, "", 238, 14, 40, 12}, {plat::CR_STATIC, -1, "[m]", 280, 16, 15, 8}, \
        {plat::CR_STATIC, -1, "出発時進路確保距離", 155, 32, 80, 8},                                              \
        {plat::CR_EDIT, IDC_SAFETY_DEPARTURE_DISTANCE, "", 238, 30, 40, 12},                                    \
        {plat::CR_STATIC, -1, "[m]", 280, 32, 15, 8},                                                            \
        {plat::CR_CHECKBOX, IDC_SAFETY_YARD, YARD, 150, 54, 150, 10},                                           \
        {plat::CR_CHECKBOX, IDC_SAFETY_STATION_ORDER, ORDER, 150, 68, 150, 10},                                 \
        {plat::CR_GROUPBOX, -1, "走行特性", 7, 74, 135, 40},                                                      \
        {plat::CR_CHECKBOX, IDC_SAFETY_CHARACTERISTIC, CHARS, 14, 86, 120, 10},                                 \
        {plat::CR_STATIC, -1, "再力行速度", 14, 100, 50, 8},                                                      \
        {plat::CR_EDIT, IDC_SAFETY_REACCEL_SPEED, "", 70, 98, 40, 12}, {plat::CR_STATIC, -1, "[km/h]", 112, 100, 25, 8}

// The note and the buttons close the template, so that Tab reaches the electrification group of the
// Japanese form, which lies beside 走行特性, before them.
#define SAFETY_END                                                                                               \
    {plat::CR_EDIT, IDC_SAFETY_NOTE, "", 7, 160, 293, 36, plat::CS_MULTILINE | plat::CS_READONLY},              \
        {plat::CR_DEFPUSHBUTTON, 1, "OK", 196, 202, 50, 14}, {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 250, 202, 50, 14}

// The electrification box takes the free space on the right, from y 84 to 154, and so ends above
// the note that SAFETY_END places at 160. Its first radio carries CS_GROUP, which makes the three
// choices one group; a new choice belongs directly after them, before SAFETY_END.
const ControlResource kSafetyDeviceControls[] = {
    SAFETY_COMMON("保安装置", "信号バージョン", "信号現示計算減速度", "構内管理有効(&A)", "順序制御時　駅発着順序使用(&O)",
                  "走行特性(&C)"),
    {plat::CR_GROUPBOX, -1, "電化方式管理", 150, 84, 150, 70},
    {plat::CR_RADIO, IDC_SAFETY_ELECTRI_NONE, "なし(&N)", 157, 96, 100, 10, plat::CS_GROUP},
    {plat::CR_RADIO, IDC_SAFETY_ELECTRI_STATION, "駅単位(&S)", 157, 110, 100, 10},
    {plat::CR_RADIO, IDC_SAFETY_ELECTRI_TRACK, "線路単位(&R)", 157, 124, 100, 10},
    SAFETY_END,
};

// This form has no electrification radios, so code serving both languages can't count on the
// IDC_SAFETY_ELECTRI ids being present. The other controls have the same ids and places as in the
// Japanese form, because both come from the same two macros.
const ControlResource kSafetyDeviceControlsEn[] = {
    SAFETY_COMMON("Type", "Signal Version", "Deceleration for Signal", "Yard(&A)", "Point Order by Station(&O)",
                  "Running Charcteristics(&C)"),
    SAFETY_END,
};

#undef SAFETY_END
#undef SAFETY_COMMON

// Labels start 2 units below their fields so that the middles line up: a label at 9 with height 8
// and an edit at 7 with height 12 are both centred on 13. CS_WANTRETURN lets Enter start a new
// line in the comment; without it, Enter would press the default button OK.
const ControlResource kDiaPropertyControls[] = {
    {plat::CR_STATIC, -1, "マップ名", 7, 9, 60, 8},
    {plat::CR_EDIT, IDC_DIA_MAP_NAME, "", 70, 7, 200, 12},
    {plat::CR_STATIC, -1, "マップコード", 7, 25, 60, 8},
    {plat::CR_EDIT, IDC_DIA_MAP_CODE, "", 70, 23, 60, 12},
    {plat::CR_STATIC, -1, "ダイヤタイトル", 7, 41, 60, 8},
    {plat::CR_EDIT, IDC_DIA_TITLE, "", 70, 39, 200, 12},
    {plat::CR_STATIC, -1, "ダイヤコメント", 7, 57, 60, 8},
    {plat::CR_EDIT, IDC_DIA_COMMENT, "", 70, 55, 200, 60, plat::CS_MULTILINE | plat::CS_VSCROLL | plat::CS_WANTRETURN},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 166, 122, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 220, 122, 50, 14},
};

// The switch button starts at y 6 because it is 14 high, which centres it on 13 like the label
// beside it (9 + 4). The lower drop lists may reach past the dialog's height of 87, as 120 is
// their opened size.
const ControlResource kDiaTimeUnitControls[] = {
    {plat::CR_STATIC, -1, "単位時間", 7, 9, 50, 8},
    {plat::CR_COMBO, IDC_UNIT_TIME, "", 60, 7, 50, 100},
    {plat::CR_STATIC, -1, "秒", 113, 9, 10, 8},
    {plat::CR_PUSHBUTTON, IDC_UNIT_SWITCH, "設定対象切り替え", 130, 6, 70, 14},
    {plat::CR_STATIC, -1, "標準停車時間", 7, 29, 50, 8},
    {plat::CR_DROPLIST, IDC_UNIT_STOP_TIME, "", 60, 27, 60, 120},
    {plat::CR_STATIC, -1, "標準折返時間", 7, 47, 50, 8},
    {plat::CR_DROPLIST, IDC_UNIT_TURNAROUND_TIME, "", 60, 45, 60, 120},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 96, 66, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 150, 66, 50, 14},
};

// Each check box stands directly before the drop list on its row, so Tab goes from the box to its
// list. The lines list ends at 57 + 120 = 177, just above the two time lists at 182; making it
// taller means moving that row, the buttons and the dialog height in kDiaDialogs.
const ControlResource kStationStopTimeControls[] = {
    {plat::CR_DROPLIST, IDC_STOP_MODE, "", 7, 7, 120, 60},
    {plat::CR_CHECKBOX, IDC_STOP_BY_TYPE, "列車種別(&T)", 7, 25, 60, 10},
    {plat::CR_DROPLIST, IDC_STOP_TYPE_LIST, "", 70, 23, 100, 120},
    {plat::CR_CHECKBOX, IDC_STOP_BY_VELOCITY, "速度種別(&V)", 7, 41, 60, 10},
    {plat::CR_DROPLIST, IDC_STOP_VELOCITY_LIST, "", 70, 39, 100, 120},
    {plat::CR_LISTBOX, IDC_STOP_LINES, "", 7, 57, 250, 120},
    {plat::CR_STATIC, -1, "標準停車時間", 7, 184, 50, 8},
    {plat::CR_DROPLIST, IDC_STOP_STOP_TIME, "", 60, 182, 70, 120},
    {plat::CR_STATIC, -1, "標準折返時間", 135, 184, 50, 8},
    {plat::CR_DROPLIST, IDC_STOP_TURNAROUND_TIME, "", 188, 182, 70, 120},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 153, 202, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 207, 202, 50, 14},
};

// The four line styles form one radio group laid out two by two. Their order in the table follows
// the mnemonics 1 to 4, across the upper row and then the lower, so keyboard order agrees with the
// numbers shown. CS_GROUP must stay on whichever radio comes first.
const ControlResource kDiaTypeControls[] = {
    {plat::CR_LISTBOX, IDC_TYPE_LIST, "", 7, 7, 100, 150},
    {plat::CR_STATIC, -1, "一文字名称", 115, 9, 50, 8},
    {plat::CR_EDIT, IDC_TYPE_LETTER_NAME, "", 170, 7, 60, 12},
    {plat::CR_STATIC, -1, "略記名称", 115, 25, 50, 8},
    {plat::CR_EDIT, IDC_TYPE_SHORT_NAME, "", 170, 23, 60, 12},
    {plat::CR_STATIC, -1, "名称", 115, 41, 50, 8},
    {plat::CR_EDIT, IDC_TYPE_NAME, "", 170, 39, 110, 12},
    {plat::CR_CHECKBOX, IDC_TYPE_PASSENGER, "客扱い(&P)", 115, 57, 80, 10},
    {plat::CR_PUSHBUTTON, IDC_TYPE_COLOUR, "色の変更(&C)", 200, 55, 60, 14},
    {plat::CR_GROUPBOX, -1, "スタイル", 115, 73, 165, 40},
    {plat::CR_RADIO, IDC_TYPE_SOLID, "実線(&1)", 120, 85, 70, 10, plat::CS_GROUP},
    {plat::CR_RADIO, IDC_TYPE_DASHED, "破線(&2)", 200, 85, 70, 10},
    {plat::CR_RADIO, IDC_TYPE_DOTTED, "点線(&3)", 120, 99, 70, 10},
    {plat::CR_RADIO, IDC_TYPE_DASH_DOT, "一点鎖線(&4)", 200, 99, 70, 10},
    {plat::CR_STATIC, -1, "線の太さ", 115, 121, 50, 8},
    {plat::CR_DROPLIST, IDC_TYPE_WIDTH, "", 170, 119, 60, 120},
    {plat::CR_PUSHBUTTON, IDC_TYPE_ADD, "種別追加(&A)", 7, 162, 60, 14},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 176, 162, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 230, 162, 50, 14},
};

// There is no OK button here: edits are started, applied and abandoned with their own buttons, and
// id 2, which cancels in the other dialogs, is the one that closes the window. A change to this
// dialog should therefore not rely on id 1 to store anything.
const ControlResource kVelocityTypeControls[] = {
    {plat::CR_DROPLIST, IDC_VELOCITY_LIST, "", 7, 7, 100, 120},
    {plat::CR_PUSHBUTTON, IDC_VELOCITY_ADD, "追加", 115, 6, 40, 14},
    {plat::CR_PUSHBUTTON, IDC_VELOCITY_DELETE, "削除", 159, 6, 40, 14},
    {plat::CR_PUSHBUTTON, IDC_VELOCITY_EDIT, "編集開始", 7, 25, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_VELOCITY_APPLY, "編集適用", 61, 25, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_VELOCITY_ABANDON, "編集中止", 115, 25, 50, 14},
    {plat::CR_GROUPBOX, -1, "速度種別属性", 7, 44, 200, 76},
    {plat::CR_STATIC, -1, "略記速度種別名", 12, 56, 60, 8},
    {plat::CR_EDIT, IDC_VELOCITY_SHORT_NAME, "", 75, 54, 120, 12},
    {plat::CR_STATIC, -1, "速度種別名", 12, 72, 60, 8},
    {plat::CR_EDIT, IDC_VELOCITY_NAME, "", 75, 70, 120, 12},
    {plat::CR_STATIC, -1, "計測用形式", 12, 88, 60, 8},
    {plat::CR_DROPLIST, IDC_VELOCITY_SERIES, "", 75, 86, 120, 120},
    {plat::CR_STATIC, -1, "最高速度", 12, 104, 60, 8},
    {plat::CR_EDIT, IDC_VELOCITY_MAX_SPEED, "", 75, 102, 40, 12},
    {plat::CR_STATIC, -1, "km/h", 118, 104, 20, 8},
    {plat::CR_STATIC, -1, "適用ダイヤ一覧", 215, 9, 60, 8},
    {plat::CR_LISTBOX, IDC_VELOCITY_DIAGRAMS, "", 215, 20, 140, 100},
    {plat::CR_PUSHBUTTON, 2, "終了", 305, 126, 50, 14},
};

// One row for each dialog and language: id, language, caption, width, height, controls and their
// number. The same id appears twice where an English form exists, so a lookup needs id and
// language together. Sizes leave a margin of about 7 around the outermost controls, for example
// 285 + 50 + 7 = 342 for the map selection. std::size keeps the number right when controls are
// added, but a new control array is unreachable until it has a row here.
const plat::DialogResource kDiaDialogs[] = {
    {IDD_TIME, JA, "時刻の設定", 182, 44, kTimeControls, std::size(kTimeControls)},
    {IDD_ROLLBACK, JA, "ロールバック", 342, 168, kRollbackControls, std::size(kRollbackControls)},
    {IDD_SELECT_MAP, JA, "マップ選択", 342, 186, kSelectMapControls, std::size(kSelectMapControls)},
    {IDD_SELECT_MAP, EN, "Select Map", 342, 186, kSelectMapControlsEn, std::size(kSelectMapControlsEn)},
    {IDD_ELECTRIFICATION, JA, "電化方式選択", 172, 44, kElectrificationControls, std::size(kElectrificationControls)},
    {IDD_SAFETY_DEVICE, JA, "信号設定", 307, 223, kSafetyDeviceControls, std::size(kSafetyDeviceControls)},
    {IDD_SAFETY_DEVICE, EN, "Safety Deviece", 307, 223, kSafetyDeviceControlsEn, std::size(kSafetyDeviceControlsEn)},
    {IDD_DIA_PROPERTY, JA, "ダイヤプロパティ", 277, 143, kDiaPropertyControls, std::size(kDiaPropertyControls)},
    {IDD_DIA_TIME_UNIT, JA, "単位時間・標準時間の設定", 207, 87, kDiaTimeUnitControls, std::size(kDiaTimeUnitControls)},
    {IDD_STATION_STOP_TIME, JA, "標準停車時間設定", 264, 223, kStationStopTimeControls,
     std::size(kStationStopTimeControls)},
    {IDD_DIA_TYPE, JA, "種別設定", 287, 183, kDiaTypeControls, std::size(kDiaTypeControls)},
    {IDD_VELOCITY_TYPE, JA, "速度種別設定", 362, 147, kVelocityTypeControls, std::size(kVelocityTypeControls)},
};

}  // namespace

// The only way to these tables from other sources, since everything else here has internal
// linkage. The tables have static storage, so the address passed on stays valid for the whole run.
DialogTable DiaDialogs() { return {kDiaDialogs, std::size(kDiaDialogs)}; }

}  // namespace res
