#include "app/track_colours.h"

#include "model/map_setting.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/signal_set.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "services/texts.h"
#include "sim/braking.h"

namespace {

constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr std::uint32_t kWhite = Rgb(255, 255, 255);
constexpr std::uint32_t kRed = Rgb(255, 0, 0);
constexpr std::uint32_t kBlue = Rgb(0, 0, 255);
constexpr std::uint32_t kOrange = Rgb(255, 127, 0);
constexpr std::uint32_t kGrey = Rgb(128, 128, 128);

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
        r = next < 0 ? -next : next;
    }
    if (!IsRailIndex(r) || g_rails[r].signalSet == 0) return TrackColourIndex(0, 0);
    const Rail& s = g_rails[r];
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
            if (x.nextRail < 1) return TrackColourSpecial(r, mode);
            r = x.nextRail;
            continue;
        }
        if (x.nextRail >= 1 && InPoint(x.nextRail)) {
            r = x.nextRail;
            continue;
        }
        break;
    }
    return mode != 0 ? kWhite : kBlue;
}

std::uint32_t TrainStateText(int train, std::uint32_t colour, char* out, std::size_t size, int plain) {
    if (!IsTrainIndex(train) || !out || size == 0) return colour;
    const Train& t = g_trains[train];
    if (t.diagram <= 0) colour = kGrey;
    const char* text = nullptr;
    switch (t.state) {
        case 0: text = "乗降中"; break;
        case 1: text = "併合待"; break;
        case 2: text = "併合中"; break;
        case 3: text = "分割中"; break;
        case 4: text = "方転中"; break;
        case 5: text = TextWait(); break;
        case 6: text = TextSignal(); colour = kOrange; break;
        case 7: text = TextRoute(); colour = kOrange; break;
        case 8: text = TextElec(); colour = kOrange; break;
        case 9: text = TextInSusp(); colour = kOrange; break;
        case 10: text = TextNoticeWait(); colour = kOrange; break;
        case 11: text = TextInBell(); break;
        case 12: text = TextClose(); break;
        case 13: break;
        case 14: text = TextAccel(); if (!plain) colour = kBlue; break;
        case 15: text = TextRun(); if (!plain) colour = Rgb(0, 255, 255); break;
        case 16: text = TextDecel(); if (!plain) colour = Rgb(0, 255, 0); break;
        case 17:
            text = g_mapSetting.SafetyDevice == 1 ? "ＡＴＳ" : "ＡＴＣ";
            colour = Rgb(255, 0, 255);
            if (t.cabSpeed < 46 && t.stopDistance > 200) colour = kRed;
            if (t.stopRail == 0) colour = kOrange;
            break;
        case 18: text = "非常止"; colour = kRed; break;
        default: break;
    }
    if (t.state > 13) {
        if (t.guidance) text = "誘導中";
        if (t.stopRail == 0 && t.state != 17 && t.diagram > 0) colour = kOrange;
    }
    if (t.unitAccident != 0) {
        text = "故障中";
        colour = kRed;
    }
    if (text) plat::CopyText(out, size, text);
    return colour;
}
