// Command ids of the program's menus, toolbars and run-time popups. Several windows reuse a
// number for their own command (the passenger windows' zoom, the font setting); each window
// interprets the ids of its own menus only.
#pragma once

// ---- main window (menu 101) -----------------------------------------------------------------

// File
constexpr int ID_FILE_IMPORT_WINDIA = 40348;  // Japanese menu only
// Command ids travel in the low word of WM_COMMAND's wParam, so a value must fit 16 unsigned bits
// (at most 65535). Those from 40001 up exceed 32767: 40224 kept in a signed 16-bit variable would
// become -25312 and match no constant here, so hold ids in int or unsigned.
constexpr int ID_FILE_SELECT_SYSTEM_MAP = 40224;
constexpr int ID_FILE_OPEN_USER_DIA = 40026;
constexpr int ID_FILE_WRITE_USER_DIA = 40030;
constexpr int ID_FILE_WRITE_AS_USER_DIA = 40041;
constexpr int ID_FILE_OPEN_RUNNING_DATA = 40535;
constexpr int ID_FILE_WRITE_RUNNING_DATA = 40536;
constexpr int ID_FILE_WRITE_AS_RUNNING_DATA = 40537;
constexpr int ID_FILE_IMPORT = 40222;
constexpr int ID_FILE_OPEN_CREW_MESSAGE = 40165;
constexpr int ID_FILE_OUTPUT_TEXT_LOG_FILE = 40002;
constexpr int ID_FILE_OPEN_TEXT_LOG_FOLDER = 40407;
constexpr int ID_FILE_OUTPUT_DIA_LOG = 40406;
constexpr int ID_FILE_OPEN_DIA_LOG_FOLDER = 40408;
constexpr int ID_FILE_CHANGE_DATA_FOLDER = 40545;
constexpr int ID_FILE_QUIT = 40073;

// Simulation
constexpr int ID_SIMULATION_START = 40031;
constexpr int ID_SIMULATION_FAST_SIMULATION = 40306;
constexpr int ID_SIMULATION_STOP = 40032;
constexpr int ID_SIMULATION_ROLLBACK = 40380;
constexpr int ID_SIMULATION_INITIALIZE_STATE = 40068;
constexpr int ID_SIMULATION_PASSENGER_OPTION = 40244;
constexpr int ID_SIMULATION_USE_INTERLOCKING = 40336;

// Dia
constexpr int ID_DIA_EDIT_SELECT_DIA = 40459;
constexpr int ID_DIA_VIEW_SELECT_DIA = 40461;
// Numeric order differs from list order: edit is 40459, delete 40460 and view 40461. Code that
// counts up from the edit id would reach delete where it expects view, so compare with the names.
constexpr int ID_DIA_DELETE_DIA = 40460;
constexpr int ID_DIA_ASSIGN_PER_UNIT = 40302;
constexpr int ID_DIA_ASSIGN_SERIAL = 40335;
constexpr int ID_DIA_AUTOMATIC_DESTINATION = 40471;
constexpr int ID_DIA_SIMULATION_START_TIME = 40150;
constexpr int ID_DIA_DIA_TIME_UNIT = 40243;
constexpr int ID_DIA_DIA_TYPE = 40225;
constexpr int ID_DIA_SELECT_SERIES = 40263;
constexpr int ID_DIA_TRAIN_PROPERTY = 40038;
constexpr int ID_DIA_STATION_STOP_TIME = 40127;
constexpr int ID_DIA_VELOCITY_TYPE = 40040;
constexpr int ID_DIA_SAFETY_DEVICE = 40254;
constexpr int ID_DIA_DIA_PROPERTY = 40261;

// Map
constexpr int ID_MAP_CHANGE_ELECTRIFICATION = 40298;
constexpr int ID_MAP_SIGNAL_PROPERTY = 40299;

// Operation
constexpr int ID_OPERATION_ALL_SUSPEND = 40023;
// Notice (40025) and resume (40024) are numbered against the listed order, unlike the leftward and
// rightward groups, where stop, notice and resume ascend. An offset that works in those groups
// would swap the two orders here.
constexpr int ID_OPERATION_ALL_NOTICE = 40025;
constexpr int ID_OPERATION_ALL_RESUME = 40024;
constexpr int ID_OPERATION_LEFTWARD_STOP = 40153;
constexpr int ID_OPERATION_LEFTWARD_NOTICE = 40154;
constexpr int ID_OPERATION_LEFTWARD_RESUME = 40155;
// The rightward ids are the leftward ones plus 3, in the same order: 40153, 40154, 40155 become
// 40156, 40157, 40158. Renumbering one group alone breaks that relation.
constexpr int ID_OPERATION_RIGHTWARD_STOP = 40156;
constexpr int ID_OPERATION_RIGHTWARD_NOTICE = 40157;
constexpr int ID_OPERATION_RIGHTWARD_RESUME = 40158;

