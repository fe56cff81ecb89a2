#include "sim/disruption_tick.h"

#include <cstring>
#include <string>
#include <vector>

#include "model/random.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"
#include "sim/disruption_generation.h"
#include "sim/sim_records.h"
#include "sim/train_texts.h"
#include "sim/train_warnings.h"
#include "storage/snapshot.h"

namespace {

std::vector<int> g_unitMarks;  // by unit: the AccidentUnit in force
AccidentTally g_tally;

bool Active(const AccidentSchedule* s, int now) { return s && s->start <= now && now < s->end; }

// A linked record lives by its group's first record.
template <class K>
const AccidentSchedule* ScheduleOf(const K* list, int count, const K& r) {
    if (r.groupLink >= 1 && r.groupLink <= count && list[r.groupLink].schedule) return list[r.groupLink].schedule;
    return r.schedule;
}

// The head of a group: counted in the tally and announced.
void Announce(WarningManager* warnings, const AccidentSchedule* s, const AccidentTexts* texts, int unit) {
    if (!s || s->end <= s->start) return;
    const int now = g_simTime;
    if (s->start == now) ++g_tally.started;
    if (s->end == now) ++g_tally.ended;
    ReportAccident(warnings, *s, texts, unit);
}

void Say(WarningManager* warnings, const char* text, const char* where, int event) {
    char line[kAccidentTextSize];
    plat::CopyText(line, text);
    ReplaceAccidentPlaceholder(line, sizeof line, "<編成情報>", where);
    if (!line[0]) return;
    WriteWarningLog(WarningLogPath(), line, 1, 0);
    warnings->Raise(g_warningSettings[event], line);
}

// Marks are seldom set: each is read and only a set one written, so the large records stay
// clean in the cache.
void Unmark(int& mark) {
    if (mark != 0) mark = 0;
}

// The rails and points the last tick marked. Reading every rail and point record each second
// to find the few marks costs more than the rest of the tick; so while nothing but this tick
// can have set a mark since the last one, only the records it marked are cleared. A mark of 0
// written elsewhere needs no clearing. Other marks come only from a restore of running state
// (a rollback, the initial state, an undo of the dia editing, the running state of a loaded
// file: each ends in the consist recalculation, which forgets this memo) and from records
// copied within a table (an edit, a grown table: another count, capacity or table). Anything
// unusual clears every record as before: a tick that does not follow the last one by one
// second, other tables, other data.
class MarkedRecords {
public:
    void Forget() { valid_ = false; }

    void Clear() {
        if (Holds()) {
            for (int r : rails_) Unmark(g_rails[r].accident);
            for (int r : rails_) g_railNotes.Note(r);
            for (int p : points_) Unmark(g_points[p].disruptionMark);
        } else {
            for (int r = 1; IsRailIndex(r); ++r) Unmark(g_rails[r].accident);
            g_railNotes.NoteAll();
            for (int p = 1; IsPointIndex(p); ++p) Unmark(g_points[p].disruptionMark);
        }
        rails_.clear();
        points_.clear();
        Take();
    }

    void MarkedRail(int r) { rails_.push_back(r); }
    void MarkedPoint(int p) { points_.push_back(p); }

private:
    struct Key {
        const Rail* rails;
        int railCount, railCapacity;
        const Point* points;
        int pointCount, pointCapacity;
        unsigned dataStamp;
        int time;
        bool operator==(const Key& o) const {
            return rails == o.rails && railCount == o.railCount && railCapacity == o.railCapacity &&
                   points == o.points && pointCount == o.pointCount && pointCapacity == o.pointCapacity &&
                   dataStamp == o.dataStamp && time == o.time;
        }
    };
    // The key as this tick leaves it; the next tick holds when it finds the same with the clock
    // one second on.
    static Key Now(int time) {
        return Key{g_rails, g_railCount, g_railCapacity, g_points, g_pointCount, g_pointCapacity,
                   CurrentSnapshotDataStamp(), time};
    }
    bool Holds() const { return valid_ && Now(g_simTime - 1) == key_; }
    void Take() {
        key_ = Now(g_simTime);
        valid_ = true;
    }

