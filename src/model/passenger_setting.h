// How passengers choose their trains: the behaviour model and the four passenger types with their
// change penalties and shares of the demand. One instance, read from the settings ini by the main
// window and edited by the passenger option dialogs.
#pragma once

#include "model/station.h"  // kPassengerGroups

struct PassengerSetting {
    int model;             // 0 conventional (従来), otherwise the cost-ordered route search
    int debugRouteSearch;  // 0/1 (DebugDijkstra)
    int transferCost[kPassengerGroups];  // seconds added for a change of train
    int reverseCost[kPassengerGroups];   // seconds added when the change also turns the direction
    int behaviorRate[kPassengerGroups];  // share of the demand, %
    char behaviorName[kPassengerGroups][256];
    // Working values of one route search: the cost beyond which no walk can improve anything, and
    // the stations reached so far.
    int searchHorizon;
    int reachedCount;
};

extern PassengerSetting g_passengerSetting;

// The defaults: conventional model, types 最短時間 and three degrees of avoiding changes.
void DefaultPassengerSetting(PassengerSetting* s);
