// Fonts of FontSpec records: creating the drawing font and the font dialog.
#pragma once
#include "services/busy_lock.h"
#include "app/line_style.h"

namespace plat {
class Font;
class Window;
}  // namespace plat

// (Re)creates the font: height = the given height, or the font record's Height when 0; enlarged by
// 12/10 (integer division) when asked; fixed pitch, Shift-JIS, the font record's weight, flags and face.
void CreateFontFromSpec(plat::Font* font, const FontSpec& record, bool enlarge, int height, int escapement,
                        int orientation);

// The font dialog (fixed-pitch fonts) for the font record, run under the busy lock of the owner kind. On
// OK the face, point size, weight and flags are taken; Height stays. True on OK.
bool EditFontSpec(FontSpec* font, WindowKind ownerKind, plat::Window* owner = nullptr);
