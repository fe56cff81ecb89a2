// Fonts, bitmaps and vector pictures.
#include "platform/ui/gdi.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <map>

#include "platform/fs/file.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_private.h"

namespace plat {

// ---- face names ----

namespace {

// Remembers the answer per spelling of the name, hits and misses alike, so the database is
// searched once for each. A font that gets installed after its name was asked for is not noticed
// until the program restarts.
bool HasFamily(const QString& family) {
    static std::map<QString, bool> cache;
    auto it = cache.find(family);
    if (it != cache.end()) return it->second;
    // Under a Japanese locale the list names the IPA fonts in Japanese ("IPA Pゴシック");
    // hasFamily also knows their other names, once the list has loaded the database.
    bool has = QFontDatabase::families().contains(family, Qt::CaseInsensitive) || QFontDatabase::hasFamily(family);
    cache[family] = has;
    return has;
}

bool Contains(const std::string& s, const char* part) { return FindNoCase(s, part) != std::string::npos; }

}  // namespace

// Turns a requested face into the family to ask Qt for, as UTF-8. "ＭＳ Ｐゴシック" gives IPAPGothic and
// "ＭＳ 明朝" gives IPAMincho; a name matching both groups counts as mincho, which is tested first.
std::string MapFaceName(const std::string& face, bool fixedPitch) {
    // Qt's font database needs the application object, so this has to come before the first family
    // query.
    EnsureApplication();
    // The Japanese faces of the original platform: gothic or mincho, fixed or proportional.
    bool mincho = Contains(face, "明朝") || Contains(face, "Mincho");
    bool gothic = Contains(face, "ゴシック") || Contains(face, "Gothic");
    bool proportional = Contains(face, "Ｐ") || Contains(face, "PGothic") || Contains(face, "PMincho") ||
                        Contains(face, "UI Gothic") || Contains(face, "ＵＩ");
    // A fixed-pitch request outranks the name: "ＭＳ Ｐゴシック" asked for as fixed gives IPAGothic.
    if (fixedPitch) proportional = false;
    QString family;
    if (mincho)
        family = proportional ? "IPAPMincho" : "IPAMincho";
    else if (gothic)
        family = proportional ? "IPAPGothic" : "IPAGothic";
    else {
        // Other faces are used as asked when installed, but a fixed-pitch request also demands
        // that the family really is fixed. An empty name goes straight to the gothic fallback.
        QString asked = ToQ(face);
        if (!asked.isEmpty() && HasFamily(asked) && !fixedPitch)
            family = asked;
        else if (!asked.isEmpty() && HasFamily(asked) && fixedPitch &&
                 QFontDatabase::isFixedPitch(asked))
            family = asked;
        else
            family = fixedPitch ? "IPAGothic" : "IPAPGothic";
    }
    if (!HasFamily(family)) family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QByteArray u = family.toUtf8();
    return std::string(u.constData(), static_cast<size_t>(u.size()));
}

// ---- Font ----

Font::Font() : d_(std::make_shared<FontData>()) {}

// Builds a new FontData and swaps it in at the end instead of editing the old one, so whatever
// still shares the old data keeps its font. A missing face is substituted, not treated as an
// error, hence the constant true.
bool Font::CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic,
                      bool underline, bool strikeOut, int charSet, int pitchAndFamily,
                      const std::string& faceName) {
    auto d = std::make_shared<FontData>();
    d->height = height;
    d->width = width;
    d->escapement = escapement;
    d->orientation = orientation;
    d->weight = weight;
    d->italic = italic;
    d->underline = underline;
    d->strikeOut = strikeOut;
    d->charSet = charSet;
    // The low two bits hold the pitch; the family bits above them are dropped.
    d->pitch = pitchAndFamily & 3;
    d->face = faceName;
    // The family is resolved once here and reused by ToQFont, while face keeps the requested name
    // for FaceName().
    d->family = QString::fromUtf8(MapFaceName(faceName, d->pitch == FIXED_PITCH).c_str());
    d->isDefault = false;
    d_ = d;
    return true;
}

// Sizes are in tenths of a point at 96 dpi: 90 (9 pt) gives 90 * 96 / 720 = 12 pixels. The minus
// sign makes CreateFont's height an em height, not a cell height.
bool Font::CreatePointFont(int pointSizeTenths, const std::string& faceName) {
    int px = MulDiv(pointSizeTenths, 96, 720);
    return CreateFont(-px, 0, 0, 0, FW_NORMAL, false, false, false, DEFAULT_CHARSET, DEFAULT_PITCH, faceName);
}

// Installs fresh data rather than a null pointer, because the getters below dereference d_
// unchecked.
void Font::DeleteObject() { d_ = std::make_shared<FontData>(); }
bool Font::IsNull() const { return d_->isDefault; }
int Font::Height() const { return d_->height; }
int Font::Escapement() const { return d_->escapement; }
int Font::Weight() const { return d_->weight; }
bool Font::Italic() const { return d_->italic; }
bool Font::Underline() const { return d_->underline; }
bool Font::StrikeOut() const { return d_->strikeOut; }
bool Font::FixedPitch() const { return d_->pitch == FIXED_PITCH; }
std::string Font::FaceName() const { return d_->face; }

std::string Font::InstalledFamily() const {
    QFont f = ToQFont(*this);
    QByteArray u = f.family().toUtf8();
    return std::string(u.constData(), static_cast<size_t>(u.size()));
}

