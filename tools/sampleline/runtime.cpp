// Running times: a train of a given performance starts from the stop position of the first rail,
// keeps every speed limit with its head (the rail's own, the limits of its details, the
// series' and the velocity type's), brakes for the limits ahead and for the stop at the last
// rail. Braking is gentler than the safety device's, so a timetable made from these times can be
// kept under the signals.
#include <algorithm>
#include <cmath>

#include "line.h"
#include "model/detail.h"
#include "model/map_setting.h"
#include "model/rail.h"

namespace sampleline {

namespace {

constexpr double kStep = 0.1;          // seconds
constexpr double kLimitMargin = 40.0;  // metres of braking margin before a lower limit

struct Limit {
    double from, to;  // metres along the run
    double speed;     // m/s
};

double RailSpeed(int rail) {
    const int v = g_rails[rail].speedLimit ? g_rails[rail].speedLimit : g_mapSetting.MaxSpeed;
    return v / 3.6;
}

}  // namespace

double RunTime(const std::vector<int>& rails, const Performance& p, std::vector<double>* entries) {
    std::vector<double> start(rails.size() + 1, 0.0);
    std::vector<Limit> limits;
    for (std::size_t i = 0; i < rails.size(); ++i) {
        const Rail& r = g_rails[rails[i]];
        start[i + 1] = start[i] + r.length;
        limits.push_back(Limit{start[i], start[i + 1], std::min(RailSpeed(rails[i]), p.maxSpeed)});
        if (!g_detailTable) continue;
        for (int d = g_detailTable->Find(rails[i], 0); d; d = g_detailTable->Find(rails[i], d)) {
            const Detail& x = *g_detailTable->At(d);
            if (x.speedLimit > 0) limits.push_back(Limit{start[i] + x.start, start[i] + x.end, x.speedLimit / 3.6});
        }
    }
    const double begin = g_rails[rails.front()].stopPosition;
    const double stop = start[rails.size() - 1] + g_rails[rails.back()].stopPosition;

    entries->assign(rails.size(), 0.0);
    double s = begin, v = 0.0, t = 0.0;
    std::size_t next = 1;
    while (stop - s > 0.2 && t < 36000.0) {
        double allowed = p.maxSpeed;
        for (const Limit& l : limits) {
            if (l.from <= s && s < l.to) allowed = std::min(allowed, l.speed);
            if (l.from > s) {
                const double d = std::max(0.0, l.from - s - kLimitMargin);
                allowed = std::min(allowed, std::sqrt(l.speed * l.speed + 2.0 * p.braking * d));
            }
        }
        allowed = std::min(allowed, std::max(0.4, std::sqrt(2.0 * p.braking * (stop - s))));
        const double nv = std::min(v + p.acceleration * kStep, allowed);
        s += (v + nv) * 0.5 * kStep;
        v = nv;
        t += kStep;
        while (next < rails.size() && s >= start[next]) (*entries)[next++] = t;
    }
    while (next < rails.size()) (*entries)[next++] = t;
    return t;
}

}  // namespace sampleline
