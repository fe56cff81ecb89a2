// Dialog templates of the timetable window (Japanese only).
#include <iterator>

#include "platform/ui/ui_types.h"
#include "resources/resource_tables.h"
#include "resources/timetable_dialog_ids.h"

namespace res {

namespace {

using plat::ControlResource;
constexpr unsigned JA = plat::LANG_ID_JAPANESE;

// The order of the rows matters. The group flag on the first radio button of each box starts a new
// set, so choosing a position for the train type leaves the choice for the destination alone;
// without the flag on the second one, all ten buttons would form a single set. The right box is
// the left one moved by 186: 7 becomes 193, 14 becomes 200 and 84 becomes 270.
const ControlResource kStationTimetableExportControls[] = {
    {plat::CR_STATIC, -1, "出力先フォルダ", 7, 9, 56, 8},
    {plat::CR_EDIT, IDC_STE_FOLDER, "", 66, 7, 251, 12},
    {plat::CR_PUSHBUTTON, IDC_STE_BROWSE, "参照(&B)", 323, 6, 50, 14},
    {plat::CR_CHECKBOX, IDC_STE_DOUBLE_TABLE,
     "詳細表示(&C)　（先着列車は背景色で表示されます。Microsoft Excelできれいに読み込めます。）", 7, 26, 366, 10},
    {plat::CR_GROUPBOX, -1, "種別表示", 7, 42, 180, 76},
    {plat::CR_RADIO, IDC_STE_TYPE_NONE, "なし(&N)", 14, 54, 60, 10, plat::CS_GROUP},
    {plat::CR_RADIO, IDC_STE_TYPE_ABOVE, "上(&U)", 14, 66, 60, 10},
    {plat::CR_RADIO, IDC_STE_TYPE_BELOW, "下(&D)", 14, 78, 60, 10},
    {plat::CR_RADIO, IDC_STE_TYPE_LEFT, "左(&L)", 84, 54, 60, 10},
    {plat::CR_RADIO, IDC_STE_TYPE_RIGHT, "右(&R)", 84, 66, 60, 10},
    {plat::CR_CHECKBOX, IDC_STE_TYPE_SMALL, "サイズ小(&S)", 14, 100, 80, 10},
    {plat::CR_GROUPBOX, -1, "行先表示", 193, 42, 180, 76},
    {plat::CR_RADIO, IDC_STE_FOR_NONE, "なし(&N)", 200, 54, 60, 10, plat::CS_GROUP},
    {plat::CR_RADIO, IDC_STE_FOR_ABOVE, "上(&U)", 200, 66, 60, 10},
    {plat::CR_RADIO, IDC_STE_FOR_BELOW, "下(&D)", 200, 78, 60, 10},
    {plat::CR_RADIO, IDC_STE_FOR_LEFT, "左(&L)", 270, 54, 60, 10},
    {plat::CR_RADIO, IDC_STE_FOR_RIGHT, "右(&R)", 270, 66, 60, 10},
    {plat::CR_CHECKBOX, IDC_STE_FOR_SMALL, "サイズ小(&S)", 200, 100, 80, 10},
    {plat::CR_DEFPUSHBUTTON, 1, "出力", 269, 125, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "ｷｬﾝｾﾙ", 323, 125, 50, 14},
};

// The width of 380 is the right edge of the browse and cancel buttons, 323 + 50 = 373, plus a
// margin of 7.
const plat::DialogResource kDialogs[] = {
    {IDD_STATION_TIMETABLE_EXPORT, JA, "駅時刻表出力", 380, 145, kStationTimetableExportControls,
     std::size(kStationTimetableExportControls)},
};

}  // namespace

// The array has static storage, so the pointer stays good after the call returns.
DialogTable TimetableDialogTemplates() { return {kDialogs, std::size(kDialogs)}; }

}  // namespace res
