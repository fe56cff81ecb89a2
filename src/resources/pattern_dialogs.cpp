// Dialog templates of the reference running time dialog (162), the dia pattern and pattern list
// dialogs (143, 145) and the apply dia pattern dialog (110) (Japanese only).
#include <iterator>

#include "platform/ui/ui_types.h"
#include "resources/pattern_dialog_ids.h"
#include "resources/resource_tables.h"

namespace res {

namespace {

using plat::ControlResource;
constexpr unsigned JA = plat::LANG_ID_JAPANESE;

// The four numbers after the text are x, y, width and height, laid out with a margin of 7. The
// wide edits end at 7 + 180 = 187 and the buttons at 60 + 14 = 74, which gives the 194 by 81 size
// in kDialogs. Unit labels sit 2 lower than their edits, which centres 8 high text on a 12 high
// field.
const ControlResource kRequireTimeControls[] = {
    {plat::CR_EDIT, IDC_RT_FROM, "", 7, 7, 180, 12, plat::CS_READONLY},
    {plat::CR_EDIT, IDC_RT_TO, "", 7, 23, 180, 12, plat::CS_READONLY},
    {plat::CR_EDIT, IDC_PT_HOURS, "", 7, 41, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "時間", 29, 43, 18, 8},
    {plat::CR_EDIT, IDC_PT_MINUTES, "", 49, 41, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "分", 71, 43, 10, 8},
    {plat::CR_EDIT, IDC_PT_SECONDS, "", 83, 41, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "秒", 105, 43, 10, 8},
    {plat::CR_PUSHBUTTON, IDC_RT_AUTO_MEASURE, "自動計測", 7, 60, 50, 14},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 83, 60, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 137, 60, 50, 14},
};

// Interval and reference time both have minute and second fields, so the interval needs ids of its
// own beside the shared IDC_PT_ ones. The long label tells the user the special case: an interval
// of 0 minutes 0 seconds turns automatic departure times off.
const ControlResource kDiaPatternControls[] = {
    {plat::CR_STATIC, -1, "略記名称", 7, 9, 40, 8},
    {plat::CR_EDIT, IDC_DP_SHORT_NAME, "", 50, 7, 90, 12},
    {plat::CR_STATIC, -1, "名称", 7, 25, 40, 8},
    {plat::CR_EDIT, IDC_DP_NAME, "", 50, 23, 200, 12},
    {plat::CR_GROUPBOX, -1, "発駅時刻自動指定", 7, 40, 243, 66},
    {plat::CR_STATIC, -1, "運転間隔", 14, 54, 40, 8},
    {plat::CR_EDIT, IDC_DP_INTERVAL_MINUTES, "", 56, 52, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "分", 78, 54, 10, 8},
    {plat::CR_EDIT, IDC_DP_INTERVAL_SECONDS, "", 90, 52, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "秒ごと", 112, 54, 30, 8},
    {plat::CR_STATIC, -1, "基準時刻", 14, 70, 40, 8},
    {plat::CR_EDIT, IDC_PT_HOURS, "", 56, 68, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "時", 78, 70, 10, 8},
    {plat::CR_EDIT, IDC_PT_MINUTES, "", 90, 68, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "分", 112, 70, 10, 8},
    {plat::CR_EDIT, IDC_PT_SECONDS, "", 124, 68, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "秒", 146, 70, 10, 8},
    {plat::CR_STATIC, -1, "（運転間隔を「0分0秒ごと」に設定すると、発駅時刻の自動指定はさせません。）", 14, 86, 232, 16},
    {plat::CR_GROUPBOX, -1, "次運用パターン", 7, 110, 243, 32},
    {plat::CR_DROPLIST, IDC_DP_PATTERNS, "", 14, 122, 229, 120},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 146, 148, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 200, 148, 50, 14},
};

// Id 1, IDOK in Win32, is the default button and is labelled as edit here, while 2, IDCANCEL, is
// labelled as quit. The letter after each & is the access key and has to differ within the dialog.
const ControlResource kDiaPatternListControls[] = {
    {plat::CR_DROPLIST, IDC_DP_PATTERNS, "", 7, 7, 220, 120},
    {plat::CR_DEFPUSHBUTTON, 1, "編集(&E)", 7, 26, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_DPL_INFO, "情報(&I)", 61, 26, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_DPL_DELETE, "削除(&D)", 115, 26, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "終了(&Q)", 177, 26, 50, 14},
};

// The start label has no text but an id of its own, unlike the -1 labels, so it can be found and
// filled at run time.
const ControlResource kApplyDiaPatternControls[] = {
    {plat::CR_DROPLIST, IDC_AP_PATTERNS, "", 7, 7, 230, 120},
    {plat::CR_STATIC, IDC_AP_START_LABEL, "", 7, 27, 230, 8},
    {plat::CR_EDIT, IDC_PT_HOURS, "", 7, 39, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "時", 29, 41, 10, 8},
    {plat::CR_EDIT, IDC_PT_MINUTES, "", 41, 39, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "分", 63, 41, 10, 8},
    {plat::CR_EDIT, IDC_PT_SECONDS, "", 75, 39, 20, 12, plat::CS_NUMBER},
    {plat::CR_STATIC, -1, "秒", 97, 41, 10, 8},
    {plat::CR_PUSHBUTTON, IDC_AP_PREVIOUS, "前(&B)", 113, 38, 30, 14},
    {plat::CR_PUSHBUTTON, IDC_AP_AUTO_TIME, "時刻自動(&A)", 147, 38, 56, 14},
    {plat::CR_PUSHBUTTON, IDC_AP_NEXT, "次(&N)", 207, 38, 30, 14},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 133, 58, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 187, 58, 50, 14},
};

// std::size takes each count from the array itself, so adding a control needs no change here. A
// new template needs its own row.
const plat::DialogResource kDialogs[] = {
    {IDD_APPLY_DIA_PATTERN, JA, "適用するダイヤパターンと、始発駅時刻を指定し下さい。", 244, 79, kApplyDiaPatternControls,
     std::size(kApplyDiaPatternControls)},
    {IDD_DIA_PATTERN, JA, "ダイヤパターン設定", 257, 169, kDiaPatternControls, std::size(kDiaPatternControls)},
    {IDD_DIA_PATTERN_LIST, JA, "パターン一覧", 234, 47, kDiaPatternListControls, std::size(kDiaPatternListControls)},
    {IDD_REQUIRE_TIME, JA, "基準運転時分の設定", 194, 81, kRequireTimeControls, std::size(kRequireTimeControls)},
};

}  // namespace

// The tables have internal linkage, so other files reach them through this function. Their static
// storage keeps them valid until the program ends.
DialogTable PatternDialogTemplates() { return {kDialogs, std::size(kDialogs)}; }

}  // namespace res
