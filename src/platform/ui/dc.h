// Device contexts: drawing onto bitmaps, windows (during OnPaint), printer pages and SVG
// pictures with the conventions of the original platform's drawing interface. Qt-free.
//
// Coordinates are device pixels. Rectangle(l, t, r, b) covers the pixels l..r-1 and t..b-1;
// LineTo does not draw the end point. Screen devices report 96 dots per inch.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/gdi.h"
#include "platform/ui/ui_types.h"

namespace plat {

struct DCImpl;

struct TextMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

class DC {
public:
    // Draws into the bitmap; the bitmap must outlive the DC.
    explicit DC(Bitmap& target);
    virtual ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    bool IsValid() const;

    // ---- current objects (the previous one is returned so it can be put back) ----
    Pen SelectPen(const Pen& pen);
    Brush SelectBrush(const Brush& brush);
    Font SelectFont(const Font& font);
    Pen GetPen() const;
    Brush GetBrush() const;
    Font GetFont() const;
    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);  // OPAQUE or TRANSPARENT
    int GetBkMode() const;
    unsigned SetTextAlign(unsigned align);  // TA_* flags
    unsigned GetTextAlign() const;

    // ---- lines and shapes (pen outline, brush fill) ----
    Point MoveTo(int x, int y);
    void LineTo(int x, int y);
    Point GetCurrentPosition() const;
    // One painter call for the whole line (a pen one pixel wide); the pixels are those of
    // MoveTo / LineTo through the points.
    void Polyline(const Point* points, int count);
    void Polygon(const Point* points, int count);  // alternate fill
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    void FillSolidRect(const Rect& rect, COLORREF colour);
    void FillRect(const Rect& rect, const Brush& brush);
    void SetPixel(int x, int y, COLORREF colour);
    COLORREF GetPixel(int x, int y) const;  // bitmap devices only; 0xFFFFFFFF otherwise

    // ---- text (CP932) ----
    // At (x, y) by the text alignment; with OPAQUE the text's cell is filled with the background
    // colour first. A font with an escapement draws along that angle.
    void TextOut(int x, int y, const std::string& text);
    Size GetTextExtent(const std::string& text) const;
    TextMetrics GetTextMetrics() const;
    // DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM, DT_SINGLELINE, DT_WORDBREAK, DT_CALCRECT;
    // returns the text height.
    int DrawText(const std::string& text, Rect& rect, unsigned format);

    // ---- bitmaps ----
    bool BitBlt(int x, int y, int width, int height, const Bitmap& source, int sourceX, int sourceY);
    bool StretchBlt(int x, int y, int width, int height, const Bitmap& source, int sourceX,
                    int sourceY, int sourceWidth, int sourceHeight);
    bool DrawPicture(int x, int y, const Metafile& picture);

    // ---- clipping and device ----
    void SetClipRect(const Rect& rect);
    void ResetClip();
    int GetDeviceCaps(int index) const;  // HORZRES, VERTRES, LOGPIXELSX/Y, HORZSIZE, ...

    // Draws the plain way, each polyline segment in its own painter call and every text laid
    // out anew: the reference the faster drawing is compared with, pixel for pixel.
    void SetUncachedDrawing(bool on);
    // Off: one-pixel solid lines go to the painter instead of being set into the picture's pixels
    // directly (the same pixels).
    void SetDirectLines(bool on);
    // Painter calls made for lines so far (one per LineTo, at most one per polyline).
    int LineCalls() const;

    DCImpl* Impl() const { return d_.get(); }

protected:
    DC();
    std::unique_ptr<DCImpl> d_;
};

// A pen for a line style record: pen style 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot;
// width in 1/1000 point, converted with the device's vertical dots per inch.
Pen PenFromLineStyle(const DC& dc, int penStyle, int pointWidth, COLORREF colour);

// Records the drawing as an SVG picture of width x height pixels; frame is the picture's physical
// size in 0.01 mm (0 = from 96 dpi).
class SvgDC : public DC {
public:
    SvgDC(int width, int height, int frameWidth01mm = 0, int frameHeight01mm = 0);
    ~SvgDC() override;
    // Ends the recording and returns the picture; the DC can no longer be drawn on.
    Metafile Close();
};

}  // namespace plat
