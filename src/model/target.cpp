/*
 * Keeps the target table and, inside a record, an owned array of platform tracks that hold two
 * rail numbers. BuildPlatforms counts and then fills that array from the pair table, numbering
 * tracks through FillPlatform; GuessTrackName can later replace the numbers with words found in
 * the rails' short names. AddPlatformTrack and RemovePlatformTrack change rails and platforms
 * together. Searches that return an index give 0 for nothing found, so they start at record 1.
 * Code holding a Platform pointer must fetch it again after a build or resize, because both
 * replace the array.
 */
#include "model/target.h"

#include <cstdio>
#include <cstring>

#include "model/map_setting.h"
#include "model/rail.h"
#include "model/record_table.h"
#include "model/sjis_text.h"
#include "platform/text/cp932.h"

Target* g_targets = nullptr;
int g_targetCount = 0;
int g_targetCapacity = 0;

void (*g_moveRailEventsHook)(int fromA, int toA, int fromB, int toB) = nullptr;

namespace {

struct TargetOps {
    static void Init(Target& t) {
        t.viewWords[3] = 0;  // the one view word InitTarget keeps; fresh records start at 0
        InitTarget(&t);
    }
    // No Copy: the table has no growth or deletion, and a plain copy would share the platform
    // arrays of two records.
    static void Release(Target& t) {
        // Pointer and count are reset together, so releasing the same record twice only deletes
        // null, which does nothing.
        delete[] t.platforms;
        t.platforms = nullptr;
        t.platformCount = 0;
    }
};
using TargetTable = model::TableOps<Target, TargetOps>;

// A stopPosition of 0 means no stop here, so BuildPlatforms passes over a pair when neither of its
// rails stops.
bool RailStopsAt(int r, int t) {
    const Rail* rail = RailAt(r);
    return rail && rail->target == t && rail->stopPosition != 0;
}

bool RailOnTarget(int r, int t) {
    const Rail* rail = RailAt(r);
    return rail && rail->target == t;
}

// Full-width track words that name platform tracks, searched in the rails' short names.
const char* const kDownTrackWords[80] = {
    "下本", "下副", "下中", "本線", "副本", "中線", "電留", "発着", "着発", "引上",
    "０番", "１番", "２番", "３番", "４番", "５番", "６番", "７番", "８番", "９番",
    "下０", "下１", "下２", "下３", "下４", "下５", "下６", "下７", "下８", "下９",
    "引０", "引１", "引２", "引３", "引４", "引５", "引６", "引７", "引８", "引９",
    "発０", "発１", "発２", "発３", "発４", "発５", "発６", "発７", "発８", "発９",
    "着０", "着１", "着２", "着３", "着４", "着５", "着６", "着７", "着８", "着９",
    "留０", "留１", "留２", "留３", "留４", "留５", "留６", "留７", "留８", "留９",
    "電０", "電１", "電２", "電３", "電４", "電５", "電６", "電７", "電８", "電９",
};
// GuessTrackName tries both lists at the same index k, so the two arrays must keep the same length
// as its loop bound.
const char* const kUpTrackWords[80] = {
    "上本", "上副", "上中", "本線", "副本", "中線", "電留", "発着", "着発", "引上",
    "０番", "１番", "２番", "３番", "４番", "５番", "６番", "７番", "８番", "９番",
    "下０", "下１", "下２", "下３", "下４", "下５", "下６", "下７", "下８", "下９",
    "引０", "引１", "引２", "引３", "引４", "引５", "引６", "引７", "引８", "引９",
    "発０", "発１", "発２", "発３", "発４", "発５", "発６", "発７", "発８", "発９",
    "着０", "着１", "着２", "着３", "着４", "着５", "着６", "着７", "着８", "着９",
    "留０", "留１", "留２", "留３", "留４", "留５", "留６", "留７", "留８", "留９",
    "電０", "電１", "電２", "電３", "電４", "電５", "電６", "電７", "電８", "電９",
};

void SetPlatformNames(Platform& p, const char* text) {
    plat::CopyText(p.shortName, sizeof p.shortName, text);
    plat::CopyText(p.name, sizeof p.name, text);
}

}  // namespace

