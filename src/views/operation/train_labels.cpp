#include "views/operation/train_labels.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <map>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/series.h"
#include "model/signal_set.h"
#include "model/utility.h"
#include "platform/text/cp932.h"
#include "services/shell_settings.h"
#include "services/texts.h"
#include "sim/sim_records.h"
#include "sim/train_state.h"

namespace views {

namespace {

const char* StateName(int state, int station) {
    switch (state) {
        case kStateBoarding:
            return IsStationIndex(station) && g_stations[station].scale == 1 ? Bi("集札中", "Ticket")
                                                                             : Bi("乗降中", "Board ");
        case kStateCoupleWait: return Bi("併合待", "CplWt ");
        case kStateCoupling: return Bi("併合中", "Couple");
        case kStateSplitting: return Bi("分割中", "Split ");
        case kStateTurning: return Bi("方転中", "Turn  ");
        case kStateReady: return TextWait();
        case kStateSignalWait: return TextSignal();
        case kStateRouteWait: return TextRoute();
        case kStateWrongElectric: return TextElec();
        case kStateSuspended: return TextInSusp();
        case kStateNoticeWait: return TextNoticeWait();
        case kStateBell: return TextInBell();
        case kStateDoorsClosing: return TextClose();
        case kStateAccelerating: return TextAccel();
        case kStateRunning: return TextRun();
        case kStateBraking: return TextDecel();
        case kStateSafetyBrake: return g_mapSetting.SafetyDevice == 1 ? "ＡＴＳ" : "ＡＴＣ";
        case kStateEmergency: return Bi("非常止", "Emerg ");
        default: return "";
    }
}

}  // namespace

std::string PadString(const std::string& text, int width, int mode) {
    const int chars = SjisCharCount(text.c_str());
    const int gap = width - chars;
    if (gap <= 0) return text;
    if (mode == 1) return text + std::string(gap, ' ');
    if (mode == 2) return std::string(gap, ' ') + text;
    return std::string(gap / 2, ' ') + text + std::string(gap - gap / 2, ' ');
}

std::string DelayText(int delay) {
    // The magnitude is split alone, so an early train reads "-01:30", never "-1:-30".
    const long long a = std::llabs(static_cast<long long>(delay));
    return plat::Format("%s%02lld:%02lld%s", delay < 0 ? "-" : "", a / 60, a % 60, delay < 0 ? "" : "遅");
}

bool IsOnTimetable(int train) { return IsTrainIndex(train) && g_trains[train].diagram > 0; }

plat::COLORREF TrainStateText(int train, plat::COLORREF defaultColour, std::string* text, bool trackView) {
    text->clear();
    if (!IsTrainIndex(train)) return defaultColour;
    const Train& t = g_trains[train];
    *text = StateName(t.state, sim::RailStation(t.headRail));
    plat::COLORREF c = t.diagram > 0 ? defaultColour : kGrey;
    const bool onDia = t.diagram > 0;
    if (t.state >= kStateSignalWait && t.state <= kStateNoticeWait) c = kOrange;
    if (!trackView) {
        if (t.state == kStateAccelerating) c = kBlue;
        else if (t.state == kStateRunning) c = plat::RGB(0, 255, 255);
        else if (t.state == kStateBraking) c = plat::RGB(0, 255, 0);
    }
    if (t.state == kStateSafetyBrake) {
        c = kMagenta;
        if (t.cabSpeed < 46 && t.stopDistance > 200) c = kRed;
        else if (t.stopRail == 0) c = kOrange;
    }
    if (t.state == kStateEmergency) c = kRed;
    if (IsMovingState(t.state) && onDia && t.state != kStateSafetyBrake && t.stopRail == 0) c = kOrange;
    if (t.unitAccident) {
        c = kRed;
        *text = Bi("故障中", "Fault ");
    }
    return c;
}

std::string StopDistanceText(int metres, int fine) {
    if (metres >= 10) return plat::Format("%dm", metres);
    return plat::Format("%dcm", static_cast<int>(static_cast<long long>(fine) * 100 / 1024));
}

Extent DrawColouredText(plat::DC& dc, int x, int y, const std::string& text, plat::COLORREF colour) {
    const plat::COLORREF old = dc.SetTextColor(colour);
    dc.TextOut(x, y, text);
    dc.SetTextColor(old);
    const plat::Size s = dc.GetTextExtent(text.empty() ? std::string("　") : text);
    return Extent{x + (text.empty() ? 0 : s.cx), y + s.cy};
}

Extent DrawNextStopLabel(plat::DC& dc, int x, int y, int train, bool detailed) {
    if (!IsTrainIndex(train)) return Extent{x, y};
    const Train& t = g_trains[train];
    const DEvent* e = t.event;
    while (e && (e->kind == DEV_PASS || e->kind == DEV_POINT_BRANCH || e->kind == DEV_POINT_PASSAGE)) ++e;
    const plat::COLORREF own = t.diagram > 0 ? dc.GetTextColor() : kGrey;
    if (!e || e->kind == DEV_END) return DrawColouredText(dc, x, y, "　　", kBlue);
    const char* name = IsRailIndex(e->rail) ? g_rails[e->rail].name : "";
    Extent a = DrawColouredText(dc, x, y, name, kBlue);
    const char* mark = e->kind == DEV_DEPARTURE          ? TextDe()
                       : e->kind == DEV_ARRIVAL          ? TextAr()
                       : e->kind == DEV_OPERATIONAL_STOP ? TextDeOperational()
                                                         : "";
    const std::string time = detailed ? FormatClock(e->time, 1) : FormatMs(e->time, 1);
    Extent b = DrawColouredText(dc, a.right + 4, y, std::string(mark) + time, own);
    return Extent{b.right, std::max(a.bottom, b.bottom)};
}

Extent DrawTrainTimeLabel(plat::DC& dc, int x, int y, int train) {
    if (!IsTrainIndex(train)) return Extent{x, y};
    const int delay = g_trains[train].delay;
    if (delay >= 60) return DrawColouredText(dc, x, y, DelayText(delay), kRed);
    if (delay <= -60) {
        const int a = -delay;
        return DrawColouredText(dc, x, y, plat::Format("%02d:%02d%s", a / 60, a % 60, TextEarly()), kBlue);
    }
    return DrawColouredText(dc, x, y, TextOnTime(), kBlack);
}

Extent DrawTrainStatusLabel(plat::DC& dc, int x, int y, int train, bool centred) {
    if (!IsTrainIndex(train)) return Extent{x, y};
    const Train& t = g_trains[train];
    const char* f = g_mapSetting.MaxSpeed >= 100 ? "%3d" : "%2d";
    std::string text = plat::Format(f, t.speed) + "/";
    // Under ATS the cab part shows only while a signal is in sight.
    const bool cab = g_mapSetting.SafetyDevice != 1 || t.cabSpeedValid;
    text += cab ? plat::Format(f, t.cabSpeed) : std::string(g_mapSetting.MaxSpeed >= 100 ? 3 : 2, ' ');
    const plat::Size s = dc.GetTextExtent(text);
    const int left = centred ? x - s.cx / 2 : x;
    return DrawColouredText(dc, left, y, text, dc.GetTextColor());
}

void DrawRoundMeter(plat::DC& dc, int x, int y, int radius, int train) {
    if (!IsTrainIndex(train)) return;
    const Train& t = g_trains[train];
    const int maxSpeed = g_mapSetting.MaxSpeed > 0 ? g_mapSetting.MaxSpeed : 100;
    auto at = [&](int v, int r) {
        const double deg = (static_cast<double>(v) * 5 / maxSpeed + 2) * 60;
        const double rad = deg * 3.14159265358979 / 180;
        return plat::Point{x - static_cast<int>(std::lround(std::sin(rad) * r)),
                           y + static_cast<int>(std::lround(std::cos(rad) * r))};
    };
    auto disc = [&](int r) {
        dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, kBlack));
        dc.SelectBrush(plat::Brush(kBlack));
        dc.Ellipse(x - r, y - r, x + r, y + r);
    };
    auto spoke = [&](int v, plat::COLORREF c, int r) {
        dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, c));
        dc.MoveTo(x, y);
        const plat::Point p = at(v, r);
        dc.LineTo(p.x, p.y);
    };
    disc(radius);
    const plat::COLORREF tick = plat::RGB(192, 192, 192);
    if (g_mapSetting.SafetyDevice == 1) {
        for (int v = maxSpeed; v >= 0; v -= 10) spoke(v, tick, radius);
    } else if (g_mapSetting.SafetyDevice == 0) {
        // The speeds at which the cab signal of the rail's set changes.
        const int set = IsRailIndex(t.headRail) ? g_rails[t.headRail].signalSet : 0;
        int last = -1;
        for (int v = 0; v <= maxSpeed; ++v) {
            const int a = SignalAspect(set, v);
            if (a != last && a > 0 && a <= maxSpeed) spoke(a, a == t.cabSpeed ? kRed : tick, radius);
            last = a;
        }
        if (t.cabSpeed > 0) spoke(t.cabSpeed, kRed, radius);
    }
    disc(radius - 10);
    spoke(std::min(t.speed, maxSpeed), kWhite, radius - 5);
}

