#include "model/point.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/record_table.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/quiet_stretch.h"

Point* g_points = nullptr;
int g_pointCount = 0;
int g_pointCapacity = 0;
int g_maxPointNameLength = 0;

namespace {

int Abs(int v) { return v < 0 ? -v : v; }

int RailSlots(const Point& pt) {
    return pt.railCount < 0 ? 0 : (pt.railCount > kPointRails ? kPointRails : pt.railCount);
}
int PositionSlots(const Point& pt) {
    return pt.positions < 0 ? 0 : (pt.positions > kPointPositions ? kPointPositions : pt.positions);
}

}  // namespace

void RenumberPointLabelRows(int deleted, int lastRow) {
    for (int i = 0; g_points && i < g_pointCapacity; ++i) {
        int& r = g_points[i].labelRow;
        if (r > deleted && r <= lastRow) --r;
    }
}

namespace {

struct PointOps {
    static void Init(Point& p) {
        std::memset(&p, 0, sizeof p);
        InitPoint(&p);
    }
    static void Copy(Point& d, const Point& s) {
        CopyPointOrderList(&d, &s);
        CopyPoint(&d, &s);
    }
    static void Move(Point& d, Point& s) {
        Release(d);
        d = s;
        s.orderList = nullptr;
        s.orderCursor = nullptr;
        s.orderCapacity = 0;
    }
    static void Release(Point& p) {
        delete[] p.orderList;
        p.orderList = nullptr;
        p.orderCursor = nullptr;
        p.orderCapacity = 0;
    }
};
using PointTable = model::TableOps<Point, PointOps>;

// ---- order list internals ----

int Length(const Point& pt) {
    if (!pt.orderList) return 0;
    // Four entries a step up to the group holding the terminator (a rollback point measures
    // every list), then one by one.
    const PointOrder* const list = pt.orderList;
    const int capacity = pt.orderCapacity;
    int i = 0;
    while (i + 4 <= capacity && list[i].diagram != 0 && list[i + 1].diagram != 0 && list[i + 2].diagram != 0 &&
           list[i + 3].diagram != 0)
        i += 4;
    for (; i < capacity; ++i)
        if (list[i].diagram == 0) return i + 1;
    return capacity;
}

int CursorIndex(const Point& pt) {
    if (!pt.orderList || !pt.orderCursor) return 0;
    const long off = pt.orderCursor - pt.orderList;
    if (off < 0) return 0;
    return off >= pt.orderCapacity ? pt.orderCapacity - 1 : static_cast<int>(off);
}

// Makes room for `entries` entries keeping the list and the cursor offset.
void Reserve(Point& pt, int entries) {
    if (entries < 1) entries = 1;
    if (pt.orderList && pt.orderCapacity >= entries) return;
    int capacity = pt.orderCapacity * 2;
    if (capacity < entries) capacity = entries;
    PointOrder* fresh = new PointOrder[static_cast<std::size_t>(capacity)]();
    const int cursor = CursorIndex(pt);
    const int keep = Length(pt);
    if (pt.orderList) std::memcpy(fresh, pt.orderList, sizeof(PointOrder) * static_cast<std::size_t>(keep));
    delete[] pt.orderList;
    pt.orderList = fresh;
    pt.orderCapacity = capacity;
    pt.orderCursor = fresh + cursor;
}

// A list always holds its terminator; one is made when the point has none.
void EnsureList(Point& pt) {
    if (pt.orderList) return;
    Reserve(pt, 1);
    pt.orderList[0] = PointOrder{};
    pt.orderCursor = pt.orderList;
}

// Keeps the cursor on or before the terminator.
// The terminator is the first entry of diagram 0 (the last entry when there is none), so the
// cursor lies past it only when such an entry comes before the cursor: the entries from the
// cursor on are not looked at.
void ClampCursor(Point& pt) {
    if (!pt.orderList) return;
    const int cursor = CursorIndex(pt);
    for (int i = 0; i < cursor; ++i)
        if (pt.orderList[i].diagram == 0) {
            pt.orderCursor = pt.orderList + i;
            return;
        }
}

// ---- keys ----

std::string Folded(const char* s, std::size_t n) {
    std::string out(s, n);
    plat::ToLowerAscii(out);
    return out;
}

// Byte length of the first `chars` characters of s.
std::size_t PrefixBytes(const char* s, std::size_t chars) {
    std::size_t n = 0;
    for (std::size_t c = 0; c < chars && s[n]; ++c) n += plat::CharLength(s + n);
    return n;
}

}  // namespace

