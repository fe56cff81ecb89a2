/*
 * Keeps recent messages in a ring and lays them out, with lines on current disruptions and trains,
 * as the rows of one text view. AddMessage writes only to the ring; BuildTrainStatus rebuilds the
 * rows from the ring and the simulation globals, so they are as old as its last call. There the
 * status lines are collected with a sort key, ordered smallest first, wrapped to the view width
 * and laid over the later message rows. Measuring and window work go through replaceable function
 * pointers.
 */
#include "sim/message_list.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "model/accident.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/train.h"
#include "model/utility.h"
#include "platform/text/cp932.h"
#include "sim/run_state.h"

MessageList* g_messageList = nullptr;

namespace {

const char* const kBlankRow = "　";

// The fallback counts one unit per byte, so viewWidth_ is then a number of bytes and a double-byte
// character is 2 wide.
int FixedWidth(const void*, const char*, int length) { return length; }
int FixedHeight(const void*) { return 1; }

MessageMeasure g_measure = {FixedWidth, FixedHeight};
// Each hook used here is tested for null before its call.
MessageListHooks g_hooks = {};

void WhereText(char* out, std::size_t size, int train) {
    if (g_hooks.trainWhereText) {
        g_hooks.trainWhereText(out, size, train);
        return;
    }
    // The index is not checked here; BuildTrainStatus passes only trains from its own bounded
    // loop.
    plat::FormatText(out, size, "%s編成", g_trains[train].displayName);
}

// Display name of the rail that starts at the lever.
const char* LeverRailName(int lever) {
    // Records are numbered from 1 and the first match wins.
    for (int r = 1; g_rails && r <= g_railCount && r < g_railCapacity; ++r)
        if (g_rails[r].routeLever == lever) return g_rails[r].displayName ? g_rails[r].displayName : g_rails[r].name;
    return "";
}

// The train stands at the end of the last diagram of its operation.
bool AtOperationEnd(const Train& t) {
    if (!g_diagrams || !IsDiagramIndex(t.diagram)) return false;
    return g_diagrams[t.diagram].nextDiagram == 0 && t.event && t.event->kind == DEV_END;
}

// The end counts too, despite the name: start 100 and end 200 hold from 100 through 199.
bool Began(const AccidentSchedule* s, int now) { return s && s->start <= now && now < s->end; }

// Status text, with the expected-recovery text once the intermediate time has come.
template <class K>
void AccidentLine(char* out, std::size_t size, const K& r, int now, const char* where) {
    // Both texts and schedule are read unchecked, so callers test them first.
    plat::CopyText(out, size, r.texts->text[kAccidentStatusText]);
    if (where) ReplaceAccidentPlaceholder(out, size, "<編成情報>", where);
    if (now >= r.schedule->intermediate) plat::AppendText(out, size, r.texts->text[kAccidentExpectedText]);
}

// Makes sort keys, where smaller comes first: at 36000 a recovery expected at 37800 gives -1800
// and precedes one expected at 36600 (-600). The 64-bit difference is clamped so that an extreme
// value cannot wrap round to the other end of the order.
int ClampedDiff(int now, int expected) {
    const std::int64_t key = static_cast<std::int64_t>(now) - expected;
    if (key < INT_MIN) return INT_MIN;
    if (key > INT_MAX) return INT_MAX;
    return static_cast<int>(key);
}

}  // namespace

void SetMessageMeasure(const MessageMeasure& measure) {
    // A null member selects the fallback, which lets the layout code call both pointers untested.
    g_measure.textWidth = measure.textWidth ? measure.textWidth : FixedWidth;
    g_measure.textHeight = measure.textHeight ? measure.textHeight : FixedHeight;
}

const MessageMeasure& GetMessageMeasure() { return g_measure; }

void SetMessageListHooks(const MessageListHooks& hooks) { g_hooks = hooks; }

MessageList::MessageList()
    : window_(nullptr), head_(0), viewWidth_(0), viewHeight_(0), statusCount_(0), wrappedCount_(0) {
    for (int i = 0; i < kMessageLines; ++i) {
        statusText_[i][0] = '\0';
        statusKey_[i] = INT_MAX;
        statusTrain_[i] = 0;
        wrapped_[i][0] = '\0';
        wrappedTrain_[i] = 0;
        rows_[i][0] = '\0';
        rowKey_[i] = 0;
    }
    Clear();
}

