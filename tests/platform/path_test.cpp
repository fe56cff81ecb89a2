#include "platform/fs/path.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

using plat_test::TempDir;

TEST(Path, ToOsPathConvertsTextBeforeSeparators) {
    const struct {
        const char* internal;
        const char* os;
        const char* back;
    } cases[] = {
        {"\\home\\u\\x.kqb", u8"/home/u/x.kqb", "\\home\\u\\x.kqb"},
        {"表\\ソ.txt", u8"表/ソ.txt", "表\\ソ.txt"},  // trail bytes 0x5C stay inside the names
        {"十能予", u8"十能予", "十能予"},
        {"dia_data\\", u8"dia_data/", "dia_data\\"},
        {"a/b", u8"a/b", "a\\b"},
        {"", u8"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.os);
        std::string os = "unchanged";
        ASSERT_TRUE(plat::ToOsPath(c.internal, &os));
        EXPECT_EQ(c.os, os);
        std::string back;
        ASSERT_TRUE(plat::FromOsPath(os, &back));
        EXPECT_EQ(c.back, back);
    }
}

TEST(Path, DisplayFormSwapsOnlyTheSeparators) {
    const struct {
        const char* internal;
        const char* shown;
    } cases[] = {
        {"\\home\\user\\ヴェルモラ\\export_html", "/home/user/ヴェルモラ/export_html"},
        {"\\home\\表\\ソ能十予.wav", "/home/表/ソ能十予.wav"},  // trail bytes 0x5C are no separators
        {"\\", "/"},
        {"\\home\\user\\ヴェルモラ\\", "/home/user/ヴェルモラ/"},
        {"sound\\station\\a.wav", "sound/station/a.wav"},
        {"a.wav", "a.wav"},
        {"..\\表", "../表"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(c.shown, plat::PathForDisplay(c.internal));
        EXPECT_EQ(c.internal, plat::PathFromDisplay(c.shown));
        // Typed in the internal form already, or half and half, it comes back unchanged.
        EXPECT_EQ(c.internal, plat::PathFromDisplay(c.internal));
    }
    EXPECT_EQ("\\home\\u\\x", plat::PathFromDisplay("/home\\u/x"));
    // A lead byte cut off at the end stays a byte of its own.
    EXPECT_EQ("/a/\x95", plat::PathForDisplay("\\a\\\x95"));
}

TEST(Path, RefusesWhatCannotCrossTheBoundary) {
    // Kept out of the test macros: they quote their arguments as CP932 text.
    const char* groesse = u8"/tmp/Größe.txt";
    const char* yen = u8"/tmp/a¥b";
    std::string out = "unchanged";
    EXPECT_FALSE(plat::ToOsPath("C:\\data\\x.kqb", &out));       // drive letters mean nothing here
    EXPECT_NE(std::string::npos, plat::LastError().find("drive"));
    EXPECT_FALSE(plat::ToOsPath(std::string("a\x80" "b"), &out));  // not CP932
    EXPECT_FALSE(plat::ToOsPath(std::string("ab") + "表"[0], &out));  // dangling lead byte
    EXPECT_FALSE(plat::ToOsPath(std::string("a\0b", 3), &out));
    EXPECT_FALSE(plat::FromOsPath(groesse, &out));     // CP932 cannot hold it
    EXPECT_NE(std::string::npos, plat::LastError().find("CP932"));
    EXPECT_FALSE(plat::FromOsPath(yen, &out));            // would turn into a separator
    EXPECT_FALSE(plat::FromOsPath("/tmp/a\\b", &out));             // a backslash inside a name
    EXPECT_EQ("unchanged", out);
}

TEST(Path, Parts) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
        const char* stem;
    } cases[] = {
        {"\\d\\dia_data\\line.kqb", "\\d\\dia_data\\", "line.kqb", ".kqb", "line"},
        {"表\\ソ", "表\\", "ソ", "", "ソ"},          // 表 and ソ end in 0x5C
        {"data\\表", "data\\", "表", "", "表"},
        {"a.b\\c", "a.b\\", "c", "", "c"},
        {"x.tar.gz", "", "x.tar.gz", ".gz", "x.tar"},
        {"folder\\", "folder\\", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.folder, plat::PathFolder(c.path));
        EXPECT_EQ(c.name, plat::PathName(c.path));
        EXPECT_EQ(c.ext, plat::PathExtension(c.path));
        EXPECT_EQ(c.stem, plat::PathStem(c.path));
    }
    EXPECT_EQ("a\\b", plat::JoinPath("a", "b"));
    EXPECT_EQ("a\\b", plat::JoinPath("a\\", "b"));
    EXPECT_EQ("表\\b", plat::JoinPath("表", "b"));   // 表's 0x5C is no separator
    EXPECT_EQ("a\\b", plat::JoinPath("a", "\\b"));
    EXPECT_EQ("b", plat::JoinPath("", "b"));
}

