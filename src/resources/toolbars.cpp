// Toolbars of the track panel (113), the diagram window (111) and the timetable window (112),
// with short button texts and tips in each language. Buttons keep the same commands and order in
// both languages.
#include <iterator>

#include "platform/ui/ui_types.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "resources/resource_tables.h"

namespace res {

namespace {

using plat::ToolbarButtonResource;
// A gap between button groups: command 0 and no texts. It takes up an entry like a button does and
// is included in the std::size counts below, so a position in an array is not a button number. In
// the track panel the three clock buttons are entries 0 to 2, the separator is entry 3 and the
// first zoom button is entry 4.
constexpr ToolbarButtonResource SEP = {0, nullptr, nullptr, nullptr};

// ---- track panel ----------------------------------------------------------------------------

const ToolbarButtonResource kPanelJa[] = {
    {ID_PANEL_CLOCK_START, "スタート", "シミュレート開始"},
    {ID_PANEL_FAST_SIMULATION, "高速", "高速シミュレート"},
    {ID_PANEL_CLOCK_STOP, "ストップ", "シミュレート停止"},
    SEP,
    {ID_PANEL_ZOOM_X_IN_LARGE, "横＋＋", "横拡大－大"},
    {ID_PANEL_ZOOM_X_IN_SMALL, "横＋", "横拡大－小"},
    {ID_PANEL_ZOOM_X_OUT_SMALL, "横－", "横縮小－小"},
    {ID_PANEL_ZOOM_X_OUT_LARGE, "横－－", "横縮小－大"},
    SEP,
    {ID_PANEL_ZOOM_Y_IN_LARGE, "縦＋＋", "縦拡大－大"},
    {ID_PANEL_ZOOM_Y_IN_SMALL, "縦＋", "縦拡大－小"},
    {ID_PANEL_ZOOM_Y_OUT_SMALL, "縦－", "縦縮小－小"},
    {ID_PANEL_ZOOM_Y_OUT_LARGE, "縦－－", "縦縮小－大"},
    SEP,
    {ID_PANEL_SCROLL_PAGE_LEFT, "≪", "左へ１ページ"},
    {ID_PANEL_SCROLL_LINE_LEFT, "＜", "左へ"},
    {ID_PANEL_SCROLL_LINE_RIGHT, "＞", "右へ"},
    {ID_PANEL_SCROLL_PAGE_RIGHT, "≫", "右へ１ページ"},
    SEP,
    {ID_PANEL_SCROLL_PAGE_UP, "↑↑", "上へ１ページ"},
    {ID_PANEL_SCROLL_LINE_UP, "↑", "上へ"},
    {ID_PANEL_SCROLL_LINE_DOWN, "↓", "下へ"},
    {ID_PANEL_SCROLL_PAGE_DOWN, "↓↓", "下へ１ページ"},
    SEP,
    {kPanelShowCommandIds[0], "0", "ウインドウ00"},
    {kPanelShowCommandIds[1], "1", "ウインドウ01"},
    {kPanelShowCommandIds[2], "2", "ウインドウ02"},
    {kPanelShowCommandIds[3], "3", "ウインドウ03"},
    {kPanelShowCommandIds[4], "4", "ウインドウ04"},
    {kPanelShowCommandIds[5], "5", "ウインドウ05"},
    {kPanelShowCommandIds[6], "6", "ウインドウ06"},
    {kPanelShowCommandIds[7], "7", "ウインドウ07"},
    {kPanelShowCommandIds[8], "8", "ウインドウ08"},
    {kPanelShowCommandIds[9], "9", "ウインドウ09"},
    {kPanelShowCommandIds[10], "A", "ウインドウ10"},
    {kPanelShowCommandIds[11], "B", "ウインドウ11"},
    {kPanelShowCommandIds[12], "C", "ウインドウ12"},
    {kPanelShowCommandIds[13], "D", "ウインドウ13"},
    {kPanelShowCommandIds[14], "E", "ウインドウ14"},
    {kPanelShowCommandIds[15], "F", "ウインドウ15"},
};

// Matches kPanelJa row for row, 35 buttons and 5 separators, so a button added, moved or removed
// there needs the same change here. The last sixteen buttons stand for the track panels 0 to 15:
// the label is the slot as one hexadecimal digit and the tip gives it in decimal, so slot 10 shows
// "A" with the tip "Window 10". Their number has to stay in step with kDisplayWindowSlots.
const ToolbarButtonResource kPanelEn[] = {
    {ID_PANEL_CLOCK_START, "Start", "Start the clock"},
    {ID_PANEL_FAST_SIMULATION, "Fast", "Fast Simulation"},
    {ID_PANEL_CLOCK_STOP, "Stop", "Stop the clock"},
    SEP,
    {ID_PANEL_ZOOM_X_IN_LARGE, "X++", "Horizontal Zoom In (Large)"},
    {ID_PANEL_ZOOM_X_IN_SMALL, "X+", "Horizontal Zoom In (Small)"},
    {ID_PANEL_ZOOM_X_OUT_SMALL, "X-", "Horizontal Zoom Out (Small)"},
    {ID_PANEL_ZOOM_X_OUT_LARGE, "X--", "Horizontal Zoom Out (Large)"},
    SEP,
    {ID_PANEL_ZOOM_Y_IN_LARGE, "Y++", "Vertical Zoom In (Large)"},
    {ID_PANEL_ZOOM_Y_IN_SMALL, "Y+", "Vertical Zoom In (Small)"},
    {ID_PANEL_ZOOM_Y_OUT_SMALL, "Y-", "Vertical Zoom Out (Small)"},
    {ID_PANEL_ZOOM_Y_OUT_LARGE, "Y--", "Vertical Zoom Out (Large)"},
    SEP,
    {ID_PANEL_SCROLL_PAGE_LEFT, "<<", "Page left"},
    {ID_PANEL_SCROLL_LINE_LEFT, "<", "Left"},
    {ID_PANEL_SCROLL_LINE_RIGHT, ">", "Right"},
    {ID_PANEL_SCROLL_PAGE_RIGHT, ">>", "Page right"},
    SEP,
    {ID_PANEL_SCROLL_PAGE_UP, "^^", "Page up"},
    {ID_PANEL_SCROLL_LINE_UP, "^", "Up"},
    {ID_PANEL_SCROLL_LINE_DOWN, "v", "Down"},
    {ID_PANEL_SCROLL_PAGE_DOWN, "vv", "Page down"},
    SEP,
    {kPanelShowCommandIds[0], "0", "Window 00"},
    {kPanelShowCommandIds[1], "1", "Window 01"},
    {kPanelShowCommandIds[2], "2", "Window 02"},
    {kPanelShowCommandIds[3], "3", "Window 03"},
    {kPanelShowCommandIds[4], "4", "Window 04"},
    {kPanelShowCommandIds[5], "5", "Window 05"},
    {kPanelShowCommandIds[6], "6", "Window 06"},
    {kPanelShowCommandIds[7], "7", "Window 07"},
    {kPanelShowCommandIds[8], "8", "Window 08"},
    {kPanelShowCommandIds[9], "9", "Window 09"},
    {kPanelShowCommandIds[10], "A", "Window 10"},
    {kPanelShowCommandIds[11], "B", "Window 11"},
    {kPanelShowCommandIds[12], "C", "Window 12"},
    {kPanelShowCommandIds[13], "D", "Window 13"},
    {kPanelShowCommandIds[14], "E", "Window 14"},
    {kPanelShowCommandIds[15], "F", "Window 15"},
};

// ---- diagram window -------------------------------------------------------------------------

const ToolbarButtonResource kDiagramJa[] = {
    {ID_DIAGRAM_ZOOM_IN_LARGE, "＋＋", "横拡大－大"},
    {ID_DIAGRAM_ZOOM_IN_SMALL, "＋", "横拡大－小"},
    {ID_DIAGRAM_ZOOM_OUT_SMALL, "－", "横縮小－小"},
    {ID_DIAGRAM_ZOOM_OUT_LARGE, "－－", "横縮小－大"},
    SEP,
    {ID_DIAGRAM_PAGE_LEFT, "≪", "左へ１ページ"},
    {ID_DIAGRAM_LINE_LEFT, "＜", "左へ"},
    {ID_DIAGRAM_LINE_RIGHT, "＞", "右へ"},
    {ID_DIAGRAM_PAGE_RIGHT, "≫", "右へ１ページ"},
    SEP,
    {ID_DIAGRAM_DOWN_ONLY, "下り", "下り列車のみ"},
    {ID_DIAGRAM_UP_ONLY, "上り", "上り列車のみ"},
    {ID_DIAGRAM_BOTH_DIRECTIONS, "上下", "上下列車"},
    SEP,
    {ID_DIAGRAM_VIEW_PLAN, "計画", "計画ダイヤ"},
    {ID_DIAGRAM_VIEW_CHANGE, "変更", "変更ダイヤ"},
    {ID_DIAGRAM_VIEW_RESULT, "実績", "実績ダイヤ"},
    SEP,
    {ID_DIAGRAM_VIEW_DOUBLE, "併結", "併結列車"},
    {ID_DIAGRAM_VIEW_PASS, "通過", "通過駅描画"},
};

// Keeps the 20 entries of kDiagramJa in the same order. Zoom runs from large in to large out and
// scrolling from page left to page right, the same pattern as in the track panel, but with the
// diagram's own command ids. The Japanese tips show that zoom here is horizontal only, so one set
// of four buttons is enough where the panel has two.
const ToolbarButtonResource kDiagramEn[] = {
    {ID_DIAGRAM_ZOOM_IN_LARGE, "++", "Zoom in (large)"},
    {ID_DIAGRAM_ZOOM_IN_SMALL, "+", "Zoom in (small)"},
    {ID_DIAGRAM_ZOOM_OUT_SMALL, "-", "Zoom out (small)"},
    {ID_DIAGRAM_ZOOM_OUT_LARGE, "--", "Zoom out (large)"},
    SEP,
    {ID_DIAGRAM_PAGE_LEFT, "<<", "Page left"},
    {ID_DIAGRAM_LINE_LEFT, "<", "Left"},
    {ID_DIAGRAM_LINE_RIGHT, ">", "Right"},
    {ID_DIAGRAM_PAGE_RIGHT, ">>", "Page right"},
    SEP,
    {ID_DIAGRAM_DOWN_ONLY, "Down", "Down trains only"},
    {ID_DIAGRAM_UP_ONLY, "Up", "Up trains only"},
    {ID_DIAGRAM_BOTH_DIRECTIONS, "Both", "Trains of both directions"},
    SEP,
    {ID_DIAGRAM_VIEW_PLAN, "Plan", "Planned dias"},
    {ID_DIAGRAM_VIEW_CHANGE, "Change", "Changed dias"},
    {ID_DIAGRAM_VIEW_RESULT, "Result", "Run dias"},
    SEP,
    {ID_DIAGRAM_VIEW_DOUBLE, "Coupled", "Coupled trains"},
    {ID_DIAGRAM_VIEW_PASS, "Pass", "Passing stations"},
};

// ---- timetable window -----------------------------------------------------------------------

const ToolbarButtonResource kTimetableJa[] = {
    {ID_TIMETABLE_COLUMN_PAGE_LEFT, "≪", "左へ１ページ"},
    {ID_TIMETABLE_COLUMN_LEFT, "＜", "左へ"},
    {ID_TIMETABLE_COLUMN_RIGHT, "＞", "右へ"},
    {ID_TIMETABLE_COLUMN_PAGE_RIGHT, "≫", "右へ１ページ"},
    SEP,
    {ID_TIMETABLE_ROW_PAGE_UP, "↑↑", "上へ１ページ"},
    {ID_TIMETABLE_ROW_UP, "↑", "上へ"},
    {ID_TIMETABLE_ROW_DOWN, "↓", "下へ"},
    {ID_TIMETABLE_ROW_PAGE_DOWN, "↓↓", "下へ１ページ"},
    SEP,
    {ID_TIMETABLE_DOWN_ONLY, "下り", "下り列車のみ"},
    {ID_TIMETABLE_UP_ONLY, "上り", "上り列車のみ"},
    {ID_TIMETABLE_BOTH_DIRECTIONS, "上下", "上下列車"},
    SEP,
    {ID_TIMETABLE_VIEW_PASS, "通過", "通過駅表示"},
    {ID_TIMETABLE_VIEW_SECOND, "秒", "秒単位表示"},
    {ID_TIMETABLE_VIEW_COLON, "：", "時刻区切り表示"},
    {ID_TIMETABLE_VIEW_DEAD_HEAD, "回送", "回送列車表示"},
};

// Keeps the 18 entries of kTimetableJa in the same order. Scrolling goes by columns and rows, with
// a page and a single step each way, and there are no zoom buttons. Arrows and double angle signs
// of the Japanese labels become plain ASCII here, such as "^^" for page up.
const ToolbarButtonResource kTimetableEn[] = {
    {ID_TIMETABLE_COLUMN_PAGE_LEFT, "<<", "Page left"},
    {ID_TIMETABLE_COLUMN_LEFT, "<", "Left"},
    {ID_TIMETABLE_COLUMN_RIGHT, ">", "Right"},
    {ID_TIMETABLE_COLUMN_PAGE_RIGHT, ">>", "Page right"},
    SEP,
    {ID_TIMETABLE_ROW_PAGE_UP, "^^", "Page up"},
    {ID_TIMETABLE_ROW_UP, "^", "Up"},
    {ID_TIMETABLE_ROW_DOWN, "v", "Down"},
    {ID_TIMETABLE_ROW_PAGE_DOWN, "vv", "Page down"},
    SEP,
    {ID_TIMETABLE_DOWN_ONLY, "Down", "Down trains only"},
    {ID_TIMETABLE_UP_ONLY, "Up", "Up trains only"},
    {ID_TIMETABLE_BOTH_DIRECTIONS, "Both", "Trains of both directions"},
    SEP,
    {ID_TIMETABLE_VIEW_PASS, "Pass", "Passing times"},
    {ID_TIMETABLE_VIEW_SECOND, "Sec", "Times with seconds"},
    {ID_TIMETABLE_VIEW_COLON, ":", "Times with a colon"},
    {ID_TIMETABLE_VIEW_DEAD_HEAD, "Deadhead", "Non-service trains"},
};

// Each row must take its pointer and its count from the same array. A mix-up would still compile:
// the panel's count of 40 beside the timetable's 18 entries would make a reader run past the end
// of the array.
const plat::ToolbarResource kToolbarsJa[] = {
    {IDR_PANEL_TOOLBAR, kPanelJa, std::size(kPanelJa)},
    {IDR_DIAGRAM_TOOLBAR, kDiagramJa, std::size(kDiagramJa)},
    {IDR_TIMETABLE_TOOLBAR, kTimetableJa, std::size(kTimetableJa)},
};

// Uses the same three ids as the Japanese list, which is why the two are never handed out
// together: the layer keeps one toolbar per id. A toolbar added to one list needs a row in the
// other, or it has no form in that language.
const plat::ToolbarResource kToolbarsEn[] = {
    {IDR_PANEL_TOOLBAR, kPanelEn, std::size(kPanelEn)},
    {IDR_DIAGRAM_TOOLBAR, kDiagramEn, std::size(kDiagramEn)},
    {IDR_TIMETABLE_TOOLBAR, kTimetableEn, std::size(kTimetableEn)},
};

}  // namespace

// Picks one of two ready-made lists and changes nothing itself. RegisterResources passes in the
// current resource language, so a new language shows in the registered toolbars only after it is
// called again. Both lists are static, so pointers from an earlier call stay valid after a switch.
ToolbarTable Toolbars(unsigned language) {
    // Compares the full id, not just the primary language: only 0x0409 counts, and another English
    // id such as 0x0809 gets the Japanese list.
    if (language == plat::LANG_ID_ENGLISH) return {kToolbarsEn, std::size(kToolbarsEn)};
    // The fallback for every other id, the same rule as in StringText, so toolbars and window
    // titles agree on the language.
    return {kToolbarsJa, std::size(kToolbarsJa)};
}

}  // namespace res