// ---- table family ----

void InitPoint(Point* p) {
    if (!p) return;
    // The list stays with the record (emptied); everything else is cleared.
    PointOrder* list = p->orderList;
    const int capacity = p->orderCapacity;
    std::memset(p, 0, sizeof *p);
    p->orderList = list;
    p->orderCapacity = capacity;
    if (list) {
        list[0] = PointOrder{};
        p->orderCursor = list;
    }
}

void AllocPointTable(int n) {
    PointTable::Alloc(g_points, g_pointCapacity, n);
}

void FreePointTable() { PointTable::Free(g_points, g_pointCapacity); }

namespace {

// The list pointers and capacity stay dst's; its cursor lands at src's entry offset.
template <class CopyFields>
void CopyKeepingList(Point* dst, const Point* src, CopyFields copy) {
    if (!dst || !src || dst == src) return;
    PointOrder* list = dst->orderList;
    const int capacity = dst->orderCapacity;
    const int cursor = CursorIndex(*src);
    copy();
    dst->orderList = list;
    dst->orderCapacity = capacity;
    dst->orderCursor = list ? list + cursor : nullptr;
    ClampCursor(*dst);
}

}  // namespace

void CopyPoint(Point* dst, const Point* src) {
    CopyKeepingList(dst, src, [&] { *dst = *src; });
}

void CopyPointWords(Point* dst, const Point* src) {
    static_assert(std::is_trivially_copyable<Point>::value, "a point is copied as bytes");
    CopyKeepingList(dst, src, [&] { std::memcpy(dst, src, offsetof(Point, rails)); });
}

// ---- keys ----

int CheckPointKeyUnique(int p, const char* key, const void* window) {
    if (!key || !*key || !g_points) return 1;
    const std::size_t keyChars = plat::CharCount(key);
    const std::string foldedKey = Folded(key, std::strlen(key));
    int other = 0;
    bool sameLength = false;
    // An existing key that the new one starts with would swallow the new key when typed.
    for (std::size_t i = 1; i <= keyChars && !other; ++i) {
        const std::string prefix = Folded(key, PrefixBytes(key, i));
        for (int q = 1; IsPointIndex(q); ++q) {
            if (q == p || g_points[q].key[0] == '\0') continue;
            if (Folded(g_points[q].key, std::strlen(g_points[q].key)) == prefix) {
                other = q;
                sameLength = i == keyChars;
                break;
            }
        }
    }
    // An existing key that starts with the new one could never be typed in full.
    for (int q = 1; !other && IsPointIndex(q); ++q) {
        if (q == p || g_points[q].key[0] == '\0') continue;
        const char* k = g_points[q].key;
        if (Folded(k, PrefixBytes(k, keyChars)) == foldedKey) other = q;
    }
    if (!other) return 1;
    if (window) {
        char text[256];
        if (sameLength)
            plat::CopyText(text, "このポイントキーは、既に設定されているため使用できません。\n");
        else
            plat::FormatText(text, sizeof text, "このポイントキーは、既に設定されている%sと重複するため使用できません。\n",
                             g_points[other].key);
        plat::MessageBox(const_cast<void*>(window), text, "ポイントキー設定エラー", plat::MB_OK);
    }
    return 0;
}

void UpdateMaxPointNameLength() {
    int longest = 0;
    for (int q = 1; IsPointIndex(q); ++q) {
        const int n = static_cast<int>(std::strlen(g_points[q].key));
        if (n > longest) longest = n;
    }
    g_maxPointNameLength = longest;
}

// ---- order lists ----

PointOrder* AllocPointOrderList(int p, int n) {
    if (!IsPointIndex(p)) return nullptr;
    Point& pt = g_points[p];
    if (!pt.orderList) Reserve(pt, n + 1);
    pt.orderList[0] = PointOrder{};
    pt.orderCursor = pt.orderList;
    return pt.orderCursor;
}

