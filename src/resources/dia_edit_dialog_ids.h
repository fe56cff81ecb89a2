// Templates and control ids of the dialogs the dia-edit controller runs.
#pragma once

// Numbers the four templates laid out in dia_edit_dialogs.cpp and their controls, so that the
// layout and the code reading a field agree on one value. Control numbers count per dialog and
// overlap: 1149 is the direction filter in 158, the remove-unit button in 119 and the series list
// in 118. A handler must therefore know which dialog it serves before it interprets an id.
constexpr int IDD_COUPLING = 118;
constexpr int IDD_TRAIN_PROPERTY = 119;
constexpr int IDD_DIA_SELECT = 158;
constexpr int IDD_DIA_SETTINGS = 186;

// Dia settings (186).
constexpr int IDC_DS_TRAIN_NUMBER = 1016;
constexpr int IDC_DS_TRAIN_TYPE = 1022;
constexpr int IDC_DS_DESTINATION = 1023;
constexpr int IDC_DS_DESTINATION_AUTO = 1213;
constexpr int IDC_DS_CREW = 1024;
constexpr int IDC_DS_VELOCITY = 1025;
constexpr int IDC_DS_CHANGE_STOP_PASS = 1214;
constexpr int IDC_DS_COUPLED_ALL = 1212;
constexpr int IDC_DS_NICKNAME = 1032;
constexpr int IDC_DS_NICKNAME_NUMBER = 1034;
constexpr int IDC_DS_REMARKS = 1036;
constexpr int IDC_DS_START_RAIL = 1043;
constexpr int IDC_DS_TARGET_FILTER = 1044;
constexpr int IDC_DS_DIRECTION_FILTER = 1048;
// The three time ids carry no dialog prefix, since dia_dialog_ids.h includes this header for them
// too. Renumbering them here changes them there as well.
constexpr int IDC_TIME_HOURS = 1007;
constexpr int IDC_TIME_MINUTES = 1008;
constexpr int IDC_TIME_SECONDS = 1009;

// Dia selection (158).
constexpr int IDC_SEL_DIAS = 1142;
constexpr int IDC_SEL_STOPS = 1141;
constexpr int IDC_SEL_SEARCH = 1145;
constexpr int IDC_SEL_UNIT_FILTER = 1146;
constexpr int IDC_SEL_DIRECTION_FILTER = 1149;
constexpr int IDC_SEL_FIRST_DIA = 1172;
constexpr int IDC_SEL_FIRST_TRAINS = 1294;

// Trainset and duty (119).
constexpr int IDC_TP_DUTIES = 1047;
constexpr int IDC_TP_NAME = 1042;
constexpr int IDC_TP_ADD_DUTY = 1143;
constexpr int IDC_TP_DELETE_DUTY = 1144;
constexpr int IDC_TP_EDIT_BEGIN = 1140;
constexpr int IDC_TP_EDIT_APPLY = 1141;
constexpr int IDC_TP_EDIT_CANCEL = 1142;
// The position list and both filters have the same numbers as their counterparts in dialog 186:
// 1043, 1044 and 1048.
constexpr int IDC_TP_POSITION = 1043;
constexpr int IDC_TP_TARGET_FILTER = 1044;
constexpr int IDC_TP_DIRECTION_FILTER = 1048;
constexpr int IDC_TP_INITIAL_DIA = 1045;
constexpr int IDC_TP_NEW_DIA = 1145;
constexpr int IDC_TP_SELECT_DIA = 1146;
constexpr int IDC_TP_TEMPORARY_DIA = 1147;
constexpr int IDC_TP_UNITS = 1155;
constexpr int IDC_TP_CONSIST = 1150;
constexpr int IDC_TP_ADD_UNIT = 1148;
constexpr int IDC_TP_REMOVE_UNIT = 1149;
constexpr int IDC_TP_EDIT_UNIT = 1151;
constexpr int IDC_TP_FINAL_POSITION = 1046;

// Coupling (118).
constexpr int IDC_CP_SERIES = 1149;
constexpr int IDC_CP_NAME = 1154;
