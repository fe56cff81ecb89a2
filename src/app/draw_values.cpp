/*
 * Computes the colours, texts and meter geometry used for drawing. Track colours come from a walk
 * along the next-rail links to a rail with a signal set, whose aspect is looked up as a colour;
 * TrackColour decides whether that search applies and leaves the rest to TrackColourSpecial and
 * GoverningAspect. The train text, padding and meter helpers do not depend on that walk.
 */
#include "app/draw_values.h"

#include <cmath>

#include "model/map_setting.h"
#include "model/rail.h"
#include "model/signal_set.h"
#include "model/station.h"
#include "model/train.h"
#include "services/texts.h"
#include "sim/braking.h"
#include "sim/train_state.h"

namespace {

bool InPoint(int rail) {
    const int p = g_rails[rail].pRail;
    return IsPRailIndex(p) && g_pRails[p].point != 0;
}

// The rail ahead of rail whose signal governs it: rail itself when it has a set, 0 when the links
// end first (or go round without a signal).
int GoverningRail(int rail) {
    for (int steps = 0; IsRailIndex(rail) && steps <= g_railCount; ++steps) {
        if (g_rails[rail].signalSet) return rail;
        // A link may be negative; its magnitude is taken as the rail number here, whereas
        // TrackColour's own walk follows only positive links.
        rail = std::abs(g_rails[rail].nextRail);
    }
    return 0;
}

bool Occupied(int rail) { return IsRailIndex(rail) && g_rails[rail].occupant != 0; }

}  // namespace

Colour TrackColourIndex(int set, int value) {
    const SignalColour& c = SignalColourAt(set, value);
    return RgbColour(c.red, c.green, c.blue);
}

void GoverningAspect(int rail, int* set, int* aspect) {
    const int governing = GoverningRail(rail);
    *set = governing ? g_rails[governing].signalSet : 0;
    *aspect = governing ? g_rails[governing].aspect : IsRailIndex(rail) ? g_rails[rail].aspect : 0;
}

Colour TrackColourSpecial(int rail, int limit) {
    if (!IsRailIndex(rail)) return TrackColourIndex(0, 0);
    int set, aspect;
    GoverningAspect(rail, &set, &aspect);
    // An aspect of 75 on a rail limited to 60 comes out white, an aspect of 45 in its signal
    // colour.
    if (limit && aspect >= RailSpeed(rail)) return kWhite;
    return TrackColourIndex(set, aspect);
}

Colour TrackColour(int rail, int mode) {
    if (mode == 2) {
        if (!IsRailIndex(rail)) return kWhite;
        return Occupied(rail) || Occupied(g_rails[rail].twinRail) ? kRed : kWhite;
    }
    for (int steps = 0; IsRailIndex(rail) && steps <= g_railCount; ++steps) {
        const Rail& r = g_rails[rail];
        if (r.signalSet) return TrackColourSpecial(rail, mode);
        if (InPoint(rail)) {
            // Without a positive link this walk cannot go on; TrackColourSpecial then searches
            // from here and also follows a negative link.
            if (r.nextRail < 1) return TrackColourSpecial(rail, mode);
            rail = r.nextRail;
        } else if (r.nextRail >= 1 && IsRailIndex(r.nextRail) && InPoint(r.nextRail)) {
            rail = r.nextRail;
        } else {
            // Plain track followed by plain track ends the walk, so a signal further ahead does
            // not colour this rail.
            break;
        }
    }
    return mode ? kWhite : kBlue;
}

