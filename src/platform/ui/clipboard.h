// The clipboard: pictures as bitmaps, and vector pictures as SVG where the original program
// placed an enhanced metafile. Qt-free.
#pragma once
#include "platform/ui/gdi.h"

namespace plat {

// Replaces the clipboard's contents with the picture (a copy).
bool SetClipboardBitmap(const Bitmap& bitmap);
// The clipboard's picture; false when it holds none.
bool GetClipboardBitmap(Bitmap* bitmap);
// Replaces the contents with the SVG picture, with a bitmap of it beside for programs that take
// only pictures.
bool SetClipboardMetafile(const Metafile& picture);
bool GetClipboardMetafile(Metafile* picture);

}  // namespace plat