// Accident
constexpr int ID_ACCIDENT_AUTO_HIGH = 40020;
// The three automatic ids fall as the frequency level rises: level L in 1..3 is 40023 - L, so
// level 3 is 40020. Level 0 does not follow, since 40023 is ID_OPERATION_ALL_SUSPEND and level 0
// is ID_ACCIDENT_CLEAR (40001). Go through kAccidentFrequencyCommandIds in both directions.
constexpr int ID_ACCIDENT_AUTO_MIDDLE = 40021;
constexpr int ID_ACCIDENT_AUTO_LOW = 40022;
constexpr int ID_ACCIDENT_CLEAR = 40001;
constexpr int ID_ACCIDENT_MANUAL_SETTING = 40532;
constexpr int ID_ACCIDENT_IMMEDIATELY = 40531;
constexpr int ID_ACCIDENT_SIGNAL_BREAKDOWN = 40231;
constexpr int ID_ACCIDENT_EMERGENCY_MEASURES = 40312;
constexpr int ID_ACCIDENT_RAIL_FRACTION = 40313;
constexpr int ID_ACCIDENT_POINT_BREAKDOWN = 40232;
constexpr int ID_ACCIDENT_TRAIN_BREAKDOWN_STOP = 40233;
constexpr int ID_ACCIDENT_TRAIN_BREAKDOWN_LIMIT = 40309;
constexpr int ID_ACCIDENT_ABNORMAL_NOISE = 40528;
constexpr int ID_ACCIDENT_STRONG_WIND = 40529;
constexpr int ID_ACCIDENT_HEAVY_RAIN = 40530;
constexpr int ID_ACCIDENT_PASSENGER_INCREASE = 40344;
constexpr int ID_ACCIDENT_RESTORE_ALL = 40533;
constexpr int ID_ACCIDENT_LIST = 40534;
constexpr int ID_ACCIDENT_DURATION_SHORT = 40159;
constexpr int ID_ACCIDENT_DURATION_MIDDLE = 40160;
constexpr int ID_ACCIDENT_DURATION_LONG = 40161;
constexpr int ID_ACCIDENT_PROPERTY = 40257;
// By frequency level 0 none .. 3 high, and by duration level 1 short .. 3 long (entry 0 unused).
constexpr int kAccidentFrequencyCommandIds[4] = {ID_ACCIDENT_CLEAR, ID_ACCIDENT_AUTO_LOW,
                                                 ID_ACCIDENT_AUTO_MIDDLE, ID_ACCIDENT_AUTO_HIGH};
// Levels 1..3 come out as 40158 + level, so level 2 gives 40160. The filler in entry 0 lets the
// level index the table directly. It is no command id, so a loop that sets check marks or searches
// for a received id has to start at 1.
constexpr int kAccidentDurationCommandIds[4] = {0, ID_ACCIDENT_DURATION_SHORT, ID_ACCIDENT_DURATION_MIDDLE,
                                                ID_ACCIDENT_DURATION_LONG};

// Ratio
constexpr int ID_RATIO_0_5X = 40003;
constexpr int ID_RATIO_1X = 40004;
constexpr int ID_RATIO_1_5X = 40005;
constexpr int ID_RATIO_2X = 40006;
constexpr int ID_RATIO_3X = 40007;
constexpr int ID_RATIO_4X = 40008;
constexpr int ID_RATIO_6X = 40009;
constexpr int ID_RATIO_8X = 40010;
constexpr int ID_RATIO_10X = 40011;
constexpr int ID_RATIO_15X = 40012;
constexpr int ID_RATIO_30X = 40013;
// The run of consecutive ratio ids ends just before this line. Up to index 11 the id is 40002 +
// index (index 11 gives 40013), but index 12 is 40016, not 40014, and the faster ratios sit in two
// further pairs, 40129..40130 and 40240..40241. To turn an id into an index, search
// kRatioCommandIds.
constexpr int ID_RATIO_60X = 40016;
constexpr int ID_RATIO_120X = 40129;
constexpr int ID_RATIO_240X = 40130;
constexpr int ID_RATIO_480X = 40240;
constexpr int ID_RATIO_960X = 40241;
// By speed-ratio index 1..16 (entry 0 unused).
constexpr int kRatioCommandIds[17] = {
    0,           ID_RATIO_0_5X, ID_RATIO_1X,   ID_RATIO_1_5X,  ID_RATIO_2X,    ID_RATIO_3X,
    ID_RATIO_4X, ID_RATIO_6X,   ID_RATIO_8X,   ID_RATIO_10X,   ID_RATIO_15X,   ID_RATIO_30X,
    ID_RATIO_60X, ID_RATIO_120X, ID_RATIO_240X, ID_RATIO_480X, ID_RATIO_960X,
};

// Option
constexpr int ID_OPTION_DRAWING_FREQUENCY_HIGH = 40017;
constexpr int ID_OPTION_DRAWING_FREQUENCY_MIDDLE = 40018;
constexpr int ID_OPTION_DRAWING_FREQUENCY_LOW = 40019;
// The first three frequencies are 40017 + index, but index 3 is this separate number; 40017 + 3 =
// 40020 would be ID_ACCIDENT_AUTO_HIGH. That is why the index goes through the table below.
constexpr int ID_OPTION_DRAWING_FREQUENCY_FULL = 40321;
// By drawing-frequency index 0 high .. 3 full.
constexpr int kDrawingFrequencyCommandIds[4] = {ID_OPTION_DRAWING_FREQUENCY_HIGH, ID_OPTION_DRAWING_FREQUENCY_MIDDLE,
                                                ID_OPTION_DRAWING_FREQUENCY_LOW, ID_OPTION_DRAWING_FREQUENCY_FULL};
constexpr int ID_OPTION_SOUND = 40133;
constexpr int ID_OPTION_USE_DIRECT_SOUND = 40253;
constexpr int ID_OPTION_FONT_SETTING = 40444;
constexpr int ID_OPTION_LINE_AND_COLOR_SETTING = 40430;
constexpr int ID_OPTION_COMPACT_TITLE_BAR = 40485;
constexpr int ID_OPTION_CHECK_INTERNET_CONNECTION = 40226;
constexpr int ID_OPTION_USE_UNDO = 40433;
constexpr int ID_OPTION_USE_DUPLICATE_CHECK = 40434;
constexpr int ID_OPTION_BACKUP = 40320;
constexpr int ID_OPTION_WARNING = 40242;
constexpr int ID_OPTION_EXTENSION = 40256;