// Drops the platforms pointer without freeing it; a record that owns an array has to go through
// FreePlatforms first.
void InitTarget(Target* t) {
    t->key = 0;
    t->scale = 0;
    t->timeDisplay = 0;
    t->reserved = 0;
    t->trackNameDisplay = 0;
    t->trackSeparator = 0;
    for (int& a : t->axisPosition) a = 0;
    t->letterName[0] = '\0';
    t->shortName[0] = '\0';
    t->name[0] = '\0';
    t->viewWords[0] = t->viewWords[1] = t->viewWords[2] = 0;
    t->platforms = nullptr;
    t->platformCount = 0;
}

void AllocTargetTable(int n) { TargetTable::Alloc(g_targets, g_targetCapacity, n); }

void FreeTargetTable() {
    FreeAllPlatforms();
    TargetTable::Free(g_targets, g_targetCapacity);
}

// The lowest index wins when a key occurs twice.
int FindTargetByKey(int key) {
    if (!g_targets) return 0;
    for (int i = 1; IsTargetIndex(i); ++i)
        if (g_targets[i].key == key) return i;
    return 0;
}

// The search goes through the rail's own target, so a rail whose target has been cleared is not
// found even while a platform still names it.
Platform* FindPlatformOfRail(int rail) {
    const Rail* r = RailAt(rail);
    if (!r) return nullptr;
    Target* t = TargetAt(r->target);
    if (!t || !t->platforms) return nullptr;
    for (int i = 0; i < t->platformCount; ++i)
        if (t->platforms[i].railA == rail || t->platforms[i].railB == rail) return &t->platforms[i];
    return nullptr;
}

// Searches upwards from rail and then wraps to 1. With rails 3, 7 and 9 on one target and
// direction, 7 gives 9 and 9 gives 3; a rail without a partner gives 0.
int FindSiblingRail(int rail) {
    const Rail* r = RailAt(rail);
    if (!r) return 0;
    for (int i = rail + 1; i <= g_railCount; ++i)
        if (g_rails[i].target == r->target && g_rails[i].direction == r->direction) return i;
    for (int i = 1; i < rail; ++i)
        if (g_rails[i].target == r->target && g_rails[i].direction == r->direction) return i;
    return 0;
}

void InitPlatform(Platform* p) { *p = Platform{}; }

void CopyPlatform(Platform* dst, const Platform* src) {
    if (dst != src) *dst = *src;
}

void FreePlatforms(int target) {
    // Bounded by the capacity and not by the live count, so record 0 and unused slots can be
    // released too.
    if (!g_targets || target < 0 || target >= g_targetCapacity) return;
    TargetOps::Release(g_targets[target]);
}

void FreeAllPlatforms() {
    if (!g_targets) return;
    for (int i = 0; i < g_targetCapacity; ++i) TargetOps::Release(g_targets[i]);
}

void ResizePlatforms(int target, int n) {
    Target* t = TargetAt(target);
    if (!t) return;
    if (n < 0) n = 0;
    Platform* fresh = n > 0 ? new Platform[static_cast<std::size_t>(n)] : nullptr;
    // Going from 3 platforms to 5 keeps 3 and initialises entries 3 and 4; going to 2 drops the
    // last one. With n = 0 nothing is kept and the array becomes null.
    int keep = t->platforms ? (t->platformCount < n ? t->platformCount : n) : 0;
    for (int i = 0; i < keep; ++i) CopyPlatform(&fresh[i], &t->platforms[i]);
    for (int i = keep; i < n; ++i) InitPlatform(&fresh[i]);
    delete[] t->platforms;
    t->platforms = fresh;
    t->platformCount = n;
}

void DeletePlatformAt(int target, int i) {
    Target* t = TargetAt(target);
    if (!t || !t->platforms || i < 0 || i >= t->platformCount) return;
    // The later entries close the gap first, because the resize cuts off the tail: deleting entry
    // 1 of 4 moves 2 and 3 down, then drops the leftover last entry.
    for (int j = i; j + 1 < t->platformCount; ++j) CopyPlatform(&t->platforms[j], &t->platforms[j + 1]);
    ResizePlatforms(target, t->platformCount - 1);
}

