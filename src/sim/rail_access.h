// Checked reads of the rail, connection and train records for the signal and braking code.
// Indices come from files and from other records, so every read is checked against its table;
// a rail or train outside the table reads as none.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "model/rail.h"
#include "model/train.h"

namespace simrail {

// Steps any walk along rail links may take: every rail once, then the walk is cut.
inline int WalkLimit() { return g_railCount > 0 ? g_railCount : 0; }

// The rail's connection record, null when it has none in the table.
inline PRail* ConnectionOf(int r) {
    if (!IsRailIndex(r)) return nullptr;
    int p = g_rails[r].pRail;
    return IsPRailIndex(p) ? &g_pRails[p] : nullptr;
}

inline int PointOf(int r) {
    const PRail* p = ConnectionOf(r);
    return p ? p->point : 0;
}
inline int SectionKindOf(int r) {
    const PRail* p = ConnectionOf(r);
    return p ? p->sectionKind : 0;
}
// A rail outside every connection record is plain track that is always passable.
inline bool IsOpen(int r) {
    const PRail* p = ConnectionOf(r);
    return p ? p->open != 0 : IsRailIndex(r);
}

// Signed links as stored; 0 for a rail outside the table.
inline int NextOf(int r) { return IsRailIndex(r) ? g_rails[r].nextRail : 0; }
inline int PrevOf(int r) { return IsRailIndex(r) ? g_rails[r].prevRail : 0; }
// The link regardless of the points (a closed connection keeps its rail as a negative number).
inline int AbsLink(int n) { return n == std::numeric_limits<int>::min() ? 0 : (n < 0 ? -n : n); }
inline int NextAbs(int r) { return AbsLink(NextOf(r)); }
inline int PrevAbs(int r) { return AbsLink(PrevOf(r)); }
inline int TwinOf(int r) { return IsRailIndex(r) && IsRailIndex(g_rails[r].twinRail) ? g_rails[r].twinRail : 0; }
inline int LengthOf(int r) { return IsRailIndex(r) ? g_rails[r].length : 0; }
inline int AspectOf(int r) { return IsRailIndex(r) ? g_rails[r].aspect : 0; }
inline int SignalSetOf(int r) { return IsRailIndex(r) ? g_rails[r].signalSet : 0; }

// Saturating conversions: values from files can make products leave the int range.
inline int ClampToInt(std::int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
// The same for products that need more than 64 bits (squares and triple products of file values).
inline int ClampWideToInt(__int128 v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
// Truncation toward zero; NaN reads as 0.
inline int TruncToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
// Metres as the fine count (1/1024 m) of places and distances, held at the ends of the int range.
inline int FineOf(int metres) { return ClampToInt(std::int64_t{metres} * 1024); }
inline std::int64_t Abs64(int v) { return v < 0 ? -static_cast<std::int64_t>(v) : v; }

}  // namespace simrail
