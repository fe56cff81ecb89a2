// Dialog template of the series catalogue (157).
#include <iterator>

#include "platform/ui/ui_types.h"
#include "resources/resource_tables.h"
#include "resources/series_dialog_ids.h"

namespace res {

namespace {

using plat::ControlResource;
constexpr unsigned JA = plat::LANG_ID_JAPANESE;

// After type, id and text come x, y, width and height, then optional style flags. The right column
// ends at 330 + 110 = 440 and the lowest controls at 223 + 14 = 237, which leaves a margin of 7
// inside the 447 by 244 dialog. A drop list's height of 120 includes its opened list, as in
// Windows templates, so it may overlap the rows below.
const ControlResource kSelectSeriesControls[] = {
    {plat::CR_LISTBOX, IDC_SELSERIES_LIST, "", 7, 7, 110, 230},
    {plat::CR_BITMAP, IDC_SELSERIES_PHOTO, "", 124, 7, 200, 60},
    {plat::CR_BITMAP, IDC_SELSERIES_ICON, "", 330, 7, 16, 16},
    {plat::CR_LISTBOX, IDC_SELSERIES_LINES, "", 124, 72, 200, 110},
    {plat::CR_EDIT, IDC_SELSERIES_COMMENT, "", 124, 186, 200, 51, plat::CS_MULTILINE | plat::CS_READONLY},
    {plat::CR_GROUPBOX, -1, "所有状況", 330, 30, 110, 34},
    {plat::CR_EDIT, IDC_SELSERIES_HOLDING, "", 336, 43, 98, 12, plat::CS_READONLY},
    {plat::CR_DROPLIST, IDC_SELSERIES_BUY_COUNT, "", 330, 72, 56, 120},
    {plat::CR_PUSHBUTTON, IDC_SELSERIES_BUY, "導入(&A)", 390, 71, 50, 14},
    {plat::CR_DROPLIST, IDC_SELSERIES_SELL_COUNT, "", 330, 90, 56, 120},
    {plat::CR_PUSHBUTTON, IDC_SELSERIES_SELL, "処分(&D)", 390, 89, 50, 14},
    {plat::CR_PUSHBUTTON, IDC_SELSERIES_INFO, "形式情報(&P)", 330, 112, 110, 14},
    {plat::CR_PUSHBUTTON, IDC_SELSERIES_RELOAD, "再読込(&R)", 330, 130, 110, 14},
    {plat::CR_PUSHBUTTON, 2, "終了(&Q)", 330, 223, 110, 14},
};

const plat::DialogResource kDialogs[] = {
    {IDD_SELECT_SERIES, JA, "形式設定", 447, 244, kSelectSeriesControls, std::size(kSelectSeriesControls)},
};

}  // namespace

// Hands out a pointer into the static array, not a copy, so the rows stay valid for as long as the
// window layer keeps them.
DialogTable SeriesDialogTemplates() { return {kDialogs, std::size(kDialogs)}; }

}  // namespace res
