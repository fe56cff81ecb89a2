/*
 * Draws with the plat GDI-style classes into small bitmaps and checks the results pixel by pixel
 * against GDI's rules for edges, pens, text boxes and blits. The usual path is to open a DC on a
 * bitmap in an inner scope, select a pen, brush or font, draw, and read the pixels once the scope
 * has closed. Text tests measure with GetTextExtent first and derive the expected box from that
 * size. Further tests cover the mapping of face names to installed fonts, and saving and loading
 * bitmap files in a temporary directory, where paths are first converted to the program's own
 * form.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/path.h"
#include "platform/watched_fifo.h"

#include "platform/ui/application.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"

namespace {

using namespace plat;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
    // GoogleTest builds a new fixture for each test, so each one starts with all-white pixels.
    // Valid coordinates are x 0 to 39 and y 0 to 29. As a member it is constructed before SetUp
    // runs.
    Bitmap bmp{40, 30, kWhite};
};

TEST_F(DrawingTest, LineToLeavesOutItsEndPixel) {
    {
        DC dc(bmp);
        dc.SelectPen(Pen(PS_SOLID, 1, kRed));
        dc.MoveTo(2, 5);
        dc.LineTo(12, 5);  // horizontal
        dc.MoveTo(20, 2);
        dc.LineTo(20, 9);  // vertical
        dc.MoveTo(25, 10);
        // Five steps in both directions: (25, 10) to (29, 14) are painted and the end (30, 15) is
        // not.
        dc.LineTo(30, 15);  // diagonal
        dc.MoveTo(5, 20);
        dc.LineTo(6, 20);  // one pixel long
        dc.MoveTo(8, 20);
        // Start and end coincide, so leaving out the end pixel leaves nothing to paint.
        dc.LineTo(8, 20);  // empty
    }
    for (int x = 2; x <= 11; ++x) EXPECT_EQ(kRed, bmp.GetPixel(x, 5)) << x;
    EXPECT_EQ(kWhite, bmp.GetPixel(12, 5));
    EXPECT_EQ(kWhite, bmp.GetPixel(1, 5));
    for (int y = 2; y <= 8; ++y) EXPECT_EQ(kRed, bmp.GetPixel(20, y)) << y;
    EXPECT_EQ(kWhite, bmp.GetPixel(20, 9));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(kRed, bmp.GetPixel(25 + i, 10 + i)) << i;
    EXPECT_EQ(kWhite, bmp.GetPixel(30, 15));
    EXPECT_EQ(kRed, bmp.GetPixel(5, 20));
    EXPECT_EQ(kWhite, bmp.GetPixel(6, 20));
    EXPECT_EQ(kWhite, bmp.GetPixel(8, 20));
}

TEST_F(DrawingTest, JoinedPolylineHasNoGapsAndNoLastPixel) {
    // Each segment omits its own end, but the next one starts there and paints it, which closes
    // the corners (10, 2) and (10, 8). Only (4, 8) has no successor. The last segment runs
    // leftwards, so its final painted pixel is x = 5.
    Point pts[] = {{2, 2}, {10, 2}, {10, 8}, {4, 8}};
    {
        DC dc(bmp);
        // A pen of width 0 must still leave a visible line; in GDI it means one pixel.
        dc.SelectPen(Pen(PS_SOLID, 0, kBlue));
        dc.Polyline(pts, 4);
    }
    for (int x = 2; x <= 10; ++x) EXPECT_EQ(kBlue, bmp.GetPixel(x, 2)) << x;
    for (int y = 2; y <= 8; ++y) EXPECT_EQ(kBlue, bmp.GetPixel(10, y)) << y;
    for (int x = 5; x <= 10; ++x) EXPECT_EQ(kBlue, bmp.GetPixel(x, 8)) << x;
    EXPECT_EQ(kWhite, bmp.GetPixel(4, 8));
}

TEST_F(DrawingTest, RectangleCoversLeftToRightMinusOne) {
    {
        DC dc(bmp);
        dc.SelectPen(Pen(PS_SOLID, 1, kRed));
        dc.SelectBrush(Brush(kGreen));
        // Right and bottom are exclusive: the red outline lies on x 5 and 14 and on y 5 and 11,
        // and the green fill takes x 6 to 13 and y 6 to 10.
        dc.Rectangle(5, 5, 15, 12);
        // Without a pen the fill is one pixel smaller.
        dc.SelectPen(Pen::Null());
        dc.SelectBrush(Brush(kBlue));
        // With a pen the last pixel would be (24, 9). Without one the fill ends at (23, 8), so
        // (24, 8) has to stay white.
        dc.Rectangle(20, 5, 25, 10);
        // Takes its colour from the argument, not the selected blue brush, and loses no pixel to
        // the missing pen: it fills x 30 to 32 and y 20 to 21.
        dc.FillSolidRect(Rect{30, 20, 33, 22}, kRed);
    }
    EXPECT_EQ(kRed, bmp.GetPixel(5, 5));
    EXPECT_EQ(kRed, bmp.GetPixel(14, 11));
    EXPECT_EQ(kRed, bmp.GetPixel(14, 5));
    EXPECT_EQ(kWhite, bmp.GetPixel(15, 5));
    EXPECT_EQ(kWhite, bmp.GetPixel(5, 12));
    EXPECT_EQ(kGreen, bmp.GetPixel(6, 6));
    EXPECT_EQ(kGreen, bmp.GetPixel(13, 10));
    EXPECT_EQ(kBlue, bmp.GetPixel(20, 5));
    EXPECT_EQ(kBlue, bmp.GetPixel(23, 8));
    EXPECT_EQ(kWhite, bmp.GetPixel(24, 8));
    EXPECT_EQ(kRed, bmp.GetPixel(32, 21));
    EXPECT_EQ(kWhite, bmp.GetPixel(33, 21));
}

TEST_F(DrawingTest, EllipseAndPolygonFill) {
    {
        DC dc(bmp);
        dc.SelectPen(Pen(PS_SOLID, 1, kBlue));
        dc.SelectBrush(Brush(kRed));
        dc.Ellipse(2, 2, 18, 18);
        // The hypotenuse joins (38, 2) and (22, 18), where x + y = 40. The probe (25, 5) sums to
        // 30 and is inside; (36, 16) sums to 52 and is outside, though still within the bounding
        // box.
        Point tri[] = {{22, 2}, {38, 2}, {22, 18}};
        dc.SelectBrush(Brush(kGreen));
        dc.Polygon(tri, 3);
    }
    EXPECT_EQ(kRed, bmp.GetPixel(10, 10));   // centre filled
    EXPECT_EQ(kWhite, bmp.GetPixel(2, 2));   // corners of the box stay
    EXPECT_EQ(kWhite, bmp.GetPixel(17, 17));
    EXPECT_EQ(kBlue, bmp.GetPixel(2, 10));   // outline at the left middle
    EXPECT_EQ(kGreen, bmp.GetPixel(25, 5));  // inside the triangle
    EXPECT_EQ(kWhite, bmp.GetPixel(36, 16)); // outside the hypotenuse
}

TEST_F(DrawingTest, StyledPensKeepPixelPatterns) {
    // The fixture's 40 pixels hold less than two dash periods of 24; 80 hold three.
    Bitmap wide(80, 4, kWhite);
    {
        DC dc(wide);
        dc.SelectPen(Pen(PS_DASH, 1, kRed));
        dc.MoveTo(0, 1);
        dc.LineTo(80, 1);
        dc.SelectPen(Pen(PS_DOT, 1, kRed));
        dc.MoveTo(0, 3);
        dc.LineTo(80, 3);
    }
    // Dash: 18 on, 6 off.
    EXPECT_EQ(kRed, wide.GetPixel(1, 1));
    EXPECT_EQ(kRed, wide.GetPixel(16, 1));
    EXPECT_EQ(kWhite, wide.GetPixel(20, 1));
    EXPECT_EQ(kRed, wide.GetPixel(26, 1));
    // Dot: 3 on, 3 off.
    EXPECT_EQ(kRed, wide.GetPixel(1, 3));
    EXPECT_EQ(kWhite, wide.GetPixel(4, 3));
    EXPECT_EQ(kRed, wide.GetPixel(7, 3));
}

TEST_F(DrawingTest, PenWidthFromLineStyleUsesDeviceDpi) {
    DC dc(bmp);
    EXPECT_EQ(96, dc.GetDeviceCaps(LOGPIXELSY));
    struct Case {
        int width1000pt;
        int px;
    } cases[] = {{0, 1}, {250, 1}, {750, 1}, {1000, 1}, {1500, 2}, {3000, 4}, {5000, 7}};
    for (const Case& c : cases) EXPECT_EQ(c.px, PenFromLineStyle(dc, PS_SOLID, c.width1000pt, kRed).width) << c.width1000pt;
    EXPECT_EQ(PS_DASHDOT, PenFromLineStyle(dc, 3, 250, kRed).style);
    // A style number outside the known pens falls back to a solid line.
    EXPECT_EQ(PS_SOLID, PenFromLineStyle(dc, 9, 250, kRed).style);
    EXPECT_EQ(kBlue, PenFromLineStyle(dc, 0, 250, kBlue).colour);
}

TEST_F(DrawingTest, OpaqueTextBoxFollowsAlignment) {
    Bitmap b(200, 80, kWhite);
    Font f;
    // A negative height asks for the character size rather than the cell height, as in GDI, so the
    // em is 12 pixels here.
    ASSERT_TRUE(f.CreateFont(-12, 0, 0, 0, FW_NORMAL, false, false, false, SHIFTJIS_CHARSET, FIXED_PITCH, "ＭＳ ゴシック"));
    Size ext;
    {
        DC dc(b);
        dc.SelectFont(f);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(kBlue);
        // Text and background share one colour, so a glyph stroke under a probed pixel cannot
        // change the result; the checks see just the box.
        dc.SetTextColor(kBlue);
        ext = dc.GetTextExtent("運行ABC");
        // Right-bottom alignment: the box ends left of and above the point.
        dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
        dc.TextOut(150, 60, "運行ABC");
    }
    EXPECT_GT(ext.cx, 40);
    EXPECT_GE(ext.cy, 12);
    // The anchor is the exclusive right-bottom corner. With an extent of 42 by 12 the box would
    // cover x 108 to 149 and y 48 to 59, so this probe and the next hit opposite corners, and the
    // white ones lie just outside.
    EXPECT_EQ(kBlue, b.GetPixel(150 - 1, 60 - 1));
    EXPECT_EQ(kBlue, b.GetPixel(150 - ext.cx, 60 - ext.cy));
    EXPECT_EQ(kWhite, b.GetPixel(150 + 1, 60 - 1));
    EXPECT_EQ(kWhite, b.GetPixel(150 - 1, 60 + 1));
    EXPECT_EQ(kWhite, b.GetPixel(150 - ext.cx - 2, 60 - 2));
}

TEST_F(DrawingTest, RotatedTextRunsUpwardsAtNinetyDegrees) {
    Bitmap b(100, 100, kWhite);
    Font f;
    // Escapement and orientation are in tenths of a degree, so 900 is a quarter turn.
    f.CreateFont(-12, 0, 900, 900, FW_NORMAL, false, false, false, SHIFTJIS_CHARSET, FIXED_PITCH, "ＭＳ ゴシック");
    Size ext;
    {
        DC dc(b);
        dc.SelectFont(f);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(kRed);
        dc.SetTextColor(kRed);
        ext = dc.GetTextExtent("ABCD");
        dc.TextOut(50, 80, "ABCD");  // top-left aligned: the box lies right of the baseline... turned
    }
    ASSERT_GT(ext.cx, 20);
    // Turned 90 degrees counter-clockwise: the text runs up from (50, 80), its cell right of x.
    EXPECT_EQ(kRed, b.GetPixel(52, 80 - ext.cx + 3));
    EXPECT_EQ(kWhite, b.GetPixel(52, 82));
    EXPECT_EQ(kWhite, b.GetPixel(50 + ext.cx, 78));
}

// Extents are kept between DCs: each font keeps its own, however the fonts take turns.
TEST_F(DrawingTest, TextExtentsStayWithTheirFont) {
    struct Case {
        int height;
        int weight;
    };
    const Case cases[] = {{-12, FW_NORMAL}, {-24, FW_NORMAL}, {-12, FW_BOLD}};
    const std::string text = "運行ABC";
    Size first[3];
    // The first round records the sizes and the later two compare with them. Going through all
    // fonts in each round means a different font is measured between two uses of the same one.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i) {
            Font f;
            ASSERT_TRUE(f.CreateFont(cases[i].height, 0, 0, 0, cases[i].weight, false, false, false, SHIFTJIS_CHARSET,
                                     VARIABLE_PITCH, "ＭＳ Ｐゴシック"));
            Bitmap b(10, 10, kWhite);
            DC dc(b);
            dc.SelectFont(f);
            const Size ext = dc.GetTextExtent(text);
            // A prefix measured in between does not take the whole text's place.
            const Size prefix = dc.GetTextExtent(text.substr(0, 3));
            EXPECT_LT(prefix.cx, ext.cx);
            if (round == 0) {
                first[i] = ext;
            } else {
                EXPECT_EQ(first[i].cx, ext.cx) << i;
                EXPECT_EQ(first[i].cy, ext.cy) << i;
            }
        }
    }
    EXPECT_GT(first[1].cx, first[0].cx + 20);  // twice the size
    EXPECT_GT(first[1].cy, first[0].cy);
    EXPECT_GT(first[2].cx, first[0].cx);  // bold is wider
}

// A text whose anchor lies outside the bitmap but which reaches into it is still drawn.
TEST_F(DrawingTest, TextReachingInFromOutsideIsDrawn) {
    struct Case {
        int x, y;
        unsigned align;
        int escapement;
    };
    // Each box must overlap the 60 by 40 bitmap. Eight half-width characters at 6 pixels make 48,
    // so the second case spans x 27 to 74, of which 27 to 59 are visible. The third, 12 pixels
    // high, spans y 36 to 47 and shows four rows.
    const Case cases[] = {
        {-20, 10, TA_LEFT | TA_TOP, 0},       // runs in from the left
        {75, 10, TA_RIGHT | TA_TOP, 0},       // ends right of the bitmap, runs back into it
        {30, 48, TA_LEFT | TA_BOTTOM, 0},     // stands on a line below the bitmap
        {0, 10, TA_CENTER | TA_TOP, 0},       // centred on the left edge
        {20, 70, TA_LEFT | TA_TOP, 900},      // turned upwards from below the bitmap
        {-10, 30, TA_LEFT | TA_BOTTOM, 450},  // slanting in from the left
    };
    for (const Case& c : cases) {
        Bitmap b(60, 40, kWhite);
        Font f;
        ASSERT_TRUE(f.CreateFont(-12, 0, c.escapement, c.escapement, FW_NORMAL, false, false, false, SHIFTJIS_CHARSET,
                                 FIXED_PITCH, "ＭＳ ゴシック"));
        {
            DC dc(b);
            dc.SelectFont(f);
            dc.SetBkMode(OPAQUE);
            dc.SetBkColor(kRed);
            dc.SetTextAlign(c.align);
            dc.TextOut(c.x, c.y, "ABCDEFGH");
        }
        // Counts background pixels, since the text colour is not set to red. The low threshold
        // tells drawn from dropped and does not check the position.
        int red = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) red += b.GetPixel(x, y) == kRed;
        EXPECT_GT(red, 10) << c.x << "," << c.y << " escapement " << c.escapement;
    }
}

TEST_F(DrawingTest, BlitCopiesPixels) {
    Bitmap src(4, 4, kGreen);
    src.SetPixel(1, 1, kRed);
    {
        DC dc(bmp);
        // Copies 3 by 3 of the 4 by 4 source, so the red pixel at (1, 1) lands on (11, 11), and
        // (13, 13), where the source's last pixel would go, stays white.
        EXPECT_TRUE(dc.BitBlt(10, 10, 3, 3, src, 0, 0));
        EXPECT_EQ(kRed, dc.GetPixel(11, 11));
    }
    EXPECT_EQ(kGreen, bmp.GetPixel(10, 10));
    EXPECT_EQ(kRed, bmp.GetPixel(11, 11));
    EXPECT_EQ(kWhite, bmp.GetPixel(13, 13));
    Bitmap copy = bmp;
    // Must be taken before the SetPixel below, so that the clone still shows white at (0, 0) while
    // the copy's write reaches bmp.
    Bitmap clone = bmp.Clone();
    copy.SetPixel(0, 0, kRed);
    EXPECT_EQ(kRed, bmp.GetPixel(0, 0));  // a handle to the same pixels
    EXPECT_EQ(kWhite, clone.GetPixel(0, 0));
}

TEST(FontMapping, JapaneseFacesMapToInstalledIpaFonts) {
    EnsureApplication();
    // The fixed flag turns a proportional Gothic face into the fixed family, but a fixed face
    // stays fixed without it. An unknown face with the flag set falls back to IPAGothic.
    struct Case {
        const char* face;
        bool fixed;
        const char* family;
    } cases[] = {
        {"ＭＳ ゴシック", true, "IPAGothic"},   {"ＭＳ ゴシック", false, "IPAGothic"},
        {"ＭＳ Ｐゴシック", false, "IPAPGothic"}, {"ＭＳ Ｐゴシック", true, "IPAGothic"},
        {"ＭＳ 明朝", true, "IPAMincho"},       {"ＭＳ Ｐ明朝", false, "IPAPMincho"},
        {"MS Gothic", true, "IPAGothic"},       {"MS UI Gothic", false, "IPAPGothic"},
        {"MS Mincho", false, "IPAMincho"},      {"No Such Face", true, "IPAGothic"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.family, MapFaceName(c.face, c.fixed)) << c.face;
    Font f;
    f.CreateFont(-14, 0, 0, 0, FW_BOLD, true, false, false, SHIFTJIS_CHARSET, FIXED_PITCH, "ＭＳ ゴシック");
    // The font reports both sides of the mapping: the installed family it draws with, and the face
    // name and signed height as they were requested.
    EXPECT_EQ("IPAGothic", f.InstalledFamily());
    EXPECT_EQ("ＭＳ ゴシック", f.FaceName());
    EXPECT_EQ(-14, f.Height());
}

}  // namespace

namespace {

TEST(BitmapFiles, BmpSavedAndLoadedByProgramPath) {
    plat::EnsureApplication();
    plat::Bitmap b(7, 5, plat::RGB(0, 0, 255));
    b.SetPixel(3, 2, plat::RGB(255, 0, 0));
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/velmora_bmp_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string programDir;
    // LoadFile and SaveFile take paths in the program's form, while the clean-up calls at the end
    // need the system's form, so both are kept.
    ASSERT_TRUE(plat::FromOsPath(dir, &programDir));
    std::string path = plat::JoinPath(programDir, "信号.bmp");
    ASSERT_TRUE(b.SaveFile(path));
    plat::Bitmap back;
    EXPECT_FALSE(back.LoadFile(plat::JoinPath(programDir, "無い.bmp")));
    // Looked up without regard to case, as on the original platform.
    std::string upper = plat::JoinPath(programDir, "信号.BMP");
    ASSERT_TRUE(back.LoadFile(upper));
    EXPECT_EQ(7, back.Width());
    EXPECT_EQ(5, back.Height());
    EXPECT_EQ(plat::RGB(255, 0, 0), back.GetPixel(3, 2));
    // Red and blue are checked separately because a swap of the colour channels between saving and
    // loading would exchange them.
    EXPECT_EQ(plat::RGB(0, 0, 255), back.GetPixel(0, 0));
    std::remove((dir + "/" + u8"信号.bmp").c_str());
    rmdir(dir.c_str());
}

// A bitmap file that is a pipe is refused without being opened (a reader would wait for a writer
// for ever), and a save onto one leaves it a pipe.
TEST(BitmapFiles, OnlyPlainFilesAreLoadedAndSaved) {
    plat::EnsureApplication();
    char tmpl[] = "/tmp/velmora_bmp_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::string programDir;
    ASSERT_TRUE(plat::FromOsPath(dir, &programDir));
    {
        plat_test::WatchedFifo pipe(dir + "/pipe.bmp");
        ASSERT_TRUE(pipe.made());
        const std::string path = plat::JoinPath(programDir, "pipe.bmp");
        plat::Bitmap b(2, 2, plat::RGB(0, 0, 255));
        EXPECT_FALSE(b.LoadFile(path));
        // The false result alone would not show that the pipe was left unopened; the count does.
        EXPECT_EQ(0, pipe.Opens());
    }
    // A reader holds this one open, so that a save that opens it returns (and is seen) instead
    // of waiting for a reader.
    ASSERT_EQ(0, mkfifo((dir + "/save.bmp").c_str(), 0600));
    // With O_NONBLOCK, opening a pipe for reading returns at once even though it has no writer.
    const int reader = open((dir + "/save.bmp").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    plat::Bitmap b(2, 2, plat::RGB(0, 0, 255));
    EXPECT_FALSE(b.SaveFile(plat::JoinPath(programDir, "save.bmp")));
    char byte;
    // An empty pipe without a writer reads as end of file, which is 0. A byte written by SaveFile
    // would give 1 instead.
    EXPECT_EQ(0, read(reader, &byte, 1)) << "nothing was written into the pipe";
    close(reader);
    struct stat st;
    // Checks that the name still refers to a pipe and was not replaced by a regular file during
    // the save.
    ASSERT_EQ(0, lstat((dir + "/save.bmp").c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    for (const char* name : {"/pipe.bmp", "/save.bmp"}) std::remove((dir + name).c_str());
    // rmdir succeeds only on an empty directory, so a temporary file left behind by SaveFile would
    // make this fail.
    EXPECT_EQ(0, rmdir(dir.c_str()));  // nothing else was left there
}

}  // namespace
