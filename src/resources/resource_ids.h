// Ids of the program's menus, toolbars, dialog templates, strings and the controls of the templates
// held here. Command ids are in command_ids.h.
#pragma once

// ---- menus ----------------------------------------------------------------------------------
constexpr int IDR_MAIN_MENU = 101;
constexpr int IDR_DIAGRAM_MENU = 119;          // Japanese only
constexpr int IDR_PASSENGER_EDIT_MENU = 120;   // Japanese only
constexpr int IDR_PASSENGER_GRAPH_MENU = 121;
constexpr int IDR_BOARD_MENU = 123;
constexpr int IDR_DIA_EDIT_MENU = 125;
// 132 is also IDD_STATION. Win32 finds a resource by type and id together, so a menu and a dialog
// may share a number, but two menus may not. The same holds for 138 and 189 below.
constexpr int IDR_TRAIN_ORDER_MENU = 132;      // first popup: the train orders of the track panel
constexpr int IDR_EMPTY_POPUP_MENU = 134;      // one popup with a placeholder item
constexpr int IDR_TIMETABLE_MENU = 138;        // Japanese only
constexpr int IDR_POPUP_WARNING_MENU = 178;
constexpr int IDR_PANEL_MENU = 185;
constexpr int IDR_BOARD_POPUP_MENU = 189;      // first popup: the train orders of the board window

// ---- toolbars -------------------------------------------------------------------------------
constexpr int IDR_DIAGRAM_TOOLBAR = 111;
constexpr int IDR_TIMETABLE_TOOLBAR = 112;
constexpr int IDR_PANEL_TOOLBAR = 113;

// ---- dialog templates -----------------------------------------------------------------------
constexpr int IDD_IMPORT_SOUND_KIND = 150;
constexpr int IDD_IMPORT_IMAGE_KIND = 151;
constexpr int IDD_DATA_FOLDER = 192;
constexpr int IDD_STARTUP_MODE = 193;
constexpr int IDD_RAIL_INFO = 154;
constexpr int IDD_ROUTE_ORDER = 164;
// Template ids have to differ from each other across this header and pattern_dialog_ids.h, which
// holds 110, 143, 145 and 162.
constexpr int IDD_POINT_INIT = 138;

// Rail information dialog.
constexpr int IDC_RAIL_LEFT_SHORT_NAME = 1074;
// Control ids need to be unique only within one dialog, and many numbers return in other groups.
// For example, 1075 is the gradient here and IDC_POINT_KEY in the point key dialog. A lookup
// therefore has to start from the right dialog window.
constexpr int IDC_RAIL_LEFT_NAME = 1071;
constexpr int IDC_RAIL_RIGHT_SHORT_NAME = 1081;
constexpr int IDC_RAIL_RIGHT_NAME = 1082;
constexpr int IDC_RAIL_TARGET = 1120;
constexpr int IDC_RAIL_YARD_TARGET = 1121;
constexpr int IDC_RAIL_LEFT_SIGNAL = 1122;
constexpr int IDC_RAIL_RIGHT_SIGNAL = 1123;
constexpr int IDC_RAIL_ELECTRIFICATION = 1124;
constexpr int IDC_RAIL_SINGLE_TRACK = 1158;
constexpr int IDC_RAIL_LIMIT_CHECK = 1215;
constexpr int IDC_RAIL_LIMIT = 1070;
constexpr int IDC_RAIL_LENGTH = 1069;
constexpr int IDC_RAIL_GRADIENT = 1075;
constexpr int IDC_RAIL_RADIUS = 1077;
constexpr int IDC_RAIL_LEFT_STOP = 1072;
constexpr int IDC_RAIL_RIGHT_STOP = 1073;
constexpr int IDC_RAIL_POINT_KEY = 1083;
constexpr int IDC_RAIL_DETAIL_SIDE = 1125;
constexpr int IDC_RAIL_DETAIL_LIST = 1288;
constexpr int IDC_RAIL_DETAIL_START = 1078;
constexpr int IDC_RAIL_DETAIL_END = 1079;
// The detail fields repeat four of the earlier ones under separate ids, since both sets are in one
// dialog: limit check 1215 and 1292, limit 1070 and 1289, gradient 1075 and 1290, radius 1077 and
// 1291. No fixed offset links the pairs.
constexpr int IDC_RAIL_DETAIL_LIMIT_CHECK = 1292;
constexpr int IDC_RAIL_DETAIL_LIMIT = 1289;
constexpr int IDC_RAIL_DETAIL_GRADIENT = 1290;
constexpr int IDC_RAIL_DETAIL_RADIUS = 1291;
constexpr int IDC_RAIL_DETAIL_ADD = 1286;
constexpr int IDC_RAIL_DETAIL_REPLACE = 1287;
constexpr int IDC_RAIL_DETAIL_DELETE = 1088;