// Window
constexpr int ID_WINDOW_DIAGRAM = 40035;
constexpr int ID_WINDOW_TIMETABLE = 40356;
constexpr int ID_WINDOW_LOG = 40029;
constexpr int ID_WINDOW_BOARD = 40028;
constexpr int ID_WINDOW_TRAIN_INFO = 40131;
constexpr int ID_WINDOW_STATUS = 40053;
constexpr int ID_WINDOW_PASSENGER_EDIT = 40054;
constexpr int ID_WINDOW_PASSENGER_GRAPH = 40061;
constexpr int ID_WINDOW_MESSAGE = 40132;
constexpr int ID_WINDOW_STATION_DIALOG = 40162;

// Help
constexpr int ID_HELP_LOCAL = 40379;
constexpr int ID_HELP_ONLINE = 40378;
constexpr int ID_HELP_FAQ = 40377;
constexpr int ID_HELP_QUESTIONNAIRE = 40076;
constexpr int ID_HELP_HOMEPAGE = 40074;
// Lies far above the other ids, whose highest is 40553, so a range test over the 40000 block does
// not catch it. It still fits the 16 bits of a command id.
constexpr int ID_HELP_ABOUT = 57664;
constexpr int ID_EMPTY_COMMAND = 40315;  // handled, does nothing; on no menu

// ---- track panel (menu 185, toolbar 113) ----------------------------------------------------

constexpr int ID_PANEL_AUTO_ROW = 40191;
constexpr int ID_PANEL_CLEAR_ROW = 40458;
constexpr int ID_PANEL_ADJUST_SPAN = 40457;
constexpr int ID_PANEL_ROW_PAUSE = 40181;
constexpr int ID_PANEL_ROW_POSITION = 40182;
constexpr int ID_PANEL_RAIL_INFORMATION = 40553;
// The eight zoom ids form two runs, 40465..40468 for the large steps and 40273..40276 for the
// small ones. Both run X in, X out, Y in, Y out, so the number order is not the order of the list
// here.
constexpr int ID_PANEL_ZOOM_X_IN_LARGE = 40465;    // ScaleX +256
constexpr int ID_PANEL_ZOOM_X_IN_SMALL = 40273;    // ScaleX +64
constexpr int ID_PANEL_ZOOM_X_OUT_SMALL = 40274;   // ScaleX -64
constexpr int ID_PANEL_ZOOM_X_OUT_LARGE = 40466;   // ScaleX -256
constexpr int ID_PANEL_ZOOM_Y_IN_LARGE = 40467;
constexpr int ID_PANEL_ZOOM_Y_IN_SMALL = 40275;
constexpr int ID_PANEL_ZOOM_Y_OUT_SMALL = 40276;
constexpr int ID_PANEL_ZOOM_Y_OUT_LARGE = 40468;
// The scroll ids are consecutive, 40436..40443: four horizontal ones from page left to page right,
// then the four vertical ones in the same pattern. Adding 4 to a horizontal id gives its vertical
// counterpart, for example line right 40438 and line down 40442.
constexpr int ID_PANEL_SCROLL_PAGE_LEFT = 40436;   // toolbar only
constexpr int ID_PANEL_SCROLL_LINE_LEFT = 40437;
constexpr int ID_PANEL_SCROLL_LINE_RIGHT = 40438;
constexpr int ID_PANEL_SCROLL_PAGE_RIGHT = 40439;
constexpr int ID_PANEL_SCROLL_PAGE_UP = 40440;
constexpr int ID_PANEL_SCROLL_LINE_UP = 40441;
constexpr int ID_PANEL_SCROLL_LINE_DOWN = 40442;
constexpr int ID_PANEL_SCROLL_PAGE_DOWN = 40443;
constexpr int ID_PANEL_VIEW_TYPE_NONE = 40417;     // ViewType 0..3: 40417..40420
constexpr int ID_PANEL_VIEW_TYPE_ONE_LETTER = 40418;
constexpr int ID_PANEL_VIEW_TYPE_BRIEF = 40419;
constexpr int ID_PANEL_VIEW_TYPE_FULL = 40420;
constexpr int ID_PANEL_VIEW_FOR_NONE = 40421;      // ViewFor 0..3: 40421..40424
constexpr int ID_PANEL_VIEW_FOR_ONE_LETTER = 40422;
constexpr int ID_PANEL_VIEW_FOR_BRIEF = 40423;
constexpr int ID_PANEL_VIEW_FOR_FULL = 40424;
constexpr int ID_PANEL_SMART_VIEW = 40262;
constexpr int ID_PANEL_TRACK_VIEW = 40308;
constexpr int ID_PANEL_RAIL_VIEW_ASPECT_LIMIT = 40538;  // RailView 0
constexpr int ID_PANEL_RAIL_VIEW_ASPECT = 40539;        // RailView 1
constexpr int ID_PANEL_RAIL_VIEW_OCCUPANCY = 40540;     // RailView 2
constexpr int ID_PANEL_ROUTE_VIEW = 40314;
constexpr int ID_PANEL_BOARD_VIEW = 40484;
constexpr int ID_PANEL_FLATTERY_VIEW = 40483;
constexpr int ID_PANEL_INTER_VIEW_NONE = 40480;  // InterView 0
// Main and full are crossed: the id offset from 40480 is 1 for main and 2 for full, while their
// InterView values are 2 and 1. Unlike the view-type, rail-view and clock groups, this one needs
// an explicit mapping in both directions.
constexpr int ID_PANEL_INTER_VIEW_MAIN = 40481;  // InterView 2
constexpr int ID_PANEL_INTER_VIEW_FULL = 40482;  // InterView 1
constexpr int ID_PANEL_SPEED_ASPECT_VIEW = 40525;  // no command; always unavailable
constexpr int ID_PANEL_VIEW_IMAGE16 = 40213;
constexpr int ID_PANEL_CLOCK_NONE = 40486;       // ClockPosition 0..4: 40486..40490
constexpr int ID_PANEL_CLOCK_TOP_LEFT = 40487;
constexpr int ID_PANEL_CLOCK_TOP_RIGHT = 40488;
constexpr int ID_PANEL_CLOCK_BOTTOM_LEFT = 40489;
constexpr int ID_PANEL_CLOCK_BOTTOM_RIGHT = 40490;
// Same number as ID_OPTION_FONT_SETTING, so the window that receives the command decides which
// setting is meant. Both names cannot be case labels of one switch, because duplicate case values
// do not compile.
constexpr int ID_PANEL_FONT_SETTING = 40444;
constexpr int ID_PANEL_TOOLBAR = 40435;
constexpr int ID_PANEL_NEW_WINDOW = 40472;
constexpr int ID_PANEL_CLOSE = 40473;
constexpr int ID_PANEL_NEXT_WINDOW = 40469;
constexpr int ID_PANEL_WINDOW_FIRST = 40491;  // panel i: ID_PANEL_WINDOW_FIRST + i
// Inclusive end of the range: 40506 - 40491 = 15, so it holds 16 panels, the same number as
// kPanelShowCommandIds has entries. The range cannot grow upward, because 40507 is
// ID_DIAGRAM_ZOOM_IN_SMALL. These ids and the toolbar's show buttons are two separate sets for the
// same panel indexes.
constexpr int ID_PANEL_WINDOW_LAST = 40506;
constexpr int ID_PANEL_CLOCK_START = 40475;   // toolbar only
// Defined through the main window's constant rather than as a number of its own, so both windows
// keep sending the same id (40306) if that one is renumbered. The clock start and stop ids around
// it are the panel's own and differ from ID_SIMULATION_START and ID_SIMULATION_STOP.
constexpr int ID_PANEL_FAST_SIMULATION = ID_SIMULATION_FAST_SIMULATION;
constexpr int ID_PANEL_CLOCK_STOP = 40477;    // toolbar only
// Toolbar buttons that show panel 0..15; panels 2 and 3 are out of numeric order.
constexpr int kPanelShowCommandIds[16] = {40509, 40510, 40512, 40511, 40513, 40514, 40515, 40516,
                                          40517, 40518, 40519, 40520, 40521, 40522, 40523, 40524};

