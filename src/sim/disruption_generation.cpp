/*
 * Puts random disruptions on the simulated line. A generator picks a victim, such as a rail or
 * unit that has no disruption yet, draws the times with ScheduleAccident and passes both to an Add
 * operation, which fills the placeholders in a copy of a text template and appends a record to a
 * global list. The lists count from 1, and 0 stands for no victim, no link or no neighbour;
 * records refer to each other by list index. A weather disruption fans out: each phase is one
 * record between two stations, and that adds a rail record for each rail the collector finds
 * between them. A generator that finds no victim returns without adding anything.
 */
#include "sim/disruption_generation.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/signal_set.h"
#include "model/random.h"
#include "model/time_texts.h"
#include "platform/text/cp932.h"
#include "services/run_state.h"
#include "sim/disruption_tick.h"
#include "sim/sim_records.h"
#include "sim/train_state.h"

// Seconds by level, read through LevelEntry. The default level 1 gives 600, the base that
// ScheduleAccident spreads at random and then scales by the percentage of the kind of disruption.
int g_accidentRepair[4] = {0, 600, 1800, 7200};
int g_accidentRepairLevel = 1;
int g_accidentFrequency[4] = {0, 3600, 1800, 900};
int g_accidentFrequencyLevel = 0;

namespace {

// Template slots of the generators.
constexpr int kTemplateSignalFailure = 24;
constexpr int kTemplateEmergencyStop = 25;
constexpr int kTemplateRailBreak = 26;
constexpr int kTemplatePointFailure = 28;
constexpr int kTemplateBreakdownStop = 29;
constexpr int kTemplateBreakdownLimit = 30;
constexpr int kTemplateNoise = 31;
constexpr int kTemplateNoiseThenStop = 32;
constexpr int kTemplateNoiseThenLimit = 33;
constexpr int kTemplateNoiseChecked = 34;
constexpr int kTemplateSurge = 35;

// Draws of a new weather limit before the first differing one is taken by a plain search: with
// the helpers' middle value (/norand) every draw is the same.
constexpr int kLimitDraws = 16;
// A pair of stations may have no track between them, so PickStationPair tries this many pairs and
// then gives up with 0, 0.
constexpr int kPairAttempts = 101;

// Times are added and scaled in 64 bits and brought back through here, so a sum with an open time
// of INT_MAX stays at INT_MAX instead of wrapping to a negative time.
int Saturate(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }

// A level outside 0..3 reads as 0 rather than past the table.
int LevelEntry(const int (&table)[4], int level) { return level >= 0 && level < 4 ? table[level] : 0; }

// Intermediate and expected times the largest integer: no recovery is ever announced.
void MakeOpen(AccidentSchedule* s) { s->intermediate = s->expected = INT_MAX; }
// As open, and it never ends by itself.
void MakeEndless(AccidentSchedule* s) {
    // The start stays as drawn; MakeOpen leaves the end alone too, which is why weather phases can
    // still follow each other by their ends after it.
    MakeOpen(s);
    s->end = INT_MAX;
}

// A copy of one template to fill; none while the templates are not built.
class TemplateCopy {
public:
    // The placeholders are filled in this object's own block, so the shared template keeps them
    // for the next disruption. get() points into the object, which therefore has to live until the
    // Add call has returned.
    explicit TemplateCopy(int slot) : has_(g_accidentTemplates && slot >= 0 && slot < kAccidentTemplateCount) {
        if (has_) block_ = g_accidentTemplates[slot];
    }
    AccidentTexts* get() { return has_ ? &block_ : nullptr; }

private:
    bool has_;
    AccidentTexts block_{};
};

void FillNumber(AccidentTexts* t, const char* placeholder, int value) {
    FillAccidentTexts(t, placeholder, std::to_string(value).c_str());
}
void FillTime(AccidentTexts* t, const char* placeholder, int time) {
    FillAccidentTexts(t, placeholder, FormatHm(time, 1).c_str());
}

// Appends a record to one of the lists (grown when full) and returns its index.
template <class K, class Grow, class Init>
int Append(K*& list, int& count, int& capacity, Grow grow, Init init, const AccidentSchedule* schedule,
           const AccidentTexts* texts) {
    // Lists are 1-based: with 4 records the new one is 5, and slot 0 is never handed out. A
    // negative count is treated as an empty list.
    const int i = (count < 0 ? 0 : count) + 1;
    // Growing may replace the list pointer, so the record is addressed only after it. For the same
    // reason callers get an index back and look the record up again.
    grow(list, capacity, i);
    K& r = list[i];
    init(&r);
    if (!r.schedule) r.schedule = new AccidentSchedule{};
    if (schedule) CopyAccidentSchedule(r.schedule, schedule);
    SetAccidentTexts(&r.texts, texts);
    // The count goes up last, when the record has its schedule and texts; the link and victim
    // fields are still set by the caller.
    count = i;
    return i;
}

// Picks one of the indices 1..count that pass the test, uniformly; 0 when none does.
template <class Test>
int PickCandidate(int count, Test test) {
    // The candidates are gathered first so that a single draw decides: with only 3, 8 and 9
    // passing, each has one chance in three, however many indices fail the test.
    std::vector<int> candidates;
    for (int i = 1; i <= count; ++i)
        if (test(i)) candidates.push_back(i);
    if (candidates.empty()) return 0;
    return candidates[static_cast<std::size_t>(RandomBelow(static_cast<int>(candidates.size())))];
}

// ---- victims ----

bool OpenWithoutDisruption(int r) {
    if (!IsRailIndex(r)) return false;
    const Rail& rail = g_rails[r];
    return IsPRailIndex(rail.pRail) && g_pRails[rail.pRail].open != 0 && rail.accident == 0;
}

// Expects a rail index that is already checked; TrackCandidate calls it only after
// OpenWithoutDisruption has passed.
bool HasPoint(int r) { return IsPRailIndex(g_rails[r].pRail) && g_pRails[g_rails[r].pRail].point != 0; }

// Signal failure and rail break: under ATC only rails without a point, under ATS only signals.
bool TrackCandidate(int r) {
    // SafetyDevice 0 excludes rails of a point and 1 requires a signal set; any other value, such
    // as the 2 that GenerateEmergencyStop tests for, adds no condition.
    if (!OpenWithoutDisruption(r)) return false;
    if (g_mapSetting.SafetyDevice == 0 && HasPoint(r)) return false;
    if (g_mapSetting.SafetyDevice == 1 && g_rails[r].signalSet == 0) return false;
    return true;
}

// The stop happens at a station, so the rail needs a station and a start position. Unlike
// TrackCandidate, it accepts rails of a point under SafetyDevice 0.
bool EmergencyCandidate(int r) {
    if (!OpenWithoutDisruption(r)) return false;
    if (g_rails[r].station == 0 || RailStartPosition(r) == 0) return false;
    return g_mapSetting.SafetyDevice != 1 || g_rails[r].signalSet != 0;
}

int PickRail(bool (*test)(int)) { return PickCandidate(g_railCount, [test](int r) { return test(r); }); }

// A unit with a mark already set is skipped, so one unit does not collect several generated
// failures. With movingOnly it must also belong to a train in the table whose state is
// kStateUnused or higher; a unit without a train drops out.
int PickUnit(bool movingOnly) {
    return PickCandidate(g_unitCount, [movingOnly](int u) {
        if (!IsUnitIndex(u) || UnitAccidentMark(u) != 0) return false;
        if (!movingOnly) return true;
        const int t = g_units[u].train;
        return IsTrainIndex(t) && g_trains[t].state >= kStateUnused;
    });
}

// The rail's forward neighbour, 0 when its connection is not open.
int NextRail(int r) { return IsRailIndex(r) && IsRailIndex(g_rails[r].nextRail) ? g_rails[r].nextRail : 0; }
int TwinRail(int r) { return IsRailIndex(r) && IsRailIndex(g_rails[r].twinRail) ? g_rails[r].twinRail : 0; }

// A group of rail records: the first with the texts, the others linked to it.
void AddRailGroup(const std::vector<int>& rails, int stopFlag, int limit, const AccidentSchedule& s, AccidentTexts* texts) {
    int first = 0;
    std::vector<int> done;
    for (int r : rails) {
        // A missing neighbour arrives as 0, and the same rail can be reached in two ways, as a
        // neighbour and as a twin; it must get only one record.
        if (r == 0 || std::find(done.begin(), done.end(), r) != done.end()) continue;
        done.push_back(r);
        // The index of the first record becomes the groupLink of the rest. For rails 7, 0, 12, 7
        // two records result: 7 with the texts, and 12 linked to it.
        if (first == 0) first = AddAccidentRail(r, stopFlag, limit, 0, 0, kAccidentGenerated, &s, texts);
        else AddAccidentRail(r, stopFlag, limit, first, 0, kAccidentGenerated, &s, nullptr);
    }
}

// ---- speed limits ----

// The span of entries of set 1 a limit is drawn from: [lo, lo + n).
int LimitSpan(int percent, int allowZero, int* lo) {
    *lo = 0;
    // When zero is not allowed and entry 0 is a zero limit, the span starts at the first entry
    // with a speed, or at kSignalTopSpeed if there is none.
    if (!allowZero && SignalAspect(1, 0) == 0) {
        int v = 1;
        while (v < kSignalTopSpeed && SignalAspect(1, v) == 0) ++v;
        *lo = v;
    }
    // With a clear aspect of 100, 50 percent and lo = 5 this is 45, so entries 5 to 49 can be
    // drawn. It can be zero or negative for a small table, and callers must handle that.
    return Saturate(static_cast<long long>(SignalClearAspect(1)) * percent / 100 - *lo);
}

int LimitAt(int v) { return SignalAspect(1, std::min(v, kSignalTopSpeed)); }

// A limit other than previous: drawn again a few times, then the first other one of the span.
// False when the span holds no other limit.
bool DifferentLimit(int previous, int percent, int allowZero, int* limit) {
    // Different entries can hold the same speed, so the comparison is between limits, not entries.
    for (int k = 0; k < kLimitDraws; ++k) {
        *limit = RandomLimitSpeed(percent, allowZero);
        if (*limit != previous) return true;
    }
    int lo;
    const int n = LimitSpan(percent, allowZero, &lo);
    // At least entry lo is looked at, even when the span is empty, which matches the entry
    // RandomLimitSpeed falls back to.
    for (int v = lo; v < lo + std::max(n, 1) && v <= kSignalTopSpeed; ++v) {
        if (LimitAt(v) != previous) {
            *limit = LimitAt(v);
            return true;
        }
    }
    // Here *limit still holds a draw equal to previous, so the caller must go by the result and
    // not by the value.
    return false;
}

// ---- the rails between two targets ----

class RailCollector {
public:
    // starts: the searches to come; every one may walk the whole line once more.
    RailCollector(std::vector<int>* list, int starts)
        : marks_(static_cast<std::size_t>(std::max(g_railCount, 0)) + 1, 0),
          onPath_(marks_.size(), 0),
          budget_(8LL * static_cast<long long>(marks_.size()) * (std::max(starts, 0) + 1)),
          list_(list) {}

