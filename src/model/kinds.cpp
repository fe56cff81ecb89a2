/*
 * Holds one constant row per record kind and answers table-size questions from it. Rows are
 * reached by enumerator, as a direct index, or by key text, through a linear search that ignores
 * ASCII case. Both fallback functions report -1 for a kind without a size entry, because 0 is a
 * valid size; ResolveStructSize turns that -1, and negative values from the file, into 0. The
 * table is constant, so the calls need no particular order.
 */
#include "model/kinds.h"

#include <cstring>

namespace model {

// A row's position must equal its enumerator's value, since KindOf indexes with it; a new kind
// needs its row at the same place as in the enumeration. The 0 in rows without a size entry is
// never handed out as a fallback.
const KindInfo g_kinds[] = {
    {Kind::Rail, "Rail", true, 4095, Storage::HeapTable},
    {Kind::PRail, "PRail", true, 2047, Storage::HeapTable},
    {Kind::Point, "Point", true, 255, Storage::HeapTable},
    {Kind::Target, "Target", true, 255, Storage::HeapTable},
    {Kind::Station, "Station", true, 127, Storage::HeapTable},
    {Kind::StationDraw, "StationDraw", true, 255, Storage::HeapTable},
    {Kind::Row, "Row", true, 63, Storage::HeapTable},
    {Kind::Jump, "Jump", true, 255, Storage::HeapTable},
    {Kind::Detail, "Detail", true, 0, Storage::Object},
    {Kind::RouteLever, "RouteLever", true, 0, Storage::HeapTable},
    {Kind::RouteButton, "RouteButton", true, 0, Storage::HeapTable},
    {Kind::Train, "Train", true, 255, Storage::HeapTable},
    {Kind::Unit, "Unit", true, 1023, Storage::HeapTable},
    {Kind::Diagram, "Diagram", true, 8195, Storage::HeapTable},
    {Kind::AccidentBetween, "AccidentBetween", true, 0, Storage::HeapList},
    {Kind::AccidentRail, "AccidentRail", true, 0, Storage::HeapList},
    {Kind::AccidentPoint, "AccidentPoint", true, 0, Storage::HeapList},
    {Kind::AccidentUnit, "AccidentUnit", true, 0, Storage::HeapList},
    {Kind::AccidentStation, "AccidentStation", true, 0, Storage::HeapList},
    {Kind::Series, "Series", false, 0, Storage::StaticArray},
    {Kind::SignalImage, "SignalImage", false, 0, Storage::StaticArray},
    {Kind::Velocity, "Velocity", false, 0, Storage::StaticArray},
    {Kind::DType, "DType", false, 0, Storage::StaticArray},
    {Kind::DPattern, "DPattern", false, 0, Storage::StaticArray},
    {Kind::DMode, "DMode", false, 0, Storage::StaticArray},
    {Kind::StopTime, "StopTime", false, 0, Storage::HeapArray},
    {Kind::Passenger, "Passenger", false, 0, Storage::HeapArray},
};
const int g_kindCount = static_cast<int>(sizeof g_kinds / sizeof g_kinds[0]);
// Catches a missing or surplus row, but not two rows in the wrong order.
static_assert(sizeof g_kinds / sizeof g_kinds[0] == static_cast<int>(Kind::Passenger) + 1,
              "one entry per kind");

namespace {

bool SameKey(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return false;
        // Reached only when both strings end together; "Rail" against "RailX" has already failed,
        // 0 against 'X'.
        if (x == 0) return true;
    }
}

}  // namespace

// There is no range check, so k must be one of the enumerators.
const KindInfo& KindOf(Kind k) { return g_kinds[static_cast<int>(k)]; }

const KindInfo* FindStructSizeKind(const char* key) {
    if (!key) return nullptr;
    // The keys are plain ASCII, so a byte-wise fold cannot meet a trail byte of a real key.
    for (int i = 0; i < g_kindCount; ++i)
        if (g_kinds[i].hasStructSize && SameKey(g_kinds[i].name, key)) return &g_kinds[i];
    return nullptr;
}

int StructSizeFallback(const char* key) {
    const KindInfo* k = FindStructSizeKind(key);
    return k ? k->fallback : -1;
}

int StructSizeFallback(Kind k) {
    const KindInfo& info = KindOf(k);
    return info.hasStructSize ? info.fallback : -1;
}

// For Rail, an absent key gives 4095, a present 100 gives 100 and a present -5 gives 0. For
// Series, an absent key turns -1 into 0.
int ResolveStructSize(Kind k, bool present, int value) {
    if (!present) {
        int f = StructSizeFallback(k);
        return f < 0 ? 0 : f;
    }
    return value < 0 ? 0 : value;
}

}  // namespace model