void FreePointOrderList(int p) {
    if (!g_points || p < 0 || p >= g_pointCapacity) return;
    PointOps::Release(g_points[p]);
}

void FreeAllPointOrderLists() {
    for (int p = 0; g_points && p < g_pointCapacity; ++p) PointOps::Release(g_points[p]);
}

void CompactPointOrderList(int p, int n) {
    if (!IsPointIndex(p)) return;
    Point& pt = g_points[p];
    const int cursor = CursorIndex(pt);
    const int pending = pt.orderList ? Length(pt) - cursor : 1;  // terminator included
    int capacity = n + 1;
    if (capacity < pending) capacity = pending;
    if (capacity < 1) capacity = 1;
    PointOrder* fresh = new PointOrder[static_cast<std::size_t>(capacity)]();
    if (pt.orderList) std::memcpy(fresh, pt.orderList + cursor, sizeof(PointOrder) * static_cast<std::size_t>(pending));
    delete[] pt.orderList;
    pt.orderList = fresh;
    pt.orderCapacity = capacity;
    pt.orderCursor = fresh;
}

void CopyPointOrderList(Point* dst, const Point* src) {
    if (!dst || !src || dst == src) return;
    const int cursor = CursorIndex(*dst);
    if (!src->orderList) {
        if (dst->orderList) {
            dst->orderList[0] = PointOrder{};
            dst->orderCursor = dst->orderList;
        }
        return;
    }
    const int n = Length(*src);
    Reserve(*dst, n);
    std::memcpy(dst->orderList, src->orderList, sizeof(PointOrder) * static_cast<std::size_t>(n));
    dst->orderList[n - 1].diagram = 0;  // a source without terminator still gives a closed list
    dst->orderCursor = dst->orderList + cursor;
    ClampCursor(*dst);
}

int PointOrderLength(const Point* p) { return p ? Length(*p) : 0; }

int PointOrderCursorIndex(const Point* p) { return p ? CursorIndex(*p) : 0; }

void OpenPointOrderSlot(int p, int pos) {
    if (!IsPointIndex(p)) return;
    Point& pt = g_points[p];
    EnsureList(pt);
    const int n = Length(pt);
    if (pos < 0 || pos >= n) return;
    Reserve(pt, n + 1);
    std::memmove(pt.orderList + pos + 1, pt.orderList + pos, sizeof(PointOrder) * static_cast<std::size_t>(n - pos));
}

void RemovePointOrderAt(int p, int pos) {
    if (!IsPointIndex(p)) return;
    Point& pt = g_points[p];
    if (!pt.orderList) return;
    const int n = Length(pt);
    if (pos < 0 || pos >= n - 1) return;  // the terminator stays
    std::memmove(pt.orderList + pos, pt.orderList + pos + 1, sizeof(PointOrder) * static_cast<std::size_t>(n - 1 - pos));
    ClampCursor(pt);
}

void MovePointOrderEntry(int p, int to, int from) {
    if (!IsPointIndex(p)) return;
    Point& pt = g_points[p];
    if (!pt.orderList) return;
    const int last = Length(pt) - 1;  // terminator
    if (to < 0 || from < 0 || to >= last || from >= last || to == from) return;
    const PointOrder moved = pt.orderList[from];
    if (from > to)
        std::memmove(pt.orderList + to + 1, pt.orderList + to, sizeof(PointOrder) * static_cast<std::size_t>(from - to));
    else
        std::memmove(pt.orderList + from, pt.orderList + from + 1, sizeof(PointOrder) * static_cast<std::size_t>(to - from));
    pt.orderList[to] = moved;
}