void MessageList::AddMessage(const char* text) {
    if (IsFastSimulating()) return;
    // Moving head_ first keeps it on the newest message; in a full ring the slot it reaches holds
    // the oldest, which is overwritten.
    head_ = (head_ + 1) % kMessageLines;
    plat::CopyText(ring_[head_], kMessageTextSize, (text && *text) ? text : kBlankRow);
    if (window_ && g_hooks.redrawWindow) g_hooks.redrawWindow(window_);
}

// Empties only the ring; rows_ keeps its old text until the next BuildTrainStatus.
void MessageList::Clear() {
    for (int i = 0; i < kMessageLines; ++i) ring_[i][0] = '\0';
    head_ = 0;
}

const char* MessageList::GetMessage(int back) const {
    // The remainder of a negative number is negative, hence the second step: head_ 0 and back 1
    // give slot kMessageLines - 1.
    const int i = ((head_ - back) % kMessageLines + kMessageLines) % kMessageLines;
    return ring_[i];
}

const char* MessageList::GetStatusLine(int i) const { return (i >= 0 && i < kMessageLines) ? rows_[i] : ""; }

// Gives the train number of a status row, not its sort key; 0 for message rows, blank rows and
// disruptions without a train.
int MessageList::GetStatusKey(int i) const { return (i >= 0 && i < kMessageLines) ? rowKey_[i] : 0; }

int MessageList::AddStatusLine(const char* text, int key, int train) {
    // A full table drops the line, so lines added earlier have priority whatever their key.
    if (statusCount_ >= kMessageLines) return 0;
    plat::CopyText(statusText_[statusCount_], kMessageTextSize, text);
    statusKey_[statusCount_] = key;
    statusTrain_[statusCount_] = train;
    ++statusCount_;
    return 1;
}

// Selection sort in which text, key and train move together, because WrapRows pairs them by index.
// Equal keys can change order: in 2000, 2000, 0 the first line swaps with the third and lands
// behind the second.
void MessageList::SortStatusLines(int count) {
    if (count > kMessageLines) count = kMessageLines;
    for (int i = 0; i + 1 < count; ++i) {
        const int j = IndexOfMin(i, count, statusKey_);
        if (j == i) continue;
        char text[kMessageTextSize];
        std::memcpy(text, statusText_[i], kMessageTextSize);
        std::memcpy(statusText_[i], statusText_[j], kMessageTextSize);
        std::memcpy(statusText_[j], text, kMessageTextSize);
        std::swap(statusKey_[i], statusKey_[j]);
        std::swap(statusTrain_[i], statusTrain_[j]);
    }
}

