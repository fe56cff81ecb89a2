#include "app/relay_interlocking.h"

#include <cstdlib>
#include <vector>

#include "model/map_setting.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "sim/route_requests.h"

namespace {

Rail* At(int r) { return IsRailIndex(r) ? &g_rails[r] : nullptr; }
int Next(const Rail& r) { return std::abs(r.nextRail); }
int Prev(const Rail& r) { return std::abs(r.prevRail); }
bool InYard(int r) { return At(r) && g_rails[r].yardTarget != 0; }
bool OnPoint(const Rail& r) { return IsPRailIndex(r.pRail) && g_pRails[r.pRail].point != 0; }
bool SingleTrack(const Rail& r) { return IsPRailIndex(r.pRail) && g_pRails[r.pRail].sectionKind == 1; }
bool HasStop(const Rail& r) {
    if (r.stopPosition != 0) return true;
    const Rail* t = At(r.twinRail);
    return t && t->stopPosition != 0;
}

// Walks along the links from r (forward or back) looking for a rail that ends the search; true
// when the walk ran into a link 0 first. A negative link (a point not set that way) and a walk
// longer than the table (a loop of links) end it without a dead end.
template <class Found>
bool DeadEnd(int r, bool forward, Found found) {
    int at = r;
    for (int steps = 0; steps <= g_railCount; ++steps) {
        const Rail& rail = g_rails[at];
        const int link = forward ? rail.nextRail : rail.prevRail;
        if (link == 0) return true;
        if (link < 0 || !IsRailIndex(link)) return false;
        at = link;
        if (found(g_rails[at])) return false;
    }
    return false;
}

void MoveLever(int from, int to) {
    DeleteRouteLeverAt(g_rails[from].routeLever);
    AddRouteLever(to, 0);
}

void MoveButton(int from, int to) {
    DeleteRouteButtonAt(g_rails[from].routeButton);
    AddRouteButton(to, 0);
}

// What the dispatcher set on a lever or button of a rail, kept over its derivation anew: the
// route after a stop and whether the marks are shown. The control mode is the question's, and a
// normal route goes with the rails' route marks, which the derivation clears.
struct KeptSettings {
    struct Lever {
        bool had = false;
        int stationStop = 0, shown = 0, labelShown = 0;
    };
    struct Button {
        bool had = false;
        int shown = 0;
    };
    std::vector<Lever> levers;
    std::vector<Button> buttons;

    void Take() {
        const std::size_t n = static_cast<std::size_t>(g_railCount > 0 ? g_railCount : 0) + 1;
        levers.assign(n, Lever{});
        buttons.assign(n, Button{});
        for (int r = 1; IsRailIndex(r); ++r) {
            const std::size_t i = static_cast<std::size_t>(r);
            if (IsRouteLeverIndex(g_rails[r].routeLever)) {
                const RouteLever& l = g_routeLevers[g_rails[r].routeLever];
                levers[i] = {true, l.stationStop, l.shown, l.labelShown};
            }
            if (IsRouteButtonIndex(g_rails[r].routeButton)) buttons[i] = {true, g_routeButtons[g_rails[r].routeButton].shown};
        }
    }
    // The plain-line pairs are the only derived routes set, and the derivation hides them.
    void Put() const {
        for (int r = 1; IsRailIndex(r) && static_cast<std::size_t>(r) < levers.size(); ++r) {
            const std::size_t i = static_cast<std::size_t>(r);
            if (levers[i].had && IsRouteLeverIndex(g_rails[r].routeLever)) {
                RouteLever& l = g_routeLevers[g_rails[r].routeLever];
                l.stationStop = levers[i].stationStop;
                if (l.setButton == 0) {
                    l.shown = levers[i].shown;
                    l.labelShown = levers[i].labelShown;
                }
            }
            if (buttons[i].had && IsRouteButtonIndex(g_rails[r].routeButton)) {
                RouteButton& b = g_routeButtons[g_rails[r].routeButton];
                if (b.lever == 0) b.shown = buttons[i].shown;
            }
        }
    }
};

}  // namespace