void InsertPointOrderEntry(int p, int diagram, int rail, int time) {
    if (!IsPointIndex(p) || diagram == 0) return;
    Point& pt = g_points[p];
    EnsureList(pt);
    // One walk of the list finds both its terminator (the length) and the place of the entry:
    // the first entry from the cursor on, before the terminator, that is not earlier. The slot
    // there is opened as OpenPointOrderSlot opens it.
    const PointOrder* const list = pt.orderList;
    const int capacity = pt.orderCapacity;
    const int cursor = CursorIndex(pt);
    int n = capacity, place = -1;
    for (int i = 0; i < capacity; ++i) {
        if (list[i].diagram == 0) {
            n = i + 1;
            break;
        }
        if (place < 0 && i >= cursor && list[i].time >= time) place = i;
    }
    const int last = n - 1;
    const int pos = place >= 0 ? place : (cursor < last ? last : cursor);
    if (pos < n) {
        Reserve(pt, n + 1);
        std::memmove(pt.orderList + pos + 1, pt.orderList + pos, sizeof(PointOrder) * static_cast<std::size_t>(n - pos));
    }
    pt.orderList[pos] = PointOrder{diagram, rail, time};
}

void RemoveDiagramOrderEntry(int p, int diagram) {
    if (!IsPointIndex(p)) return;
    Point& pt = g_points[p];
    if (!pt.orderList) return;
    const int last = Length(pt) - 1;
    for (int i = 0; i < last; ++i) {
        if (pt.orderList[i].diagram != diagram) continue;
        const int cursor = CursorIndex(pt);
        RemovePointOrderAt(p, i);
        if (i < cursor) pt.orderCursor = pt.orderList + cursor - 1;
        return;
    }
}

int PassOutOfOrder(int pos, int p, int slot) {
    if (!IsPointIndex(p) || slot < 0 || slot >= kPointRequestSlots) return 1;
    Point& pt = g_points[p];
    if (pt.requestState[slot] != kRequestAsked) return 1;
    if (PointClaimant(p)) {
        plat::MessageBeep(plat::MB_OK);
        if (g_messageList) g_messageList->AddMessage("指定されたポイントは鎖錠中です。");
        return 1;
    }
    if (!pt.orderList) return 0;
    const int last = Length(pt) - 1;
    if (pos < 0 || pos >= last) return 0;
    int found = -1;
    for (int i = pos; i < last; ++i)
        if (pt.orderList[i].diagram == pt.requestDiagram[slot]) {
            found = i;
            break;
        }
    if (found < 0) return 0;
    for (int s = 0; s < kPointRequestSlots; ++s)
        if (pt.requestState[s] == kRequestSet || pt.requestState[s] == kRequestPassing) pt.requestState[s] = kRequestAsked;
    MovePointOrderEntry(p, pos, found);
    return 1;
}

// ---- passing orders of the diagrams ----

namespace {

bool DiagramInUse(int d) { return IsDiagramIndex(d) && g_diagrams[d].direction != 0 && g_diagrams[d].events; }

// Entries of d's list before its End (the End itself excluded), never past the allocation.
int EventsBeforeEnd(const Diagram& dg) {
    for (int i = 0; i < dg.eventCapacity; ++i)
        if (dg.events[i].kind == DEV_END) return i;
    return dg.eventCapacity;
}

bool IsPointPassage(int kind) { return kind == DEV_POINT_BRANCH || kind == DEV_POINT_PASSAGE; }

// The point whose connection holds the rail, 0 for plain track.
int PointOfRail(int rail) {
    if (!IsRailIndex(rail)) return 0;
    const int pr = g_rails[rail].pRail;
    if (!IsPRailIndex(pr)) return 0;
    const int p = g_pRails[pr].point;
    return IsPointIndex(p) ? p : 0;
}

const char* RailName(int rail) {
    if (!IsRailIndex(rail)) return "";
    return g_rails[rail].displayName ? g_rails[rail].displayName : g_rails[rail].name;
}

// Index of e in d's list, -1 when e is not one of its entries before the End.
int EventIndex(const Diagram& dg, const DEvent* e) {
    if (!e || e < dg.events) return -1;
    const long i = e - dg.events;
    return i < EventsBeforeEnd(dg) ? static_cast<int>(i) : -1;
}

// Visits the events of d from index `from` up to its End.
template <class F>
void ForEachEvent(int d, int from, F f) {
    const Diagram& dg = g_diagrams[d];
    const int n = EventsBeforeEnd(dg);
    for (int i = from < 0 ? 0 : from; i < n; ++i) f(dg.events[i]);
}

// The diagrams a unit runs after d, each as the front diagram of its coupled group.
template <class F>
void ForEachFollowingDiagram(int d, F f) {
    std::vector<char> seen(static_cast<std::size_t>(g_diagramCount) + 1, 0);
    if (IsDiagramIndex(d)) seen[static_cast<std::size_t>(d)] = 1;
    for (int n = IsDiagramIndex(d) ? g_diagrams[d].nextDiagram : 0; IsDiagramIndex(n); n = g_diagrams[n].nextDiagram) {
        if (seen[static_cast<std::size_t>(n)]) break;  // an operation that runs in a circle
        seen[static_cast<std::size_t>(n)] = 1;
        const int front = FrontmostCoupledDiagram(n);
        if (DiagramInUse(front)) f(front);
    }
}

}  // namespace