TEST(Path, PlainRelativePaths) {
    const struct {
        const char* path;
        bool plain;
    } cases[] = {
        {"sound\\open\\door.wav", true},
        {"表\\ソ.bmp", true},
        {"a.kqb", true},
        {"..\\x", false},
        {"a\\..\\..\\x", false},
        {"a/../x", false},
        {"\\etc\\passwd", false},
        {"/etc/passwd", false},
        {"C:\\x", false},
        {"a:b", false},
        {"a\\\\b", false},
        {".\\a", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.plain, plat::IsPlainRelativePath(c.path));
    }
}

TEST(Path, ResolveFallsBackToCaseInsensitiveMatch) {
    TempDir dir;
    dir.MakeFolder(u8"Dia_Data");
    dir.MakeFolder(u8"Dia_Data/表");
    dir.Write(u8"Dia_Data/表/Line.KQB", "x");

    std::string os;
    ASSERT_TRUE(plat::ResolveExisting(dir.In("dia_data\\表\\line.kqb"), &os));
    EXPECT_EQ(dir.Os(u8"Dia_Data/表/Line.KQB"), os);
    ASSERT_TRUE(plat::ResolveExisting(dir.In("DIA_DATA\\表\\"), &os));
    EXPECT_EQ(dir.Os(u8"Dia_Data/表/"), os);

    EXPECT_FALSE(plat::ResolveExisting(dir.In("dia_data\\missing\\line.kqb"), &os));
    EXPECT_FALSE(plat::ResolveExisting(dir.In("dia_data\\表\\line.kqb\\x"), &os));

    // Writing: the folders are matched, a new name is kept as written.
    ASSERT_TRUE(plat::ResolveForWrite(dir.In("DIA_DATA\\表\\New.kqb"), &os));
    EXPECT_EQ(dir.Os(u8"Dia_Data/表/New.kqb"), os);
    ASSERT_TRUE(plat::ResolveForWrite(dir.In("dia_data\\表\\LINE.kqb"), &os));
    EXPECT_EQ(dir.Os(u8"Dia_Data/表/Line.KQB"), os);  // an existing file is replaced, not doubled
}

TEST(Path, CaseFoldNeverFoldsTrailBytes) {
    TempDir dir;
    dir.Write(u8"ア.txt", "x");  // 0x83 0x41; ヂ is 0x83 0x61
    std::string os;
    EXPECT_TRUE(plat::ResolveExisting(dir.In("ア.TXT"), &os));
    EXPECT_FALSE(plat::ResolveExisting(dir.In("ヂ.txt"), &os));
}

TEST(Path, AmbiguousMatchIsStable) {
    TempDir dir;
    dir.Write(u8"data.INI", "1");
    dir.Write(u8"Data.ini", "2");
    std::string os;
    ASSERT_TRUE(plat::ResolveExisting(dir.In("DATA.INI"), &os));
    EXPECT_EQ(dir.Os(u8"Data.ini"), os);  // the smallest name, whatever the folder order
    ASSERT_TRUE(plat::ResolveExisting(dir.In("data.INI"), &os));
    EXPECT_EQ(dir.Os(u8"data.INI"), os);  // an exact name wins
}

}  // namespace
