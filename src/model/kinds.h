// The table of record kinds: how each kind is stored and, for the kinds whose size is written in
// the dia file's [StructSize] section, the key and the size used when the key is missing.
#pragma once

namespace model {

enum class Kind {
    Rail,
    PRail,
    Point,
    Target,
    Station,
    StationDraw,
    Row,
    Jump,
    Detail,
    RouteLever,
    RouteButton,
    Train,
    Unit,
    Diagram,
    AccidentBetween,
    AccidentRail,
    AccidentPoint,
    AccidentUnit,
    AccidentStation,
    Series,
    SignalImage,
    Velocity,
    DType,
    DPattern,
    DMode,
    StopTime,
    Passenger,
};

enum class Storage {
    HeapTable,   // base, count, capacity; allocated from [StructSize]
    HeapList,    // as a heap table, but the operations take base, capacity and size as arguments
    Object,      // a single object with its own operations
    StaticArray, // fixed global array, same indexing, no allocation
    HeapArray,   // heap array closed by an all-zero entry
};

struct KindInfo {
    Kind kind;
    const char* name;  // record type name; also the [StructSize] key when hasStructSize
    bool hasStructSize;
    int fallback;      // table size when the [StructSize] key is missing (0 gives one record)
    Storage storage;
};

// Every kind, in the order of the Kind enumeration.
extern const KindInfo g_kinds[];
extern const int g_kindCount;

const KindInfo& KindOf(Kind k);

// The kind whose [StructSize] key is `key` (ASCII letters compared without case, as the profile
// functions compare keys); null for an unknown key or a kind without a [StructSize] entry.
const KindInfo* FindStructSizeKind(const char* key);

// Fallback size for a [StructSize] key; -1 for an unknown key.
int StructSizeFallback(const char* key);
int StructSizeFallback(Kind k);

// The table size to allocate: the value read from [StructSize] when the key was present,
// otherwise the fallback. A negative value from the file gives an empty table (one record).
int ResolveStructSize(Kind k, bool present, int value);

}  // namespace model