// Route order dialog.
constexpr int IDC_ORDER_LIST = 1177;
// The six ids of this dialog fill 1173 to 1178 without a gap, though not in the order listed, so
// another control needs a number outside that range.
constexpr int IDC_ORDER_DONE = 1176;
constexpr int IDC_ORDER_UP = 1173;
constexpr int IDC_ORDER_DOWN = 1174;
constexpr int IDC_ORDER_REQUESTS = 1175;
constexpr int IDC_ORDER_INSERT = 1178;

// Point key dialog.
constexpr int IDC_POINT_KEY = 1075;
// A template id, not a control of the point key dialog. Its controls are the IDC_OD_ ids below.
constexpr int IDD_ORIGIN_DESTINATION = 160;
constexpr int IDD_PASSENGER_COUNT = 191;

// Origin and destination dialog, passenger count dialog.
constexpr int IDC_OD_ORIGIN = 1038;
constexpr int IDC_OD_DESTINATION = 1039;
constexpr int IDC_PASSENGER_COUNT = 1346;

// Import kind dialogs: one radio button per target sub-folder.
constexpr int IDC_IMPORT_SOUND_STATION = 1105;  // "station"
constexpr int IDC_IMPORT_SOUND_OPEN = 1106;     // "open"
constexpr int IDC_IMPORT_SOUND_CLOSE = 1107;    // "close"
constexpr int IDC_IMPORT_SOUND_ATC = 1108;      // "atc"
constexpr int IDC_IMPORT_SOUND_WARNING = 1109;  // "warning"
// The image choices belong to a different template from the sound choices, so the run from 1105 to
// 1111 must not be treated as one radio group: sounds end at 1109 and images start at 1110.
constexpr int IDC_IMPORT_IMAGE_PHOTO = 1110;    // "image"
constexpr int IDC_IMPORT_IMAGE_ICON = 1111;     // "image16"

// Data folder dialog.
constexpr int IDC_DATA_FOLDER_BROWSE = 1277;
constexpr int IDC_DATA_FOLDER_PATH = 1347;

// Start-up mode dialog.
constexpr int IDC_STARTUP_MODE_LIST = 1348;
constexpr int IDC_STARTUP_MODE_DESCRIPTION = 1349;

// Push buttons that the passenger edit window creates on its client area.
constexpr int IDC_PEDIT_ORIGIN = 101;
// On Win32 a child button reports its id through WM_COMMAND, as menu items do, so a new button
// must not take the number of a command that the same window handles.
constexpr int IDC_PEDIT_DESTINATION = 102;
constexpr int IDC_PEDIT_REVERSE = 103;
constexpr int IDC_PEDIT_DEMAND_UP = 104;
constexpr int IDC_PEDIT_DEMAND_DOWN = 105;
// Each of the three values has an up, a down and an input button. Down is up plus 1 (104 and 105,
// 148 and 149, 150 and 151), while the input buttons are numbered apart as 213 to 215 in the same
// order.
constexpr int IDC_PEDIT_DEMAND_INPUT = 213;
constexpr int IDC_PEDIT_PER_HOUR_UP = 148;
constexpr int IDC_PEDIT_PER_HOUR_DOWN = 149;
constexpr int IDC_PEDIT_PER_HOUR_INPUT = 214;
constexpr int IDC_PEDIT_PER_TRAIN_UP = 150;
constexpr int IDC_PEDIT_PER_TRAIN_DOWN = 151;
constexpr int IDC_PEDIT_PER_TRAIN_INPUT = 215;