    // From start along next links (forward) or previous links until a rail of the goal target.
    bool Search(int start, bool forward, int goal) {
        // Holds the rails of this call only. They enter the list at the end and only if the goal
        // was reached, so a failed walk leaves nothing behind in it.
        std::vector<int> run;
        bool found = false;
        int cur = start;
        for (;;) {
            // The budget is shared by all searches of the collector, nested ones included. With
            // 999 rails and 4 starts it is 8 * 1000 * 5 = 40000 steps; once it is used up, each
            // walk ends here as not found.
            if (!IsRailIndex(cur) || --budget_ < 0) break;
            // Meeting a rail that is already collected counts as success, because its way on is in
            // the list already. The start is exempt: an earlier search may have collected it, and
            // its other routes still have to be walked.
            if (cur != start && Mark(cur) == kCollected) {
                found = true;
                break;
            }
            if (g_rails[cur].target == goal) {
                run.push_back(cur);
                found = true;
                break;
            }
            // onPath_ covers the rails of the enclosing searches as well, so a loop ends here
            // instead of recursing for ever.
            if (Mark(cur) == kDeadEnd || onPath_[Index(cur)]) break;
            run.push_back(cur);
            onPath_[Index(cur)] = 1;
            // The sign of the link is dropped, so a connection that is not open at the moment is
            // followed as well: the rails between two places do not depend on how the track is set
            // now.
            const int next = std::abs(forward ? g_rails[cur].nextRail : g_rails[cur].prevRail);
            if (!IsRailIndex(next)) break;
            const int point = PointOfRail(next);
            // A plain rail is walked in this loop; recursion is needed only where the next rail
            // belongs to a point, which keeps the depth to the number of points on the way.
            if (point == 0) {
                cur = next;
                continue;
            }
            found = TryBranches(point, cur, forward, goal);
            break;
        }
        // The path marks are cleared on failure as well, since another route may pass over the
        // same rails.
        for (int r : run) onPath_[Index(r)] = 0;
        // Nested searches have added their rails before this one does, so the list is not in the
        // order of travel.
        if (found)
            for (int r : run) Add(r);
        return found;
    }

private:
    static constexpr char kCollected = 1;
    static constexpr char kDeadEnd = 2;

