// Device contexts over QPainter.
#include "platform/ui/dc.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QTextLayout>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/ui_private.h"

namespace plat {

namespace {

QVector<qreal> DashPattern(int style) {
    // The patterns of the original platform's one-pixel styled pens, in pixels.
    switch (style) {
        case PS_DASH: return {18, 6};
        case PS_DOT: return {3, 3};
        case PS_DASHDOT: return {9, 6, 3, 6};
        case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
        default: return {};
    }
}

void Configure(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

}  // namespace

void DCImpl::ApplyPen() {
    if (!painter) return;
    if (pen.style == PS_NULL) {
        painter->setPen(Qt::NoPen);
        return;
    }
    QPen p(ToQColor(pen.colour));
    if (pen.width <= 1) {
        p.setWidth(0);  // one device pixel whatever the device
        p.setCapStyle(Qt::FlatCap);
        QVector<qreal> dashes = DashPattern(pen.style);
        if (!dashes.isEmpty()) p.setDashPattern(dashes);
    } else {
        // Wide pens draw solid with round ends, as on the original platform.
        p.setWidth(pen.width);
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
    }
    painter->setPen(p);
}

void DCImpl::ApplyBrush() {
    if (!painter) return;
    if (brush.null)
        painter->setBrush(Qt::NoBrush);
    else
        painter->setBrush(ToQColor(brush.colour));
}

// ---- construction ----

DC::DC() : d_(std::make_unique<DCImpl>()) {}

DC::DC(Bitmap& target) : d_(std::make_unique<DCImpl>()) {
    EnsureApplication();
    d_->keep = target;
    QImage& img = ImageOf(target);
    if (img.isNull()) return;
    d_->image = &img;
    d_->device = &img;
    d_->ownPainter = std::make_unique<QPainter>(&img);
    d_->painter = d_->ownPainter.get();
    d_->width = img.width();
    d_->height = img.height();
    Configure(d_->painter);
    d_->ApplyPen();
    d_->ApplyBrush();
}

DC::~DC() {
    if (d_ && d_->ownPainter && d_->ownPainter->isActive()) d_->ownPainter->end();
}

bool DC::IsValid() const { return d_->painter && d_->painter->isActive(); }

PainterDC::PainterDC(QPainter* painter, int width, int height, int dpiX, int dpiY) {
    d_->painter = painter;
    d_->device = painter->device();
    d_->width = width;
    d_->height = height;
    d_->dpiX = dpiX;
    d_->dpiY = dpiY;
    if (auto* img = dynamic_cast<QImage*>(painter->device())) d_->image = img;
    Configure(painter);
    d_->ApplyPen();
    d_->ApplyBrush();
}

PainterDC::~PainterDC() = default;

// ---- state ----

Pen DC::SelectPen(const Pen& pen) {
    Pen old = d_->pen;
    d_->pen = pen;
    d_->ApplyPen();
    return old;
}

Brush DC::SelectBrush(const Brush& brush) {
    Brush old = d_->brush;
    d_->brush = brush;
    d_->ApplyBrush();
    return old;
}

Font DC::SelectFont(const Font& font) {
    Font old = d_->font;
    d_->font = font;
    return old;
}

Pen DC::GetPen() const { return d_->pen; }
Brush DC::GetBrush() const { return d_->brush; }
Font DC::GetFont() const { return d_->font; }

COLORREF DC::SetTextColor(COLORREF colour) {
    COLORREF old = d_->textColour;
    d_->textColour = colour;
    return old;
}
COLORREF DC::GetTextColor() const { return d_->textColour; }
COLORREF DC::SetBkColor(COLORREF colour) {
    COLORREF old = d_->bkColour;
    d_->bkColour = colour;
    return old;
}
COLORREF DC::GetBkColor() const { return d_->bkColour; }
int DC::SetBkMode(int mode) {
    int old = d_->bkMode;
    d_->bkMode = mode;
    return old;
}
int DC::GetBkMode() const { return d_->bkMode; }
unsigned DC::SetTextAlign(unsigned align) {
    unsigned old = d_->textAlign;
    d_->textAlign = align;
    return old;
}
unsigned DC::GetTextAlign() const { return d_->textAlign; }

// ---- lines and shapes ----

Point DC::MoveTo(int x, int y) {
    Point old = d_->current;
    d_->current = {x, y};
    return old;
}

Point DC::GetCurrentPosition() const { return d_->current; }

namespace {
// One segment of a pen one pixel wide, its end point left out so that joined lines meet without
// overlap; the painter's pen has the square cap already (both given ends of the shortened line
// are drawn).
enum class SegmentKind { kNone, kDot, kLine };

// The segment from 'from' to 'to' shortened by its end point: nothing, the one pixel at 'from',
// or the line *out.
SegmentKind ShortenedSegment(Point from, Point to, QLine* out) {
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    if (steps == 0) return SegmentKind::kNone;
    if (steps == 1) {
        *out = QLine(from.x, from.y, from.x, from.y);
        return SegmentKind::kDot;
    }
    const double ex = from.x + dx * static_cast<double>(steps - 1) / steps;
    const double ey = from.y + dy * static_cast<double>(steps - 1) / steps;
    *out = QLine(from.x, from.y, static_cast<int>(std::lround(ex)), static_cast<int>(std::lround(ey)));
    return SegmentKind::kLine;
}

bool OnePixelSegment(QPainter* p, Point from, int x, int y) {
    QLine l;
    switch (ShortenedSegment(from, {x, y}, &l)) {
        case SegmentKind::kNone: return false;
        case SegmentKind::kDot: {
            const QColor colour = p->pen().color();
            p->save();
            p->setPen(Qt::NoPen);
            p->fillRect(from.x, from.y, 1, 1, colour);
            p->restore();
            return true;
        }
        case SegmentKind::kLine: break;
    }
    p->drawLine(l);
    return true;
}

// One-pixel solid lines with square caps set straight into a plain picture's pixels, exactly as
// the painter's cosmetic stroker sets them (26.6 end points, 16.16 steps along the minor axis),
// when nothing else of the painter's state applies: no clip, no transform, plain source-over of
// an opaque colour onto 32-bit pixels.
class DirectLines {
public:
    bool Open(const DCImpl* d) {
        const QPainter* p = d->painter;
        const QImage* img = d->image;
        if (!p || !img || d->pen.style != PS_SOLID || d->pen.width > 1) return false;
        const QImage::Format f = img->format();
        if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
            return false;
        if (img->devicePixelRatio() != 1.0) return false;
        if (p->hasClipping() || p->compositionMode() != QPainter::CompositionMode_SourceOver || p->opacity() != 1.0 ||
            p->combinedTransform().type() != QTransform::TxNone)
            return false;
        const QColor c = p->pen().color();
        if (c.alpha() != 255 || p->pen().style() != Qt::SolidLine) return false;
        bits_ = reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(img->constBits()));
        stride_ = img->bytesPerLine() / 4;
        w_ = img->width(), h_ = img->height();
        colour_ = c.rgba();
        return bits_ != nullptr;
    }
    void Dot(int x, int y) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) bits_[static_cast<std::ptrdiff_t>(y) * stride_ + x] = colour_;
    }
    // False when the line reaches outside the picture (the painter clips it its own way).
    bool Line(const QLine& l) {
        const int x1p = l.x1(), y1p = l.y1(), x2p = l.x2(), y2p = l.y2();
        if (std::min(x1p, x2p) < 1 || std::min(y1p, y2p) < 1 || std::max(x1p, x2p) > w_ - 2 || std::max(y1p, y2p) > h_ - 2)
            return false;
        int x1 = x1p * 64, y1 = y1p * 64, x2 = x2p * 64, y2 = y2p * 64;
        if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
            if (y1 > y2) std::swap(y1, y2), std::swap(x1, x2);
            const int xinc = FixedDiv(x2 - x1, y2 - y1);
            int x = x1 * (1 << 10);
            y1 -= 32, x -= xinc >> 1, y2 += 32;
            int y = (y1 + 32) >> 6;
            const int ys = (y2 + 32) >> 6;
            const int round = xinc > 0 ? 32 : 0;
            if (y == ys) return true;
            x += ((y * (1 << 6)) + round - y1) * xinc >> 6;
            do {
                bits_[static_cast<std::ptrdiff_t>(y) * stride_ + (x >> 16)] = colour_;
                x += xinc;
            } while (++y < ys);
        } else {
            if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
            const int yinc = FixedDiv(y2 - y1, x2 - x1);
            int y = y1 * (1 << 10);
            x1 -= 32, y -= yinc >> 1, x2 += 32;
            int x = (x1 + 32) >> 6;
            const int xs = (x2 + 32) >> 6;
            const int round = yinc > 0 ? 32 : 0;
            if (x == xs) return true;
            y += ((x * (1 << 6)) + round - x1) * yinc >> 6;
            do {
                bits_[static_cast<std::ptrdiff_t>(y >> 16) * stride_ + x] = colour_;
                y += yinc;
            } while (++x < xs);
        }
        return true;
    }

