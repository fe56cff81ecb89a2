/*
 * Checks how line styles and font specs are read from and written to an ini file, then how a font
 * is made from a spec and edited through the font dialog. The fixture gives each ini test its own
 * temporary directory; a test writes raw ini text or saves records, then loads them or inspects
 * the file's text. The language flag g_systemEnglish is shared global state that selects the face
 * name key and the default face. The font creation tests use no ini file and work on a record
 * directly.
 */
#include "app/line_style.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "services/busy_lock.h"
#include "views/common/line_style_ui.h"
#include "platform/fs/path.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/gdi.h"

namespace {

class LineStyleTest : public ::testing::Test {
protected:
    // The same file is kept under two paths: osIni_ for the standard streams and ini_, converted
    // by FromOsPath, for the functions under test. mkdtemp fills in the X's in place, so the
    // template must be a writable array.
    void SetUp() override {
        char tmpl[] = "/tmp/velmora_ls_XXXXXX";
        dir_ = mkdtemp(tmpl);
        osIni_ = dir_ + "/qvex.ini";
        ASSERT_TRUE(plat::FromOsPath(osIni_, &ini_));
        g_systemEnglish = 0;
    }
    // rmdir removes only an empty directory, so the ini file goes first. The language flag and the
    // dialog responder are global and would otherwise carry over into later tests.
    void TearDown() override {
        std::remove(osIni_.c_str());
        rmdir(dir_.c_str());
        g_systemEnglish = 0;
        plat::SetFontDialogResponder(nullptr);
    }
    // Binary mode keeps the \r\n of the test text as written, and the temporary stream closes at
    // the end of the statement, so the file is complete before a load.
    void WriteIni(const std::string& text) { std::ofstream(osIni_, std::ios::binary) << text; }
    std::string ReadIni() {
        std::ifstream in(osIni_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir_, osIni_, ini_;
};

LineStyle Sample() {
    LineStyle s;
    s.id = 3;
    s.ForLine = 1;
    s.nPenStyle = 2;
    s.nPointWidth = 250;
    s.colour = 0x00FF8000;  // r 0x00, g 0x80, b 0xFF
    std::snprintf(s.ItemName, sizeof s.ItemName, "%s", "列番強調表示－乗車列車");
    return s;
}

TEST_F(LineStyleTest, MissingSectionLeavesTheStyleAsItWas) {
    // ForLine=0 sits in another section: were it picked up, the sample's 1 would change.
    WriteIni("[Other]\r\nForLine=0\r\n");
    LineStyle s = Sample();
    LoadLineStyle("MainWindowLine03", &s, ini_.c_str());
    LineStyle expected = Sample();
    EXPECT_EQ(expected.ForLine, s.ForLine);
    EXPECT_EQ(expected.nPenStyle, s.nPenStyle);
    EXPECT_EQ(expected.nPointWidth, s.nPointWidth);
    EXPECT_EQ(expected.colour, s.colour);
    EXPECT_STREQ(expected.ItemName, s.ItemName);
}

// The section name is prefix, "Line" and the id padded to two digits, so id 3 reads
// MainWindowLine03. The MainWindowLine3 section is a decoy whose pen style 3 must not turn up.
TEST_F(LineStyleTest, LoadLineStylesReadsPrefixLineAndTwoDigitId) {
    WriteIni(
        "[MainWindowLine03]\r\nnPenStyle=1\r\nColorRValue=255\r\nColorGValue=0\r\nItemName=ポイント－手動制御\r\n"
        "[MainWindowLine3]\r\nnPenStyle=3\r\n");
    LineStyle styles[2] = {Sample(), Sample()};
    styles[1].id = 4;
    LoadLineStyles("MainWindow", styles, 2, ini_.c_str());
    EXPECT_EQ(1, styles[0].nPenStyle);
    EXPECT_EQ(250, styles[0].nPointWidth);  // missing key: kept
    // From 0x00FF8000 the low byte (red) becomes FF and the next (green) 00, while the blue FF
    // stays because ColorBValue is absent.
    EXPECT_EQ(0x00FF00FFu, styles[0].colour);  // red set, green cleared, blue kept
    EXPECT_STREQ("ポイント－手動制御", styles[0].ItemName);
    EXPECT_EQ(2, styles[1].nPenStyle);  // no section MainWindowLine04
}

TEST_F(LineStyleTest, SavedStylesReadBack) {
    LineStyle styles[2] = {Sample(), Sample()};
    styles[1].id = 17;
    styles[1].colour = 0x123456;
    SaveLineStyles("QVEXDiaGramWindowPlay", styles, 2, ini_.c_str());
    std::string text = ReadIni();
    EXPECT_NE(std::string::npos, text.find("[QVEXDiaGramWindowPlayLine03]"));
    EXPECT_NE(std::string::npos, text.find("[QVEXDiaGramWindowPlayLine17]"));
    EXPECT_NE(std::string::npos, text.find("ColorBValue=18"));  // 0x12
    EXPECT_NE(std::string::npos, text.find("ColorRValue=86"));  // 0x56
    LineStyle back[2];
    // The ids are set before loading, since they choose the sections to read.
    back[0].id = 3;
    back[1].id = 17;
    LoadLineStyles("QVEXDiaGramWindowPlay", back, 2, ini_.c_str());
    EXPECT_EQ(styles[0].colour, back[0].colour);
    EXPECT_EQ(styles[1].colour, back[1].colour);
    EXPECT_EQ(2, back[0].nPenStyle);
    EXPECT_EQ(1, back[1].ForLine);
    EXPECT_STREQ(styles[1].ItemName, back[1].ItemName);
}

TEST_F(LineStyleTest, ColourPartsKeepTheirLowByte) {
    WriteIni("[XLine01]\r\nColorRValue=300\r\nColorGValue=-1\r\nColorBValue=0\r\n");
    LineStyle s;
    s.id = 1;
    LoadLineStyles("X", &s, 1, ini_.c_str());
    // 300 keeps 0x2C (44) and -1 keeps 0xFF, giving 0x0000FF2C; an out-of-range part does not
    // spill into its neighbour.
    EXPECT_EQ(static_cast<uint32_t>(300 & 0xFF) | (0xFFu << 8), s.colour);
}

TEST_F(LineStyleTest, CopyKeepsTheDestinationId) {
    LineStyle d;
    d.id = 9;
    const LineStyle source = Sample();
    CopyLineStyle(&d, &source);
    // The id names the style's ini section, so a copied id would make two styles save to the same
    // place.
    EXPECT_EQ(9, d.id);
    EXPECT_EQ(Sample().colour, d.colour);
    EXPECT_STREQ(Sample().ItemName, d.ItemName);
    EXPECT_EQ(2, d.nPenStyle);
}

TEST_F(LineStyleTest, FontSpecDefaultsFromAnEmptySectionInBothLanguages) {
    WriteIni("[DefaultFont]\r\n");
    FontSpec f;
    // Values unlike the defaults, to show that keys missing from a present section are replaced by
    // defaults rather than kept, unlike those of a line style.
    f.PointSize = 20;
    std::snprintf(f.FaceName, sizeof f.FaceName, "%s", "Other");
    LoadFontSpec("DefaultFont", &f, ini_.c_str());
    EXPECT_STREQ("ＭＳ ゴシック", f.FaceName);
    EXPECT_EQ(9, f.PointSize);
    EXPECT_EQ(-12, f.Height);
    EXPECT_EQ(400, f.Weight);
    EXPECT_EQ(0, f.Italic + f.Underline + f.StrikeOut);
    g_systemEnglish = 1;
    LoadFontSpec("DefaultFont", &f, ini_.c_str());
    EXPECT_STREQ("MS Gothic", f.FaceName);
}

TEST_F(LineStyleTest, FontSpecRoundTripUsesTheLanguagesFaceKey) {
    FontSpec f;
    f.PointSize = 11;
    f.Height = -15;
    f.Weight = 700;
    f.Italic = 1;
    // Each language saves its face under its own key in the same section, so both names survive;
    // the other keys are shared and the later save wins, which turns size 11 into 9.
    SaveFontSpec("FontDisplayWindow01", f, ini_.c_str());
    g_systemEnglish = 1;
    FontSpec g;
    std::snprintf(g.FaceName, sizeof g.FaceName, "%s", "MS Mincho");
    SaveFontSpec("FontDisplayWindow01", g, ini_.c_str());
    std::string text = ReadIni();
    EXPECT_NE(std::string::npos, text.find("FaceName=ＭＳ ゴシック"));
    EXPECT_NE(std::string::npos, text.find("FaceNameEnglish=MS Mincho"));
    FontSpec back;
    LoadFontSpec("FontDisplayWindow01", &back, ini_.c_str());
    EXPECT_STREQ("MS Mincho", back.FaceName);
    g_systemEnglish = 0;
    LoadFontSpec("FontDisplayWindow01", &back, ini_.c_str());
    EXPECT_STREQ("ＭＳ ゴシック", back.FaceName);
    EXPECT_EQ(9, back.PointSize);  // the English save wrote the second record's values
}

TEST_F(LineStyleTest, FaceNameIsCutOnACharacterBoundary) {
    // 40 bytes of double-byte characters: 31 bytes fit, so 15 characters (30 bytes) remain.
    std::string face;
    for (int i = 0; i < 20; ++i) face += "明";
    WriteIni("[F]\r\nFaceName=" + face + "\r\n");
    FontSpec f;
    LoadFontSpec("F", &f, ini_.c_str());
    // 30 bytes is the longest run of whole characters within the limit; a 31st byte would be part
    // of a split character.
    EXPECT_EQ(30u, std::string(f.FaceName).size());
}

TEST_F(LineStyleTest, WriteFontSpecLines) {
    FontSpec f;
    f.Underline = 1;
    std::FILE* file = std::fopen(osIni_.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    WriteFontSpecLines(file, f);
    // Closing flushes the buffered lines, so it must come before the file is read back.
    std::fclose(file);
    EXPECT_EQ("FaceName=ＭＳ ゴシック\nPointSize=9\nHeight=-12\nWeight=400\nItalic=0\nUnderline=1\nStrikeOut=0\n",
              ReadIni());
}

// With true the height comes from the spec and grows by 12/10, the fraction dropped: -12 gives
// -14, and 13 gives 156 / 10 = 15. With false the passed -20 is used unscaled.
TEST(FontCreation, HeightFromSpecOrArgumentAndEnlarged) {
    FontSpec record;
    plat::Font font;
    CreateFontFromSpec(&font, record, true, 0, 0, 0);
    EXPECT_EQ(-14, font.Height());  // -144 / 10 toward zero
    EXPECT_TRUE(font.FixedPitch());
    // The spec's face is the default ＭＳ ゴシック, so this expects the substitute family and needs that
    // font on the machine.
    EXPECT_EQ("IPAGothic", font.InstalledFamily());
    CreateFontFromSpec(&font, record, false, -20, 2700, 2700);
    EXPECT_EQ(-20, font.Height());
    EXPECT_EQ(2700, font.Escapement());
    record.Height = 13;
    record.Weight = 700;
    CreateFontFromSpec(&font, record, true, 0, 0, 0);
    EXPECT_EQ(15, font.Height());
    EXPECT_EQ(700, font.Weight());
}

TEST(FontCreation, EditFontSpecUnderTheBusyLock) {
    BusyLock lock(nullptr);
    BusyLock* saved = g_busyLock;
    // EditFontSpec takes the lock through this global. It points at a local object here, so the
    // saved pointer is put back before the test ends.
    g_busyLock = &lock;
    FontSpec record;
    record.Height = -12;
    int seenOwner = -1;
    plat::SetFontDialogResponder([&](plat::FontChoice* c) {
        // Read while the dialog is open: the lock's owner is then the window kind passed to
        // EditFontSpec, and the lock is free again after the call.
        seenOwner = g_busyLock->owner();
        EXPECT_EQ("ＭＳ ゴシック", c->faceName);
        EXPECT_EQ(90, c->pointSizeTenths);
        c->faceName = "ＭＳ 明朝";
        c->pointSizeTenths = 125;
        c->weight = 700;
        c->italic = true;
        return true;
    });
    ASSERT_TRUE(EditFontSpec(&record, kKindDisplayWindow));
    EXPECT_EQ(kKindDisplayWindow, seenOwner);
    EXPECT_FALSE(lock.IsBusy());
    EXPECT_STREQ("ＭＳ 明朝", record.FaceName);
    // The dialog works in tenths of a point: 9 goes in as 90, and 125 comes back as 12 with the
    // half point dropped.
    EXPECT_EQ(12, record.PointSize);
    EXPECT_EQ(-12, record.Height);  // recomputed when the font is next made
    EXPECT_EQ(700, record.Weight);
    EXPECT_EQ(1, record.Italic);
    // Returning false stands for a cancelled dialog: the 300 set in the choice must not reach the
    // record, which stays at 12.
    plat::SetFontDialogResponder([](plat::FontChoice* c) {
        c->pointSizeTenths = 300;
        return false;
    });
    EXPECT_FALSE(EditFontSpec(&record, kKindMainWindow));
    EXPECT_EQ(12, record.PointSize);
    plat::SetFontDialogResponder(nullptr);
    g_busyLock = saved;
}

}  // namespace