// Escapement is not carried into the result, since QFont has no rotation; code that draws slanted
// text has to take it from the Font.
QFont ToQFont(const Font& font) {
    EnsureApplication();
    const FontData* d = font.Data();
    QString family = d->isDefault ? QString::fromUtf8(MapFaceName("ＭＳ Ｐゴシック", false).c_str()) : d->family;
    QFont f(family);
    // Stays in force when the height is 0.
    int px = 12;
    if (d->height < 0) {
        px = -d->height;
    } else if (d->height > 0) {
        // A positive height is the cell height (ascent + descent); Qt sizes by the em.
        QFont probe(family);
        // Measures the family at a 100 pixel em to learn its cell-to-em ratio. If the cell comes
        // to 120, a requested height of 18 becomes 18 * 100 / 120 = 15 pixels.
        probe.setPixelSize(100);
        QFontMetrics m(probe);
        int cell = m.ascent() + m.descent();
        px = cell > 0 ? MulDiv(d->height, 100, cell) : d->height;
    }
    // Qt rejects pixel sizes of zero or less.
    f.setPixelSize(std::max(px, 1));
    // Zero means "don't care" and becomes normal. Qt 6 weights use the same scale up to 1000, so
    // the number can be cast directly.
    int w = d->weight <= 0 ? FW_NORMAL : std::min(d->weight, 1000);
    f.setWeight(static_cast<QFont::Weight>(w));
    f.setItalic(d->italic);
    f.setUnderline(d->underline);
    f.setStrikeOut(d->strikeOut);
    if (d->pitch == FIXED_PITCH) f.setFixedPitch(true);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// ---- Bitmap ----

QImage& ImageOf(Bitmap& bitmap) {
    // Stands in for a bitmap without data so that a reference can always be returned. It is shared
    // between calls, so callers should check for a null image before drawing.
    static QImage empty;
    return bitmap.Data() ? bitmap.Data()->image : empty;
}

const QImage& ImageOf(const Bitmap& bitmap) {
    static const QImage empty;
    return bitmap.Data() ? bitmap.Data()->image : empty;
}

Bitmap::Bitmap() : d_(std::make_shared<BitmapData>()) {}

Bitmap::Bitmap(int width, int height, COLORREF fill) : d_(std::make_shared<BitmapData>()) {
    Create(width, height, fill);
}

// A negative size is refused and the current image kept. A zero side succeeds but leaves a null
// image, so IsNull() is the test for something drawable. The image is replaced inside the shared
// data, so every holder of that data sees the change.
bool Bitmap::Create(int width, int height, COLORREF fill) {
    if (width < 0 || height < 0) return false;
    QImage img(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);  // 96 dpi
    img.setDotsPerMeterY(3780);
    if (!img.isNull()) img.fill(ToQColor(fill));
    d_->image = img;
    return true;
}

// The pixels are copied deeply, so drawing on the clone leaves this bitmap alone.
Bitmap Bitmap::Clone() const {
    Bitmap b;
    b.d_->image = d_->image.copy();
    return b;
}

void Bitmap::Release() { d_->image = QImage(); }
bool Bitmap::IsNull() const { return d_->image.isNull(); }
int Bitmap::Width() const { return d_->image.width(); }
int Bitmap::Height() const { return d_->image.height(); }

void Bitmap::Fill(COLORREF colour) {
    if (!d_->image.isNull()) d_->image.fill(ToQColor(colour));
}

// Outside the image, or without one, the result is 0xFFFFFFFF, which no real pixel can give
// because RGB leaves the top byte zero.
COLORREF Bitmap::GetPixel(int x, int y) const {
    if (!d_->image.valid(x, y)) return 0xFFFFFFFF;
    QRgb p = d_->image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

void Bitmap::SetPixel(int x, int y, COLORREF colour) {
    if (d_->image.valid(x, y)) d_->image.setPixel(x, y, ToQColor(colour).rgb());
}

bool Bitmap::LoadFile(const std::string& path) {
    // Read through the file layer, which opens plain files only (a pipe would keep a reader of
    // its own waiting for a writer for ever).
    std::string bytes;
    if (!ReadFileBytes(path.c_str(), &bytes)) return false;
    // Wraps the bytes without copying, so the string must outlive the reader.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The content decides the format; a misleading file extension does no harm.
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    // The old image is replaced only after a successful decode, so a failed load leaves the bitmap
    // as it was.
    if (img.isNull()) return false;
    // One pixel format throughout lets SetPixel write colours directly; on a palette image QImage
    // would expect an index.
    img = img.convertToFormat(QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    d_->image = img;
    return true;
}

bool Bitmap::SaveFile(const std::string& path) const {
    QString os = PathToQ(path, false);
    if (os.isEmpty() || d_->image.isNull()) return false;
    // Any name not ending in .bmp, whatever its case, is written as PNG, even one ending in .jpg.
    const char* format = os.endsWith(".bmp", Qt::CaseInsensitive) ? "BMP" : "PNG";
    // Saved as every file is: whole or not at all, and onto a plain file only.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!d_->image.save(&buffer, format)) return false;
    return AtomicWriteFile(path.c_str(), std::string_view(data.constData(), static_cast<size_t>(data.size())));
}

// Draws on white and scales the picture to the full pixel size. Without SVG data the plain white
// bitmap is returned, and with an unusable size a null one.
Bitmap Metafile::Render() const {
    Bitmap b(widthPixels, heightPixels, 0xFFFFFF);
    if (svg.empty() || b.IsNull()) return b;
    QSvgRenderer r(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    QPainter p(&ImageOf(b));
    r.render(&p, QRectF(0, 0, widthPixels, heightPixels));
    return b;
}

}  // namespace plat