void FillPlatform(int target, int i, int railA, int railB) {
    Target* t = TargetAt(target);
    if (!t || !t->platforms || i < 0 || i >= t->platformCount) return;
    Platform& p = t->platforms[i];
    // The array position is the default order for both directions until GuessTrackName assigns
    // others.
    p.upOrder = p.downOrder = i;
    p.railA = railA;
    p.railB = railB;
    // i counts from 0 but the names count from 1: i = 0 gives "1" and "01番線".
    std::snprintf(p.shortName, sizeof p.shortName, "%d", i + 1);
    std::snprintf(p.name, sizeof p.name, "%02d番線", i + 1);
    // Outside this mode the rails keep their own names; in it they become the target's name
    // followed by the track's.
    if (!g_wdiaMode) return;
    for (int r : {railA, railB}) {
        Rail* rail = RailAt(r);
        if (!rail) continue;
        // Both parts can fill their own fields: cut at a whole character.
        plat::CopyText(rail->shortName, sizeof rail->shortName, t->shortName);
        plat::AppendText(rail->shortName, sizeof rail->shortName, p.shortName);
        plat::CopyText(rail->name, sizeof rail->name, t->name);
        plat::AppendText(rail->name, sizeof rail->name, p.name);
    }
}

void BuildPlatforms(int target) {
    Target* t = TargetAt(target);
    if (!t) return;
    if (t->platforms) FreePlatforms(target);
    // One stopping rail is enough. The counting and filling passes share this test, so k cannot
    // run past the n entries allocated.
    auto qualifies = [&](const PRail& p) {
        return RailStopsAt(p.railB, target) || RailStopsAt(p.railA, target);
    };
    int n = 0;
    for (int i = 1; IsPRailIndex(i); ++i)
        if (qualifies(g_pRails[i])) ++n;
    if (n == 0) return;
    t->platforms = new Platform[static_cast<std::size_t>(n)];
    t->platformCount = n;
    for (int k = 0; k < n; ++k) InitPlatform(&t->platforms[k]);
    int k = 0;
    for (int i = 1; IsPRailIndex(i); ++i)
        if (qualifies(g_pRails[i])) FillPlatform(target, k++, g_pRails[i].railA, g_pRails[i].railB);
}

void AddPlatformTrack(int target) {
    if (!TargetAt(target)) return;
    // The new rows lie past the current counts, so both tables need room before anything is
    // written.
    GrowRailTable(g_railCount + 2);
    GrowPRailTable(g_pRailCount + 1);
    int a = 0, b = 0;
    // There is no break, so the last pair with both rails on this target becomes the template for
    // the new rails.
    for (int i = 1; i <= g_pRailCount; ++i) {
        const PRail& p = g_pRails[i];
        if (p.railA != 0 && p.railB != 0 && RailOnTarget(p.railA, target) && RailOnTarget(p.railB, target)) {
            a = p.railA;
            b = p.railB;
        }
    }
    // With 40 rails and 12 pairs, the new rails are 41 and 42 and the new pair is 13.
    int ra = g_railCount + 1, rb = g_railCount + 2, pr = g_pRailCount + 1;
    CopyRail(&g_rails[ra], &g_rails[a]);
    CopyRail(&g_rails[rb], &g_rails[b]);
    // The copies still carry the template's values. The nonzero stop lets BuildPlatforms find the
    // track later, and the new pair number keeps CheckTrackConflicts from taking it for the
    // template's track.
    for (int r : {ra, rb}) {
        g_rails[r].stopPosition = 100;
        g_rails[r].pRail = pr;
    }
    g_rails[ra].twinRail = rb;
    g_rails[rb].twinRail = ra;
    InitPRail(&g_pRails[pr]);
    g_pRails[pr].railA = ra;
    g_pRails[pr].railB = rb;
    // The counts rise before FillPlatform runs, since it looks up both new rails by index.
    g_railCount += 2;
    g_pRailCount += 1;
    ResizePlatforms(target, g_targets[target].platformCount + 1);
    FillPlatform(target, g_targets[target].platformCount - 1, ra, rb);
    FreeRailDisplayNames();
    BuildRailDirectionNames();
}