// Track panel context menu (built at run time)
constexpr int ID_POINT_ROUTE_BUILD = 127;
constexpr int ID_POINT_THROW = 128;
constexpr int ID_POINT_THROW_REVERSE = 129;
constexpr int ID_POINT_MODE_MANUAL = 40144;
constexpr int ID_POINT_MODE_RESTORE = 40145;
constexpr int ID_POINT_MODE_REQUEST = 40146;
// From here the point modes leave the consecutive run: modes 0..2 are 40144..40146, but modes 3, 4
// and 5 are 138, 152 and 169. Neither a range test nor an offset covers all six, so use
// kPointModeCommandIds for the check mark and for finding the mode of a chosen item.
constexpr int ID_POINT_MODE_NOTICE = 138;
constexpr int ID_POINT_MODE_ORDER = 152;
constexpr int ID_POINT_MODE_COMBINED = 169;
// By point control mode 0..5.
constexpr int kPointModeCommandIds[6] = {ID_POINT_MODE_MANUAL, ID_POINT_MODE_RESTORE, ID_POINT_MODE_REQUEST,
                                         ID_POINT_MODE_NOTICE, ID_POINT_MODE_ORDER,   ID_POINT_MODE_COMBINED};
constexpr int ID_POINT_SET_NORMAL = 140;
constexpr int ID_POINT_KEY_SETTING = 139;
constexpr int ID_POINT_PLACE_LABEL = 141;
constexpr int ID_POINT_CHANGE_ORDER = 160;
constexpr int ID_POINT_PASS_SLOT_FIRST = 155;  // request slot k (1..5): 154 + k
// Inclusive end of the five request slots. The slot of a received id is id - 154, so 157 is slot
// 3. The next number, 160, is already ID_POINT_CHANGE_ORDER, so a test that runs one too far would
// take that command for a sixth slot.
constexpr int ID_POINT_PASS_SLOT_LAST = 159;
constexpr int ID_LEVER_REBUILD = 177;
// Levers have three modes, numbered consecutively and in the same order as the first three point
// modes. The number just below, 169, is the point mode ID_POINT_MODE_COMBINED, so a lever range
// has to start exactly at 170.
constexpr int ID_LEVER_MODE_MANUAL = 170;
constexpr int ID_LEVER_MODE_RESTORE = 171;
constexpr int ID_LEVER_MODE_REQUEST = 172;
constexpr int ID_LEVER_ROUTE_AFTER_STOP = 217;
constexpr int ID_LEVER_SET_NORMAL = 173;
constexpr int ID_LEVER_SHOW = 174;
constexpr int ID_LEVER_BUTTON_SHOW = 175;
constexpr int ID_BUTTON_SHOW = 176;
constexpr int ID_PANEL_NEW_WINDOW_AT = 210;
constexpr int ID_PANEL_NEW_WINDOW_TRAIN = 211;

// ---- train orders (menus 132, 123, 189) -----------------------------------------------------