    static std::size_t Index(int r) { return static_cast<std::size_t>(r); }
    char Mark(int r) const { return Index(r) < marks_.size() ? marks_[Index(r)] : kDeadEnd; }

    static int PointOfRail(int r) {
        const int p = g_rails[r].pRail;
        return IsPRailIndex(p) && IsPointIndex(g_pRails[p].point) ? g_pRails[p].point : 0;
    }

    // Every rail of the point that follows cur in some position.
    bool TryBranches(int point, int cur, bool forward, int goal) {
        // The counts come from the data and are clamped to the sizes of the arrays before they are
        // used as loop bounds.
        const Point& pt = g_points[point];
        const int rails = std::min(std::max(pt.railCount, 0), kPointRails);
        const int positions = std::min(std::max(pt.positions, 1), kPointPositions);
        bool any = false;
        for (int k = 0; k < rails; ++k) {
            const int branch = pt.rails[k];
            if (!IsRailIndex(branch) || Mark(branch) == kDeadEnd) continue;
            bool follows = false;
            // Going forward, a branch follows cur when cur is its previous rail in at least one
            // position; going backward, its next rail. The present position of the point plays no
            // part.
            for (int pos = 0; pos < positions && !follows; ++pos)
                follows = (forward ? pt.prevLinks[k][pos] : pt.nextLinks[k][pos]) == cur;
            if (!follows) continue;
            // The loop goes on after a success, so parallel routes to the goal are all collected,
            // not just the first. A failed branch is marked and later searches skip it, unless it
            // was collected already.
            if (Search(branch, forward, goal)) any = true;
            else if (Mark(branch) == 0) marks_[Index(branch)] = kDeadEnd;
        }
        return any;
    }

