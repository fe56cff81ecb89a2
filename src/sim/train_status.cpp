// The status block of the message list: disruptions in force and the trains that need the
// dispatcher's attention, composed from the tables.
#include <climits>
#include <cstdint>
#include <cstring>

#include "model/accident.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "sim/train_texts.h"
#include "sim/train_warnings.h"

namespace {

const MessageListHooks& g_hooks = GetMessageListHooks();

void WhereText(char* out, std::size_t size, int train) {
    if (g_hooks.trainWhereText) g_hooks.trainWhereText(out, size, train);
    else TrainWhereText(out, size, train);
}

// The train stands at the end of the last diagram of its operation.
bool AtOperationEnd(const Train& t) {
    // Both tests are needed: a last diagram may still have events to run, and an end event may
    // lead on to a next diagram.
    if (!g_diagrams || !IsDiagramIndex(t.diagram)) return false;
    return g_diagrams[t.diagram].nextDiagram == 0 && t.event && t.event->kind == DEV_END;
}

// The start second counts and the end second does not: 100 to 200 is in force from 100 through
// 199. A null schedule is never in force, so callers may read the schedule once this returns true.
bool Began(const AccidentSchedule* s, int now) { return s && s->start <= now && now < s->end; }

// Status text, with the expected-recovery text once the intermediate time has come.
template <class K>
void AccidentLine(char* out, std::size_t size, const K& r, int now, const char* where) {
    // The placeholder is replaced before the recovery text is added, so only the status text is
    // searched for it. The caller must have checked that texts and schedule are set.
    plat::CopyText(out, size, r.texts->text[kAccidentStatusText]);
    if (where) ReplaceAccidentPlaceholder(out, size, "<編成情報>", where);
    if (now >= r.schedule->intermediate) plat::AppendText(out, size, r.texts->text[kAccidentExpectedText]);
}

int ClampedDiff(int now, int expected) {
    // At 36000 with recovery expected at 37800 the key is -1800, and it rises to 0 at the expected
    // time. The other callers pass delays, loads and distances, so the difference is taken in 64
    // bits and clamped.
    const std::int64_t key = static_cast<std::int64_t>(now) - expected;
    if (key < INT_MIN) return INT_MIN;
    if (key > INT_MAX) return INT_MAX;
    return static_cast<int>(key);
}

}  // namespace

