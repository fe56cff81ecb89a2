// The section framework: one column table drives writer and reader across data versions, row
// texts are made safe for the row form, indexes are checked, and a section plugs in with one
// registration, in the drivers' order.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/csv.h"
#include "platform/fs/file.h"
#include "sections_fixture.h"

namespace {

using sections_test::Lf;
using sections_test::SectionedText;
using storage::Column;
using storage::ColumnList;

struct Rec {
    int a;
    int b;
    int c;
    double d;
    int arr[3];
    char t[8];
};

const Column kRecColumns[] = {
    storage::IntCol<&Rec::a>("a", "%3d"),
    storage::IntCol<&Rec::b>("b", "%2d").Since(1100, 9),
    storage::IntCol<&Rec::c>("c", "%1d").ReadFrom(1050, 4),
    storage::IgnoredCol("old").Until(1100),
    storage::DoubleCol<&Rec::d>("d", "%5.3lf"),
    storage::IntAtCol<&Rec::arr, 2>("arr[2]", "%4ld"),
    storage::TextCol<&Rec::t>("t").NoComma(),
};

class Framework : public sections_test::SectionsTest {
protected:
    // Reads one line at a version into a fresh record.
    Rec ReadAt(int version, const std::string& line) {
        WriteRaw("v.csv", line + "\r\n");
        storage::ReadContext ctx(nullptr, version);
        EXPECT_TRUE(ctx.OpenPath(Path("v.csv").c_str(), "v.csv"));
        EXPECT_TRUE(ctx.Next());
        Rec r{};
        storage::ReadColumns(ctx, kRecColumns, &r, 1);
        columnC_ = storage::ColumnInt(ctx, kRecColumns, 2);
        ctx.Close();
        return r;
    }
    int columnC_ = 0;
};

TEST_F(Framework, OneColumnTableReadsEveryVersion) {
    struct Case {
        int version;
        const char* line;
        int a, b, c;
        double d;
        int arr2;
        const char* t;
    } cases[] = {
        // Current rows: a, b, c, d, arr[2], t.
        {1230, "  0,  1,12,3,2.500,  -7,xy", 1, 12, 3, 2.5, -7, "xy"},
        // 1050..1099: no b (default 9), the old column after c.
        {1060, "  0,  1,3,99,2.500,  -7,xy", 1, 9, 3, 2.5, -7, "xy"},
        // Before 1050 c is in the rows but not taken (default 4).
        {1000, "  0,  1,3,99,2.500,  -7,xy", 1, 9, 4, 2.5, -7, "xy"},
        // Fields a row does not have read as 0 and "".
        {1230, "  0,  1,12", 1, 12, 0, 0.0, 0, ""},
        // A text longer than its field is cut to the record.
        {1230, "  0,1,2,3,4,5,abcdefghij", 1, 2, 3, 4.0, 5, "abcdefg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Rec r = ReadAt(c.version, c.line);
        EXPECT_EQ(r.a, c.a);
        EXPECT_EQ(r.b, c.b);
        EXPECT_EQ(r.c, c.c);
        EXPECT_EQ(columnC_, c.c);
        EXPECT_DOUBLE_EQ(r.d, c.d);
        EXPECT_EQ(r.arr[2], c.arr2);
        EXPECT_STREQ(r.t, c.t);
    }
}

TEST_F(Framework, WriterWritesTheCurrentColumnsInTheirConversions) {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    ASSERT_NE(f, nullptr);
    {
        storage::WriteContext ctx(f, nullptr, false, nullptr);
        Rec r{5, -3, 7, 1.25, {0, 0, 123456}, "名前"};
        ctx.Int("%3d", 1);
        storage::WriteColumns(ctx, kRecColumns, &r);
        ctx.EndRow();
    }
    std::fclose(f);
    // The old column is gone from current rows; the text ends the row without a comma.
    EXPECT_EQ(std::string(buf, len), "  1,  5,-3,7,1.250,123456,名前\n");
    std::free(buf);
}

TEST_F(Framework, IntFieldsAreWrittenAsPrintfWritesThem) {
    const char* formats[] = {"%d", "%1d", "%2d", "%3d", "%4d", "%5d", "%6d", "%02d", "%05d", "%3ld", "%4ld",
                             "%+d", "%-4d", "% 3d", "%x"};
    const int values[] = {0, 1, -1, 7, 9, 10, -10, 99, 100, -100, 12345, -12345, 99999, -99999, 1234567,
                          INT_MAX, INT_MIN, INT_MIN + 1};
    std::string expected, text;
    std::FILE* f = plat::OpenStringWriter(&text);
    ASSERT_NE(f, nullptr);
    {
        storage::WriteContext ctx(f, nullptr, false, nullptr);
        char buf[64];
        for (const char* format : formats)
            for (int v : values) {
                ctx.Int(format, v);
                ctx.Int(format, v, false);
                ctx.EndRow();
                if (std::strchr(format, 'l')) std::snprintf(buf, sizeof buf, format, static_cast<long>(v));
                else std::snprintf(buf, sizeof buf, format, v);
                expected += std::string(buf) + "," + buf + "\n";
            }
    }
    std::fclose(f);
    EXPECT_EQ(text, expected);
}

// The reader takes a line's fields when asked for them; they are what SplitCsvLine gives.
TEST_F(Framework, ReaderFieldsAreThoseOfTheSplit) {
    const std::vector<std::string> lines = {
        "  1, 22,-3,4.500,名前,", "", "-", ",", "a\rb,c\r", " 5 , x", "99999999999,-99999999999,1e3,0x10",
        std::string(300, '7') + ",表" + std::string(300, 'x') + ",9", "1,2,3,4,5,6,7,8,9,10,11,12,13",
    };
    std::string file;
    for (const std::string& l : lines) file += l + "\n";
    WriteRaw("r.csv", storage_test::Crlf(file));
    storage::ReadContext ctx(nullptr, kCurrentDataVersion);
    ASSERT_TRUE(ctx.OpenPath(Path("r.csv").c_str(), "r.csv"));
    for (const std::string& l : lines) {
        SCOPED_TRACE(l);
        ASSERT_TRUE(ctx.Next());
        // A CR before the line break is not part of the line (ReadCsvLine's rule).
        EXPECT_EQ(ctx.Line(), !l.empty() && l.back() == '\r' ? l.substr(0, l.size() - 1) : l);
        int ints[kCsvMaxFields];
        double doubles[kCsvMaxFields];
        static char texts[kCsvMaxFields][kCsvFieldSize];
        SplitCsvLine(l.c_str(), ints, doubles, texts);
        int commas = 0;
        for (char c : l) commas += c == ',';
        ASSERT_EQ(ctx.Fields(), commas + 1);
        // Asked for in any order, and again.
        for (int k = ctx.Fields() - 1; k >= 0; --k) {
            EXPECT_EQ(ctx.Int(k), ints[k]) << k;
            EXPECT_EQ(ctx.Double(k), doubles[k]) << k;
            EXPECT_STREQ(ctx.Text(k), texts[k]) << k;
        }
        EXPECT_EQ(ctx.Int(ctx.Fields()), 0);
        EXPECT_STREQ(ctx.Text(ctx.Fields()), "");
        EXPECT_STREQ(ctx.Text(0), texts[0]);
    }
    EXPECT_FALSE(ctx.Next());
    EXPECT_TRUE(ctx.Close());
    EXPECT_TRUE(Boxes().empty());
}

// A byte 0 ends a line for the split; the fields after it are not there (they used to keep the
// values of an earlier line).
TEST_F(Framework, FieldsAfterAZeroByteAreNotThere) {
    WriteRaw("z.csv", std::string("1,2,3,4\r\n5,6\0,7,8\r\n", 20));
    storage::ReadContext ctx(nullptr, kCurrentDataVersion);
    ASSERT_TRUE(ctx.OpenPath(Path("z.csv").c_str(), "z.csv"));
    ASSERT_TRUE(ctx.Next());
    EXPECT_EQ(ctx.Int(3), 4);
    ASSERT_TRUE(ctx.Next());
    EXPECT_EQ(ctx.Fields(), 2);
    EXPECT_EQ(ctx.Int(1), 6);
    EXPECT_EQ(ctx.Int(2), 0);
    EXPECT_EQ(ctx.Int(3), 0);
    EXPECT_TRUE(ctx.Close());
}

TEST_F(Framework, FieldTextsCannotLeaveTheirField) {
    struct Case {
        const char* text;
        std::size_t max;
        bool keepCommas;
        const char* expected;
    } cases[] = {
        {"a,b", 255, false, "a，b"},
        {"a\r\nb\nc", 255, false, "a  b c"},
        {"a,b", 255, true, "a,b"},
        {"表示,", 255, false, "表示，"},
        {"abc,", 4, false, "abc"},         // the full-width comma does not fit: cut before it
        {"表示", 3, false, "表"},          // never half a character
        {"x\x81", 255, false, "x"},        // a lead byte at the end has no trail byte
        {"x\x81\n", 255, false, "x "},      // nor before a line break, which must not hide in it
        {"x\x81,y", 255, false, "x，y"},
        {"ｱｲ", 255, false, "ｱｲ"},          // half-width katakana are single bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(storage::SafeFieldText(c.text, 256, c.max, c.keepCommas), c.expected) << c.text;
}

TEST_F(Framework, ReferenceRanges) {
    static int limit;
    limit = 5;
    const storage::RefTarget plain = {"T", [] { return limit; }, false};
    const storage::RefTarget link = {"T", [] { return limit; }, true};
    EXPECT_TRUE(storage::RefIsValid(plain, 0));
    EXPECT_TRUE(storage::RefIsValid(plain, 5));
    EXPECT_FALSE(storage::RefIsValid(plain, 6));
    EXPECT_FALSE(storage::RefIsValid(plain, -1));
    EXPECT_TRUE(storage::RefIsValid(link, -5));
    EXPECT_FALSE(storage::RefIsValid(link, -6));
    EXPECT_FALSE(storage::RefIsValid(link, INT_MIN));
    limit = 0;
    EXPECT_FALSE(storage::RefIsValid(link, -1));
}

// ---- a table of its own, growing to its indexes ----

std::vector<Rec> g_recs;
int g_recCount = 0;
int g_fixupRows = 0;

const Column kGrowColumns[] = {
    storage::IntCol<&Rec::a>("a", "%2d"),
    storage::TextCol<&Rec::t>("t"),
};

storage::IndexedTable GrowingTable() {
    storage::IndexedTable t{};
    t.section = kSecSignalSet;
    t.indexFormat = "%2d";
    t.columns = kGrowColumns;
    t.firstWritten = 1;
    t.skipZero = true;
    t.count = &g_recCount;
    t.capacity = [] { return static_cast<int>(g_recs.size()); };
    t.record = [](int i) -> void* { return &g_recs[static_cast<std::size_t>(i)]; };
    t.grow = [](int i) { g_recs.resize(static_cast<std::size_t>(i) + 1, Rec{}); };
    t.growLimit = 50;
    return t;
}

TEST_F(Framework, GrowingTablesTakeIndexesUpToTheirLimit) {
    g_recs.assign(2, Rec{});
    g_recCount = 0;
    g_fixupRows = 0;
    WriteRaw("signal_set.csv", storage_test::Crlf(" 3,30,c,\n 0,99,zero,\n 1,10,a,\n51,51,x,\n 3,31,again,\n\n"));
    plat::CopyText(g_sectionPaths[kSecSignalSet], Path("signal_set.csv").c_str());
    storage::RowFixup fixup = [](storage::ReadContext&, int, void*) { ++g_fixupRows; };
    storage::AddRowFixup(kSecSignalSet, fixup);

    storage::ReadContext ctx(nullptr, 1230);
    EXPECT_TRUE(storage::ReadIndexedTable(ctx, GrowingTable(), kSecSignalSet));
    storage::RemoveRowFixup(kSecSignalSet, fixup);

    EXPECT_EQ(g_recCount, 3);
    ASSERT_EQ(g_recs.size(), 4u);
    EXPECT_EQ(g_recs[3].a, 31);  // a later row of the same index wins
    EXPECT_STREQ(g_recs[3].t, "again");
    EXPECT_EQ(g_recs[2].a, 0);  // a gap stays as initialised
    EXPECT_EQ(g_recs[0].a, 0);  // row 0 skipped
    EXPECT_EQ(g_fixupRows, 3);
    ASSERT_EQ(ctx.ProblemCount(), 1);
    EXPECT_EQ(ctx.Problems()[0], "signal_set.csv 4行目: レコード番号51は範囲外です（1～50）。この行は読み込みません。");
}

TEST_F(Framework, ProblemsAreReportedOnceAndCapped) {
    storage::ReadContext ctx(nullptr, 1230);
    ctx.SetSectionName("rail.csv");
    for (int i = 1; i <= 30; ++i) {
        ctx.SetLineNumber(i);
        ctx.RowProblem("x");
    }
    storage::ReportReadProblems(ctx);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "ファイル読み込み警告");
    EXPECT_NE(Boxes()[0].text.find("rail.csv 12行目: x\nほか18件\n"), std::string::npos) << Boxes()[0].text;
    EXPECT_EQ(Boxes()[0].text.find("rail.csv 13行目"), std::string::npos);

    g_englishUi = 1;
    storage::ReadContext en(nullptr, 1230);
    en.SetSectionName("rail.csv");
    en.SetLineNumber(4);
    en.RowProblem("y");
    storage::ReportReadProblems(en);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].caption, "File Read Warning");
    EXPECT_NE(Boxes()[1].text.find("rail.csv line 4: y\n"), std::string::npos);
}