private:
    static int FixedDiv(int x, int y) {
        if (std::abs(x) > 0x7fff) return static_cast<int>(static_cast<long long>(x) * (1 << 16) / y);
        return x * (1 << 16) / y;
    }
    std::uint32_t* bits_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    int w_ = 0, h_ = 0;
    std::uint32_t colour_ = 0;
};

// Sets the square cap for a run of one-pixel segments and puts the pen's own cap back after it.
class SquareCapRun {
public:
    explicit SquareCapRun(QPainter* p) : p_(p), pen_(p->pen()), cap_(pen_.capStyle()) {
        pen_.setCapStyle(Qt::SquareCap);
        p_->setPen(pen_);
    }
    ~SquareCapRun() {
        pen_.setCapStyle(cap_);
        p_->setPen(pen_);
    }

private:
    QPainter* p_;
    QPen pen_;
    Qt::PenCapStyle cap_;
};
}  // namespace

void DC::LineTo(int x, int y) {
    Point from = d_->current;
    d_->current = {x, y};
    QPainter* p = d_->painter;
    if (!p || d_->pen.style == PS_NULL) return;
    if (from.x == x && from.y == y) return;
    ++d_->lineCalls;
    if (d_->pen.width > 1) {
        p->drawLine(from.x, from.y, x, y);
        return;
    }
    if (std::max(std::abs(x - from.x), std::abs(y - from.y)) == 1) {
        OnePixelSegment(p, from, x, y);
        return;
    }
    if (DirectLines direct; !d_->uncached && !d_->noDirect && direct.Open(d_.get())) {
        const int dx = x - from.x, dy = y - from.y;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        const double ex = from.x + dx * static_cast<double>(steps - 1) / steps;
        const double ey = from.y + dy * static_cast<double>(steps - 1) / steps;
        if (direct.Line(QLine(from.x, from.y, static_cast<int>(std::lround(ex)), static_cast<int>(std::lround(ey))))) {
            --d_->lineCalls;  // no painter call
            return;
        }
    }
    SquareCapRun run(p);
    OnePixelSegment(p, from, x, y);
}