constexpr int ID_TRAIN_FOLLOW = 40197;
constexpr int ID_TRAIN_BOARD_WINDOW = 40141;
constexpr int ID_TRAIN_INFO_WINDOW = 40142;
constexpr int ID_TRAIN_SUSPEND = 40092;
constexpr int ID_TRAIN_SUSPEND_AT_0 = 40425;
constexpr int ID_TRAIN_SUSPEND_AT_1 = 40426;
constexpr int ID_TRAIN_SUSPEND_AT_2 = 40427;
// Counting from 40425 gives 4 for this id although it is slot 3, and 3 for ID_TRAIN_SUSPEND_AT_4.
// Take the slot from its position in kSuspendAtCommandIds, not from the difference.
constexpr int ID_TRAIN_SUSPEND_AT_3 = 40429;
constexpr int ID_TRAIN_SUSPEND_AT_4 = 40428;
// By suspend-at slot 0..4 (slots 3 and 4 are swapped against the id order).
constexpr int kSuspendAtCommandIds[5] = {ID_TRAIN_SUSPEND_AT_0, ID_TRAIN_SUSPEND_AT_1, ID_TRAIN_SUSPEND_AT_2,
                                         ID_TRAIN_SUSPEND_AT_3, ID_TRAIN_SUSPEND_AT_4};
constexpr int ID_TRAIN_NOTICE = 40093;
constexpr int ID_TRAIN_RESUME = 40094;
// Has no entry in the minutes table: its distance from ID_TRAIN_DEPART_LATE_FIRST is -1, so it
// must be handled apart from the late and early ranges.
constexpr int ID_TRAIN_DEPART_NOW = 40103;
// The table index of a late item is id - ID_TRAIN_DEPART_LATE_FIRST: 40107 gives 3, and
// kDepartOffsetMinutes[3] is 10 minutes. The minutes shrink as the ids grow, so FIRST is the
// largest offset and LAST the smallest.
constexpr int ID_TRAIN_DEPART_LATE_FIRST = 40104;   // 20 minutes
constexpr int ID_TRAIN_DEPART_LATE_LAST = 40114;    // 1 minute
// The early range begins directly after the late one and shares its minutes table, so subtract
// this id and not the late one. 40118 - 40115 = 3 gives 10 minutes, while 40115 - 40104 = 11 would
// already read past the table's 11 entries. The table holds plain minutes; whether they mean late
// or early comes from the range.
constexpr int ID_TRAIN_DEPART_EARLY_FIRST = 40115;  // 20 minutes
constexpr int ID_TRAIN_DEPART_EARLY_LAST = 40125;   // 1 minute
// Minutes of the late and early items, in id order from the FIRST ids.
constexpr int kDepartOffsetMinutes[11] = {20, 15, 12, 10, 8, 6, 5, 4, 3, 2, 1};
constexpr int ID_TRAIN_FIX_CURRENT_DIAGRAM = 40126;
constexpr int ID_TRAIN_REPLACE_CURRENT_DIAGRAM = 40095;
constexpr int ID_TRAIN_EDIT_TRAIN_UNIT = 216;       // inserted at run time
constexpr int ID_TRAIN_NEW_INITIAL_DIA = 178;
constexpr int ID_TRAIN_SELECT_INITIAL_DIA = 179;
constexpr int ID_TRAIN_TEMPORARY_INITIAL_DIA = 180;
constexpr int ID_EMPTY_POPUP_PLACEHOLDER = 40148;   // menu 134; removed to get an empty popup

// ---- board window (menu 123) ----------------------------------------------------------------

constexpr int ID_BOARD_NEXT = 113;
constexpr int ID_BOARD_PREVIOUS = 114;
constexpr int ID_BOARD_METER = 115;
constexpr int ID_BOARD_PICTURE = 40246;
constexpr int ID_BOARD_DIA_DETAIL = 40247;
// The board's font ids run opposite to the size: size = 40253 - id, so 40248 is size 5 and 40252
// is size 1.
constexpr int ID_BOARD_FONT_LARGEST = 40248;  // font size 5
constexpr int ID_BOARD_FONT_LARGE = 40249;
constexpr int ID_BOARD_FONT_MEDIUM = 40250;
constexpr int ID_BOARD_FONT_SMALL = 40251;
constexpr int ID_BOARD_FONT_SMALLEST = 40252;  // font size 1
// By font size 1..5 (entry 0 unused).
constexpr int kBoardFontCommandIds[6] = {0, ID_BOARD_FONT_SMALLEST, ID_BOARD_FONT_SMALL, ID_BOARD_FONT_MEDIUM,
                                         ID_BOARD_FONT_LARGE, ID_BOARD_FONT_LARGEST};
constexpr int ID_BOARD_RUN_LEFTWARD = 40096;
constexpr int ID_BOARD_RUN_RIGHTWARD = 40097;
constexpr int ID_BOARD_MANUAL_STOP = 40098;

// ---- popups of the train lists (built at run time) ------------------------------------------

constexpr int ID_POPUP_BOARD_WINDOW = 208;
constexpr int ID_POPUP_TRAIN_INFO_WINDOW = 209;
constexpr int ID_TRAININFO_HOUR_DRAW = 212;
// Status window, by section 0..3.
constexpr int kStatusViewCommandIds[4] = {183, 188, 196, 202};
// These status tables are parallel: the same section index must be used in all of them, and a new
// section needs an entry in each. Sections 2 and 3 have six consecutive ids (196..201 and
// 202..207), but sections 0 and 1 do not, so stepping from one section to the next by a fixed
// amount fails.
constexpr int kStatusTopCommandIds[4] = {184, 190, 197, 203};
// First index is the section, second the position among its three order items. Id 192 is found at
// [1][1], the middle item of section 1. The three ids of a section are consecutive, but the
// distance between sections is not constant: 185, 191, 198, 204.
constexpr int kStatusOrderCommandIds[4][3] = {{185, 186, 187}, {191, 192, 193}, {198, 199, 200}, {204, 205, 206}};
// For sections 0 and 1 these ids (194, 195) stand together after section 1's order items, while
// 201 and 207 close the runs of sections 2 and 3. Id 194 therefore belongs to section 0, although
// its neighbour 193 is an order item of section 1.
constexpr int kStatusExtractCommandIds[4] = {194, 195, 201, 207};