// ---- plugging a section in ----

// Stands in for the sections of one slot during a test and puts back what was registered.
class StandIn {
public:
    explicit StandIn(int slot) : slot_(slot) {
        if (const storage::SectionDef* s = storage::FindSection(slot)) {
            saved_ = *s;
            had_ = true;
        }
    }
    ~StandIn() {
        if (had_) storage::RegisterSection(saved_);
        else storage::UnregisterSection(slot_);
        storage::SetOlderReader(slot_, storage::kAnyVersion, nullptr);
    }

private:
    int slot_;
    storage::SectionDef saved_;
    bool had_ = false;
};

int g_pluggedValue = 0;
std::vector<int> g_steps;

bool WritePlugged(storage::WriteContext& ctx) {
    ctx.Marker(kSecSignalSet);
    ctx.Int("%3d", 1);
    ctx.Int("%3d", 7);
    ctx.EndRow();
    // This writer also writes the next slot's section.
    ctx.Marker(kSecSignal);
    ctx.Printf("s\n");
    return true;
}

bool ReadPlugged(storage::ReadContext& ctx) {
    if (!ctx.Open(kSecSignalSet)) return false;
    while (ctx.Next()) g_pluggedValue = ctx.Int(1);
    g_steps.push_back(kSecSignalSet);
    return ctx.Close();
}

