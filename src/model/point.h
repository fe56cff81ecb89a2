// Points (a set of turnouts that change together), their passing order of diagrams and the
// request slots through which trains ask for them.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "model/record_table.h"

constexpr int kPointRails = 20;         // rail slots of a point
constexpr int kPointPositions = 20;     // positions of a point
constexpr int kPointRequestSlots = 5;
constexpr int kPointKeySize = 24;

// Control modes.
enum PointMode {
    kPointManual = 0,    // 手動
    kPointRestore = 1,   // 復位
    kPointRequest = 2,   // 要求
    kPointNotice = 3,    // 通知
    kPointOrder = 4,     // 順序
    kPointCombined = 5,  // 併用
};

// Request slot states.
enum PointRequestState {
    kRequestFree = 0,
    kRequestAsked = 1,
    kRequestSet = 2,      // the point was set for this request
    kRequestPassing = 3,  // the train is on the point
};

// One entry of a point's passing order; a list ends at an entry whose diagram is 0.
struct PointOrder {
    int diagram;
    int rail;
    int time;
};

// The point control visits every point each second: what it reads of all of them lies in the
// first line of an aligned record, the request slots in the next. The ways (rails, passable, next
// and previous links), which hardly ever change, close the record.
struct alignas(64) Point {
    int claimant;
    int occupant;
    int occupant1;  // one second ago
    int occupant2;  // two seconds ago
    int holder;
    int controlMode;
    int slotSeen[kPointRequestSlots];
    int requestState[kPointRequestSlots];
    int requestDiagram[kPointRequestSlots];
    int requestTrain[kPointRequestSlots];
    int requestRail[kPointRequestSlots];
    int turnTrain;
    int position;
    int positions;
    int railCount;
    int savedMode;
    int normalPosition;
    int holderCopy;
    int holderRail;
    int heldByNotice;
    int disruptionMark;
    int labelRow;
    int labelX;
    int labelY;
    int labelDisplayX;
    int labelDisplayY;
    int spare;
    int orderCapacity;  // entries allocated for orderList; travels with the list
    char key[kPointKeySize];
    PointOrder* orderList;    // owned
    PointOrder* orderCursor;  // next pending entry inside orderList
    int rails[kPointRails];
    int passable[kPointRails][kPointPositions];   // 1 when the rail's PRail is open in the position
    int nextLinks[kPointRails][kPointPositions];  // the rail's next link in the position (signed)
    int prevLinks[kPointRails][kPointPositions];
};
// The ways run from rails to the end of prevLinks.
constexpr std::size_t kPointWaysBytes = sizeof(int) * kPointRails * (1 + 3 * kPointPositions);

extern Point* g_points;
extern int g_pointCount;
extern int g_pointCapacity;
inline bool IsPointIndex(int p) { return model::IsLiveIndex(g_points, g_pointCount, p); }
extern int g_maxPointNameLength;

// ---- table family ----
void AllocPointTable(int n);
// Point label rows after row `deleted` of rows ..lastRow move up by one (a panel row was deleted).
void RenumberPointLabelRows(int deleted, int lastRow);
void FreePointTable();
// Copies every field and slot; dst's cursor lands at the same entry offset into dst's own list,
// whose entries CopyPointOrderList copies.
void CopyPoint(Point* dst, const Point* src);
// CopyPoint for the fields before the ways; dst's ways are left as they are.
void CopyPointWords(Point* dst, const Point* src);
void InitPoint(Point* p);

// ---- keys ----
// 1 when the key can be given to point p; else 0, after a message box when a window is given.
int CheckPointKeyUnique(int p, const char* key, const void* window);
void UpdateMaxPointNameLength();

// ---- order lists (positions are entry indices) ----
// Empties p's list (allocating room for n + 1 entries when it has none); returns the cursor.
PointOrder* AllocPointOrderList(int p, int n);
void FreePointOrderList(int p);
void FreeAllPointOrderLists();
// Keeps the entries from the cursor on in a new list; start = cursor = the new list.
void CompactPointOrderList(int p, int n);
void CopyPointOrderList(Point* dst, const Point* src);
// Entries up to and including the terminator (0 without a list).
int PointOrderLength(const Point* p);
int PointOrderCursorIndex(const Point* p);
void OpenPointOrderSlot(int p, int pos);
void RemovePointOrderAt(int p, int pos);
void MovePointOrderEntry(int p, int to, int from);
void InsertPointOrderEntry(int p, int diagram, int rail, int time);
void RemoveDiagramOrderEntry(int p, int diagram);
// The slot's diagram goes next: 1 handled (also when refused with a message), 0 not found.
int PassOutOfOrder(int pos, int p, int slot);

// ---- passing orders of the diagrams ----
struct DEvent;
// Time at which diagram d passes the point of its event e (inside a yard with area order: the
// time at the yard's platform).
int PointPassTime(int d, const DEvent* e);
// Inserts every passage of d over point p; 0 when a passage has no time (reported).
int BuildPointOrders(int p, int d);
// BuildPointOrders(p, d) for every point p in turn, each over `diagrams` in their order, stopping
// for good after the first diagram that fails (all of its passages over that point done and
// reported): the diagrams' events are read once for all points. beginPoint(p, passages), when
// given, runs for every point before its passages go in (also after a failure); passages is the
// number of point passages of `diagrams` over p, the most entries p's list is given here. 0 when
// one failed.
int BuildAllPointOrders(const std::vector<int>& diagrams, const std::function<void(int, int)>& beginPoint);
void AddDiagramToPointOrders(int d, const DEvent* events);
// The train's diagram from its current event, then the rest of its unit's operation.
void AddTrainToPointOrders(int train);
void RemoveDiagramFromPointOrders(int d, const DEvent* events);
void RemoveChainFromPointOrders(int d);
// Point passages and passes without a time get one from the last stop and the running times.
void FillPointPassTimes();
void RebuildAllPointOrderLists();

// The train whose claim lies on a rail of the point: the first positive claim among its rails, in
// slot order; 0 when none.
int PointClaimant(int p);

// ---- request slots ----
void AddPointRequest(int p, int train, int rail);
void RemovePointRequest(int p, int slot);
void RemoveTrainFromPoints(int train);

// ---- positions ----
void SetPointPosition(int p, int position);
int PointSwitchesRail(int p, int rail);
int PointPositionEntrySet(int p, int rail);