// ---- passenger edit window (menu 120) -------------------------------------------------------

constexpr int ID_PEDIT_LEFT = 40048;
constexpr int ID_PEDIT_ZOOM_Y_IN = 40057;
constexpr int ID_PEDIT_ZOOM_Y_OUT = 40058;
constexpr int ID_PEDIT_ZOOM_X_IN = 40049;
constexpr int ID_PEDIT_ZOOM_X_OUT = 40050;
constexpr int ID_PEDIT_RIGHT = 40051;
constexpr int ID_PEDIT_SELECT_STATIONS = 40052;
constexpr int ID_PEDIT_COPY = 40375;
constexpr int ID_PEDIT_PASTE = 40376;

// ---- passenger graph window (menu 121) ------------------------------------------------------

constexpr int ID_PGRAPH_NEXT_TARGET = 40452;
constexpr int ID_PGRAPH_PREVIOUS_TARGET = 40453;
constexpr int ID_PGRAPH_SWITCH_TARGET = 40454;
constexpr int ID_PGRAPH_RESET_LINKS = 40450;
// Both zoom ids equal the passenger edit window's ID_PEDIT_ZOOM_Y_IN and ID_PEDIT_ZOOM_Y_OUT
// (40057, 40058). Shared code that sees just the number cannot tell the two windows apart and has
// to know which one received it.
constexpr int ID_PGRAPH_ZOOM_IN = 40057;
constexpr int ID_PGRAPH_ZOOM_OUT = 40058;

// ---- popup warning dialog (menu 178) --------------------------------------------------------

constexpr int ID_POPUPWARN_RELEASE_EXCEPT_ACCIDENTS = 40374;
constexpr int ID_POPUPWARN_RELEASE_ALL = 40373;
constexpr int ID_POPUPWARN_WARNING_SETTINGS = 40372;

// ---- dia edit window (menu 125) -------------------------------------------------------------

constexpr int ID_DIAEDIT_UNDO = 40151;
constexpr int ID_DIAEDIT_INFO = 40091;
constexpr int ID_DIAEDIT_TRAIN_UNIT = 40543;
constexpr int ID_DIAEDIT_AUTO_MEASURE = 40264;
constexpr int ID_DIAEDIT_DETAIL_TIMES = 40265;
constexpr int ID_DIAEDIT_DETAIL_DIA = 40267;
constexpr int ID_DIAEDIT_AUTO_FIX_TIMES = 40266;
constexpr int ID_DIAEDIT_PATTERN_REGISTER = 40237;
constexpr int ID_DIAEDIT_PATTERN_APPLY = 40236;
constexpr int ID_DIAEDIT_PATTERN_CLEAR = 40258;
constexpr int ID_DIAEDIT_PATTERN_EDIT = 40239;
constexpr int ID_DIAEDIT_PATTERN_INFO = 40235;
constexpr int ID_DIAEDIT_PATTERN_LIST = 40277;
// The four steps through operations have no usable number order: previous (40210) is above next
// (40128), and first and last are 40280 and 40281. Compare them by name.
constexpr int ID_DIAEDIT_PREVIOUS_OPERATION = 40210;
constexpr int ID_DIAEDIT_NEXT_OPERATION = 40128;
constexpr int ID_DIAEDIT_FIRST_OPERATION = 40280;
constexpr int ID_DIAEDIT_LAST_OPERATION = 40281;
constexpr int ID_DIAEDIT_COUPLED_FORMATION = 40301;
constexpr int ID_DIAEDIT_SELECT_NEXT_SAME = 40090;
constexpr int ID_DIAEDIT_SELECT_NEXT_REVERSE = 40212;
constexpr int ID_DIAEDIT_NEW_NEXT_SAME = 40082;
constexpr int ID_DIAEDIT_NEW_NEXT_REVERSE = 40083;
constexpr int ID_DIAEDIT_NEW_NEXT_PATTERN = 40238;
constexpr int ID_DIAEDIT_END_OPERATION = 40084;
constexpr int ID_DIAEDIT_NEXT_COUPLING = 40284;
constexpr int ID_DIAEDIT_NEXT_SPLIT = 40285;
constexpr int ID_DIAEDIT_SWAP_COUPLED_ORDER = 40286;
constexpr int ID_DIAEDIT_COMMIT = 40099;
constexpr int ID_DIAEDIT_CANCEL = 40101;
constexpr int ID_DIAEDIT_FONT_LARGEST = 40136;
constexpr int ID_DIAEDIT_FONT_LARGE = 40137;
constexpr int ID_DIAEDIT_FONT_MEDIUM = 40138;
// Small and smallest are crossed here, unlike in the board window: 40140 is size 2 and 40139 is
// size 1. The rule 40141 - id holds for sizes 5, 4 and 3 but would swap the last two, so go
// through kDiaEditFontCommandIds.
constexpr int ID_DIAEDIT_FONT_SMALL = 40140;
constexpr int ID_DIAEDIT_FONT_SMALLEST = 40139;
// By font size index 1..5 (entry 0 unused).
constexpr int kDiaEditFontCommandIds[6] = {0, ID_DIAEDIT_FONT_SMALLEST, ID_DIAEDIT_FONT_SMALL, ID_DIAEDIT_FONT_MEDIUM,
                                           ID_DIAEDIT_FONT_LARGE, ID_DIAEDIT_FONT_LARGEST};

// ---- diagram window (menu 119, toolbar 111, popup) ------------------------------------------

