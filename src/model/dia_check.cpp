/*
 * Tests diagrams for three problems: a consist too long for its stop, a series that cannot run
 * under a rail's electrification, and a second pass through the same target. The checks return 1
 * when nothing is wrong or the test does not apply, and 0 at the first problem. Length checks go
 * from a train through its linked diagrams to single events, then walk backwards over prevRail
 * from the stopping rail. Their warnings are shown or listed at once, while the electrification
 * check fills the caller's buffers and the double-pass check fills g_checkText.
 */
#include "model/dia_check.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "model/diagram.h"
#include "model/event_routing.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"

char g_checkText[kCheckTextSize] = "";

namespace {

constexpr int kLengthMargin = 5;  // metres kept free in front of the stop position

Diagram& D(int i) { return g_diagrams[i]; }
bool InUse(int i) { return IsDiagramIndex(i) && D(i).direction != 0 && D(i).events; }
bool ValidSeries(int s) { return s >= 0 && s < kSeriesMax; }

bool OnPoint(int rail) {
    int p = g_rails[rail].pRail;
    return IsPRailIndex(p) && g_pRails[p].point != 0;
}

const char* DisplayName(int rail) {
    if (!IsRailIndex(rail)) return "";
    return g_rails[rail].displayName ? g_rails[rail].displayName : g_rails[rail].name;
}

// 0 stands for "no unit", and callers test for it before indexing g_units.
int UnitOf(int d) { return IsUnitIndex(D(d).unit) ? D(d).unit : 0; }

// Without a window the text goes to the message list, so a check can run without stopping for a
// box; with neither, it is dropped.
void Report(void* window, const char* text) {
    if (window) plat::MessageBox(window, text, "編成長エラー", plat::MB_OK);
    else if (g_messageList) g_messageList->AddMessage(text);
}

void ReportShort(void* window, const char* format, const char* a, const char* b) {
    char text[kMessageTextSize * 2];
    plat::FormatText(text, sizeof text, format, a, b);
    Report(window, text);
}

const char* kPointText = "%sの有効長が足りません。\n%sの編成長が長いため、ポイントが転換しない可能性があります。";

// The stop position and the part of the consist standing behind it; false when it fits at once.
bool Overhang(const DEvent* e, int d, int& rail, int64_t& excess) {
    rail = e->rail;
    if (!IsRailIndex(rail)) return false;
    int s = g_rails[rail].stopPosition;
    int64_t length = ConsistLength(d);
    // A stop position of 0 switches the test off. The margin counts as part of the train: length
    // 100 fits at once with s = 106, but s = 104 leaves an excess of 1 metre to find on the rails
    // behind.
    if (s == 0 || length + kLengthMargin < s) return false;
    excess = length - s + kLengthMargin;
    return true;
}

}  // namespace

const char* ElectrificationName(int kind) {
    static const char* const kNames[] = {"非電化",       "直流  600[V]",  "直流  750[V]",    "直流 1500[V]",
                                         "交流20000[V]", "交流25000[V]", "デッドセクション"};
    return kind >= 0 && kind < 7 ? kNames[kind] : "";
}

// Adds up the series lengths of this diagram's unit and those reached over rearCoupled. A diagram
// without a valid unit or series adds nothing. The sum is kept in 64 bits and clamped at the end.
int ConsistLength(int d) {
    if (!IsDiagramIndex(d)) return 0;
    int64_t total = 0;
    auto add = [&](int i) {
        int u = UnitOf(i);
        if (u && ValidSeries(g_units[u].series)) total += g_series[g_units[u].series].length;
        return true;
    };
    add(d);
    int rear = D(d).rearCoupled;
    // A diagram linked to itself would otherwise have its own length counted twice.
    WalkDiagramLinks(rear == d ? 0 : rear, &Diagram::rearCoupled, add);
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(total, INT_MIN), INT_MAX));
}

