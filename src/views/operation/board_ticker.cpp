// The crew announcement of the board window: which of the 52 templates the followed train's state
// asks for, with its placeholders filled, and when it replaces the text that scrolls.
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "platform/text/cp932.h"
#include "sim/sim_records.h"
#include "sim/train_state.h"
#include "storage/crew_texts.h"
#include "views/operation/board_window.h"
#include "views/operation/train_labels.h"

namespace views {

namespace {

// Template groups.
constexpr int kRunArrival = 0;
// The groups starting at 0, 12 and 29 hold twelve templates each: three station scales, each on
// time or late, each for crew 0 or another crew. CrewSlot does the arithmetic inside them.
constexpr int kRunDeparture = 12;
// Four templates without a station scale: only lateness and crew choose among slots 24 to 27.
constexpr int kRunBetween = 24;
constexpr int kRunSafety = 28;
constexpr int kStopArrival = 29;
constexpr int kDepartNowSlot = 41;
constexpr int kDepartLateSlot = 42;
constexpr int kDepartEarlySlot = 43;
constexpr int kSpareTimeSlot = 44;
constexpr int kLastMomentSlot = 45;
constexpr int kBellSlot = 46;
constexpr int kDoorsSlot = 47;
constexpr int kSignalSlot = 48;
constexpr int kRouteSlot = 49;
constexpr int kSuspendSlot = 50;
constexpr int kNoticeSlot = 51;

// An index that is no station gives scale 0, for which CrewSlot finds no template.
int StationScale(int station) { return IsStationIndex(station) ? g_stations[station].scale : 0; }
const char* StationName(int station) { return IsStationIndex(station) ? g_stations[station].name : ""; }

// Event kinds the announcement looks past when it searches for the train's next stop.
bool Skipped(const DEvent* e) {
    return e->kind == DEV_PASS || e->kind == DEV_POINT_BRANCH || e->kind == DEV_POINT_PASSAGE;
}

}  // namespace

// The work is done in a std::string, so the text may grow past size in between; only the copy back
// cuts it. A null replacement deletes the pattern.
void ReplaceAll(char* text, std::size_t size, const char* pattern, const char* replacement) {
    if (!text || !size || !pattern || !*pattern) return;
    std::string s(text);
    const std::string p(pattern), r(replacement ? replacement : "");
    std::size_t from = 0;
    while (from < s.size()) {
        // Matches start on a character boundary only.
        std::size_t at = std::string::npos;
        // In CP932 the second byte of a character can equal the first byte of another, so stepping
        // byte by byte could match across two halves and corrupt the text.
        for (std::size_t i = from; i + p.size() <= s.size(); i += plat::CharLength(s.c_str() + i))
            if (s.compare(i, p.size(), p) == 0) {
                at = i;
                break;
            }
        if (at == std::string::npos) break;
        s.replace(at, p.size(), r);
        from = at + r.size();
    }
    plat::CopyText(text, size, s);
}

int CrewSlot(int base, int scale, int delay, int crew) {
    int kind;
    switch (scale) {
        case 3: kind = 0; break;
        case 2: kind = 1; break;
        case 1: kind = 2; break;
        default: return -1;
    }
    // Scale 2, 90 seconds late and crew 0 on base 29 give 29 + 4 + 2 + 1 = 36. A delay of 59
    // seconds still counts as on time.
    return base + 4 * kind + 2 * (delay >= 60 ? 1 : 0) + (crew == 0 ? 1 : 0);
}

// Picks a slot and the stations from the train's state, copies the template, then fills its
// placeholders. replaceNow only asks for an interruption; AdvanceTicker carries it out and must
// run before the next tick, which may clear the flag again.
void ComposeAnnouncement(TickerState& state, int train, int now) {
    if (!IsTrainIndex(train)) return;
    const Train& t = g_trains[train];
    if (!IsOnTimetable(train) || !IsDiagramIndex(t.diagram)) {
        // The ticker stands still for such a train: the announcement it was scrolling goes at
        // once, or it would stay stuck in the band.
        state.composed.clear();
        state.composedSituation = TickerSituation{};
        state.replaceNow = true;
        return;
    }
    const Diagram& d = g_diagrams[t.diagram];
    // The walk has no bound of its own: it relies on an event of another kind, at the latest
    // DEV_END, closing the list.
    const DEvent* next = t.event;
    while (next && Skipped(next)) ++next;
    state.x -= 20;
    int slot = -1;
    int nextStation = 0, prevStation = 0, currentStation = 0;
    const int s = t.state;
    if (s == kStateSafetyBrake && t.speed == 0) {
        slot = kRunSafety;
        // With the flag off, the new text waits until the shown one has scrolled out.
        state.replaceNow = false;
    } else if (!next || next->kind == DEV_END) {
        state.replaceNow = false;
    } else if (!IsMovingState(s)) {
        // Remembered until the train moves towards a station, when it makes the departure
        // announcement come exactly once.
        state.wasStanding = true;
        const bool passed = next->time < now;
        if (s == kStateBoarding) {
            currentStation = sim::RailStation(t.headRail);
            if (currentStation) {
                slot = CrewSlot(kStopArrival, StationScale(currentStation), t.delay, d.crew);
                state.replaceNow = true;
            }
        } else if (s == kStateReady && next->time > now + 60) {
            // With now at 36000, an event at 36061 gives the spare-time text and one at 36029 the
            // last-moment text; from 36030 to 36060 neither applies and the later branches decide.
            slot = kSpareTimeSlot;
            state.replaceNow = false;
        } else if (s == kStateReady && next->time < now + 30) {
            slot = kLastMomentSlot;
            state.replaceNow = false;
        } else if (s == kStateBell || s == kStateDoorsClosing) {
            slot = s == kStateBell ? kBellSlot : kDoorsSlot;
            state.replaceNow = false;
        } else if (s < kStateUnused && t.departureOrder == kDepartWithOffset) {
            slot = t.departureOffset > 0 ? kDepartLateSlot : t.departureOffset < 0 ? kDepartEarlySlot : kDepartNowSlot;
            state.replaceNow = true;
        } else if ((s == kStateSignalWait && passed) || (s == kStateRouteWait && passed) ||
                   (s == kStateWrongElectric && passed) || s == kStateSuspended || (s == kStateNoticeWait && passed)) {
            // kStateWrongElectric has no template of its own and shares the suspend slot. Only
            // kStateSuspended is announced before the event's time has passed.
            slot = s == kStateSignalWait   ? kSignalSlot
                   : s == kStateRouteWait  ? kRouteSlot
                   : s == kStateNoticeWait ? kNoticeSlot
                                           : kSuspendSlot;
            state.replaceNow = true;
        } else {
            state.replaceNow = false;
        }
    } else {
        nextStation = sim::RailStation(next->rail);
        // Searches backwards from the event before next for the latest departure; the loop
        // condition keeps e from stepping before the first event.
        for (const DEvent* e = next; e > d.events;) {
            --e;
            if (e->kind == DEV_DEPARTURE) {
                prevStation = sim::RailStation(e->rail);
                break;
            }
        }
        // wasStanding stays set here, so the departure text is still due once the next stop lies
        // at a station.
        if (nextStation == 0) {
            state.replaceNow = false;
        } else if (!state.wasStanding) {
            // The arrival text needs both tests: the measured stop distance may belong to another
            // rail than that of the next event.
            if (t.stopDistance < 500 && next->rail == t.stopRail)
                slot = CrewSlot(kRunArrival, StationScale(nextStation), t.delay, d.crew);
            else
                slot = kRunBetween + 2 * (t.delay >= 60 ? 1 : 0) + (d.crew == 0 ? 1 : 0);
            state.replaceNow = false;
        } else {
            // The scale is that of the station just left, not of the one ahead.
            slot = CrewSlot(kRunDeparture, StationScale(prevStation), t.delay, d.crew);
            state.replaceNow = true;
            state.wasStanding = false;
        }
    }
    static char text[kTickerTextSize];
    text[0] = '\0';
    // Slot -1 leaves the text empty, and the replacements below then find nothing.
    if (slot >= 0 && slot < storage::kCrewMessageCount) plat::CopyText(text, sizeof text, g_crewMessages[slot]);
    const DType* type = DiagramType(t.diagram);
    // Widened before taking the absolute value, since the lowest int has no positive counterpart
    // in int.
    const long long offset = std::llabs(static_cast<long long>(t.departureOffset));
    const long long delay = std::llabs(static_cast<long long>(t.delay));
    const std::string number = d.carNumber ? plat::Format("%d号", d.carNumber) : std::string();
    // Each figure is the whole offset in its own unit, not a clock reading: 5400 seconds give 1,
    // 90 and 5400. The delay figures work the same way.
    const std::string hours = plat::Format("%lld", offset / 3600), minutes = plat::Format("%lld", offset / 60),
                      seconds = plat::Format("%lld", offset);
    const struct {
        const char* pattern;
        std::string value;
    } values[] = {
        {"<次駅>", StationName(nextStation)},
        {"<現駅>", StationName(currentStation)},
        {"<前駅>", StationName(prevStation)},
        {"<種別>", type ? type->name : ""},
        {"<行先>", d.destText},
        {"<愛称>", d.nickname},
        {"<号数>", number},
        {"<早発時>", hours},
        {"<延発時>", hours},
        {"<早発分>", minutes},
        {"<延発分>", minutes},
        {"<早発秒>", seconds},
        {"<延発秒>", seconds},
        {"<遅延時>", plat::Format("%lld", delay / 3600)},
        {"<遅延分>", plat::Format("%lld", delay / 60)},
        {"<遅延秒>", plat::Format("%lld", delay)},
    };
    // The replacements run one after another on the same buffer, so a value that contains a later
    // pattern has it filled in too.
    for (const auto& v : values) ReplaceAll(text, sizeof text, v.pattern, v.value.c_str());
    // The first departure from next onwards supplies a clock time: 37530 becomes 10, 25 and 30,
    // without leading zeros. If there is none, these three placeholders stay in the text.
    for (const DEvent* e = next; e && e->kind != DEV_END; ++e)
        if (e->kind == DEV_DEPARTURE) {
            ReplaceAll(text, sizeof text, "<発車時>", plat::Format("%d", e->time / 3600).c_str());
            ReplaceAll(text, sizeof text, "<発車分>", plat::Format("%d", e->time / 60 % 60).c_str());
            ReplaceAll(text, sizeof text, "<発車秒>", plat::Format("%d", e->time % 60).c_str());
            break;
        }
    state.composed = text;
    // The event index separates two stops that use the same template, so the second one can
    // interrupt the first.
    state.composedSituation = TickerSituation{slot, t.diagram, next ? static_cast<int>(next - d.events) : -1};
}

void AdvanceTicker(TickerState& state, int clientWidth, int shownWidth) {
    // Comparing the situations as well as the texts keeps a delay that grows each tick from
    // throwing the scrolling text back to the right edge.
    if (state.composed != state.shown && state.replaceNow && state.composedSituation != state.shownSituation) {
        state.shown = state.composed;
        state.shownSituation = state.composedSituation;
        state.x = clientWidth;
        state.replaceNow = false;
    } else if (state.x < -shownWidth) {
        state.shown = state.composed;
        state.shownSituation = state.composedSituation;
        state.x = clientWidth;
    }
}

}  // namespace views