constexpr int ID_DIAGRAM_EXPORT = 40323;
constexpr int ID_DIAGRAM_OPEN_EXPORT_FOLDER = 40410;
constexpr int ID_DIAGRAM_PRINT_PAGE_SETTING = 40346;
constexpr int ID_DIAGRAM_PAPER_SETTING = 40223;
constexpr int ID_DIAGRAM_PRINT = 40221;
constexpr int ID_DIAGRAM_COPY = 40345;
constexpr int ID_DIAGRAM_NEXT_TARGET = 40203;
constexpr int ID_DIAGRAM_PREVIOUS_TARGET = 40204;
constexpr int ID_DIAGRAM_MODE_PLAY = 40218;
constexpr int ID_DIAGRAM_MODE_EDIT = 40219;
constexpr int ID_DIAGRAM_MODE_PRINT = 40220;
constexpr int ID_DIAGRAM_MODE_POS = 40228;
constexpr int ID_DIAGRAM_SWITCH_TARGET = 40455;
constexpr int ID_DIAGRAM_EXTRACTION = 40542;
constexpr int ID_DIAGRAM_AUTO_FOLLOW = 40056;
// The factor applies to the visible span, so a factor below 1 magnifies. A span of 1600 becomes
// 800 with the large step and 1400 with the small one. The matching zoom-out factors are the
// reciprocals, so 1400 x 16/14 leads back to 1600; change the steps in pairs to keep this.
constexpr int ID_DIAGRAM_ZOOM_IN_LARGE = 40036;    // span x 8/16
constexpr int ID_DIAGRAM_ZOOM_IN_SMALL = 40507;    // span x 14/16
constexpr int ID_DIAGRAM_ZOOM_OUT_SMALL = 40508;   // span x 16/14
constexpr int ID_DIAGRAM_ZOOM_OUT_LARGE = 40037;   // span x 16/8
constexpr int ID_DIAGRAM_PAGE_LEFT = 40340;
constexpr int ID_DIAGRAM_LINE_LEFT = 40043;
constexpr int ID_DIAGRAM_LINE_RIGHT = 40044;
constexpr int ID_DIAGRAM_PAGE_RIGHT = 40341;
constexpr int ID_DIAGRAM_PLATFORM_WIDER = 40303;
constexpr int ID_DIAGRAM_PLATFORM_NARROWER = 40304;
constexpr int ID_DIAGRAM_UNDO = 40152;
constexpr int ID_DIAGRAM_TRAIN_UNIT = 40544;
constexpr int ID_DIAGRAM_NEW_OPERATION = 40432;
constexpr int ID_DIAGRAM_EDIT_SELECT_DIA = 40462;
constexpr int ID_DIAGRAM_VIEW_SELECT_DIA = 40463;
constexpr int ID_DIAGRAM_DELETE_DIA = 40464;
constexpr int ID_DIAGRAM_VIEW_PLAN = 40059;
// Numbered far from plan (40059) and result (40060), which are neighbours. A range from plan to
// result therefore misses this view.
constexpr int ID_DIAGRAM_VIEW_CHANGE = 40550;
constexpr int ID_DIAGRAM_VIEW_RESULT = 40060;
constexpr int ID_DIAGRAM_VIEW_DOWN = 40357;
constexpr int ID_DIAGRAM_VIEW_UP = 40358;
constexpr int ID_DIAGRAM_VIEW_ACTIVE = 40431;
constexpr int ID_DIAGRAM_VIEW_SUSPENSE = 40311;
constexpr int ID_DIAGRAM_VIEW_DOUBLE = 40283;
constexpr int ID_DIAGRAM_VIEW_PASS = 40305;
constexpr int ID_DIAGRAM_VIEW_CONNECTION = 40546;
constexpr int ID_DIAGRAM_EMPHASIS_NONE = 40547;
constexpr int ID_DIAGRAM_EMPHASIS_ONE = 40548;
constexpr int ID_DIAGRAM_EMPHASIS_ALL = 40549;
constexpr int ID_DIAGRAM_VIEW_TITLE = 40364;
constexpr int ID_DIAGRAM_VIEW_TRAIN_NAME = 40322;
constexpr int ID_DIAGRAM_VIEW_NICK_NAME = 40360;
constexpr int ID_DIAGRAM_VIEW_TYPE_NONE = 40361;
// The one-letter type breaks the run: none, brief and full are 40361..40363, while this is 40412,
// right before ID_DIAGRAM_VIEW_FOR_NONE. The track panel's id-minus-first rule for its view types
// cannot be carried over to this group.
constexpr int ID_DIAGRAM_VIEW_TYPE_ONE_LETTER = 40412;
constexpr int ID_DIAGRAM_VIEW_TYPE_BRIEF = 40362;
constexpr int ID_DIAGRAM_VIEW_TYPE_FULL = 40363;
// These four are consecutive, 40413..40416, so the offset from this id runs 0..3 in the listed
// order. Both neighbours belong to other groups: 40412 is the diagram's one-letter type and 40417
// is ID_PANEL_VIEW_TYPE_NONE.
constexpr int ID_DIAGRAM_VIEW_FOR_NONE = 40413;
constexpr int ID_DIAGRAM_VIEW_FOR_ONE_LETTER = 40414;
constexpr int ID_DIAGRAM_VIEW_FOR_BRIEF = 40415;
constexpr int ID_DIAGRAM_VIEW_FOR_FULL = 40416;
constexpr int ID_DIAGRAM_DISPLAY_PAGE_SETTING = 40347;
constexpr int ID_DIAGRAM_FONT_SETTING = 40349;
constexpr int ID_DIAGRAM_LINE_COLOR = 40384;
constexpr int ID_DIAGRAM_TOOLBAR = 40385;
constexpr int ID_DIAGRAM_DOWN_ONLY = 40389;  // toolbar only
// The direction buttons skip a number: 40389, 40391, 40392. An offset from the down-only id gives
// 0, 2 and 3, not 0, 1 and 2.
constexpr int ID_DIAGRAM_UP_ONLY = 40391;
constexpr int ID_DIAGRAM_BOTH_DIRECTIONS = 40392;
// Graph popup (built at run time)
constexpr int ID_DIAGRAM_CLEAR_SELECTION = 130;
constexpr int ID_DIAGRAM_STOP_STANDARD = 131;
constexpr int ID_DIAGRAM_STOP_LATER = 132;
constexpr int ID_DIAGRAM_STOP_EARLIER = 133;
constexpr int ID_DIAGRAM_STOP_TIME = 134;
// The stop items 131..134 are followed by a gap at 135, so pass and terminal are not the next
// offsets after the stop time.
constexpr int ID_DIAGRAM_PASS = 136;
constexpr int ID_DIAGRAM_TERMINAL = 137;
constexpr int ID_DIAGRAM_CLEAR_DIA = 161;
// The ids 162..167 follow the same order as the dia edit window's next-operation commands, from
// ID_DIAEDIT_SELECT_NEXT_SAME to ID_DIAEDIT_END_OPERATION, but the numbers there are scattered
// (40090, 40212, 40082, ...). Code serving both windows has to map them one by one.
constexpr int ID_DIAGRAM_SELECT_NEXT_SAME = 162;
constexpr int ID_DIAGRAM_SELECT_NEXT_REVERSE = 163;
constexpr int ID_DIAGRAM_NEW_NEXT_SAME = 164;
constexpr int ID_DIAGRAM_NEW_NEXT_REVERSE = 165;
constexpr int ID_DIAGRAM_NEW_NEXT_PATTERN = 166;
constexpr int ID_DIAGRAM_END_OPERATION = 167;