void DC::Polyline(const Point* points, int count) {
    if (count < 2) return;
    QPainter* p = d_->painter;
    if (!p || d_->pen.style == PS_NULL) return;
    if (d_->pen.width > 1) {
        for (int i = 1; i < count; ++i)
            if (points[i].x != points[i - 1].x || points[i].y != points[i - 1].y)
                p->drawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
        return;
    }
    SquareCapRun run(p);
    if (d_->uncached) {
        for (int i = 1; i < count; ++i)
            if (OnePixelSegment(p, points[i - 1], points[i].x, points[i].y)) ++d_->lineCalls;
        return;
    }
    if (DirectLines direct; !d_->noDirect && direct.Open(d_.get())) {
        // Solid segments wholly inside a plain picture are set pixel by pixel as the painter
        // sets them; the rest go to the painter below.
        std::vector<QLine>& rest = d_->lineBuffer;
        rest.clear();
        for (int i = 1; i < count; ++i) {
            QLine l;
            const SegmentKind kind = ShortenedSegment(points[i - 1], points[i], &l);
            if (kind == SegmentKind::kDot) direct.Dot(l.x1(), l.y1());
            if (kind == SegmentKind::kLine && !direct.Line(l)) rest.push_back(l);
        }
        if (!rest.empty()) {
            p->drawLines(rest.data(), static_cast<int>(rest.size()));
            ++d_->lineCalls;
        }
        return;
    }
    // The segments shortened as OnePixelSegment shortens them, handed to the painter in one call:
    // the painter strokes every line of a call on its own (pattern and end pixels as for single
    // calls), and opaque pixels of one colour do not depend on their order.
    std::vector<QLine>& lines = d_->lineBuffer;
    std::vector<QPoint>& dots = d_->dotBuffer;
    lines.clear();
    dots.clear();
    for (int i = 1; i < count; ++i) {
        QLine l;
        const SegmentKind kind = ShortenedSegment(points[i - 1], points[i], &l);
        if (kind == SegmentKind::kDot) dots.emplace_back(l.x1(), l.y1());
        if (kind == SegmentKind::kLine) lines.push_back(l);
    }
    if (!lines.empty()) p->drawLines(lines.data(), static_cast<int>(lines.size()));
    if (!dots.empty()) {
        const QColor colour = p->pen().color();
        p->save();
        p->setPen(Qt::NoPen);
        for (const QPoint& q : dots) p->fillRect(q.x(), q.y(), 1, 1, colour);
        p->restore();
    }
    if (!lines.empty() || !dots.empty()) ++d_->lineCalls;
}

