/*
 * Holds the global rail and PRail tables and answers questions about rail direction and naming.
 * The table functions pass their work to TableOps, which calls back into the Init, Copy and
 * Release of each kind. Calls that replace a table break the quiet stretch first. A display name
 * belongs to its record's slot and is not copied with the rail, so the names are built again after
 * growth.
 */
#include "model/rail.h"

#include <cstring>

#include "model/map_setting.h"
#include "model/record_table.h"
#include "services/quiet_stretch.h"
#include "services/shell_settings.h"

Rail* g_rails = nullptr;
int g_railCount = 0;
int g_railCapacity = 0;

PRail* g_pRails = nullptr;
int g_pRailCount = 0;
int g_pRailCapacity = 0;

namespace {

void ReleaseDisplayName(Rail& r) {
    delete[] r.displayName;
    r.displayName = nullptr;
}

struct RailOps {
    static void Init(Rail& r) { InitRail(&r); }
    static void Copy(Rail& d, const Rail& s) { CopyRail(&d, &s); }
    static void Release(Rail& r) { ReleaseDisplayName(r); }
};
using RailTable = model::TableOps<Rail, RailOps>;

struct PRailOps {
    static void Init(PRail& p) { InitPRail(&p); }
    static void Copy(PRail& d, const PRail& s) { CopyPRail(&d, &s); }
    static void Release(PRail&) {}
};
using PRailTable = model::TableOps<PRail, PRailOps>;

}  // namespace

// Overwrites displayName without freeing it, so a record that owns a name must be released first.
void InitRail(Rail* r) {
    std::memset(r, 0, sizeof *r);
    r->displayName = nullptr;
}

void CopyRail(Rail* dst, const Rail* src) {
    if (dst == src) return;
    // Plain assignment would leak dst's name and leave two records owning src's array, which would
    // then be deleted twice.
    char* keep = dst->displayName;
    *dst = *src;
    dst->displayName = keep;
}

// A new, freed or moved table: whatever read the old one compares everything again.
void AllocRailTable(int n) {
    BreakQuietStretch();
    RailTable::Alloc(g_rails, g_railCapacity, n);
}

void FreeRailTable() {
    BreakQuietStretch();
    FreeRailDisplayNames();
    RailTable::Free(g_rails, g_railCapacity);
}

void GrowRailTable(int n) {
    // With room already there nothing moves, so the quiet stretch and the built names stay valid.
    if (g_rails && g_railCapacity >= n + 1) return;
    BreakQuietStretch();
    // The new records start without names; the old names go with the old array.
    RailTable::Grow(g_rails, g_railCapacity, n);
    BuildRailDirectionNames();
}

void FreeRailDisplayNames() {
    if (!g_rails) return;
    // Runs to the capacity, not the count, so names in slots past the last live rail are freed
    // too.
    for (int i = 0; i < g_railCapacity; ++i) ReleaseDisplayName(g_rails[i]);
}

const char* RailDirectionSuffix(int direction) {
    if (IsUpDirection(direction)) return Bi("（上り）", "(Up)");
    if (IsDownDirection(direction)) return Bi("（下り）", "(Dn)");
    return "";
}

void BuildRailDirectionNames() {
    if (!g_rails) return;
    for (int i = 1; IsRailIndex(i); ++i) {
        Rail& r = g_rails[i];
        // A name left from an earlier build would otherwise be lost.
        ReleaseDisplayName(r);
        std::size_t len = strnlen(r.name, sizeof r.name - 1);
        // Room for a suffix of at most 8 bytes and the terminator: a 10-byte name gets 19 bytes.
        r.displayName = new char[len + 9];
        std::memcpy(r.displayName, r.name, len);
        r.displayName[len] = '\0';
        if (g_mapSetting.ViewDirec) std::strcat(r.displayName, RailDirectionSuffix(r.direction));
    }
}

void InitPRail(PRail* p) { *p = PRail{}; }

void CopyPRail(PRail* dst, const PRail* src) { *dst = *src; }

void AllocPRailTable(int n) {
    BreakQuietStretch();
    PRailTable::Alloc(g_pRails, g_pRailCapacity, n);
}

void FreePRailTable() {
    BreakQuietStretch();
    PRailTable::Free(g_pRails, g_pRailCapacity);
}

void GrowPRailTable(int n) {
    BreakQuietStretch();
    PRailTable::Grow(g_pRails, g_pRailCapacity, n);
}

int OppositeDirection(int d) { return d == 1 ? 2 : 1; }

int UpDirection() { return g_mapSetting.RightDown ? 1 : 2; }

int DownDirection() { return g_mapSetting.RightDown ? 2 : 1; }

// With RightDown set, 1 is up and 2 is down; otherwise they swap. Any other code is neither.
int IsUpDirection(int d) { return g_mapSetting.RightDown ? d == 1 : d == 2; }

int IsDownDirection(int d) { return g_mapSetting.RightDown ? d == 2 : d == 1; }

// Equal x ends, a vertical rail, give 2.
int RailDrawDirection(const Rail* r) { return r->drawX1 < r->drawX2 ? 1 : 2; }

// The pointer lasts only until the names are rebuilt or the table is freed or grown.
const char* RailDisplayName(int rail) {
    if (!IsRailIndex(rail)) return "";
    return g_rails[rail].displayName ? g_rails[rail].displayName : g_rails[rail].name;
}
