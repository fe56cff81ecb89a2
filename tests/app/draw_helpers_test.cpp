// The drawing helpers: the values they compute (track colours, state texts, padding, the meter's
// scale) and a few of them drawn on an offscreen bitmap and read back pixel by pixel.
#include "views/common/draw_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/draw_values.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/signal_set.h"
#include "model/train.h"
#include "platform/ui/application.h"
#include "platform/ui/gdi.h"
#include "services/run_state.h"

namespace {

// Six rails and three track connections; connection 3 carries a point.
class DrawValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_mapSetting;
        AllocRailTable(6);
        g_railCount = 6;
        AllocPRailTable(3);
        g_pRailCount = 3;
        g_pRails[3].point = 1;
        ResetSignalSets();
        SignalSetFiller f;
        f.Begin();
        // Set 1: green from 100 km/h, yellow from 45, red below.
        f.Row(1, 100, 100, 0, 255, 0, "G", "");
        f.Row(1, 45, 45, 255, 255, 0, "Y", "");
        f.Row(1, 0, 0, 255, 0, 0, "R", "");
        g_mapSetting.MaxSpeed = 120;
    }
    void TearDown() override {
        FreeRailTable();
        g_railCount = 0;
        FreePRailTable();
        g_pRailCount = 0;
        ResetSignalSets();
        g_mapSetting = saved_;
    }
    static void Link(int from, int to) { g_rails[from].nextRail = to; }

    MapSetting saved_{};
};

TEST_F(DrawValuesTest, TrackColourFollowsTheLinksToTheGoverningSignal) {
    Link(1, 2);
    Link(2, 3);
    g_rails[3].signalSet = 1;
    g_rails[3].aspect = 45;
    EXPECT_EQ(RgbColour(255, 255, 0), TrackColourSpecial(1, 0));
    g_rails[3].aspect = 100;
    EXPECT_EQ(RgbColour(0, 255, 0), TrackColourSpecial(1, 0));
    // With the limit, an aspect that does not restrict the rail shows white.
    g_rails[1].speedLimit = 90;
    EXPECT_EQ(kWhite, TrackColourSpecial(1, 1));
    g_rails[1].speedLimit = 110;
    EXPECT_EQ(RgbColour(0, 255, 0), TrackColourSpecial(1, 1));

    // A plain rail goes on only into a point; a rail of the point on to its next rail.
    g_rails[4].pRail = 3;
    Link(5, 4);
    Link(4, 3);
    EXPECT_EQ(RgbColour(0, 255, 0), TrackColour(5, 0));
    EXPECT_EQ(kBlue, TrackColour(1, 0));   // plain rail ahead: no signal governs it
    EXPECT_EQ(kWhite, TrackColour(1, 1));
    g_rails[4].nextRail = -3;              // the point's way is not open: its own colour
    EXPECT_EQ(TrackColourSpecial(4, 0), TrackColour(5, 0));
}

// Rings of rails without a signal end the walk instead of going round for ever.
TEST_F(DrawValuesTest, WalksAroundARingWithoutASignalEnd) {
    Link(1, 2);
    Link(2, -1);
    EXPECT_EQ(TrackColourIndex(0, 0), TrackColourSpecial(1, 0));
    for (int r : {4, 5, 6}) g_rails[r].pRail = 3;
    Link(4, 5);
    Link(5, 6);
    Link(6, 4);
    EXPECT_EQ(kBlue, TrackColour(4, 0));
    EXPECT_EQ(kWhite, TrackColour(4, 1));
    int set = -1, aspect = -1;
    GoverningAspect(4, &set, &aspect);
    EXPECT_EQ(0, set);
}

TEST_F(DrawValuesTest, OccupationViewShowsTheRailAndItsTwin) {
    g_rails[2].twinRail = 3;
    g_rails[3].occupant = 7;
    EXPECT_EQ(kRed, TrackColour(2, 2));
    EXPECT_EQ(kRed, TrackColour(3, 2));
    EXPECT_EQ(kWhite, TrackColour(1, 2));
}