    bool valid_ = false;
    Key key_{};
    std::vector<int> rails_, points_;
};

MarkedRecords g_marked;

void ClearMarks() {
    g_marked.Clear();
    for (int t = 1; IsTrainIndex(t); ++t) {
        if (g_trains[t].unitAccident != 0) NoteTrainWrite(&g_trains[t]);
        Unmark(g_trains[t].unitAccident);
    }
    for (int s = 1; IsStationIndex(s); ++s) Unmark(g_stations[s].surgeMark);
    g_unitMarks.assign(static_cast<std::size_t>(g_unitCount > 0 ? g_unitCount : 0) + 1, 0);
}

// The unit record of a mark, when the mark names one.
const AccidentUnit* UnitRecord(int mark) { return IsAccidentUnitIndex(mark) ? &g_accidentUnits[mark] : nullptr; }

// Lower limits win; on equal limits the later record.
bool Replaces(const AccidentUnit* held, const AccidentUnit& r) { return !held || held->speedLimit >= r.speedLimit; }

template <class K>
bool Planned(const K& r) {
    return r.origin == kAccidentPlanned;
}

template <class K>
void Truncate(const K* list, int& count) {
    int keep = 0;
    while (keep < count && list && Planned(list[keep + 1])) ++keep;
    count = keep;
}

template <class K>
void EndSoon(K* list, int count, int now) {
    for (int i = 1; list && i <= count; ++i) {
        AccidentSchedule* s = list[i].schedule;
        if (s && (s->start > now || s->end > now)) s->end = now + 1;
    }
}

// The text that ends a weather whose phase in force has this title: the end text of the last-phase
// template of the same kind (rain or wind, suspension or restriction), as that phase's own would
// read. "" when the title is of no between template.
std::string WeatherEndText(const AccidentBetween& phase, const char* title) {
    constexpr int kLastPhaseTemplates = 18;
    if (!g_accidentTemplates) return "";
    const std::string places = BetweenPlaceText(phase.targetA, phase.targetB);
    const std::string limit = std::to_string(phase.speedLimit);
    for (int k = 0; k < 6; ++k) {
        AccidentTexts t = g_accidentTemplates[kLastPhaseTemplates + k];
        FillAccidentTexts(&t, "<駅間>", places.c_str());
        FillAccidentTexts(&t, "<制限速度>", limit.c_str());
        if (std::strcmp(t.text[kAccidentTitle], title) == 0) return t.text[kAccidentEndText];
    }
    return "";
}

// A weather runs as a chain of between records of one station pair, each phase starting where the
// one before ends; only the last phase says that the weather is over. Cut short by a restore, the
// phase in force is the last one heard: it says that the weather is over, with the words of its own
// kind (a restriction lifted is not a suspension lifted), else with the chain's closing text.
// Returns the chain's last phase, 0 when rail record i heads no phase in force of a chain of several
// that has yet to say so.
int CloseWeatherChain(int i, int now) {
    AccidentRail& head = g_accidentRails[i];
    if (head.groupLink != 0 || !head.texts || head.texts->text[kAccidentEndText][0] || !Active(head.schedule, now) ||
        !IsAccidentBetweenIndex(head.betweenLink))
        return 0;
    int last = head.betweenLink;
    for (int next = last + 1; IsAccidentBetweenIndex(next); ++next) {
        const AccidentBetween& a = g_accidentBetweens[last];
        const AccidentBetween& b = g_accidentBetweens[next];
        if (!a.schedule || !b.schedule || b.targetA != a.targetA || b.targetB != a.targetB ||
            b.schedule->start != a.schedule->end)
            break;
        last = next;
    }
    const AccidentTexts* closing = g_accidentBetweens[last].texts;
    if (last == head.betweenLink || !closing || !closing->text[kAccidentEndText][0]) return 0;
    std::string end = WeatherEndText(g_accidentBetweens[head.betweenLink], head.texts->text[kAccidentTitle]);
    if (end.empty()) end = closing->text[kAccidentEndText];
    plat::CopyText(head.texts->text[kAccidentEndText], end.c_str());
    AccidentTexts* phase = g_accidentBetweens[head.betweenLink].texts;
    if (phase) plat::CopyText(phase->text[kAccidentEndText], end.c_str());
    return last;
}

void CloseWeatherChains(int now) {
    for (int i = 1; IsAccidentRailIndex(i); ++i) CloseWeatherChain(i, now);
}

void EndNextSecond(AccidentSchedule* s, int now) {
    if (s) s->end = now + 1;
}

}  // namespace

