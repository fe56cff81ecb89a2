// What the dia edit window shows and where, computed without a display: the ten columns of a stop
// row, the rows of the edited dia with their texts, colours and buttons, the scroll range, and
// which area a click hits. The window draws these and wires its handlers to them.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"

struct TrackConflictList;

namespace views {

enum DiaEditColumn {
    kColName,
    kColTime,
    kColInput,
    kColMarker,
    kColPass,
    kColDepart,
    kColArrive,
    kColOperational,
    kColTerminal,
    kColRequire,
    kDiaEditColumnCount
};

struct PixelRange {
    int left = 0;
    int right = 0;
};
using DiaEditColumns = std::array<PixelRange, kDiaEditColumnCount>;

// Columns from x = 0, each as wide as its measuring text, with the gaps after them.
DiaEditColumns LayoutDiaEditColumns(const std::function<int(const std::string&)>& textWidth);
// The column strictly inside which x lies, -1 on a border or outside.
int HitDiaEditColumn(const DiaEditColumns& columns, int x);

// Text height of a font size index: 1..5 give 10..18, any other 14.
int DiaEditTextHeight(int fontIndex);

constexpr plat::COLORREF kDeBlack = plat::RGB(0, 0, 0);
constexpr plat::COLORREF kDeWhite = plat::RGB(255, 255, 255);
constexpr plat::COLORREF kDeLightGrey = plat::RGB(192, 192, 192);
constexpr plat::COLORREF kDeGrey = plat::RGB(128, 128, 128);
constexpr plat::COLORREF kDeRed = plat::RGB(255, 0, 0);
constexpr plat::COLORREF kDeBlue = plat::RGB(0, 0, 255);
constexpr plat::COLORREF kDeMagenta = plat::RGB(255, 0, 255);
constexpr plat::COLORREF kDeCyan = plat::RGB(0, 255, 255);
constexpr plat::COLORREF kDeGreen = plat::RGB(0, 128, 0);

struct DiaEditCell {
    std::string text;
    plat::COLORREF colour = kDeBlack;
    plat::COLORREF back = kDeWhite;
};

// Button columns of a row, bit (1 << column).
constexpr unsigned ButtonBit(int column) { return 1u << column; }

struct DiaEditRow {
    int index = 0;  // entry of the dia's list
    std::array<DiaEditCell, 4> cells;  // name, time, 入力, marker
    unsigned buttons = 0;
    bool clickable = false;  // its pixel lines map to the entry
};

struct DiaEditRowInputs {
    int dia = 0;
    int firstShown = 0;      // entries skipped from the start of the list
    int firstEditable = -1;  // index of the first editable entry, -1: all are
    bool detailTimes = false;
    // Whether the window's run-mode train stands at the entry's place (通 is not offered there).
    std::function<bool(int index)> trainStandsAt;
    const TrackConflictList* conflicts = nullptr;
};

// The stop rows of a dia that follows no pattern (or is shown in detail), in order, from the
// first shown entry to the end entry (not included).
std::vector<DiaEditRow> BuildDiaEditRows(const DiaEditRowInputs& in);
// The button columns an entry offers (before the clickable and pattern conditions).
unsigned DiaEditRowButtons(int dia, int index, bool trainStands);

struct DiaEditScroll {
    int min = 0;
    int max = 0;
    int page = 1;
    int pos = 0;
};
// The range for the edited dia (0: none) and the first shown row clamped into it.
DiaEditScroll DiaEditScrollRange(int dia, bool detailDia, int clientHeight, int rowHeight, int firstShown);
// The first shown row after a scroll code (SB_*), before the clamp of the next draw.
int DiaEditScrollTo(int code, int position, int current, int page);

// The areas a click can hit, filled by the drawing.
struct DiaEditHitAreas {
    static constexpr int kMappedLines = 2048;
    int rowsTop = 0;
    int rowsBottom = 0;
    plat::Rect head{};               // 情報
    int buttonTop = 0, buttonBottom = 0;
    PixelRange detail, change, clear;  // 詳細, 切替, 解除
    int coupledTop = 0, coupledBottom = 0;
    DiaEditColumns columns{};
    std::vector<int> rowMap = std::vector<int>(kMappedLines, -1);  // entry index per pixel line
    void Clear();
};

enum class DiaEditHit {
    None,
    PreviousOperation,
    NextOperation,
    Detail,
    Change,
    ClearPattern,
    CoupledFormation,
    Row,
};
struct DiaEditClick {
    DiaEditHit hit = DiaEditHit::None;
    bool headLine = false;  // also inside the head line (情報 opens first)
    int index = -1;         // the row's entry
    int column = -1;
    bool leftOfTime = false;  // x before the time column
};
DiaEditClick HitDiaEdit(const DiaEditHitAreas& areas, int x, int y);

}  // namespace views