const DType* DiagramType(int diagram) {
    if (!IsDiagramIndex(diagram)) return nullptr;
    const int type = g_diagrams[diagram].dType;
    return type >= 0 && type < kDTypeSlots ? &g_dTypes[type] : nullptr;
}

Extent DrawDiagramIdentity(plat::DC& dc, int x, int y, int diagram, bool parked) {
    if (!IsDiagramIndex(diagram)) return Extent{x, y};
    const Diagram& d = g_diagrams[diagram];
    const DType* type = DiagramType(diagram);
    Extent a = DrawColouredText(dc, x, y, d.trainNumber, kBlack);
    Extent b = DrawColouredText(dc, a.right + 4, y, type ? type->shortName : "",
                                parked ? kGrey : (type ? type->lineStyle.colour : kBlack));
    Extent c = DrawColouredText(dc, b.right + 4, y, d.destText, parked ? kGrey : kBlack);
    return Extent{c.right, std::max({a.bottom, b.bottom, c.bottom})};
}

bool BlitImageFile(plat::DC& dc, const char* path, int x, int y) {
    if (!path || !path[0]) return false;
    static std::map<std::string, plat::Bitmap> cache;
    auto it = cache.find(path);
    if (it == cache.end()) {
        plat::Bitmap b;
        b.LoadFile(path);
        it = cache.emplace(path, b).first;
    }
    if (it->second.IsNull()) return false;
    dc.BitBlt(x, y, it->second.Width(), it->second.Height(), it->second, 0, 0);
    return true;
}

bool BlitSeriesImage(plat::DC& dc, int series, int x, int y) {
    if (series < 1 || series >= kSeriesMax || series > g_seriesCount) return false;
    const Series& s = g_series[series];
    if (s.imagePath[0]) return BlitImageFile(dc, s.imagePath, x, y);
    // Not looked up yet: the photo folder of the data folder.
    if (!s.image[0]) return false;
    return BlitImageFile(dc, (std::string(g_folderTable[kFolderImage]) + s.image).c_str(), x, y);
}

bool BlitTrackImage(plat::DC& dc, int rail, int x, int y) {
    if (!IsRailIndex(rail)) return false;
    const int image = SignalImageAt(g_rails[rail].signalSet, g_rails[rail].aspect);
    if (image < 1 || image >= kSignalImageMax || image > g_signalImageCount) return false;
    return BlitImageFile(dc, g_signalImages[image].path, x, y);
}

}  // namespace views