// ---- string table ---------------------------------------------------------------------------
constexpr int IDS_MESSAGE_WINDOW = 1;
constexpr int IDS_TIMETABLE_WINDOW = 2;
constexpr int IDS_DIAGRAM_WINDOW = 3;
constexpr int IDS_DIA_EDIT_WINDOW = 4;
constexpr int IDS_BOARD_WINDOW = 5;
constexpr int IDS_TRAIN_INFO_WINDOW = 6;
constexpr int IDS_STATUS_WINDOW = 7;
constexpr int IDS_PASSENGER_EDIT_WINDOW = 8;
constexpr int IDS_PASSENGER_GRAPH_WINDOW = 9;
constexpr int IDS_LOG_WINDOW = 10;
constexpr int IDS_OPERATION_WINDOW = 11;  // track panel
constexpr int IDS_PRODUCT_TITLE = 12;
// The numbering jumps from 12 to 16, so code must not walk the string ids as one unbroken range.
constexpr int IDS_SHORT_NAME = 16;

// Disruption frequency dialog.
constexpr int IDD_ACCIDENT_PROPERTY = 153;
constexpr int IDC_ACCPROP_FREQ_HIGH = 1120;
constexpr int IDC_ACCPROP_FREQ_MIDDLE = 1121;
// 1122 is skipped, so the three frequency ids cannot be computed as the first plus 0, 1 or 2. The
// repair ids, 1124 to 1126, are consecutive.
constexpr int IDC_ACCPROP_FREQ_LOW = 1123;
constexpr int IDC_ACCPROP_REPAIR_SHORT = 1124;
constexpr int IDC_ACCPROP_REPAIR_MIDDLE = 1125;
constexpr int IDC_ACCPROP_REPAIR_LONG = 1126;
// An ordinary control id, lower than the others in this group, and not an end marker or a count.
constexpr int IDC_ACCPROP_MAX = 1119;

// Disruption list dialog.
constexpr int IDD_ACCIDENT_LIST = 189;
// All four ids of this dialog mean something else in the disruption dialog: 1323 is
// IDC_ACC_PERCENT, 1324 IDC_ACC_POINT, 1325 IDC_ACC_UNIT and 1326 IDC_ACC_STATION. Using the wrong
// dialog window would find a control, but not the intended one.
constexpr int IDC_ACCLIST_LIST = 1325;
constexpr int IDC_ACCLIST_ADD = 1323;
constexpr int IDC_ACCLIST_DELETE = 1324;
constexpr int IDC_ACCLIST_RECOVER = 1326;

// Disruption dialog.
constexpr int IDD_ACCIDENT = 188;
constexpr int IDC_ACC_KIND_BETWEEN = 1320;
// The kind ids are scattered. The span from 1320 to 1337 also covers IDC_ACC_RAIL, IDC_ACC_STOP
// and others, so kinds have to be named one by one, not handled as a range.
constexpr int IDC_ACC_KIND_RAIL = 1330;
constexpr int IDC_ACC_KIND_POINT = 1333;
constexpr int IDC_ACC_KIND_UNIT = 1335;
constexpr int IDC_ACC_KIND_STATION = 1337;
constexpr int IDC_ACC_FROM = 1313;
// One lower than IDC_ACC_FROM, so the numeric order is the reverse of the from and to order.
constexpr int IDC_ACC_TO = 1312;
constexpr int IDC_ACC_RAIL = 1321;
constexpr int IDC_ACC_POINT = 1324;
constexpr int IDC_ACC_UNIT = 1325;
constexpr int IDC_ACC_STATION = 1326;
constexpr int IDC_ACC_STOP = 1322;
constexpr int IDC_ACC_SPEED = 1315;
constexpr int IDC_ACC_FACTOR_RANDOM = 1329;
constexpr int IDC_ACC_FACTOR = 1338;
constexpr int IDC_ACC_TIME_RANDOM = 1342;
constexpr int IDC_ACC_TIME_FIXED = 1343;
// Not next to the other two time choices: 1344 in between is IDC_ACC_SHOW_EXPECTED.
constexpr int IDC_ACC_TIME_ENDLESS = 1345;
constexpr int IDC_ACC_PERCENT = 1323;
constexpr int IDC_ACC_MINUTES = 1316;
constexpr int IDC_ACC_SHOW_EXPECTED = 1344;
constexpr int IDC_ACC_TITLE = 1339;
// The four text ids alternate with kind ids, for example 1332 here and 1333 for
// IDC_ACC_KIND_POINT, so they form no range either.
constexpr int IDC_ACC_START_TEXT = 1331;
constexpr int IDC_ACC_STATUS_TEXT = 1332;
constexpr int IDC_ACC_EXPECTED_TEXT = 1334;
constexpr int IDC_ACC_END_TEXT = 1336;