// Cuts the sources into rows no wider than the view, never inside a double-byte character. The
// ring is read backwards from the newest message; a plain list from its first line.
int MessageList::WrapRows(const char (*source)[kMessageTextSize], const int* sourceTrains, int sourceCount,
                          bool ringOrder, const void* dc, char (*rows)[kMessageTextSize], int* rowTrains) {
    const char* current = "";
    std::size_t offset = 0;
    int train = 0;
    int taken = 0;
    int produced = 0;
    std::vector<std::size_t> ends;
    for (int row = 0; row < kMessageLines; ++row) {
        // The empty initial text makes the first pass fetch a source. An empty source still uses
        // up one row, so a full ring pass writes every row.
        if (current[offset] == '\0') {
            if (taken >= sourceCount) break;
            const int index = ringOrder ? ((head_ - taken) % kMessageLines + kMessageLines) % kMessageLines : taken;
            current = source[index];
            train = sourceTrains ? sourceTrains[index] : 0;
            offset = 0;
            ++taken;
        }
        const char* rest = current + offset;
        ends.clear();
        // Collects the offset after each whole character; cutting only at these offsets keeps
        // double-byte characters intact.
        for (std::size_t n = 0; rest[n];) {
            n += plat::CharLength(rest + n);
            ends.push_back(n);
        }
        std::size_t cut = 0;
        if (!ends.empty()) {
            // Widths grow with the prefix: the longest prefix that fits, found by halving.
            int lo = 0;
            int hi = static_cast<int>(ends.size()) - 1;
            int best = -1;
            // With view width 5 and ends 2, 4, 6 measured as bytes, 4 fits and 6 does not, so the
            // cut is 4 and the last character goes to the next row.
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                if (g_measure.textWidth(dc, rest, static_cast<int>(ends[mid])) <= viewWidth_) {
                    best = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            // A view narrower than one character still shows one per row, so every text appears.
            cut = ends[best < 0 ? 0 : best];
        }
        std::memcpy(rows[row], rest, cut);
        rows[row][cut] = '\0';
        if (rowTrains) rowTrains[row] = train;
        offset += cut;
        produced = row + 1;
    }
    return produced;
}

void MessageList::BuildTrainStatus(const void* dc) {
    const int now = g_simTime;
    statusCount_ = 0;
    for (int i = 0; i < kMessageLines; ++i) {
        statusText_[i][0] = '\0';
        statusKey_[i] = INT_MAX;
        statusTrain_[i] = 0;
        rows_[i][0] = '\0';
        rowKey_[i] = 0;
    }

    char line[kMessageTextSize];
    // Disruptions in force: rails, points, stations.
    auto disruptions = [&](auto* list, int count, int capacity) {
        for (int i = 1; list && i <= count && i < capacity; ++i) {
            const auto& r = list[i];
            // Linked records are skipped, so a group gives one line, from its first record.
            if (r.groupLink != 0 || !r.texts || !Began(r.schedule, now)) continue;
            AccidentLine(line, sizeof line, r, now, nullptr);
            AddStatusLine(line, ClampedDiff(now, r.schedule->expected), 0);
        }
    };
    disruptions(g_accidentRails, g_accidentRailCount, g_accidentRailCapacity);
    disruptions(g_accidentPoints, g_accidentPointCount, g_accidentPointCapacity);
    disruptions(g_accidentStations, g_accidentStationCount, g_accidentStationCapacity);

    // Index 0 is unused, so the last usable index is the capacity less one.
    const int trains = g_trains ? (g_trainCount < g_trainCapacity ? g_trainCount : g_trainCapacity - 1) : 0;
    std::int64_t delaySum = 0;
    for (int t = 1; t <= trains; ++t) delaySum += g_trains[t].delay;
    const int meanDelay = trains > 0 ? static_cast<int>(delaySum / trains) : 0;

    const MapSetting& map = g_mapSetting;
    for (int t = 1; t <= trains && statusCount_ < kMessageLines; ++t) {
        const Train& tr = g_trains[t];
        if (tr.diagram < 0) continue;
        char where[kMessageTextSize];
        WhereText(where, sizeof where, t);

        const int ua = tr.unitAccident;
        if (IsAccidentUnitIndex(ua)) {
            const AccidentUnit& a = g_accidentUnits[ua];
            if (a.groupLink == 0 && a.texts && Began(a.schedule, now)) {
                // A failure that only limits speed is left out once the train stands at the end of
                // its operation; one with limit 0 is still listed.
                if (a.speedLimit == 0 || tr.diagram <= 0 || !AtOperationEnd(tr)) {
                    AccidentLine(line, sizeof line, a, now, where);
                    AddStatusLine(line, ClampedDiff(now, a.schedule->expected), t);
                }
            }
        }

        switch (tr.state) {
            case 6: plat::FormatText(line, sizeof line, "%sが信号待ちです。", where); AddStatusLine(line, 2000, t); break;
            case 7: plat::FormatText(line, sizeof line, "%sが進路待ちです。", where); AddStatusLine(line, 2000, t); break;
            case 8: plat::FormatText(line, sizeof line, "%sの電化方式が違います。", where); AddStatusLine(line, 2000, t); break;
            case 10: plat::FormatText(line, sizeof line, "%sが通知待ちです。", where); AddStatusLine(line, 2000, t); break;
            default: break;
        }
        if (tr.state >= 14) {
            const bool atc = map.SafetyDevice == 0;
            const bool ats = map.SafetyDevice == 1 && tr.signalDistanceFine < tr.stopDistanceFine;
            // Without the hook no partner counts as reachable, so the stop-signal line is not held
            // back.
            const bool reachable = g_hooks.couplingPartnerReachable && g_hooks.couplingPartnerReachable(t);
            if (tr.cabSpeed == 0 && (atc || ats) && !reachable) {
                plat::FormatText(line, sizeof line, "%sが停止信号です。", where);
                AddStatusLine(line, 0, t);
            } else if (tr.stopRail == 0 && tr.stopDistance < map.RouteWarningDist) {
                if (map.UseInterlocking && tr.neededLever)
                    plat::FormatText(line, sizeof line, "%sが進路未構成です。%sの発点てこの進路を構成してください。", where,
                                     LeverRailName(tr.neededLever));
                else
                    plat::FormatText(line, sizeof line, "%sが進路不定です。", where);
                // The key is the distance plus 1000: at 200 it is 1200, ahead of the waiting lines
                // at 2000, and nearer trains come first.
                AddStatusLine(line, ClampedDiff(tr.stopDistance, -1000), t);
            }
        }

        // Heavy: load above 80 % of the consist's most.
        const bool heavy = static_cast<std::int64_t>(tr.loadPercent) * 10 > static_cast<std::int64_t>(tr.maxLoadPercent) * 8;
        // Lateness is measured against the mean of all trains, so an evenly late service lists
        // none. With a mean of 120, a delay of 181 qualifies and reads as 3 minutes.
        if (static_cast<std::int64_t>(tr.delay) > static_cast<std::int64_t>(meanDelay) + 60) {
            if (heavy)
                plat::FormatText(line, sizeof line, "%sが%d分遅れで乗車率%d%%です。", where, tr.delay / 60, tr.loadPercent);
            else
                plat::FormatText(line, sizeof line, "%sが%d分遅れです。", where, tr.delay / 60);
            // Longer delays sort earlier: 600 gives 6600, while 9000 gives -1800 and passes even
            // the stop-signal lines at 0.
            AddStatusLine(line, ClampedDiff(7200, tr.delay), t);
        } else if (heavy) {
            plat::FormatText(line, sizeof line, "%sが乗車率%d%%です。", where, tr.loadPercent);
            AddStatusLine(line, ClampedDiff(10000, tr.loadPercent), t);
        }
    }

    // Newest messages first.
    WrapRows(ring_, nullptr, kMessageLines, true, dc, rows_, nullptr);

    // Sorting must precede wrapping, or the rows of one long line could be separated.
    SortStatusLines(statusCount_);
    wrappedCount_ = WrapRows(statusText_, statusTrain_, statusCount_, false, dc, wrapped_, wrappedTrain_);

    int height = g_measure.textHeight(dc);
    // A negative height of -1 would make the divisor below zero.
    if (height < 0) height = 0;
    int visible = viewHeight_ / (height + 1);
    // With no status rows start is visible + 1, so this bound keeps the blank row at start - 1
    // inside the array.
    if (visible > kMessageLines - 1) visible = kMessageLines - 1;
    // With 20 visible and 4 wrapped rows start is 17: the status fills rows 17 to 20 and row 16 is
    // the blank separator.
    int start = visible - wrappedCount_ + 1;
    // Rows 0 and 1 stay with the newest messages however long the status is; the excess runs past
    // the visible rows, largest keys last.
    if (start < 3) start = 3;
    plat::CopyText(rows_[start - 1], kMessageTextSize, kBlankRow);
    rowKey_[start - 1] = 0;
    // Overwrites all remaining rows, so no older message shows after the status.
    for (int row = start, k = 0; row < kMessageLines; ++row, ++k) {
        if (k < wrappedCount_) {
            std::memcpy(rows_[row], wrapped_[k], kMessageTextSize);
            rowKey_[row] = wrappedTrain_[k];
        } else {
            plat::CopyText(rows_[row], kMessageTextSize, kBlankRow);
            rowKey_[row] = 0;
        }
    }
}
