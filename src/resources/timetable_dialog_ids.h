// Templates and control ids of the dialogs the timetable window runs.
#pragma once

constexpr int IDD_STATION_TIMETABLE_EXPORT = 183;

// Station timetable export (183).
constexpr int IDC_STE_FOLDER = 1276;
constexpr int IDC_STE_BROWSE = 1277;
constexpr int IDC_STE_DOUBLE_TABLE = 1278;
constexpr int IDC_STE_TYPE_NONE = 1295;
constexpr int IDC_STE_TYPE_ABOVE = 1296;
constexpr int IDC_STE_TYPE_BELOW = 1297;
constexpr int IDC_STE_TYPE_LEFT = 1300;
constexpr int IDC_STE_TYPE_RIGHT = 1301;
constexpr int IDC_STE_TYPE_SMALL = 1324;
constexpr int IDC_STE_FOR_NONE = 1317;
constexpr int IDC_STE_FOR_ABOVE = 1318;
constexpr int IDC_STE_FOR_BELOW = 1319;
constexpr int IDC_STE_FOR_LEFT = 1320;
constexpr int IDC_STE_FOR_RIGHT = 1321;
constexpr int IDC_STE_FOR_SMALL = 1323;
