/*
 * Finds a rail's colour by walking forward along the links to a rail with a signal set and looking
 * up its aspect. TrackColour decides how far a walk may go and leaves the colour to
 * TrackColourSpecial; its mode 2 looks at occupation only and does not walk.
 */
#include "app/track_colours.h"

#include "model/point.h"
#include "model/rail.h"
#include "model/signal_set.h"
#include "sim/braking.h"

namespace {

// Masked so that a part outside 0 to 255 cannot spill into its neighbour.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr std::uint32_t kWhite = Rgb(255, 255, 255);
constexpr std::uint32_t kRed = Rgb(255, 0, 0);
constexpr std::uint32_t kBlue = Rgb(0, 0, 255);

bool InPoint(int rail) {
    const Rail* r = RailAt(rail);
    return r && IsPRailIndex(r->pRail) && g_pRails[r->pRail].point != 0;
}

}  // namespace

std::uint32_t TrackColourIndex(int set, int value) {
    const SignalColour& c = SignalColourAt(set, value);
    return Rgb(c.red, c.green, c.blue);
}

std::uint32_t TrackColourSpecial(int rail, int limit) {
    // A ring of rails without a signal must not hold the walk: at most one step per rail.
    int r = rail;
    for (int steps = 0; IsRailIndex(r) && g_rails[r].signalSet == 0 && steps <= g_railCount; ++steps) {
        int next = g_rails[r].nextRail;
        // A negative link is followed by its size: -7 leads to rail 7.
        r = next < 0 ? -next : next;
    }
    if (!IsRailIndex(r) || g_rails[r].signalSet == 0) return TrackColourIndex(0, 0);
    const Rail& s = g_rails[r];
    // The aspect comes from the signal's rail, but the speed it is held against is that of the
    // rail asked about.
    if (limit != 0 && s.aspect >= RailSpeed(rail)) return kWhite;
    return TrackColourIndex(s.signalSet, s.aspect);
}

std::uint32_t TrackColour(int rail, int mode) {
    if (mode == 2) {
        const Rail* r = RailAt(rail);
        if (!r) return kWhite;
        const Rail* twin = RailAt(r->twinRail);
        return (r->occupant != 0 || (twin && twin->occupant != 0)) ? kRed : kWhite;
    }
    int r = rail;
    for (int steps = 0; IsRailIndex(r) && steps <= g_railCount; ++steps) {
        const Rail& x = g_rails[r];
        if (x.signalSet != 0) return TrackColourSpecial(r, mode);
        if (InPoint(r)) {
            // No positive link to follow inside a point; TrackColourSpecial goes on from here, as
            // it takes negative links too.
            if (x.nextRail < 1) return TrackColourSpecial(r, mode);
            r = x.nextRail;
            continue;
        }
        if (x.nextRail >= 1 && InPoint(x.nextRail)) {
            r = x.nextRail;
            continue;
        }
        // A plain rail without a signal ends the walk unless a point comes next.
        break;
    }
    return mode != 0 ? kWhite : kBlue;
}
