/*
 * Draws simple shapes into a row-by-row buffer of colours and turns the result into the bytes of a
 * BMP file. The shapes reach the buffer through Set, which drops pixels outside the canvas, so a
 * shape may stick out over an edge. Curved and slanted shapes compare pixel centres in doubled
 * coordinates, which keeps the half-pixel offsets in integers. Channels stay plain ints while
 * drawing and are limited to 0..255 only when EncodeBmp writes them.
 */
#include "canvas.h"

#include <algorithm>
#include <climits>

namespace assets {

// den must not be 0. A channel of 200 mixed 1/6 toward 0 becomes 200 - 33 = 167.
Rgb Mix(Rgb a, Rgb b, int num, int den) {
    return Rgb{a.r + (b.r - a.r) * num / den, a.g + (b.g - a.g) * num / den,
               a.b + (b.b - a.b) * num / den};
}

Canvas::Canvas(int width, int height, Rgb fill)
    : w_(width), h_(height), px_(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

Rgb Canvas::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return kBlack;
    return px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
}

void Canvas::Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)] = c;
}

void Canvas::Rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::max(y0, 0); y < std::min(y1, h_); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, w_); ++x) Set(x, y, c);
}

void Canvas::Frame(int x0, int y0, int x1, int y1, Rgb c) {
    Rect(x0, y0, x1, y0 + 1, c);
    Rect(x0, y1 - 1, x1, y1, c);
    Rect(x0, y0, x0 + 1, y1, c);
    Rect(x1 - 1, y0, x1, y1, c);
}

void Canvas::RoundRect(int x0, int y0, int x1, int y1, int r, Rgb c) {
    // dx and dy are both positive only in the four corner squares, so the rest is always filled.
    // With r = 4 the outermost corner pixel has dx = dy = 7, and 98 > 64 cuts it; the next one on
    // the diagonal has 5 and 5, and 50 is drawn.
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Distance to the nearest corner centre, in doubled units.
            int dx = 0, dy = 0;
            if (x < x0 + r) dx = (2 * (x0 + r)) - (2 * x + 1);
            else if (x >= x1 - r) dx = (2 * x + 1) - (2 * (x1 - r));
            if (y < y0 + r) dy = (2 * (y0 + r)) - (2 * y + 1);
            else if (y >= y1 - r) dy = (2 * y + 1) - (2 * (y1 - r));
            if (dx > 0 && dy > 0 && dx * dx + dy * dy > 4 * r * r) continue;
            Set(x, y, c);
        }
    }
}

void Canvas::Disc(int cx2, int cy2, int radius2, Rgb c) {
    // One pixel more than half the doubled radius, so that the halving cannot cut off the rim; the
    // test inside decides.
    const int r = radius2 / 2 + 1;
    for (int y = cy2 / 2 - r; y <= cy2 / 2 + r; ++y) {
        for (int x = cx2 / 2 - r; x <= cx2 / 2 + r; ++x) {
            const int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
            if (dx * dx + dy * dy <= radius2 * radius2) Set(x, y, c);
        }
    }
}

void Canvas::Line(int x0, int y0, int x1, int y1, Rgb c) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // Bresenham's error term: dx is kept positive and dy negative, and when both tests below pass
    // the step is diagonal. Both end points are drawn, and equal ones give a single pixel.
    int err = dx + dy;
    for (;;) {
        Set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::Polygon(const std::vector<std::pair<int, int>>& points, Rgb c) {
    if (points.size() < 3) return;
    int top = INT_MAX, bottom = INT_MIN;
    for (const auto& p : points) {
        top = std::min(top, p.second);
        bottom = std::max(bottom, p.second);
    }
    for (int y = top; y < bottom; ++y) {
        // Row centres are odd and doubled corner heights even, so a row never runs exactly through
        // a corner.
        const int sy = 2 * y + 1;
        int lo = INT_MAX, hi = INT_MIN;
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            const int ay = 2 * a.second, by = 2 * b.second;
            // Level edges are skipped, which also keeps by - ay from being 0 in the division.
            if (ay == by || sy < std::min(ay, by) || sy >= std::max(ay, by)) continue;
            const int x2 = 2 * a.first + (sy - ay) * (2 * b.first - 2 * a.first) / (by - ay);
            lo = std::min(lo, x2);
            hi = std::max(hi, x2);
        }
        if (lo > hi) continue;
        for (int x = 0; x < w_; ++x)
            if (2 * x + 1 >= lo && 2 * x + 1 <= hi) Set(x, y, c);
    }
}

void Canvas::VerticalGradient(int y0, int y1, Rgb a, Rgb b) {
    // The last row gets exactly colour b: rows 0 to 71 give a span of 71. The minimum of 1 avoids
    // dividing by 0 for a single row.
    const int span = std::max(1, y1 - y0 - 1);
    for (int y = y0; y < y1; ++y) Rect(0, y, w_, y + 1, Mix(a, b, y - y0, span));
}

namespace {

// Writes the lowest byte first whatever the byte order of the machine.
void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::min(255, std::max(0, v))); }

}  // namespace

std::string EncodeBmp(const Canvas& c) {
    // BMP rows are padded to a multiple of four bytes: 150 pixels take 450 bytes and become 452,
    // while 16 pixels take 48 and need no padding.
    const uint32_t stride = (static_cast<uint32_t>(c.Width()) * 3 + 3) & ~3u;
    const uint32_t image = stride * static_cast<uint32_t>(c.Height());
    std::string s;
    s += "BM";
    Put(s, 14 + 40 + image, 4);
    Put(s, 0, 4);
    Put(s, 14 + 40, 4);
    Put(s, 40, 4);
    Put(s, static_cast<uint32_t>(c.Width()), 4);
    Put(s, static_cast<uint32_t>(c.Height()), 4);  // positive: bottom row first
    Put(s, 1, 2);
    Put(s, 24, 2);
    Put(s, 0, 4);  // uncompressed
    Put(s, image, 4);
    Put(s, 2835, 4);  // 72 dpi
    Put(s, 2835, 4);
    Put(s, 0, 4);
    Put(s, 0, 4);
    for (int y = c.Height() - 1; y >= 0; --y) {
        uint32_t n = 0;
        for (int x = 0; x < c.Width(); ++x, n += 3) {
            const Rgb p = c.At(x, y);
            s += static_cast<char>(Clamp8(p.b));
            s += static_cast<char>(Clamp8(p.g));
            s += static_cast<char>(Clamp8(p.r));
        }
        for (; n < stride; ++n) s += '\0';
    }
    return s;
}

}  // namespace assets
