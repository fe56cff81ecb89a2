/*
 * Converts between FontSpec records and the layer's fonts: one function builds a drawing font, the
 * other runs the font dialog on a copy and writes back on OK.
 */
#include "views/common/line_style_ui.h"

#include "platform/text/cp932.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/gdi.h"

void CreateFontFromSpec(plat::Font* font, const FontSpec& record, bool enlarge, int height, int escapement,
                        int orientation) {
    if (!font) return;
    int h = height != 0 ? height : record.Height;
    // The fraction is dropped: 16 becomes 192 / 10 = 19.
    if (enlarge) h = h * 12 / 10;
    font->CreateFont(h, 0, escapement, orientation, record.Weight, record.Italic != 0, record.Underline != 0,
                     record.StrikeOut != 0, plat::SHIFTJIS_CHARSET, plat::FIXED_PITCH, record.FaceName);
}

bool EditFontSpec(FontSpec* font, WindowKind ownerKind, plat::Window* owner) {
    if (!font) return false;
    plat::FontChoice choice;
    choice.faceName = font->FaceName;
    // The dialog counts in tenths of a point: 12 goes in as 120, and 105 coming back is stored as
    // 10.
    choice.pointSizeTenths = font->PointSize * 10;
    choice.weight = font->Weight;
    choice.italic = font->Italic != 0;
    choice.underline = font->Underline != 0;
    choice.strikeOut = font->StrikeOut != 0;
    if (g_busyLock) g_busyLock->Begin(ownerKind);
    bool ok = plat::ChooseFont(owner, &choice);
    // The lock ends before the result is looked at, so a cancelled dialog releases it too.
    if (g_busyLock) g_busyLock->End();
    if (!ok) return false;
    plat::CopyText(font->FaceName, choice.faceName.c_str());
    font->PointSize = choice.pointSizeTenths / 10;
    font->Weight = choice.weight;
    font->Italic = choice.italic ? 1 : 0;
    font->Underline = choice.underline ? 1 : 0;
    font->StrikeOut = choice.strikeOut ? 1 : 0;
    return true;
}