namespace {

// PointPassTime of dg's event at index `at` (-1: not one of its entries before the End), with
// stopTime(rail, dType, velocity) giving LookupStopTimeFor's standard stop time at a rail.
template <class StopTimeAt>
int PassTimeAt(const Diagram& dg, const DEvent* e, int at, const StopTimeAt& stopTime) {
    const int yard = IsRailIndex(e->rail) ? g_rails[e->rail].yardTarget : 0;
    if (at < 0 || !(g_mapSetting.UseArea && g_mapSetting.AreaOrder) || yard == 0) return e->time;
    auto atYardPlatform = [yard](const DEvent& ev) { return IsRailIndex(ev.rail) && g_rails[ev.rail].target == yard; };
    for (int i = at - 1; i >= 0; --i)
        if (atYardPlatform(dg.events[i])) return dg.events[i].time;
    const int n = EventsBeforeEnd(dg);
    for (int i = at + 1; i < n; ++i) {
        const DEvent& ev = dg.events[i];
        if (!atYardPlatform(ev)) continue;
        if (ev.kind == DEV_DEPARTURE || ev.kind == DEV_OPERATIONAL_STOP)
            return ev.time - stopTime(ev.rail, dg.dType, dg.velocity);
        return ev.time;
    }
    return e->time;
}

}  // namespace

int PointPassTime(int d, const DEvent* e) {
    if (!e) return 0;
    if (!DiagramInUse(d)) return e->time;
    const Diagram& dg = g_diagrams[d];
    auto stopTime = [](int rail, int dType, int velocity) {
        return LookupStopTimeFor(g_stopTimes, 0, rail, 0, dType, velocity);
    };
    return PassTimeAt(dg, e, EventIndex(dg, e), stopTime);
}

namespace {

// The message for a passage of d over `rail` that has no time.
void ReportMissingPassTime(const Diagram& dg, int rail) {
    char text[kMessageTextSize];
    const char* type = (dg.dType >= 0 && dg.dType < kDTypeSlots) ? g_dTypes[dg.dType].name : "";
    plat::FormatText(text, sizeof text, "%s（%s %s）のダイヤは%sの通過時間が設定されていません。", dg.trainNumber, type,
                     dg.destText, RailName(rail));
    if (g_messageList) g_messageList->AddMessage(text);
}

}  // namespace

int BuildPointOrders(int p, int d) {
    if (!IsPointIndex(p) || !DiagramInUse(d)) return 1;
    const Diagram& dg = g_diagrams[d];
    int ok = 1;
    // One walk up to the End (never past the allocation), as ForEachEvent visits them.
    // PointOfRail(rail) == p with the table bounds read once: p is a point.
    const Rail* const rails = g_rails;
    const PRail* const pRails = g_pRails;
    const int railCount = g_railCount, pRailCount = g_pRailCount;
    auto atPoint = [&](int rail) {
        if (!rails || rail < 1 || rail > railCount) return false;
        const int pr = rails[rail].pRail;
        return pRails && pr >= 1 && pr <= pRailCount && pRails[pr].point == p;
    };
    const DEvent* const events = dg.events;
    for (int i = 0; i < dg.eventCapacity && events[i].kind != DEV_END; ++i) {
        const DEvent& e = events[i];
        if (!IsPointPassage(e.kind) || !atPoint(e.rail)) continue;
        const int t = PointPassTime(d, &e);
        if (t == 0) {
            ReportMissingPassTime(dg, e.rail);
            ok = 0;
            continue;
        }
        InsertPointOrderEntry(p, d, e.rail, t);
    }
    return ok;
}

