// Templates and controls of the dialogs of the File, Simulation, Dia and Map menus.
#pragma once

#include "resources/dia_edit_dialog_ids.h"  // the time fields 1007 to 1009

// Numbers the dialog templates (IDD_) and the controls inside them (IDC_), so that a template and
// the code that runs the dialog can name the same item. A control number needs to be unique only
// within its own dialog, and several are reused: 1124 is IDC_MAP_DETAILS in template 155 and
// IDC_ELECTRIFICATION_KIND in 167. Template numbers must differ from one another, including those
// of the included header. As constexpr constants have internal linkage, many sources can include
// this header without a link clash.
constexpr int IDD_TIME = 107;
constexpr int IDC_TIME_LABEL = 1011;

constexpr int IDD_ROLLBACK = 179;
constexpr int IDC_ROLLBACK_LIST = 1259;
constexpr int IDC_ROLLBACK_STORE_NOW = 1308;
constexpr int IDC_ROLLBACK_SAVE_EXECUTED = 1313;
constexpr int IDC_ROLLBACK_IN_MEMORY = 1309;
constexpr int IDC_ROLLBACK_ON_DISK = 1310;
constexpr int IDC_ROLLBACK_AT_TERMINAL = 1311;
constexpr int IDC_ROLLBACK_AT_FAST = 1312;

constexpr int IDD_SELECT_MAP = 155;
constexpr int IDC_MAP_LIST = 1121;
constexpr int IDC_MAP_DETAILS = 1124;
constexpr int IDC_MAP_DIA_TITLE = 1126;
constexpr int IDC_MAP_DIA_COMMENT = 1125;
constexpr int IDC_MAP_SET_DEFAULT = 1258;

constexpr int IDD_ELECTRIFICATION = 167;
constexpr int IDC_ELECTRIFICATION_KIND = 1124;

constexpr int IDD_SAFETY_DEVICE = 152;
constexpr int IDC_SAFETY_DEVICE = 1181;
constexpr int IDC_SAFETY_SIGNAL_VERSION = 1182;
constexpr int IDC_SAFETY_MARGIN = 1112;
constexpr int IDC_SAFETY_DECELERATION = 1113;
constexpr int IDC_SAFETY_ARRIVAL_DISTANCE = 1114;
constexpr int IDC_SAFETY_DEPARTURE_DISTANCE = 1115;
constexpr int IDC_SAFETY_YARD = 1211;
constexpr int IDC_SAFETY_STATION_ORDER = 1213;
constexpr int IDC_SAFETY_CHARACTERISTIC = 1214;
constexpr int IDC_SAFETY_REACCEL_SPEED = 1116;
// The three ids run from 1351 to 1353, so the offset from this one is 0, 1 or 2. Keep them
// adjacent and in this order if they are handled as a range.
constexpr int IDC_SAFETY_ELECTRI_NONE = 1351;
constexpr int IDC_SAFETY_ELECTRI_STATION = 1352;
constexpr int IDC_SAFETY_ELECTRI_TRACK = 1353;
constexpr int IDC_SAFETY_NOTE = 1183;

constexpr int IDD_DIA_PROPERTY = 156;
constexpr int IDC_DIA_MAP_NAME = 1180;
constexpr int IDC_DIA_MAP_CODE = 1181;
constexpr int IDC_DIA_TITLE = 1182;
constexpr int IDC_DIA_COMMENT = 1126;

constexpr int IDD_DIA_TIME_UNIT = 148;
constexpr int IDC_UNIT_TIME = 1103;
constexpr int IDC_UNIT_SWITCH = 1210;
constexpr int IDC_UNIT_STOP_TIME = 1204;
constexpr int IDC_UNIT_TURNAROUND_TIME = 1205;

constexpr int IDD_STATION_STOP_TIME = 170;
constexpr int IDC_STOP_MODE = 1202;
// Each choice is numbered 4 above the list named after it: 1307 goes with 1303, and 1308 with
// 1304.
constexpr int IDC_STOP_BY_TYPE = 1307;
constexpr int IDC_STOP_TYPE_LIST = 1303;
constexpr int IDC_STOP_BY_VELOCITY = 1308;
constexpr int IDC_STOP_VELOCITY_LIST = 1304;
constexpr int IDC_STOP_LINES = 1203;
constexpr int IDC_STOP_STOP_TIME = 1204;
constexpr int IDC_STOP_TURNAROUND_TIME = 1205;

constexpr int IDD_DIA_TYPE = 180;
constexpr int IDC_TYPE_LIST = 1260;
constexpr int IDC_TYPE_LETTER_NAME = 1088;
constexpr int IDC_TYPE_SHORT_NAME = 1085;
constexpr int IDC_TYPE_NAME = 1086;
constexpr int IDC_TYPE_PASSENGER = 1084;
constexpr int IDC_TYPE_COLOUR = 1083;
// The line styles run from 1261 to 1264 in the order of the Win32 pen styles PS_SOLID (0) to
// PS_DASHDOT (3).
constexpr int IDC_TYPE_SOLID = 1261;
constexpr int IDC_TYPE_DASHED = 1262;
constexpr int IDC_TYPE_DOTTED = 1263;
constexpr int IDC_TYPE_DASH_DOT = 1264;
constexpr int IDC_TYPE_WIDTH = 1265;
constexpr int IDC_TYPE_ADD = 1087;

constexpr int IDD_VELOCITY_TYPE = 163;
constexpr int IDC_VELOCITY_LIST = 1160;
constexpr int IDC_VELOCITY_ADD = 1161;
constexpr int IDC_VELOCITY_DELETE = 1162;
constexpr int IDC_VELOCITY_EDIT = 1163;
constexpr int IDC_VELOCITY_APPLY = 1164;
constexpr int IDC_VELOCITY_ABANDON = 1165;
constexpr int IDC_VELOCITY_SHORT_NAME = 1166;
constexpr int IDC_VELOCITY_NAME = 1167;
constexpr int IDC_VELOCITY_SERIES = 1168;
constexpr int IDC_VELOCITY_MAX_SPEED = 1169;
// Lies outside the run 1160 to 1169 of the other controls, so a loop over that range does not
// reach it.
constexpr int IDC_VELOCITY_DIAGRAMS = 1179;
