/*
 * Tests and repairs the global tables (rails, PRails, trains, units, diagrams, jumps, series) in
 * place after they have been read from a file. CheckRailData is called directly and decides
 * whether the load goes on; the repairs are reached through the hooks that InstallLoadChecks
 * fills, so the reader sets their order. The anonymous helpers clamp counts and links first, so
 * that the loops can index the tables with numbers from a file. RebuildJumps drops the old
 * generated marks, walks the rails by row to append new ones, and derives the labels last, since
 * these depend on the final names.
 */
#include "storage/load_checks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "services/view_manager.h"
#include "services/window_title.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/settings.h"
#include "model/signal_set.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "storage/data_versions.h"
#include "storage/sections.h"
#include "storage/snapshot.h"

namespace storage {

// Its function is empty until someone sets it, so ConvertSignalAspects tests it before the call.
LoadCheckHooks g_loadCheckHooks;

namespace {

// Records 1..Live of a table: the count, kept inside the allocated records.
template <class K>
int Live(const K* base, int count, int capacity) {
    // Record 0 is not counted, so a table of capacity 10 has 1..9 as its usable records: a count
    // of 12 gives 9, a negative count gives 0, and a table without memory gives 0.
    if (!base || capacity < 1) return 0;
    return count < capacity ? (count > 0 ? count : 0) : capacity - 1;
}

int RailLast() { return Live(g_rails, g_railCount, g_railCapacity); }
int PRailLast() { return Live(g_pRails, g_pRailCount, g_pRailCapacity); }
int DiagramLast() { return Live(g_diagrams, g_diagramCount, g_diagramCapacity); }
int TrainLast() { return Live(g_trains, g_trainCount, g_trainCapacity); }
int UnitLast() { return Live(g_units, g_unitCount, g_unitCapacity); }
int JumpLast() { return Live(g_jumps, g_jumpCount, g_jumpCapacity); }
int PointLast() { return Live(g_points, g_pointCount, g_pointCapacity); }
// Series and velocities have constant size limits instead of a capacity variable. A negative count
// passes through unchanged, which is harmless in loops that start at 1.
int SeriesLast() { return std::min(g_seriesCount, kSeriesMax - 1); }
int VelocityLast() { return std::min(g_velocityCount, kVelocitySlots - 1); }

// Links are signed; INT_MIN from a file must not overflow.
int64_t Abs(int v) { return v < 0 ? -static_cast<int64_t>(v) : v; }
// Gives the rail number without its sign, so -7 becomes 7. A number beyond the last rail becomes
// 0, which callers treat as no rail.
int AbsLink(int v) {
    int64_t a = Abs(v);
    return a > RailLast() ? 0 : static_cast<int>(a);
}

void Progress(const char* text) {
    if (g_windowTitle) g_windowTitle->SetCaption(text);
}

int Ask(void* window, const std::string& text, const char* caption) {
    return plat::MessageBox(window, text.c_str(), caption, plat::MB_YESNO | plat::MB_ICONQUESTION);
}

const char* DisplayNameOf(const Rail& r) { return r.displayName ? r.displayName : r.name; }

// Goes from the rail over its PRail to the point. An index that fails its test gives 0, the same
// answer as a rail without a point.
int PointOfRail(int r) {
    if (!IsRailIndex(r)) return 0;
    int p = g_rails[r].pRail;
    return IsPRailIndex(p) ? g_pRails[p].point : 0;
}

// ---- the rail check ----------------------------------------------------------------------------

const char kAskAuthor[] = "正しく動作しない可能性があります。\nマップ製作者にお問い合わせ下さい。\n";

// The checks pass a verdict other than kGoOn straight up to CheckRailData, which ends both of its
// loops on it.
enum class Verdict { kGoOn, kIgnore, kAbort };

// Retry repeats nothing: it, like any answer other than Abort and Ignore, lets the check continue
// with the next test.
Verdict Warn(void* window, const std::string& text) {
    int answer = plat::MessageBox(window, text.c_str(), "ファイル読み込み警告",
                                  plat::MB_ABORTRETRYIGNORE | plat::MB_ICONWARNING);
    if (answer == plat::IDABORT) return Verdict::kAbort;
    if (answer == plat::IDIGNORE) return Verdict::kIgnore;
    return Verdict::kGoOn;
}

std::string RailFault(const char* head, const std::string& detail) {
    return std::string(head) + kAskAuthor + detail;
}

// Tests one rail against its neighbours, its twin and its PRail. Apart from the signal set,
// nothing is changed here: a faulty link stays in the table after Retry or Ignore, so later code
// must still check its indexes.
Verdict CheckOneRail(void* window, int i) {
    Rail& r = g_rails[i];
    const int last = RailLast();
    // A rail without a next rail needs a signal set other than 0. Answering No leaves the 0 and
    // does not end the check.
    if (r.nextRail == 0 && r.signalSet == 0) {
        std::string text = plat::Format(
            "レールデータが不正です。\n%sの信号設定を自動修正します。\nよろしいですか？\n",
            DisplayNameOf(r));
        if (plat::MessageBox(window, text.c_str(), "ファイル読み込み警告",
                             plat::MB_YESNO | plat::MB_ICONWARNING) == plat::IDYES)
            r.signalSet = 1;
    }
    // Only a positive link is tested; 0 and negative values pass without a message.
    const int n = r.nextRail;
    const bool nextOk = n > 0 && n <= last;
    // The neighbour must link back, with either sign: if rail 5 has next rail 6, rail 6 must have
    // 5 or -5 as its previous rail. The range test comes first because it guards the table access.
    if (n > 0 && (!nextOk || Abs(g_rails[n].prevRail) != i)) {
        Verdict v = Warn(window, RailFault("レールデータが不正です。",
                                           plat::Format(" l_next i:%d l_next:%d\n", i, n)));
        if (v != Verdict::kGoOn) return v;
    }
    // The backward link and the drawing positions are tested only when this setting is on; the
    // tests of twin and PRail below run in either case.
    if (g_mapPosCheck) {
        const int p = r.prevRail;
        const bool prevOk = p > 0 && p <= last;
        if (p > 0 && (!prevOk || Abs(g_rails[p].nextRail) != i)) {
            Verdict v = Warn(window, RailFault("レールデータが不正です。",
                                               plat::Format(" l_back i:%d l_back:%d\n", i, p)));
            if (v != Verdict::kGoOn) return v;
        }
        // Rails in row 0 are left out of the position tests. For the others, end 1 of a rail must
        // lie exactly on end 2 of its next rail, and end 2 on end 1 of the previous one.
        if (r.row != 0) {
            const char* head = "レール表示データが不正です。";
            if (nextOk && r.drawX1 != g_rails[n].drawX2) {
                Verdict v = Warn(window, RailFault(head, plat::Format(" row_pos_x i:%d(%d) l_next(%d):%d\n", i,
                                                                      r.drawX1, n, g_rails[n].drawX2)));
                if (v != Verdict::kGoOn) return v;
            }
            // The rail behind is named with its own values, so the author can find it.
            if (prevOk && r.drawX2 != g_rails[p].drawX1) {
                Verdict v = Warn(window, RailFault(head, plat::Format(" row_pos_x i:%d(%d) l_back(%d):%d\n", i,
                                                                      r.drawX2, p, g_rails[p].drawX1)));
                if (v != Verdict::kGoOn) return v;
            }
            if (nextOk && r.drawY1 != g_rails[n].drawY2) {
                Verdict v = Warn(window, RailFault(head, plat::Format(" row_pos_y i:%d(%d) l_next(%d):%d\n", i,
                                                                      r.drawY1, n, g_rails[n].drawY2)));
                if (v != Verdict::kGoOn) return v;
            }
            if (prevOk && r.drawY2 != g_rails[p].drawY1) {
                Verdict v = Warn(window, RailFault(head, plat::Format(" row_pos_y i:%d(%d) l_back(%d):%d\n", i,
                                                                      r.drawY2, p, g_rails[p].drawY1)));
                if (v != Verdict::kGoOn) return v;
            }
        }
    }
    const int t = r.twinRail;
    // A twin is optional, so 0 passes, but a twin that is named must belong to the same PRail.
    if (t != 0 && (!IsRailIndex(t) || g_rails[t].pRail != r.pRail)) {
        Verdict v = Warn(window, RailFault("レールデータが不正です。",
                                           plat::Format(" l_pack i:%d l_dual:%d\n", i, t)));
        if (v != Verdict::kGoOn) return v;
    }
    const int pr = r.pRail;
    // Unlike the twin, the PRail has no exemption for 0, and it must name this rail as one of its
    // two sides.
    if (!IsPRailIndex(pr) || (g_pRails[pr].railA != i && g_pRails[pr].railB != i)) {
        Verdict v = Warn(window, RailFault("レールデータが不正です。",
                                           plat::Format(" l_pack i:%d l_pack:%d\n", i, pr)));
        if (v != Verdict::kGoOn) return v;
    }
    return Verdict::kGoOn;
}

// The opposite direction of the PRail test in CheckOneRail: here each side that is filled must
// point back to p. Both directions are needed, as either table can be wrong alone.
Verdict CheckOnePRail(void* window, int p) {
    const PRail& pr = g_pRails[p];
    const int a = pr.railA, b = pr.railB;
    // A side left empty is a one-way track piece, not a fault.
    if (a != 0 && (!IsRailIndex(a) || g_rails[a].pRail != p)) {
        Verdict v = Warn(window, RailFault("双方向レールデータが不正です。",
                                           plat::Format(" l_pack i:%d l_dual:%d\n", p, a)));
        if (v != Verdict::kGoOn) return v;
    }
    if (b != 0 && (!IsRailIndex(b) || g_rails[b].pRail != p)) {
        Verdict v = Warn(window, RailFault("双方向パックレールデータが不正です。",
                                           plat::Format(" l_pack i:%d l_dual:%d\n", p, b)));
        if (v != Verdict::kGoOn) return v;
    }
    // After Retry a side can still be out of range, and a one-way piece has just one side, so the
    // comparison needs this test before it reads both rails.
    if (!IsRailIndex(a) || !IsRailIndex(b)) return Verdict::kGoOn;
    const Rail& ra = g_rails[a];
    const Rail& rb = g_rails[b];
    // The two directions run over the same track, so length and yard target have to agree.
    if (ra.length != rb.length) {
        Verdict v = Warn(window, RailFault("双方向レールデータが不正です。",
                                           plat::Format(" dist error %d:%d %d:%d\n", a, ra.length, b, rb.length)));
        if (v != Verdict::kGoOn) return v;
    }
    if (ra.yardTarget != rb.yardTarget) {
        Verdict v = Warn(window, RailFault("双方向レールデータが不正です。",
                                           plat::Format(" area error %d:%d %d:%d\n", a, ra.yardTarget, b,
                                                        rb.yardTarget)));
        if (v != Verdict::kGoOn) return v;
    }
    return Verdict::kGoOn;
}

// ---- signal aspects ----------------------------------------------------------------------------

bool RewritesSignalSetOne(int mapCode) {
    switch (mapCode) {
    case 0: case 103: case 104: case 301: case 701: case 702: return true;
    default: return false;
    }
}

void RewriteSignalSetOne() {
    SignalSetEntry* e = g_signalSetTable[1];
    // Speeds below 15 get aspect 0, the rest are rounded down to 15, 25, 35 and so on up to 65.
    // For v = 37, (37 - 15) / 10 is 2 in whole numbers, which gives 15 + 20 = 35. Entries from 75
    // up keep their aspect.
    for (int v = 0; v < 75; ++v) e[v].aspect = v < 15 ? 0 : 15 + (v - 15) / 10 * 10;
    // With a top entry outside the speed range the colours stay as they are; the aspects above
    // have been rewritten already.
    if (e[kSignalTopSpeed].aspect >= kSignalSpeeds) return;
    // Each run's lowest entry hands its colour down to the entries under it.
    bool carrying = false;
    int colour = 0;
    // Runs downwards because the colour comes from the higher entry. With the aspects set above,
    // entry 25 has aspect 25, so its colour goes to 24 down to 16; entry 15 keeps its own and
    // passes it to 14 down to 1.
    for (int v = kSignalTopSpeed; v >= 0; --v) {
        if (e[v].aspect == v) {
            carrying = true;
            colour = e[v].colour;
        } else if (e[v].aspect < v) {
            if (carrying) e[v].colour = colour;
        } else {
            // An aspect above its own speed breaks the run: this entry and those below keep their
            // colours until the next entry whose aspect equals its speed.
            carrying = false;
        }
    }
}

// ---- route lists -------------------------------------------------------------------------------

// Follows the next-rail links from c to the event's rail (or, for a branch, to any rail of its
// point) and lists the rails with a point on the way. False when the links never get there.
bool WalkToEvent(int c, int target, int branchPoint, std::vector<int>* points) {
    const int last = RailLast();
    // A path without a loop visits no rail twice, so more steps than there are rails means a loop,
    // and the walk gives up.
    for (int steps = 0; steps <= last; ++steps) {
        // Tested before the rail is listed, so the target itself is never in the list, while the
        // starting rail is if it has a point.
        if (c == target) return true;
        // A branch may be reached over another rail of the same point. The test for 0 keeps rails
        // without a point from matching each other.
        if (branchPoint != 0 && PointOfRail(c) == branchPoint) return true;
        if (!IsRailIndex(c)) return false;
        if (PointOfRail(c) != 0) points->push_back(c);
        c = AbsLink(g_rails[c].nextRail);
    }
    return false;
}

// Walks the rails from one event to the next and inserts the points found between them. Passages
// already present are not recognised, so a second run over the same list would insert them again.
void FixRouteList(Diagram& dg) {
    if (!dg.events) return;
    int length = DEventListLength(&dg);
    if (length <= 0) return;
    // The first event only supplies the starting rail; nothing is inserted before it.
    int c = dg.events[0].rail;
    int k = 1;
    while (k < length && dg.events[k].kind != DEV_END) {
        DEvent& e = dg.events[k];
        const int kind = e.kind;
        // Events of other kinds are stepped over and do not move the starting rail of the next
        // walk.
        if (kind == DEV_DEPARTURE || kind == DEV_ARRIVAL || kind == DEV_PASS || kind == DEV_POINT_BRANCH) {
            if (kind == DEV_PASS || kind == DEV_POINT_BRANCH) e.time = 0;
            // Rail and kind are copied out before the insertions, because these shift the events
            // and the reference e then no longer stands for this event.
            const int target = e.rail;
            const int branchPoint = kind == DEV_POINT_BRANCH ? PointOfRail(target) : 0;
            std::vector<int> points;
            // A walk that never reaches the event (links broken or in a loop) adds nothing.
            if (WalkToEvent(c, target, branchPoint, &points)) {
                for (int rail : points) {
                    // The address is taken anew for each insertion, and k moves along with the
                    // event. With the event at 3 and two points, the passages land at 3 and 4 and
                    // the event ends up at 5.
                    DEvent* at = InsertDEventAt(&dg, &dg.events[k]);
                    if (!at) break;
                    *at = DEvent{rail, 0, DEV_POINT_PASSAGE};
                    ++k;
                    ++length;
                }
            }
            // The next walk starts at this event even when the walk to it failed, so one broken
            // link costs only the passages of its own stretch.
            c = target;
            // After a branch the walk starts one rail further on, so the point of the branch is
            // not listed again as a passage through that rail.
            if (kind == DEV_POINT_BRANCH) c = IsRailIndex(c) ? AbsLink(g_rails[c].nextRail) : 0;
        }
        ++k;
    }
    // If the loop ran to the end of the list without meeting an end mark, the last event is looked
    // at instead; its time is cleared only if it is an end mark.
    const int end = k < length ? k : length - 1;
    if (dg.events[end].kind == DEV_END) dg.events[end].time = 0;
}

// ---- jumps -------------------------------------------------------------------------------------

void AppendGeneratedJump(int row, int x, int y) {
    char name[3];
    // The name is chosen before the new record counts as live, so leftovers in that record cannot
    // block a name.
    MakeUniqueJumpName(name);
    const int n = JumpLast() + 1;
    // Growing comes before the reference below is taken, as the table may move. The 15 extra
    // records save growing again for each mark.
    if (!g_jumps || n >= g_jumpCapacity) GrowJumpTable(n + 15);
    g_jumpCount = n;
    Jump& j = g_jumps[n];
    InitJump(&j);
    j.generated = 1;
    j.row1 = row;
    j.row2 = row + 1;
    j.x1 = j.x2 = x;
    j.y1 = j.y2 = y;
    plat::CopyText(j.name, name);
}

// The jump rail k of row r needs, if any: the joint rail j of k's track and the rail n of the next
// row it meets.
void ConsiderJump(int r, int k) {
    const Rail& rk = g_rails[k];
    const bool leftward = rk.drawX2 < rk.drawX1;
    // A rail whose two ends have the same x has no left or right direction and gets no mark.
    if (!leftward && !(rk.drawX1 < rk.drawX2)) return;
    int j = k;
    // Looks at the end with the larger x: that is end 1 with the next rail when end 1 lies further
    // right, otherwise end 2 with the previous rail.
    int n = AbsLink(leftward ? rk.nextRail : rk.prevRail);
    // Tests the raw link, not n, because n is 0 for an out-of-range link too; only a rail with no
    // link at all falls back on its twin.
    if ((leftward ? rk.nextRail : rk.prevRail) == 0 && IsRailIndex(rk.twinRail)) {
        j = rk.twinRail;
        n = AbsLink(leftward ? g_rails[j].prevRail : g_rails[j].nextRail);
    }
    if (!IsRailIndex(n) || g_rails[n].row != r + 1) return;
    const Rail& rj = g_rails[j];
    const Rail& rn = g_rails[n];
    int x, y;
    if (leftward) {
        if (rj.drawX1 != rn.drawX2 || rj.drawY1 != rn.drawY2) return;
        x = rj.drawX1, y = rj.drawY1;
    } else {
        if (rj.drawX2 != rn.drawX1 || rj.drawY2 != rn.drawY1) return;
        x = rj.drawX2, y = rj.drawY2;
    }
    // Several rails can meet at the same spot between two rows; they share one mark.
    if (FindGeneratedJump(r, x, y) == 0) AppendGeneratedJump(r, x, y);
}

}  // namespace

// ---- rail check --------------------------------------------------------------------------------

int CheckRailData(ViewManager& vm, void* window) {
    Progress("データチェック中");
    // Ignore counts as success for the caller, though the remaining rails and PRails are then not
    // tested.
    auto finish = [&](Verdict v) {
        if (v == Verdict::kAbort) {
            vm.RequestFreeAll();
            return 0;
        }
        return 1;
    };
    for (int i = 1; i <= RailLast(); ++i) {
        Verdict v = CheckOneRail(window, i);
        if (v != Verdict::kGoOn) return finish(v);
    }
    for (int p = 1; p <= PRailLast(); ++p) {
        Verdict v = CheckOnePRail(window, p);
        if (v != Verdict::kGoOn) return finish(v);
    }
    return 1;
}

// ---- repairs of older data ---------------------------------------------------------------------

int RepairOldMap(void* window) {
    if (g_wdiaMode) return 1;
    const char* kFixCaption = "自動修正確認";
    if (g_mapCode == 5 && g_mapSetting.SignalVersion == 1121 &&
        Ask(window,
            "信号バージョンが古いため、順序制御が正しく動作しません。\n\n信号バージョンを自動修正します。\n"
            "よろしいですか？\n",
            kFixCaption) == plat::IDYES)
        g_mapSetting.SignalVersion = 1126;

    for (int d = 1; d <= DiagramLast(); ++d) {
        Diagram& dg = g_diagrams[d];
        // A pattern template must not have a pattern applied to itself; this is cleared without a
        // question.
        if (dg.patternTemplate != 0 && dg.appliedPattern != 0) dg.appliedPattern = 0;
    }

    // Without any series the repair value 1 would name no record either, so the question is left
    // out.
    if (g_seriesCount > 0) {
        for (int v = 1; v <= VelocityLast(); ++v) {
            Velocity& vel = g_velocities[v];
            // With 40 series, a measuring series of 41 is reported and 40 is not.
            if (vel.measuringSeries <= g_seriesCount) continue;
            std::string text = plat::Format(
                "速度種別%sの計測用形式データがありません。\n使用中にエラーが発生する可能性があります\n\n"
                "該当する速度種別の形式設定を自動修正します。\nよろしいですか？\n",
                vel.shortName);
            if (Ask(window, text, kFixCaption) == plat::IDYES) vel.measuringSeries = 1;
        }
    }

    if (g_mapCode == 99999 && g_mapSetting.ViewDirec == 0) {
        if (Ask(window, "線路の方向表示設定が不正です。\n方向表示設定を自動修正します。\nよろしいですか？\n",
                kFixCaption) == plat::IDYES)
            g_mapSetting.ViewDirec = 1;
        // Asked even if the first question was answered No, but only on maps whose ViewDirec was 0
        // on entry.
        if (g_mapSetting.RightDown == 0 &&
            Ask(window,
                "→方向が「上り」になっています。\n→方向が「下り」に自動修正します。\nよろしいですか？\n",
                kFixCaption) == plat::IDYES)
            g_mapSetting.RightDown = 1;
        BuildRailDirectionNames();
    }
    return 1;
}

void UpgradeSeriesData() {
    bool shown = false;
    for (int i = 1; i <= SeriesLast(); ++i) {
        Series& s = g_series[i];
        if (s.dataVersion >= kVersionCoupling) continue;
        if (!shown) Progress("形式データバージョンアップ中");
        shown = true;
        char path[256];
        // A series whose file is not found stays as it is, including its old version number.
        if (!ScanSeriesFolder(i, path, 0, sizeof path)) continue;
        auto readInt = [&](const char* key, int dflt) {
            return plat::GetPrivateProfileInt("形式情報", key, dflt, path);
        };
        s.dataVersion = kSeriesDataVersion;
        const char* supplies[6] = {"NONELEC", "DC600V", "DC750V", "DC1500V", "AC20000V", "AC25000V"};
        // The order of the names is the index order of the electrification table: index 3 is
        // DC1500V.
        for (int k = 0; k < 6; ++k) s.electrification[k] = readInt(supplies[k], 0);
        s.gauge = readInt("軌間", 0);
        // The defaults apply when the file has no such key, so an older file still yields a usable
        // set of minimum, middle and maximum.
        s.turnaroundTime[0] = readInt("折返し時間最小値", 30);
        s.turnaroundTime[1] = readInt("折返し時間中間値", 60);
        s.turnaroundTime[2] = readInt("折返し時間最大値", 75);
        s.couplingTime[0] = readInt("併合時間最小値", 40);
        s.couplingTime[1] = readInt("併合時間中間値", 60);
        s.couplingTime[2] = readInt("併合時間最大値", 80);
        s.splittingTime[0] = readInt("分割時間最小値", 40);
        s.splittingTime[1] = readInt("分割時間中間値", 60);
        s.splittingTime[2] = readInt("分割時間最大値", 80);
    }
}

int ConvertSignalAspects(void* window) {
    if (g_wdiaMode) return 0;
    MapSetting& m = g_mapSetting;
    const char* refusal = nullptr;
    // Together the first two tests let versions 1000 to 1041 through.
    if (m.SignalVersion > 1041)
        refusal = "このマップは、信号現示変換処理は必要ありません。";
    else if (m.SignalVersion < 1000)
        refusal = "このマップは、バーションが古いため信号現示変換処理は出来ません。";
    else if (g_mapCode == 401)
        refusal = "このマップは、信号現示変換処理に対応していません。";
    if (refusal) {
        plat::MessageBox(window, refusal, "バージョンエラー", plat::MB_OK | plat::MB_ICONWARNING);
        return 0;
    }
    Progress("信号現示変換中");
    const int savedHandle = m.HandleATC;
    const int savedSpare = m.BreakSpareDist;
    const int64_t rate = g_loadCheckHooks.defaultBrakeRate ? g_loadCheckHooks.defaultBrakeRate() : 0;
    // Calculated in 64 bits, as the products could overflow an int. A rate of 4096 (4 km/h/s)
    // gives (20480 - 490) * 20 / 1024 = 390, and HandleATC is only ever lowered to it, not raised.
    const int64_t handle = ((rate * 5 - 490) * 20) / 1024;
    if (handle < m.HandleATC) m.HandleATC = static_cast<int>(std::max<int64_t>(handle, INT32_MIN));
    m.BreakSpareDist -= 5;
    MainWindowBase* shell = ShellWindow();
    // The dialog receives the live settings with the two proposals already in them, which is why
    // the old values were saved first. Without a main window this counts as not confirmed.
    const bool confirmed = shell && shell->SafetyDeviceDialog(window, &m) == 1;
    if (!confirmed) {
        m.HandleATC = savedHandle;
        m.BreakSpareDist = savedSpare;
        return 0;
    }
    // Set only after the confirmation; from then on the version test above refuses a second
    // conversion.
    m.SignalVersion = 1042;
    if (RewritesSignalSetOne(g_mapCode)) RewriteSignalSetOne();
    if (g_recalcTrainPerformanceHook) g_recalcTrainPerformanceHook();
    return 1;
}

void SyncUnitDiagrams() {
    std::vector<char> seen;
    for (int t = 1; t <= TrainLast(); ++t) {
        const int first = g_trains[t].firstUnit;
        if (!IsUnitIndex(first)) continue;
        g_units[first].diagram = g_trains[t].diagram;
        // Cleared for each train and indexed by unit number, hence one entry more than the last
        // unit.
        seen.assign(static_cast<std::size_t>(UnitLast()) + 1, 0);
        seen[first] = 1;
        int prev = first;
        // A chain that loops back ends where it was entered before.
        for (int u = g_units[first].nextUnit; IsUnitIndex(u) && !seen[u]; u = g_units[u].nextUnit) {
            seen[u] = 1;
            // Each copy is made from the diagram of the unit in front: with train diagram 8, the
            // first unit gets 8, the second a copy of 8 and the third a copy of that copy.
            const int copy = DuplicateCoupledDiagram(g_units[prev].diagram);
            g_units[u].diagram = copy;
            prev = u;
        }
    }
    RecomputeDiagramUnits();
}

void DeleteTemporaryDias(void* window) {
    // Collected before the question, so that no box appears when there is nothing to delete.
    std::vector<int> temporary;
    for (int d = 1; d <= DiagramLast(); ++d) {
        const Diagram& dg = g_diagrams[d];
        if (dg.direction != 0 && dg.patternTemplate == 0 && dg.editLink >= 0 && dg.unit == 0)
            temporary.push_back(d);
    }
    if (temporary.empty()) return;
    if (Ask(window,
            "臨時ダイヤがあります。削除しますか？\n削除をしない場合、データ変換に時間がかかったり、"
            "タイムアウトが発生することがあります。",
            "臨時ダイヤ削除確認") == plat::IDNO)
        return;
    for (int d : temporary) ClearDiagram(d);
}

void FixDiagramRouteLists() {
    for (int d = 1; d <= DiagramLast(); ++d)
        if (g_diagrams[d].direction != 0) FixRouteList(g_diagrams[d]);
}

// ---- jumps -------------------------------------------------------------------------------------

void RebuildJumps() {
    const int last = JumpLast();
    int keep = last;
    // Relies on hand-drawn marks standing before the generated ones. If record 13 of 20 is the
    // first generated one, 12 are kept and 13 to 20 are cleared.
    for (int j = 1; j <= last; ++j)
        if (g_jumps[j].generated != 0) {
            keep = j - 1;
            break;
        }
    for (int j = keep + 1; j <= last; ++j) InitJump(&g_jumps[j]);
    g_jumpCount = keep;

    // The rails of rows 1 .. count - 1 in row order, each track once (the rail with the higher
    // number stands for it).
    std::vector<std::pair<int, int>> byRow;
    for (int k = 1; k <= RailLast(); ++k) {
        const Rail& r = g_rails[k];
        // The last row has no row after it, so it is left out. Of twins 4 and 5 only 5 passes,
        // since its twin is lower; a rail without a twin has 0 there and passes too.
        if (r.row >= 1 && r.row < g_rowCount && r.twinRail < k) byRow.emplace_back(r.row, k);
    }
    // Sorted by row and then by rail number, so the same map gives its marks in the same order.
    std::sort(byRow.begin(), byRow.end());
    for (const auto& [row, k] : byRow) ConsiderJump(row, k);
    DeriveJumpLabels();
}

void DeriveJumpLabels() {
    for (int j = 1; j <= JumpLast(); ++j) {
        Jump& jp = g_jumps[j];
        // The name field may be full without a closing zero, so its length is limited to the
        // field.
        const std::string name(jp.name, strnlen(jp.name, sizeof jp.name));
        plat::CopyText(jp.label, name.c_str());
        std::string reversed;
        for (const char* p = name.c_str(); *p;) {
            // Moves whole characters, not bytes, so a two-byte character is not torn apart when
            // the order is reversed. "*A" becomes "A*".
            std::size_t len = plat::CharLength(p);
            reversed.insert(0, p, len);
            p += len;
        }
        plat::CopyText(jp.reversedLabel, reversed.c_str());
    }
}

int FindGeneratedJump(int row, int x, int y) {
    for (int j = 1; j <= JumpLast(); ++j) {
        const Jump& jp = g_jumps[j];
        if (jp.generated == 1 && jp.row1 == row && jp.row2 == row + 1 && jp.x1 == x && jp.y1 == y &&
            jp.x2 == x && jp.y2 == y)
            return j;
    }
    return 0;
}

int IsNameInUse(const char* name) {
    // A null name is treated as the empty name, which counts as in use when some key or jump name
    // is empty.
    const std::string_view wanted(name ? name : "");
    for (int p = 1; p <= PointLast(); ++p) {
        const char* key = g_points[p].key;
        if (std::string_view(key, strnlen(key, sizeof g_points[p].key)) == wanted) return 1;
    }
    for (int j = 1; j <= JumpLast(); ++j) {
        const char* n = g_jumps[j].name;
        if (std::string_view(n, strnlen(n, sizeof g_jumps[j].name)) == wanted) return 1;
    }
    return 0;
}

void MakeUniqueJumpName(char* out) {
    // The 7 signs give 7 * 26 = 182 names before the 676 pairs of letters are tried. Each
    // candidate is compared with the point keys as well as the jump names.
    static const char kFirst[] = {'*', '+', '#', '%', '&', '\\', '@'};
    char name[3] = {0, 0, 0};
    for (char first : kFirst)
        for (char second = 'A'; second <= 'Z'; ++second) {
            name[0] = first, name[1] = second;
            if (!IsNameInUse(name)) {
                std::memcpy(out, name, 3);
                return;
            }
        }
    for (char first = 'A'; first <= 'Z'; ++first)
        for (char second = 'A'; second <= 'Z'; ++second) {
            name[0] = first, name[1] = second;
            if (!IsNameInUse(name)) {
                std::memcpy(out, name, 3);
                return;
            }
        }
    out[0] = '\0';
}

void InstallLoadChecks() {
    DiaTableHooks& h = g_diaTableHooks;
    // The result is dropped here, whereas the aspect conversion below hands its 0 or 1 back to the
    // reader.
    h.repairOldMap = [](void* window) { RepairOldMap(window); };
    h.upgradeSeriesData = [] { UpgradeSeriesData(); };
    h.convertSignalAspects = [](void* window) { return ConvertSignalAspects(window); };
    h.syncUnitDiagrams = [] { SyncUnitDiagrams(); };
    h.deleteTemporaryDias = [](void* window) { DeleteTemporaryDias(window); };
    h.fixDiagramRouteLists = [] { FixDiagramRouteLists(); };
    h.rebuildJumps = [] { RebuildJumps(); };
    h.deriveJumpLabels = [] { DeriveJumpLabels(); };
}

}  // namespace storage
