// The timetable window's computing without a display: which station rows and dia columns it shows,
// the cell texts, how the columns wrap into bands, the scroll ranges and what lies under a point.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct DEvent;
struct Diagram;

namespace views {

// The view flags, in the order of the settings section.
struct TimetableFlags {
    int down = 1, up = 1, suspense = 1, dbl = 1, pass = 0, second = 0, colon = 0, sphere = 0, deadHead = 0;
    int title = 1, trainName = 1, type = 1, forName = 1, nickName = 1, remark = 1, toolBar = 1, xAxis = 1;
};

// Text measuring of the device the layout is made for.
struct TextMeasure {
    std::function<int(const std::string&)> width;
    std::function<int(const std::string&)> height;
    int dpiY = 96;
};

// One scroll bar: minimum 0; units are columns (horizontal) or rows (vertical).
struct TimetableScroll {
    int max = 0;
    int page = 1;
    int pos = 0;
};

enum TimetableSection { kSectionDown = 0, kSectionUp = 1 };
enum TimetableRowKind { kRowNone = 0, kRowArrival = 1, kRowTrack = 2, kRowDeparture = 3 };

// Scroll codes (SB_*).
enum TimetableScrollCode {
    kScrollLineUp = 0, kScrollLineDown = 1, kScrollPageUp = 2, kScrollPageDown = 3,
    kScrollThumbPosition = 4, kScrollThumbTrack = 5, kScrollTop = 6, kScrollBottom = 7,
};

struct TimetableDiaFlags {
    int shownUp = 0;
    int shownDown = 0;
    DEvent* last = nullptr;   // last stopping event at a shown target
    DEvent* first = nullptr;  // first stopping event at a shown target
};

// A band as the last drawing put it on the screen: its pixel rows and its first column.
struct TimetableBandHit {
    int section = kSectionDown;
    int top = 0;
    int bottom = 0;
    int firstColumn = 0;
    int columns = 0;
};

// The event of dia d at target t: its first event on a rail of t other than an adjustment, else
// its end entry; null for a dia without a list.
DEvent* EventAtTarget(Diagram& d, int target);
// Each target's timetable row position from the display target's positions: position + 1, 0 when
// not shown. The targets' view words (the diagram window's row places) are left as they are.
void SetTargetRowPositions(int displayTarget);
// The dia's first-arrival mark (0 none, 1 direct, 2 last leg, 3 earlier leg).
int FirstArrivalKind(const Diagram& d);

class TimetableLayout {
public:
    TimetableFlags flags;

    int clientWidth = 0, clientHeight = 0;
    int areaLeft = 0, areaTop = 0, areaRight = 0, areaBottom = 0;
    int bandX = 0, bandY = 0;
    int stationColumnWidth = 0, headerHeight = 0, columnWidth = 1, rowHeight = 1, textHeight = 1;
    int sectionBoundary = 0;
    std::vector<int> ascending, descending;  // targets, followed by zeros
    std::vector<int> serial;                 // entry k: the dia with serial number k + 1
    std::vector<TimetableDiaFlags> dias;     // 1..g_diagramCount
    int lastAscending = 0, lastDescending = 0;
    int rowCounter = 0, columnCounter = 0, scrollRow = 0;
    int columnsPerBand = 0, rowsPerPage = 0, downDias = 0, upDias = 0;
    int downStationRows = 0, upStationRows = 0, downBands = 1, upBands = 1;
    int longestNickname = 0, nicknameLines = 3, longestRemark = 0;
    int smallGap = 0, innerGap = 0;
    TimetableScroll h, v;
    bool laidOut = false;
    bool printing = false;
    // Filled by the screen drawing: the target and row kind per pixel row and section, and the bands.
    std::vector<int> rowTarget[2], rowKind[2];
    std::vector<TimetableBandHit> bands;

    // Computes every layout member for the device (steps of the layout, scroll ranges included).
    void Layout(const TextMeasure& measure);
    std::string FormatTime(int seconds) const;
    bool ShowsArrivalRow(int target, int last) const;
    bool ShowsDepartureRow(int target, int last) const;
    // Rows of one target: arrival, track and departure rows as shown.
    bool IsShownInSection(int dia, int section) const;
    int ColumnOfDia(int section, int dia) const;  // 0-based, -1 when not shown
    int DiaAtColumn(int section, int k) const;    // 0 when none
    // The dia whose column was drawn under the point, 0 for none; the section it lies in.
    int DiaAtPoint(int x, int y, int* section = nullptr) const;
    int RowTargetAt(int section, int y) const;
    int RowKindAt(int section, int y) const;
    // The row maps sized for the client height and emptied; the bands forgotten.
    void ClearHitMaps();
    // Applies a scroll code to a bar and clamps it: at most max - page + 1, at least 0.
    static void Scroll(TimetableScroll& bar, int code, int position);
    // The scroll positions that bring the dia's column into view; false when it is not shown (or
    // the band mode has no column to wrap into).
    bool PositionsOfDia(int dia, int* hpos, int* vpos) const;
    // Serial order neighbours among all dias in use (not only the shown ones); 0 when none.
    static int PreviousDia(int dia);
    static int NextDia(int dia);
};

}  // namespace views
