// The column tables of the snapshot rows. Every integer is written "%d", every double "%lf",
// every text "%s", each followed by a comma. A reference column names the table of the dia
// sections it refers to; the reference check applies the same rules to it.
#include "storage/snapshot_columns.h"

#include <cstring>

#include "model/dia_type.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "storage/accident_sections.h"
#include "storage/map_sections.h"
#include "storage/snapshot_arrays.h"
#include "storage/timetable_sections.h"
#include "storage/train_sections.h"

namespace snapshot_text {

namespace {

using storage::Column;
using storage::CustomIntCol;
using storage::DoubleCol;
using storage::IntAtCol;
using storage::IntCol;
using storage::TextCol;
using namespace storage;  // the reference targets

// ---- diagrams ----

const Column kDiagram[] = {
    IntCol<&Diagram::direction>("direction", "%d"),
    IntCol<&Diagram::destTarget>("destTarget", "%d").Ref(kDestTargetRef),
    IntCol<&Diagram::reserved2>("reserved2", "%d"),
    IntCol<&Diagram::reserved3>("reserved3", "%d"),
    IntCol<&Diagram::serialOrder>("serialOrder", "%d"),
    IntCol<&Diagram::nextDiagram>("nextDiagram", "%d").Ref(kDiagramRef),
    IntCol<&Diagram::crew>("crew", "%d"),
    IntCol<&Diagram::dType>("dType", "%d").Ref(kDTypeSlotRef),
    IntCol<&Diagram::patternTemplate>("patternTemplate", "%d").Ref(kDPatternSlotRef),
    IntCol<&Diagram::appliedPattern>("appliedPattern", "%d").Ref(kDPatternSlotRef),
    IntCol<&Diagram::patternChanged>("patternChanged", "%d"),
    IntCol<&Diagram::velocity>("velocity", "%d").Ref(kVelocitySlotRef),
    IntCol<&Diagram::reserved12>("reserved12", "%d"),
    IntCol<&Diagram::coupledApplyAll>("coupledApplyAll", "%d"),
    IntCol<&Diagram::frontCoupled>("frontCoupled", "%d").Ref(kDiagramRef),
    IntCol<&Diagram::rearCoupled>("rearCoupled", "%d").Ref(kDiagramRef),
    IntCol<&Diagram::reserved16>("reserved16", "%d"),
    IntCol<&Diagram::carNumber>("carNumber", "%d"),
    TextCol<&Diagram::trainNumber>("trainNumber"),
    TextCol<&Diagram::destText>("destText"),
    TextCol<&Diagram::nickname>("nickname"),
    TextCol<&Diagram::remarks>("remarks"),
    IntCol<&Diagram::unit>("unit", "%d").Ref(kUnitRef),
    IntCol<&Diagram::editLink>("editLink", "%d"),
    IntCol<&Diagram::editMark>("editMark", "%d").Since(kFullRows),
    IntCol<&Diagram::sourceDiagram>("sourceDiagram", "%d").Since(kFullRows).Ref(kDiagramRef),
    IntCol<&Diagram::editSpare>("editSpare", "%d"),
    IntCol<&Diagram::splitFrom>("splitFrom", "%d").Ref(kDiagramRef),
    IntCol<&Diagram::splitRear>("splitRear", "%d").Ref(kDiagramRef),
    IntCol<&Diagram::coupleOnto>("coupleOnto", "%d").Ref(kDiagramRef),
    IntCol<&Diagram::coupleRear>("coupleRear", "%d").Ref(kDiagramRef),
    IntCol<&Diagram::firstTime>("firstTime", "%d"),
    IntCol<&Diagram::lastTime>("lastTime", "%d"),
    IntCol<&Diagram::meanTime>("meanTime", "%d"),
    IntCol<&Diagram::sortTime>("sortTime", "%d"),
    IntAtCol<&Diagram::searchWords, 0>("searchWords[0]", "%d"),
    IntAtCol<&Diagram::searchWords, 1>("searchWords[1]", "%d"),
    IntAtCol<&Diagram::searchWords, 2>("searchWords[2]", "%d"),
    IntAtCol<&Diagram::searchWords, 3>("searchWords[3]", "%d"),
    IntAtCol<&Diagram::searchWords, 4>("searchWords[4]", "%d"),
    IntAtCol<&Diagram::searchWords, 5>("searchWords[5]", "%d"),
};

// Events are laid by the Io's Events, and LayDiagrams asks for them only when the diagram's
// direction is not 0. A diagram with direction 0 has its kDiagram row and nothing after it. The
// order of the columns here is the order of the fields in the text.
const Column kEvent[] = {
    IntCol<&DEvent::rail>("rail", "%d").Ref(kRailRef),
    IntCol<&DEvent::time>("time", "%d"),
    IntCol<&DEvent::kind>("kind", "%d"),
};

// ---- trains ----

const Column kTrain[] = {
    IntCol<&Train::diagram>("diagram", "%d").Ref(kDiagramSignedRef),
    IntCol<&Train::headRail>("headRail", "%d").Ref(kRailRef),
    IntCol<&Train::firstUnit>("firstUnit", "%d").Ref(kUnitRef),
    TextCol<&Train::name>("name"),
    IntCol<&Train::eventIndex>("eventIndex", "%d"),
    IntCol<&Train::delay>("delay", "%d"),
    IntCol<&Train::startRail>("startRail", "%d").Ref(kRailRef),
    IntCol<&Train::stopRail>("stopRail", "%d").Ref(kRailRef),
    IntCol<&Train::stopDistance>("stopDistance", "%d"),
    IntCol<&Train::stopDistanceFine>("stopDistanceFine", "%d"),
    IntCol<&Train::signalDistanceFine>("signalDistanceFine", "%d"),
    IntCol<&Train::clearRun>("clearRun", "%d"),
    IntCol<&Train::cabSpeed>("cabSpeed", "%d"),
    IntCol<&Train::prevCabSpeed>("prevCabSpeed", "%d"),
    IntCol<&Train::cabSpeedValid>("cabSpeedValid", "%d"),
    IntCol<&Train::guidance>("guidance", "%d"),
    IntCol<&Train::speed>("speed", "%d"),
    IntCol<&Train::speedFine>("speedFine", "%d"),
    IntCol<&Train::prevSpeedFine>("prevSpeedFine", "%d"),
    IntCol<&Train::headPosition>("headPosition", "%d"),
    IntCol<&Train::headPositionFine>("headPositionFine", "%d"),
    IntCol<&Train::odometer>("odometer", "%d"),
    IntCol<&Train::direction>("direction", "%d"),
    IntCol<&Train::state>("state", "%d"),
    IntCol<&Train::stateTime>("stateTime", "%d"),
    IntCol<&Train::warningSeconds>("warningSeconds", "%d"),
    IntCol<&Train::unitAccident>("unitAccident", "%d").Ref(kUnitListRef),
    IntCol<&Train::noticeClear>("noticeClear", "%d"),
    IntCol<&Train::order>("order", "%d"),
    IntCol<&Train::suspendTarget>("suspendTarget", "%d").Ref(kTargetRef),
    IntCol<&Train::departureOrder>("departureOrder", "%d"),
    IntCol<&Train::neededLever>("neededLever", "%d").Ref(kRouteLeverRef),
    IntCol<&Train::routeCheckTime>("routeCheckTime", "%d"),
    IntCol<&Train::departureOffset>("departureOffset", "%d"),
    IntCol<&Train::stopTime>("stopTime", "%d"),
    IntCol<&Train::departureTime>("departureTime", "%d"),
    IntCol<&Train::reserved1>("reserved1", "%d"),
    IntCol<&Train::onBoard>("onBoard", "%d"),
    IntCol<&Train::loadPercent>("loadPercent", "%d"),
    IntCol<&Train::carCount>("carCount", "%d"),
    IntCol<&Train::consistLength>("consistLength", "%d"),
    IntCol<&Train::doorCount>("doorCount", "%d"),
    IntCol<&Train::doorWidth>("doorWidth", "%d"),
    IntCol<&Train::capacity>("capacity", "%d"),
    IntCol<&Train::maxLoadPercent>("maxLoadPercent", "%d"),
    IntCol<&Train::maxSpeed>("maxSpeed", "%d"),
    IntAtCol<&Train::electrification, 0>("electrification[0]", "%d"),
    IntAtCol<&Train::electrification, 1>("electrification[1]", "%d"),
    IntAtCol<&Train::electrification, 2>("electrification[2]", "%d"),
    IntAtCol<&Train::electrification, 3>("electrification[3]", "%d"),
    IntAtCol<&Train::electrification, 4>("electrification[4]", "%d"),
    IntAtCol<&Train::electrification, 5>("electrification[5]", "%d"),
    IntCol<&Train::gauge>("gauge", "%d"),
    IntAtCol<&Train::reverseTime, 0>("reverseTime[0]", "%d"),
    IntAtCol<&Train::reverseTime, 1>("reverseTime[1]", "%d"),
    IntAtCol<&Train::reverseTime, 2>("reverseTime[2]", "%d"),
    IntAtCol<&Train::coupleTime, 0>("coupleTime[0]", "%d"),
    IntAtCol<&Train::coupleTime, 1>("coupleTime[1]", "%d"),
    IntAtCol<&Train::coupleTime, 2>("coupleTime[2]", "%d"),
    IntAtCol<&Train::splitTime, 0>("splitTime[0]", "%d"),
    IntAtCol<&Train::splitTime, 1>("splitTime[1]", "%d"),
    IntAtCol<&Train::splitTime, 2>("splitTime[2]", "%d"),
    IntCol<&Train::acceleration>("acceleration", "%d"),
    IntAtCol<&Train::serviceBrake, 0>("serviceBrake[0]", "%d"),
    IntAtCol<&Train::serviceBrake, 1>("serviceBrake[1]", "%d"),
    IntAtCol<&Train::serviceBrake, 2>("serviceBrake[2]", "%d"),
    IntCol<&Train::atcBrake>("atcBrake", "%d"),
    IntCol<&Train::emergencyBrake>("emergencyBrake", "%d"),
    IntCol<&Train::characteristic>("characteristic", "%d"),
    IntCol<&Train::accelScaleDenominator>("accelScaleDenominator", "%d"),
    IntCol<&Train::accelScaleNumerator>("accelScaleNumerator", "%d"),
    DoubleCol<&Train::inertia>("inertia", "%lf"),
    DoubleCol<&Train::resistanceA>("resistanceA", "%lf"),
    DoubleCol<&Train::resistanceB>("resistanceB", "%lf"),
    DoubleCol<&Train::resistanceC>("resistanceC", "%lf"),
    DoubleCol<&Train::resistanceD>("resistanceD", "%lf"),
    DoubleCol<&Train::curveResistance>("curveResistance", "%lf"),
    IntAtCol<&Train::reserved3, 0>("reserved3[0]", "%d"),
    IntAtCol<&Train::reserved3, 1>("reserved3[1]", "%d"),
    IntAtCol<&Train::reserved3, 2>("reserved3[2]", "%d"),
    IntAtCol<&Train::reserved3, 3>("reserved3[3]", "%d"),
    IntAtCol<&Train::reserved3, 4>("reserved3[4]", "%d"),
    IntAtCol<&Train::reserved3, 5>("reserved3[5]", "%d"),
    TextCol<&Train::displayName>("displayName"),
};

// Entry k of a per-station array of a train: on board per destination, then per group.
int* TrainArray(const TrainEntry& e, int g) {
    // The entry is const but the train it points to is not, so the getter and the setter can share
    // this lookup.
    Train& t = *e.train;
    // The bound is the train's own slot count: with stationSlots 5, k 0 to 4 has a place and k 5
    // gives null. TrainPassengersKey stops at the same bound, so the two must change together, or
    // kept text could differ from text laid afresh.
    if (e.k < 0 || e.k >= t.stationSlots) return nullptr;
    // A group of -1 picks the per-destination array, and 0 to 3 pick one of the group arrays. The
    // pointer handed back may itself be null when the train lacks that array, so callers test the
    // result once for both cases.
    return g < 0 ? t.stationPassengers : t.groupPassengers[g];
}
// The group is a template argument because a column stores a plain function pointer, which has no
// room for an extra value. Each group therefore gets a getter of its own.
template <int G>
int GetTrainEntry(const void* r) {
    const TrainEntry& e = *static_cast<const TrainEntry*>(r);
    const int* a = TrainArray(e, G);
    // A missing array or an entry out of range is written as 0, so the line keeps its full number
    // of fields whatever the train holds.
    return a ? a[e.k] : 0;
}
template <int G>
void SetTrainEntry(void* r, int v) {
    const TrainEntry& e = *static_cast<const TrainEntry*>(r);
    // The counterpart of the 0 written by the getter: a value without a place is dropped. The
    // field has still been taken from the line, so the fields after it stay in step.
    if (int* a = TrainArray(e, G)) a[e.k] = v;
}

// LayTrains puts these rows for stations 1 to n on one line, all columns of a station before the
// next station. With 2 stations that is 10 numbers in full rows, but 2 in rows older than
// kFullRows, which have just the first column.
const Column kTrainEntry[] = {
    CustomIntCol("stationPassengers", "%d", &GetTrainEntry<-1>, &SetTrainEntry<-1>),
    CustomIntCol("groupPassengers[0]", "%d", &GetTrainEntry<0>, &SetTrainEntry<0>).Since(kFullRows),
    CustomIntCol("groupPassengers[1]", "%d", &GetTrainEntry<1>, &SetTrainEntry<1>).Since(kFullRows),
    CustomIntCol("groupPassengers[2]", "%d", &GetTrainEntry<2>, &SetTrainEntry<2>).Since(kFullRows),
    CustomIntCol("groupPassengers[3]", "%d", &GetTrainEntry<3>, &SetTrainEntry<3>).Since(kFullRows),
};
// The group columns are spelled out by hand, so this stops the build when the number of groups
// changes. A group added then needs a column above, with the data version that first writes it.
static_assert(kPassengerGroups == 4, "four group columns");

// ---- units ----

const Column kUnit[] = {
    IntCol<&Unit::diagram>("diagram", "%d").Ref(kDiagramRef),
    IntCol<&Unit::train>("train", "%d").Ref(kTrainRef),
    IntCol<&Unit::prevUnit>("prevUnit", "%d").Ref(kUnitRef),
    IntCol<&Unit::nextUnit>("nextUnit", "%d").Ref(kUnitRef),
    IntCol<&Unit::series>("series", "%d").Ref(kSeriesRef),
    TextCol<&Unit::name>("name"),
    IntCol<&Unit::reserved>("reserved", "%d"),
};

// LayRecords may keep the text of these rows on the strength of the records' own bytes, so a
// column here must read nothing outside its RunRecord. The index given with each row is that of
// the unit, not of the record within the unit.
const Column kRunRecord[] = {
    IntCol<&RunRecord::diagram>("diagram", "%d").Ref(kDiagramRef),
    IntCol<&RunRecord::kind>("kind", "%d"),
    IntCol<&RunRecord::rail>("rail", "%d").Ref(kRailRef),
    IntCol<&RunRecord::load>("load", "%d"),
    IntCol<&RunRecord::scheduled>("scheduled", "%d"),
    IntCol<&RunRecord::actual>("actual", "%d"),
};

// ---- points ----

const Column kPointOrder[] = {
    IntCol<&PointOrder::diagram>("diagram", "%d").Ref(kDiagramRef),
    IntCol<&PointOrder::rail>("rail", "%d").Ref(kRailRef),
    IntCol<&PointOrder::time>("time", "%d"),
};

// There is no range or null test here, unlike the train and station entries: the slots lie inside
// the Point record itself, and LayPoints runs the slot from 0 to kPointRails - 1. Another caller
// has to keep to the same range.
int GetSlotRail(const void* r) {
    const PointSlot& e = *static_cast<const PointSlot*>(r);
    return e.point->rails[e.slot];
}
void SetSlotRail(void* r, int v) {
    const PointSlot& e = *static_cast<const PointSlot*>(r);
    // Only the point behind the reference changes. The PointSlot is a temporary that LayPoints
    // makes for one row.
    e.point->rails[e.slot] = v;
}
// A row of a single column, because each slot's rail stands before that slot's own position rows
// instead of all the rails standing together.
const Column kPointSlot[] = {
    CustomIntCol("rails", "%d", &GetSlotRail, &SetSlotRail).Ref(kRailRef),
};

// M is a pointer to one of the point's slot-by-position tables. They share one shape, so a single
// body serves all three columns, and the table is settled at compile time, which leaves a plain
// function for the column.
template <int (Point::*M)[kPointRails][kPointPositions]>
int GetPositionWord(const void* r) {
    const PointPosition& e = *static_cast<const PointPosition*>(r);
    // The parentheses are needed: indexing binds tighter than the member-pointer operator, so
    // without them the code would try to index M itself.
    return (e.point->*M)[e.slot][e.position];
}
template <int (Point::*M)[kPointRails][kPointPositions]>
void SetPositionWord(void* r, int v) {
    const PointPosition& e = *static_cast<const PointPosition*>(r);
    (e.point->*M)[e.slot][e.position] = v;
}
// The text of these rows may be kept under PointWaysKey, which covers the bytes from rails to the
// end of prevLinks. A column that reads anything else of the point would need that key widened, or
// a change in it would go unnoticed.
const Column kPointPosition[] = {
    CustomIntCol("passable", "%d", &GetPositionWord<&Point::passable>, &SetPositionWord<&Point::passable>),
    CustomIntCol("nextLinks", "%d", &GetPositionWord<&Point::nextLinks>, &SetPositionWord<&Point::nextLinks>)
        .Ref(kRailLinkRef),
    CustomIntCol("prevLinks", "%d", &GetPositionWord<&Point::prevLinks>, &SetPositionWord<&Point::prevLinks>)
        .Ref(kRailLinkRef),
};

// The order cursor as an entry index; the passing order is read before the point's words.
int GetCursor(const void* r) { return PointOrderCursorIndex(static_cast<const Point*>(r)); }
// The text holds a position because an address means nothing once the snapshot is loaded again.
// The setter turns it back into a pointer into the list this point has now, which may be shorter
// than the one the number was written from.
void SetCursor(void* r, int v) {
    Point& p = *static_cast<Point*>(r);
    // Without a list there is nothing to point at, so the cursor becomes null whatever number the
    // text holds. This also keeps the clamp below from working with a last index of -1.
    if (!p.orderList || p.orderCapacity <= 0) {
        p.orderCursor = nullptr;
        return;
    }
    // The number is held to 0..orderCapacity - 1 so that the cursor always lands on an entry. With
    // a capacity of 8, 12 becomes 7, -1 becomes 0 and 3 stays 3.
    if (v > p.orderCapacity - 1) v = p.orderCapacity - 1;
    p.orderCursor = p.orderList + (v < 0 ? 0 : v);
}

// One request slot as five columns. The argument serves both as the array index and, turned into
// text, as part of the name, so 2 gives "requestDiagram[2]". It must be a literal number. The last
// column has no comma after it because the place of use supplies one.
#define POINT_REQUEST_SLOT(r)                                                               \
    IntAtCol<&Point::requestDiagram, r>("requestDiagram[" #r "]", "%d").Ref(kDiagramRef), \
        IntAtCol<&Point::requestTrain, r>("requestTrain[" #r "]", "%d").Ref(kTrainRef),   \
        IntAtCol<&Point::requestRail, r>("requestRail[" #r "]", "%d").Ref(kRailRef),      \
        IntAtCol<&Point::requestState, r>("requestState[" #r "]", "%d"),                  \
        IntAtCol<&Point::slotSeen, r>("slotSeen[" #r "]", "%d")

// Laid last for each point, after its passing order and its ways. PointWordsKey covers the record
// up to rails, so columns in this table must come from that part. The cursor fits because the list
// pointers lie there too, while the entries themselves have a key of their own.
const Column kPoint[] = {
    IntCol<&Point::position>("position", "%d"),
    IntCol<&Point::positions>("positions", "%d"),
    IntCol<&Point::railCount>("railCount", "%d"),
    IntCol<&Point::controlMode>("controlMode", "%d"),
    IntCol<&Point::savedMode>("savedMode", "%d"),
    IntCol<&Point::normalPosition>("normalPosition", "%d"),
    IntCol<&Point::claimant>("claimant", "%d").Ref(kTrainRef),
    IntCol<&Point::occupant>("occupant", "%d").Ref(kTrainRef),
    IntCol<&Point::occupant1>("occupant1", "%d").Ref(kTrainRef),
    IntCol<&Point::occupant2>("occupant2", "%d").Ref(kTrainRef),
    IntCol<&Point::holder>("holder", "%d").Ref(kTrainRef),
    IntCol<&Point::holderCopy>("holderCopy", "%d").Ref(kTrainRef),
    IntCol<&Point::holderRail>("holderRail", "%d").Ref(kRailRef),
    IntCol<&Point::turnTrain>("turnTrain", "%d").Ref(kTrainRef),
    IntCol<&Point::heldByNotice>("heldByNotice", "%d"),
    IntCol<&Point::disruptionMark>("disruptionMark", "%d"),
    IntCol<&Point::labelRow>("labelRow", "%d").Ref(kRowRef),
    IntCol<&Point::labelX>("labelX", "%d"),
    IntCol<&Point::labelY>("labelY", "%d"),
    IntCol<&Point::labelDisplayX>("labelDisplayX", "%d"),
    IntCol<&Point::labelDisplayY>("labelDisplayY", "%d"),
    TextCol<&Point::key>("key"),
    CustomIntCol("orderCursor", "%d", &GetCursor, &SetCursor),
    POINT_REQUEST_SLOT(0),
    POINT_REQUEST_SLOT(1),
    POINT_REQUEST_SLOT(2),
    POINT_REQUEST_SLOT(3),
    POINT_REQUEST_SLOT(4),
    IntCol<&Point::spare>("spare", "%d"),
};
#undef POINT_REQUEST_SLOT
// The slots are listed one by one above, 5 slots of 5 columns making 25 fields. They are grouped
// by slot, not by array, so all of slot 0 precedes slot 1.
static_assert(kPointRequestSlots == 5, "five request slots");

// ---- route levers and buttons ----

const Column kRouteLever[] = {
    IntCol<&RouteLever::controlMode>("controlMode", "%d"),
    IntCol<&RouteLever::targetButton>("targetButton", "%d").Ref(kRouteButtonRef),
    IntCol<&RouteLever::stationStop>("stationStop", "%d").Since(kFullRows),
    IntCol<&RouteLever::setButton>("setButton", "%d").Ref(kRouteButtonRef),
    IntCol<&RouteLever::kindFlag>("kindFlag", "%d"),
    IntCol<&RouteLever::direction>("direction", "%d"),
    IntCol<&RouteLever::shown>("shown", "%d"),
    IntCol<&RouteLever::row>("row", "%d").Ref(kRowRef),
    IntCol<&RouteLever::x>("x", "%d"),
    IntCol<&RouteLever::y>("y", "%d"),
    IntCol<&RouteLever::labelShown>("labelShown", "%d"),
    IntCol<&RouteLever::labelRow>("labelRow", "%d").Ref(kRowRef),
    IntCol<&RouteLever::labelX>("labelX", "%d"),
    IntCol<&RouteLever::labelY>("labelY", "%d"),
    IntCol<&RouteLever::retryTime>("retryTime", "%d"),
    IntCol<&RouteLever::displayX>("displayX", "%d"),
    IntCol<&RouteLever::displayY>("displayY", "%d"),
};

// Levers and buttons refer to each other, and the lever section comes first in the text. While
// lever rows are being read, the buttons they name have therefore not been read yet.
const Column kRouteButton[] = {
    IntCol<&RouteButton::lever>("lever", "%d").Ref(kRouteLeverRef),
    IntCol<&RouteButton::kindFlag>("kindFlag", "%d"),
    IntCol<&RouteButton::direction>("direction", "%d"),
    IntCol<&RouteButton::shown>("shown", "%d"),
    IntCol<&RouteButton::row>("row", "%d").Ref(kRowRef),
    IntCol<&RouteButton::x>("x", "%d"),
    IntCol<&RouteButton::y>("y", "%d"),
    IntCol<&RouteButton::displayX>("displayX", "%d"),
    IntCol<&RouteButton::displayY>("displayY", "%d"),
};

// ---- stations ----

const Column kStation[] = {
    IntCol<&Station::passengerBase>("passengerBase", "%d"),
    IntCol<&Station::passengerWork>("passengerWork", "%d"),
    IntCol<&Station::crossSectionOrder>("crossSectionOrder", "%d"),
    IntCol<&Station::scale>("scale", "%d"),
    IntCol<&Station::melodyTime>("melodyTime", "%d"),
    IntCol<&Station::doorCloseMin>("doorCloseMin", "%d"),
    IntCol<&Station::doorCloseMid>("doorCloseMid", "%d"),
    IntCol<&Station::doorCloseMax>("doorCloseMax", "%d"),
    IntCol<&Station::passengerParam1>("passengerParam1", "%d"),
    IntCol<&Station::passengerParam2>("passengerParam2", "%d"),
    IntCol<&Station::waitingTotal>("waitingTotal", "%d"),
    IntCol<&Station::generatedTotal>("generatedTotal", "%d").Since(kFullRows),
    IntCol<&Station::alightedTotal>("alightedTotal", "%d").Since(kFullRows),
    TextCol<&Station::letterName>("letterName"),
    TextCol<&Station::shortName>("shortName"),
    TextCol<&Station::name>("name"),
    TextCol<&Station::melodyFile>("melodyFile"),
    IntCol<&Station::surgeMark>("surgeMark", "%d").Ref(kStationListRef),
    IntCol<&Station::pathMark>("pathMark", "%d"),
    IntCol<&Station::importTimeDisplay>("importTimeDisplay", "%d"),
};

// Unlike a train, which carries its own slot count, a station entry brings the count along: one
// size, the snapshot's stationSlots, holds for all the arrays of every station.
int* EntryArray(const StationEntry& e, int a) {
    // With 10 slots, k 9 is the last that has a place and k 10 gives null. StationKey leaves out
    // the same entries, so both must follow one rule.
    if (e.k < 0 || e.k >= e.slots) return nullptr;
    return snapshot_parts::StationArray(*e.station, a);
}
// A is the array's number in StationArray. An array the station does not have reads as 0, just
// like an entry out of range.
template <int A>
int GetStationEntry(const void* r) {
    const StationEntry& e = *static_cast<const StationEntry*>(r);
    const int* a = EntryArray(e, A);
    return a ? a[e.k] : 0;
}
template <int A>
void SetStationEntry(void* r, int v) {
    const StationEntry& e = *static_cast<const StationEntry*>(r);
    // LayStations limits the station count to stationSlots - 1, so when a snapshot is read k is in
    // range, and a value is dropped here only because its array is missing.
    if (int* a = EntryArray(e, A)) a[e.k] = v;
}
// Ties a number of StationArray to a column name. The compiler cannot tell whether the two belong
// together, so a reordering of the arrays must be followed in the table below. The macro ends with
// the call, so Ref and Since can be chained to it.
#define STATION_ENTRY(a, name) CustomIntCol(name, "%d", &GetStationEntry<a>, &SetStationEntry<a>)

// One row per station k from 1 to the count, for each station. A full row has 12 fields and a row
// older than kFullRows has 8, since the four group columns are marked.
const Column kStationEntry[] = {
    STATION_ENTRY(0, "waiting"),
    STATION_ENTRY(1, "share"),
    STATION_ENTRY(2, "nextDiagram").Ref(kDiagramRef),
    STATION_ENTRY(3, "bestArrival"),
    STATION_ENTRY(4, "firstLegDiagram").Ref(kDiagramRef),
    STATION_ENTRY(5, "plannedArrival"),
    STATION_ENTRY(6, "firstLegBoarding"),
    STATION_ENTRY(7, "travelTime"),
    STATION_ENTRY(8, "groupWaiting[0]").Since(kFullRows),
    STATION_ENTRY(9, "groupWaiting[1]").Since(kFullRows),
    STATION_ENTRY(10, "groupWaiting[2]").Since(kFullRows),
    STATION_ENTRY(11, "groupWaiting[3]").Since(kFullRows),
};
#undef STATION_ENTRY
// Catches an array added or removed without a matching column. It checks the number alone, not the
// order.
static_assert(snapshot_parts::kStationArrays == 12, "twelve station arrays");

// ---- rails and track sections ----

const Column kRail[] = {
    IntCol<&SnapshotRailWords::nextRail>("nextRail", "%d").Ref(kRailLinkRef),
    IntCol<&SnapshotRailWords::prevRail>("prevRail", "%d").Ref(kRailLinkRef),
    IntCol<&SnapshotRailWords::aspect>("aspect", "%d"),
    IntCol<&SnapshotRailWords::accident>("accident", "%d").Ref(kRailListRef),
    IntCol<&SnapshotRailWords::pathMark>("pathMark", "%d"),
    IntCol<&SnapshotRailWords::aspectSource>("aspectSource", "%d").Ref(kRailRef),
    IntCol<&SnapshotRailWords::occupant>("occupant", "%d").Ref(kTrainRef),
    IntCol<&SnapshotRailWords::standardStopTime>("standardStopTime", "%d").Since(kFullRows),
};

// Older rows have no standard stop time: a rail at a station takes it from the stop-time table.
void OlderRailStopTime(void* record, int j) {
    // The hook has one signature for all kinds of row, so the record arrives untyped. The cast
    // holds because kRailRow, whose columns are those of SnapshotRailWords, is the row that
    // carries this function.
    auto& r = *static_cast<SnapshotRailWords*>(record);
    // The index is tested first because it is then used on g_rails. That is the loaded map, not
    // the snapshot, so the map must be in place before older rows are read.
    const bool stops = IsRailIndex(j) && g_rails[j].target;
    // Both cases assign, so a rail without a target gets 0 and does not keep what the record held
    // before.
    r.standardStopTime = stops ? LookupStopTime(g_stopTimes, 0, j, 0) : 0;
}

const Column kPRail[] = {
    IntCol<&SnapshotPRailWords::open>("open", "%d"),
    IntCol<&SnapshotPRailWords::routeLock>("routeLock", "%d").Ref(kRouteLeverRef),
};

}  // namespace

// Works out once per kind of row what a reader may assume about it. It starts from the widest
// range of versions and lets each column narrow it: wholeFrom ends as the latest start and
// wholeUntil as the earliest end. The two columns of kDiagram marked with kFullRows put its
// wholeFrom at 1230 or later, so version 1229 is not whole.
SnapshotRow::SnapshotRow(const char* section, storage::ColumnList columns, bool widthGivesLayout,
                         void (*older)(void* record, int index))
    : section(section), columns(columns), widthGivesLayout(widthGivesLayout), older(older),
      wholeFrom(storage::kAnyVersion), wholeUntil(storage::kNoVersion), plainInts(true) {
    for (int i = 0; i < columns.size; ++i) {
        const Column& c = columns.data[i];
        // Doubles and texts do not count here. One int column with another format or without its
        // comma is enough to clear the flag for the entire row.
        if (c.type == storage::ColumnType::Int && (std::strcmp(c.format, "%d") != 0 || !c.comma)) plainInts = false;
        if (c.since > wholeFrom) wholeFrom = c.since;
        // A column can be present in the text from one version and have its value taken only from
        // a later one. A row counts as whole from the later of the two.
        if (c.readFrom > wholeFrom) wholeFrom = c.readFrom;
        // The end is exclusive, as Whole tests version < wholeUntil: a column that ends at version
        // v already makes rows of version v not whole.
        if (c.until < wholeUntil) wholeUntil = c.until;
    }
}

// These objects stay below the tables because objects of one file are initialised in order of
// definition, and the constructor walks its table at once. Several kinds share a section name,
// since the name says where a row stands in the text, not which kind it is.
const SnapshotRow kDiagramRow{"diagram", kDiagram};
const SnapshotRow kEventRow{"diagram", kEvent};
const SnapshotRow kTrainRow{"train", kTrain};
const SnapshotRow kTrainEntryRow{"train", kTrainEntry};
const SnapshotRow kUnitRow{"unit", kUnit};
const SnapshotRow kRunRecordRow{"unit", kRunRecord};
const SnapshotRow kPointOrderRow{"point", kPointOrder};
const SnapshotRow kPointSlotRow{"point", kPointSlot};
const SnapshotRow kPointPositionRow{"point", kPointPosition};
const SnapshotRow kPointRow{"point", kPoint};
// The lever table has 17 columns, of which stationStop is marked with kFullRows. In older data the
// width decides: a row of 17 fields has the current layout and so includes stationStop, while one
// of 16 does not.
const SnapshotRow kRouteLeverRow{"route_lever", kRouteLever, true};
const SnapshotRow kRouteButtonRow{"route_button", kRouteButton};
const SnapshotRow kStationRow{"station", kStation};
const SnapshotRow kStationEntryRow{"station", kStationEntry};
// The false is there only to reach the next parameter. The hook supplies the one column of kRail
// that older rows lack.
const SnapshotRow kRailRow{"rail", kRail, false, &OlderRailStopTime};
const SnapshotRow kPRailRow{"p_rail", kPRail};

// The pointer is never used; its type picks the overload. LayAccidents passes the address of each
// record in a generic loop over the lists, so a new kind of list does not compile until it has an
// overload here.
const SnapshotRow& AccidentRow(const AccidentBetween*) {
    // Built on the first call and not at start-up, because the order in which objects of different
    // files are initialised is not fixed, and the constructor reads the column table.
    static const SnapshotRow row{"accident_between", storage::kAccidentBetweenColumns};
    return row;
}
const SnapshotRow& AccidentRow(const AccidentRail*) {
    // The column table is shared with the dia file, so a column added or moved there changes the
    // snapshot text as well.
    static const SnapshotRow row{"accident_rail", storage::kAccidentRailColumns};
    return row;
}
const SnapshotRow& AccidentRow(const AccidentPoint*) {
    // When reading, LayAccidents gives each record a schedule and texts before it lays this row,
    // so both exist by the time the columns are filled.
    static const SnapshotRow row{"accident_point", storage::kAccidentPointColumns};
    return row;
}
const SnapshotRow& AccidentRow(const AccidentUnit*) {
    // The function is called for every record of the list, but the walk over the columns runs
    // once. Later calls return the same object.
    static const SnapshotRow row{"accident_unit", storage::kAccidentUnitColumns};
    return row;
}
const SnapshotRow& AccidentRow(const AccidentStation*) {
    // The row lives until the program ends, so a caller may hold on to the reference.
    static const SnapshotRow row{"accident_station", storage::kAccidentStationColumns};
    return row;
}

}  // namespace snapshot_text