int BuildAllPointOrders(const std::vector<int>& diagrams, const std::function<void(int, int)>& beginPoint) {
    // Every passage of the diagrams, in diagram and event order, then grouped by point (a
    // counting sort keeps that order within each point): one reading of the events instead of
    // one per point.
    struct Passage {
        int diagram, event;
    };
    const int points = IsPointIndex(1) ? g_pointCount : 0;
    std::vector<int> pointOf;
    std::vector<Passage> found;
    for (int d : diagrams) {
        if (!DiagramInUse(d)) continue;
        const Diagram& dg = g_diagrams[d];
        for (int i = 0; i < dg.eventCapacity && dg.events[i].kind != DEV_END; ++i) {
            const DEvent& e = dg.events[i];
            if (!IsPointPassage(e.kind)) continue;
            const int p = PointOfRail(e.rail);
            if (p < 1 || p > points) continue;
            pointOf.push_back(p);
            found.push_back({d, i});
        }
    }
    std::vector<int> first(static_cast<std::size_t>(points) + 2, 0);
    for (int p : pointOf) ++first[static_cast<std::size_t>(p) + 1];
    for (int p = 1; p <= points + 1; ++p) first[static_cast<std::size_t>(p)] += first[static_cast<std::size_t>(p) - 1];
    std::vector<Passage> byPoint(found.size());
    {
        std::vector<int> next(first.begin(), first.end() - 1);
        for (std::size_t k = 0; k < found.size(); ++k) byPoint[static_cast<std::size_t>(next[static_cast<std::size_t>(pointOf[k])]++)] = found[k];
    }

    // A point's list starts empty with its cursor at the start, where each insertion goes before
    // the first entry that is not earlier: the list ends up ordered by time, an entry of equal
    // time before those inserted ahead of it. The entries are laid so at once, with the list
    // grown as the insertions one by one would grow it.
    struct Entry {
        int time, seq;
        PointOrder order;
    };
    std::vector<Entry> entries;
    bool built = true;
    // Every passage of the line may ask the stop time at its yard's platform: through an index,
    // made at the first, not a walk of the line's stop times each. Nothing here writes them.
    std::unique_ptr<StopTimeIndex> stopTimes;
    auto stopTime = [&stopTimes](int rail, int dType, int velocity) {
        if (!stopTimes) stopTimes = std::make_unique<StopTimeIndex>(g_stopTimes);
        return stopTimes->LookupFor(0, rail, 0, dType, velocity);
    };
    for (int p = 1; IsPointIndex(p); ++p) {
        const int passages = p <= points ? first[static_cast<std::size_t>(p) + 1] - first[static_cast<std::size_t>(p)] : 0;
        if (beginPoint) beginPoint(p, passages);
        if (!built || p > points) continue;
        entries.clear();
        int current = 0;
        bool currentOk = true;
        for (int k = first[static_cast<std::size_t>(p)]; k < first[static_cast<std::size_t>(p) + 1]; ++k) {
            const Passage& at = byPoint[static_cast<std::size_t>(k)];
            if (at.diagram != current) {
                if (!currentOk) break;  // the diagrams after the first that failed are not read
                current = at.diagram;
            }
            const Diagram& dg = g_diagrams[at.diagram];
            const DEvent& e = dg.events[at.event];
            const int t = PassTimeAt(dg, &e, at.event, stopTime);  // at.event lies before the End
            if (t == 0) {
                ReportMissingPassTime(dg, e.rail);
                currentOk = false;
                continue;
            }
            entries.push_back({t, static_cast<int>(entries.size()), PointOrder{at.diagram, e.rail, t}});
        }
        if (!currentOk) built = false;
        if (entries.empty()) continue;
        Point& pt = g_points[p];
        EnsureList(pt);
        if (CursorIndex(pt) != 0 || Length(pt) != 1) {
            // Not a fresh list: insert one by one.
            for (const Entry& en : entries) InsertPointOrderEntry(p, en.order.diagram, en.order.rail, en.order.time);
            continue;
        }
        for (std::size_t m = 0; m < entries.size(); ++m) Reserve(pt, static_cast<int>(m) + 2);
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.time != b.time ? a.time < b.time : a.seq > b.seq; });
        for (std::size_t m = 0; m < entries.size(); ++m) pt.orderList[m] = entries[m].order;
        pt.orderList[entries.size()] = PointOrder{};
    }
    return built ? 1 : 0;
}

