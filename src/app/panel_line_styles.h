// Which of the main window's 22 shared line styles (app/main_settings.h, sections
// "MainWindowLine%02d") colours which item of the track panels.
#pragma once

#include "app/main_settings.h"

constexpr int kPanelLineStyleCount = kMainLineStyleCount;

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