TEST_F(DrawValuesTest, StateTextsAndTheirColours) {
    struct Case {
        const char* name;
        int state, diagram, device, cabSpeed, stopDistance, stopRail, guidance, accident;
        bool plain;
        const char* text;
        Colour colour;
    } cases[] = {
        {"signal wait", 6, 1, 0, 0, 0, 3, 0, 0, false, "信号待", kOrange},
        {"off its dia", 5, 0, 0, 0, 0, 3, 0, 0, false, "発車待", kGrey},
        {"accelerating", 14, 1, 0, 0, 0, 3, 0, 0, false, "加速中", kBlue},
        {"accelerating plain", 14, 1, 0, 0, 0, 3, 0, 0, true, "加速中", kBlack},
        {"braking", 16, 1, 0, 0, 0, 3, 0, 0, false, "減速中", kGreen},
        {"running, no stop", 15, 1, 0, 0, 0, 0, 0, 0, false, "走行中", kOrange},
        {"guided", 15, 1, 0, 0, 0, 3, 1, 0, false, "誘導中", kCyan},
        {"ats", 17, 1, 1, 60, 0, 3, 0, 0, false, "ＡＴＳ", kMagenta},
        {"atc near red", 17, 1, 0, 45, 201, 3, 0, 0, false, "ＡＴＣ", kRed},
        {"atc no stop", 17, 1, 2, 45, 201, 0, 0, 0, false, "ＡＴＣ", kOrange},
        {"emergency", 18, 1, 0, 0, 0, 3, 0, 0, false, "非常止", kRed},
        {"failure", 6, 1, 0, 0, 0, 3, 0, 2, false, "故障中", kRed},
        {"state 13", 13, 1, 0, 0, 0, 3, 0, 0, false, "before", kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Train t{};
        t.state = c.state;
        t.diagram = c.diagram;
        t.cabSpeed = c.cabSpeed;
        t.stopDistance = c.stopDistance;
        t.stopRail = c.stopRail;
        t.guidance = c.guidance;
        t.unitAccident = c.accident;
        g_mapSetting.SafetyDevice = c.device;
        std::string text = "before";
        EXPECT_EQ(c.colour, TrainStateText(t, kBlack, &text, c.plain));
        EXPECT_EQ(c.text, text);
    }
}

TEST(PadString, PadsByMode) {
    struct Case {
        const char* text;
        int width, mode;
        const char* padded;
    } cases[] = {{"ab", 5, 2, " ab  "}, {"ab", 5, 1, "ab   "}, {"ab", 5, 3, "   ab"},
                 {"abcdef", 5, 1, "abcdef"}, {"ab", 5, 4, "ab"}, {"ab", 300, 1, "ab"},
                 // A full-width character is two bytes, as wide as two blanks.
                 {"池袋", 7, 2, " 池袋  "}, {"池袋", 5, 3, " 池袋"}, {"東長崎", 5, 1, "東長崎"}};
    for (const Case& c : cases) {
        std::string s = c.text;
        PadString(&s, c.width, c.mode);
        EXPECT_EQ(c.padded, s) << c.width << " " << c.mode;
        EXPECT_EQ(c.padded, PaddedString(c.text, c.width, c.mode));
    }
}

TEST_F(DrawValuesTest, MeterScale) {
    const double pi = 3.14159265358979323846;
    EXPECT_DOUBLE_EQ(2 * pi / 3, MeterAngle(0, 120));
    EXPECT_DOUBLE_EQ(7 * pi / 3, MeterAngle(120, 120));
    EXPECT_DOUBLE_EQ(2 * pi / 3, MeterAngle(80, 0));  // no scale: no division by zero
    EXPECT_EQ((std::vector<int>{90, 80, 70, 60, 50, 40, 30, 20, 10, 0}), MeterTickSpeeds(1, 95));
    EXPECT_EQ((std::vector<int>{100, 45, 0}), MeterTickSpeeds(0, 120));
    EXPECT_TRUE(MeterTickSpeeds(2, 120).empty());
    EXPECT_TRUE(MeterTickSpeeds(1, 0).empty());
    EXPECT_TRUE(MeterTickSpeeds(0, 0).empty());
    // Cab signal 60: the step from 45 up is current, shown by the tick of 100.
    EXPECT_TRUE(MeterTickIsCurrent(100, 60));
    EXPECT_FALSE(MeterTickIsCurrent(45, 60));
    EXPECT_TRUE(MeterTickIsCurrent(45, 45));
}

// ---- drawn ----

class DrawnTest : public DrawValuesTest {
protected:
    void SetUp() override {
        DrawValuesTest::SetUp();
        plat::EnsureApplication();
    }
    // Pixels of the rectangle that are not white.
    int Ink(const plat::Bitmap& b, int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += b.GetPixel(x, y) != kWhite;
        return n;
    }
    // The bounding box of the ink.
    plat::Rect InkBox(const plat::Bitmap& b) const {
        plat::Rect r{b.Width(), b.Height(), -1, -1};
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                if (b.GetPixel(x, y) != kWhite) {
                    r.left = std::min(r.left, x), r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x), r.bottom = std::max(r.bottom, y);
                }
        return r;
    }
    // Whether some pixel is within 40 of the colour in every channel.
    bool HasColour(const plat::Bitmap& b, Colour colour) const {
        auto near = [](Colour a, Colour c, int shift) { return std::abs(int((a >> shift) & 0xFF) - int((c >> shift) & 0xFF)) <= 40; };
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const Colour c = b.GetPixel(x, y);
                if (near(c, colour, 0) && near(c, colour, 8) && near(c, colour, 16)) return true;
            }
        return false;
    }
};