void DC::SetUncachedDrawing(bool on) { d_->uncached = on; }
void DC::SetDirectLines(bool on) { d_->noDirect = !on; }
int DC::LineCalls() const { return d_->lineCalls; }

void DC::Polygon(const Point* points, int count) {
    QPainter* p = d_->painter;
    if (!p || count < 2) return;
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
    p->drawPolygon(poly, Qt::OddEvenFill);
}

void DC::Rectangle(int left, int top, int right, int bottom) {
    QPainter* p = d_->painter;
    if (!p) return;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    if (d_->pen.style == PS_NULL) {
        // Without a pen the fill stops one pixel short, as on the original platform.
        if (!d_->brush.null && w > 1 && h > 1) p->fillRect(left, top, w - 1, h - 1, ToQColor(d_->brush.colour));
        return;
    }
    if (!d_->brush.null) p->fillRect(left, top, w, h, ToQColor(d_->brush.colour));
    p->save();
    p->setBrush(Qt::NoBrush);
    if (d_->pen.width <= 1)
        p->drawRect(left, top, w - 1, h - 1);
    else
        p->drawRect(left, top, w, h);
    p->restore();
}

void DC::Ellipse(int left, int top, int right, int bottom) {
    QPainter* p = d_->painter;
    if (!p) return;
    int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    p->drawEllipse(QRect(left, top, w - 1, h - 1));
}

void DC::FillSolidRect(const Rect& r, COLORREF colour) {
    if (d_->painter) d_->painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(colour));
}

void DC::FillRect(const Rect& r, const Brush& brush) {
    if (!brush.null) FillSolidRect(r, brush.colour);
}

void DC::SetPixel(int x, int y, COLORREF colour) {
    if (d_->painter) d_->painter->fillRect(x, y, 1, 1, ToQColor(colour));
}