TEST_F(Framework, ASectionPlugsInWithOneRegistration) {
    StandIn keepSet(kSecSignalSet), keepSignal(kSecSignal);
    storage::SectionDef def;
    def.slot = kSecSignalSet;
    def.write = &WritePlugged;
    def.read = &ReadPlugged;
    def.validate = [](storage::ReadContext&) { g_steps.push_back(-1); };
    storage::RegisterSection(def);
    storage::SectionDef signal;  // written by the signal-set writer, read by nobody
    signal.slot = kSecSignal;
    storage::RegisterSection(signal);

    storage::SectionFixup before = [](storage::ReadContext&) { g_steps.push_back(storage::kSlotDoorSounds); };
    storage::SectionFixup after = [](storage::ReadContext&) { g_steps.push_back(storage::kSlotRailNames); };
    storage::AddSectionFixup(storage::kSlotDoorSounds, before);
    storage::AddSectionFixup(storage::kSlotRailNames, after);

    FillEverySection();
    const std::string text = Lf(Save("a.kqp"));
    g_pluggedValue = 0;
    g_steps.clear();
    ASSERT_EQ(Load("a.kqp"), 1);
    storage::RemoveSectionFixup(storage::kSlotDoorSounds, before);
    storage::RemoveSectionFixup(storage::kSlotRailNames, after);

    // Written in file order, once; read in reading order, then validated.
    EXPECT_NE(text.find("#detail.csv\n"), std::string::npos);
    EXPECT_NE(text.find("#signal_set.csv\n  1,  7,\n#signal.csv\ns\n#series.csv\n"), std::string::npos);
    EXPECT_EQ(text.find("#signal.csv"), text.rfind("#signal.csv"));
    EXPECT_LT(text.find("#detail.csv"), text.find("#signal_set.csv"));
    EXPECT_EQ(g_pluggedValue, 7);
    EXPECT_EQ(g_steps, (std::vector<int>{storage::kSlotDoorSounds, kSecSignalSet, storage::kSlotRailNames, -1}));
}