    void Add(int r) {
        // The opposite track record goes in with the rail, so a limit between two places holds in
        // both directions. The mark keeps each rail in the list once.
        for (int x : {r, TwinRail(r)}) {
            if (!IsRailIndex(x) || Index(x) >= marks_.size()) continue;
            if (marks_[Index(x)] == kCollected) continue;
            marks_[Index(x)] = kCollected;
            list_->push_back(x);
        }
    }

    std::vector<char> marks_;
    std::vector<char> onPath_;
    long long budget_;  // rails stepped over by all searches: a bound for damaged data, never reached on a line
    std::vector<int>* list_;
};

}  // namespace

int AccidentRepairSeconds() { return LevelEntry(g_accidentRepair, g_accidentRepairLevel); }
int AccidentFrequencySeconds() { return LevelEntry(g_accidentFrequency, g_accidentFrequencyLevel); }

// The duration is percent of a random spread around the repair time. If the spreads return their
// base of 600 and percent is 100, the end is start + 600, the extra 540 and the expected time
// start + 1140; at 30 percent it is 180 and 162. Returns the intermediate time.
int ScheduleAccident(int percent, int start, AccidentSchedule* s) {
    const int d = RandomSpread(AccidentRepairSeconds(), 50);
    const long long duration = static_cast<long long>(percent) * d / 100;
    // The extra is based on the drawn d and not on the repair time, so a long disruption also gets
    // a late announced recovery.
    const long long extra =
        static_cast<long long>(RandomSpread(Saturate(static_cast<long long>(d) * 90 / 100), 20)) * percent / 100;
    // Start 0 means the next second of the simulation. A follow-up passes the end of the
    // disruption before it.
    s->start = start != 0 ? start : Saturate(static_cast<long long>(g_simTime) + 1);
    s->end = Saturate(s->start + duration);
    s->expected = Saturate(s->end + extra);
    // The announced recovery lies after the real end, also for a tiny base duration.
    if (s->expected <= s->end && s->end < INT_MAX) s->expected = s->end + 1;
    // The sum of two times can exceed an int, so it is halved in 64 bits. In the example above it
    // gives start + 570 as the middle value of the draw.
    const int middle = Saturate((static_cast<long long>(s->expected) + s->start) / 2);
    s->intermediate = RandomBetween(s->start, middle, s->expected);
    return s->intermediate;
}