// Uses up the overhang on the rails behind the stop. Length 200 with stop position 150 leaves 55;
// previous rails of 40 and 30 metres bring it to 15, then -15, and the train fits. Reaching a
// point rail or the end of the track first fails the check.
int CheckUnitLengthAtEvent(const DEvent* e, int d, void* window) {
    if (!e || !IsDiagramIndex(d) || !UnitOf(d)) return 1;
    int r;
    int64_t excess;
    if (!Overhang(e, d, r, excess)) return 1;
    bool atPoint = false;
    for (int cur = r, steps = 0;; cur = g_rails[cur].prevRail) {
        int prev = g_rails[cur].prevRail;
        if (!IsRailIndex(prev)) break;
        // Tested before the rail's length is taken off, because a tail standing anywhere on a
        // point rail counts as blocking it, however long that rail is.
        if (OnPoint(prev)) {
            atPoint = true;
            break;
        }
        excess -= g_rails[prev].length;
        if (excess < 0) return 1;
        if (++steps > g_railCount) {  // round a ring shorter than the consist
            NoteRailLoopFault(r);
            break;
        }
    }
    if (atPoint) ReportShort(window, kPointText, g_rails[r].name, D(d).trainNumber);
    else
        ReportShort(window, "%sの有効長が足りません。\n%sの編成長が長いため、入線出来ない可能性があります。",
                    g_rails[r].name, g_units[UnitOf(d)].name);
    return 0;
}

// Stricter than the check for a passing stop: the tail must also stay on rails with the stopping
// rail's target. If the next diagram runs in the same direction the train does not turn back, so
// the ordinary check is used.
int CheckUnitLengthAtTurnaround(const DEvent* e, int d, void* window) {
    if (!e || !IsDiagramIndex(d) || !UnitOf(d)) return 1;
    int n = D(d).nextDiagram;
    if (InUse(n) && D(n).direction == D(d).direction) return CheckUnitLengthAtEvent(e, d, window);
    int r;
    int64_t excess;
    if (!Overhang(e, d, r, excess)) return 1;
    const int t = g_rails[r].target;
    for (int cur = r, steps = 0;; cur = g_rails[cur].prevRail) {
        int prev = g_rails[cur].prevRail;
        // steps grows only while a previous rail exists, so exceeding g_railCount means a ring,
        // which is noted as a fault. A plain end of track gives the same warning without that
        // note.
        if (!IsRailIndex(prev) || ++steps > g_railCount) {
            if (steps > g_railCount) NoteRailLoopFault(r);
            Report(window, "編成長が長すぎます。");
            return 0;
        }
        excess -= g_rails[prev].length;
        if (OnPoint(prev)) {
            ReportShort(window, kPointText, g_rails[r].name, D(d).trainNumber);
            return 0;
        }
        // Must come before the test of excess. A previous rail with another target fails even when
        // it is long enough to take the whole overhang.
        if (g_rails[prev].target != t) {
            ReportShort(window, "%sの有効長が足りません。\n%sの編成長が長いため、折り返しができません。",
                        g_rails[r].name, D(d).trainNumber);
            return 0;
        }
        if (excess < 0) return 1;
    }
}

int CheckDiagramUnitLengths(int d, void* window) {
    if (!InUse(d)) return 1;
    const Diagram& dg = D(d);
    const int len = DEventListLength(&dg);
    for (int k = 0; k < len && dg.events[k].kind != DEV_END; ++k) {
        const DEvent& e = dg.events[k];
        if (e.kind == DEV_DEPARTURE || e.kind == DEV_OPERATIONAL_STOP) {
            if (!CheckUnitLengthAtEvent(&e, d, window)) return 0;
        } else if (e.kind == DEV_ARRIVAL && k + 1 < len && dg.events[k + 1].kind == DEV_END) {
            // Only an arrival directly followed by the end marker is tested as a turnaround; other
            // arrivals are passed over here.
            if (!CheckUnitLengthAtTurnaround(&e, d, window)) return 0;
        }
    }
    return 1;
}

int CheckAllUnitLengths(int train, void* window) {
    if (!IsTrainIndex(train) || g_trains[train].diagram <= 0) return 1;
    int result = 1;
    WalkDiagramLinks(g_trains[train].diagram, &Diagram::nextDiagram, [&](int i) {
        result = CheckDiagramUnitLengths(i, window);
        // Stops the walk at the first failing diagram; going on would let a later result overwrite
        // the 0.
        return result != 0;
    });
    return result;
}

