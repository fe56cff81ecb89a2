// The 22 colour items of the track panels (the main window's shared set, sections
// "MainWindowLine%02d"), with their names and default colours.
#pragma once

#include "model/line_style.h"

constexpr int kPanelLineStyleCount = 22;

enum PanelItem {
    kItemJumpText = 0,
    kItemStationText = 1,
    kItemStationFill = 2,
    kItemBoardHighlight = 3,
    kItemFollowHighlight = 4,
    kItemPointManual = 5,
    kItemPointRestoreNormal = 6,
    kItemPointRestoreReverse = 7,
    kItemPointRequest = 8,
    kItemPointNotice = 9,
    kItemPointOrder = 10,
    kItemPointCombined = 11,
    kItemLeverSelected = 12,
    kItemLeverNotSelected = 13,
    kItemLeverManual = 14,
    kItemLeverRestoreNormal = 15,
    kItemLeverRestoreReverse = 16,
    kItemLeverRequest = 17,
    kItemButtonCandidate = 18,
    kItemButtonNotCandidate = 19,
    kItemButtonRouteSet = 20,
    kItemButtonFree = 21,
};

// Ids 0..21, names and default colours; the two highlight items are dotted lines.
void InitPanelLineStyles(LineStyle* styles);