COLORREF DC::GetPixel(int x, int y) const {
    if (!d_->image || !d_->image->valid(x, y)) return 0xFFFFFFFF;
    QRgb p = d_->image->pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// ---- text ----

namespace {

// Measuring a text shapes it, the dearest part of drawing rows of text, and windows measure the
// same texts at every redraw (the message window wraps every message it keeps by measuring its
// prefixes). Extents are kept per Qt font and device resolution; once they grow large they are all
// dropped and kept afresh.
constexpr std::size_t kKeptExtents = 65536;
// Shaped texts hold their glyphs and positions: fewer of them are kept.
constexpr std::size_t kKeptShapedTexts = 16384;

struct ExtentTables {
    std::unordered_map<std::string, std::unordered_map<std::string, Size>> byFont;
    std::size_t kept = 0;
    // The shaped glyphs of texts drawn (by the same key), bounded in the same way.
    std::unordered_map<std::string, DCImpl::GlyphTable> glyphsByFont;
    std::size_t keptGlyphs = 0;
};

ExtentTables& Extents() {
    static ExtentTables tables;
    return tables;
}

std::string FontKey(const QFont& font, const QPaintDevice* device) {
    const int dpiX = device ? device->logicalDpiX() : 0;
    const int dpiY = device ? device->logicalDpiY() : 0;
    return font.key().toStdString() + '|' + std::to_string(dpiX) + 'x' + std::to_string(dpiY);
}

const QFont& DeviceFont(const DCImpl* d) {
    if (d->hasQFont && d->qFontOf.Data() == d->font.Data()) return d->qFont;
    // Views switch between a few fonts for every label (a rotated one and back): the fonts used
    // last keep their Qt font and table, as building the table's key is dear.
    for (DCImpl::FontSlot& slot : d->fontSlots)
        if (slot.extents && slot.of.Data() == d->font.Data()) {
            if (d->hasQFont) {
                std::swap(slot.of, d->qFontOf);
                std::swap(slot.q, d->qFont);
                std::swap(slot.extents, d->extents);
                std::swap(slot.glyphs, d->glyphs);
                std::swap(slot.metrics, d->metrics);
            } else {
                d->qFontOf = slot.of, d->qFont = slot.q, d->extents = slot.extents, d->glyphs = slot.glyphs;
                d->metrics = slot.metrics;
                d->hasQFont = true;
            }
            return d->qFont;
        }
    if (d->hasQFont) {
        DCImpl::FontSlot& slot = d->fontSlots[d->nextFontSlot];
        d->nextFontSlot = (d->nextFontSlot + 1) % DCImpl::kFontSlots;
        slot.of = d->qFontOf, slot.q = d->qFont, slot.extents = d->extents, slot.glyphs = d->glyphs;
        slot.metrics = d->metrics;
    }
    d->qFont = ToQFont(d->font);
    d->qFontOf = d->font;
    d->hasQFont = true;
    const std::string key = FontKey(d->qFont, d->device);
    d->extents = &Extents().byFont[key];
    d->glyphs = &Extents().glyphsByFont[key];
    const QFontMetrics fm(d->qFont, d->device);
    d->metrics = DCImpl::LineMetrics{fm.ascent(), fm.descent(), fm.maxWidth()};
    return d->qFont;
}

// The extent of text in the device font (DeviceFont called before).
Size Extent(const DCImpl* d, const std::string& text) {
    std::unordered_map<std::string, Size>& table = *d->extents;
    const auto kept = table.find(text);
    if (kept != table.end()) return kept->second;
    const QFontMetrics fm(d->qFont, d->device);
    const Size s{fm.horizontalAdvance(ToQ(text)), fm.ascent() + fm.descent()};
    ExtentTables& all = Extents();
    if (all.kept >= kKeptExtents) {
        // The tables stay (DCs hold them), their entries go.
        for (auto& font : all.byFont) font.second.clear();
        all.kept = 0;
    }
    table.emplace(text, s);
    ++all.kept;
    return s;
}

// The glyphs of text shaped as drawText shapes it, laid out with the baseline at y 0; null for a
// text drawText would lay out otherwise (line breaks, tabs). DeviceFont called before.
const QList<QGlyphRun>* ShapedGlyphs(const DCImpl* d, const std::string& text) {
    DCImpl::GlyphTable& table = *d->glyphs;
    const auto kept = table.find(text);
    if (kept != table.end()) return &kept->second;
    const QString s = ToQ(text);
    for (const QChar c : s)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char('\r')) return nullptr;
    ExtentTables& all = Extents();
    if (all.keptGlyphs >= kKeptShapedTexts) {
        for (auto& font : all.glyphsByFont) font.second.clear();
        all.keptGlyphs = 0;
    }
    QTextLayout layout(s, d->qFont, d->device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return nullptr;
    QList<QGlyphRun> runs = layout.glyphRuns();
    const QPointF up(0, -line.ascent());
    for (QGlyphRun& run : runs) {
        QList<QPointF> at = run.positions();
        for (QPointF& q : at) q += up;
        run.setPositions(at);
    }
    ++all.keptGlyphs;
    return &table.emplace(text, std::move(runs)).first->second;
}

// Whether a text drawn at (x, y) with the painter as it stands would fall wholly outside a raster
// device: Qt shapes a text before it clips it, and views draw many labels they do not show (a
// diagram draws every train's). The box is bounded without shaping: no character is wider than
// the font's widest, and no glyph reaches further than a line's height beyond its cell.
bool WhollyOutside(const DCImpl* d, const DCImpl::LineMetrics& fm, int x, int y, std::size_t bytes) {
    const QPaintDevice* device = d->device;
    const int type = device ? device->devType() : 0;
    if (type != QInternal::Image && type != QInternal::Widget && type != QInternal::Pixmap) return false;
    const qreal line = fm.ascent + fm.descent;
    const qreal reach = static_cast<qreal>(bytes) * std::max(fm.maxWidth, 1) + line;
    QTransform at = d->painter->combinedTransform();
    at.translate(x, y);
    if (d->font.Escapement() != 0) at.rotate(-d->font.Escapement() / 10.0);
    const QRectF box = at.mapRect(QRectF(-reach, -2 * line, 2 * reach, 4 * line));
    return !box.intersects(QRectF(0, 0, device->width(), device->height()));
}

}  // namespace

void DC::TextOut(int x, int y, const std::string& text) {
    QPainter* p = d_->painter;
    if (!p || text.empty()) return;
    const QFont& f = DeviceFont(d_.get());
    const DCImpl::LineMetrics& fm = d_->metrics;
    if (WhollyOutside(d_.get(), fm, x, y, text.size())) return;
    p->setFont(f);
    unsigned a = d_->textAlign;
    // Shaping for the width is the dearest part of a short text; left-aligned transparent text
    // does not need it.
    const bool needWidth = (a & TA_CENTER) == TA_CENTER || (a & TA_RIGHT) || d_->bkMode == OPAQUE;
    int width = needWidth ? Extent(d_.get(), text).cx : 0;
    int ascent = fm.ascent, descent = fm.descent;
    int ox = 0;
    if ((a & TA_CENTER) == TA_CENTER)
        ox = -width / 2;
    else if (a & TA_RIGHT)
        ox = -width;
    int baseline;
    if ((a & TA_BASELINE) == TA_BASELINE)
        baseline = 0;
    else if (a & TA_BOTTOM)
        baseline = -descent;
    else
        baseline = ascent;
    p->save();
    p->translate(x, y);
    if (d_->font.Escapement() != 0) p->rotate(-d_->font.Escapement() / 10.0);
    if (d_->bkMode == OPAQUE) p->fillRect(QRect(ox, baseline - ascent, width, ascent + descent), ToQColor(d_->bkColour));
    p->setPen(ToQColor(d_->textColour));
    // Views draw the same texts at every redraw (train numbers, platform names): each is shaped
    // once and its glyphs kept.
    // Pictures kept as drawing commands (SVG, printers) keep their texts as texts.
    const int type = d_->device ? d_->device->devType() : 0;
    const bool raster = type == QInternal::Image || type == QInternal::Widget || type == QInternal::Pixmap;
    const QList<QGlyphRun>* glyphs = d_->uncached || !raster ? nullptr : ShapedGlyphs(d_.get(), text);
    if (glyphs) {
        for (const QGlyphRun& run : *glyphs) p->drawGlyphRun(QPointF(ox, baseline), run);
    } else {
        p->drawText(QPoint(ox, baseline), ToQ(text));
    }
    p->restore();
}

Size DC::GetTextExtent(const std::string& text) const {
    DeviceFont(d_.get());
    return Extent(d_.get(), text);
}

TextMetrics DC::GetTextMetrics() const {
    const QFont& f = DeviceFont(d_.get());
    QFontMetrics fm(f, d_->device);
    TextMetrics t;
    t.ascent = fm.ascent();
    t.descent = fm.descent();
    t.height = t.ascent + t.descent;
    t.internalLeading = std::max(0, t.height - f.pixelSize());
    t.externalLeading = std::max(0, fm.leading());
    t.aveCharWidth = fm.averageCharWidth();
    t.maxCharWidth = fm.maxWidth();
    return t;
}

int DC::DrawText(const std::string& text, Rect& rect, unsigned format) {
    const QFont& f = DeviceFont(d_.get());
    QFontMetrics fm(f, d_->device);
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    }
    if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    QString s = ToQ(text);
    if (format & DT_SINGLELINE) s.replace('\n', ' ');
    QRect r(rect.left, rect.top, rect.Width(), rect.Height());
    QRect bounds = fm.boundingRect(r, flags, s);
    if (format & DT_CALCRECT) {
        rect.right = rect.left + bounds.width();
        rect.bottom = rect.top + bounds.height();
        return bounds.height();
    }
    QPainter* p = d_->painter;
    if (!p) return 0;
    p->save();
    p->setFont(f);
    if (d_->bkMode == OPAQUE) p->fillRect(bounds.intersected(r), ToQColor(d_->bkColour));
    p->setPen(ToQColor(d_->textColour));
    p->drawText(r, flags, s);
    p->restore();
    return bounds.height();
}