// What is drawn is an entry of aspect set 1, not a speed, so the result is a limit that the set
// really holds. An empty span yields the entry at lo.
int RandomLimitSpeed(int percent, int allowZero) {
    int lo;
    const int n = LimitSpan(percent, allowZero, &lo);
    return LimitAt((n > 0 ? RandomBelow(n) : 0) + lo);
}

int CollectRailsBetween(int targetA, int targetB, std::vector<int>* list) {
    if (!list) return 0;
    list->clear();
    int starts = 0;
    // Two searches per rail of either target, forward and backward; the total sizes the
    // collector's budget.
    for (int r = 1; IsRailIndex(r); ++r)
        if (g_rails[r].target == targetA || g_rails[r].target == targetB) starts += 2;
    RailCollector collector(list, starts);
    // Both orders are searched because the links are followed from the rails of one target towards
    // the other. Rails found twice are listed once.
    const int pairs[2][2] = {{targetA, targetB}, {targetB, targetA}};
    for (const auto& pair : pairs) {
        for (int r = 1; IsRailIndex(r); ++r) {
            if (g_rails[r].target != pair[0]) continue;
            collector.Search(r, true, pair[1]);
            collector.Search(r, false, pair[1]);
        }
    }
    return static_cast<int>(list->size());
}

// With mode set, the numbers drawn are station numbers looked up as target keys; otherwise they
// are targets themselves. Both results stay 0 when there are fewer than two or no connected pair
// turned up.
void PickStationPair(int* targetA, int* targetB, int mode) {
    *targetA = *targetB = 0;
    const int n = mode ? g_stationCount : g_targetCount;
    if (n < 2) return;
    std::vector<int> rails;
    for (int attempt = 0; attempt < kPairAttempts; ++attempt) {
        const int a = RandomBelow(n) + 1;
        int b = RandomBelow(n - 1) + 1;
        // With n = 5 and a = 3, b is drawn from 1 to 4; 3 and 4 move up to 4 and 5, so 1, 2, 4 and
        // 5 are equally likely.
        if (b >= a) ++b;  // two different ones, each drawn uniformly
        const int ta = mode ? FindTargetByKey(a) : a;
        const int tb = mode ? FindTargetByKey(b) : b;
        if (!IsTargetIndex(ta) || !IsTargetIndex(tb) || ta == tb) continue;
        if (CollectRailsBetween(ta, tb, &rails) > 0) {
            *targetA = ta;
            *targetB = tb;
            return;
        }
    }
}

// ---- the Add operations ----

std::string BetweenPlaceText(int targetA, int targetB) {
    const char* nameA = IsTargetIndex(targetA) ? g_targets[targetA].name : "";
    const char* nameB = IsTargetIndex(targetB) ? g_targets[targetB].name : "";
    return plat::Format("%s－%s", nameA, nameB);
}

int AddAccidentBetween(int targetA, int targetB, int reserved, int speedLimit, int groupLink, int origin,
                       const AccidentSchedule* schedule, AccidentTexts* texts) {
    FillAccidentTexts(texts, "<駅間>", BetweenPlaceText(targetA, targetB).c_str());
    FillNumber(texts, "<制限速度>", speedLimit);
    if (schedule) FillTime(texts, "<見込時刻>", schedule->expected);
    // The between record has to exist before its rails are added, because the first rail record
    // stores its index i.
    const int i = Append(g_accidentBetweens, g_accidentBetweenCount, g_accidentBetweenCapacity,
                         [](AccidentBetween*& l, int& c, int n) { GrowAccidentSectionList(l, c, n); },
                         [](AccidentBetween* r) { InitAccidentSection(r); }, schedule, texts);
    AccidentBetween& b = g_accidentBetweens[i];
    b.targetA = targetA;
    b.targetB = targetB;
    b.reserved = reserved;
    b.speedLimit = speedLimit;
    b.groupLink = groupLink;
    b.origin = origin;

    std::vector<int> rails;
    CollectRailsBetween(targetA, targetB, &rails);
    // One growth for the whole group instead of one per rail.
    GrowAccidentSectionList(g_accidentRails, g_accidentRailCapacity,
                            std::max(g_accidentRailCount, 0) + static_cast<int>(rails.size()));
    // Only the first rail record has betweenLink and the texts; the others lead to it by
    // groupLink. If three rails become records 21, 22 and 23, 21 links to i, and 22 and 23 link to
    // 21.
    int first = 0;
    for (int r : rails) {
        if (first == 0) first = AddAccidentRail(r, 0, speedLimit, 0, i, origin, schedule, texts);
        else AddAccidentRail(r, 0, speedLimit, first, 0, origin, schedule, nullptr);
    }
    return i;
}

