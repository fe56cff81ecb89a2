// Clipboard over QClipboard.
#include "platform/ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/ui/application.h"
#include "platform/ui/ui_private.h"

namespace plat {

namespace {
// Puts pictures on the system clipboard through QClipboard and reads them back, as a plain image
// or as SVG bytes under this MIME type. Each function calls EnsureApplication first, since the
// clipboard needs a running application, and on failure returns false before it changes the
// clipboard or the caller's picture.
const char* const kSvgMime = "image/svg+xml";
}

bool SetClipboardBitmap(const Bitmap& bitmap) {
    EnsureApplication();
    if (bitmap.IsNull()) return false;
    // The deep copy keeps later drawing into bitmap from reaching the clipboard's image.
    QGuiApplication::clipboard()->setImage(ImageOf(bitmap).copy());
    return true;
}

bool GetClipboardBitmap(Bitmap* bitmap) {
    EnsureApplication();
    QImage img = QGuiApplication::clipboard()->image();
    if (img.isNull() || !bitmap) return false;
    bitmap->Create(img.width(), img.height());
    ImageOf(*bitmap) = img.convertToFormat(QImage::Format_RGB32);
    return true;
}

bool SetClipboardMetafile(const Metafile& picture) {
    EnsureApplication();
    if (picture.IsNull()) return false;
    auto* data = new QMimeData;
    data->setData(kSvgMime, QByteArray(picture.svg.data(), static_cast<qsizetype>(picture.svg.size())));
    Bitmap rendered = picture.Render();
    if (!rendered.IsNull()) data->setImageData(ImageOf(rendered).copy());
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

bool GetClipboardMetafile(Metafile* picture) {
    EnsureApplication();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(kSvgMime) || !picture) return false;
    QByteArray bytes = data->data(kSvgMime);
    picture->svg.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    // An SVG without an image beside it leaves the pixel size as the caller had it.
    if (data->hasImage()) {
        QImage img = qvariant_cast<QImage>(data->imageData());
        picture->widthPixels = img.width();
        picture->heightPixels = img.height();
    }
    return true;
}

}  // namespace plat