namespace {

// The electrification kind a rail runs under; -1 when the rail or its PRail is unknown.
int KindOf(int rail) {
    if (!IsRailIndex(rail)) return -1;
    int p = g_rails[rail].pRail;
    if (!IsPRailIndex(p)) return -1;
    return g_pRails[p].electrification;
}

}  // namespace

int SeriesFitsElectrification(int series, int rail) {
    int k = KindOf(rail);
    // Unknown rails and kinds outside 0 to 5 are accepted, and so is kind 6, the dead section, for
    // which no flag is looked up.
    if (k < 0 || k > 5 || !ValidSeries(series)) return 1;
    return g_series[series].electrification[k] != 0;
}

// Despite the name, it reads the flags stored for the train, not those of one series.
int RailAcceptsSeries(int train, int rail) {
    int k = KindOf(rail);
    if (k < 0 || k > 5 || !IsTrainIndex(train)) return 1;
    return g_trains[train].electrification[k] != 0;
}

int CheckDiagramElectrification(int d, char* shortText, char* longText, int textSize) {
    const std::size_t size = textSize > 0 ? static_cast<std::size_t>(textSize) : 0;
    // Emptied before any early return, so a passed check leaves empty texts. A size of 0 or less
    // means neither buffer is written.
    if (shortText && size) shortText[0] = '\0';
    if (longText && size) longText[0] = '\0';
    if (g_mapSetting.ElectriType == 0 || !InUse(d) || D(d).patternTemplate != 0 || !UnitOf(d)) return 1;
    const Diagram& dg = D(d);
    const Unit& unit = g_units[UnitOf(d)];
    const int len = DEventListLength(&dg);
    for (int k = 0; k < len && dg.events[k].kind != DEV_END; ++k) {
        int rail = dg.events[k].rail;
        // A refusal implies a known rail, a kind from 0 to 5 and a valid series, so the lookups
        // below need no tests of their own.
        if (SeriesFitsElectrification(unit.series, rail)) continue;
        const char* seriesName = g_series[unit.series].name;
        const char* kind = ElectrificationName(KindOf(rail));
        if (shortText && size)
            plat::FormatText(shortText, size, "%s(%s %s編成)は%s(%s)から先に入れません。", dg.trainNumber, seriesName,
                             unit.name, g_rails[rail].name, kind);
        if (longText && size)
            plat::FormatText(longText, size, "電化方式が違います。\n%s(%s %s編成)は%s(%s)から先に入れません。",
                             dg.trainNumber, seriesName, unit.name, g_rails[rail].name, kind);
        return 0;
    }
    return 1;
}

int CheckDiagramPassesTwice(int d, int showBox, void* owner) {
    if (!InUse(d) || D(d).patternTemplate != 0 || D(d).frontCoupled != 0 || !g_units) return 1;
    const Diagram& dg = D(d);
    // Indexed by target; each entry keeps the rail on which the target was first met, 0 if not
    // yet, so the message can name both rails.
    std::vector<int> seen(static_cast<std::size_t>(std::max(g_targetCount, 0)) + 1, 0);
    const int len = DEventListLength(&dg);
    for (int k = 0; k < len && dg.events[k].kind != DEV_END; ++k) {
        int rail = dg.events[k].rail;
        // Successive events on one rail are one visit. Rails 7, 7, 9 that share a target skip the
        // second 7 but report 9, and coming back to 7 after another rail is reported too.
        if (k > 0 && rail == dg.events[k - 1].rail) continue;
        if (!IsRailIndex(rail)) continue;
        int t = g_rails[rail].target;
        if (!IsTargetIndex(t)) continue;
        if (seen[static_cast<std::size_t>(t)] == 0) {
            seen[static_cast<std::size_t>(t)] = rail;
            continue;
        }
        // Written only on failure, so the text belongs to this diagram only after a return of 0.
        plat::FormatText(g_checkText, sizeof g_checkText,
                         "%sは%sを２回通ります。\n正常に動作しない可能性があります。\n\n\n%s\n%s\n", dg.trainNumber,
                         g_targets[t].name, DisplayName(rail), DisplayName(seen[static_cast<std::size_t>(t)]));
        if (showBox) plat::MessageBox(owner, g_checkText, "ダイヤ重複エラー", plat::MB_OK);
        return 0;
    }
    return 1;
}