void ReportAccident(WarningManager* warnings, const AccidentSchedule& s, const AccidentTexts* texts, int unit) {
    if (!texts || !warnings || s.end <= s.start) return;
    const int now = g_simTime;
    if (s.start != now && s.end != now) return;
    char where[kAccidentTextSize] = "";
    if (unit != 0) TrainWhereText(where, sizeof where, IsUnitIndex(unit) ? g_units[unit].train : 0);
    if (s.start == now) Say(warnings, texts->text[kAccidentStartText], where, WE_ACC_ON);
    if (s.end == now) Say(warnings, texts->text[kAccidentEndText], where, WE_ACC_OFF);
}

void AccidentTick(WarningManager* warnings) {
    // Only a positive mean interval draws: a negative one of a settings file made disruptions
    // all the same (of -1: one every second up to the limit).
    const int frequency = AccidentFrequencySeconds();
    if (frequency > 0 && CheckAccidentLimit(nullptr) && RandomBelow(frequency) == 0) GenerateRandomAccident();

    const int now = g_simTime;
    ClearMarks();

    for (int i = 1; IsAccidentRailIndex(i); ++i) {
        const AccidentRail& r = g_accidentRails[i];
        if (r.rail == 0) continue;
        const AccidentSchedule* s = ScheduleOf(g_accidentRails, g_accidentRailCount, r);
        if (r.groupLink == 0) Announce(warnings, s, r.texts, 0);
        if (!Active(s, now) || !IsRailIndex(r.rail)) continue;
        int& mark = g_rails[r.rail].accident;
        if (mark == 0) g_marked.MarkedRail(r.rail);
        if (!IsAccidentRailIndex(mark) || g_accidentRails[mark].speedLimit >= r.speedLimit) mark = i;
        g_railNotes.Note(r.rail);
    }

    for (int i = 1; IsAccidentPointIndex(i); ++i) {
        const AccidentPoint& r = g_accidentPoints[i];
        if (r.point == 0) continue;
        const AccidentSchedule* s = ScheduleOf(g_accidentPoints, g_accidentPointCount, r);
        if (r.groupLink == 0) Announce(warnings, s, r.texts, 0);
        if (!Active(s, now) || !IsPointIndex(r.point)) continue;
        int& mark = g_points[r.point].disruptionMark;
        if (mark == 0) g_marked.MarkedPoint(r.point);
        mark = i;
    }

    for (int i = 1; IsAccidentUnitIndex(i); ++i) {
        const AccidentUnit& r = g_accidentUnits[i];
        if (r.unit == 0) continue;
        const AccidentSchedule* s = ScheduleOf(g_accidentUnits, g_accidentUnitCount, r);
        if (r.groupLink == 0) Announce(warnings, s, r.texts, r.unit);
        if (!Active(s, now) || !IsUnitIndex(r.unit)) continue;
        int& unitMark = g_unitMarks[static_cast<std::size_t>(r.unit)];
        if (!Replaces(UnitRecord(unitMark), r)) continue;
        unitMark = i;
        // The train keeps the most restrictive failure of its units, so a unit that must stop
        // is not outweighed by another unit's speed limit.
        const int train = g_units[r.unit].train;
        if (IsTrainIndex(train) && Replaces(UnitRecord(g_trains[train].unitAccident), r)) {
            NoteTrainWrite(&g_trains[train]);
            g_trains[train].unitAccident = i;
        }
    }

    for (int i = 1; IsAccidentStationIndex(i); ++i) {
        const AccidentStation& r = g_accidentStations[i];
        if (r.station == 0) continue;
        const AccidentSchedule* s = ScheduleOf(g_accidentStations, g_accidentStationCount, r);
        if (r.groupLink == 0) Announce(warnings, s, r.texts, 0);
        if (!Active(s, now) || !IsStationIndex(r.station)) continue;
        int& mark = g_stations[r.station].surgeMark;
        if (!IsAccidentStationIndex(mark) || g_accidentStations[mark].surgeFactor <= r.surgeFactor) mark = i;
    }
}

