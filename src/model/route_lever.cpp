/*
 * Keeps the tables of route levers and route buttons and the numbers by which rails, track
 * sections, levers and buttons refer to them. Records count from 1, and 0 in a reference means
 * none. Adding grows the table, fills the new record from the rail's drawn ends and row, and
 * stores its number in the rail. Deleting first clears the references to the record, then hands
 * the table code a callback that renumbers the references to records that move.
 */
#include "model/route_lever.h"

#include <cstring>

#include "model/rail.h"
#include "model/record_table.h"

RouteLever* g_routeLevers = nullptr;
int g_routeLeverCount = 0;
int g_routeLeverCapacity = 0;
RouteButton* g_routeButtons = nullptr;
int g_routeButtonCount = 0;
int g_routeButtonCapacity = 0;

namespace {

struct LeverOps {
    // InitRouteLever keeps the label display fields it finds, so the slot is zeroed first;
    // otherwise a new lever would start with leftover coordinates.
    static void Init(RouteLever& r) {
        r = RouteLever{};
        InitRouteLever(&r);
    }
    // Unlike CopyRouteLever, this carries the label display coordinates too, so a record copied by
    // the table code arrives whole.
    static void Copy(RouteLever& d, const RouteLever& s) {
        CopyRouteLever(&d, &s);
        d.labelDisplayX = s.labelDisplayX;
        d.labelDisplayY = s.labelDisplayY;
    }
    // Records hold plain integers and own nothing, so there is nothing to free.
    static void Release(RouteLever&) {}
};
using LeverTable = model::TableOps<RouteLever, LeverOps>;

struct ButtonOps {
    static void Init(RouteButton& b) { InitRouteButton(&b); }
    static void Copy(RouteButton& d, const RouteButton& s) { CopyRouteButton(&d, &s); }
    static void Release(RouteButton&) {}
};
using ButtonTable = model::TableOps<RouteButton, ButtonOps>;


template <class F>
void ForEachRail(F f) {
    for (int r = 1; IsRailIndex(r); ++r) f(g_rails[r]);
}

// Every reference to lever `from` becomes `to`: the rails' own levers and the levers whose set
// routes run over them, the track sections that route locks, and the buttons where they end.
// The derivation of the interlocking deletes levers after it has fixed the permanent routes, so
// the routes' references follow their levers too.
void RenumberLever(int from, int to) {
    ForEachRail([from, to](Rail& r) {
        if (r.routeLever == from) r.routeLever = to;
        if (r.routeSetLever == from) r.routeSetLever = to;
    });
    for (int p = 1; IsPRailIndex(p); ++p)
        if (g_pRails[p].routeLock == from) g_pRails[p].routeLock = to;
    for (int b = 1; IsRouteButtonIndex(b); ++b)
        if (g_routeButtons[b].lever == from) g_routeButtons[b].lever = to;
}

}  // namespace

// ---- levers ----

void InitRouteLever(RouteLever* r) {
    if (!r) return;
    const int labelDisplayX = r->labelDisplayX;
    const int labelDisplayY = r->labelDisplayY;
    *r = RouteLever{};
    r->labelDisplayX = labelDisplayX;
    r->labelDisplayY = labelDisplayY;
}

void CopyRouteLever(RouteLever* dst, const RouteLever* src) {
    if (!dst || !src || dst == src) return;
    const int labelDisplayX = dst->labelDisplayX;
    const int labelDisplayY = dst->labelDisplayY;
    *dst = *src;
    dst->labelDisplayX = labelDisplayX;
    dst->labelDisplayY = labelDisplayY;
}

void AllocRouteLeverTable(int n) { LeverTable::Alloc(g_routeLevers, g_routeLeverCapacity, n); }
void FreeRouteLeverTable() { LeverTable::Free(g_routeLevers, g_routeLeverCapacity); }
void GrowRouteLeverTable(int n) { LeverTable::Grow(g_routeLevers, g_routeLeverCapacity, n); }