void DeriveInterlockingLevers(bool (*askRequest)(void* context), void* context) {
    KeptSettings kept;
    kept.Take();
    g_routeLeverCount = 0;
    g_routeButtonCount = 0;
    for (int r = 1; IsRailIndex(r); ++r) g_rails[r].routeLever = g_rails[r].routeButton = g_rails[r].routeSetLever = 0;
    // The routes set before went with their levers: their locks would hold the track and its
    // points for levers that no longer exist (or for unrelated ones of the new panel).
    for (int p = 1; IsPRailIndex(p); ++p) g_pRails[p].routeLock = 0;

    // Placement.
    for (int r = 1; IsRailIndex(r); ++r) {
        const Rail& rail = g_rails[r];
        const int next = Next(rail), prev = Prev(rail);
        const bool yard = rail.yardTarget != 0;
        if (next != 0 && ((yard && HasStop(rail)) || (!yard && InYard(next)))) AddRouteLever(r, 0);
        if (prev != 0 && ((!yard && InYard(prev)) || (yard && HasStop(g_rails[r])))) AddRouteButton(r, 0);
    }

    // Plain-line pairs: a signalled double-track block gets a route set for good; no signal, no pair.
    for (int r = 1; IsRailIndex(r); ++r) {
        const Rail& rail = g_rails[r];
        const int n = rail.nextRail;
        if (rail.routeLever == 0 || n <= 0 || !IsRailIndex(n) || g_rails[n].routeButton == 0) continue;
        const int L = rail.routeLever, B = g_rails[n].routeButton;
        if (rail.signalSet != 0 && !SingleTrack(rail) && rail.twinRail == 0 && g_rails[n].twinRail == 0) {
            RouteLever& lever = g_routeLevers[L];
            lever.controlMode = 0;
            lever.targetButton = lever.setButton = B;
            lever.shown = lever.labelShown = 0;
            g_routeButtons[B].lever = L;
            g_routeButtons[B].shown = 0;
            g_rails[n].routeSetLever = L;
            if (IsPRailIndex(g_rails[n].pRail)) g_pRails[g_rails[n].pRail].routeLock = L;
        } else if (rail.signalSet == 0) {
            DeleteRouteLeverAt(L);
            DeleteRouteButtonAt(g_rails[n].routeButton);
        }
    }

    // Dead ends.
    for (int r = 1; IsRailIndex(r); ++r) {
        if (g_rails[r].routeLever != 0 &&
            DeadEnd(r, true, [](const Rail& x) { return x.routeButton != 0 || HasStop(x) || OnPoint(x); }))
            DeleteRouteLeverAt(g_rails[r].routeLever);
        if (g_rails[r].routeButton != 0 && g_rails[r].prevRail > 0 &&
            DeadEnd(r, false, [](const Rail& x) { return x.routeLever != 0 || HasStop(x) || OnPoint(x); }))
            DeleteRouteButtonAt(g_rails[r].routeButton);
    }

    // Under ATC a lever stands where the next rail changes something.
    if (g_mapSetting.SafetyDevice == 0)
        for (int r = 1; IsRailIndex(r); ++r) {
            const Rail& rail = g_rails[r];
            const int n = rail.nextRail;
            if (rail.routeLever == 0 || n <= 0 || !IsRailIndex(n)) continue;
            const Rail& next = g_rails[n];
            if (next.routeLever == 0 && next.routeButton == 0 && !OnPoint(next)) MoveLever(r, n);
        }

    // Single track: the button goes to the far end of the section it stands at.
    for (int r = 1; IsRailIndex(r); ++r) {
        const Rail& rail = g_rails[r];
        if (rail.routeButton == 0 || !SingleTrack(rail) || rail.routeLever != 0) continue;
        int last = r, at = r;
        for (int steps = 0; steps < g_railCount; ++steps) {
            const int n = g_rails[at].nextRail;
            if (n <= 0 || !IsRailIndex(n)) break;
            const Rail& x = g_rails[n];
            if (!SingleTrack(x) || OnPoint(x) || x.routeButton != 0 || (x.nextRail == 0 && x.stopPosition == 0)) break;
            last = at = n;
            if (x.routeLever != 0) break;
        }
        if (last != r) MoveButton(r, last);
    }

    // A lever or button on the same rail as before is the same one, wherever the passes put it.
    kept.Put();

    const bool request = askRequest && askRequest(context);
    if (request)
        for (int l = 1; IsRouteLeverIndex(l); ++l)
            if (g_routeLevers[l].controlMode == 1) g_routeLevers[l].controlMode = 2;
}

void ReleasePanelRoutes() {
    for (int l = 1; IsRouteLeverIndex(l); ++l) {
        RouteLever& lever = g_routeLevers[l];
        if (lever.setButton == 0 || lever.setButton == lever.targetButton) continue;
        ReleaseRoute(l);
        lever.retryTime = 0;
    }
    // The routes a lever keeps set for good (the plain-line pairs, normal routes) lose their locks
    // as at a start; the panel sets them anew when it is switched on again.
    for (int p = 1; IsPRailIndex(p); ++p) g_pRails[p].routeLock = 0;
}