// ---- timetable window (menu 138, toolbar 112, popup) ----------------------------------------

constexpr int ID_TIMETABLE_EXPORT_HTML = 40396;
constexpr int ID_TIMETABLE_OPEN_EXPORT_FOLDER = 40409;
constexpr int ID_TIMETABLE_PRINT_PAGE_SETTING = 40354;
constexpr int ID_TIMETABLE_PAPER_SETTING = 40353;
constexpr int ID_TIMETABLE_PRINT = 40352;
constexpr int ID_TIMETABLE_NEXT_TARGET = 40333;
constexpr int ID_TIMETABLE_PREVIOUS_TARGET = 40334;
constexpr int ID_TIMETABLE_SWITCH_TARGET = 40456;
constexpr int ID_TIMETABLE_BASE_STATION = 40366;
constexpr int ID_TIMETABLE_FIRST_ARRIVAL = 40393;
constexpr int ID_TIMETABLE_COLUMN_PAGE_LEFT = 40399;  // toolbar only
constexpr int ID_TIMETABLE_COLUMN_LEFT = 40400;
constexpr int ID_TIMETABLE_COLUMN_RIGHT = 40401;
constexpr int ID_TIMETABLE_COLUMN_PAGE_RIGHT = 40402;
// Rows repeat the column pattern of page back, one back, one forward, page forward. The row id is
// the column id plus 47: 40399 + 47 = 40446.
constexpr int ID_TIMETABLE_ROW_PAGE_UP = 40446;
constexpr int ID_TIMETABLE_ROW_UP = 40447;
constexpr int ID_TIMETABLE_ROW_DOWN = 40448;
constexpr int ID_TIMETABLE_ROW_PAGE_DOWN = 40449;
// Consecutive here (40403..40405), in contrast to the diagram's direction buttons with their gap,
// so offset code written for this toolbar does not fit the other one.
constexpr int ID_TIMETABLE_DOWN_ONLY = 40403;
constexpr int ID_TIMETABLE_UP_ONLY = 40404;
constexpr int ID_TIMETABLE_BOTH_DIRECTIONS = 40405;
constexpr int ID_TIMETABLE_VIEW_DOWN = 40324;
constexpr int ID_TIMETABLE_VIEW_UP = 40328;
constexpr int ID_TIMETABLE_VIEW_SUSPENSE = 40329;
constexpr int ID_TIMETABLE_VIEW_DOUBLE = 40330;
constexpr int ID_TIMETABLE_VIEW_PASS = 40331;
constexpr int ID_TIMETABLE_VIEW_SECOND = 40325;
constexpr int ID_TIMETABLE_VIEW_COLON = 40326;
constexpr int ID_TIMETABLE_VIEW_SPHERE = 40327;  // no menu item
constexpr int ID_TIMETABLE_VIEW_DEAD_HEAD = 40332;
constexpr int ID_TIMETABLE_VIEW_TITLE = 40365;
constexpr int ID_TIMETABLE_VIEW_TRAIN_NAME = 40370;
constexpr int ID_TIMETABLE_VIEW_TYPE = 40369;
constexpr int ID_TIMETABLE_VIEW_FOR_NAME = 40371;
constexpr int ID_TIMETABLE_VIEW_NICK_NAME = 40368;
constexpr int ID_TIMETABLE_VIEW_REMARK = 40367;
constexpr int ID_TIMETABLE_X_AXIS = 40355;
constexpr int ID_TIMETABLE_DISPLAY_PAGE_SETTING = 40350;
constexpr int ID_TIMETABLE_FONT_SETTING = 40351;
constexpr int ID_TIMETABLE_LINE_COLOR = 40397;
constexpr int ID_TIMETABLE_TOOLBAR = 40398;
// Takes a number from the small pool of the run-time popups, between ID_DIAGRAM_END_OPERATION
// (167) and ID_POINT_MODE_COMBINED (169). With both neighbours taken by other windows, a further
// timetable popup item needs a number from elsewhere.
constexpr int ID_TIMETABLE_OPEN_DIA_EDIT = 168;  // popup
