// The map settings record carried by the dia file header, and the header's WinDIA time flag.
// The header reader and writer fill and store them; the record tables read them.
#pragma once

struct MapSetting {
    int SignalVersion;
    int SafetyDevice;  // 0 ATC, 1 ATS, 2 digital ATC
    int UseATC;
    int UseATS;
    int UseInterlocking;
    int UseArea;
    int ElectriType;
    int UseCharacteristic;
    int RightDown;  // set: direction 1 is up (上り)
    int ViewDirec;  // show the direction in rail display names
    int AreaOrder;
    int RouteWarningDist;
    int RouteCheckDist;
    int BreakSpareDist;
    int LimitSpareDist;
    int StopSpareDist;
    int SignalFindDist;
    int MaxSpeed;
    int ReAccelSpeed;
    int GuidanceSpeed;
    int HandleATC;
};

extern MapSetting g_mapSetting;
extern int g_wdiaMode;
