// Rails (one track section as seen in one direction of travel) and PRails (the piece of track
// holding the two directional rails), with the direction codes and the per-rail display names.
#pragma once

#include "model/record_table.h"

// The fields the signal pass and the train step read every second come first, in one 64-byte
// line of an aligned record; names and drawing positions, read only to draw and edit, come last.
struct alignas(64) Rail {
    int target;
    int yardTarget;
    int signalSet;
    int routeLever;
    int speedLimit;  // km/h, 0 = MapSetting MaxSpeed
    int length;      // metres
    int nextRail;    // signed: negative = connection not open as the points stand
    int prevRail;    // signed, as nextRail
    int twinRail;
    int pRail;
    int accident;
    int aspect;
    int aspectSource;
    int claim;
    int previousClaim;
    int occupant;
    int direction;  // 1 or 2; which one is up depends on MapSetting RightDown
    int station;
    int routeButton;
    int routeSetLever;
    int stopPosition;  // metres, 0 = the twin's value
    int gradient;      // per mille
    int curveRadius;   // metres, 0 = straight
    int pathMark;
    int standardStopTime;
    int row;
    int drawX1;
    int drawX2;
    int drawY1;
    int drawY2;
    int screenX1;
    int screenX2;
    int screenY1;
    int screenY2;
    char* displayName;  // owned by the table: name plus a direction suffix
    char shortName[21];
    char name[256];
};

struct PRail {
    int sectionKind;  // 0 plain, 1 single-track section, 2 kept from files
    int electrification;
    int railA;
    int railB;
    int open;
    int point;
    int routeLock;
};

extern Rail* g_rails;
extern int g_railCount;
extern int g_railCapacity;

extern PRail* g_pRails;
extern int g_pRailCount;
extern int g_pRailCapacity;

inline bool IsRailIndex(int r) { return model::IsLiveIndex(g_rails, g_railCount, r); }
inline bool IsPRailIndex(int p) { return model::IsLiveIndex(g_pRails, g_pRailCount, p); }
// Rail r when it is live, else null.
inline Rail* RailAt(int r) { return IsRailIndex(r) ? &g_rails[r] : nullptr; }

void AllocRailTable(int n);
void FreeRailTable();
void GrowRailTable(int n);
void CopyRail(Rail* dst, const Rail* src);  // leaves dst's display name alone
void InitRail(Rail* r);
void FreeRailDisplayNames();
// The rail's name with its direction suffix (its plain name before the suffixes are built); "" for no rail.
const char* RailDisplayName(int rail);
void BuildRailDirectionNames();
// "（上り）" or "（下り）" (English "(Up)", "(Dn)") for the direction, "" for neither; at most 8 bytes.
const char* RailDirectionSuffix(int direction);

void AllocPRailTable(int n);
void FreePRailTable();
void GrowPRailTable(int n);
void CopyPRail(PRail* dst, const PRail* src);
void InitPRail(PRail* p);

int OppositeDirection(int d);
int UpDirection();
int DownDirection();
int IsUpDirection(int d);
int IsDownDirection(int d);

// The direction a rail gets from its drawing when it is loaded: 1 when drawn left to right.
int RailDrawDirection(const Rail* r);