Colour TrainStateText(const Train& train, Colour colour, std::string* text, bool plain) {
    // Later assignments win: the state may replace this grey, and the tests after the switch may
    // replace the state's colour, with the accident last.
    if (train.diagram <= 0) colour = kGrey;
    switch (train.state) {
        case kStateBoarding: {
            const int rail = train.headRail;
            const int station = IsRailIndex(rail) ? g_rails[rail].station : 0;
            const bool unmanned = IsStationIndex(station) && g_stations[station].scale == 1;
            *text = unmanned ? "集札中" : "乗降中";
            break;
        }
        case kStateCoupleWait: *text = "併合待"; break;
        case kStateCoupling: *text = "併合中"; break;
        case kStateSplitting: *text = "分割中"; break;
        case kStateTurning: *text = "方転中"; break;
        case kStateReady: *text = TextWait(); break;
        case kStateSignalWait: *text = TextSignal(), colour = kOrange; break;
        case kStateRouteWait: *text = TextRoute(), colour = kOrange; break;
        case kStateWrongElectric: *text = TextElec(), colour = kOrange; break;
        case kStateSuspended: *text = TextInSusp(), colour = kOrange; break;
        case kStateNoticeWait: *text = TextNoticeWait(), colour = kOrange; break;
        case kStateBell: *text = TextInBell(); break;
        case kStateDoorsClosing: *text = TextClose(); break;
        case kStateAccelerating:
            *text = TextAccel();
            if (!plain) colour = kBlue;
            break;
        case kStateRunning:
            *text = TextRun();
            if (!plain) colour = kCyan;
            break;
        case kStateBraking:
            *text = TextDecel();
            if (!plain) colour = kGreen;
            break;
        case kStateSafetyBrake:
            *text = g_mapSetting.SafetyDevice == 1 ? "ＡＴＳ" : "ＡＴＣ";
            colour = kMagenta;
            if (train.cabSpeed < 46 && train.stopDistance > 200) colour = kRed;
            if (train.stopRail == 0) colour = kOrange;
            break;
        case kStateEmergency: *text = "非常止", colour = kRed; break;
        default: break;  // 13 and unknown states keep the text
    }
    if (train.state >= kFirstMovingState) {
        if (train.guidance) *text = "誘導中";
        // The safety brake has already made this choice in its own case, there without asking for
        // a diagram.
        if (train.stopRail == 0 && train.state != kStateSafetyBrake && train.diagram > 0) colour = kOrange;
    }
    if (train.unitAccident != 0) {
        *text = "故障中";
        colour = kRed;
    }
    return colour;
}

void PadString(std::string* text, int width, int mode) {
    const int length = static_cast<int>(text->size());
    if (width > 255 || length > width) return;
    const int blanks = width - length;
    switch (mode) {
        case 1: text->append(blanks, ' '); break;
        // An odd blank goes to the right: 3 bytes in a width of 8 get 2 before and 3 after.
        case 2: *text = std::string(blanks / 2, ' ') + *text + std::string(blanks - blanks / 2, ' '); break;
        case 3: text->insert(0, blanks, ' '); break;
        default: break;
    }
}

std::string PaddedString(std::string text, int width, int mode) {
    PadString(&text, width, mode);
    return text;
}

double MeterAngle(int speed, int maxSpeed) {
    const double pi = 3.14159265358979323846;
    // The scale spans five sixths of a turn: half of the maximum gives (2.5 + 2) * 60 = 270
    // degrees, the top of the dial. Nothing is clamped, so a speed above the maximum runs past the
    // end.
    const double share = maxSpeed > 0 ? 5.0 * speed / maxSpeed : 0.0;
    return (share + 2.0) * pi / 3.0;
}

std::vector<int> MeterTickSpeeds(int safetyDevice, int maxSpeed) {
    std::vector<int> ticks;
    if (maxSpeed <= 0) return ticks;
    if (safetyDevice == 0) {
        // The aspects of set 1 from the top down; each is below the one before, so the walk ends.
        for (int v = kSignalSpeeds; v > 0;) {
            const int next = SignalAspect(1, v - 1);
            if (next >= v) break;
            v = next;
            ticks.push_back(v);
        }
    } else if (safetyDevice == 1) {
        // Starting one above lets the maximum itself be a tick when it is a multiple of 10: 120
        // gives 120, 110 and so on to 0, while 95 starts at 90.
        for (int v = maxSpeed + 1; v > 0;) {
            v = (v - 1) / 10 * 10;
            ticks.push_back(v);
        }
    }
    return ticks;
}

bool MeterTickIsCurrent(int tick, int cabSpeed) {
    const int s = SignalAspect(1, cabSpeed);
    // The tick above the cab speed counts too: if set 1 gives 45 for both 60 and 74, a cab speed
    // of 60 marks tick 75. Testing tick > 0 first avoids asking for the aspect of -1.
    return (cabSpeed == s && tick == cabSpeed) || (tick > 0 && SignalAspect(1, tick - 1) == s);
}