int CountActiveAccidents() {
    const int now = g_simTime;
    int n = 0;
    for (int i = 1; IsAccidentBetweenIndex(i); ++i) {
        const AccidentBetween& r = g_accidentBetweens[i];
        if (r.targetA && r.targetB && r.groupLink == 0 && Active(r.schedule, now)) ++n;
    }
    for (int i = 1; IsAccidentRailIndex(i); ++i) {
        const AccidentRail& r = g_accidentRails[i];
        if (r.rail && r.betweenLink == 0 && r.groupLink == 0 && Active(r.schedule, now)) ++n;
    }
    for (int i = 1; IsAccidentPointIndex(i); ++i) {
        const AccidentPoint& r = g_accidentPoints[i];
        if (r.point && r.groupLink == 0 && Active(r.schedule, now)) ++n;
    }
    for (int i = 1; IsAccidentUnitIndex(i); ++i) {
        const AccidentUnit& r = g_accidentUnits[i];
        if (r.unit && r.groupLink == 0 && Active(r.schedule, now)) ++n;
    }
    for (int i = 1; IsAccidentStationIndex(i); ++i) {
        const AccidentStation& r = g_accidentStations[i];
        if (r.station && r.groupLink == 0 && Active(r.schedule, now)) ++n;
    }
    return n;
}

int CheckAccidentLimit(void* window) {
    if (CountActiveAccidents() < g_accidentMax) return 1;
    if (window) plat::MessageBox(window, "同時発生数を超えました。", "同時発生数オーバー", plat::MB_OK);
    return 0;
}

void EndWeatherWithPhase(int i) {
    const int now = g_simTime;
    if (!IsAccidentRailIndex(i)) return;
    const int first = g_accidentRails[i].betweenLink;
    const int last = CloseWeatherChain(i, now);
    // The later phases are called off, as a restore of all does: their between records, the rail
    // records heading their rails and the records linked to those.
    if (last == 0) return;
    for (int b = first + 1; b <= last; ++b) EndNextSecond(g_accidentBetweens[b].schedule, now);
    std::vector<char> calledOff(static_cast<std::size_t>(g_accidentRailCount) + 1, 0);
    for (int r = 1; IsAccidentRailIndex(r); ++r) {
        const AccidentRail& a = g_accidentRails[r];
        const bool heads = a.betweenLink > first && a.betweenLink <= last;
        const bool linked = a.groupLink >= 1 && a.groupLink < r && calledOff[static_cast<std::size_t>(a.groupLink)];
        if (!heads && !linked) continue;
        calledOff[static_cast<std::size_t>(r)] = 1;
        EndNextSecond(g_accidentRails[r].schedule, now);
    }
}

int RestoreAllAccidents() {
    const int now = g_simTime;
    CloseWeatherChains(now);
    // The between records too: they count against the limit by their own schedule.
    EndSoon(g_accidentBetweens, g_accidentBetweenCount, now);
    EndSoon(g_accidentRails, g_accidentRailCount, now);
    EndSoon(g_accidentPoints, g_accidentPointCount, now);
    EndSoon(g_accidentUnits, g_accidentUnitCount, now);
    EndSoon(g_accidentStations, g_accidentStationCount, now);
    return now;
}

void TruncateAccidentLists() {
    // The between list as well: its generated weather would otherwise stay and count as active.
    Truncate(g_accidentBetweens, g_accidentBetweenCount);
    Truncate(g_accidentRails, g_accidentRailCount);
    Truncate(g_accidentPoints, g_accidentPointCount);
    Truncate(g_accidentUnits, g_accidentUnitCount);
    Truncate(g_accidentStations, g_accidentStationCount);
}

void ForgetDisruptionMarks() { g_marked.Forget(); }

int UnitAccidentMark(int unit) {
    if (unit < 1 || static_cast<std::size_t>(unit) >= g_unitMarks.size()) return 0;
    const int mark = g_unitMarks[static_cast<std::size_t>(unit)];
    return IsAccidentUnitIndex(mark) ? mark : 0;
}

const AccidentTally& AccidentTallies() { return g_tally; }
