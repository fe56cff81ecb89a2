// Route levers (発点てこ, the start of an interlocked route) and route buttons (着点ボタン, its end),
// drawn on the track panel beside their rails.
#pragma once

#include "model/record_table.h"

struct RouteLever {
    int controlMode;  // 0 manual, 1 restore, 2 request
    int targetButton;
    int stationStop;  // automatic setting waits while the train still has a stop before the route
    int setButton;    // button of the route set now
    int kindFlag;
    int direction;    // 2 when the rail's first x >= its second x, else 1
    int shown;
    int row;
    int x;
    int y;
    int labelShown;
    int labelRow;
    int labelX;
    int labelY;
    int retryTime;  // run time: when a pending request is tried again
    int displayX;
    int displayY;
    int labelDisplayX;
    int labelDisplayY;
};

struct RouteButton {
    int lever;  // lever whose set route ends here
    int kindFlag;
    int direction;
    int shown;
    int row;
    int x;
    int y;
    int displayX;
    int displayY;
};

extern RouteLever* g_routeLevers;
extern int g_routeLeverCount;
extern int g_routeLeverCapacity;
extern RouteButton* g_routeButtons;
extern int g_routeButtonCount;
extern int g_routeButtonCapacity;

inline bool IsRouteLeverIndex(int l) { return model::IsLiveIndex(g_routeLevers, g_routeLeverCount, l); }
inline bool IsRouteButtonIndex(int b) { return model::IsLiveIndex(g_routeButtons, g_routeButtonCount, b); }

void AllocRouteLeverTable(int n);
void FreeRouteLeverTable();
void GrowRouteLeverTable(int n);
// Init and Copy leave the label display coordinates alone.
void CopyRouteLever(RouteLever* dst, const RouteLever* src);
void InitRouteLever(RouteLever* r);
void DeleteRouteLeverAt(int i);
// Appends a lever for the rail; returns its index (0 for an unknown rail).
int AddRouteLever(int rail, int kind);

void AllocRouteButtonTable(int n);
void FreeRouteButtonTable();
void GrowRouteButtonTable(int n);
void CopyRouteButton(RouteButton* dst, const RouteButton* src);
void InitRouteButton(RouteButton* b);
void DeleteRouteButtonAt(int i);
// Appends a button for a rail that has none; returns its index, or 0 when nothing was added.
int AddRouteButton(int rail, int kind);