// ---- bitmaps ----

bool DC::BitBlt(int x, int y, int width, int height, const Bitmap& source, int sourceX, int sourceY) {
    QPainter* p = d_->painter;
    const QImage& img = ImageOf(source);
    if (!p || img.isNull()) return false;
    QPainter::CompositionMode mode = p->compositionMode();
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(QRect(x, y, width, height), img, QRect(sourceX, sourceY, width, height));
    p->setCompositionMode(mode);
    return true;
}

bool DC::StretchBlt(int x, int y, int width, int height, const Bitmap& source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight) {
    QPainter* p = d_->painter;
    const QImage& img = ImageOf(source);
    if (!p || img.isNull()) return false;
    p->drawImage(QRect(x, y, width, height), img, QRect(sourceX, sourceY, sourceWidth, sourceHeight));
    return true;
}

bool DC::DrawPicture(int x, int y, const Metafile& picture) {
    if (picture.IsNull()) return false;
    Bitmap b = picture.Render();
    return BitBlt(x, y, b.Width(), b.Height(), b, 0, 0);
}

// ---- clipping and device ----

void DC::SetClipRect(const Rect& r) {
    if (d_->painter) d_->painter->setClipRect(QRect(r.left, r.top, r.Width(), r.Height()));
}

void DC::ResetClip() {
    if (d_->painter) d_->painter->setClipping(false);
}

