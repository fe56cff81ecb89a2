// Control ids of the series catalogue (157).
#pragma once

// Numbers that tie the template in series_dialogs.cpp to its controls; template ids and control
// ids are separate sets, so 157 can name both the dialog and its photo control.
constexpr int IDD_SELECT_SERIES = 157;
constexpr int IDC_SELSERIES_LIST = 1127;
constexpr int IDC_SELSERIES_LINES = 1129;
constexpr int IDC_SELSERIES_COMMENT = 1128;
constexpr int IDC_SELSERIES_PHOTO = 157;
constexpr int IDC_SELSERIES_ICON = 1130;
constexpr int IDC_SELSERIES_HOLDING = 1139;
constexpr int IDC_SELSERIES_BUY_COUNT = 1133;
constexpr int IDC_SELSERIES_BUY = 1132;
constexpr int IDC_SELSERIES_SELL_COUNT = 1137;
constexpr int IDC_SELSERIES_SELL = 1134;
constexpr int IDC_SELSERIES_INFO = 1140;
constexpr int IDC_SELSERIES_RELOAD = 1141;