TEST_F(DrawnTest, RoundMeterShowsTicksNeedleAndDisc) {
    g_mapSetting.SafetyDevice = 1;
    g_mapSetting.MaxSpeed = 100;
    Train t{};
    t.speed = 0;
    plat::Bitmap b(100, 100, kWhite);
    {
        plat::DC dc(b);
        DrawRoundMeter(50, 50, 40, t, dc);
    }
    EXPECT_EQ(kWhite, b.GetPixel(2, 2));          // outside the disc
    EXPECT_EQ(kBlack, b.GetPixel(50, 25));        // inside, between the needle and the ticks
    // 50 km/h: straight up (the end point truncated to x 49), on the outer ring only.
    auto tickAt = [&](int y) { return b.GetPixel(49, y) == kLightGrey || b.GetPixel(50, y) == kLightGrey; };
    EXPECT_TRUE(tickAt(14));
    EXPECT_FALSE(tickAt(22));  // the inner disc covers it
    // The needle of 0 km/h points down to the left (120 degrees).
    const double a = MeterAngle(0, 100);
    EXPECT_EQ(kWhite, b.GetPixel(static_cast<int>(50 + 20 * std::cos(a)), static_cast<int>(50 + 20 * std::sin(a))));

    g_mapSetting.MaxSpeed = 0;  // no scale: the discs and the needle at rest, no ticks
    t.speed = 80;
    plat::Bitmap z(100, 100, kWhite);
    {
        plat::DC dc(z);
        DrawRoundMeter(50, 50, 40, t, dc);
    }
    EXPECT_EQ(kBlack, z.GetPixel(50, 14));
    EXPECT_EQ(kWhite, z.GetPixel(static_cast<int>(50 + 20 * std::cos(a)), static_cast<int>(50 + 20 * std::sin(a))));
}

TEST_F(DrawnTest, ThickLinesAreSquarePensOfOnePixelLines) {
    struct Case {
        int n;
        int rows;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        plat::Bitmap b(40, 20, kWhite);
        {
            plat::DC dc(b);
            DrawThickLine(0, c.n, 5, 5, 30, 5, kRed, dc);
        }
        for (int y = 0; y < 20; ++y) EXPECT_EQ(y >= 5 && y < 5 + c.rows ? kRed : kWhite, b.GetPixel(15, y)) << y;
    }
    // 2250/1000 pt at 96 dpi is 3 pixels; a width of 0 one pixel.
    for (int width : {0, 2250}) {
        LineStyle s{};
        s.nPointWidth = width;
        s.colour = kBlue;
        plat::Bitmap b(40, 20, kWhite);
        {
            plat::DC dc(b);
            DrawLineStyleLine(s, 5, 5, 30, 5, dc);
        }
        EXPECT_EQ(width ? 3 * 27 : 25, Ink(b, 0, 0, 40, 20)) << width;  // shifted by 0..2 each way
    }
    // A width beyond any offered (a hand-edited or damaged settings file) draws a pen an inch wide
    // (96 pixels here), not one of the width's 133 pixels.
    {
        LineStyle s{};
        s.nPointWidth = 100000;
        s.colour = kBlue;
        plat::Bitmap b(150, 150, kWhite);
        {
            plat::DC dc(b);
            DrawLineStyleLine(s, 0, 0, 1, 0, dc);
        }
        EXPECT_EQ(kBlue, b.GetPixel(95, 95));
        EXPECT_EQ(kWhite, b.GetPixel(0, 100));
        EXPECT_EQ(kWhite, b.GetPixel(100, 0));
    }
}