int AddAccidentRail(int rail, int stopFlag, int speedLimit, int groupLink, int betweenLink, int origin,
                    const AccidentSchedule* schedule, AccidentTexts* texts) {
    // Linked records of a group come with null texts, so the names shown are those of the group's
    // first rail.
    if (texts && IsRailIndex(rail)) {
        const Rail& r = g_rails[rail];
        const char* name = r.displayName ? r.displayName : r.name;
        FillAccidentTexts(texts, "<駅名>", IsStationIndex(r.station) ? g_stations[r.station].name : "");
        FillAccidentTexts(texts, "<区画名称上下>", (std::string(r.name) + RailDirectionSuffix(r.direction)).c_str());
        FillAccidentTexts(texts, "<区画名称>", name);
    }
    FillNumber(texts, "<制限速度>", speedLimit);
    if (schedule) FillTime(texts, "<見込時刻>", schedule->expected);
    const int i = Append(g_accidentRails, g_accidentRailCount, g_accidentRailCapacity,
                         [](AccidentRail*& l, int& c, int n) { GrowAccidentSectionList(l, c, n); },
                         [](AccidentRail* r) { InitAccidentSection(r); }, schedule, texts);
    AccidentRail& a = g_accidentRails[i];
    a.rail = rail;
    a.stopFlag = stopFlag;
    a.speedLimit = speedLimit;
    a.groupLink = groupLink;
    a.betweenLink = betweenLink;
    a.origin = origin;
    return i;
}

int AddAccidentPoint(int point, int groupLink, int origin, const AccidentSchedule* schedule, AccidentTexts* texts) {
    FillAccidentTexts(texts, "<ポイントキー>", IsPointIndex(point) ? g_points[point].key : "");
    if (schedule) FillTime(texts, "<見込時刻>", schedule->expected);
    const int i = Append(g_accidentPoints, g_accidentPointCount, g_accidentPointCapacity,
                         [](AccidentPoint*& l, int& c, int n) { GrowAccidentPointList(l, c, n); },
                         [](AccidentPoint* r) { InitAccidentPoint(r); }, schedule, texts);
    AccidentPoint& a = g_accidentPoints[i];
    a.point = point;
    a.groupLink = groupLink;
    a.origin = origin;
    return i;
}

int AddAccidentUnit(int unit, int speedLimit, int groupLink, int origin, const AccidentSchedule* schedule,
                    AccidentTexts* texts) {
    FillAccidentTexts(texts, "<編成名>", IsUnitIndex(unit) ? g_units[unit].name : "");
    FillNumber(texts, "<制限速度>", speedLimit);
    if (schedule) FillTime(texts, "<見込時刻>", schedule->expected);
    const int i = Append(g_accidentUnits, g_accidentUnitCount, g_accidentUnitCapacity,
                         [](AccidentUnit*& l, int& c, int n) { GrowAccidentTargetList(l, c, n); },
                         [](AccidentUnit* r) { InitAccidentTarget(r); }, schedule, texts);
    AccidentUnit& a = g_accidentUnits[i];
    a.unit = unit;
    NoteTrainsWritten();  // a failure of a train's unit may stop it
    a.speedLimit = speedLimit;
    a.groupLink = groupLink;
    a.origin = origin;
    return i;
}

int AddAccidentStation(int station, int surgeFactor, int groupLink, int origin, const AccidentSchedule* schedule,
                       AccidentTexts* texts) {
    FillAccidentTexts(texts, "<駅名>", IsStationIndex(station) ? g_stations[station].name : "");
    // A surge announces when it is expected to fade: its intermediate time.
    if (schedule) FillTime(texts, "<見込時刻>", schedule->intermediate);
    const int i = Append(g_accidentStations, g_accidentStationCount, g_accidentStationCapacity,
                         [](AccidentStation*& l, int& c, int n) { GrowAccidentTargetList(l, c, n); },
                         [](AccidentStation* r) { InitAccidentTarget(r); }, schedule, texts);
    AccidentStation& a = g_accidentStations[i];
    a.station = station;
    a.surgeFactor = surgeFactor;
    a.groupLink = groupLink;
    a.origin = origin;
    return i;
}

