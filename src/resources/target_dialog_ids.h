// Templates and control ids of the display target, extraction and station choice dialogs.
#pragma once

constexpr int IDD_DISPLAY_TARGET = 142;         // 表示対象設定
constexpr int IDD_BASE_STATION = 177;           // 基準駅選択
constexpr int IDD_FIRST_ARRIVAL_EXTRACT = 182;  // 先着列車抽出
constexpr int IDD_DISPLAY_TARGET_SWITCH = 187;  // 表示対象切替・編集
constexpr int IDD_EXTRACT_DISPLAY = 190;        // 抽出設定

// 表示対象切替・編集 (187); OK is 選択, Cancel is 終了.
constexpr int IDC_DTS_LIST = 1302;
constexpr int IDC_DTS_EDIT = 1300;
constexpr int IDC_DTS_COPY = 1301;
constexpr int IDC_DTS_DELETE = 1092;

// 表示対象設定 (142).
constexpr int IDC_DT_NAME = 1091;
constexpr int IDC_DT_SHOWN = 1088;
constexpr int IDC_DT_HIDDEN = 1087;
constexpr int IDC_DT_SHOW = 1089;  // <<
constexpr int IDC_DT_HIDE = 1090;  // >>
constexpr int IDC_DT_POSITION = 1214;
constexpr int IDC_DT_CROSS_SECTION = 1299;
constexpr int IDC_DT_PROTECTED = 1300;

// 抽出設定 (190) and 基準駅選択 (177) share the target combo's id.
constexpr int IDC_EX_TARGET = 1256;
constexpr int IDC_EX_KIND = 1257;
constexpr int IDC_BS_TARGET = 1256;

// 先着列車抽出 (182).
constexpr int IDC_FA_START = 1273;
constexpr int IDC_FA_ARROW = 1275;
constexpr int IDC_FA_END = 1274;