namespace {

void AddFrom(int d, int from) {
    int running = 0;
    ForEachEvent(d, from, [&](const DEvent& e) {
        const int t = PointPassTime(d, &e);
        if (t != 0 && t > running) running = t;
        if (!IsPointPassage(e.kind)) return;
        if (const int p = PointOfRail(e.rail)) InsertPointOrderEntry(p, d, e.rail, running);
    });
}

void RemoveFrom(int d, int from) {
    ForEachEvent(d, from, [&](const DEvent& e) {
        if (!IsPointPassage(e.kind)) return;
        if (const int p = PointOfRail(e.rail)) RemoveDiagramOrderEntry(p, d);
    });
}

// Index of events in d's list; the first entry when it is not one of them. At the End (a train
// that has run its diagram) nothing is left.
int StartIndex(int d, const DEvent* events) {
    const Diagram& dg = g_diagrams[d];
    const int end = EventsBeforeEnd(dg);
    if (events && end < dg.eventCapacity && events == dg.events + end) return end;
    const int i = EventIndex(dg, events);
    return i < 0 ? 0 : i;
}

}  // namespace

void AddDiagramToPointOrders(int d, const DEvent* events) {
    if (DiagramInUse(d)) AddFrom(d, StartIndex(d, events));
}

void AddTrainToPointOrders(int train) {
    if (!IsTrainIndex(train)) return;
    const Train& t = g_trains[train];
    if (!DiagramInUse(t.diagram)) return;
    AddFrom(t.diagram, StartIndex(t.diagram, t.event));
    ForEachFollowingDiagram(t.diagram, [](int d) { AddFrom(d, 0); });
}

void RemoveDiagramFromPointOrders(int d, const DEvent* events) {
    if (DiagramInUse(d)) RemoveFrom(d, StartIndex(d, events));
}

void RemoveChainFromPointOrders(int d) {
    if (!DiagramInUse(d)) return;
    RemoveFrom(d, 0);
    ForEachFollowingDiagram(d, [](int n) { RemoveFrom(n, 0); });
}

void FillPointPassTimes() {
    NoteDiagramsWritten();
    for (int d = 1; IsDiagramIndex(d); ++d) {
        if (!DiagramInUse(d)) continue;
        Diagram& dg = g_diagrams[d];
        const DEvent* stop = nullptr;
        const int n = EventsBeforeEnd(dg);
        for (int i = 0; i < n; ++i) {
            DEvent& e = dg.events[i];
            if (e.kind == DEV_DEPARTURE || e.kind == DEV_OPERATIONAL_STOP) {
                stop = &e;
                continue;
            }
            const bool timed = e.kind == DEV_PASS || IsPointPassage(e.kind);
            if (!timed || e.time != 0 || !stop) continue;
            e.time = stop->time + LookupRequireTime(stop->rail, e.rail, e.kind, dg.velocity);
        }
    }
}

void RebuildAllPointOrderLists() {
    for (int p = 1; IsPointIndex(p); ++p) CompactPointOrderList(p, g_diagramCount);
}

int PointClaimant(int p) {
    if (!IsPointIndex(p)) return 0;
    const Point& pt = g_points[p];
    for (int j = 0; j < RailSlots(pt); ++j) {
        const int r = pt.rails[j];
        if (IsRailIndex(r) && g_rails[r].claim > 0) return g_rails[r].claim;
    }
    return 0;
}

// ---- request slots ----

