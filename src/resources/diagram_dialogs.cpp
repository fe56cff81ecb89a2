// Dialog templates of the diagram window: the copy/print settings (175) and the line and colour
// dialog (181).
#include <iterator>

#include "resources/resource_ids.h"
#include "platform/ui/ui_types.h"
#include "resources/resource_tables.h"

namespace res {

namespace {

using plat::ControlResource;
// Lays out two dialogs as constant rows of kind, id, text, x, y, width, height and optional style,
// and lists both in kDialogs with caption and size. DiagramDialogTemplates passes that table to
// the code that builds dialogs. JA and kDialogs are also defined in another source of this
// directory; the unnamed namespace keeps them apart, which would fail if both sources were
// compiled as one unit.
constexpr unsigned JA = plat::LANG_ID_JAPANESE;

// Unit labels and three of the frames have ids of their own instead of -1, so code can address
// each one, for example to replace the pixel unit shown here or to fill the blank caption of the
// time frame. Size and margin rows are 13 units apart, each with its label and unit 2 units below
// the top of the edit. CS_GROUP on the first format radio starts the set that the bitmap radio
// joins.
const ControlResource kCopyFigureControls[] = {
    {plat::CR_GROUPBOX, IDC_CF_SIZE_GROUP, "コピーサイズ", 7, 4, 150, 40},
    {plat::CR_STATIC, -1, "幅", 14, 17, 30, 8},
    {plat::CR_EDIT, IDC_CF_SIZE_X, "", 46, 15, 50, 12},
    {plat::CR_STATIC, IDC_CF_SIZE_X_UNIT, "ピクセル", 100, 17, 50, 8},
    {plat::CR_STATIC, -1, "高さ", 14, 30, 30, 8},
    {plat::CR_EDIT, IDC_CF_SIZE_Y, "", 46, 28, 50, 12},
    {plat::CR_STATIC, IDC_CF_SIZE_Y_UNIT, "ピクセル", 100, 30, 50, 8},
    {plat::CR_GROUPBOX, -1, "余白", 7, 48, 150, 66},
    {plat::CR_STATIC, -1, "左", 14, 61, 30, 8},
    {plat::CR_EDIT, IDC_CF_MARGIN_LEFT, "", 46, 59, 50, 12},
    {plat::CR_STATIC, IDC_CF_MARGIN_LEFT_UNIT, "ピクセル", 100, 61, 50, 8},
    {plat::CR_STATIC, -1, "右", 14, 74, 30, 8},
    {plat::CR_EDIT, IDC_CF_MARGIN_RIGHT, "", 46, 72, 50, 12},
    {plat::CR_STATIC, IDC_CF_MARGIN_RIGHT_UNIT, "ピクセル", 100, 74, 50, 8},
    {plat::CR_STATIC, -1, "上", 14, 87, 30, 8},
    {plat::CR_EDIT, IDC_CF_MARGIN_TOP, "", 46, 85, 50, 12},
    {plat::CR_STATIC, IDC_CF_MARGIN_TOP_UNIT, "ピクセル", 100, 87, 50, 8},
    {plat::CR_STATIC, -1, "下", 14, 100, 30, 8},
    {plat::CR_EDIT, IDC_CF_MARGIN_BOTTOM, "", 46, 98, 50, 12},
    {plat::CR_STATIC, IDC_CF_MARGIN_BOTTOM_UNIT, "ピクセル", 100, 100, 50, 8},
    {plat::CR_GROUPBOX, IDC_CF_TYPE_GROUP, "形式", 164, 4, 80, 40},
    {plat::CR_RADIO, IDC_CF_TYPE_METAFILE, "拡張メタ", 172, 16, 66, 10, plat::CS_GROUP},
    {plat::CR_RADIO, IDC_CF_TYPE_BITMAP, "ビットマップ", 172, 29, 66, 10},
    {plat::CR_GROUPBOX, IDC_CF_TIME_GROUP, "", 164, 48, 80, 48},
    {plat::CR_EDIT, IDC_CF_TIME_LEFT_HOUR, "", 172, 60, 20, 12},
    {plat::CR_STATIC, -1, ":", 194, 62, 6, 8},
    {plat::CR_EDIT, IDC_CF_TIME_LEFT_MINUTE, "", 202, 60, 20, 12},
    {plat::CR_STATIC, -1, "～", 224, 62, 12, 8},
    {plat::CR_EDIT, IDC_CF_TIME_RIGHT_HOUR, "", 172, 78, 20, 12},
    {plat::CR_STATIC, -1, ":", 194, 80, 6, 8},
    {plat::CR_EDIT, IDC_CF_TIME_RIGHT_MINUTE, "", 202, 78, 20, 12},
    {plat::CR_STATIC, -1, "分割数", 164, 102, 30, 8},
    {plat::CR_EDIT, IDC_CF_PAGES, "", 198, 100, 30, 12},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 250, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "キャンセル", 250, 24, 50, 14},
};

// The four style radios form one set opened by CS_GROUP, and their access keys 1 to 4 follow the
// order on screen. The preview is owner-drawn: the template reserves only its 90 by 24 rectangle,
// and the dialog's code has to paint it, again after each change of colour, style or width. The
// width list starts empty.
const ControlResource kLineColorControls[] = {
    {plat::CR_LISTBOX, IDC_LC_ITEMS, "", 7, 7, 130, 150},
    {plat::CR_PUSHBUTTON, IDC_LC_COLOUR, "色の変更(&C)", 144, 7, 70, 14},
    {plat::CR_GROUPBOX, -1, "線種", 144, 26, 90, 66},
    {plat::CR_RADIO, IDC_LC_SOLID, "実線(&1)", 150, 38, 70, 10, plat::CS_GROUP},
    {plat::CR_RADIO, IDC_LC_DASH, "破線(&2)", 150, 51, 70, 10},
    {plat::CR_RADIO, IDC_LC_DOT, "点線(&3)", 150, 64, 70, 10},
    {plat::CR_RADIO, IDC_LC_DASH_DOT, "一点鎖線(&4)", 150, 77, 70, 10},
    {plat::CR_STATIC, -1, "線の太さ", 144, 99, 40, 8},
    {plat::CR_DROPLIST, IDC_LC_WIDTH, "", 186, 97, 48, 120},
    {plat::CR_OWNERDRAW, IDC_LC_PREVIEW, "", 144, 116, 90, 24},
    {plat::CR_DEFPUSHBUTTON, 1, "OK", 240, 7, 50, 14},
    {plat::CR_PUSHBUTTON, 2, "キャンセル", 240, 24, 50, 14},
};

// Sizes follow from the rows: the line dialog's buttons end at 240 + 50 = 290 and its list at 7 +
// 150 = 157, and a margin of 7 makes 297 by 164.
const plat::DialogResource kDialogs[] = {
    {IDD_LINE_COLOR, JA, "線種・配色設定", 297, 164, kLineColorControls, std::size(kLineColorControls)},
    {IDD_COPY_FIGURE, JA, "コピー設定", 307, 120, kCopyFigureControls, std::size(kCopyFigureControls)},
};

}  // namespace

// The returned table refers to static data, so it can be kept for the whole run.
DialogTable DiagramDialogTemplates() { return {kDialogs, std::size(kDialogs)}; }

}  // namespace res