// Popup warning dialog.
constexpr int IDD_POPUP_WARNING = 172;
constexpr int IDC_POPUPWARN_LIST = 1222;
constexpr int IDC_POPUPWARN_CLOSE = 1223;

// Warning settings dialog.
constexpr int IDD_WARNING_SETTINGS = 147;
constexpr int IDC_WARNSET_EVENTS = 1257;
constexpr int IDC_WARNSET_TYPE = 1100;
constexpr int IDC_WARNSET_DELAY = 1099;
constexpr int IDC_WARNSET_WAVE = 1101;
constexpr int IDC_WARNSET_TEST = 1098;
constexpr int IDC_WARNSET_BROWSE = 1097;
constexpr int IDC_WARNSET_RELEASE_ALL = 1115;

// Passenger option dialog.
constexpr int IDD_PASSENGER_OPTION = 149;
constexpr int IDC_PSIM_GRAPH = 1104;
constexpr int IDC_PSIM_HOUR = 1105;
constexpr int IDC_PSIM_TRAIN = 1106;
constexpr int IDC_PSIM_OFF = 1107;

// Station dialogs.
constexpr int IDD_STATION_SELECT = 130;
constexpr int IDD_STATION = 132;
constexpr int IDD_PLATFORM_NAME = 176;
constexpr int IDC_STATION_LETTER_NAME = 1062;
constexpr int IDC_STATION_SHORT_NAME = 1051;
constexpr int IDC_STATION_NAME = 1052;
constexpr int IDC_STATION_SCALE = 1053;
constexpr int IDC_STATION_TIME_DISPLAY = 1060;
constexpr int IDC_STATION_TRACK_NAMES = 1063;
constexpr int IDC_STATION_TRACK_SEPARATOR = 1251;
constexpr int IDC_STATION_MELODY_TIME = 1054;
constexpr int IDC_STATION_MELODY_FILE = 1055;
constexpr int IDC_STATION_BROWSE = 1056;
constexpr int IDC_STATION_PLAY = 1057;
constexpr int IDC_STATION_DOOR_MIN = 1058;
constexpr int IDC_STATION_DOOR_MID = 1059;
// 1060 between the middle and maximum door ids is IDC_STATION_TIME_DISPLAY, so the maximum is not
// the minimum plus 2.
constexpr int IDC_STATION_DOOR_MAX = 1061;
// The highest control id in this header.
constexpr int IDC_STATION_TRACKS = 1350;
// This id and IDC_STATION_TRACK_DOWN have a second role in WinDIA mode, so a handler has to know
// the mode before it acts on either.
constexpr int IDC_STATION_TRACK_UP = 1249;    // 番線追加 in WinDIA mode
constexpr int IDC_STATION_TRACK_DOWN = 1252;  // 番線削除 in WinDIA mode
constexpr int IDC_STATION_TRACK_NAME = 1253;
constexpr int IDC_PLATFORM_SHORT_NAME = 1254;
// Same number as IDC_STATION_TRACK_NAME, which is possible because the platform name dialog has
// its own template, 176.
constexpr int IDC_PLATFORM_NAME = 1253;
// Belongs to the selection dialog, 130, despite the prefix it shares with the station dialog,
// where 1057 is IDC_STATION_PLAY.
constexpr int IDC_STATION_SELECT_LIST = 1057;

