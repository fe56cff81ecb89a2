// A small RGB drawing surface and its 24-bit BMP form.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// a + (b - a) * num / den per channel, truncated toward zero.
Rgb Mix(Rgb a, Rgb b, int num, int den);

class Canvas {
public:
    Canvas(int width, int height, Rgb fill);
    int Width() const { return w_; }
    int Height() const { return h_; }
    Rgb At(int x, int y) const;
    void Set(int x, int y, Rgb c);  // ignored outside
    // Half-open rectangle [x0, x1) x [y0, y1).
    void Rect(int x0, int y0, int x1, int y1, Rgb c);
    void Frame(int x0, int y0, int x1, int y1, Rgb c);  // one-pixel outline of the same area
    // Rectangle with corners cut to radius r.
    void RoundRect(int x0, int y0, int x1, int y1, int r, Rgb c);
    // Disc in doubled coordinates: pixel (x, y) has its centre at (2x + 1, 2y + 1), so a centre
    // may lie on a pixel corner. radius2 is the doubled radius.
    void Disc(int cx2, int cy2, int radius2, Rgb c);
    void Line(int x0, int y0, int x1, int y1, Rgb c);
    // Convex polygon, filled by rows.
    void Polygon(const std::vector<std::pair<int, int>>& points, Rgb c);
    // Rows y0 .. y1 - 1 from colour a to colour b.
    void VerticalGradient(int y0, int y1, Rgb a, Rgb b);

private:
    int w_, h_;
    std::vector<Rgb> px_;
};

// Uncompressed 24-bit bottom-up BMP file.
std::string EncodeBmp(const Canvas& c);

}  // namespace assets
