/*
 * Checks the table of record kinds and the DMode array against fixed expectations. Size lookups
 * are tried first by key text and then by Kind, where a size read from a file is combined with the
 * fallback. The DMode test works on the global array and its count, and leaves both cleared.
 */
#include "model/kinds.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "model/dmode.h"

using model::Kind;

TEST(Kinds, StructSizeFallbacks) {
    struct Case {
        const char* key;
        // 0 is a real fallback, as for Detail, so it cannot also stand for an unknown key.
        int fallback;  // -1: not a [StructSize] key
    };
    // Case is ignored but the whole name must match: "rail" finds 4095, while "Rails" and "Rai"
    // find nothing.
    const Case cases[] = {
        {"Rail", 4095},          {"PRail", 2047},        {"Point", 255},
        {"Target", 255},         {"Station", 127},       {"StationDraw", 255},
        {"Row", 63},             {"Jump", 255},          {"Detail", 0},
        {"RouteLever", 0},       {"RouteButton", 0},     {"Train", 255},
        {"Unit", 1023},          {"Diagram", 8195},      {"AccidentBetween", 0},
        {"AccidentRail", 0},     {"AccidentPoint", 0},   {"AccidentUnit", 0},
        {"AccidentStation", 0},  {"rail", 4095},         {"DIAGRAM", 8195},
        {"Series", -1},          {"DMode", -1},          {"StopTime", -1},
        {"Rails", -1},           {"Rai", -1},            {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.fallback, model::StructSizeFallback(c.key));
    }
    EXPECT_EQ(-1, model::StructSizeFallback(static_cast<const char*>(nullptr)));
    // A CP932 key whose trail byte is a letter folds to nothing of ours.
    EXPECT_EQ(-1, model::StructSizeFallback("ア"));
}

TEST(Kinds, TableIsInEnumOrderAndResolvesSizes) {
    // Row i has to carry enum value i, so a new kind must take the same place in the enum and in
    // the table.
    for (int i = 0; i < model::g_kindCount; ++i)
        EXPECT_EQ(i, static_cast<int>(model::g_kinds[i].kind)) << model::g_kinds[i].name;
    EXPECT_STREQ("PRail", model::KindOf(Kind::PRail).name);
    EXPECT_EQ(model::Storage::HeapList, model::KindOf(Kind::AccidentUnit).storage);
    EXPECT_EQ(model::Storage::Object, model::KindOf(Kind::Detail).storage);
    EXPECT_EQ(model::Storage::StaticArray, model::KindOf(Kind::DMode).storage);

    EXPECT_EQ(4095, model::ResolveStructSize(Kind::Rail, false, 0));   // key missing
    EXPECT_EQ(10, model::ResolveStructSize(Kind::Rail, true, 10));     // key present
    EXPECT_EQ(0, model::ResolveStructSize(Kind::Rail, true, 0));       // present and 0: one record
    EXPECT_EQ(0, model::ResolveStructSize(Kind::RouteLever, false, 0));
    // A negative size is raised to 0 and does not bring back the fallback of 1023.
    EXPECT_EQ(0, model::ResolveStructSize(Kind::Unit, true, -7));      // nonsense from a file
    // The fallback of -1 for a kind without a key must not leak out as a size; it becomes 0.
    EXPECT_EQ(0, model::ResolveStructSize(Kind::Series, false, 0));    // no key at all
    EXPECT_EQ(-1, model::StructSizeFallback(Kind::Velocity));
}

TEST(DMode, TableHoldsTenFromOne) {
    // One element more than kDModeMax, because valid indices start at 1 and element 0 is present
    // without being one.
    EXPECT_EQ(kDModeMax + 1, static_cast<int>(sizeof g_dModes / sizeof g_dModes[0]));
    EXPECT_FALSE(IsDModeIndex(0));
    EXPECT_TRUE(IsDModeIndex(1));
    EXPECT_TRUE(IsDModeIndex(10));
    EXPECT_FALSE(IsDModeIndex(11));
    EXPECT_FALSE(IsDModeIndex(-1));

    // Element 0 is filled too, so the loop after ResetDModes proves that it is cleared along with
    // the valid ones.
    for (int i = 0; i <= kDModeMax; ++i) {
        g_dModes[i].crossSectionTarget = 1;
        g_dModes[i].editProtected = 1;
        std::snprintf(g_dModes[i].name, sizeof g_dModes[i].name, "本線%d", i);
    }
    g_dModeCount = kDModeMax;
    ResetDModes();
    EXPECT_EQ(0, g_dModeCount);
    for (const DMode& m : g_dModes) {
        EXPECT_EQ(0, m.crossSectionTarget);
        EXPECT_EQ(0, m.editProtected);
        EXPECT_STREQ("", m.name);
    }

    DMode a, b;
    InitDMode(a);
    a.editProtected = 1;
    std::snprintf(a.name, sizeof a.name, "表示ソ");
    // The destination comes first. b was never passed to InitDMode, so what is checked below has
    // to come from the copy.
    CopyDMode(b, a);
    EXPECT_EQ(1, b.editProtected);
    EXPECT_STREQ("表示ソ", b.name);
}