// Series information dialog.
constexpr int IDD_SERIES_INFO = 131;
constexpr int IDC_SERIES_SHORT_NAME = 1060;
constexpr int IDC_SERIES_NAME = 1062;
// Each of the three sounds has a file, a browse and a play id. Play is browse plus 1 for all
// three, but the file id has no fixed place: 1063 is one below its browse id, 1061 three above and
// 1086 two above.
constexpr int IDC_SERIES_OPEN_SOUND = 1063;
constexpr int IDC_SERIES_OPEN_BROWSE = 1064;
constexpr int IDC_SERIES_OPEN_PLAY = 1065;
constexpr int IDC_SERIES_CLOSE_SOUND = 1061;
constexpr int IDC_SERIES_CLOSE_BROWSE = 1058;
constexpr int IDC_SERIES_CLOSE_PLAY = 1059;
constexpr int IDC_SERIES_ATC_SOUND = 1086;
constexpr int IDC_SERIES_ATC_BROWSE = 1084;
constexpr int IDC_SERIES_ATC_PLAY = 1085;
constexpr int IDC_SERIES_PHOTO = 1095;
constexpr int IDC_SERIES_PHOTO_BROWSE = 1093;
constexpr int IDC_SERIES_ICON = 1097;
constexpr int IDC_SERIES_ICON_BROWSE = 1096;

// ---- copy/print settings dialog (コピー設定, dialog 175) ---------------------------------------
constexpr int IDD_COPY_FIGURE = 175;
constexpr int IDC_CF_SIZE_X = 1229;
constexpr int IDC_CF_SIZE_Y = 1183;
constexpr int IDC_CF_MARGIN_LEFT = 1184;
constexpr int IDC_CF_MARGIN_RIGHT = 1185;
constexpr int IDC_CF_MARGIN_TOP = 1186;
constexpr int IDC_CF_MARGIN_BOTTOM = 1187;
constexpr int IDC_CF_TIME_LEFT_HOUR = 1244;
constexpr int IDC_CF_TIME_LEFT_MINUTE = 1245;
constexpr int IDC_CF_TIME_RIGHT_HOUR = 1246;
constexpr int IDC_CF_TIME_RIGHT_MINUTE = 1247;
constexpr int IDC_CF_PAGES = 1250;
constexpr int IDC_CF_TYPE_METAFILE = 1227;
constexpr int IDC_CF_TYPE_BITMAP = 1228;
constexpr int IDC_CF_SIZE_GROUP = 1242;
constexpr int IDC_CF_TYPE_GROUP = 1243;
constexpr int IDC_CF_TIME_GROUP = 1248;
// A unit id is the id of its field plus 54, for example 1184 and 1238 for the left margin. The
// width is the exception: 1229 goes with 1236, a difference of 7.
constexpr int IDC_CF_SIZE_X_UNIT = 1236;
constexpr int IDC_CF_SIZE_Y_UNIT = 1237;
constexpr int IDC_CF_MARGIN_LEFT_UNIT = 1238;
constexpr int IDC_CF_MARGIN_RIGHT_UNIT = 1239;
constexpr int IDC_CF_MARGIN_TOP_UNIT = 1240;
constexpr int IDC_CF_MARGIN_BOTTOM_UNIT = 1241;

// ---- line and colour dialog (線種・配色設定, dialog 181) ---------------------------------------
constexpr int IDD_LINE_COLOR = 181;
constexpr int IDC_LC_ITEMS = 1266;
constexpr int IDC_LC_COLOUR = 1267;
// The four styles are consecutive and in the order of the GDI pen styles PS_SOLID 0 to PS_DASHDOT
// 3, so the id minus 1268 equals the pen style: 1270 gives 2, PS_DOT. Renumbering them would end
// that match.
constexpr int IDC_LC_SOLID = 1268;
constexpr int IDC_LC_DASH = 1269;
constexpr int IDC_LC_DOT = 1270;
constexpr int IDC_LC_DASH_DOT = 1271;
constexpr int IDC_LC_WIDTH = 1272;
constexpr int IDC_LC_PREVIEW = 1282;