TEST_F(Framework, VersionGatesChooseTheReader) {
    StandIn keep(kSecSignalSet), keepSignal(kSecSignal);
    storage::SectionDef def;
    def.slot = kSecSignalSet;
    def.write = &WritePlugged;
    def.read = &ReadPlugged;
    def.readFrom = 2000;  // files of this version do not have it
    storage::RegisterSection(def);
    storage::SectionDef signal;  // written by the signal-set writer: a second one would be refused
    signal.slot = kSecSignal;
    storage::RegisterSection(signal);

    FillEverySection();
    Save("a.kqp");
    g_steps.clear();
    ASSERT_EQ(Load("a.kqp"), 1);
    EXPECT_TRUE(g_steps.empty());

    // An older reader replaces the section's own below its version.
    storage::SetOlderReader(kSecSignalSet, 2000, [](storage::ReadContext&) {
        g_steps.push_back(99);
        return true;
    });
    EXPECT_NE(storage::OlderReaderFor(kSecSignalSet, 1230), nullptr);
    EXPECT_EQ(storage::OlderReaderFor(kSecSignalSet, 2000), nullptr);
    ASSERT_EQ(Load("a.kqp"), 1);
    EXPECT_EQ(g_steps, std::vector<int>{99});

    // A reader that fails ends the read.
    storage::SetOlderReader(kSecSignalSet, 2000, [](storage::ReadContext&) { return false; });
    EXPECT_EQ(storage::ReadDiaTables(nullptr), 0);
}

}  // namespace
