// Window rectangles read from a settings file that may be damaged: every window comes up with a
// usable size and its caption on the screen, and a rectangle that fits stays as it was saved.
#include <gtest/gtest.h>

#include <climits>

#include "app/main_settings.h"
#include "services/window_ops.h"

namespace {

struct Case {
    const char* what;
    WindowRect saved, want;
};

// On a 1280 x 1024 screen, for a window whose default is 200, 100 - 600, 400.
const Case kCases[] = {
    {"fine", {30, 40, 830, 640}, {30, 40, 830, 640}},
    {"fine, filling the screen", {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
    {"inverted", {900, 700, 100, 50}, {900, 700, 1300, 1000}},
    {"inverted in height only", {10, 700, 500, 50}, {10, 700, 410, 1000}},
    {"all four equal", {500, 500, 500, 500}, {500, 500, 900, 800}},
    {"all four zero", {0, 0, 0, 0}, {0, 0, 400, 300}},
    {"all four -2147483648", {INT_MIN, INT_MIN, INT_MIN, INT_MIN}, {200, 100, 600, 400}},
    {"all four 2147483647", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {200, 100, 600, 400}},
    {"-2147483648 to 2147483647", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {200, 100, 600, 400}},
    {"2147483647 to -2147483648", {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {200, 100, 600, 400}},
    {"32767 wide", {0, 0, 32767, 400}, {0, 0, 400, 300}},
    {"larger than the screen", {-10, -10, 1300, 1040}, {200, 100, 600, 400}},
    {"far right and down", {5000, 6000, 5400, 6300}, {1180, 924, 1580, 1224}},
    {"far left and up", {-5000, -6000, -4600, -5700}, {0, 0, 400, 300}},
    {"caption above the screen", {100, -50, 500, 300}, {100, 0, 500, 350}},
    {"less than 100 pixels on the left", {-350, 100, 50, 400}, {0, 100, 400, 400}},
    {"100 pixels on the left", {-300, 100, 100, 400}, {-300, 100, 100, 400}},
    {"narrow, whole on the left edge", {0, 100, 60, 400}, {0, 100, 60, 400}},
    {"far right, up, with a size of -2147483648", {INT_MAX, INT_MIN, INT_MIN, INT_MAX}, {200, 100, 600, 400}},
};

TEST(UsableWindowRect, MendsDamagedRectanglesAndKeepsFineOnes) {
    const WindowRect dflt{200, 100, 600, 400};
    const WindowRect screen{0, 0, 1280, 1024};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const WindowRect r = UsableWindowRect(c.saved, dflt, screen);
        EXPECT_EQ(c.want.left, r.left);
        EXPECT_EQ(c.want.top, r.top);
        EXPECT_EQ(c.want.right, r.right);
        EXPECT_EQ(c.want.bottom, r.bottom);
    }
}

// The screens as the window layer gives them: with the one primary screen the result is the same;
// a window on a second screen left of it stays where it was saved; without a known screen only a
// size that is empty or inverted is mended.
TEST(UsableWindowRect, OnTheProgramsScreens) {
    const WindowRect dflt{200, 100, 600, 400};
    const auto mended = [&](WindowRect r) {
        MakeWindowRectUsable(r.left, r.top, r.right, r.bottom, dflt);
        return r;
    };
    const auto expectRect = [](const WindowRect& want, const WindowRect& got) {
        EXPECT_EQ(want.left, got.left);
        EXPECT_EQ(want.top, got.top);
        EXPECT_EQ(want.right, got.right);
        EXPECT_EQ(want.bottom, got.bottom);
    };
    bool leftScreen = false;
    WindowOps ops;
    ops.screenSize = [](int* w, int* h) {
        *w = 1280;
        *h = 1024;
        return true;
    };
    ops.meetsAnyScreen = [&leftScreen](int l, int t, int r, int b) {
        const auto meets = [&](long long sl, long long st, long long sr, long long sb) {
            const long long w = r > l ? static_cast<long long>(r) - l : 1;
            const long long h = b > t ? static_cast<long long>(b) - t : 1;
            return l < sr && l + w > sl && t < sb && t + h > st;
        };
        return meets(0, 0, 1280, 1024) || (leftScreen && meets(-1920, 0, 0, 1080));
    };
    const WindowOps previous = SetWindowOps(ops);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        expectRect(c.want, mended(c.saved));
    }
    leftScreen = true;
    expectRect({-1500, 300, -900, 700}, mended({-1500, 300, -900, 700}));
    expectRect({-1500, 0, -900, 500}, mended({-1500, -200, -900, 300}));  // caption above both
    expectRect({200, 100, 600, 400}, mended({-1500, 300, -1500, 300}));   // no size, no usable place
    SetWindowOps(WindowOps{});
    expectRect({5000, 10, 5400, 310}, mended({5000, 10, 5000, 10}));
    expectRect({200, 100, 600, 400}, mended({INT_MAX, INT_MAX, INT_MIN, INT_MIN}));
    expectRect({5000, 10, 5400, 310}, mended({5000, 10, 5400, 310}));
    SetWindowOps(previous);
}

}  // namespace