// ---- the generators ----

void GenerateSignalFailure() {
    const int r = PickRail(TrackCandidate);
    if (r == 0) return;
    AccidentSchedule s{};
    ScheduleAccident(100, 0, &s);
    TemplateCopy texts(kTemplateSignalFailure);
    AddAccidentRail(r, 1, 0, 0, 0, kAccidentGenerated, &s, texts.get());
}

void GenerateEmergencyStop() {
    const int r = PickRail(EmergencyCandidate);
    // The end from this schedule stays in force; MakeOpen then takes away only the announced
    // times.
    if (r == 0) return;
    AccidentSchedule s{};
    ScheduleAccident(30, 0, &s);
    MakeOpen(&s);
    TemplateCopy texts(kTemplateEmergencyStop);
    const int twin = TwinRail(r);
    // Under SafetyDevice 2 the records have no stop flag, only the limit of 0.
    const int stopFlag = g_mapSetting.SafetyDevice == 2 ? 0 : 1;
    AddRailGroup({r, NextRail(r), twin, NextRail(twin)}, stopFlag, 0, s, texts.get());
}

void GenerateRailBreak() {
    const int r = PickRail(TrackCandidate);
    if (r == 0) return;
    AccidentSchedule s{};
    // At 200 percent a base of 600 seconds gives about 1200 before the random spread.
    ScheduleAccident(200, 0, &s);
    TemplateCopy texts(kTemplateRailBreak);
    AddRailGroup({r, TwinRail(r)}, 1, 0, s, texts.get());
}

void GeneratePointFailure() {
    const int p = PickCandidate(g_pointCount, [](int i) { return IsPointIndex(i) && g_points[i].disruptionMark == 0; });
    if (p == 0) return;
    AccidentSchedule s{};
    ScheduleAccident(100, 0, &s);
    TemplateCopy texts(kTemplatePointFailure);
    AddAccidentPoint(p, 0, kAccidentGenerated, &s, texts.get());
}

void GenerateTrainBreakdownStop() {
    const int u = PickUnit(false);
    if (u == 0) return;
    AccidentSchedule s{};
    ScheduleAccident(100, 0, &s);
    TemplateCopy texts(kTemplateBreakdownStop);
    AddAccidentUnit(u, 0, 0, kAccidentGenerated, &s, texts.get());
}

void GenerateTrainBreakdownLimit() {
    const int u = PickUnit(false);
    if (u == 0) return;
    AccidentSchedule s{};
    ScheduleAccident(100, 0, &s);
    // Only the start survives from the schedule: the unit keeps its reduced speed for good.
    MakeEndless(&s);
    const int limit = RandomLimitSpeed(50, 0);
    TemplateCopy texts(kTemplateBreakdownLimit);
    AddAccidentUnit(u, limit, 0, kAccidentGenerated, &s, texts.get());
}

void GenerateAbnormalNoise() {
    const int u = PickUnit(true);
    if (u == 0) return;
    // One draw decides the whole course: 0 to 50 ends with the check, 51 to 70 continues as an
    // endless speed limit, and 71 to 99 as a stop.
    const int r = RandomBelow(100);
    AccidentSchedule noise{};
    ScheduleAccident(30, 0, &noise);
    TemplateCopy noiseTexts(r <= 50 ? kTemplateNoiseChecked : kTemplateNoise);
    AddAccidentUnit(u, 0, 0, kAccidentGenerated, &noise, noiseTexts.get());
    if (r <= 50) return;
    // The cause found when the noise check ends: a failure from then on.
    AccidentSchedule failure{};
    // Both records are added now; the failure just starts at the end of the check.
    ScheduleAccident(100, noise.end, &failure);
    int limit = 0;
    if (r <= 70) {
        MakeEndless(&failure);
        limit = RandomLimitSpeed(50, 0);
    }
    TemplateCopy failureTexts(r <= 70 ? kTemplateNoiseThenLimit : kTemplateNoiseThenStop);
    AddAccidentUnit(u, limit, 0, kAccidentGenerated, &failure, failureTexts.get());
}