void MessageList::BuildTrainStatus(const void* dc) {
    const int now = g_simTime;
    statusCount_ = 0;
    for (int i = 0; i < kMessageLines; ++i) {
        statusText_[i][0] = '\0';
        // The largest int marks an empty slot, so no real line can have a higher key.
        statusKey_[i] = INT_MAX;
        statusTrain_[i] = 0;
        rows_[i][0] = '\0';
        rowKey_[i] = 0;
    }

    char line[kMessageTextSize];
    // Disruptions in force: rails, points, stations.
    auto disruptions = [&](auto* list, int count, int capacity) {
        // Records start at index 1. Testing the capacity as well keeps a count that is too large
        // from reading past the table.
        for (int i = 1; list && i <= count && i < capacity; ++i) {
            const auto& r = list[i];
            if (r.groupLink != 0 || !r.texts || !Began(r.schedule, now)) continue;
            AccidentLine(line, sizeof line, r, now, nullptr);
            AddStatusLine(line, ClampedDiff(now, r.schedule->expected), 0);
        }
    };
    disruptions(g_accidentRails, g_accidentRailCount, g_accidentRailCapacity);
    disruptions(g_accidentPoints, g_accidentPointCount, g_accidentPointCapacity);
    disruptions(g_accidentStations, g_accidentStationCount, g_accidentStationCapacity);

    // Slot 0 takes up one place of the capacity, so the highest index is one less: a count of 50
    // in a table of 50 gives 49 trains.
    const int trains = g_trains ? (g_trainCount < g_trainCapacity ? g_trainCount : g_trainCapacity - 1) : 0;
    std::int64_t delaySum = 0;
    for (int t = 1; t <= trains; ++t) delaySum += g_trains[t].delay;
    // The sum is 64 bits wide because many large delays could overflow an int. With no trains the
    // mean is 0, which avoids dividing by zero.
    const int meanDelay = trains > 0 ? static_cast<int>(delaySum / trains) : 0;

    const MapSetting& map = g_mapSetting;
    LeverRailNames levers;
    for (int t = 1; t <= trains && statusCount_ < kMessageLines; ++t) {
        const Train& tr = g_trains[t];
        if (tr.diagram < 0) continue;
        char where[kMessageTextSize];
        WhereText(where, sizeof where, t);
        auto Warning = [&](int event, int key) {
            TrainWarningMessage(line, sizeof line, event, t, where, levers);
            AddStatusLine(line, key, t);
        };

        const int ua = tr.unitAccident;
        if (IsAccidentUnitIndex(ua)) {
            const AccidentUnit& a = g_accidentUnits[ua];
            if (a.groupLink == 0 && a.texts && Began(a.schedule, now)) {
                // A failure with a speed limit above 0 still lets the train run, so it is no
                // longer listed once the train has finished its operation. A limit of 0 forbids
                // running and is listed wherever the train stands.
                if (a.speedLimit == 0 || tr.diagram <= 0 || !AtOperationEnd(tr)) {
                    AccidentLine(line, sizeof line, a, now, where);
                    AddStatusLine(line, ClampedDiff(now, a.schedule->expected), t);
                }
            }
        }

        // The numbers are TrainState values: 6 waits for a signal, 7 for a route, 10 for a notice.
        // State 8, the wrong electrification, shares the route warning.
        switch (tr.state) {
            case 6: Warning(WE_REP, 2000); break;
            case 7:
            case 8: Warning(WE_ROUTE, 2000); break;
            case 10: Warning(WE_NOTICE, 2000); break;
            default: break;
        }
        // From 14 on the train is moving. A stop signal ahead takes the place of the missing route
        // warning, so a train gets at most one of the two.
        if (tr.state >= 14) {
            if (StopSignalAhead(t, g_hooks.couplingPartnerReachable)) {
                Warning(WE_ATC, 0);
            } else if (tr.stopRail == 0 && tr.stopDistance < map.RouteWarningDist) {
                // Subtracting -1000 adds 1000: a stop distance of 300 gives key 1300, and the key
                // falls as the train draws nearer.
                Warning(map.UseInterlocking && tr.neededLever ? WE_LEVER : WE_TARGET, ClampedDiff(tr.stopDistance, -1000));
            }
        }

        // Heavy: load above 80 % of the consist's most.
        const bool heavy = static_cast<std::int64_t>(tr.loadPercent) * 10 > static_cast<std::int64_t>(tr.maxLoadPercent) * 8;
        // Lateness is measured against the mean, so a delay shared by all trains lists none of
        // them. With a mean of 120 seconds, 180 is not reported but 181 is.
        if (static_cast<std::int64_t>(tr.delay) > static_cast<std::int64_t>(meanDelay) + 60) {
            if (heavy)
                plat::FormatText(line, sizeof line, "%sが%d分遅れで乗車率%d%%です。", where, tr.delay / 60, tr.loadPercent);
            else
                plat::FormatText(line, sizeof line, "%sが%d分遅れです。", where, tr.delay / 60);
            // A longer delay gives a lower key: 600 seconds gives 6600. A late train that is also
            // heavy gets one line for both.
            AddStatusLine(line, ClampedDiff(7200, tr.delay), t);
        } else if (heavy) {
            plat::FormatText(line, sizeof line, "%sが乗車率%d%%です。", where, tr.loadPercent);
            // A fuller train gets a lower key: a load of 150 % gives 9850.
            AddStatusLine(line, ClampedDiff(10000, tr.loadPercent), t);
        }
    }

    LayOutRows(dc);
}
