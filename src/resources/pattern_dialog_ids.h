// Templates and control ids of the reference running time and dia pattern dialogs.
#pragma once

constexpr int IDD_APPLY_DIA_PATTERN = 110;
constexpr int IDD_DIA_PATTERN = 143;
constexpr int IDD_DIA_PATTERN_LIST = 145;
constexpr int IDD_REQUIRE_TIME = 162;

// Shared by the three time fields of each dialog.
constexpr int IDC_PT_HOURS = 1007;
constexpr int IDC_PT_MINUTES = 1008;
constexpr int IDC_PT_SECONDS = 1009;

// Reference running time (162).
constexpr int IDC_RT_FROM = 1157;
constexpr int IDC_RT_TO = 1158;
constexpr int IDC_RT_AUTO_MEASURE = 1169;

// Dia pattern (143) and pattern list (145).
constexpr int IDC_DP_SHORT_NAME = 1092;
constexpr int IDC_DP_NAME = 1093;
constexpr int IDC_DP_INTERVAL_MINUTES = 1010;
constexpr int IDC_DP_INTERVAL_SECONDS = 1011;
constexpr int IDC_DP_PATTERNS = 1094;  // next-operation pattern / the list
constexpr int IDC_DPL_INFO = 4;
constexpr int IDC_DPL_DELETE = 3;

// Apply dia pattern (110).
constexpr int IDC_AP_PATTERNS = 1094;
constexpr int IDC_AP_START_LABEL = 1011;
constexpr int IDC_AP_PREVIOUS = 1097;
constexpr int IDC_AP_AUTO_TIME = 1095;
constexpr int IDC_AP_NEXT = 1096;