void GenerateWeatherAccident(int weather) {
    int a, b;
    PickStationPair(&a, &b, 1);
    if (a == 0) return;  // no connected pair: no weather this time
    const int kind = weather == 1 ? 1 : 2;  // the templates' rain and wind kinds
    // Zero is allowed here, so a phase can close the line completely. The limits are drawn before
    // the records, because the number of phases decides which templates the first and last one
    // use.
    std::vector<int> limits{RandomLimitSpeed(50, 1)};
    const int phases = RandomBelow(10) + 1;
    // Each phase changes the limit; a set that offers no other one ends the weather early.
    while (static_cast<int>(limits.size()) < phases) {
        int next;
        if (!DifferentLimit(limits.back(), 50, 1, &next)) break;
        limits.push_back(next);
    }
    const int count = static_cast<int>(limits.size());
    int start = 0;
    for (int k = 0; k < count; ++k) {
        // A single phase uses group 0, otherwise the first uses 6, the middle ones 12 and the last
        // 18.
        const int group = count == 1 ? 0 : k == 0 ? 6 : k == count - 1 ? 18 : 12;
        // For three phases of kind 1 with limits 40, 0 and 25 the slots are 6+1+3 = 10, 12+1 = 13
        // and 18+1+3 = 22. The highest possible is 18+2+3 = 23, just below the slots named at the
        // top.
        const int slot = group + kind + (limits[k] != 0 ? 3 : 0);
        AccidentSchedule s{};
        ScheduleAccident(100, start, &s);
        MakeOpen(&s);
        TemplateCopy texts(slot);
        AddAccidentBetween(a, b, 0, limits[k], 0, kAccidentGenerated, &s, texts.get());
        // Each phase begins where the one before it ends. MakeOpen has left this end alone;
        // MakeEndless here would push every later phase to INT_MAX.
        start = s.end;
    }
}

void GeneratePassengerSurge() {
    const int st = PickCandidate(g_stationCount, [](int i) { return IsStationIndex(i) && g_stations[i].surgeMark == 0; });
    if (st == 0) return;
    AccidentSchedule s{};
    ScheduleAccident(100, 0, &s);
    // A factor from 2 to 19.
    const int factor = RandomBelow(18) + 2;
    TemplateCopy texts(kTemplateSurge);
    AddAccidentStation(st, factor, 0, kAccidentGenerated, &s, texts.get());
}

void GenerateRandomAccident() {
    // Shares out of 100: signal failure 14, emergency stop, rail break and breakdown limit 10
    // each, the two weathers and point failure 5 each, breakdown stop 30, abnormal noise 11. A
    // passenger surge is not drawn here.
    const int r = RandomBelow(100);
    if (r > 85) GenerateSignalFailure();
    else if (r >= 76) GenerateEmergencyStop();
    else if (r >= 66) GenerateRailBreak();
    else if (r >= 61) GenerateWeatherAccident(0);
    else if (r >= 56) GenerateWeatherAccident(1);
    else if (r >= 51) GeneratePointFailure();
    else if (r >= 21) GenerateTrainBreakdownStop();
    else if (r >= 11) GenerateTrainBreakdownLimit();
    else GenerateAbnormalNoise();
}

int GenerateAccidentByHand(void* window, AccidentCommand command) {
    // The limit is checked before anything is drawn, and 0 is returned when it refuses. A result
    // of 1 means only that the command ran: the generator may have found no victim.
    if (!CheckAccidentLimit(window)) return 0;
    switch (command) {
        case AccidentCommand::Random: GenerateRandomAccident(); break;
        case AccidentCommand::SignalFailure: GenerateSignalFailure(); break;
        case AccidentCommand::EmergencyStop: GenerateEmergencyStop(); break;
        case AccidentCommand::RailBreak: GenerateRailBreak(); break;
        case AccidentCommand::PointFailure: GeneratePointFailure(); break;
        case AccidentCommand::TrainBreakdownStop: GenerateTrainBreakdownStop(); break;
        case AccidentCommand::TrainBreakdownLimit: GenerateTrainBreakdownLimit(); break;
        case AccidentCommand::AbnormalNoise: GenerateAbnormalNoise(); break;
        case AccidentCommand::StrongWind: GenerateWeatherAccident(0); break;
        case AccidentCommand::HeavyRain: GenerateWeatherAccident(1); break;
        case AccidentCommand::PassengerSurge: GeneratePassengerSurge(); break;
    }
    return 1;
}