int AddRouteLever(int rail, int kind) {
    if (!IsRailIndex(rail)) return 0;
    const int n = g_routeLeverCount + 1;
    GrowRouteLeverTable(n);
    const Rail& r = g_rails[rail];
    // Taken after the growth, since that may replace the array.
    RouteLever& lever = g_routeLevers[n];
    LeverOps::Init(lever);
    // A rail whose ends share the same x counts as leftward and gets direction 2.
    const bool leftward = r.drawX1 >= r.drawX2;
    lever.controlMode = 1;
    lever.kindFlag = kind ? 1 : 0;
    lever.shown = 1;
    lever.labelShown = 1;
    lever.row = r.row;
    // A tenth of the way from the first end to the second: ends at 100 and 200 give 100 - (-100) /
    // 10 = 110.
    lever.x = r.drawX1 - (r.drawX1 - r.drawX2) / 10;
    lever.y = r.drawY1;
    lever.direction = leftward ? 2 : 1;
    lever.labelRow = lever.row;
    // The label is shifted by 10 on both axes, up to the sign of the direction: a leftward lever
    // at x 190 has its label at 180.
    lever.labelX = lever.x + (leftward ? -10 : 10);
    lever.labelY = lever.y + (leftward ? -10 : 10);
    g_routeLeverCount = n;
    g_rails[rail].routeLever = n;
    return n;
}

void DeleteRouteLeverAt(int i) {
    if (!IsRouteLeverIndex(i)) return;
    // Must come before the deletion: once another lever has taken number i, this call would wipe
    // that lever's references as well.
    RenumberLever(i, 0);
    LeverTable::DeleteAt(g_routeLevers, g_routeLeverCount, i, RenumberLever);
}

// ---- buttons ----

void InitRouteButton(RouteButton* b) {
    if (b) *b = RouteButton{};
}

void CopyRouteButton(RouteButton* dst, const RouteButton* src) {
    if (dst && src) *dst = *src;
}

void AllocRouteButtonTable(int n) { ButtonTable::Alloc(g_routeButtons, g_routeButtonCapacity, n); }
void FreeRouteButtonTable() { ButtonTable::Free(g_routeButtons, g_routeButtonCapacity); }
void GrowRouteButtonTable(int n) { ButtonTable::Grow(g_routeButtons, g_routeButtonCapacity, n); }

int AddRouteButton(int rail, int kind) {
    // A rail holds one button number, so a second button is refused before the table is touched.
    if (!IsRailIndex(rail) || g_rails[rail].routeButton != 0) return 0;
    const int n = g_routeButtonCount + 1;
    GrowRouteButtonTable(n);
    const Rail& r = g_rails[rail];
    RouteButton& button = g_routeButtons[n];
    InitRouteButton(&button);
    button.kindFlag = kind;
    button.shown = 1;
    button.row = r.row;
    // A fifth of the way back from the second end: ends at 100 and 200 give 200 + 2 * (-100) / 10
    // = 180. Multiplying before dividing loses less to rounding.
    button.x = r.drawX2 + 2 * (r.drawX1 - r.drawX2) / 10;
    button.y = r.drawY2;
    button.direction = r.drawX1 >= r.drawX2 ? 2 : 1;
    g_routeButtonCount = n;
    g_rails[rail].routeButton = n;
    return n;
}

void DeleteRouteButtonAt(int i) {
    if (!IsRouteButtonIndex(i)) return;
    // As with levers, references to i are cleared before the deletion can give that number to
    // another button.
    ForEachRail([i](Rail& r) {
        if (r.routeButton == i) r.routeButton = 0;
    });
    for (int l = 1; IsRouteLeverIndex(l); ++l) {
        if (g_routeLevers[l].setButton == i) g_routeLevers[l].setButton = 0;
        if (g_routeLevers[l].targetButton == i) g_routeLevers[l].targetButton = 0;
    }
    ButtonTable::DeleteAt(g_routeButtons, g_routeButtonCount, i, [](int from, int to) {
        ForEachRail([from, to](Rail& r) {
            if (r.routeButton == from) r.routeButton = to;
        });
        for (int l = 1; IsRouteLeverIndex(l); ++l) {
            // Both fields may name the same button, so they are tested separately.
            if (g_routeLevers[l].setButton == from) g_routeLevers[l].setButton = to;
            if (g_routeLevers[l].targetButton == from) g_routeLevers[l].targetButton = to;
        }
    });
}