void AddPointRequest(int p, int train, int rail) {
    if (!IsPointIndex(p)) return;
    Point& pt = g_points[p];
    for (int s = 0; s < kPointRequestSlots; ++s)
        if (pt.requestState[s] != kRequestFree && pt.requestTrain[s] == train) return;
    for (int s = 0; s < kPointRequestSlots; ++s) {
        if (pt.requestState[s] != kRequestFree) continue;
        const bool known = IsTrainIndex(train);
        pt.requestDiagram[s] = known ? g_trains[train].diagram : 0;
        pt.requestTrain[s] = train;
        pt.requestRail[s] = rail;
        pt.requestState[s] = kRequestAsked;
        return;
    }
}

void RemovePointRequest(int p, int slot) {
    if (!IsPointIndex(p) || slot < 0 || slot >= kPointRequestSlots) return;
    Point& pt = g_points[p];
    // The seen marks move with their slots, so a slot looked at again keeps its own mark.
    for (int s = slot; s + 1 < kPointRequestSlots; ++s) {
        pt.requestDiagram[s] = pt.requestDiagram[s + 1];
        pt.requestTrain[s] = pt.requestTrain[s + 1];
        pt.requestRail[s] = pt.requestRail[s + 1];
        pt.requestState[s] = pt.requestState[s + 1];
        pt.slotSeen[s] = pt.slotSeen[s + 1];
    }
    const int last = kPointRequestSlots - 1;
    pt.requestDiagram[last] = 0;
    pt.requestTrain[last] = 0;
    pt.requestRail[last] = 0;
    pt.requestState[last] = kRequestFree;
    pt.slotSeen[last] = 0;
}

void RemoveTrainFromPoints(int train) {
    if (train == 0) return;
    for (int p = 1; IsPointIndex(p); ++p) {
        Point& pt = g_points[p];
        if (pt.turnTrain == train) pt.turnTrain = 0;
        if (pt.holder == train) {
            pt.holder = 0;
            pt.holderCopy = 0;
            pt.holderRail = 0;
        }
        for (int s = 0; s < kPointRequestSlots;) {
            if (pt.requestState[s] != kRequestFree && pt.requestTrain[s] == train)
                RemovePointRequest(p, s);
            else
                ++s;
        }
    }
}

// ---- positions ----

void SetPointPosition(int p, int position) {
    if (!IsPointIndex(p) || position < 0 || position >= kPointPositions) return;
    Point& pt = g_points[p];
    pt.position = position;
    for (int j = 0; j < RailSlots(pt); ++j) {
        const int r = pt.rails[j];
        if (!IsRailIndex(r)) continue;
        Rail& rail = g_rails[r];
        if (IsPRailIndex(rail.pRail)) g_pRails[rail.pRail].open = pt.passable[j][position];
        if (IsPRailIndex(rail.pRail)) g_connectionNotes.Note(rail.pRail);
        rail.nextRail = pt.nextLinks[j][position];
        rail.prevRail = pt.prevLinks[j][position];
        // The rails met now point back, so the links agree in both directions.
        if (IsRailIndex(rail.nextRail)) g_rails[rail.nextRail].prevRail = r;
        if (IsRailIndex(rail.prevRail)) g_rails[rail.prevRail].nextRail = r;
        for (const int w : {r, rail.nextRail, rail.prevRail}) if (IsRailIndex(w)) g_railNotes.Note(w);
    }
}

int PointSwitchesRail(int p, int rail) {
    if (!IsPointIndex(p)) return 0;
    const Point& pt = g_points[p];
    bool any = false;
    int first = 0;
    for (int j = 0; j < RailSlots(pt); ++j)
        for (int q = 0; q < PositionSlots(pt); ++q) {
            if (Abs(pt.prevLinks[j][q]) != rail) continue;
            const int next = Abs(pt.nextLinks[j][q]);
            if (!any) {
                any = true;
                first = next;
            } else if (next != first) {
                return 1;
            }
        }
    return 0;
}

int PointPositionEntrySet(int p, int rail) {
    if (!IsPointIndex(p)) return 0;
    const Point& pt = g_points[p];
    const int q = pt.normalPosition;
    if (q < 0 || q >= kPointPositions) return 0;
    for (int j = 0; j < RailSlots(pt); ++j)
        if (pt.rails[j] == rail) return pt.passable[j][q];
    return 0;
}