TEST_F(DrawnTest, ClockLabelSitsInItsCorner) {
    g_simTime = 6 * 3600 + 5 * 60 + 9;
    const plat::Rect rect{0, 0, 200, 100};
    struct Case {
        int corner;
        bool right, bottom;
    } cases[] = {{1, false, false}, {2, true, false}, {3, false, true}, {4, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        plat::Bitmap b(200, 100, kWhite);
        plat::Size size;
        {
            plat::DC dc(b);
            size = DrawClockLabel(c.corner, rect, dc);
            EXPECT_EQ(plat::TA_TOP | plat::TA_LEFT, dc.GetTextAlign());  // put back
        }
        ASSERT_GT(size.cx, 10);
        const plat::Rect ink = InkBox(b);
        const int left = c.right ? 199 - size.cx : 1, top = c.bottom ? 99 - size.cy : 1;
        EXPECT_GE(ink.left, left);
        EXPECT_LE(ink.right, left + size.cx);
        EXPECT_GE(ink.top, top);
        EXPECT_LE(ink.bottom, top + size.cy);
    }
    plat::Bitmap none(200, 100, kWhite);
    plat::DC dc(none);
    EXPECT_EQ(0, DrawClockLabel(0, rect, dc).cx);
    EXPECT_EQ(0, Ink(none, 0, 0, 200, 100));
}

TEST_F(DrawnTest, DelayLabelsTakeTheirColours) {
    struct Case {
        int delay, diagram;
        Colour colour, notColour;
    } cases[] = {{20, 1, kRed, kMagenta}, {10, 1, kMagenta, kRed}, {-75, 1, kBlack, kMagenta}, {20, 0, kGrey, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        Train t{};
        t.delay = c.delay;
        t.diagram = c.diagram;
        plat::Bitmap b(160, 30, kWhite);
        {
            plat::DC dc(b);
            EXPECT_GT(DrawTrainTimeLabel(2, 2, t, dc).cx, 0);
        }
        EXPECT_TRUE(HasColour(b, c.colour));
        EXPECT_FALSE(HasColour(b, c.notColour));
    }
}

TEST_F(DrawnTest, RotatedTextRunsDownwards) {
    FontSpec f;
    plat::Bitmap flat(200, 200, kWhite), turned(200, 200, kWhite);
    {
        plat::DC dc(flat);
        DrawTextWithFont(f, 0, 20, 100, "ABCDEFGH", dc);
    }
    {
        plat::DC dc(turned);
        DrawRotatedText(f, 100, 20, "ABCDEFGH", dc);
    }
    const plat::Rect a = InkBox(flat), b = InkBox(turned);
    EXPECT_GT(a.right - a.left, 3 * (a.bottom - a.top));
    EXPECT_GT(b.bottom - b.top, 3 * (b.right - b.left));
    EXPECT_GE(b.top, 20);  // from the start point down
}

TEST_F(DrawnTest, StatusLabelLeavesTheCabPartOutUnderAtsWithoutASignal) {
    g_mapSetting.SafetyDevice = 1;
    Train t{};
    t.speed = 85;
    t.cabSpeed = 90;
    plat::Bitmap b(200, 40, kWhite);
    plat::DC dc(b);
    const int without = DrawTrainStatusLabel(10, 5, t, false, dc).cx;
    t.cabSpeedValid = 1;
    const int with = DrawTrainStatusLabel(10, 5, t, false, dc).cx;
    EXPECT_EQ(dc.GetTextExtent(" 85").cx, without);  // three places from MaxSpeed 100 up
    EXPECT_EQ(dc.GetTextExtent(" 85/ 90").cx, with);
    const plat::Point below = DrawTrainStatusLabelDefault(100, 5, t, dc);
    EXPECT_EQ(100 + with / 2, below.x);
}

}  // namespace
