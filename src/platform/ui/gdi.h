// Drawing objects: pens, brushes, fonts, bitmaps and vector pictures. Qt-free.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/ui_types.h"

namespace plat {

// Width in device pixels; 0 and 1 both draw one-pixel lines. Styled pens (dash, dot) keep their
// pattern in pixels, as the original platform's one-pixel styled pens do.
struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
    Pen() = default;
    Pen(int s, int w, COLORREF c) : style(s), width(w), colour(c) {}
    static Pen Null() { return Pen(PS_NULL, 0, 0); }
};

struct Brush {
    COLORREF colour = 0xFFFFFF;
    bool null = false;
    Brush() = default;
    explicit Brush(COLORREF c) : colour(c) {}
    static Brush Null() {
        Brush b;
        b.null = true;
        return b;
    }
};

struct FontData;

// A logical font. The height follows the original convention: negative = character height
// (em) in device pixels, positive = cell height, 0 = the default size. Face names are CP932 and
// the Japanese faces of the original platform map to the installed IPA fonts.
class Font {
public:
    Font();  // the default GUI font
    bool CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic,
                    bool underline, bool strikeOut, int charSet, int pitchAndFamily,
                    const std::string& faceName);
    // Size in tenths of a point at 96 dpi.
    bool CreatePointFont(int pointSizeTenths, const std::string& faceName);
    void DeleteObject();  // back to the default font
    bool IsNull() const;

    int Height() const;
    int Escapement() const;  // tenths of a degree, counter-clockwise
    int Weight() const;
    bool Italic() const;
    bool Underline() const;
    bool StrikeOut() const;
    bool FixedPitch() const;
    std::string FaceName() const;       // as asked (CP932)
    std::string InstalledFamily() const;  // the family that draws it (UTF-8)

    const FontData* Data() const { return d_.get(); }

private:
    std::shared_ptr<FontData> d_;
};

// The installed family used for a face name (UTF-8), e.g. "ＭＳ ゴシック" -> "IPAGothic".
std::string MapFaceName(const std::string& faceNameCp932, bool fixedPitch);

struct BitmapData;

// A 32-bit picture. Copies are handles to the same pixels, as bitmap handles are; Clone makes a
// picture of its own.
class Bitmap {
public:
    Bitmap();
    Bitmap(int width, int height, COLORREF fill = 0xFFFFFF);
    bool Create(int width, int height, COLORREF fill = 0xFFFFFF);
    Bitmap Clone() const;
    void Release();
    bool IsNull() const;
    int Width() const;
    int Height() const;
    void Fill(COLORREF colour);
    COLORREF GetPixel(int x, int y) const;  // 0xFFFFFFFF outside
    void SetPixel(int x, int y, COLORREF colour);
    // Loads a picture file (.bmp, also .png); path is a program path (CP932, '\').
    bool LoadFile(const std::string& path);
    // Saves as PNG (or BMP when the name ends in .bmp); path is a program path.
    bool SaveFile(const std::string& path) const;

    BitmapData* Data() const { return d_.get(); }

private:
    std::shared_ptr<BitmapData> d_;
};

// A vector picture (SVG), where the original platform made an enhanced metafile.
struct Metafile {
    std::string svg;  // UTF-8 SVG document
    int widthPixels = 0;
    int heightPixels = 0;
    bool IsNull() const { return svg.empty(); }
    // Draws the picture into a bitmap of its own size (white background).
    Bitmap Render() const;
};

}  // namespace plat