void RemovePlatformTrack(int target, int i) {
    Target* t = TargetAt(target);
    if (!t || !t->platforms || i < 0 || i >= t->platformCount) return;
    int a = t->platforms[i].railA, b = t->platforms[i].railB;
    // The siblings must be found before the loop below clears the targets, because FindSiblingRail
    // matches on target and direction.
    int sa = FindSiblingRail(a), sb = FindSiblingRail(b);
    // The rails are only detached and stay in their table, so no other rail changes its index.
    for (int r : {a, b}) {
        if (Rail* rail = RailAt(r)) {
            rail->target = 0;
            rail->stopPosition = 0;
        }
    }
    // A missing rail (0) names no events: the end entries of the lists must keep rail 0.
    if (g_moveRailEventsHook && (a > 0 || b > 0))
        g_moveRailEventsHook(a > 0 ? a : -1, sa, b > 0 ? b : -1, sb);
    DeletePlatformAt(target, i);
}

void GuessTrackName(int target) {
    Target* t = TargetAt(target);
    if (!t || !t->platforms) return;
    const int dDown = DownDirection(), dUp = UpDirection();
    const int n = t->platformCount;
    // Either rail of a platform may run in the wanted direction; railB is tried first, and null
    // means neither does.
    auto railOf = [&](const Platform& p, int dir) -> const Rail* {
        const Rail* rb = RailAt(p.railB);
        if (rb && rb->direction == dir) return rb;
        const Rail* ra = RailAt(p.railA);
        if (ra && ra->direction == dir) return ra;
        return nullptr;
    };
    // Order n marks a platform as not yet placed, which the last loop tests. Without a rail in a
    // direction, the old order for it stays.
    for (int i = 0; i < n; ++i) {
        Platform& p = t->platforms[i];
        if (railOf(p, dDown)) p.downOrder = n;
        if (railOf(p, dUp)) p.upOrder = n;
    }
    int nextDown = 0, nextUp = 0;
    // Words form the outer loop, so the order follows the word list before the platform index:
    // "２番" at index 0 and "１番" at index 1 get orders 1 and 0. A later matching word overwrites an
    // earlier one.
    for (int k = 0; k < 80; ++k) {
        for (int i = 0; i < n; ++i) {
            Platform& p = t->platforms[i];
            const Rail* down = railOf(p, dDown);
            if (down && FindSubstring(down->shortName, kDownTrackWords[k]) >= 0) {
                p.downOrder = nextDown++;
                SetPlatformNames(p, kDownTrackWords[k]);
            }
            // Up is handled after down, so when both match at the same k the up word remains as
            // the platform's name.
            const Rail* up = railOf(p, dUp);
            if (up && FindSubstring(up->shortName, kUpTrackWords[k]) >= 0) {
                p.upOrder = nextUp++;
                SetPlatformNames(p, kUpTrackWords[k]);
            }
        }
    }
    const std::size_t prefix = std::strlen(t->shortName);
    for (int i = 0; i < n; ++i) {
        Platform& p = t->platforms[i];
        const Rail* down = railOf(p, dDown);
        // Only platforms still at n whose rail name begins with the target's short name get here:
        // target "AB" and rail "AB3" leave "3" as the track name.
        if (down && p.downOrder == n && FindSubstring(down->shortName, t->shortName) == 0) {
            p.downOrder = nextDown++;
            SetPlatformNames(p, down->shortName + prefix);
        }
        const Rail* up = railOf(p, dUp);
        if (up && p.upOrder == n && FindSubstring(up->shortName, t->shortName) == 0) {
            p.upOrder = nextUp++;
            SetPlatformNames(p, up->shortName + prefix);
        }
    }
}