int DC::GetDeviceCaps(int index) const {
    switch (index) {
        case HORZRES:
        case PHYSICALWIDTH: return d_->width;
        case VERTRES:
        case PHYSICALHEIGHT: return d_->height;
        case LOGPIXELSX: return d_->dpiX;
        case LOGPIXELSY: return d_->dpiY;
        case HORZSIZE: return d_->dpiX > 0 ? MulDiv(d_->width, 254, d_->dpiX * 10) : 0;
        case VERTSIZE: return d_->dpiY > 0 ? MulDiv(d_->height, 254, d_->dpiY * 10) : 0;
        case PHYSICALOFFSETX:
        case PHYSICALOFFSETY: return 0;
        default: return 0;
    }
}

Pen PenFromLineStyle(const DC& dc, int penStyle, int pointWidth, COLORREF colour) {
    int width = MulDiv(pointWidth, dc.GetDeviceCaps(LOGPIXELSY), 72000);
    int style = (penStyle >= PS_SOLID && penStyle <= PS_DASHDOTDOT) ? penStyle : PS_SOLID;
    return Pen(style, std::max(width, 1), colour);
}

// ---- SVG ----

SvgDC::SvgDC(int width, int height, int frameWidth01mm, int frameHeight01mm) {
    EnsureApplication();
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::WriteOnly);
    auto gen = std::make_unique<QSvgGenerator>();
    gen->setOutputDevice(buffer.get());
    gen->setSize(QSize(width, height));
    gen->setViewBox(QRect(0, 0, width, height));
    int dpi = 96;
    if (frameWidth01mm > 0 && width > 0) dpi = MulDiv(width, 254000, frameWidth01mm * 100);
    (void)frameHeight01mm;
    gen->setResolution(std::max(dpi, 1));
    d_->width = width;
    d_->height = height;
    d_->dpiX = d_->dpiY = 96;
    d_->device = gen.get();
    d_->ownIo = std::move(buffer);
    d_->ownDevice = std::move(gen);
    d_->ownPainter = std::make_unique<QPainter>(d_->device);
    d_->painter = d_->ownPainter.get();
    Configure(d_->painter);
    d_->ApplyPen();
    d_->ApplyBrush();
}

SvgDC::~SvgDC() = default;

Metafile SvgDC::Close() {
    Metafile m;
    if (!d_->ownPainter || !d_->ownIo) return m;
    if (d_->ownPainter->isActive()) d_->ownPainter->end();
    d_->painter = nullptr;
    auto* buffer = static_cast<QBuffer*>(d_->ownIo.get());
    const QByteArray& bytes = buffer->data();
    m.svg.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    m.widthPixels = d_->width;
    m.heightPixels = d_->height;
    return m;
}

}  // namespace plat
